#include "kontavia/storage/schema/inspect.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "kontavia/core/unicode.h"

namespace kontavia::schema {
namespace {

// Every table of the fixed schema, the only names that may be spliced into SQL text.
constexpr std::array<std::string_view, 20> KNOWN_TABLES = {
    "accounts",      "partners",          "projects",       "invoices",      "journal_entries",
    "journal_lines", "annual_closings",   "users",          "auth_sessions", "offers",
    "offer_items",   "invoice_documents", "loan_documents", "employees",     "time_entries",
    "acquisitions",  "afa_assets",        "gwg_pools",      "gwg_pool_items", "change_log"};

// A table name cannot be a bound parameter, so a name passes this list before it is joined into
// SQL text. A new table must be added to the list before any_rows_in can probe it.
std::string_view checked_table_name(std::string_view table) {
    if (std::find(KNOWN_TABLES.begin(), KNOWN_TABLES.end(), table) == KNOWN_TABLES.end()) {
        throw std::logic_error("unknown schema table: " + std::string(table));
    }
    return table;
}

}  // namespace

bool table_exists(SQLite::Database& db, std::string_view table) {
    SQLite::Statement query(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    query.bind(1, std::string(table));
    return query.executeStep();
}

bool index_exists(SQLite::Database& db, std::string_view index) {
    SQLite::Statement query(db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
    query.bind(1, std::string(index));
    return query.executeStep();
}

std::vector<std::string> table_columns(SQLite::Database& db, std::string_view table) {
    SQLite::Statement query(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
    query.bind(1, std::string(table));
    std::vector<std::string> columns;
    while (query.executeStep()) columns.push_back(query.getColumn(0).getString());
    return columns;
}

// Compares sorted name lists, so an index on (b, a) matches wanted (a, b), while one on (a, b, c)
// does not. Only the indexed names are lowercased; `columns` must be passed in lower case to
// match.
bool has_unique_index_on(SQLite::Database& db, std::string_view table,
                         std::span<const std::string_view> columns) {
    std::vector<std::string> wanted(columns.begin(), columns.end());
    std::sort(wanted.begin(), wanted.end());
    SQLite::Statement indexes(db, "SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1");
    indexes.bind(1, std::string(table));
    while (indexes.executeStep()) {
        // A column of an expression index has no name; such an index never matches.
        SQLite::Statement key(db, "SELECT name FROM pragma_index_info(?) ORDER BY seqno");
        key.bind(1, indexes.getColumn(0).getString());
        std::vector<std::string> indexed;
        bool named_columns_only = true;
        while (key.executeStep()) {
            if (key.getColumn(0).isNull()) named_columns_only = false;
            indexed.push_back(to_lower_ascii(key.getColumn(0).getString()));
        }
        std::sort(indexed.begin(), indexed.end());
        if (named_columns_only && indexed == wanted) return true;
    }
    return false;
}

// A table that does not exist has no columns, so it lacks any that are asked for.
bool lacks_any_column(SQLite::Database& db, std::string_view table,
                      std::span<const ColumnAddition> columns) {
    const auto present = table_columns(db, table);
    return std::any_of(columns.begin(), columns.end(), [&](const ColumnAddition& addition) {
        return std::find(present.begin(), present.end(), addition.column) == present.end();
    });
}

// The present columns are read once, before the first ALTER, so `columns` must not name the same
// column twice: the second ALTER would fail as a duplicate. A failing statement throws and leaves
// the later ones unexecuted.
void add_missing_columns(SQLite::Database& db, std::string_view table,
                         std::span<const ColumnAddition> columns) {
    const auto present = table_columns(db, table);
    for (const auto& addition : columns) {
        if (std::find(present.begin(), present.end(), addition.column) != present.end()) continue;
        db.exec(std::string(addition.sql));
    }
}

void execute_all(SQLite::Database& db, std::span<const std::string_view> statements) {
    for (auto statement : statements) db.exec(std::string(statement));
}

bool any_rows_in(SQLite::Database& db, std::span<const std::string_view> tables) {
    for (auto table : tables) {
        // The name check comes before the existence test, so an unknown name throws instead of
        // counting as an absent table. Known tables that do not exist yet are skipped, since
        // selecting from them would fail.
        if (!table_exists(db, checked_table_name(table))) continue;
        SQLite::Statement probe(db, "SELECT 1 FROM " + std::string(table) + " LIMIT 1");
        if (probe.executeStep()) return true;
    }
    return false;
}

// SQLite reports 0 for a file whose version was never set.
int read_user_version(SQLite::Database& db) {
    return db.execAndGet("PRAGMA user_version").getInt();
}

void write_user_version(SQLite::Database& db, int version) {
    db.exec("PRAGMA user_version = " + std::to_string(version));
}

}  // namespace kontavia::schema
