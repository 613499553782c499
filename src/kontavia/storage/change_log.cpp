/*
 * Compares the state of a master data record before and after a write, stores each difference as a
 * row, and reads the rows back page by page. A store takes both snapshots on its own connection;
 * record() decides between create, delete and update, and write() masks and inserts one field at a
 * time. Time and user are fixed when the writer is constructed, so the rows of one operation carry
 * the same ones.
 */
#include "kontavia/storage/change_log.h"

#include <array>
#include <map>

#include "kontavia/core/crypto.h"
#include "kontavia/storage/row.h"

namespace kontavia {
namespace {

// Indexed by the numeric value of ChangeLogEntity, so the order must match the enum. A new kind
// needs its name at the same position; without it at() throws.
constexpr std::array<std::string_view, 6> ENTITY_NAMES = {"profile",  "partner", "project",
                                                          "employee", "account", "setting"};
// Matched as parts of the field name, so a column called password_hash counts as secret too.
constexpr std::array<std::string_view, 3> SECRET_MARKERS = {"password", "salt", "token"};
constexpr std::string_view HIDDEN_VALUE = "(verborgen)";

// The user name is copied into the row at the time of writing, so a later renaming does not alter
// old entries. Without a user ?2 is NULL, the subquery finds nothing and COALESCE stores an empty
// name.
constexpr const char* INSERT_CHANGE = R"sql(
INSERT INTO change_log
    (changed_at, user_id, username, entity, entity_id, action, field, old_value, new_value)
VALUES (?1, ?2, COALESCE((SELECT username FROM users WHERE id = ?2), ''), ?3, ?4, ?5, ?6, ?7, ?8))sql";

constexpr const char* SELECT_PAGE = R"sql(
SELECT id, changed_at, user_id, username, entity, entity_id, action, field, old_value, new_value
FROM change_log ORDER BY id DESC LIMIT ? OFFSET ?)sql";

bool is_secret(std::string_view field) {
    for (const auto marker : SECRET_MARKERS) {
        if (field.find(marker) != std::string_view::npos) return true;
    }
    return false;
}

// NULL is checked first because getString() would turn it into an empty text, and the log keeps
// the two apart.
std::optional<std::string> column_value(const SQLite::Column& column) {
    if (column.isNull()) return std::nullopt;
    if (column.isBlob()) {
        const auto* bytes = static_cast<const char*>(column.getBlob());
        // SQLite returns a null pointer for a BLOB of length zero; an empty text takes its place
        // and the entry ends in "0 Bytes".
        const std::string_view blob(bytes == nullptr ? "" : bytes,
                                    static_cast<std::size_t>(column.getBytes()));
        return "SHA-256 " + sha256_hex(blob) + ", " + std::to_string(blob.size()) + " Bytes";
    }
    return column.getString();
}

// Masks a secret field even when it has no value, so the row does not reveal whether one was set.
std::optional<std::string> logged(const std::string& field,
                                  const std::optional<std::string>& value) {
    if (is_secret(field)) return std::string(HIDDEN_VALUE);
    return value;
}

}  // namespace

std::string_view change_log_entity_name(ChangeLogEntity entity) {
    return ENTITY_NAMES.at(static_cast<std::size_t>(entity));
}

ChangeLogWriter::ChangeLogWriter(SQLite::Database& db, const Clock& clock,
                                 std::optional<std::string> acting_user_id)
    : db_(db), changed_at_(utc_timestamp(clock.now())), user_id_(std::move(acting_user_id)) {
    // An empty id becomes no id, so that the column receives NULL and not an empty text.
    if (user_id_ && user_id_->empty()) user_id_.reset();
}

FieldValues ChangeLogWriter::snapshot(const char* select_sql, const std::string& key) const {
    SQLite::Statement query(db_, select_sql);
    query.bind(1, key);
    FieldValues values;
    // The empty result is the signal by which record() recognises a record that does not exist.
    if (!query.executeStep()) return values;
    const int count = query.getColumnCount();
    values.reserve(static_cast<std::size_t>(count));
    for (int column = 0; column < count; ++column) {
        values.push_back({query.getColumnName(column), column_value(query.getColumn(column))});
    }
    return values;
}

void ChangeLogWriter::record(ChangeLogEntity entity, const std::string& entity_id,
                             const FieldValues& before, const FieldValues& after) {
    // On creation, fields that are NULL or empty are left out. If both states are empty, the loop
    // has nothing to run over and no row is written.
    if (before.empty()) {
        for (const auto& [field, value] : after) {
            if (value && !value->empty()) write(entity, entity_id, "create", field, {}, value);
        }
        return;
    }
    if (after.empty()) {
        // On deletion every field gets a row, including those without a value.
        for (const auto& [field, value] : before) {
            write(entity, entity_id, "delete", field, value, {});
        }
        return;
    }
    // Holds views and pointers into `before`, which stays alive and unchanged for the whole call.
    std::map<std::string_view, const std::optional<std::string>*> old_values;
    for (const auto& [field, value] : before) old_values[field] = &value;
    for (const auto& [field, value] : after) {
        const auto old = old_values.find(field);
        const std::optional<std::string> old_value =
            old == old_values.end() ? std::nullopt : *old->second;
        // Compares the real values; masking follows in write(). A changed password hash is
        // therefore noticed and gives one row with the mask on both sides. A change from NULL to
        // an empty text counts as well.
        if (old_value != value) write(entity, entity_id, "update", field, old_value, value);
    }
}

void ChangeLogWriter::write(ChangeLogEntity entity, const std::string& entity_id,
                            std::string_view action, const std::string& field,
                            const std::optional<std::string>& old_value,
                            const std::optional<std::string>& new_value) {
    SQLite::Statement insert(db_, INSERT_CHANGE);
    insert.bind(1, changed_at_);
    if (user_id_) {
        insert.bind(2, *user_id_);
    } else {
        insert.bind(2);
    }
    insert.bind(3, std::string(change_log_entity_name(entity)));
    insert.bind(4, entity_id);
    insert.bind(5, std::string(action));
    insert.bind(6, field);
    const auto bind_value = [&](int index, const std::optional<std::string>& value) {
        const std::optional<std::string> shown = logged(field, value);
        if (shown) {
            insert.bind(index, *shown);
        } else {
            insert.bind(index);
        }
    };
    bind_value(7, old_value);
    bind_value(8, new_value);
    insert.exec();
}

boost::json::object ChangeLogStore::list_page(std::int64_t page, std::int64_t page_size) const {
    Connection db = database_.connect();
    // Count and page are read in one transaction, so an entry added in between cannot make the
    // total disagree with the rows.
    SQLite::Transaction snapshot(db);
    const std::int64_t total = db.execAndGet("SELECT COUNT(*) FROM change_log").getInt64();
    SQLite::Statement query(db, SELECT_PAGE);
    query.bind(1, page_size);
    // Pages count from 1: page 3 with 50 rows per page skips 100 rows.
    query.bind(2, (page - 1) * page_size);
    boost::json::array entries;
    while (query.executeStep()) entries.push_back(row_to_dict(query));
    snapshot.commit();
    return {{"entries", std::move(entries)},
            {"page", page},
            {"page_size", page_size},
            {"total", total}};
}

}  // namespace kontavia
