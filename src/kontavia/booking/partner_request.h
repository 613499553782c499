// The partner and project requests: the bodies of the partner and project creation routes, read
// and checked once at the boundary, so that the store receives only checked values. Pure and
// thread-safe.
//
//   PartnerRequest partner = read_partner_request(body);   // throws AccountingError
//   ProjectRequest project = read_project_request(body);
#pragma once

#include <array>
#include <boost/json.hpp>
#include <cstddef>
#include <string>
#include <string_view>

namespace kontavia {

// The partner types in their listing order; the number prefixes are "K", "L" and "D".
inline constexpr std::array<std::string_view, 3> PARTNER_TYPES = {"customer", "supplier",
                                                                  "service_provider"};
inline constexpr std::size_t MAX_PARTNER_NUMBER_LENGTH = 50;

// A checked partner; texts trimmed.
struct PartnerRequest {
    std::string partner_type;
    std::string name;
    std::string email;
    std::string phone;
    std::string address;
    // Empty: the store takes the next free number of the type.
    std::string partner_number;
};

// A checked project; texts trimmed.
struct ProjectRequest {
    std::string project_number;
    std::string name;
    std::string description;
};

// Checks in this order, first failure wins: partner_type ("Bitte Kunden, Lieferanten oder
// Dienstleister auswählen."), name ("Name", required, at most 200), email ("E-Mail", at most
// 200), phone ("Telefon", at most 100), address ("Anschrift", at most 500), partner_number
// ("Die Partnernummer darf höchstens 50 Zeichen enthalten."). Throws AccountingError.
[[nodiscard]] PartnerRequest read_partner_request(const boost::json::object& body);

// Checks in this order: project_number ("Projektnummer", required, at most 100), name
// ("Projektname", required, at most 200), description ("Projektbeschreibung", at most 1000).
[[nodiscard]] ProjectRequest read_project_request(const boost::json::object& body);

}  // namespace kontavia
