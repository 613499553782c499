// The figures of the VAT return (Umsatzsteuer-Voranmeldung, form USt 1 A) of one month or
// quarter, computed from the period's sums per account and tax case. Pure: reads no database.
// Thread-safe.
//
//   VatPeriod period = read_vat_period("2027-Q1");              // AccountingError when invalid
//   VatReturnInput input{period, VatBasis::ACCRUAL, sums, {}};   // sums: the store's one query
//   VatReturn figures = compute_vat_return(input);
//   figures.payable_cents;                                        // Kz 83
//
// Rules of the form: the bases of the taxable revenue (Kz 81, 86, 46, 84) are entered in whole
// euros with the cents dropped (towards zero, so that a negative base stays negative), and the
// tax is the rate applied to that base, in euros and cents. Tax-free and non-taxable revenue is
// entered in whole euros as well. Input tax (Kz 66, 61, 62, 67) is entered as booked, in cents.
// The tax booked on the output tax accounts may differ from the tax the form computes from its
// bases (rounding per invoice, cents dropped); the difference is shown, never hidden.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/core/dates.h"

namespace kontavia {

enum class VatBasis {
    ACCRUAL,  // Soll-Versteuerung: revenue counts when it is invoiced
    CASH,     // Ist-Versteuerung (§ 20 UStG): revenue counts when it is paid
};
// "accrual" / "cash".
[[nodiscard]] std::string_view vat_basis_name(VatBasis basis);
[[nodiscard]] std::optional<VatBasis> parse_vat_basis(std::string_view name);

enum class VatReturnInterval { MONTHLY, QUARTERLY };
// "monthly" / "quarterly".
[[nodiscard]] std::string_view vat_return_interval_name(VatReturnInterval interval);
[[nodiscard]] std::optional<VatReturnInterval> parse_vat_return_interval(std::string_view name);

// A month ("2027-01") or a quarter ("2027-Q1") of the VAT return.
struct VatPeriod {
    std::string label;  // the text as normalized: "2027-01" or "2027-Q1"
    VatReturnInterval interval = VatReturnInterval::MONTHLY;
    int year = 0;
    int number = 0;  // month 1 to 12 or quarter 1 to 4
    CalendarDate from{};
    CalendarDate to{};

    // True for December and for the fourth quarter: the last return of the year.
    [[nodiscard]] bool last_of_year() const {
        return interval == VatReturnInterval::MONTHLY ? number == 12 : number == 4;
    }
};

// Reads "JJJJ-MM" or "JJJJ-Qn" (also "q"), year 2000 to 9999. Throws AccountingError
// "Bitte einen Voranmeldungszeitraum im Format JJJJ-MM (Monat) oder JJJJ-Qn (Quartal) angeben."
[[nodiscard]] VatPeriod read_vat_period(std::string_view text);

// The German name of a period: "Januar 2027", "1. Quartal 2027".
[[nodiscard]] std::string vat_period_title(const VatPeriod& period);

// The sum of the journal lines of one account in the period, for one tax case of the invoices
// they belong to (empty for lines of entries without an invoice).
struct VatAccountSum {
    std::string account_code;
    std::string category;                 // ASSET, LIABILITY, EQUITY, REVENUE or EXPENSE
    std::optional<int> allowed_tax_rate;  // the account's one rate, if it has one
    std::string tax_treatment;            // "standard", "exempt", ... or ""
    std::int64_t credit_minus_debit_cents = 0;
};

// One rate of an outgoing invoice met by one payment: what the cash basis counts of it is the
// paid share of the rate's net and tax (paid ÷ gross of the invoice, rounded half away from
// zero per payment and rate).
struct CashReceipt {
    std::string tax_treatment;
    int tax_rate = 0;
    std::int64_t net_cents = 0;            // the rate's net of the invoice
    std::int64_t tax_cents = 0;            // the rate's tax of the invoice
    std::int64_t invoice_gross_cents = 0;  // > 0
    std::int64_t paid_cents = 0;           // the payment
};

// The cash receipts as the account sums an accrual return would have read for them: the paid
// share of each net on the revenue account of its tax case or rate, the paid share of the tax on
// the output tax account of its rate.
[[nodiscard]] std::vector<VatAccountSum> cash_basis_sums(const std::vector<CashReceipt>& receipts);

// One line of the form: a Kennzahl of the base (whole euros) and, where the form has one, the
// Kennzahl of the tax (cents). Lines of tax alone (input tax, Kz 39, Kz 83) have no base.
struct VatField {
    std::string_view section;
    std::string_view label;
    std::string_view base_code;  // "" when the line has no base
    std::optional<std::int64_t> base_euros;
    std::string_view tax_code;   // "" when the line has no tax amount
    std::optional<std::int64_t> tax_cents;
};

// Tax booked on the output tax accounts (1771, 1776, 1787) against the tax the form computes.
struct VatCheck {
    std::int64_t booked_output_tax_cents = 0;
    std::int64_t computed_output_tax_cents = 0;
    std::int64_t difference_cents = 0;  // booked − computed
};

struct VatReturnInput {
    VatPeriod period;
    VatBasis basis = VatBasis::ACCRUAL;
    std::vector<VatAccountSum> sums;
    bool permanent_extension = false;  // Dauerfristverlängerung
    // The sum of last year's prepayments (each period's Kz 83 before Kz 39); read only for the
    // last return of a monthly filer with the extension.
    std::optional<std::int64_t> previous_year_prepayments_cents;
};

struct VatReturn {
    VatPeriod period;
    VatBasis basis = VatBasis::ACCRUAL;
    bool permanent_extension = false;
    std::vector<VatField> fields;         // in the order of the form
    std::int64_t output_tax_cents = 0;    // the form's tax on the bases
    std::int64_t input_tax_cents = 0;     // Kz 66 + 61 + 62 + 67
    std::int64_t special_prepayment_cents = 0;  // Kz 39
    std::int64_t payable_cents = 0;       // Kz 83: > 0 to pay, < 0 refunded
    VatCheck check;
    std::vector<std::string> notes;       // German sentences: what the figures could not hold
};

// The return of `input`. Never throws for well-formed input.
[[nodiscard]] VatReturn compute_vat_return(const VatReturnInput& input);

// Kz 83 before the deduction of Kz 39 for `sums`: what a period's return asks to pay.
[[nodiscard]] std::int64_t vat_prepayment_cents(const std::vector<VatAccountSum>& sums);

// The Sondervorauszahlung of a monthly filer: 1/11 of last year's prepayments (rounded half away
// from zero), nothing when they were not positive (§ 47 Abs. 1 UStDV).
[[nodiscard]] std::int64_t special_prepayment_cents(std::int64_t previous_year_prepayments_cents);

// The message a small business (§ 19 UStG) gets instead of a return.
inline constexpr std::string_view SMALL_BUSINESS_NO_VAT_RETURN =
    "Als Kleinunternehmer nach § 19 UStG geben Sie keine Umsatzsteuer-Voranmeldung ab.";

}  // namespace kontavia
