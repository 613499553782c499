// Binding optional values to statement parameters: an absent value binds SQL NULL. Pure helpers
// over the caller's statement; thread-safe as far as the statement is (one per operation).
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kontavia {

void bind_optional(SQLite::Statement& statement, int index, const std::optional<std::string>& text);
void bind_optional(SQLite::Statement& statement, int index, const std::optional<int>& number);
void bind_optional(SQLite::Statement& statement, int index, const std::optional<std::int64_t>& number);

}  // namespace kontavia
