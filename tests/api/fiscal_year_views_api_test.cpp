/*
 * Checks the trial balance and the profit and loss by fiscal year and by free period, using
 * invoices and payments posted through the API. The amounts are small enough to follow by hand, in
 * cents, with debit balances positive and credit balances negative. rows_of() reduces a trial
 * balance to a map by account code, so that a whole list can be compared at once. The tests follow
 * balances across year ends, into a month within a year, and through the refusal of bad periods.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "api/bookkeeping_test_support.h"
#include "kontavia/core/json.h"

namespace kontavia::testing {
namespace {

namespace json = boost::json;

using FiscalYearViews = BookkeepingApiTest;

// code → {opening, period debit, period credit, closing} of a period trial balance.
struct Row {
    // Closing is opening plus debit minus credit. Account 1400 in 2025, for example: 119000 +
    // 59500 - 119000 = 59500.
    std::int64_t opening = 0, debit = 0, credit = 0, closing = 0;
    bool operator==(const Row&) const = default;
};
std::map<std::string, Row> rows_of(const json::value& balance) {
    std::map<std::string, Row> rows;
    for (const auto& row : balance.at("accounts").as_array()) {
        // Keyed by account code, so the comparison covers which accounts appear and their figures,
        // but not the order of the list.
        rows[std::string(row.at("code").as_string())] = {
            row.at("opening_balance_cents").as_int64(), row.at("period_debit_cents").as_int64(),
            row.at("period_credit_cents").as_int64(), row.at("closing_balance_cents").as_int64()};
    }
    return rows;
}

// Three years: 2024 a sale paid in 2025 and a purchase; 2025 another sale; 2026 a purchase.
// Each year's list must carry exactly what the years before left, reset revenue and expense
// and put the earlier results on the variable capital account 0880.
TEST_F(FiscalYearViews, EachYearCarriesTheBalancesAndTheResultsOfTheYearsBefore) {
    // With 19 % tax the sale is 1000,00 + 190,00 = 1190,00 and the purchase 200,00 + 38,00 =
    // 238,00. The payment is dated 2025, so the receivable must still be open at the end of 2024.
    const auto sale_2024 = post_invoice(outgoing_invoice("2024-11-04", "1000"));
    post_invoice(incoming_invoice("E-24", "Lieferant AG", "200", "2024-12-01"));
    pay(std::string(sale_2024.at("id").as_string()),
        {{"payment_date", "2025-01-15"}, {"payment_account_code", "1200"}});
    post_invoice(outgoing_invoice("2025-06-30", "500"));
    post_invoice(incoming_invoice("E-26", "Lieferant AG", "50", "2026-02-02"));

    const auto year_2024 = expect_get("/api/trial-balance?year=2024");
    EXPECT_EQ(year_2024.at("period_start"), "2024-01-01");
    EXPECT_EQ(year_2024.at("period_end"), "2024-12-31");
    EXPECT_EQ(rows_of(year_2024), (std::map<std::string, Row>{
                                      {"1400", {0, 119000, 0, 119000}},
                                      {"1576", {0, 3800, 0, 3800}},
                                      {"1600", {0, 0, 23800, -23800}},
                                      {"1776", {0, 0, 19000, -19000}},
                                      {"4930", {0, 20000, 0, 20000}},
                                      {"8400", {0, 0, 100000, -100000}}}));
    EXPECT_EQ(year_2024.at("carried_result_cents"), 0);

    // The 2024 result, 100000 revenue less 20000 expense, opens 0880 with -80000, a credit.
    // Account 8400 starts again at 0, and 4930 is absent because nothing was booked on it in 2025.
    const auto year_2025 = expect_get("/api/trial-balance?year=2025");
    EXPECT_EQ(rows_of(year_2025), (std::map<std::string, Row>{
                                      {"0880", {-80000, 0, 0, -80000}},
                                      {"1200", {0, 119000, 0, 119000}},
                                      {"1400", {119000, 59500, 119000, 59500}},
                                      {"1576", {3800, 0, 0, 3800}},
                                      {"1600", {-23800, 0, 0, -23800}},
                                      {"1776", {-19000, 0, 9500, -28500}},
                                      {"8400", {0, 0, 50000, -50000}}}));
    EXPECT_EQ(year_2025.at("carried_result_cents"), 80000);
    EXPECT_EQ(year_2025.at("retained_earnings_account_code"), "0880");
    // The openings cancel out: -80000 + 119000 + 3800 - 23800 - 19000 = 0. Without the amount
    // carried to 0880 they would be off by the earlier result.
    EXPECT_EQ(year_2025.at("total_opening_balance_cents"), 0);
    EXPECT_EQ(year_2025.at("total_closing_balance_cents"), 0);
    EXPECT_EQ(year_2025.at("is_balanced"), true);
    // Comparing the written text also fixes the order of the members. Equity is shown as a
    // positive figure here: 80000 + 50000 = 130000, while 0880 shows the same opening as a credit
    // of -80000.
    EXPECT_EQ(write_json(year_2025.at("equity_development")),
              R"({"opening_equity_cents": 80000, "private_deposits_cents": 0, )"
              R"("private_withdrawals_cents": 0, "result_cents": 50000, )"
              R"("closing_equity_cents": 130000})");

    // The last year's closing balances equal the all-time balances, the result accounts
    // gathered on 0880 with the earlier results.
    const auto year_2026 = rows_of(expect_get("/api/trial-balance?year=2026"));
    // Sums debit minus credit over all revenue and expense accounts: -150000 from two sales and
    // 25000 from two purchases make -125000. In 2026 the same total is split between 0880
    // (-130000, the results of 2024 and 2025) and 4930 (5000).
    std::int64_t all_time_results = 0;
    const auto all_time = expect_get("/api/trial-balance");
    for (const auto& row : all_time.at("accounts").as_array()) {
        const std::string code(row.at("code").as_string());
        const std::int64_t balance = row.at("debit_cents").as_int64() - row.at("credit_cents").as_int64();
        const std::string category(row.at("category").as_string());
        if (category == "REVENUE" || category == "EXPENSE") {
            all_time_results += balance;
            if (code != "4930") continue;  // only 4930 moved in 2026
            EXPECT_EQ(year_2026.at(code).closing, 5000);
            continue;
        }
        EXPECT_EQ(year_2026.at(code).closing, balance) << code;
    }
    EXPECT_EQ(year_2026.at("0880").closing + year_2026.at("4930").closing, all_time_results);

    // The year's profit and loss holds only its own movements.
    const auto result_2025 = expect_get("/api/profit-loss?year=2025");
    EXPECT_EQ(write_json(result_2025),
              R"({"accounts": [{"code": "8400", "name": "Erlöse 19 %", "category": "REVENUE", )"
              R"("debit_cents": 0, "credit_cents": 50000, "amount_cents": 50000}], )"
              R"("revenue_cents": 50000, "expense_cents": 0, "result_cents": 50000, )"
              R"("result_type": "profit", "period_start": "2025-01-01", )"
              R"("period_end": "2025-12-31", "year": 2025})");
}

// A period inside a year carries the year's movements before it, the result accounts included.
TEST_F(FiscalYearViews, AMonthStartsFromTheYearSoFar) {
    post_invoice(outgoing_invoice("2025-01-10", "100"));
    post_invoice(outgoing_invoice("2025-02-10", "200"));
    post_invoice(outgoing_invoice("2025-03-10", "400"));
    // Of the three sales only January may appear in the opening and only February in the
    // movements. For 1400 that is 11900 + 23800 = 35700; the 400,00 of March must show nowhere.
    const auto february = expect_get("/api/trial-balance?from=2025-02-01&to=2025-02-28");
    // A free period belongs to no "year" in the answer, even if it lies within one.
    EXPECT_EQ(february.at("year"), nullptr);
    const auto rows = rows_of(february);
    EXPECT_EQ(rows.at("8400"), (Row{-10000, 0, 20000, -30000}));
    EXPECT_EQ(rows.at("1400"), (Row{11900, 23800, 0, 35700}));
    // The opening equity of 10000 is January's result, which has not been carried to any account
    // yet but already counts as equity.
    EXPECT_EQ(february.at("equity_development").at("opening_equity_cents"), 10000);
    EXPECT_EQ(february.at("equity_development").at("closing_equity_cents"), 30000);
    EXPECT_EQ(expect_get("/api/profit-loss?from=2025-02-01&to=2025-02-28").at("revenue_cents"),
              20000);
}

TEST_F(FiscalYearViews, RefusesPeriodsThatAreNoneOrSpanTwoYears) {
    // Each query breaks one rule: two kinds of period at once, a year that is no number or is out
    // of range, half a period, a day that does not exist (30 February), a date in German notation,
    // an end before the beginning, and a period across New Year.
    const std::pair<const char*, const char*> cases[] = {
        {"year=2025&from=2025-01-01&to=2025-01-31",
         "Bitte entweder ein Geschäftsjahr oder einen Zeitraum angeben."},
        {"year=zwanzig", "Bitte ein gültiges Geschäftsjahr angeben."},
        {"year=1999", "Bitte ein gültiges Geschäftsjahr angeben."},
        {"from=2025-01-01", "Bitte Beginn und Ende des Zeitraums angeben."},
        {"from=2025-02-30&to=2025-03-01",
         "Der Beginn des Zeitraums ist kein gültiges Datum (JJJJ-MM-TT)."},
        {"from=2025-02-01&to=01.03.2025",
         "Das Ende des Zeitraums ist kein gültiges Datum (JJJJ-MM-TT)."},
        {"from=2025-03-01&to=2025-02-01", "Das Ende des Zeitraums liegt vor seinem Beginn."},
        {"from=2025-12-01&to=2026-01-31", "Der Zeitraum muss innerhalb eines Geschäftsjahres liegen."},
    };
    for (const auto& [query, message] : cases) {
        // Both routes must refuse a period with the same message. The route is a std::string
        // because two C strings could not be joined with +.
        for (const std::string route : {"/api/trial-balance?", "/api/profit-loss?"}) {
            EXPECT_EQ(expect_get(route + query, 400).at("error"), message) << route << query;
        }
    }
}

}  // namespace
}  // namespace kontavia::testing
