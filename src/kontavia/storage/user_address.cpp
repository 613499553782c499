/*
 * Joins the parts of an address with fixed separators and neither trims nor checks them.
 */
#include "kontavia/storage/user_address.h"

namespace kontavia {

std::string compose_address(std::string_view street, std::string_view house_number,
                            std::string_view postal_code, std::string_view city) {
    std::string address;
    // The 4 covers the separators: a blank, a comma with its blank, and another blank.
    address.reserve(street.size() + house_number.size() + postal_code.size() + city.size() + 4);
    address.append(street).append(" ").append(house_number).append(", ");
    address.append(postal_code).append(" ").append(city);
    return address;
}

}  // namespace kontavia
