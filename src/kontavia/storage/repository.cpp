#include "kontavia/storage/repository.h"

#include <sqlite3.h>

#include <mutex>

#include "kontavia/storage/schema/inspect.h"
#include "kontavia/storage/schema/upgrade.h"

namespace kontavia {

namespace {
constexpr int BUSY_TIMEOUT_MS = 10000;

// SQLite's memory statistics take one process-wide mutex on every allocation; with a connection
// per operation and many connection threads that mutex dominates. We never read the statistics,
// so they are switched off once, before the library is first used.
void configure_sqlite_once() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}
}  // namespace

AccountingRepository::AccountingRepository(std::filesystem::path database_path,
                                           std::shared_ptr<const Clock> clock)
    : database_path_(std::move(database_path)),
      clock_(std::move(clock)),
      login_throttle_(*clock_) {
    configure_sqlite_once();
    const auto folder = database_path_.parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    // Base tables, the upgrade chain and the chart of accounts, then the ledger lookup indexes
    // (after the journal rebuild has replaced the journal tables), all on one connection that is
    // closed again before the constructor returns.
    SQLite::Database db = connect();
    SchemaUpgrade(db, database_path_).run();
    schema::execute_all(db, schema::LEDGER_LOOKUP_INDEXES);
}

SQLite::Database AccountingRepository::connect() const {
    SQLite::Database db(database_path_.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                        BUSY_TIMEOUT_MS);
    db.exec("PRAGMA foreign_keys = ON");
    db.exec("PRAGMA journal_mode = WAL");
    return db;
}

}  // namespace kontavia
