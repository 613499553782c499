// The change log of master data (company profile, partners, projects, employees, accounts,
// settings): who changed which field of which record when, with the old and the new value. One
// row per field, written in the same transaction as the change itself, so that a change and its
// log entry are stored together or not at all; the rows are never changed or deleted (a trigger
// refuses it).
//
// How a store logs a write, inside its own (IMMEDIATE) transaction:
//
//   ChangeLogWriter log(db, database_.clock(), acting_user_id);
//   const FieldValues before = log.snapshot(SELECT_PARTNER_FIELDS, partner_id);  // {} if none
//   ... INSERT / UPDATE / DELETE ...
//   log.record(ChangeLogEntity::PARTNER, partner_id, before,
//              log.snapshot(SELECT_PARTNER_FIELDS, partner_id));
//
// `SELECT_PARTNER_FIELDS` is a constant "SELECT name, email, ... FROM partners WHERE id = ?"
// with the logged columns under the field names the log shows (one `?`, the record's key).
// record() writes an "create" row per field with a value when `before` is empty, a "delete" row
// per field when `after` is empty, and otherwise an "update" row per field whose value differs.
// Values are stored as text: numbers in decimal, NULL as no value, a BLOB as its SHA-256 and
// size (the bytes stay in their table). Secret fields (any field whose name contains "password",
// "salt" or "token") are never stored: a change to one is logged with the value "(verborgen)"
// on both sides.
//
// Not thread-safe; one writer per operation on the operation's connection.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/core/clock.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

// The kinds of master data the log knows; their names are the `entity` of the API.
enum class ChangeLogEntity { PROFILE, PARTNER, PROJECT, EMPLOYEE, ACCOUNT, SETTING };

std::string_view change_log_entity_name(ChangeLogEntity entity);

struct FieldValue {
    std::string field;
    std::optional<std::string> value;  // nullopt: SQL NULL
};
using FieldValues = std::vector<FieldValue>;

class ChangeLogWriter {
  public:
    // `acting_user_id` absent or empty: a change without a signed-in user (the start-up).
    ChangeLogWriter(SQLite::Database& db, const Clock& clock,
                    std::optional<std::string> acting_user_id);

    // The first row of `select_sql` with `key` bound to its one parameter, as field values
    // named by the result columns; empty when there is no row.
    [[nodiscard]] FieldValues snapshot(const char* select_sql, const std::string& key) const;

    // Writes the rows for the difference between `before` and `after` (see above).
    void record(ChangeLogEntity entity, const std::string& entity_id, const FieldValues& before,
                const FieldValues& after);

  private:
    void write(ChangeLogEntity entity, const std::string& entity_id, std::string_view action,
               const std::string& field, const std::optional<std::string>& old_value,
               const std::optional<std::string>& new_value);

    SQLite::Database& db_;
    std::string changed_at_;
    std::optional<std::string> user_id_;
};

// The log for the API, newest first, `page_size` rows (1 to 200) of page `page` (from 1):
// {entries: [{id, changed_at, user_id, username, entity, entity_id, action, field, old_value,
// new_value}], page, page_size, total}. Two queries.
class ChangeLogStore {
  public:
    static constexpr std::int64_t MAX_PAGE_SIZE = 200;
    explicit ChangeLogStore(AccountingRepository& database) : database_(database) {}
    boost::json::object list_page(std::int64_t page, std::int64_t page_size) const;

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
