/*
 * Turns SQLite result rows into JSON objects. Column names and flag marks are read from the
 * statement into a RowShape, which is then applied to the row's values by position. The public
 * functions differ in who steps the statement: row_to_dict reads the row it already stands on,
 * while the other two step it themselves.
 */
#include "kontavia/storage/row.h"

#include <array>
#include <string>
#include <vector>

namespace kontavia {

bool is_flag_column(std::string_view column_name) {
    static constexpr std::array<std::string_view, 8> FLAGS = {
        "selectable",    "small_business", "active",  "contract_available", "depreciation_enabled",
        "gwg_immediate", "gwg_eligibility_confirmed", "movable"};
    for (auto flag : FLAGS) {
        if (flag == column_name) return true;
    }
    return false;
}

namespace {

// The column names of a statement and which of them are flags, worked out once per statement
// rather than once per row.
struct RowShape {
    explicit RowShape(SQLite::Statement& statement) {
        const int count = statement.getColumnCount();
        for (int i = 0; i < count; ++i) {
            names.emplace_back(statement.getColumnName(i));
            flags.push_back(is_flag_column(names.back()));
        }
    }
    std::vector<std::string> names;
    std::vector<bool> flags;
};

boost::json::object row_record(SQLite::Statement& statement, const RowShape& shape) {
    boost::json::object record;
    record.reserve(shape.names.size());
    for (std::size_t i = 0; i < shape.names.size(); ++i) {
        SQLite::Column column = statement.getColumn(static_cast<int>(i));
        boost::json::value value;
        // SQLite types each value, not each column, so the type is asked per row. A null or a blob
        // matches no branch and leaves the JSON null.
        if (column.isInteger()) {
            const auto number = column.getInt64();
            value = shape.flags[i] ? boost::json::value(number != 0) : boost::json::value(number);
        } else if (column.isFloat()) {
            value = column.getDouble();
        } else if (column.isText()) {
            value = boost::json::string_view(column.getText(), static_cast<std::size_t>(column.getBytes()));
        }
        // A name that stands twice in the select list keeps its last value.
        auto [slot, inserted] = record.emplace(shape.names[i], value);
        // The emplace above was given an lvalue, so the value is still whole and can be moved.
        if (!inserted) slot->value() = std::move(value);
    }
    return record;
}

}  // namespace

boost::json::object row_to_dict(SQLite::Statement& statement) {
    return row_record(statement, RowShape(statement));
}

boost::json::array rows_to_array(SQLite::Statement& statement) {
    boost::json::array rows;
    std::optional<RowShape> shape;
    while (statement.executeStep()) {
        // Built on the first row and reused for the rest; an empty result never needs it.
        if (!shape) shape.emplace(statement);
        rows.push_back(row_record(statement, *shape));
    }
    return rows;
}

std::optional<boost::json::object> first_row(SQLite::Statement& statement) {
    if (!statement.executeStep()) return std::nullopt;
    return row_to_dict(statement);
}

}  // namespace kontavia
