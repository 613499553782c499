/*
 * Pins how an account's code and category decide its place in the closing statements.
 * `classify_closing_account` turns the two texts into one record of statement, side, group, labels
 * and sort key, and `append_to` adds that record to a JSON row. The first test runs hand-picked
 * pairs through it, the second the seeded demo accounts, and the third fixes the JSON text of one
 * row. The German labels are compared literally, so rewording a group title means changing it here
 * too.
 */
#include "kontavia/reports/closing_structure.h"

#include <gtest/gtest.h>

#include <map>
#include <string_view>

#include "kontavia/core/json.h"
#include "kontavia/storage/schema/tables.h"

namespace kontavia {
namespace {

TEST(ClosingStructure, ClassifiesByCodeAndCategory) {
    struct Case {
        const char* code;
        const char* category;
        const char* statement;
        const char* side_label;
        const char* group;
        int order;
        const char* category_label;
        // Group order times 100000 plus the account number, so accounts sort by group first and by
        // number within it: order 24 and code 1000 give 2401000. The code Kasse has no number and
        // takes 99999, which puts it behind the numbered accounts of its group (2499999).
        std::int64_t sort_key;
    };
    // The category counts as well as the code: 1600 is a cash account as ASSET but a trade payable
    // as LIABILITY. Outer blanks and the letter case of the category do not matter. An unlisted
    // category is labelled with its own text, trimmed and in capitals, and an empty one reads Ohne
    // Kategorie.
    const Case cases[] = {
        {"0400", "ASSET", "balance_sheet", "Aktiva", "A. Anlagevermögen", 10, "Aktivkonto",
         1000400},
        {"1000", "ASSET", "balance_sheet", "Aktiva",
         "B. Umlaufvermögen · IV. Kassenbestand und Guthaben bei Kreditinstituten", 24,
         "Aktivkonto", 2401000},
        {"3200", "ASSET", "balance_sheet", "Aktiva", "B. Umlaufvermögen · I. Vorräte", 21,
         "Aktivkonto", 2103200},
        {" 1500 ", " asset ", "balance_sheet", "Aktiva",
         "B. Umlaufvermögen · II. Forderungen und sonstige Vermögensgegenstände", 22, "Aktivkonto",
         2201500},
        {"1600", "ASSET", "balance_sheet", "Aktiva",
         "B. Umlaufvermögen · IV. Kassenbestand und Guthaben bei Kreditinstituten", 24,
         "Aktivkonto", 2401600},
        {"Kasse", "ASSET", "balance_sheet", "Aktiva",
         "B. Umlaufvermögen · IV. Kassenbestand und Guthaben bei Kreditinstituten", 24,
         "Aktivkonto", 2499999},
        {"1600", "LIABILITY", "balance_sheet", "Passiva",
         "C. Verbindlichkeiten · aus Lieferungen und Leistungen", 31, "Passivkonto", 3101600},
        {"1776", "liability", "balance_sheet", "Passiva",
         "C. Verbindlichkeiten · sonstige Verbindlichkeiten und Steuern", 32, "Passivkonto",
         3201776},
        {"0900", "LIABILITY", "balance_sheet", "Passiva", "C. Verbindlichkeiten", 30, "Passivkonto",
         3000900},
        {"2000", "EQUITY", "balance_sheet", "Passiva", "A. Eigenkapital", 29, "Eigenkapitalkonto",
         2902000},
        {"8400", "REVENUE", "profit_loss", "Erträge", "1. Umsatzerlöse", 40, "Ertragskonto",
         4008400},
        {"5000", "EXPENSE", "profit_loss", "Aufwendungen", "5. Materialaufwand", 55,
         "Aufwandskonto", 5505000},
        {"4930", "EXPENSE", "profit_loss", "Aufwendungen", "8. Sonstige betriebliche Aufwendungen",
         58, "Aufwandskonto", 5804930},
        {"1234", "", "other", "Weitere Konten", "Weitere Abschlusskonten", 90, "Ohne Kategorie",
         9001234},
        {"9000", " statistik ", "other", "Weitere Konten", "Weitere Abschlusskonten", 90,
         "STATISTIK", 9009000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + "/" + c.category);
        const auto result = classify_closing_account(c.code, c.category);
        EXPECT_EQ(result.closing_statement, c.statement);
        EXPECT_EQ(result.closing_side_label, c.side_label);
        EXPECT_EQ(result.closing_group, c.group);
        EXPECT_EQ(result.closing_group_order, c.order);
        EXPECT_EQ(result.closing_category_label, c.category_label);
        EXPECT_EQ(result.closing_sort_key, c.sort_key);
    }
}

TEST(ClosingStructure, SeededChartFallsIntoItsGroups) {
    const std::map<std::string_view, int> group_orders = {
        {"0400", 10}, {"0500", 10}, {"1000", 24}, {"1200", 24}, {"1400", 22}, {"1571", 22},
        {"1576", 22}, {"3000", 21}, {"3200", 21}, {"1600", 31}, {"1771", 32}, {"1776", 32},
        {"8100", 40}, {"8300", 40}, {"8400", 40}, {"5000", 55}, {"4930", 58}};
    for (const auto& account : schema::DEMO_ACCOUNTS) {
        SCOPED_TRACE(std::string(account.code));
        // Must come before the lookup, because `at` throws for a code the map lacks. A new demo
        // account therefore needs an entry here, or the test stops at it.
        ASSERT_TRUE(group_orders.contains(account.code));
        EXPECT_EQ(classify_closing_account(account.code, account.category).closing_group_order,
                  group_orders.at(account.code));
    }
}

TEST(ClosingStructure, AppendsTheEightMembersInOrder) {
    boost::json::object row{{"code", "8400"}};
    classify_closing_account("8400", "REVENUE").append_to(row);
    // Comparing written text instead of objects makes the member order count, with the existing
    // code member staying in front.
    EXPECT_EQ(write_json(row),
              R"({"code": "8400", "closing_statement": "profit_loss", )"
              R"("closing_statement_label": "Gewinn- und Verlustrechnung", )"
              R"("closing_side": "revenue", "closing_side_label": "Erträge", )"
              R"("closing_group": "1. Umsatzerlöse", "closing_group_order": 40, )"
              R"("closing_category_label": "Ertragskonto", "closing_sort_key": 4008400})");
}

}  // namespace
}  // namespace kontavia
