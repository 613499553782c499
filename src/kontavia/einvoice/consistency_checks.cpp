/*
 * Recomputes the totals of an e-invoice from their parts in whole cents and words each mismatch as
 * a German warning. check_e_invoice takes the rules in a fixed order and hands the stated and the
 * recomputed amount to one WarningList, which drops equal pairs and collects the rest until they
 * are moved out at the end. The arithmetic helpers pass nullopt along a chain, so an overflow in
 * one step leaves that rule without a comparison and the other rules untouched.
 */
#include "kontavia/einvoice/consistency_checks.h"

#include <cstdint>
#include <optional>
#include <string>

#include "kontavia/core/decimal.h"
#include "kontavia/core/money.h"
#include "kontavia/pdf/display_format.h"

namespace kontavia::einvoice {
namespace {

// Rates with more decimals than this are not checked: 100 × 10^places must fit 64 bits.
constexpr std::int64_t MAX_RATE_PLACES = 16;
// Starting denominator in tax_of, as rates are percentages. With 16 decimal places it grows to
// 10^18, which fits; 17 places would give 10^19, beyond the signed 64-bit maximum of about 9.22 ×
// 10^18.
constexpr std::int64_t PERCENT = 100;

class WarningList {
  public:
    // The suffix carries its own leading space, so "EUR" becomes " EUR", while an invoice without
    // a currency gets amounts with no trailing blank.
    explicit WarningList(const std::string& currency)
        : suffix_(currency.empty() ? std::string() : " " + currency) {}

    std::string amount(std::int64_t cents) const {
        return pdf::format_money(cents, pdf::MoneyFormat{true, suffix_});
    }

    // Adds a warning when `stated` differs from `expected`; `what` names the stated amount and
    // `how` the way the expected amount is formed.
    // A sum that leaves the 64-bit range (nullopt) is not compared.
    void compare(const char* rule, std::int64_t stated, std::optional<std::int64_t> expected,
                 const std::string& what, const std::string& how) {
        if (!expected || stated == *expected) return;
        warnings_.push_back({rule, what + " (" + amount(stated) + ") weicht von " + how + " (" +
                                       amount(*expected) + ") ab."});
    }

    // Moves the collected warnings out, so it has to be the last call on the list.
    std::vector<ConsistencyWarning> take() { return std::move(warnings_); }

  private:
    std::string suffix_;
    std::vector<ConsistencyWarning> warnings_;
};

// basis × rate ÷ 100 rounded to cents; nullopt when the rate is no usable number.
std::optional<std::int64_t> tax_of(std::int64_t basis_cents, const std::string& rate_text) {
    // The rate is turned into an integer so that no floating point touches the cents. "5.5" has
    // one place and becomes 55 with denominator 1000: a basis of 10000 cents gives 10000 × 55 ÷
    // 1000 = 550. "19" stays 19 over 100 and gives 1900.
    const std::optional<Decimal> rate = Decimal::parse(rate_text);
    // The limit on places has to come before the narrowing to int and the multiplying loop below,
    // both of which rely on it.
    if (!rate || !rate->is_finite() || rate->decimal_places() > MAX_RATE_PLACES) {
        return std::nullopt;
    }
    const int places = static_cast<int>(rate->decimal_places());
    const std::optional<std::int64_t> scaled_rate = rate->to_scaled_integer(places);
    if (!scaled_rate) return std::nullopt;
    std::int64_t denominator = PERCENT;
    for (int step = 0; step < places; ++step) denominator *= 10;
    return rounded_product_quotient(basis_cents, *scaled_rate, denominator);
}

// A line or breakdown entry without an amount adds nothing to its sum, so the sum is still
// compared with the stated total.
std::int64_t or_zero(const std::optional<std::int64_t>& cents) { return cents.value_or(0); }

// Sums of amounts read from outside input, nullopt when they leave the 64-bit range.
std::optional<std::int64_t> plus(std::optional<std::int64_t> left, std::int64_t right) {
    // The builtin reports overflow instead of running into the undefined behaviour of a signed
    // overflow. An empty left side stays empty, which lets calls be nested without a check between
    // them.
    std::int64_t result = 0;
    if (!left || __builtin_add_overflow(*left, right, &result)) return std::nullopt;
    return result;
}
std::optional<std::int64_t> minus(std::optional<std::int64_t> left, std::int64_t right) {
    std::int64_t result = 0;
    if (!left || __builtin_sub_overflow(*left, right, &result)) return std::nullopt;
    return result;
}

}  // namespace

std::vector<ConsistencyWarning> check_e_invoice(const EInvoice& invoice) {
    const DocumentTotals& totals = invoice.totals;
    WarningList warnings(invoice.currency);

    // Without lines the sum would be 0 and any other stated total would give a warning, so such an
    // invoice is left out of this rule.
    if (totals.line_total_cents && !invoice.lines.empty()) {
        std::optional<std::int64_t> sum = 0;
        for (const InvoiceLine& line : invoice.lines) sum = plus(sum, or_zero(line.net_cents));
        warnings.compare("BR-CO-10", *totals.line_total_cents, sum, "Die Summe der Positionen",
                         "der Summe der Nettobeträge aller Positionen");
    }
    if (totals.tax_basis_cents && totals.line_total_cents) {
        // A line total of 10000 with allowances of 500 and charges of 200 expects a tax basis of
        // 9700.
        warnings.compare("BR-CO-13", *totals.tax_basis_cents,
                         plus(minus(totals.line_total_cents, totals.allowance_total_cents),
                              totals.charge_total_cents),
                         "Der Gesamtbetrag ohne Umsatzsteuer",
                         "der Summe der Positionen abzüglich Nachlässen zuzüglich Zuschlägen");
    }
    // The tax total is no optional: when absent it is 0, and a breakdown with tax in it then gives
    // a warning.
    if (!invoice.tax_breakdown.empty()) {
        std::optional<std::int64_t> sum = 0;
        for (const TaxBreakdown& entry : invoice.tax_breakdown) {
            sum = plus(sum, or_zero(entry.tax_cents));
        }
        warnings.compare("BR-CO-14", totals.tax_total_cents, sum, "Die Umsatzsteuer insgesamt",
                         "der Summe der Steuerbeträge je Steuersatz");
    }
    if (totals.grand_total_cents && totals.tax_basis_cents) {
        warnings.compare("BR-CO-15", *totals.grand_total_cents,
                         plus(totals.tax_basis_cents, totals.tax_total_cents),
                         "Der Gesamtbetrag einschließlich Umsatzsteuer",
                         "dem Nettobetrag zuzüglich Umsatzsteuer");
    }
    if (totals.amount_due_cents && totals.grand_total_cents) {
        // A grand total of 11900 with 5000 prepaid and no rounding expects 6900 due.
        warnings.compare(
            "BR-CO-16", *totals.amount_due_cents,
            plus(minus(totals.grand_total_cents, totals.prepaid_cents), totals.rounding_cents),
            "Der fällige Betrag", "dem Gesamtbetrag abzüglich Vorauszahlungen zuzüglich Rundung");
    }
    for (const TaxBreakdown& entry : invoice.tax_breakdown) {
        // Skips entries that lack one of the three values; this also makes the two dereferences
        // below valid.
        if (!entry.basis_cents || !entry.tax_cents || entry.rate.empty()) continue;
        warnings.compare(
            "BR-CO-17", *entry.tax_cents, tax_of(*entry.basis_cents, entry.rate),
            "Die Umsatzsteuer der Kategorie " + entry.category + " zu " +
                pdf::format_quantity(entry.rate) + " %",
            "der Bemessungsgrundlage " + warnings.amount(*entry.basis_cents) + " mal Steuersatz");
    }
    return warnings.take();
}

}  // namespace kontavia::einvoice
