#include "kontavia/storage/row.h"

#include <array>
#include <string>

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

boost::json::object _row_to_dict(SQLite::Statement& statement) {
    boost::json::object record;
    const int count = statement.getColumnCount();
    record.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        SQLite::Column column = statement.getColumn(i);
        const std::string_view name = statement.getColumnName(i);
        boost::json::value value;
        if (column.isInteger()) {
            const auto number = column.getInt64();
            value = is_flag_column(name) ? boost::json::value(number != 0) : boost::json::value(number);
        } else if (column.isFloat()) {
            value = column.getDouble();
        } else if (column.isText()) {
            value = boost::json::string(column.getString());
        }
        record[name] = std::move(value);
    }
    return record;
}

boost::json::array rows_to_array(SQLite::Statement& statement) {
    boost::json::array rows;
    while (statement.executeStep()) rows.push_back(_row_to_dict(statement));
    return rows;
}

std::optional<boost::json::object> first_row(SQLite::Statement& statement) {
    if (!statement.executeStep()) return std::nullopt;
    return _row_to_dict(statement);
}

}  // namespace kontavia
