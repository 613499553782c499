// The year-end store's work on one open connection: reading the ledger sums a closing draft is
// computed from (a fixed four statements), reading and inserting the stored closing row of a
// finalized year. The caller owns the connection and its transaction; nothing here commits.
// Functions without state; a connection is used by one thread at a time.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>
#include <string>

#include "kontavia/reports/annual_closing.h"

namespace kontavia {

// The ledger sums of fiscal year `year` (see ClosingLedgerSums).
[[nodiscard]] ClosingLedgerSums read_closing_ledger_sums(SQLite::Database& db, int year);

// The row of annual_closings that locks a finalized year.
struct StoredClosingRow {
    std::string snapshot_json;
    std::string snapshot_sha256;
    std::optional<std::string> finalized_by_user_id;
    std::string finalized_at;
    // The finalizing user's current "first last", trimmed; empty when the user no longer exists.
    std::string finalized_by_name;
};

// The stored closing of `year`, nullopt while the year is open.
[[nodiscard]] std::optional<StoredClosingRow> find_stored_closing(SQLite::Database& db,
                                                                  std::int64_t year);

// Inserts the lock row of `year` with status 'finalized'; the primary key refuses a second one.
void insert_stored_closing(SQLite::Database& db, int year, const StoredClosingRow& row);

// The non-empty parts of the user's first and last name joined by one blank; nullopt when there
// is no user with this id.
[[nodiscard]] std::optional<std::string> find_user_full_name(SQLite::Database& db,
                                                             const std::string& user_id);

}  // namespace kontavia
