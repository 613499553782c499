// Turning result rows into records: a JSON object keyed by column name in select order, with the
// flag columns (selectable, small_business, active, contract_available, depreciation_enabled,
// gwg_immediate, gwg_eligibility_confirmed, movable) turned from 0/1 into booleans. Integers stay
// integers, reals stay doubles, null stays null, text stays text; a blob column becomes null, so
// stored bytes never enter a record. A name that stands twice in the select list keeps its first
// place and its last value.
//
// A record is either built as a Boost.JSON object (row_to_dict, rows_to_array) or written
// straight into JSON text (write_record_members, write_records), for long lists that must not
// pass through a tree; both give the same JSON. The column names, flags and special columns are
// worked out once per statement in a RowShape, never per row:
//
//   SQLite::Statement query(db, "SELECT id, name, created_by_name FROM ...");
//   RowShape shape(query);
//   shape.set_kind("created_by_name", ColumnKind::trimmed_text);
//   std::string body;
//   JsonWriter out(body);
//   out.begin_array();
//   while (query.executeStep()) {
//       out.begin_object();
//       write_record_members(out, query, shape);
//       out.end_object();
//   }
//   out.end_array();
//
// Pure functions over the caller's statement; a RowShape belongs to its statement's thread.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/core/json.h"

namespace kontavia {

// True for the column names that are stored as 0/1 flags.
bool is_flag_column(std::string_view column_name);

// How a column becomes a JSON value.
enum class ColumnKind {
    plain,         // as stored; a blob becomes null
    flag,          // an integer becomes true (not 0) or false
    trimmed_text,  // text trimmed of Unicode white space; null becomes ""
};

// The record layout of a statement's rows: the members in order, each with the column its value
// comes from and how that value is written. Flag columns get ColumnKind::flag by their name.
class RowShape {
  public:
    explicit RowShape(SQLite::Statement& statement);

    // Gives the column of that name (every member of that name) another kind.
    void set_kind(std::string_view column_name, ColumnKind kind);
    // The position of the column of that name in the select list; throws std::out_of_range
    // when there is none.
    int column_index(std::string_view column_name) const;

    struct Member {
        std::string name;
        int column = 0;  // the last column of this name
        ColumnKind kind = ColumnKind::plain;
    };
    const std::vector<Member>& members() const { return members_; }

  private:
    std::vector<Member> members_;
    std::vector<std::string> column_names_;
};

// The current row of `statement` as a record.
boost::json::object row_to_dict(SQLite::Statement& statement);
// The current row as a record of the given shape.
boost::json::object row_to_dict(SQLite::Statement& statement, const RowShape& shape);

// Runs `statement` and returns all its rows as records.
boost::json::array rows_to_array(SQLite::Statement& statement);

// Runs `statement` and returns its first row as a record, nullopt when there is none.
std::optional<boost::json::object> first_row(SQLite::Statement& statement);

// Writes the members of the current row (key and value each, without the braces) into the open
// object of `out`, so that the caller may add members of its own after them.
void write_record_members(JsonWriter& out, SQLite::Statement& statement, const RowShape& shape);

// Runs `statement` and writes all its rows as a JSON array of records.
void write_records(JsonWriter& out, SQLite::Statement& statement);

}  // namespace kontavia
