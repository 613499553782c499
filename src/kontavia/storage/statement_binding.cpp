/*
 * The optional overloads share one template, where only absence becomes NULL: a present empty
 * string or 0 is stored as it is, unlike in the plain text variant.
 */
#include "kontavia/storage/statement_binding.h"

namespace kontavia {
namespace {

template <typename Value>
void bind_or_null(SQLite::Statement& statement, int index, const std::optional<Value>& value) {
    if (value) {
        statement.bind(index, *value);
    } else {
        // Binding without a value sets NULL explicitly; a reused statement would otherwise keep
        // the previous row's value, since a reset doesn't clear bindings.
        statement.bind(index);
    }
}

}  // namespace

void bind_optional(SQLite::Statement& statement, int index, const std::optional<std::string>& text) {
    bind_or_null(statement, index, text);
}

void bind_optional(SQLite::Statement& statement, int index, const std::optional<int>& number) {
    bind_or_null(statement, index, number);
}

void bind_optional(SQLite::Statement& statement, int index,
                   const std::optional<std::int64_t>& number) {
    bind_or_null(statement, index, number);
}

void bind_text_or_null(SQLite::Statement& statement, int index, const std::string& text) {
    if (text.empty()) {
        statement.bind(index);
    } else {
        statement.bind(index, text);
    }
}

}  // namespace kontavia
