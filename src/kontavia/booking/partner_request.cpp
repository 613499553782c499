/*
 * Builds checked partner and project requests from JSON bodies. Creating and updating a partner
 * share read_partner_members and differ in the source of type and number: a creation reads and
 * checks them from the body, an update takes them from the stored record. An update lays the body
 * over a copy of that record and checks the merged result as a whole, so a stored value that
 * breaks a rule can refuse a change to another field.
 */
#include "kontavia/booking/partner_request.h"

#include <algorithm>

#include "kontavia/booking/master_data_rules.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {
constexpr std::size_t MAX_NAME_LENGTH = 200;
constexpr std::size_t MAX_EMAIL_LENGTH = 200;
constexpr std::size_t MAX_PHONE_LENGTH = 100;
constexpr std::size_t MAX_ADDRESS_LENGTH = 500;
constexpr std::size_t MAX_PROJECT_NUMBER_LENGTH = 100;
constexpr std::size_t MAX_PROJECT_NAME_LENGTH = 200;
constexpr std::size_t MAX_PROJECT_DESCRIPTION_LENGTH = 1000;
constexpr std::size_t MAX_STREET_LENGTH = 200;
constexpr std::size_t MAX_HOUSE_NUMBER_LENGTH = 20;
constexpr std::size_t MAX_POSTAL_CODE_LENGTH = 20;
constexpr std::size_t MAX_CITY_LENGTH = 100;
// Limits the raw text of country code, USt-IdNr., IBAN, BIC and payment terms before their own
// stricter rules apply. It leaves room for blanks: 34 IBAN characters in groups of four take 42.
constexpr std::size_t MAX_ID_LENGTH = 50;
constexpr std::size_t MAX_TAX_NUMBER_LENGTH = 30;
constexpr std::size_t MAX_BUYER_REFERENCE_LENGTH = 100;

// The members every partner request checks after the type: name to payment terms.
void read_partner_members(const boost::json::object& body, PartnerRequest& request) {
    request.name = required_text(body, "name", "Name", MAX_NAME_LENGTH);
    request.email = optional_text(body, "email", "E-Mail", MAX_EMAIL_LENGTH);
    request.phone = optional_text(body, "phone", "Telefon", MAX_PHONE_LENGTH);
    request.address = optional_text(body, "address", "Anschrift", MAX_ADDRESS_LENGTH);
    request.street = optional_text(body, "street", "Straße", MAX_STREET_LENGTH);
    request.house_number =
        optional_text(body, "house_number", "Hausnummer", MAX_HOUSE_NUMBER_LENGTH);
    request.postal_code =
        optional_text(body, "postal_code", "Postleitzahl", MAX_POSTAL_CODE_LENGTH);
    request.city = optional_text(body, "city", "Ort", MAX_CITY_LENGTH);
    // Must be set before the address is composed below, which compares this code with the default.
    request.country_code = checked_country_code(
        optional_text(body, "country_code", "Ländercode", MAX_ID_LENGTH), "Ländercode");
    request.vat_id =
        checked_vat_id(optional_text(body, "vat_id", "USt-IdNr.", MAX_ID_LENGTH), "USt-IdNr.");
    request.tax_number = optional_text(body, "tax_number", "Steuernummer", MAX_TAX_NUMBER_LENGTH);
    request.iban = checked_iban(optional_text(body, "iban", "IBAN", MAX_ID_LENGTH), "IBAN");
    request.bic = checked_bic(optional_text(body, "bic", "BIC", MAX_ID_LENGTH), "BIC");
    request.buyer_reference =
        optional_text(body, "buyer_reference", "Leitweg-ID", MAX_BUYER_REFERENCE_LENGTH);
    request.payment_terms_days = checked_payment_terms_days(
        optional_text(body, "payment_terms_days", "Zahlungsziel in Tagen", MAX_ID_LENGTH),
        "Zahlungsziel in Tagen");
    if (request.address.empty()) request.address = compose_partner_address(request);
    // The limit given to optional_text covered only the address as entered, so a composed one is
    // measured here. Parts at their limits give 221 + 1 + 121 + 1 + 2 = 346 characters.
    if (code_point_count(request.address) > MAX_ADDRESS_LENGTH) {
        throw AccountingError("Anschrift darf höchstens 500 Zeichen enthalten.");
    }
}

}  // namespace

// Separators appear only between two filled parts, so a street without a house number gets no
// trailing blank and a missing street line leaves no empty first line.
std::string compose_partner_address(const PartnerRequest& partner) {
    const auto joined = [](std::string_view first, std::string_view second) {
        std::string text(first);
        if (!text.empty() && !second.empty()) text += ' ';
        text += second;
        return text;
    };
    const std::string street_line = joined(partner.street, partner.house_number);
    const std::string city_line = joined(partner.postal_code, partner.city);
    std::string address = street_line;
    if (!address.empty() && !city_line.empty()) address += '\n';
    address += city_line;
    // The country code alone never makes an address: with "AT" and no other part the result stays
    // empty, while "Ring 5", "1010 Wien" and "AT" give three lines.
    if (!address.empty() && partner.country_code != DEFAULT_COUNTRY_CODE) {
        address += '\n';
        address += partner.country_code;
    }
    return address;
}

PartnerRequest read_partner_request(const boost::json::object& body) {
    PartnerRequest request;
    request.partner_type = trim_unicode(read_text(body, "partner_type"));
    if (std::find(PARTNER_TYPES.begin(), PARTNER_TYPES.end(), request.partner_type) ==
        PARTNER_TYPES.end()) {
        throw AccountingError("Bitte Kunden, Lieferanten oder Dienstleister auswählen.");
    }
    read_partner_members(body, request);
    // An automatic number is never longer than the limit, so the length is checked here, before
    // the store numbers the partner.
    request.partner_number = trim_unicode(read_text(body, "partner_number"));
    if (code_point_count(request.partner_number) > MAX_PARTNER_NUMBER_LENGTH) {
        throw AccountingError("Die Partnernummer darf höchstens 50 Zeichen enthalten.");
    }
    return request;
}

PartnerRequest read_partner_update(const boost::json::object& stored,
                                   const boost::json::object& body) {
    boost::json::object merged = stored;
    for (const auto& member : body) {
        // Type and number in the body are skipped silently rather than refused, so a client may
        // send the whole record back.
        if (member.key() == "partner_type" || member.key() == "partner_number") continue;
        merged[member.key()] = member.value();
    }
    // A changed structured address replaces the composed one unless a free text came along.
    const bool parts_changed = body.contains("street") || body.contains("house_number") ||
                               body.contains("postal_code") || body.contains("city") ||
                               body.contains("country_code");
    // Emptying the text makes read_partner_members compose it anew; otherwise the stored address
    // would survive beside the new parts. Presence counts, not difference: a body that repeats the
    // stored city also replaces a stored free text.
    if (parts_changed && !body.contains("address")) merged["address"] = "";
    PartnerRequest request;
    // Taken over as stored, without the trimming, type check and length check of a new partner.
    request.partner_type = read_text(stored, "partner_type");
    request.partner_number = read_text(stored, "partner_number");
    read_partner_members(merged, request);
    return request;
}

// Sees the body alone, so a project number already in use passes here.
ProjectRequest read_project_request(const boost::json::object& body) {
    ProjectRequest request;
    request.project_number =
        required_text(body, "project_number", "Projektnummer", MAX_PROJECT_NUMBER_LENGTH);
    request.name = required_text(body, "name", "Projektname", MAX_PROJECT_NAME_LENGTH);
    request.description =
        optional_text(body, "description", "Projektbeschreibung", MAX_PROJECT_DESCRIPTION_LENGTH);
    return request;
}

}  // namespace kontavia
