/*
 * Reads an invoice's JSON body and the user record into one typed request. Nothing is rejected
 * here for an unknown type or a bad date: both become nullopt, and build_booking_proposal turns
 * them into errors later. Body fields are read first and the small-business values written over
 * them.
 */
#include "kontavia/booking/invoice_request.h"

#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {

// Trimming and lower-casing make " Incoming " count as incoming.
std::optional<InvoiceType> normalised_invoice_type(std::string_view text) {
    const std::string type = to_lower_unicode(trim_unicode(text));
    if (type == "incoming") return InvoiceType::INCOMING;
    if (type == "outgoing") return InvoiceType::OUTGOING;
    return std::nullopt;
}

}  // namespace

InvoiceRequest read_invoice_request(const boost::json::object& body,
                                    const boost::json::object& user, bool preserve_invoice_number) {
    InvoiceRequest request;
    request.invoice_type = normalised_invoice_type(read_text(body, "invoice_type"));
    request.invoice_number = read_text(body, "invoice_number");
    request.invoice_date = trim_unicode(read_text(body, "invoice_date"));
    request.invoice_day = parse_iso_date(request.invoice_date);
    request.partner_id = trim_unicode(read_text(body, "partner_id"));
    request.partner_name = read_text(body, "partner_name");
    request.project_id = trim_unicode(read_text(body, "project_id"));
    request.counter_account_code = trim_unicode(read_text(body, "counter_account_code"));
    request.net_amount = read_text(body, "net_amount");
    // Only a missing member leaves the rate unset and so leads to the default of 19. A null member
    // still fills the field and is judged as a rate text later.
    if (const auto* rate = body.if_contains("tax_rate")) request.tax_rate = value_to_text(*rate);
    request.description = read_text(body, "description");
    request.document_id = trim_unicode(read_text(body, "document_id"));

    request.small_business = boolean_flag(user, "small_business");
    request.created_by_user_id = trim_unicode(read_text(user, "id"));
    request.preserve_invoice_number = preserve_invoice_number;
    // Must follow the reading of the rate and account, which it replaces. An unknown type compares
    // unequal to OUTGOING, so such a request keeps the client's values until it is refused.
    if (request.small_business && request.invoice_type == InvoiceType::OUTGOING) {
        request.tax_rate = "0";
        request.counter_account_code = SMALL_BUSINESS_REVENUE_ACCOUNT;
    }
    return request;
}

}  // namespace kontavia
