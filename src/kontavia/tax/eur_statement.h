// The cash-basis profit statement (Einnahmen-Überschuss-Rechnung, § 4 Abs. 3 EStG) of one
// calendar year, line by line as the form "Anlage EÜR" asks for it. Pure and thread-safe.
//
// Income and expenses count on the day the money moved (§ 11 EStG): the journal entries of the
// year that touch a cash or bank account (SKR03 1000–1299 and the transit account 1360), each
// counter line classified by its account. A payment of an invoice is split into net and VAT per
// rate in proportion to the invoice's parts, so a partial payment carries its share of each rate.
// Purchases of fixed assets are no expense: the depreciation and the low-value assets of the year
// come from the asset register's plans instead. Private withdrawals and deposits stay outside the
// profit. VAT prepayments (1780) paid from 1 to 10 January count in the year before (ten-day
// rule, § 11 Abs. 2 Satz 2 with Abs. 1 Satz 2 EStG).
//
//   EurInputs inputs{2026, false, lines, invoices, acquisitions, pools};
//   EurStatement statement = build_eur_statement(inputs);
//   statement.lines;          // in the order of the form's lines
//   statement.result_cents;   // income less expenses, profit positive
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/reports/business_calculations.h"

namespace kontavia {

// The ten days around the turn of the year within which a regularly recurring payment belongs to
// the year it is due in (§ 11 Abs. 1 Satz 2 EStG, H 11 EStH "Kurze Zeit").
inline constexpr int TEN_DAY_RULE_DAYS = 10;
// The account of the VAT prepayments (SKR03), the regular recurring payment the rule is applied to.
inline constexpr std::string_view VAT_PREPAYMENT_ACCOUNT = "1780";

// One journal line of the period, with its entry and its account.
struct EurJournalLine {
    std::string entry_id;
    std::string entry_kind;  // "payment", "booking" or "reversal"
    std::string entry_date;  // "YYYY-MM-DD"
    std::string reference;
    std::optional<std::string> invoice_id;  // set on payments
    std::string account_code;
    std::string account_name;
    std::string account_category;  // ASSET, LIABILITY, EQUITY, REVENUE or EXPENSE
    std::int64_t debit_cents = 0;
    std::int64_t credit_cents = 0;
};

// One position of an invoice: its net on its account and whether its rate carries tax.
struct EurInvoiceItem {
    std::string account_code;
    std::string account_category;
    int tax_rate = 0;
    std::int64_t net_cents = 0;
};

// An invoice that a payment of the period settles.
struct EurInvoice {
    std::string id;
    bool incoming = false;
    bool small_business = false;  // written under the § 19 UStG tax case
    std::int64_t gross_cents = 0;
    std::vector<EurInvoiceItem> items;
    std::vector<std::pair<int, std::int64_t>> tax_by_rate;  // rate, tax
};

// A registered acquisition with its depreciation plan figures.
struct EurAcquisition {
    std::string description;
    AcquisitionFigures figures;
    bool movable = true;
};

// A GWG pool (Sammelposten) with the sum of its members.
struct EurPool {
    int fiscal_year = 0;
    std::int64_t total_cents = 0;
};

struct EurInputs {
    int year = 0;
    bool small_business = false;        // the business is a § 19 UStG small business
    std::vector<EurJournalLine> lines;  // the year and the first ten days of the next
    std::vector<EurInvoice> invoices;   // every invoice that a payment among `lines` names
    std::vector<EurAcquisition> acquisitions;
    std::vector<EurPool> pools;
};

enum class EurSection { INCOME, EXPENSE };

// A line of the form as the program fills it.
struct EurLine {
    std::optional<int> line;  // the line number in the form of `form_year`
    std::string_view code;    // the form's Kennzahl
    std::string_view label;
    EurSection section = EurSection::INCOME;
    std::int64_t amount_cents = 0;
};

// A line of the form that the program has no data for.
struct EurOpenLine {
    std::optional<int> line;
    std::string_view code;
    std::string_view label;
};

// A VAT prepayment paid within the first ten days of a year.
struct EurTenDayPayment {
    std::string entry_date;
    std::string reference;
    std::int64_t amount_cents = 0;
    int assigned_year = 0;  // the year before the payment's
};

// Payments on an account that the statement cannot place (receivables, payables, loans, …).
struct EurUnassigned {
    std::string account_code;
    std::string account_name;
    std::int64_t amount_cents = 0;  // money paid out positive, received negative
};

struct EurStatement {
    int year = 0;
    int form_year = 0;  // the form whose line numbers are given
    std::string_view form_source;
    std::vector<EurLine> lines;  // income lines, then expense lines, in the form's order
    EurLine income_total;
    EurLine expense_total;
    std::int64_t result_cents = 0;  // profit positive
    // Bewirtung: the 30 % that § 4 Abs. 5 Satz 1 Nr. 2 EStG leaves out (Kz 165, beside line 63).
    std::int64_t entertainment_non_deductible_cents = 0;
    EurLine private_withdrawals;
    EurLine private_deposits;
    std::int64_t asset_purchases_cents = 0;  // paid for fixed assets; in the profit through AfA
    std::vector<EurTenDayPayment> ten_day_payments;
    std::vector<EurUnassigned> unassigned;
    std::vector<EurOpenLine> open_lines;
};

// The form year whose line numbers serve `year`: 2025 up to 2025, 2026 from 2026 on.
[[nodiscard]] int eur_form_year(int year);

// The statement of `inputs.year`. Lines dated after 10 January of the next year, or before the
// year, are left out. Stored data that cannot be split (an invoice without positions) throws
// std::runtime_error.
[[nodiscard]] EurStatement build_eur_statement(const EurInputs& inputs);

// The share of `amount_cents` for each of `parts` (all ≥ 0, not all zero), in proportion and
// summing exactly to `amount_cents`: the cents left after rounding down go to the largest
// remainders, the earlier part first on a tie. Negative amounts are split as their magnitude.
[[nodiscard]] std::vector<std::int64_t> split_in_proportion(std::int64_t amount_cents,
                                                            const std::vector<std::int64_t>& parts);

}  // namespace kontavia
