// Checks shared by the acquisition register and the low-value-asset pools, run on the caller's
// connection inside the caller's transaction. Not thread-safe beyond the connection they are
// given (one per operation).
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>
#include <string>
#include <string_view>

namespace kontavia {

// Fails with AuthenticationError when `user_id` is given and no such user exists.
void assert_acting_user_exists(SQLite::Database& db, const std::optional<std::string>& user_id);

// Binds the value to parameter `index`, or null when it is absent.
void bind_optional(SQLite::Statement& statement, int index, const std::optional<std::string>& text);
void bind_optional(SQLite::Statement& statement, int index, const std::optional<int>& number);

}  // namespace kontavia
