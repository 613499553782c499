#include "kontavia/storage/repository.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <optional>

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
std::atomic<std::uint64_t> next_repository_id{1};

// The same as PRAGMA foreign_keys = ON, without preparing a statement.
void enforce_foreign_keys(SQLite::Database& db) {
    int enabled = 0;
    const int result = sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_ENABLE_FKEY, 1, &enabled);
    if (result != SQLITE_OK || enabled != 1) {
        throw SQLite::Exception("Fremdschlüsselprüfung konnte nicht eingeschaltet werden", result);
    }
}

// The connection that this thread gave back last, with the repository it belongs to.
struct KeptConnection {
    std::uint64_t repository_id = 0;
    std::optional<SQLite::Database> database;
};
thread_local KeptConnection kept_connection;

}  // namespace

Connection::~Connection() {
    sqlite3* handle = getHandle();
    if (handle == nullptr) return;  // moved away
    // An open transaction or statement must not reach the next operation: close instead.
    if (sqlite3_get_autocommit(handle) == 0 || sqlite3_next_stmt(handle, nullptr) != nullptr) {
        return;
    }
    kept_connection.repository_id = repository_id_;
    kept_connection.database.emplace(std::move(static_cast<SQLite::Database&>(*this)));
}

AccountingRepository::AccountingRepository(std::filesystem::path database_path,
                                           std::shared_ptr<const Clock> clock)
    : database_path_(std::move(database_path)),
      clock_(std::move(clock)),
      id_(next_repository_id++),
      login_throttle_(*clock_) {
    configure_sqlite_once();
    const auto folder = database_path_.parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    // Base tables, the upgrade chain and the chart of accounts, then the ledger lookup indexes
    // (after the journal rebuild has replaced the journal tables), all on one connection that is
    // closed again before the constructor returns. The document list indexes follow.
    Connection db = connect();
    SchemaUpgrade(db, database_path_).run();
    schema::execute_all(db, schema::LEDGER_LOOKUP_INDEXES);
    schema::execute_all(db, schema::DOCUMENT_LIST_INDEXES);
}

Connection AccountingRepository::connect() const {
    if (kept_connection.database && kept_connection.repository_id == id_) {
        Connection db(std::move(*kept_connection.database), id_);
        kept_connection.database.reset();
        enforce_foreign_keys(db);
        return db;
    }
    SQLite::Database db(database_path_.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                        BUSY_TIMEOUT_MS);
    enforce_foreign_keys(db);
    db.exec("PRAGMA journal_mode = WAL");
    return Connection(std::move(db), id_);
}

}  // namespace kontavia
