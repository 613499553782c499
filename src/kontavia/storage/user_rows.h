// The user columns that the safe user record is built from, shared by the user and session
// operations of AccountingRepository. Pure and thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace kontavia {

// "SELECT <extra_columns><safe user columns> FROM users <tail>". Both pieces must be literals;
// the logo bytes are selected only as their length (logo_size).
std::string select_users_sql(std::string_view extra_columns, std::string_view tail);

}  // namespace kontavia
