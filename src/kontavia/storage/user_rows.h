// The pieces shared by the user and the session operations of the users store (users.cpp,
// sessions.cpp): the user columns that the safe user record is built from, the record itself
// and the stored form of a session token. Internal to the users area; pure and thread-safe.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <string>
#include <string_view>

#include "kontavia/storage/user_record.h"

namespace kontavia {

// "SELECT <extra_columns><safe user columns> FROM users <tail>". Both pieces must be literals;
// the logo bytes are selected only as their length (logo_size).
std::string select_users_sql(std::string_view extra_columns, std::string_view tail);
// "SELECT <extra_columns><safe user columns> FROM <from>", for a FROM clause that joins users to
// other rows (the user columns then must not clash with the other tables' names). Literals only.
std::string select_users_from_sql(std::string_view extra_columns, std::string_view from);

// The safe user record of the current row of `statement`, whose safe user columns (as the two
// functions above select them) start at `first_column`. Reads the columns by position: the
// select list is fixed, so no column name is looked up per row.
UserRecord read_user_record(SQLite::Statement& statement, int first_column);

// A stored value as the user record shows a text: text unchanged, a number as its decimal text,
// null (and bytes) as "".
std::string stored_column_text(const SQLite::Column& column);

// SHA-256 of a session token as stored in auth_sessions.token_hash.
std::string session_token_hash(std::string_view token);

}  // namespace kontavia
