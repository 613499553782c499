/*
 * Turns the JSON body of an invoice and the user's record into one InvoiceRequest and judges no
 * value itself: what cannot be used stays as text or becomes nullopt for later checks. The booking
 * fields are read first, then the members of the invoice model, and the values from the user's
 * record last, so that they win over the body. Identifiers, dates and codes are trimmed on the
 * way, while names, descriptions and net amounts stay as read. Nothing is kept between calls.
 */
#include "kontavia/booking/invoice_request.h"

#include <array>

#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {

// The comparison is exact once the text is trimmed and lower-cased: " Outgoing " is accepted,
// while "out" or an empty text gives nullopt.
std::optional<InvoiceType> normalised_invoice_type(std::string_view text) {
    const std::string type = to_lower_unicode(trim_unicode(text));
    if (type == "incoming") return InvoiceType::INCOMING;
    if (type == "outgoing") return InvoiceType::OUTGOING;
    return std::nullopt;
}

// The members of the invoice model; a body with any of them is an invoice of the new shape.
constexpr std::array<std::string_view, 14> MODEL_MEMBERS = {"items",
                                                            "document_kind",
                                                            "corrects_invoice_id",
                                                            "tax_treatment",
                                                            "exemption_reason",
                                                            "delivery_date",
                                                            "service_period_start",
                                                            "service_period_end",
                                                            "due_date",
                                                            "payment_terms_days",
                                                            "cash_discount_percent",
                                                            "cash_discount_days",
                                                            "buyer_reference",
                                                            "notes"};

// An entry that is no object still yields a value, so the caller keeps its place in the list: of
// two entries {...} and 5, the second becomes nullopt and the count stays 2.
std::optional<PositionRequest> read_position(const boost::json::value& value) {
    if (!value.is_object()) return std::nullopt;
    const auto& item = value.as_object();
    PositionRequest position;
    position.description = read_text(item, "description");
    position.quantity = trim_unicode(read_text(item, "quantity"));
    position.unit = trim_unicode(read_text(item, "unit"));
    position.unit_price = read_text(item, "unit_price");
    // Tested by presence, so that a missing rate stays nullopt and can be told from a rate that
    // was sent.
    if (const auto* rate = item.if_contains("tax_rate")) position.tax_rate = value_to_text(*rate);
    position.counter_account_code = trim_unicode(read_text(item, "counter_account_code"));
    position.corrects_position_number = trim_unicode(read_text(item, "corrects_position_number"));
    return position;
}

void read_model_members(const boost::json::object& body, InvoiceRequest& request) {
    // Only the key counts, not its value: a body with "notes": null is already of the new shape.
    for (auto key : MODEL_MEMBERS) request.extended = request.extended || body.contains(key);
    // Without such a key the model members keep their defaults, and items stays nullopt.
    if (!request.extended) return;
    // A null items is treated as absent here, although its key has already set the extended flag.
    if (const auto* items = body.if_contains("items"); items != nullptr && !items->is_null()) {
        // Created before the entries are read, so that an empty array gives an empty list and not
        // nullopt, which stands for absent items.
        request.items.emplace();
        if (items->is_array()) {
            for (const auto& item : items->as_array())
                request.items->push_back(read_position(item));
        } else {
            // A value that is neither null nor an array, such as a text, leaves one unreadable
            // entry, so it is not mistaken for absent or empty items.
            request.items->push_back(std::nullopt);
        }
    }
    const auto trimmed = [&](std::string_view key) { return trim_unicode(read_text(body, key)); };
    request.document_kind = trimmed("document_kind");
    request.corrects_invoice_id = trimmed("corrects_invoice_id");
    request.tax_treatment = trimmed("tax_treatment");
    request.exemption_reason = read_text(body, "exemption_reason");
    request.delivery_date = trimmed("delivery_date");
    request.service_period_start = trimmed("service_period_start");
    request.service_period_end = trimmed("service_period_end");
    request.due_date = trimmed("due_date");
    request.payment_terms_days = trimmed("payment_terms_days");
    request.cash_discount_percent = trimmed("cash_discount_percent");
    request.cash_discount_days = trimmed("cash_discount_days");
    request.buyer_reference = read_text(body, "buyer_reference");
    request.notes = read_text(body, "notes");
}

}  // namespace

InvoiceRequest read_invoice_request(const boost::json::object& body,
                                    const boost::json::object& user, bool preserve_invoice_number) {
    InvoiceRequest request;
    request.invoice_type = normalised_invoice_type(read_text(body, "invoice_type"));
    request.invoice_number = read_text(body, "invoice_number");
    request.invoice_date = trim_unicode(read_text(body, "invoice_date"));
    // Parses the trimmed text stored just above, so the date must be read first; blanks around it
    // do no harm.
    request.invoice_day = parse_iso_date(request.invoice_date);
    request.partner_id = trim_unicode(read_text(body, "partner_id"));
    request.partner_name = read_text(body, "partner_name");
    request.project_id = trim_unicode(read_text(body, "project_id"));
    request.counter_account_code = trim_unicode(read_text(body, "counter_account_code"));
    request.net_amount = read_text(body, "net_amount");
    if (const auto* rate = body.if_contains("tax_rate")) request.tax_rate = value_to_text(*rate);
    request.description = read_text(body, "description");
    request.document_id = trim_unicode(read_text(body, "document_id"));
    read_model_members(body, request);

    // Read from the user's record and not from the body, so a small_business flag sent by the
    // client has no effect.
    request.small_business = boolean_flag(user, "small_business");
    request.created_by_user_id = trim_unicode(read_text(user, "id"));
    request.preserve_invoice_number = preserve_invoice_number;
    // Must follow the reading of the body, which would otherwise overwrite both values again. An
    // incoming invoice or one of unknown type keeps the rate and account it was sent with.
    if (request.small_business && request.invoice_type == InvoiceType::OUTGOING) {
        request.tax_rate = "0";
        request.counter_account_code = SMALL_BUSINESS_REVENUE_ACCOUNT;
    }
    return request;
}

}  // namespace kontavia
