#include "kontavia/storage/repository.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <mutex>
#include <optional>
#include <vector>

#include "kontavia/storage/schema/inspect.h"
#include "kontavia/storage/schema/upgrade.h"

namespace kontavia {

namespace {
constexpr int BUSY_TIMEOUT_MS = 10000;
// Database pages are read through a memory map of up to this many bytes instead of a read call
// per page: the ledger reports read most of the file.
constexpr const char* MMAP_SIZE_PRAGMA = "PRAGMA mmap_size = 1073741824";  // 1 GiB

// Waits for a busy database in steps of one millisecond, BUSY_TIMEOUT_MS steps at most. SQLite's
// own timeout sleeps up to 100 ms between looks, so a writer waiting behind a long series of short
// write transactions (the import's groups) would seldom see the lock free.
int wait_for_lock(void* /*unused*/, int attempts) {
    if (attempts >= BUSY_TIMEOUT_MS) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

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

// The connection that this thread gave back last, with the repository it belongs to and its
// cached statements (declared after the database, so finalized before it closes).
struct KeptConnection {
    std::uint64_t repository_id = 0;
    std::optional<SQLite::Database> database;
    std::unique_ptr<Connection::StatementCache> statements;
};
thread_local KeptConnection kept_connection;

// The connections lent on this thread (by database handle) with their statement caches, and
// the kept statements that a ReusedStatement holds at the moment.
struct LentConnection {
    sqlite3* handle;
    Connection::StatementCache* statements;
};
thread_local std::vector<LentConnection> lent_connections;
thread_local std::vector<const SQLite::Statement*> reused_in_use;

void forget_lent(const Connection::StatementCache* statements) {
    std::erase_if(lent_connections,
                  [&](const LentConnection& lent) { return lent.statements == statements; });
}

// True when a statement beyond the `cached` ones exists on the connection, or any runs.
bool statement_left_open(sqlite3* handle, std::size_t cached) {
    std::size_t count = 0;
    for (sqlite3_stmt* statement = sqlite3_next_stmt(handle, nullptr); statement != nullptr;
         statement = sqlite3_next_stmt(handle, statement)) {
        if (sqlite3_stmt_busy(statement) != 0 || ++count > cached) return true;
    }
    return false;
}

}  // namespace

Connection::Connection(SQLite::Database&& database, std::uint64_t repository_id,
                       std::unique_ptr<StatementCache> statements)
    : SQLite::Database(std::move(database)),
      repository_id_(repository_id),
      statements_(statements ? std::move(statements) : std::make_unique<StatementCache>()) {
    lent_connections.push_back({getHandle(), statements_.get()});
}

Connection::StatementCache* Connection::lent_statements(sqlite3* handle) {
    for (const LentConnection& lent : lent_connections) {
        if (lent.handle == handle) return lent.statements;
    }
    return nullptr;
}

ReusedStatement::ReusedStatement(SQLite::Database& db, std::string_view sql) : statement_(nullptr) {
    if (Connection::StatementCache* statements = Connection::lent_statements(db.getHandle())) {
        auto found = statements->find(sql);
        if (found == statements->end()) {
            found = statements
                        ->emplace(std::string(sql),
                                  std::make_unique<SQLite::Statement>(db, std::string(sql)))
                        .first;
        }
        SQLite::Statement* kept = found->second.get();
        if (std::find(reused_in_use.begin(), reused_in_use.end(), kept) == reused_in_use.end()) {
            reused_in_use.push_back(kept);
            statement_ = kept;
            return;
        }
    }
    owned_ = std::make_unique<SQLite::Statement>(db, std::string(sql));
    statement_ = owned_.get();
}

ReusedStatement::~ReusedStatement() {
    if (owned_) return;
    std::erase(reused_in_use, statement_);
    try {
        statement_->reset();
        statement_->clearBindings();
    } catch (...) {
        // reset() reports the last step's error again; the statement is reset all the same.
    }
}

Connection::~Connection() {
    // Whatever becomes of the database below, it is no longer lent with these statements.
    if (statements_) forget_lent(statements_.get());
    sqlite3* handle = getHandle();
    if (handle == nullptr) return;  // moved away
    // An open transaction or statement must not reach the next operation: close instead.
    const std::size_t cached = statements_ ? statements_->size() : 0;
    if (sqlite3_get_autocommit(handle) == 0 || statement_left_open(handle, cached)) {
        return;
    }
    kept_connection.statements.reset();
    kept_connection.database.reset();
    kept_connection.repository_id = repository_id_;
    kept_connection.database.emplace(std::move(static_cast<SQLite::Database&>(*this)));
    kept_connection.statements = std::move(statements_);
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
        Connection db(std::move(*kept_connection.database), id_,
                      std::move(kept_connection.statements));
        kept_connection.database.reset();
        enforce_foreign_keys(db);
        return db;
    }
    // A connection belongs to one thread (see Connection), so SQLite need not lock its own
    // mutex around every call on it.
    SQLite::Database db(database_path_.string(),
                        SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX,
                        BUSY_TIMEOUT_MS);
    sqlite3_busy_handler(db.getHandle(), wait_for_lock, nullptr);
    enforce_foreign_keys(db);
    db.exec("PRAGMA journal_mode = WAL");
    db.exec(MMAP_SIZE_PRAGMA);
    return Connection(std::move(db), id_, nullptr);
}

}  // namespace kontavia
