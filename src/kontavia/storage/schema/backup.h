// The one-time copies taken before schema upgrades: the whole database, copied with SQLite's
// online backup into a new file named like the database file with a suffix appended
// ("accounting.db" + ".pre-payment-v1.bak"). An existing file of that name is never opened,
// overwritten or deleted, so each suffix yields at most one copy over the life of the folder.
//
// Free function on a connection the caller owns; the caller commits its open work first.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <string_view>

namespace kontavia::schema {

// The path of the copy for `suffix`: the database path with the suffix appended to its file name.
std::filesystem::path backup_path(const std::filesystem::path& database_path,
                                  std::string_view suffix);

// Copies the database behind `source` into backup_path(database_path, suffix) unless that file
// exists. Returns true when a copy was written. A copy that fails half-way is removed again, so
// that it cannot block a complete copy at the next start; the error propagates.
bool backup_once(SQLite::Database& source, const std::filesystem::path& database_path,
                 std::string_view suffix);

}  // namespace kontavia::schema
