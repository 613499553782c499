// The period views of LedgerStore: the fiscal-year trial balance, profit and loss and equity
// development, from one query.
#include <string>
#include <vector>

#include "kontavia/booking/account_catalogue.h"
#include "kontavia/reports/period_ledger.h"
#include "kontavia/storage/ledger_store.h"
#include "kontavia/storage/period_ledger_sql.h"

namespace kontavia {

// Reads one row of sums per account from a single query and hands them to build_period_ledger,
// which derives the views. The year start is bound separately from the period's first day because
// the two differ when a period begins later in the year.
PeriodLedger LedgerStore::period_ledger(const FiscalPeriod& period, LegalForm legal_form) const {
    Connection db = database_.connect();
    // Declared after db, so it is finalized first; a statement still open when db is destroyed
    // would make Connection close instead of being kept for the thread.
    SQLite::Statement query(db, period_ledger_sql::ACCOUNT_PERIOD_SUMS);
    query.bind(1, format_iso_date(period.year_start()));
    query.bind(2, format_iso_date(period.from));
    query.bind(3, format_iso_date(period.to));
    std::vector<AccountPeriodSums> sums;
    while (query.executeStep()) {
        // Columns are read by position: the select order must match the member order of
        // AccountPeriodSums, three texts and then four 64-bit integers.
        sums.push_back({query.getColumn(0).getString(), query.getColumn(1).getString(),
                        query.getColumn(2).getString(), query.getColumn(3).getInt64(),
                        query.getColumn(4).getInt64(), query.getColumn(5).getInt64(),
                        query.getColumn(6).getInt64()});
    }
    const std::string_view retained_code = retained_earnings_account(legal_form);
    const CatalogueAccount* retained = find_catalogue_account(retained_code);
    // An account that the catalogue lacks is labelled with its code instead of a name.
    return build_period_ledger(period, std::move(sums), legal_form,
                               retained != nullptr ? std::string(retained->name)
                                                   : std::string(retained_code));
}

}  // namespace kontavia
