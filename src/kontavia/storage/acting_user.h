// The acting user of a write: operations that record or check who acts receive an optional user
// id and refuse one that names no user. Used inside the caller's transaction; the functions hold
// no state and are thread-safe.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>
#include <string>

namespace kontavia {

// Throws AuthenticationError "Das ausführende Benutzerprofil wurde nicht gefunden." when
// `user_id` is given and non-empty but no user has it. Nothing is checked without a user id.
void require_acting_user(SQLite::Database& db, const std::optional<std::string>& user_id);

// Binds `user_id` to parameter `index`, NULL when absent or empty.
void bind_optional_user(SQLite::Statement& statement, int index,
                        const std::optional<std::string>& user_id);

}  // namespace kontavia
