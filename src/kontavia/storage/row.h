// Turning result rows into records: a JSON object keyed by column name in select order, with the
// flag columns (selectable, small_business, active, contract_available, depreciation_enabled,
// gwg_immediate, gwg_eligibility_confirmed, movable) turned from 0/1 into booleans. Integers stay
// integers, reals stay doubles, null stays null, text stays text; a blob column becomes null, so
// stored bytes never enter a record. Pure functions; thread-safe.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <boost/json.hpp>

#include <optional>
#include <string_view>

namespace kontavia {

// True for the column names that are stored as 0/1 flags.
bool is_flag_column(std::string_view column_name);

// The current row of `statement` as a record.
boost::json::object row_to_dict(SQLite::Statement& statement);

// Runs `statement` and returns all its rows as records.
boost::json::array rows_to_array(SQLite::Statement& statement);

// Runs `statement` and returns its first row as a record, nullopt when there is none.
std::optional<boost::json::object> first_row(SQLite::Statement& statement);

}  // namespace kontavia
