/*
 * Builds a JSON payload from the client's body and the user's profile. It works on a copy and
 * writes the server's values last, so they replace members of the same name.
 */
#include "kontavia/booking/invoice_payload.h"

#include "kontavia/booking/booking_proposal.h"
#include "kontavia/core/request_values.h"

namespace kontavia {

boost::json::object _invoice_payload(const boost::json::object& body,
                                     const boost::json::object& user,
                                     bool preserve_invoice_number) {
    boost::json::object payload = body;
    const bool small_business = boolean_flag(user, "small_business");
    payload["preserve_invoice_number"] = preserve_invoice_number;
    payload["small_business"] = small_business;
    payload["created_by_user_id"] = read_text(user, "id");
    // Incoming invoices of a small business keep the rate and counter account sent in the body.
    if (small_business && read_invoice_type(payload) == InvoiceType::OUTGOING) {
        payload["tax_rate"] = 0;
        payload["counter_account_code"] = SMALL_BUSINESS_REVENUE_ACCOUNT;
    }
    return payload;
}

}  // namespace kontavia
