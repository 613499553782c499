/*
 * Checks and binds the optional user on whose behalf a write runs. Both functions treat an absent
 * id and an empty one alike, as no user.
 */
#include "kontavia/storage/acting_user.h"

#include "kontavia/core/errors.h"
#include "kontavia/storage/statement_binding.h"

namespace kontavia {

void require_acting_user(SQLite::Database& db, const std::optional<std::string>& user_id) {
    if (!user_id || user_id->empty()) return;
    SQLite::Statement query(db, "SELECT 1 FROM users WHERE id = ?");
    query.bind(1, *user_id);
    if (!query.executeStep()) {
        throw AuthenticationError("Das ausführende Benutzerprofil wurde nicht gefunden.");
    }
}

void bind_optional_user(SQLite::Statement& statement, int index,
                        const std::optional<std::string>& user_id) {
    // Folds the absent id into the empty text, leaving a single case to become NULL.
    bind_text_or_null(statement, index, user_id.value_or(""));
}

}  // namespace kontavia
