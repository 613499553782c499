#include "kontavia/storage/row.h"

#include <array>
#include <stdexcept>

#include "kontavia/core/unicode.h"

namespace kontavia {

bool is_flag_column(std::string_view column_name) {
    static constexpr std::array<std::string_view, 8> FLAGS = {"selectable",
                                                              "small_business",
                                                              "active",
                                                              "contract_available",
                                                              "depreciation_enabled",
                                                              "gwg_immediate",
                                                              "gwg_eligibility_confirmed",
                                                              "movable"};
    for (auto flag : FLAGS) {
        if (flag == column_name) return true;
    }
    return false;
}

RowShape::RowShape(SQLite::Statement& statement) {
    const int count = statement.getColumnCount();
    for (int column = 0; column < count; ++column) {
        std::string name = statement.getColumnName(column);
        column_names_.push_back(name);
        bool repeated = false;
        for (Member& member : members_) {
            if (member.name == name) {
                member.column = column;
                repeated = true;
            }
        }
        if (repeated) continue;
        const ColumnKind kind = is_flag_column(name) ? ColumnKind::flag : ColumnKind::plain;
        members_.push_back({std::move(name), column, kind});
    }
}

void RowShape::set_kind(std::string_view column_name, ColumnKind kind) {
    for (Member& member : members_) {
        if (member.name == column_name) member.kind = kind;
    }
}

int RowShape::column_index(std::string_view column_name) const {
    for (std::size_t column = 0; column < column_names_.size(); ++column) {
        if (column_names_[column] == column_name) return static_cast<int>(column);
    }
    throw std::out_of_range("no column " + std::string(column_name));
}

namespace {

std::string_view column_text(const SQLite::Column& column) {
    const char* text = column.getText();
    return {text, static_cast<std::size_t>(column.getBytes())};
}

boost::json::value column_value(const SQLite::Column& column, ColumnKind kind) {
    if (kind == ColumnKind::trimmed_text) {
        return column.isText() ? boost::json::value(trim_unicode(column_text(column)))
                               : boost::json::value("");
    }
    if (column.isInteger()) {
        const auto number = column.getInt64();
        return kind == ColumnKind::flag ? boost::json::value(number != 0)
                                        : boost::json::value(number);
    }
    if (column.isFloat()) return column.getDouble();
    if (column.isText()) return boost::json::string_view(column_text(column));
    return nullptr;
}

void write_column(JsonWriter& out, const SQLite::Column& column, ColumnKind kind) {
    if (kind == ColumnKind::trimmed_text) {
        out.string(column.isText() ? trim_unicode(column_text(column)) : std::string());
    } else if (column.isInteger()) {
        const auto number = column.getInt64();
        if (kind == ColumnKind::flag) {
            out.boolean(number != 0);
        } else {
            out.integer(number);
        }
    } else if (column.isFloat()) {
        out.number(column.getDouble());
    } else if (column.isText()) {
        out.string(column_text(column));
    } else {
        out.null();
    }
}

}  // namespace

boost::json::object row_to_dict(SQLite::Statement& statement, const RowShape& shape) {
    boost::json::object record;
    record.reserve(shape.members().size());
    for (const RowShape::Member& member : shape.members()) {
        record.emplace(member.name, column_value(statement.getColumn(member.column), member.kind));
    }
    return record;
}

boost::json::object row_to_dict(SQLite::Statement& statement) {
    return row_to_dict(statement, RowShape(statement));
}

boost::json::array rows_to_array(SQLite::Statement& statement) {
    boost::json::array rows;
    std::optional<RowShape> shape;
    while (statement.executeStep()) {
        if (!shape) shape.emplace(statement);
        rows.push_back(row_to_dict(statement, *shape));
    }
    return rows;
}

std::optional<boost::json::object> first_row(SQLite::Statement& statement) {
    if (!statement.executeStep()) return std::nullopt;
    return row_to_dict(statement);
}

void write_record_members(JsonWriter& out, SQLite::Statement& statement, const RowShape& shape) {
    for (const RowShape::Member& member : shape.members()) {
        out.key(member.name);
        write_column(out, statement.getColumn(member.column), member.kind);
    }
}

void write_records(JsonWriter& out, SQLite::Statement& statement) {
    out.begin_array();
    std::optional<RowShape> shape;
    while (statement.executeStep()) {
        if (!shape) shape.emplace(statement);
        out.begin_object();
        write_record_members(out, statement, *shape);
        out.end_object();
    }
    out.end_array();
}

}  // namespace kontavia
