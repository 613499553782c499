// Binding optional values to statement parameters: an absent (or, for bind_text_or_null, empty)
// value binds SQL NULL. Pure helpers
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

// Binds `text`, or NULL when it is empty (an absent user id, for instance).
void bind_text_or_null(SQLite::Statement& statement, int index, const std::string& text);

}  // namespace kontavia
