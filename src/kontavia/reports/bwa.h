// The BWA ("Betriebswirtschaftliche Auswertung"), the monthly management report of one calendar
// year: booked revenue and expense per month, arranged in fixed report lines in four sections
// (operating gross revenue, cost types, neutral expense, neutral income), with the section totals,
// the operating result (EBIT) and the preliminary result. Each revenue or expense account goes to
// one line by keywords in its name and by its code.
//
// This unit is pure: the storage reads the month sums of the journal and hands them to
// build_bwa_report; the PDF prints the record. Constants are immutable, functions thread-safe.
//
//   classify_bwa_account("4130", "Sozialversicherung", "EXPENSE");   // "personnel"
//   BwaReport report = build_bwa_report({{3, "8400", "Erlöse 19 %", "REVENUE", 50000}}, 2025);
//   report.line("gross_profit")[2];                                 // 50000 (March)
//   boost::json::object record = bwa_report_to_json(report);
#pragma once

#include <array>
#include <boost/json.hpp>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia {

inline constexpr int BWA_MONTHS = 12;
using MonthAmounts = std::array<std::int64_t, BWA_MONTHS>;

// A report line: its key (the JSON member name) and the label the PDF prints.
struct BwaLine {
    std::string_view key;
    std::string_view label;
};

struct BwaSection {
    std::string_view label;
    std::span<const BwaLine> lines;
    std::string_view total_key;
    std::string_view total_label;
};

namespace bwa_detail {
inline constexpr BwaLine GROSS_PROFIT_LINES[] = {
    {"revenue", "Umsatzerlöse"},
    {"inventory_changes", "Bestandsveränderungen"},
    {"capitalized_work", "Aktivierte Eigenleistungen"},
    {"other_operating_income", "Sonstige betriebliche Erlöse"},
};
inline constexpr BwaLine COST_LINES[] = {
    {"personnel", "Personalkosten"},
    {"materials", "Material / Wareneinkauf"},
    {"premises", "Raumkosten"},
    {"advertising", "Werbekosten"},
    {"travel", "Reisekosten"},
    {"operating_taxes", "Betriebliche Steuern"},
    {"insurance", "Versicherungen / Beiträge"},
    {"vehicles", "Kfz-Kosten"},
    {"sales_costs", "Kosten der Warenabgabe"},
    {"depreciation", "Abschreibungen"},
    {"repairs", "Reparatur / Wartung"},
    {"special_costs", "Besondere Kosten"},
    {"other_costs", "Sonstige Kosten"},
};
inline constexpr BwaLine NEUTRAL_EXPENSE_LINES[] = {
    {"interest_expense", "Zinsaufwand"},
    {"other_neutral_expense", "Sonstiger neutraler Aufwand"},
};
inline constexpr BwaLine NEUTRAL_INCOME_LINES[] = {
    {"interest_income", "Zinserträge"},
    {"other_neutral_income", "Sonstige neutrale Erträge"},
};
}  // namespace bwa_detail

// The four sections in report order.
inline constexpr std::array<BwaSection, 4> BWA_SECTIONS{{
    {"1. Betrieblicher Rohertrag", bwa_detail::GROSS_PROFIT_LINES, "gross_profit",
     "Summe: Betrieblicher Rohertrag"},
    {"2. Kostenarten", bwa_detail::COST_LINES, "cost_total", "Summe: Kostenarten"},
    {"3. Zinsaufwand", bwa_detail::NEUTRAL_EXPENSE_LINES, "neutral_expense_total",
     "Summe: Neutraler Aufwand"},
    {"4. Zinserträge", bwa_detail::NEUTRAL_INCOME_LINES, "neutral_income_total",
     "Summe: Neutrale Erträge"},
}};

// The two result lines, computed with the section totals: EBIT after the cost section, the
// preliminary result at the end.
inline constexpr BwaLine BWA_EBIT{"ebit", "Betriebsergebnis (EBIT)"};
inline constexpr BwaLine BWA_PERIOD_RESULT{"period_result", "Vorläufiges Ergebnis"};

inline constexpr std::array<std::string_view, BWA_MONTHS> MONTH_LABELS{
    "Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

inline constexpr std::string_view BWA_DOCUMENT_STATUS = "management_report";
inline constexpr std::string_view BWA_NOTE =
    "Die BWA basiert auf den gebuchten Erlös- und Aufwandskonten. Nicht gebuchte Abschreibungen, "
    "Abgrenzungen oder kalkulatorische Kosten sind nicht enthalten.";

// The report line of a revenue or expense account. The name is compared in full Unicode case
// folding ("ß" reads "ss"), a keyword matching anywhere in it; the code counts as a number only
// when it consists of digits alone. Revenue and expense rules are tested in their fixed order,
// the first match wins; any other category goes to "other_costs". The result is one of the line
// keys of BWA_SECTIONS.
[[nodiscard]] std::string_view classify_bwa_account(std::string_view code, std::string_view name,
                                                    std::string_view category);

// The signed sum of one account in one month: credit − debit for revenue, debit − credit for
// expense accounts, so that cancellations give negative months.
struct BwaMonthRow {
    int month_number = 1;  // 1–12
    std::string code;
    std::string name;
    std::string category;
    std::int64_t amount_cents = 0;
};

// Which line a month row of an account went to.
struct BwaAssignment {
    std::string code;
    std::string name;
    std::string category;
    std::string_view bwa_row;
    int month_number = 1;
    std::int64_t amount_cents = 0;
};

// The twelve month amounts of one line or total, January first.
struct BwaSeries {
    std::string_view key;
    MonthAmounts months{};

    std::int64_t annual_total() const;
};

struct BwaReport {
    int year = 0;
    std::vector<BwaSeries> values;  // the 21 lines, in report order
    // gross_profit, cost_total, neutral_expense_total, neutral_income_total, ebit, period_result
    std::vector<BwaSeries> totals;
    std::vector<BwaAssignment> account_assignments;  // in the order of the month rows

    // The months of a line or total by key; throws std::out_of_range for an unknown key.
    const MonthAmounts& line(std::string_view key) const;
    // The twelve-month sum of a line or total by key; throws std::out_of_range like line().
    std::int64_t annual_total(std::string_view key) const;
};

// The report of `year` from its month rows (rows with amount 0 may be left out; they change no
// figure but would appear among the assignments). Throws std::invalid_argument for a month
// number outside 1–12, which the journal cannot produce.
[[nodiscard]] BwaReport build_bwa_report(const std::vector<BwaMonthRow>& rows, int year);

// The BWA record: year, period_start, period_end, month_labels, values, totals, annual_totals,
// account_assignments, document_status, note.
[[nodiscard]] boost::json::object bwa_report_to_json(const BwaReport& report);

}  // namespace kontavia
