/*
 * Reads the bodies for new partners and projects into plain structs, throwing at the first value
 * that breaks a rule, so a returned request has passed all checks. Each check names its field in
 * German, because that label ends up in the message the user sees. The order of the statements
 * decides which error is reported when several values are wrong.
 */
#include "kontavia/booking/partner_request.h"

#include <algorithm>

#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {
// Upper limits handed to the text readers below; the limit of the partner number is in the header.
constexpr std::size_t MAX_NAME_LENGTH = 200;
constexpr std::size_t MAX_EMAIL_LENGTH = 200;
constexpr std::size_t MAX_PHONE_LENGTH = 100;
constexpr std::size_t MAX_ADDRESS_LENGTH = 500;
constexpr std::size_t MAX_PROJECT_NUMBER_LENGTH = 100;
constexpr std::size_t MAX_PROJECT_NAME_LENGTH = 200;
constexpr std::size_t MAX_PROJECT_DESCRIPTION_LENGTH = 1000;
}  // namespace

PartnerRequest read_partner_request(const boost::json::object& body) {
    PartnerRequest request;
    request.partner_type = trim_unicode(read_text(body, "partner_type"));
    // The comparison is exact after trimming: "customer" passes, "Customer" does not.
    if (std::find(PARTNER_TYPES.begin(), PARTNER_TYPES.end(), request.partner_type) ==
        PARTNER_TYPES.end()) {
        throw AccountingError("Bitte Kunden, Lieferanten oder Dienstleister auswählen.");
    }
    request.name = required_text(body, "name", "Name", MAX_NAME_LENGTH);
    request.email = optional_text(body, "email", "E-Mail", MAX_EMAIL_LENGTH);
    request.phone = optional_text(body, "phone", "Telefon", MAX_PHONE_LENGTH);
    request.address = optional_text(body, "address", "Anschrift", MAX_ADDRESS_LENGTH);
    // An automatic number is never longer than the limit, so the length is checked here, before
    // the store numbers the partner.
    request.partner_number = trim_unicode(read_text(body, "partner_number"));
    // Counts code points, not bytes, so an umlaut uses one of the 50 places although UTF-8 stores
    // it in two bytes. An empty number passes and stays empty, which asks for automatic numbering.
    if (code_point_count(request.partner_number) > MAX_PARTNER_NUMBER_LENGTH) {
        throw AccountingError("Die Partnernummer darf höchstens 50 Zeichen enthalten.");
    }
    return request;
}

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
