// LedgerStore: the read-only views of the ledger (chart of accounts, journal, trial balance,
// profit and loss, dashboard), each a fixed number of queries on one connection; and the
// account lookup that every booking area shares. A cheap view over the database owner; as safe
// for concurrent use as the owner.
//
//   LedgerStore ledger(repository);
//   boost::json::object balance = ledger.trial_balance();
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "kontavia/booking/legal_form.h"
#include "kontavia/core/dates.h"
#include "kontavia/reports/fiscal_period.h"
#include "kontavia/reports/period_ledger.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

class LedgerStore {
  public:
    explicit LedgerStore(AccountingRepository& database) : database_(database) {}

    // All accounts by code: {code, name, category, selectable, usage, allowed_tax_rate}.
    boost::json::array list_accounts() const;
    // Every journal entry with its invoice, payment state and lines; newest date first, payments
    // before invoice entries of the same date, then newest creation. As JSON text, written from
    // the rows straight into the text.
    std::string list_journal_json() const;
    // Debit and credit totals per booked account over all time, ordered by the closing
    // structure.
    boost::json::object trial_balance() const;
    // Revenue and expense accounts over all time with the result.
    boost::json::object profit_and_loss() const;
    // The trial balance, profit and loss and equity development of `period` (one query), with
    // the results of earlier years carried onto the account of `legal_form`.
    PeriodLedger period_ledger(const FiscalPeriod& period, LegalForm legal_form) const;
    // Monthly income and expenses of the `month_count` months (1 to 60) ending with the month of
    // `reference_date` (today's local date when absent).
    boost::json::object dashboard_statistics(std::optional<CalendarDate> reference_date = {},
                                             int month_count = 12) const;

  private:
    AccountingRepository& database_;
};

// The account record of `code` on the caller's connection; "Das gewählte Gegenkonto existiert
// nicht." (AccountingError) when there is none.
boost::json::object get_account(SQLite::Database& db, std::string_view code);

// The line records, each followed by the `account_name` of its account.
boost::json::array decorate_lines(SQLite::Database& db, const boost::json::array& lines);

}  // namespace kontavia
