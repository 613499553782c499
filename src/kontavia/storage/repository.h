// AccountingRepository: the database owner of the process. It holds the database path, the clock,
// the registration lock and the login throttle, and it knows the connection rules and the
// start-up; it offers no operation of its own. The operations live in one store per area, each a
// cheap view over the owner, constructed where it is used:
//
//   InvoicingStore invoicing(repository);       // storage/invoicing_store.h
//   auto invoices = invoicing.list_invoices();
//
// Every store operation takes its connection with connect(), does its reads and writes in one
// transaction, commits or rolls back, and gives the connection back before it returns. A thread
// keeps the one connection given back last and lends it to its next operation, so that a
// request does not pay for opening the file and reading the schema each time; no transaction,
// statement or setting of one operation survives into the next (see Connection).
// Operations that decide on what they read and then write use an IMMEDIATE transaction. Every
// SQL text is a constant and every value a bound parameter.
//
// Safe for concurrent use: all connection threads of the HTTP server share one instance;
// isolation comes from SQLite (WAL, 10 s busy timeout).
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "kontavia/core/clock.h"
#include "kontavia/storage/login_throttle.h"

namespace kontavia {

// A database connection lent to one operation; a SQLite::Database with the house rules. When it
// goes out of scope it is kept for the thread's next operation on the same repository, unless a
// transaction or a statement other than its cached ones is still open on it, or a cached one is
// still running, in which case it is closed. A connection of
// this kind that is moved into a plain SQLite::Database simply closes at the end. Belongs to
// one thread.
class Connection : public SQLite::Database {
  public:
    // The statements kept with the connection (also while it is kept for the thread's next
    // operation), by SQL text; used through ReusedStatement.
    using StatementCache = std::map<std::string, std::unique_ptr<SQLite::Statement>, std::less<>>;

    Connection(Connection&& other) noexcept = default;
    Connection& operator=(Connection&&) = delete;
    ~Connection();

    // The cached statements of the connection lent on this thread whose database handle is
    // `handle`, nullptr when no such connection is lent (a plain SQLite::Database, or one
    // given back). For ReusedStatement.
    static StatementCache* lent_statements(sqlite3* handle);

  private:
    friend class AccountingRepository;
    // Registers the connection as lent on this thread (see lent_statements).
    Connection(SQLite::Database&& database, std::uint64_t repository_id,
               std::unique_ptr<StatementCache> statements);

    std::uint64_t repository_id_;
    // Declared after the database base, so destroyed (finalized) before it closes.
    std::unique_ptr<StatementCache> statements_;
};

// A statement of a constant SQL text for one use on `db`, for the statements that an operation
// runs over and over (the postings of an import run each of theirs once per row). On a
// connection lent by AccountingRepository::connect() it is the connection's kept statement,
// prepared once per connection and reset and unbound when the handle goes out of scope; on any
// other database, and while the kept one is already in use further up the call stack, it is a
// statement prepared for this use alone. Either way the caller sees a fresh statement. Belongs
// to the thread of its connection; must not outlive the connection.
//
//   ReusedStatement query(db, "SELECT name FROM accounts WHERE code = ?");
//   query->bind(1, code);
//   if (query->executeStep()) ...
class ReusedStatement {
  public:
    ReusedStatement(SQLite::Database& db, std::string_view sql);
    ReusedStatement(const ReusedStatement&) = delete;
    ReusedStatement& operator=(const ReusedStatement&) = delete;
    ~ReusedStatement();
    SQLite::Statement& operator*() const { return *statement_; }
    SQLite::Statement* operator->() const { return statement_; }

  private:
    std::unique_ptr<SQLite::Statement> owned_;  // set when the kept statement is not used
    SQLite::Statement* statement_;
};

class AccountingRepository {
public:
  // Creates the database folder with its missing parents, then creates or upgrades the schema
  // (storage/schema/upgrade.h) and adds the ledger lookup indexes. Failures propagate and abort
  // the program start.
  explicit AccountingRepository(
      std::filesystem::path database_path,
      std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

  AccountingRepository(const AccountingRepository&) = delete;
  AccountingRepository& operator=(const AccountingRepository&) = delete;

  const std::filesystem::path& database_path() const { return database_path_; }
  const Clock& clock() const { return *clock_; }

  // A connection with the house rules (busy timeout 10 s, looking every millisecond; foreign
  // keys on, WAL, pages read through a memory map): the one this
  // thread kept from its last operation on this repository, or a new one. Foreign-key
  // enforcement is switched on again for every operation. The caller owns it; it must not
  // outlive the operation.
  Connection connect() const;

  // Held while users are registered, so that "first user becomes owner" and the setup test are
  // decided one registration at a time. Only the users store takes it.
  std::recursive_mutex& registration_lock() { return registration_lock_; }

  // The failed logins of the process, per user name (storage/login_throttle.h). Only the users
  // store uses it.
  LoginThrottle& login_throttle() { return login_throttle_; }

private:
  std::filesystem::path database_path_;
  std::shared_ptr<const Clock> clock_;
  // Tells the connections of this repository from those of one that lived at the same address.
  std::uint64_t id_;
  std::recursive_mutex registration_lock_;
  LoginThrottle login_throttle_;
};

}  // namespace kontavia
