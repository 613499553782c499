// Small questions and answers about the schema of an open connection, used by the start-up:
// which tables exist, which columns and unique indexes a table has, whether tables hold rows,
// the stored schema version, and adding the columns a table lacks. Table names must be names of
// the fixed schema (checked; a name that is not one is a programming error); columns and indexes
// are read with bound parameters.
//
// Free functions on a connection the caller owns; not thread-safe beyond that connection.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/storage/schema/tables.h"

namespace kontavia::schema {

// True when a table of that name exists.
bool table_exists(SQLite::Database& db, std::string_view table);

// True when an index of that name exists.
bool index_exists(SQLite::Database& db, std::string_view index);

// The column names of `table` in table order; empty when the table does not exist.
std::vector<std::string> table_columns(SQLite::Database& db, std::string_view table);

// True when `table` has a unique index (a UNIQUE constraint or a created one) on exactly
// `columns`, in any order.
bool has_unique_index_on(SQLite::Database& db, std::string_view table,
                         std::span<const std::string_view> columns);

// True when `table` lacks at least one of `columns`.
bool lacks_any_column(SQLite::Database& db, std::string_view table,
                      std::span<const ColumnAddition> columns);

// Adds each of `columns` that `table` lacks, one ALTER statement per column, in the given order.
void add_missing_columns(SQLite::Database& db, std::string_view table,
                         std::span<const ColumnAddition> columns);

// Executes each statement in order (index creation and the like).
void execute_all(SQLite::Database& db, std::span<const std::string_view> statements);

// True when at least one of `tables` exists and holds a row.
bool any_rows_in(SQLite::Database& db, std::span<const std::string_view> tables);

// The stored schema version (PRAGMA user_version).
int read_user_version(SQLite::Database& db);

// Stores `version` as the schema version.
void write_user_version(SQLite::Database& db, int version);

}  // namespace kontavia::schema
