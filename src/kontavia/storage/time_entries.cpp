// Time entries: worked time of an employee on a customer's project, created and listed.

#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"
#include "kontavia/core/uuid.h"
#include "kontavia/personnel/time_entry_rules.h"
#include "kontavia/storage/acting_user.h"
#include "kontavia/storage/personnel_store.h"
#include "kontavia/storage/row.h"

namespace kontavia {
namespace {

constexpr std::string_view CUSTOMER_PARTNER_TYPE = "customer";

// One statement serves both the full list and a single entry: while ?1 is unbound it is NULL and
// the WHERE clause holds for every row, and a bound id narrows the result to that entry. The inner
// joins leave out an entry whose employee, partner or project row is absent. The LEFT JOIN keeps
// an entry without a known creator, whose created_by_name then becomes an empty text.
constexpr const char* SELECT_TIME_ENTRIES = R"sql(
SELECT t.id, t.work_date, t.employee_id, t.partner_id, t.project_id, t.start_time, t.end_time,
       t.break_minutes, t.duration_minutes, t.description, t.created_by_user_id, t.created_at,
       e.employee_number, e.first_name, e.last_name, p.partner_number, p.name AS partner_name,
       j.project_number, j.name AS project_name,
       TRIM(COALESCE(u.first_name, '') || ' ' || COALESCE(u.last_name, '')) AS created_by_name
FROM time_entries AS t
JOIN employees AS e ON e.id = t.employee_id
JOIN partners AS p ON p.id = t.partner_id
JOIN projects AS j ON j.id = t.project_id
LEFT JOIN users AS u ON u.id = t.created_by_user_id
WHERE ?1 IS NULL OR t.id = ?1
ORDER BY t.work_date DESC, t.start_time DESC, t.created_at DESC, t.rowid DESC
)sql";

// Whether the employee is active, the partner a customer and the project one of that partner,
// in one read.
constexpr const char* SELECT_REFERENCES = R"sql(
SELECT EXISTS (SELECT 1 FROM employees WHERE id = ?1 AND active = 1),
       EXISTS (SELECT 1 FROM partners WHERE id = ?2 AND partner_type = ?4),
       EXISTS (SELECT 1 FROM projects WHERE id = ?3 AND partner_id = ?2)
)sql";

// The parameter numbers follow the column list, so a new column needs a place in both lists and a
// bind in create_time_entry.
constexpr const char* INSERT_TIME_ENTRY = R"sql(
INSERT INTO time_entries (
    id, work_date, employee_id, partner_id, project_id, start_time, end_time, break_minutes,
    duration_minutes, description, created_by_user_id, created_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)
)sql";

struct TimeEntryFields {
    std::string work_date;
    std::string employee_id;
    std::string partner_id;
    std::string project_id;
    std::string start_time;
    std::string end_time;
    WorkedTime worked{};
    std::string description;
};

// Reads the members one after the other and lets the first failing check end the request, so the
// order here decides which message a request with several faults gets.
TimeEntryFields read_time_entry_fields(const boost::json::object& payload) {
    TimeEntryFields fields;
    fields.work_date = required_text(payload, "work_date", "Arbeitstag", 10);
    if (!parse_iso_date(fields.work_date)) throw AccountingError("Der Arbeitstag ist ungültig.");
    fields.employee_id = required_text(payload, "employee_id", "Mitarbeiter", 100);
    fields.partner_id = required_text(payload, "partner_id", "Kunde", 100);
    fields.project_id = required_text(payload, "project_id", "Projekt", 100);
    fields.start_time = required_text(payload, "start_time", "Arbeitsbeginn", 5);
    fields.end_time = required_text(payload, "end_time", "Arbeitsende", 5);
    // The duration is worked out from the two times and the break; it is not read from the
    // request.
    fields.worked = worked_time(fields.start_time, fields.end_time,
                                trim_unicode(read_text(payload, "break_minutes")));
    fields.description = optional_text(payload, "description", "Tätigkeit", 500);
    return fields;
}

// Has to run inside the caller's write transaction, because otherwise an employee could be
// deactivated or a project moved between this check and the insert.
void check_references(SQLite::Database& db, const TimeEntryFields& fields) {
    SQLite::Statement query(db, SELECT_REFERENCES);
    query.bind(1, fields.employee_id);
    query.bind(2, fields.partner_id);
    query.bind(3, fields.project_id);
    query.bind(4, std::string(CUSTOMER_PARTNER_TYPE));
    // A SELECT of EXISTS expressions without a FROM clause yields exactly one row with 0 or 1 in
    // each column, so the result of the step needs no test.
    query.executeStep();
    if (query.getColumn(0).getInt() == 0) {
        throw AccountingError("Der gewählte Mitarbeiter ist nicht aktiv oder nicht vorhanden.");
    }
    if (query.getColumn(1).getInt() == 0) {
        throw AccountingError("Arbeitszeiten können nur einem Kunden zugeordnet werden.");
    }
    // The project is looked up together with the partner, so an unknown project and one of another
    // customer get the same answer.
    if (query.getColumn(2).getInt() == 0) {
        throw AccountingError("Das gewählte Projekt gehört nicht zum Kunden.");
    }
}

}  // namespace

// Without an id the parameter stays unbound and all entries are listed; an id that matches no
// entry gives an empty array, not an error.
boost::json::array PersonnelStore::list_time_entries(
    const std::optional<std::string>& entry_id) const {
    SQLite::Database db = database_.connect();
    SQLite::Statement query(db, SELECT_TIME_ENTRIES);
    if (entry_id) query.bind(1, *entry_id);
    return rows_to_array(query);
}

boost::json::object PersonnelStore::create_time_entry(
    const boost::json::object& payload, const std::optional<std::string>& created_by_user_id) {
    const TimeEntryFields fields = read_time_entry_fields(payload);
    const std::string entry_id = new_uuid4();
    const std::string created_at = utc_timestamp(database_.clock().now());

    SQLite::Database db = database_.connect();
    // IMMEDIATE takes the write lock at once, so no other connection can change the referenced
    // rows between the checks and the insert. An exception before commit rolls everything back.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    check_references(db, fields);
    require_acting_user(db, created_by_user_id);
    SQLite::Statement insert(db, INSERT_TIME_ENTRY);
    insert.bind(1, entry_id);
    insert.bind(2, fields.work_date);
    insert.bind(3, fields.employee_id);
    insert.bind(4, fields.partner_id);
    insert.bind(5, fields.project_id);
    insert.bind(6, fields.start_time);
    insert.bind(7, fields.end_time);
    insert.bind(8, fields.worked.break_minutes);
    insert.bind(9, fields.worked.duration_minutes);
    insert.bind(10, fields.description);
    bind_optional_user(insert, 11, created_by_user_id);
    insert.bind(12, created_at);
    insert.exec();
    transaction.commit();
    // The read comes after the commit because list_time_entries opens its own connection, which
    // does not see uncommitted rows.
    return list_time_entries(entry_id).at(0).as_object();
}

}  // namespace kontavia
