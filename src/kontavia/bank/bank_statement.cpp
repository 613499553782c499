/*
 * Shared helpers for the statement readers: decimal text becomes exact cents, and cents or a
 * format become text for messages.
 */
#include "kontavia/bank/bank_statement.h"

#include "kontavia/core/decimal.h"
#include "kontavia/core/money.h"
#include "kontavia/pdf/display_format.h"

namespace kontavia::bank {

std::string_view format_name(StatementFormat format) {
    switch (format) {
        case StatementFormat::CAMT053:
            return "camt.053";
        case StatementFormat::MT940:
            return "MT940";
        case StatementFormat::CSV:
            return "CSV";
    }
    return "";
}

std::optional<std::int64_t> exact_cents(std::string_view decimal_text) {
    const std::optional<Decimal> value = Decimal::parse(decimal_text);
    // Refuses instead of rounding: "1.005" needs three places and yields nullopt, while "12.5"
    // passes and becomes 1250. The caller must treat nullopt as an error of the file.
    if (!value || !value->is_finite() || value->decimal_places() > CENT_PLACES) return std::nullopt;
    return value->to_scaled_integer(CENT_PLACES);
}

std::string amount_text(std::int64_t cents, std::string_view currency) {
    const std::string suffix = currency.empty() ? "" : " " + std::string(currency);
    return pdf::format_money(cents, pdf::MoneyFormat{true, suffix});
}

}  // namespace kontavia::bank
