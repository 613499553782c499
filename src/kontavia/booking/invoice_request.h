// The invoice request: an invoice as the preview and posting routes (and the invoice import)
// submit it, read once from its JSON object. The invoice type is normalised and the invoice date
// parsed here, once; the values that come from the logged-in user's profile are set here and
// never taken from the client. The checks of the values run later, in their fixed order, while
// the invoice is prepared: the counter account, partner, project and document are looked up
// first (storage/invoicing_store.h), then the numbering and build_booking_proposal check the
// booking fields. Pure and thread-safe.
//
//   InvoiceRequest request = read_invoice_request(body, session_user, false);   // routes
//   InvoiceRequest request = read_invoice_request(row, session_user, true);     // import
#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kontavia/booking/account_rules.h"
#include "kontavia/core/dates.h"

namespace kontavia {

// The account every small-business outgoing invoice is booked on (revenue without VAT).
inline constexpr const char* SMALL_BUSINESS_REVENUE_ACCOUNT = "8100";

// One entry of `items` as read; the checks run while the invoice is prepared.
struct PositionRequest {
    std::string description;
    std::string quantity;                  // text form; empty: 1
    std::string unit;                      // trimmed; empty: C62
    std::string unit_price;                // text form
    std::optional<std::string> tax_rate;   // nullopt when absent
    std::string counter_account_code;      // trimmed
    std::string corrects_position_number;  // trimmed
};

struct InvoiceRequest {
    // invoice_type trimmed and lower-cased; nullopt unless "incoming" or "outgoing".
    std::optional<InvoiceType> invoice_type;
    std::string invoice_number;  // as read; replaced by the automatic number of outgoing invoices
    std::string invoice_date;    // trimmed
    // invoice_date as a calendar date; nullopt when it is empty or no real YYYY-MM-DD date.
    std::optional<CalendarDate> invoice_day;
    std::string partner_id;    // trimmed
    std::string partner_name;  // as read; replaced by the stored name of the assigned partner
    std::string project_id;    // trimmed
    std::string counter_account_code;  // trimmed
    std::string net_amount;            // as read (text form)
    // tax_rate as read; nullopt when absent (the default rate applies).
    std::optional<std::string> tax_rate;
    std::string description;  // as read
    std::string document_id;  // trimmed

    // The members of the invoice model (booking/invoice_model.h). `extended` is true when the
    // body names any of them; without them the invoice is booked, answered and printed exactly
    // as an invoice of one amount and one rate.
    bool extended = false;
    // `items` as given: nullopt when absent; an entry is nullopt when it is no object.
    std::optional<std::vector<std::optional<PositionRequest>>> items;
    std::string document_kind;        // trimmed; empty: "invoice"
    std::string corrects_invoice_id;  // trimmed
    std::string tax_treatment;        // trimmed; empty: "standard" (or the profile's § 19)
    std::string exemption_reason;
    std::string delivery_date;          // trimmed
    std::string service_period_start;   // trimmed
    std::string service_period_end;     // trimmed
    std::string due_date;               // trimmed
    std::string payment_terms_days;     // trimmed text
    std::string cash_discount_percent;  // trimmed text
    std::string cash_discount_days;     // trimmed text
    std::string buyer_reference;
    std::string notes;

    // From the user's profile and the route, never from the client:
    bool small_business = false;
    std::string created_by_user_id;  // trimmed; empty when not recorded
    bool preserve_invoice_number = false;
};

// The request of `body` with the creator and small-business flag of the safe user record `user`
// and the given preserve flag. For a small business's outgoing invoice the tax rate becomes 0
// and the counter account SMALL_BUSINESS_REVENUE_ACCOUNT, whatever the client sent.
[[nodiscard]] InvoiceRequest read_invoice_request(const boost::json::object& body,
                                                  const boost::json::object& user,
                                                  bool preserve_invoice_number);

}  // namespace kontavia
