// The one-line form of a user's structured address, written into users.address on every write of
// the address fields (profile creation and update, and the schema upgrade that fills the fields).
// Pure and thread-safe.
//
//   compose_address("Hauptstraße", "5", "12345", "Berlin")  -> "Hauptstraße 5, 12345 Berlin"
#pragma once

#include <string>
#include <string_view>

namespace kontavia {

// Street, a blank, house number, a comma and a blank, postal code, a blank, city.
std::string compose_address(std::string_view street, std::string_view house_number,
                            std::string_view postal_code, std::string_view city);

}  // namespace kontavia
