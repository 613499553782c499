/*
 * Turns the month sums of revenue and expense accounts into the report of one year, and that
 * report into JSON. build_bwa_report creates an empty series for each line of BWA_SECTIONS, lets
 * classify_bwa_account choose the line of each account, adds the rows in, and only then forms the
 * section totals and the two results. The line keys join these steps: classification, series,
 * lookup and JSON members use the same strings. Totals are computed once from the finished lines,
 * so an amount added to a line afterwards would not reach them.
 */
#include "kontavia/reports/bwa.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

#include "kontavia/core/unicode.h"

namespace kontavia {
namespace {

constexpr std::string_view REVENUE_CATEGORY = "REVENUE";
constexpr std::string_view EXPENSE_CATEGORY = "EXPENSE";
constexpr std::string_view OTHER_COSTS = "other_costs";

// Codes with more digits than this cannot fall into any of the code ranges below.
constexpr std::size_t MAX_RANGE_CODE_DIGITS = 9;

// Both ends belong to the range: 4199 is still in PERSONNEL_CODES, 4200 is not.
struct CodeRange {
    std::int64_t first;
    std::int64_t last;
    bool contains(std::int64_t code) const { return code >= first && code <= last; }
};
constexpr CodeRange INTEREST_INCOME_CODES{7100, 7199};
constexpr CodeRange MATERIAL_CODES{5000, 5999};
// SKR03 class 3: purchases of goods and services, § 13b purchases and discounts received.
constexpr CodeRange PURCHASE_CODES{3000, 3999};
// SKR03 wages, salaries and social charges.
constexpr CodeRange PERSONNEL_CODES{4100, 4199};
// Revenue whose name states its tax case ("steuerfreie …", "… der Leistungsempfänger schuldet
// …") is sales revenue, whatever else the name holds ("sonstige Leistungen").
const std::initializer_list<std::string_view> TAX_CASE_REVENUE_KEYWORDS = {
    "steuerfrei", "steuerpflichtig", "steuerbar", "leistungsempfänger"};

// An expense line and the keywords that send an account to it, in the order they are tested.
struct ExpenseRule {
    std::string_view line_key;
    std::initializer_list<std::string_view> keywords;
};

// The order here is the test order, not the report order, and it decides names that match several
// rules: "Kfz-Versicherung" goes to insurance because that rule stands before vehicles. Moving a
// rule can therefore move accounts to another line.
const std::initializer_list<ExpenseRule> EXPENSE_RULES = {
    {"interest_expense", {"zins"}},
    {"personnel", {"lohn", "gehalt", "gehält", "personal", "sozial"}},
    {"materials", {"material", "waren", "rohstoff", "fremdleistung"}},
    {"premises", {"miete", "raum", "heizung", "energie", "gas", "strom"}},
    {"advertising", {"werbung", "werbekost", "marketing", "bewirtung"}},
    {"travel", {"reise", "übernacht", "verpflegung"}},
    {"operating_taxes", {"betriebliche steuer", "gewerbesteuer"}},
    {"insurance", {"versicherung", "beitrag"}},
    {"vehicles", {"kfz", "fahrzeug", "kraftfahr"}},
    {"sales_costs", {"warenabgabe", "fracht", "verpackung", "provision"}},
    {"depreciation", {"abschreibung", "afa"}},
    {"repairs", {"reparatur", "wartung", "instandhaltung"}},
    {"special_costs", {"besondere kosten", "außergewöhn"}},
    {"other_neutral_expense", {"neutral", "periodenfremd"}},
};

// The account name in case-folded form, matched against keywords folded the same way.
class FoldedName {
  public:
    // Folding happens once here, so the many keyword tests on one name reuse the result.
    explicit FoldedName(std::string_view name) : folded_(casefold_full(name)) {}

    // `keyword` is written in lower case; only one with letters beyond ASCII ("ä", "ß") needs
    // folding itself.
    bool contains(std::string_view keyword) const {
        // The cast matters where char is signed: bytes of a UTF-8 umlaut would be negative there
        // and pass as ASCII.
        const bool ascii = std::all_of(keyword.begin(), keyword.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        return folded_.find(ascii ? std::string(keyword) : casefold_full(keyword)) !=
               std::string::npos;
    }
    bool contains_any(std::initializer_list<std::string_view> keywords) const {
        return std::any_of(keywords.begin(), keywords.end(),
                           [this](std::string_view keyword) { return contains(keyword); });
    }

  private:
    std::string folded_;
};

// The code's value when it consists of ASCII digits only, else 0; codes too long for any code
// range read as a value outside all of them.
std::int64_t numeric_code(std::string_view code) {
    // One foreign character makes the whole code 0, which lies in none of the ranges: "8400A"
    // gives 0, not 8400, and such an account is classified by its name alone.
    if (code.empty() ||
        !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    // Leading zeros do not count towards the digit limit, so "0000004130" is read as 4130 although
    // it has ten characters.
    const std::size_t first_significant = code.find_first_not_of('0');
    if (first_significant == std::string_view::npos) return 0;
    const std::string_view digits = code.substr(first_significant);
    if (digits.size() > MAX_RANGE_CODE_DIGITS) return std::numeric_limits<std::int64_t>::max();
    // At most nine digits arrive here, so the value stays below 1,000,000,000. The 64-bit start
    // value sets the type of the whole accumulation.
    return std::accumulate(
        digits.begin(), digits.end(), std::int64_t{0},
        [](std::int64_t value, char digit) { return value * 10 + (digit - '0'); });
}

// Tests run from the most specific name to the general one, and the first hit returns. The
// interest test also accepts the code, so an account 7110 is interest income even if its name
// holds a tax-case keyword, which is tested later.
std::string_view classify_revenue(std::int64_t code, const FoldedName& name) {
    if (name.contains("bestandsveränder")) return "inventory_changes";
    if (name.contains("aktivierte eigenleistung")) return "capitalized_work";
    if (name.contains("zins") || INTEREST_INCOME_CODES.contains(code)) return "interest_income";
    if (name.contains_any({"neutral", "periodenfremd"})) return "other_neutral_income";
    if (name.contains_any(TAX_CASE_REVENUE_KEYWORDS)) return "revenue";
    // Both words are required. "Sonstige Erlöse" ends here, while "Steuerfreie sonstige Erlöse"
    // has already returned as revenue one test earlier.
    if (name.contains("sonstig") && name.contains("erlös")) return "other_operating_income";
    return "revenue";
}

// The name takes precedence over the code; the code ranges serve only names without a keyword.
// "Erhaltene Skonti" with code 3736 matches no rule and becomes materials through PURCHASE_CODES,
// and "Bürobedarf" with code 4930 falls through to other_costs.
std::string_view classify_expense(std::int64_t code, const FoldedName& name) {
    for (const ExpenseRule& rule : EXPENSE_RULES) {
        if (name.contains_any(rule.keywords)) return rule.line_key;
    }
    if (MATERIAL_CODES.contains(code) || PURCHASE_CODES.contains(code)) return "materials";
    if (PERSONNEL_CODES.contains(code)) return "personnel";
    return OTHER_COSTS;
}

// Adds `months` of every line of `section` into `sum`.
void add_section(const BwaReport& report, const BwaSection& section, MonthAmounts& sum) {
    for (const BwaLine& line : section.lines) {
        // The reference points into the report's own series, so it must not be kept across a
        // change to the vectors. Here it is used up before the caller appends the next total.
        const MonthAmounts& months = report.line(line.key);
        for (int m = 0; m < BWA_MONTHS; ++m) sum[m] += months[m];
    }
}

std::int64_t month_sum(const MonthAmounts& months) {
    return std::accumulate(months.begin(), months.end(), std::int64_t{0});
}

boost::json::array month_array(const MonthAmounts& months) {
    return boost::json::array(months.begin(), months.end());
}

// The year is padded to four digits so that the dates keep the YYYY-MM-DD form; 2025 with "01-01"
// gives "2025-01-01".
std::string iso_day(int year, const char* month_and_day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%s", year, month_and_day);
    return text;
}

}  // namespace

std::string_view classify_bwa_account(std::string_view code, std::string_view name,
                                      std::string_view category) {
    // The category is compared exactly, without trimming or case folding. Rows with any other text
    // still enter the report, as a cost that lowers EBIT.
    if (category == REVENUE_CATEGORY) return classify_revenue(numeric_code(code), FoldedName(name));
    if (category == EXPENSE_CATEGORY) return classify_expense(numeric_code(code), FoldedName(name));
    return OTHER_COSTS;
}

std::int64_t BwaSeries::annual_total() const { return month_sum(months); }

const MonthAmounts& BwaReport::line(std::string_view key) const {
    // Iterating over pointers avoids copying both vectors and lets the returned reference point
    // into the report itself. It stays valid only as long as the report and its vectors are
    // unchanged.
    for (const std::vector<BwaSeries>* group : {&values, &totals}) {
        for (const BwaSeries& series : *group) {
            if (series.key == key) return series.months;
        }
    }
    throw std::out_of_range("unknown BWA line " + std::string(key));
}

std::int64_t BwaReport::annual_total(std::string_view key) const { return month_sum(line(key)); }

BwaReport build_bwa_report(const std::vector<BwaMonthRow>& rows, int year) {
    BwaReport report;
    report.year = year;
    for (const BwaSection& section : BWA_SECTIONS) {
        // Creating all lines first gives lines without bookings twelve zeros. It also means the
        // vector does not grow later, which keeps the pointers stored in line_of_account valid.
        for (const BwaLine& line : section.lines) report.values.push_back({line.key, {}});
    }

    // Each account appears in up to twelve rows; it is classified once.
    std::unordered_map<std::string, BwaSeries*> line_of_account;
    for (const BwaMonthRow& row : rows) {
        // The check comes before the month is used as an array index. One bad row abandons the
        // whole report.
        if (row.month_number < 1 || row.month_number > BWA_MONTHS) {
            throw std::invalid_argument("BWA month out of range: " +
                                        std::to_string(row.month_number));
        }
        // The zero characters keep the three parts apart: without them, code "840" with name "0 X"
        // and code "8400" with name " X" would share an entry and a line.
        const std::string account_key = row.code + '\0' + row.name + '\0' + row.category;
        // A new key gets a null pointer, which marks the account as not yet classified. The
        // variable is a reference, so assigning to it fills the map entry for later rows.
        BwaSeries*& line = line_of_account[account_key];
        if (line == nullptr) {
            const std::string_view key = classify_bwa_account(row.code, row.name, row.category);
            // The search result is dereferenced directly, which relies on every key the
            // classification returns being a line key of BWA_SECTIONS. A new rule key needs its
            // line there first.
            line = &*std::find_if(report.values.begin(), report.values.end(),
                                  [key](const BwaSeries& series) { return series.key == key; });
        }
        const std::string_view key = line->key;
        // Month numbers start at 1, the array at 0: March is index 2. Amounts are already signed,
        // so a cancellation lowers the line.
        line->months[row.month_number - 1] += row.amount_cents;
        report.account_assignments.push_back(
            {row.code, row.name, row.category, key, row.month_number, row.amount_cents});
    }

    std::array<MonthAmounts, BWA_SECTIONS.size()> section_totals{};
    for (std::size_t s = 0; s < BWA_SECTIONS.size(); ++s) {
        add_section(report, BWA_SECTIONS[s], section_totals[s]);
        report.totals.push_back({BWA_SECTIONS[s].total_key, section_totals[s]});
    }
    // These indexes follow the order of BWA_SECTIONS. Reordering the sections without changing
    // them would mix up the terms of both results.
    const MonthAmounts& gross_profit = section_totals[0];
    const MonthAmounts& costs = section_totals[1];
    const MonthAmounts& neutral_expense = section_totals[2];
    const MonthAmounts& neutral_income = section_totals[3];
    BwaSeries ebit{BWA_EBIT.key, {}};
    BwaSeries period_result{BWA_PERIOD_RESULT.key, {}};
    for (int m = 0; m < BWA_MONTHS; ++m) {
        // With gross profit 50000, costs 30000, neutral income 1000 and neutral expense 2500, EBIT
        // is 20000 and the period result 18500. Costs are held as positive amounts, hence the
        // subtraction.
        ebit.months[m] = gross_profit[m] - costs[m];
        period_result.months[m] = ebit.months[m] + neutral_income[m] - neutral_expense[m];
    }
    report.totals.push_back(ebit);
    report.totals.push_back(period_result);
    return report;
}

boost::json::object bwa_report_to_json(const BwaReport& report) {
    boost::json::object values;
    boost::json::object totals;
    boost::json::object annual_totals;
    for (const BwaSeries& series : report.values) {
        values[series.key] = month_array(series.months);
        // Lines and totals share one annual_totals object, which works because no total key equals
        // a line key.
        annual_totals[series.key] = series.annual_total();
    }
    for (const BwaSeries& series : report.totals) {
        totals[series.key] = month_array(series.months);
        annual_totals[series.key] = series.annual_total();
    }
    boost::json::array assignments;
    for (const BwaAssignment& assignment : report.account_assignments) {
        assignments.push_back(boost::json::object{{"code", assignment.code},
                                                  {"name", assignment.name},
                                                  {"category", assignment.category},
                                                  {"bwa_row", assignment.bwa_row},
                                                  {"month_number", assignment.month_number},
                                                  {"amount_cents", assignment.amount_cents}});
    }
    boost::json::object record;
    record["year"] = report.year;
    record["period_start"] = iso_day(report.year, "01-01");
    record["period_end"] = iso_day(report.year, "12-31");
    record["month_labels"] = boost::json::array(MONTH_LABELS.begin(), MONTH_LABELS.end());
    record["values"] = std::move(values);
    record["totals"] = std::move(totals);
    record["annual_totals"] = std::move(annual_totals);
    record["account_assignments"] = std::move(assignments);
    record["document_status"] = BWA_DOCUMENT_STATUS;
    record["note"] = BWA_NOTE;
    return record;
}

}  // namespace kontavia
