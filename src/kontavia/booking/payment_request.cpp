/*
 * Reads a payment body in two stages: date and account are checked at once, while the amount is
 * kept as text until payment_amount_cents is called with the open amount. A missing amount
 * therefore stays distinguishable from a wrong one.
 */
#include "kontavia/booking/payment_request.h"

#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/money.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

PaymentRequest read_payment_request(const boost::json::object& body, std::string_view user_id) {
    PaymentRequest request;
    request.payment_date = trim_unicode(read_text(body, "payment_date"));
    if (!parse_iso_date(request.payment_date)) {
        throw AccountingError("Das Zahlungsdatum muss ein gültiges ISO-Datum sein.");
    }
    request.payment_account_code = trim_unicode(read_text(body, "payment_account_code"));
    if (request.payment_account_code != CASH_ACCOUNT &&
        request.payment_account_code != BANK_ACCOUNT) {
        throw AccountingError("Als Zahlungskonto sind aktuell Bank oder Kasse zulässig.");
    }
    const auto* amount = body.if_contains("payment_amount");
    // Only the exactly empty text counts as left out. A single blank is kept as an amount and goes
    // through the money parser instead of paying everything.
    const bool left_out = amount == nullptr || amount->is_null() ||
                          (amount->is_string() && amount->get_string().empty());
    if (!left_out) request.payment_amount = value_to_text(*amount);
    request.created_by_user_id = trim_unicode(user_id);
    return request;
}

std::int64_t payment_amount_cents(const PaymentRequest& request, std::int64_t open_cents) {
    // A given amount is returned as parsed, without comparing it to open_cents.
    return request.payment_amount ? money_text_to_cents(*request.payment_amount) : open_cents;
}

}  // namespace kontavia
