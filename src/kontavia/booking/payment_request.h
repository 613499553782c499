// The payment request: the body of the payment route, read once at the boundary. The date and
// the account are checked here (they are checked before the invoice is looked up); the amount
// is checked by the store after the invoice's open amount is known, because a fully paid
// invoice is refused before its amount is looked at. Pure and thread-safe.
//
//   PaymentRequest payment = read_payment_request(body, user_id);   // throws AccountingError
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kontavia {

// The accounts a payment may go through: cash and bank.
inline constexpr std::string_view CASH_ACCOUNT = "1000";
inline constexpr std::string_view BANK_ACCOUNT = "1200";

struct PaymentRequest {
    std::string payment_date;          // trimmed, a real YYYY-MM-DD date
    std::string payment_account_code;  // trimmed, CASH_ACCOUNT or BANK_ACCOUNT
    // The amount as read; nullopt when absent, null or exactly the empty text (the whole open
    // amount is paid).
    std::optional<std::string> payment_amount;
    std::string created_by_user_id;  // trimmed; empty when not recorded
};

// Checks in this order: payment_date ("Das Zahlungsdatum muss ein gültiges ISO-Datum sein."),
// payment_account_code ("Als Zahlungskonto sind aktuell Bank oder Kasse zulässig."). The
// creator is `user_id`, never a member of the body. Throws AccountingError.
[[nodiscard]] PaymentRequest read_payment_request(const boost::json::object& body,
                                                  std::string_view user_id);

// The amount to pay: the whole `open_cents` when none was given, else the given amount by
// money_to_cents ("Der Nettobetrag ist ungültig.", "Der Nettobetrag muss größer als 0 sein.").
[[nodiscard]] std::int64_t payment_amount_cents(const PaymentRequest& request,
                                                std::int64_t open_cents);

}  // namespace kontavia
