// Request bodies of invoice positions for the API tests.
#pragma once

#include <boost/json.hpp>
#include <string>

namespace kontavia::testing {

// One position of an invoice request: `quantity` × `unit_price` in `unit` at `tax_rate`.
inline boost::json::object invoice_item(const std::string& description, const std::string& quantity,
                                        const std::string& unit_price, int tax_rate = 19,
                                        const std::string& unit = "C62") {
    return {{"description", description},
            {"quantity", quantity},
            {"unit", unit},
            {"unit_price", unit_price},
            {"tax_rate", tax_rate}};
}

}  // namespace kontavia::testing
