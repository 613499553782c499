/*
 * Reads tax rates from text and computes the tax in whole cents. A rate passes three tests, each
 * with its own message: it is a number, it is whole, and it is in the supported list.
 */
#include "kontavia/booking/tax.h"

#include <algorithm>

#include "kontavia/core/errors.h"
#include "kontavia/core/money.h"
#include "kontavia/core/request_values.h"

namespace kontavia {

namespace {
constexpr int PERCENT = 100;
}

int parse_tax_rate(const boost::json::value& value) {
    return tax_rate_from_text(value_to_text(value));
}

int tax_rate_from_text(std::string_view text) {
    const auto rate = parse_decimal_with_comma(text);
    if (!rate) throw AccountingError("Der Steuersatz ist ungültig.");
    if (!rate->is_integer()) {
        throw AccountingError("Der Steuersatz muss 0, 7 oder 19 Prozent betragen.");
    }
    // Whole numbers too large for 64 bits are not supported either.
    const auto whole = rate->to_scaled_integer(0);
    // The empty result is tested before it is dereferenced. "7,5" has already failed above, "16"
    // fails here, and "7,0" passes as 7.
    const bool supported =
        whole && std::find(SUPPORTED_TAX_RATES.begin(), SUPPORTED_TAX_RATES.end(), *whole) !=
                     SUPPORTED_TAX_RATES.end();
    if (!supported) throw AccountingError("Unterstützt werden aktuell 0 %, 7 % und 19 %.");
    return static_cast<int>(*whole);
}

std::int64_t calculate_tax_cents(std::int64_t net_cents, int tax_rate) {
    // For 10050 cents at 7 % the product is 70350, divided by 100 gives 703.5, and rounds to 704.
    return rounded_product_quotient(net_cents, tax_rate, PERCENT).value();
}

}  // namespace kontavia
