// The BWA: account assignment by name and code, the monthly lines, totals and results, and the
// JSON record.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kontavia/core/json.h"
#include "kontavia/reports/bwa.h"

namespace kontavia {
namespace {

// Pins down the BWA from the single account up to the JSON record. A table of accounts checks
// which report line classify_bwa_account picks from code, name and category, and the section
// constants are checked for a complete set of distinct line keys. The report tests then feed
// signed monthly amounts in cents to build_bwa_report, which assigns the rows to lines and adds
// them up by month, and bwa_report_to_json turns the finished report into a record. Amounts are
// integers, so the sums are compared exactly.
TEST(BwaClassification, AssignsAccountsByNameKeywordsAndCode) {
    // Order and category matter as much as the words. An ASSET named "Zinsen Bank" falls to
    // other_costs in spite of its interest keyword, and so does 8400 with a lower-case "revenue",
    // because the category is compared case-sensitively. Names ignore case, even for ß written as
    // SS. Without a keyword the code can decide: "Fremdarbeiten" is materials under 5900 but
    // other_costs under 6000.
    const struct {
        const char* code;
        const char* name;
        const char* category;
        const char* line;
    } cases[] = {
        // The seeded chart of accounts.
        {"8100", "Steuerfreie Umsätze", "REVENUE", "revenue"},
        {"8400", "Erlöse 19 % USt", "REVENUE", "revenue"},
        {"5000", "Material- und Warenaufwand", "EXPENSE", "materials"},
        {"4930", "Bürobedarf", "EXPENSE", "other_costs"},
        // Expense keywords, tested in the order of the lines.
        {"4130", "Sozialversicherung", "EXPENSE", "personnel"},
        {"4360", "Kfz-Versicherung", "EXPENSE", "insurance"},
        {"2100", "Zinsen für Darlehen", "EXPENSE", "interest_expense"},
        {"2000", "Außergewöhnliche Aufwendungen", "EXPENSE", "special_costs"},
        {"2001", "AUSSERGEWÖHNLICHE Kosten", "EXPENSE", "special_costs"},
        {"4210", "Miete Büro", "EXPENSE", "premises"},
        {"4600", "Werbung online", "EXPENSE", "advertising"},
        {"4670", "Übernachtungskosten", "EXPENSE", "travel"},
        {"4320", "Gewerbesteuer", "EXPENSE", "operating_taxes"},
        {"4510", "Kraftfahrzeugsteuer", "EXPENSE", "vehicles"},
        {"4730", "Ausgangsfrachten", "EXPENSE", "sales_costs"},
        {"4830", "AfA Sachanlagen", "EXPENSE", "depreciation"},
        {"4805", "Wartung Maschinen", "EXPENSE", "repairs"},
        {"2020", "Periodenfremde Aufwendungen", "EXPENSE", "other_neutral_expense"},
        {"4140", "Lohnsteuer Aushilfen", "EXPENSE", "personnel"},  // before the taxes
        {"4190", "Personalnebenkosten", "EXPENSE", "personnel"},
        {"3100", "Fremdleistungen Provision", "EXPENSE", "materials"},
        {"4780", "Kosten der Warenabgabe", "EXPENSE", "materials"},  // "waren" comes first
        {"4790", "Verpackungsmaterial", "EXPENSE", "materials"},
        {"4240", "Gas, Strom, Wasser", "EXPENSE", "premises"},
        {"4250", "Heizungswartung", "EXPENSE", "premises"},  // before the repairs
        {"4610", "Online-Marketing", "EXPENSE", "advertising"},
        {"4660", "Reisekosten Kfz", "EXPENSE", "travel"},  // before the vehicles
        {"4675", "Verpflegungsmehraufwand", "EXPENSE", "travel"},
        {"4340", "Betriebliche Steuern", "EXPENSE", "operating_taxes"},
        {"4380", "IHK-Beitrag", "EXPENSE", "insurance"},
        {"4570", "Leasing Fahrzeuge", "EXPENSE", "vehicles"},
        {"4540", "Kfz-Reparaturen", "EXPENSE", "vehicles"},  // before the repairs
        {"4760", "Verkaufsprovisionen", "EXPENSE", "sales_costs"},
        {"4800", "Instandhaltung Gebäude", "EXPENSE", "repairs"},
        {"4900", "Besondere Kosten", "EXPENSE", "special_costs"},
        {"2010", "Neutrale Aufwendungen", "EXPENSE", "other_neutral_expense"},
        {"5900", "Fremdarbeiten", "EXPENSE", "materials"},  // by code, no keyword
        {"6000", "Fremdarbeiten", "EXPENSE", "other_costs"},
        {"05900", "Diverses", "EXPENSE", "materials"},  // digits only, leading zero
        {"59A0", "Diverses", "EXPENSE", "other_costs"},
        // Revenue rules.
        {"8960", "Bestandsveränderungen fertige Erzeugnisse", "REVENUE", "inventory_changes"},
        {"8990", "Aktivierte Eigenleistungen", "REVENUE", "capitalized_work"},
        {"7110", "Erträge aus Beteiligungen", "REVENUE", "interest_income"},
        {"2650", "Zinserträge", "REVENUE", "interest_income"},
        {"2700", "Periodenfremde Erträge", "REVENUE", "other_neutral_income"},
        {"8200", "Sonstige Erlöse", "REVENUE", "other_operating_income"},
        {"8201", "Sonstige Umsätze", "REVENUE", "revenue"},
        {"2710", "Sonstige neutrale Erlöse", "REVENUE", "other_neutral_income"},
        {"2660", "SONSTIGE ZINSERLÖSE", "REVENUE", "interest_income"},
        {"7150", "Sonstige Erlöse", "REVENUE", "interest_income"},  // the code comes first
        {"8970", "Aktivierte Eigenleistungen aus Bestandsveränderung", "REVENUE",
         "inventory_changes"},
        {"7200", "Erträge aus Beteiligungen", "REVENUE", "revenue"},
        // Other categories.
        {"1200", "Zinsen Bank", "ASSET", "other_costs"},
        {"8400", "Erlöse", "revenue", "other_costs"},
    };
    for (const auto& c : cases) {
        // Code and name go into the message because neither is unique in the table: 8400 and
        // "Fremdarbeiten" both occur twice.
        EXPECT_EQ(classify_bwa_account(c.code, c.name, c.category), c.line)
            << c.code << " " << c.name;
    }
}

// Flattens the sections in their declared order, so that a line listed in two sections or dropped
// from the report shows up in the counts.
TEST(BwaSections, HoldEveryLineOnceInReportOrder) {
    std::vector<std::string_view> keys;
    for (const BwaSection& section : BWA_SECTIONS) {
        for (const BwaLine& line : section.lines) keys.push_back(line.key);
    }
    EXPECT_EQ(keys.size(), 21u);
    // A set drops duplicates: with one key standing twice it would hold 20 of 21 and the sizes
    // would differ.
    EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()).size(), keys.size());
    EXPECT_EQ(keys.front(), "revenue");
    EXPECT_EQ(keys.back(), "other_neutral_income");
}

TEST(BwaReport, SumsMonthsIntoLinesTotalsAndResults) {
    // The fields are month, code, name, category and cents. Expenses come in as positive amounts
    // and the report subtracts them; a negative revenue lowers its line.
    const std::vector<BwaMonthRow> rows = {
        {1, "8400", "Erlöse 19 %", "REVENUE", 100000},
        {3, "8400", "Erlöse 19 %", "REVENUE", -20000},  // more debit than credit in March
        {3, "8100", "Steuerfreie Umsätze", "REVENUE", 5000},
        {3, "5000", "Material- und Warenaufwand", "EXPENSE", 30000},
        {3, "2100", "Zinsen für Darlehen", "EXPENSE", 1500},
        {12, "7110", "Erträge aus Beteiligungen", "REVENUE", 700},
        {12, "4930", "Bürobedarf", "EXPENSE", 1999},
    };
    const BwaReport report = build_bwa_report(rows, 2025);

    // Months count from 1 in the rows and from 0 in a line, so January is [0], March [2] and
    // December [11].
    EXPECT_EQ(report.line("revenue")[0], 100000);
    // Two accounts meet in one line: -20000 + 5000 = -15000.
    EXPECT_EQ(report.line("revenue")[2], -15000);
    EXPECT_EQ(report.line("gross_profit")[2], -15000);
    // Materials are a cost and leave the gross profit alone, which stays at -15000 for March.
    EXPECT_EQ(report.line("cost_total")[2], 30000);
    // -15000 - 30000 = -45000; the 1500 of loan interest are neutral and enter after this result.
    EXPECT_EQ(report.line("ebit")[2], -45000);
    EXPECT_EQ(report.line("neutral_expense_total")[2], 1500);
    EXPECT_EQ(report.line("period_result")[2], -46500);
    EXPECT_EQ(report.line("ebit")[11], -1999);
    // December has costs of 1999 and no revenue, and the neutral income lifts the result: -1999 +
    // 700 = -1299.
    EXPECT_EQ(report.line("period_result")[11], -1299);

    EXPECT_EQ(report.annual_total("revenue"), 85000);
    EXPECT_EQ(report.annual_total("gross_profit"), 85000);
    EXPECT_EQ(report.annual_total("cost_total"), 31999);
    // 85000 - (30000 + 1999) = 53001.
    EXPECT_EQ(report.annual_total("ebit"), 53001);
    EXPECT_EQ(report.annual_total("neutral_income_total"), 700);
    // 53001 + 700 - 1500 = 52201, which is also the sum of the monthly results: 100000 - 46500 -
    // 1299.
    EXPECT_EQ(report.annual_total("period_result"), 52201);
    // An unknown key throws; a line of zeros would hide a misspelt key from the caller.
    EXPECT_THROW((void)report.line("unknown"), std::out_of_range);

    // There is one assignment per input row, in input order, so the two 8400 rows are not merged.
    // ASSERT ends the test on a wrong size before elements 1 and 5 are read.
    ASSERT_EQ(report.account_assignments.size(), rows.size());
    const BwaAssignment& march = report.account_assignments[1];
    EXPECT_EQ(march.code, "8400");
    EXPECT_EQ(march.bwa_row, "revenue");
    EXPECT_EQ(march.month_number, 3);
    EXPECT_EQ(march.amount_cents, -20000);
    EXPECT_EQ(report.account_assignments[5].bwa_row, "interest_income");

    // A month outside the year has no column to go to, so it makes the whole report fail instead
    // of being dropped silently.
    EXPECT_THROW((void)build_bwa_report({{13, "8400", "Erlöse", "REVENUE", 1}}, 2025),
                 std::invalid_argument);
}

TEST(BwaReport, WritesTheRecordWithItsMembersInOrder) {
    const BwaReport report =
        build_bwa_report({{2, "8400", "Erlöse \"19 %\"", "REVENUE", 12345}}, 2025);
    const boost::json::object record = bwa_report_to_json(report);

    std::vector<std::string> members;
    // boost::json::object keeps insertion order, so the loop sees the members in the order they
    // were written.
    for (const auto& member : record) members.emplace_back(member.key());
    EXPECT_EQ(members, (std::vector<std::string>{
                           "year", "period_start", "period_end", "month_labels", "values", "totals",
                           "annual_totals", "account_assignments", "document_status", "note"}));
    EXPECT_EQ(record.at("period_start"), "2025-01-01");
    EXPECT_EQ(record.at("period_end"), "2025-12-31");
    EXPECT_EQ(write_json(record.at("month_labels")),
              R"(["Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", )"
              R"("Dez"])");
    EXPECT_EQ(record.at("values").as_object().size(), 21u);
    // Month 2 lands in the second place, and the months without bookings are written as zeros, not
    // left out.
    EXPECT_EQ(write_json(record.at("values").at("revenue")),
              "[0, 12345, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]");
    std::vector<std::string> totals;
    for (const auto& member : record.at("totals").as_object()) totals.emplace_back(member.key());
    EXPECT_EQ(totals,
              (std::vector<std::string>{"gross_profit", "cost_total", "neutral_expense_total",
                                        "neutral_income_total", "ebit", "period_result"}));
    const auto& annual = record.at("annual_totals").as_object();
    // 21 lines and 6 totals share this one object, with the lines first.
    EXPECT_EQ(annual.size(), 27u);
    EXPECT_EQ(annual.begin()->key(), "revenue");
    EXPECT_EQ(annual.at("period_result"), 12345);
    EXPECT_EQ(write_json(record.at("account_assignments")),
              R"([{"code": "8400", "name": "Erlöse \"19 %\"", "category": "REVENUE", )"
              R"("bwa_row": "revenue", "month_number": 2, "amount_cents": 12345}])");
    EXPECT_EQ(record.at("document_status"), "management_report");
    EXPECT_EQ(record.at("note").as_string(), BWA_NOTE);
}

// Without rows the lines and totals still exist with their twelve zeros, so a reader of the record
// needs no special case for an empty year.
TEST(BwaReport, AYearWithoutBookingsIsAllZero) {
    const boost::json::object record = bwa_report_to_json(build_bwa_report({}, 2024));
    for (const char* group : {"values", "totals"}) {
        for (const auto& member : record.at(group).as_object()) {
            EXPECT_EQ(write_json(member.value()), "[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]")
                << member.key();
        }
    }
    for (const auto& member : record.at("annual_totals").as_object()) {
        EXPECT_EQ(member.value(), 0) << member.key();
    }
    EXPECT_TRUE(record.at("account_assignments").as_array().empty());
}

}  // namespace
}  // namespace kontavia
