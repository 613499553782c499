/*
 * Builds the ledger of one year twice from the same account sums, for a corporation and for a
 * partnership, and checks which account takes the results of earlier years and that the opening
 * balances still add up to zero.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "kontavia/reports/period_ledger.h"

namespace kontavia {
namespace {

// A corporation carries earlier results on 0860; an account booked before is extended, not
// doubled, and a loss is carried as a debit.
TEST(PeriodLedger, CarriesEarlierResultsOntoTheAccountOfTheLegalForm) {
    const FiscalPeriod year_2026{{2026, 1, 1}, {2026, 12, 31}, 2026};
    // The first number is the balance before the year, debit positive; the last two are the year's
    // debits and credits. Earlier revenue of 30000 against expenses of 50000 leaves a loss of
    // 20000, mirrored by the bank's -20000.
    const std::vector<AccountPeriodSums> sums = {
        {"8400", "Erlöse 19 %", "REVENUE", -30000, 0, 0, 10000},
        {"4930", "Bürobedarf", "EXPENSE", 50000, 0, 2000, 0},
        {"1200", "Bank", "ASSET", -20000, 0, 10000, 2000},
        {"0860", "Gewinnvortrag vor Verwendung", "EQUITY", 0, 0, 0, 0},
    };
    const PeriodLedger corporation =
        build_period_ledger(year_2026, sums, LegalForm::CORPORATION, "unbenutzt");
    EXPECT_EQ(corporation.retained_earnings_account_code, "0860");
    // Results count a profit as positive, the reverse of account balances, so this loss of -20000
    // opens 0860 with +20000.
    EXPECT_EQ(corporation.carried_result_cents, -20000);
    ASSERT_EQ(corporation.rows.size(), 4u);
    EXPECT_EQ(corporation.rows[0].code, "1200");  // the asset side first, as the closing orders
    const auto retained = std::find_if(corporation.rows.begin(), corporation.rows.end(),
                                       [](const auto& row) { return row.code == "0860"; });
    ASSERT_NE(retained, corporation.rows.end());
    EXPECT_EQ(retained->opening_balance_cents, 20000);
    EXPECT_EQ(corporation.total_opening_balance_cents, 0);
    // Revenue of 10000 less expenses of 2000 gives 8000, which lifts equity from -20000 to -12000.
    EXPECT_EQ(corporation.result_cents, 8000);
    EXPECT_EQ(corporation.equity.opening_equity_cents, -20000);
    EXPECT_EQ(corporation.equity.closing_equity_cents, -12000);

    // The sums hold no row for 0880, so the ledger adds one under the name passed here.
    const PeriodLedger sole = build_period_ledger(year_2026, sums, LegalForm::PARTNERSHIP,
                                                  "Variables Kapital");
    EXPECT_EQ(sole.retained_earnings_account_code, "0880");
    const auto capital = std::find_if(sole.rows.begin(), sole.rows.end(),
                                      [](const auto& row) { return row.code == "0880"; });
    ASSERT_NE(capital, sole.rows.end());
    EXPECT_EQ(capital->name, "Variables Kapital");
    EXPECT_EQ(capital->opening_balance_cents, 20000);
    // 0860 has neither a carried balance nor a movement now.
    EXPECT_TRUE(std::none_of(sole.rows.begin(), sole.rows.end(),
                             [](const auto& row) { return row.code == "0860"; }));
}

}  // namespace
}  // namespace kontavia
