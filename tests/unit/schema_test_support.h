// Helpers for the start-up and upgrade tests: a temporary folder per test, database files built
// from SQL fixtures in older forms, and small readers that look at a file after the start-up.
// Not thread-safe; one instance per test.
#pragma once

#include "support/fast_temp.h"
#include "kontavia/core/clock.h"
#include "kontavia/storage/repository.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia::testing {

inline constexpr const char* SCHEMA_TEST_TIME = "2025-01-15T10:00:00+00:00";

class SchemaTestFolder {
public:
    SchemaTestFolder() {
        std::random_device random;
        folder_ = kontavia::testing::fast_temp_directory() /
                  ("kontavia-schema-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(folder_);
    }
    ~SchemaTestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SchemaTestFolder(const SchemaTestFolder&) = delete;
    SchemaTestFolder& operator=(const SchemaTestFolder&) = delete;

    const std::filesystem::path& path() const { return folder_; }
    std::filesystem::path database() const { return folder_ / "accounting.db"; }

    // Starts the repository on the database file once (runs the whole start-up).
    void start() const { start(database()); }
    static void start(const std::filesystem::path& database) {
        AccountingRepository repository(
            database, std::make_shared<FixedClock>(parse_utc_timestamp(SCHEMA_TEST_TIME)));
    }

    // Builds the database file from an SQL script (an older schema with its rows).
    void build(std::string_view script, int user_version) const {
        SQLite::Database db(database().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(std::string(script));
        db.exec("PRAGMA user_version = " + std::to_string(user_version));
    }

    // Names of the backup copies next to the database.
    std::set<std::string> backups() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            const auto name = entry.path().filename().string();
            if (name.ends_with(".bak")) names.insert(name);
        }
        return names;
    }

    std::filesystem::path backup(std::string_view suffix) const {
        return folder_ / ("accounting.db" + std::string(suffix));
    }

private:
    std::filesystem::path folder_;
};

inline SQLite::Database open_existing(const std::filesystem::path& path) {
    return SQLite::Database(path.string(), SQLite::OPEN_READWRITE);
}

inline int user_version(const std::filesystem::path& path) {
    auto db = open_existing(path);
    return db.execAndGet("PRAGMA user_version").getInt();
}

inline std::vector<std::string> column_names(const std::filesystem::path& path,
                                             const std::string& table) {
    auto db = open_existing(path);
    SQLite::Statement query(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
    query.bind(1, table);
    std::vector<std::string> names;
    while (query.executeStep()) names.push_back(query.getColumn(0).getString());
    return names;
}

// Rows of a query as text lines, columns separated by "|", null as "NULL".
inline std::vector<std::string> query_rows(const std::filesystem::path& path,
                                           const std::string& sql) {
    auto db = open_existing(path);
    SQLite::Statement query(db, sql);
    std::vector<std::string> rows;
    while (query.executeStep()) {
        std::string row;
        for (int i = 0; i < query.getColumnCount(); ++i) {
            if (i > 0) row += "|";
            row += query.getColumn(i).isNull() ? "NULL" : query.getColumn(i).getString();
        }
        rows.push_back(row);
    }
    return rows;
}

// The declarations of a table's columns ("name|type|notnull|default|pk"), ordered by name so
// that files whose columns were added in another order compare equal.
inline std::vector<std::string> column_definitions(const std::filesystem::path& path,
                                                   const std::string& table) {
    return query_rows(
        path, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('" + table +
                  "') ORDER BY name");
}

// The named indexes of the file with their table and CREATE statement.
inline std::vector<std::string> named_indexes(const std::filesystem::path& path) {
    return query_rows(path,
                      "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' "
                      "AND sql IS NOT NULL ORDER BY name");
}

// The whole file as text: schema version, every schema object and every row of every table.
inline std::string database_dump(const std::filesystem::path& path) {
    std::ostringstream dump;
    dump << "user_version " << user_version(path) << "\n";
    for (const auto& object :
         query_rows(path, "SELECT type, name, sql FROM sqlite_master ORDER BY type, name")) {
        dump << object << "\n";
    }
    for (const auto& table :
         query_rows(path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        dump << "-- " << table << "\n";
        for (const auto& row : query_rows(path, "SELECT * FROM \"" + table + "\" ORDER BY 1")) {
            dump << row << "\n";
        }
    }
    return dump.str();
}

}  // namespace kontavia::testing
