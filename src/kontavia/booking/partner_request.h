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
#include <optional>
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
    // The structured address; `address` is composed from it when it was left empty.
    std::string street;
    std::string house_number;
    std::string postal_code;
    std::string city;
    std::string country_code = "DE";
    // Tax ids, bank data and invoicing defaults (checked: master_data_rules.h).
    std::string vat_id;
    std::string tax_number;
    std::string iban;
    std::string bic;
    std::string buyer_reference;  // Leitweg-ID of a public buyer
    std::optional<int> payment_terms_days;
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
// Then the new members: street ("Straße", at most 200), house_number ("Hausnummer", 20),
// postal_code ("Postleitzahl", 20), city ("Ort", 100), country_code ("Ländercode"), vat_id
// ("USt-IdNr."), tax_number ("Steuernummer", 30), iban ("IBAN"), bic ("BIC"), buyer_reference
// ("Leitweg-ID", 100), payment_terms_days ("Zahlungsziel in Tagen").
[[nodiscard]] PartnerRequest read_partner_request(const boost::json::object& body);

// The changed partner of PUT /api/partners/<id>: the members of `body` over the stored record
// `stored` (number and type always stay), checked like a new partner.
[[nodiscard]] PartnerRequest read_partner_update(const boost::json::object& stored,
                                                 const boost::json::object& body);

// The one free-text address composed from the parts: "Street 5\n12345 City", with the country
// code on a third line when it is not "DE"; empty when all parts are empty.
[[nodiscard]] std::string compose_partner_address(const PartnerRequest& partner);

// Checks in this order: project_number ("Projektnummer", required, at most 100), name
// ("Projektname", required, at most 200), description ("Projektbeschreibung", at most 1000).
[[nodiscard]] ProjectRequest read_project_request(const boost::json::object& body);

}  // namespace kontavia
