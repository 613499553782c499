/*
 * Builds trial balance, result rows and equity development in one pass over the account sums.
 * Before that pass, the results of earlier years are moved onto the retained-earnings account,
 * because the openings computed in it rely on the move. Totals, revenue, expense and equity
 * accumulate row by row, and sorting comes last since no sum depends on the order.
 */
#include "kontavia/reports/period_ledger.h"

#include <algorithm>
#include <tuple>

namespace kontavia {

namespace {

bool is_result_category(const std::string& category) {
    return category == "REVENUE" || category == "EXPENSE";
}

}  // namespace

const char* result_type_name(std::int64_t result_cents) {
    return result_cents > 0 ? "profit" : result_cents < 0 ? "loss" : "balanced";
}

PeriodLedger build_period_ledger(const FiscalPeriod& period, std::vector<AccountPeriodSums> sums,
                                 LegalForm legal_form, const std::string& retained_earnings_name) {
    PeriodLedger ledger;
    ledger.period = period;
    ledger.legal_form = legal_form;
    ledger.retained_earnings_account_code = std::string(retained_earnings_account(legal_form));

    // The results of earlier years leave the revenue and expense accounts ...
    std::int64_t carried_balance = 0;  // debit − credit: a profit is negative
    // With earlier revenue of -100000 and expenses of 60000 the carried balance is -40000, which
    // is reported as a carried result of 40000, a profit.
    for (const AccountPeriodSums& account : sums) {
        if (is_result_category(account.category)) carried_balance += account.balance_before_year_cents;
    }
    ledger.carried_result_cents = -carried_balance;
    // ... and arrive on the retained-earnings account.
    const auto retained = std::find_if(sums.begin(), sums.end(), [&](const AccountPeriodSums& a) {
        return a.code == ledger.retained_earnings_account_code;
    });
    if (retained != sums.end()) {
        // `sums` is the function's own copy, so adding to it leaves the caller's data alone. The
        // amount added here is exactly what the result accounts lose below, which keeps the sum of
        // all openings unchanged.
        retained->balance_before_year_cents += carried_balance;
    } else if (carried_balance != 0) {
        sums.push_back({ledger.retained_earnings_account_code, retained_earnings_name, "EQUITY",
                        carried_balance, 0, 0, 0});
    }

    for (const AccountPeriodSums& account : sums) {
        const bool result_account = is_result_category(account.category);
        // Result accounts drop only the part from before the year; what they gathered between the
        // year's start and the period still counts as opening.
        const std::int64_t opening =
            (result_account ? 0 : account.balance_before_year_cents) +
            account.balance_year_before_period_cents;
        // Debit and credit are tested separately, so an account with 500 on both sides stays
        // although its balance did not move. Skipped accounts would add zero to each total.
        if (opening == 0 && account.period_debit_cents == 0 && account.period_credit_cents == 0) {
            continue;
        }
        PeriodTrialBalanceRow row{account.code,
                                  account.name,
                                  account.category,
                                  opening,
                                  account.period_debit_cents,
                                  account.period_credit_cents,
                                  opening + account.period_debit_cents - account.period_credit_cents,
                                  classify_closing_account(account.code, account.category)};
        ledger.total_opening_balance_cents += row.opening_balance_cents;
        ledger.total_period_debit_cents += row.period_debit_cents;
        ledger.total_period_credit_cents += row.period_credit_cents;
        ledger.total_closing_balance_cents += row.closing_balance_cents;

        // Equity includes the result of the year so far, still on the result accounts.
        if (account.category == "EQUITY" || result_account) {
            // Subtracting turns the debit-positive balance into credit-positive equity: an opening
            // of -40000 raises it by 40000, and an expense balance lowers it.
            ledger.equity.opening_equity_cents -= row.opening_balance_cents;
            ledger.equity.closing_equity_cents -= row.closing_balance_cents;
        }
        if (account.category == "EQUITY") {
            const std::int64_t movement = row.period_debit_cents - row.period_credit_cents;
            // Deposits are normally credits and withdrawals debits, so the opposite signs make
            // both figures positive.
            if (account.code == PRIVATE_DEPOSITS_ACCOUNT) ledger.equity.private_deposits_cents -= movement;
            if (account.code == PRIVATE_WITHDRAWALS_ACCOUNT) {
                ledger.equity.private_withdrawals_cents += movement;
            }
        }
        // Stricter than the test for the trial balance: a result account with only an opening from
        // earlier in the year gets a row there but none here.
        if (result_account && (row.period_debit_cents != 0 || row.period_credit_cents != 0)) {
            const bool revenue = account.category == "REVENUE";
            const std::int64_t amount = revenue ? row.period_credit_cents - row.period_debit_cents
                                                : row.period_debit_cents - row.period_credit_cents;
            (revenue ? ledger.revenue_cents : ledger.expense_cents) += amount;
            ledger.result_rows.push_back({account.code, account.name, account.category,
                                          row.period_debit_cents, row.period_credit_cents, amount});
        }
        ledger.rows.push_back(std::move(row));
    }
    ledger.result_cents = ledger.revenue_cents - ledger.expense_cents;
    // Covers the movements within the period only; the result from the year's start up to the
    // period is already part of the opening equity.
    ledger.equity.result_cents = ledger.result_cents;

    std::sort(ledger.rows.begin(), ledger.rows.end(),
              [](const PeriodTrialBalanceRow& left, const PeriodTrialBalanceRow& right) {
                  // Sort keys can coincide, for instance for non-numeric codes in the same group,
                  // and std::sort does not keep the order of equals, so the code settles it.
                  return std::tie(left.classification.closing_sort_key, left.code) <
                         std::tie(right.classification.closing_sort_key, right.code);
              });
    std::sort(ledger.result_rows.begin(), ledger.result_rows.end(),
              [](const PeriodResultRow& left, const PeriodResultRow& right) {
                  const bool left_revenue = left.category == "REVENUE";
                  const bool right_revenue = right.category == "REVENUE";
                  if (left_revenue != right_revenue) return left_revenue;
                  // Codes compare as text, so "10000" comes before "8400".
                  return left.code < right.code;
              });
    return ledger;
}

}  // namespace kontavia
