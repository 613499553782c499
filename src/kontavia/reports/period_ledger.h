// The ledger of one period as a tax adviser reads it: the Summen- und Saldenliste with the
// balance carried into the period (Saldenvortrag), the period's debits and credits and the
// closing balance per account; the profit and loss of the period; and the development of the
// equity. Built from the per-account sums of one query. Pure and thread-safe.
//
// Balances are signed, debit positive. Revenue and expense accounts start each fiscal year at
// zero: their balances of earlier years are the results of those years and are carried as one
// amount onto the retained-earnings account of the legal form, so the carried balances of all
// accounts still sum to zero.
//
//   PeriodLedger ledger = build_period_ledger(period, sums, LegalForm::CORPORATION, "Gewinnvortrag…");
//   ledger.rows;              // ordered like the closing structure
//   ledger.carried_result_cents;   // results of earlier years, profit positive
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kontavia/booking/legal_form.h"
#include "kontavia/reports/closing_structure.h"
#include "kontavia/reports/fiscal_period.h"

namespace kontavia {

// The sums of one account's journal lines, split by the period: before the fiscal year, from the
// year's start to the day before the period, and within the period.
struct AccountPeriodSums {
    std::string code;
    std::string name;
    std::string category;
    std::int64_t balance_before_year_cents = 0;   // debit − credit
    std::int64_t balance_year_before_period_cents = 0;
    std::int64_t period_debit_cents = 0;
    std::int64_t period_credit_cents = 0;
};

struct PeriodTrialBalanceRow {
    std::string code;
    std::string name;
    std::string category;
    std::int64_t opening_balance_cents = 0;
    std::int64_t period_debit_cents = 0;
    std::int64_t period_credit_cents = 0;
    std::int64_t closing_balance_cents = 0;
    ClosingClassification classification;
};

struct PeriodResultRow {
    std::string code;
    std::string name;
    std::string category;
    std::int64_t debit_cents = 0;
    std::int64_t credit_cents = 0;
    std::int64_t amount_cents = 0;  // revenue credit − debit, expense debit − credit
};

// Equity as a creditor sees it (credit positive), the result of the year so far included: at the
// period's start, the period's private deposits and withdrawals and its result, and at its end.
struct EquityDevelopment {
    std::int64_t opening_equity_cents = 0;
    std::int64_t private_deposits_cents = 0;
    std::int64_t private_withdrawals_cents = 0;
    std::int64_t result_cents = 0;
    std::int64_t closing_equity_cents = 0;
};

struct PeriodLedger {
    FiscalPeriod period;
    LegalForm legal_form = DEFAULT_LEGAL_FORM;
    std::string retained_earnings_account_code;
    std::int64_t carried_result_cents = 0;  // results of earlier years, profit positive
    std::vector<PeriodTrialBalanceRow> rows;
    std::int64_t total_opening_balance_cents = 0;
    std::int64_t total_period_debit_cents = 0;
    std::int64_t total_period_credit_cents = 0;
    std::int64_t total_closing_balance_cents = 0;
    std::vector<PeriodResultRow> result_rows;  // revenue first, then expense, each by code
    std::int64_t revenue_cents = 0;
    std::int64_t expense_cents = 0;
    std::int64_t result_cents = 0;
    EquityDevelopment equity;
};

// Builds the ledger of `period`. `sums` holds each account at most once, in any order;
// `retained_earnings_name` names the retained-earnings account when no line has booked it yet.
// Accounts with neither a carried balance nor a movement in the period are left out.
[[nodiscard]] PeriodLedger build_period_ledger(const FiscalPeriod& period,
                                               std::vector<AccountPeriodSums> sums,
                                               LegalForm legal_form,
                                               const std::string& retained_earnings_name);

// "profit", "loss" or "balanced".
[[nodiscard]] const char* result_type_name(std::int64_t result_cents);

}  // namespace kontavia
