// AccountingRepository: the one store object of the process. It owns the database path, the
// clock and the registration lock, and nothing else: every operation opens its own connection
// with _connect(), does its reads and writes in one transaction, commits or rolls back, and closes
// the connection before it returns. Operations that decide on what they read and then write use
// an IMMEDIATE transaction. Every SQL text is a constant and every value a bound parameter.
//
// Safe for concurrent use: all connection threads of the HTTP server share one instance;
// isolation comes from SQLite (WAL, 10 s busy timeout).
//
// The operations of each area are implemented in their own source file (users.cpp,
// partners.cpp, invoices.cpp, ...); this header lists them by area.
#pragma once

#include "kontavia/core/clock.h"
#include "kontavia/storage/records.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <boost/json.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kontavia {

class AccountingRepository {
public:
    // Creates the database folder with its missing parents, then creates or upgrades the schema
    // (initialize). Failures propagate and abort the program start.
    explicit AccountingRepository(std::filesystem::path database_path,
                                  std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    AccountingRepository(const AccountingRepository&) = delete;
    AccountingRepository& operator=(const AccountingRepository&) = delete;

    const std::filesystem::path& database_path() const { return database_path_; }
    const Clock& clock() const { return *clock_; }

    // A new connection with the house rules (busy timeout 10 s, foreign keys on, WAL). The caller
    // owns it; it must not outlive the operation.
    SQLite::Database _connect() const;

    // ---------------------------------------------------------------- users and sessions

    // ---------------------------------------------------------------- partners and projects

    // ---------------------------------------------------------------- accounts and invoices

    // ---------------------------------------------------------------- payments

    // ---------------------------------------------------------------- journal and reports

    // ---------------------------------------------------------------- numbering and letterhead

    // ---------------------------------------------------------------- offers

    // ---------------------------------------------------------------- invoice documents

    // ---------------------------------------------------------------- loan documents

    // ---------------------------------------------------------------- employees

    // ---------------------------------------------------------------- time entries

    // ---------------------------------------------------------------- depreciation catalogue

    // ---------------------------------------------------------------- acquisitions

    // ---------------------------------------------------------------- gwg pools

    // ---------------------------------------------------------------- annual closing

    // ---------------------------------------------------------------- end of operations

private:
    // Base tables, the upgrade chain and the chart of accounts (schema.cpp).
    void initialize();

    std::filesystem::path database_path_;
    std::shared_ptr<const Clock> clock_;
    // Held while users are registered, so that "first user becomes owner" and the setup test are
    // decided one registration at a time. Nothing else takes it.
    std::recursive_mutex _registration_lock;
};

}  // namespace kontavia
