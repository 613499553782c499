// The employee directory: listing, creating and updating employees and fetching their contract.

#include <sqlite3.h>

#include <algorithm>
#include <unordered_set>

#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/money.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"
#include "kontavia/core/uuid.h"
#include "kontavia/personnel/employee_contract.h"
#include "kontavia/storage/acting_user.h"
#include "kontavia/storage/change_log.h"
#include "kontavia/storage/personnel_store.h"
#include "kontavia/storage/row.h"

namespace kontavia {
namespace {

// The limit applies to typed and generated personnel numbers alike: create_employee checks it once
// the number is settled, update_employee while reading the payload.
constexpr std::size_t MAX_EMPLOYEE_NUMBER_LENGTH = 50;
constexpr std::string_view EMPLOYEE_NUMBER_PREFIX = "MA-";
// A minimum width, not a maximum: shorter sequences are padded with zeros and longer ones keep all
// their digits.
constexpr int EMPLOYEE_NUMBER_DIGITS = 4;

// typeof() tells whether a contract is stored from the row header alone, without loading the
// contract bytes.
constexpr const char* SELECT_EMPLOYEES = R"sql(
SELECT e.id, e.employee_number, e.first_name, e.last_name, e.email, e.phone, e.position,
       e.worker_number, e.social_security_number, e.hourly_wage_cents, e.health_insurance,
       e.marital_status, e.employment_type, e.start_date, e.active, e.contract_filename,
       e.contract_mime_type, e.contract_size_bytes, e.contract_sha256,
       typeof(e.contract_content) <> 'null' AS contract_available, e.created_by_user_id,
       e.created_at,
       TRIM(COALESCE(u.first_name, '') || ' ' || COALESCE(u.last_name, '')) AS created_by_name
FROM employees AS e
LEFT JOIN users AS u ON u.id = e.created_by_user_id
WHERE ?1 IS NULL OR e.id = ?1
ORDER BY e.active DESC, e.last_name, e.first_name, e.employee_number
)sql";

// Which of the three numbers of an employee another employee already holds. Empty worker and
// social security numbers never collide.
constexpr const char* SELECT_NUMBER_COLLISIONS = R"sql(
SELECT EXISTS (SELECT 1 FROM employees WHERE employee_number = ?1 AND id <> ?4),
       EXISTS (SELECT 1 FROM employees WHERE ?2 <> '' AND worker_number = ?2 AND id <> ?4),
       EXISTS (SELECT 1 FROM employees
               WHERE ?3 <> '' AND social_security_number = ?3 AND id <> ?4)
)sql";

// New employees start active through the literal 1, so active takes no parameter here and the
// contract columns begin at 14. In UPDATE_EMPLOYEE active is parameter 14 and the contract begins
// at 15; the callers pass the matching start to bind_contract.
constexpr const char* INSERT_EMPLOYEE = R"sql(
INSERT INTO employees (
    employee_number, first_name, last_name, email, phone, position, worker_number,
    social_security_number, hourly_wage_cents, health_insurance, marital_status, employment_type,
    start_date, active, contract_filename, contract_mime_type, contract_content,
    contract_size_bytes, contract_sha256, id, created_by_user_id, created_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, 1, ?14, ?15, ?16, ?17, ?18,
        ?19, ?20, ?21)
)sql";

// Parameters 15 to 19 are the contract columns; they are written only when ?21 is 1, so that
// keeping the stored contract never reads or rewrites its bytes.
constexpr const char* UPDATE_EMPLOYEE = R"sql(
UPDATE employees SET
    employee_number = ?1, first_name = ?2, last_name = ?3, email = ?4, phone = ?5, position = ?6,
    worker_number = ?7, social_security_number = ?8, hourly_wage_cents = ?9,
    health_insurance = ?10, marital_status = ?11, employment_type = ?12, start_date = ?13,
    active = ?14,
    contract_filename = CASE WHEN ?21 THEN ?15 ELSE contract_filename END,
    contract_mime_type = CASE WHEN ?21 THEN ?16 ELSE contract_mime_type END,
    contract_content = CASE WHEN ?21 THEN ?17 ELSE contract_content END,
    contract_size_bytes = CASE WHEN ?21 THEN ?18 ELSE contract_size_bytes END,
    contract_sha256 = CASE WHEN ?21 THEN ?19 ELSE contract_sha256 END
WHERE id = ?20
)sql";

// The members of an employee that the change log follows (the contract by its checksum).
constexpr const char* SELECT_LOGGED_EMPLOYEE = R"sql(
SELECT employee_number, first_name, last_name, email, phone, position, worker_number,
       social_security_number, hourly_wage_cents, health_insurance, marital_status,
       employment_type, start_date, active, contract_filename, contract_sha256
FROM employees WHERE id = ?
)sql";

// The checked members of a create or update request, trimmed.
struct EmployeeFields {
    // May be empty during a create until create_employee fills in a generated number under the
    // write lock; an update demands one in the payload.
    std::string employee_number;
    std::string first_name;
    std::string last_name;
    std::string email;
    std::string phone;
    std::string position;
    std::string worker_number;
    std::string social_security_number;
    std::int64_t hourly_wage_cents = 0;
    std::string health_insurance;
    std::string marital_status;
    std::string employment_type;
    std::string start_date;
};

// The members after the personnel number, checked in the order the user sees the messages.
EmployeeFields read_employee_fields(const boost::json::object& payload,
                                    std::string employee_number) {
    // The number arrives from the caller because the two requests treat it differently: a create
    // accepts an empty one, an update does not. The first member that fails ends the reading with
    // its message, so changing the order of these statements changes which error a user with
    // several mistakes sees.
    EmployeeFields fields;
    fields.employee_number = std::move(employee_number);
    fields.first_name = required_text(payload, "first_name", "Vorname", 100);
    fields.last_name = required_text(payload, "last_name", "Nachname", 100);
    fields.email = optional_text(payload, "email", "E-Mail", 200);
    fields.phone = optional_text(payload, "phone", "Telefon", 100);
    fields.position = required_text(payload, "position", "Position", 200);
    fields.worker_number = optional_text(payload, "worker_number", "Arbeitnehmernummer", 50);
    fields.social_security_number =
        optional_text(payload, "social_security_number", "Sozialversicherungsnummer", 50);
    fields.hourly_wage_cents =
        optional_money_to_cents(payload, "hourly_wage", "Stundenlohnangaben");
    fields.health_insurance = optional_text(payload, "health_insurance", "Krankenkasse", 200);
    fields.marital_status = optional_text(payload, "marital_status", "Familienstand", 100);
    // The trimmed value must equal an entry of EMPLOYMENT_TYPES exactly, as the comparison does no
    // further normalising.
    fields.employment_type = trim_unicode(read_text(payload, "employment_type"));
    if (std::find(EMPLOYMENT_TYPES.begin(), EMPLOYMENT_TYPES.end(), fields.employment_type) ==
        EMPLOYMENT_TYPES.end()) {
        throw AccountingError("Bitte eine gültige Beschäftigungsart auswählen.");
    }
    // Ten characters are the length of an ISO date such as 2024-03-01. The parsed date serves only
    // as a check; the column receives the text itself.
    fields.start_date = required_text(payload, "start_date", "Eintrittsdatum", 10);
    if (!parse_iso_date(fields.start_date)) {
        throw AccountingError("Das Eintrittsdatum ist ungültig.");
    }
    return fields;
}

// Binds the members to parameters 1 to 13 in the order of EmployeeFields.
void bind_fields(SQLite::Statement& statement, const EmployeeFields& fields) {
    // INSERT_EMPLOYEE and UPDATE_EMPLOYEE both give ?1 to ?13 to these columns in this order,
    // which lets one function serve both. A new column in this range has to shift both statements
    // and the parameter numbers their callers bind afterwards.
    statement.bind(1, fields.employee_number);
    statement.bind(2, fields.first_name);
    statement.bind(3, fields.last_name);
    statement.bind(4, fields.email);
    statement.bind(5, fields.phone);
    statement.bind(6, fields.position);
    statement.bind(7, fields.worker_number);
    statement.bind(8, fields.social_security_number);
    statement.bind(9, fields.hourly_wage_cents);
    statement.bind(10, fields.health_insurance);
    statement.bind(11, fields.marital_status);
    statement.bind(12, fields.employment_type);
    statement.bind(13, fields.start_date);
}

// Binds the five contract columns to parameters first .. first + 4.
void bind_contract(SQLite::Statement& statement, int first, const EmployeeContract& contract) {
    statement.bind(first, contract.filename);
    statement.bind(first + 1, contract.mime_type);
    // The size column is taken from the same bytes that are stored, so the two cannot disagree.
    // The narrowing to int relies on the limit of MAX_PDF_BYTES that the contract reader enforces.
    if (contract.content) {
        statement.bind(first + 2, contract.content->data(),
                       static_cast<int>(contract.content->size()));
        statement.bind(first + 3, static_cast<std::int64_t>(contract.content->size()));
    } else {
        // Binding without a value stores NULL. A NULL content is what makes contract_available 0
        // in SELECT_EMPLOYEES and what get_employee_contract filters out.
        statement.bind(first + 2);
        statement.bind(first + 3);
    }
    statement.bind(first + 4, contract.sha256);
}

// One flag for each number, in the column order of SELECT_NUMBER_COLLISIONS, so that callers can
// name the number that is taken.
struct NumberCollisions {
    bool employee_number = false;
    bool worker_number = false;
    bool social_security_number = false;
};

// Looks for the three numbers among all employees except employee_id. An update thus does not
// collide with its own row, while the fresh id of a create excludes nobody. The answer stays true
// only while the caller holds the write transaction. The query has no outer FROM, so it yields
// exactly one row and the step needs no check.
NumberCollisions find_number_collisions(SQLite::Database& db, const EmployeeFields& fields,
                                        const std::string& employee_id) {
    SQLite::Statement query(db, SELECT_NUMBER_COLLISIONS);
    query.bind(1, fields.employee_number);
    query.bind(2, fields.worker_number);
    query.bind(3, fields.social_security_number);
    query.bind(4, employee_id);
    query.executeStep();
    return {query.getColumn(0).getInt() != 0, query.getColumn(1).getInt() != 0,
            query.getColumn(2).getInt() != 0};
}

// Needs the extended code, since the primary code of SQLite is the same for every kind of
// constraint. Other violations, such as a foreign key or NOT NULL, are not matched, and the
// callers rethrow them unchanged.
bool is_uniqueness_violation(const SQLite::Exception& error) {
    const int code = error.getExtendedErrorCode();
    return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

// For example, 7 becomes "MA-0007" and 12345 becomes "MA-12345".
std::string format_employee_number(std::size_t sequence) {
    std::string digits = std::to_string(sequence);
    if (digits.size() < EMPLOYEE_NUMBER_DIGITS) {
        digits.insert(0, EMPLOYEE_NUMBER_DIGITS - digits.size(), '0');
    }
    return std::string(EMPLOYEE_NUMBER_PREFIX) + digits;
}

// The first free personnel number "MA-NNNN" at or above the employee count plus one, inside the
// caller's write transaction.
std::string _next_employee_number(SQLite::Database& db) {
    // With MA-0001, MA-0002 and MA-0004 stored, the search starts at 4, finds MA-0004 taken and
    // returns MA-0005; the gap at 3 is not filled. Numbers are compared as whole text, so a typed
    // "MA-4" does not block "MA-0004", though it does raise the count. The loop ends because the
    // set is finite.
    SQLite::Statement query(db, "SELECT employee_number FROM employees");
    std::unordered_set<std::string> taken;
    while (query.executeStep()) taken.insert(query.getColumn(0).getString());
    // Personnel numbers are unique, so the count of rows is the count of numbers.
    for (std::size_t sequence = taken.size() + 1;; ++sequence) {
        std::string candidate = format_employee_number(sequence);
        if (!taken.contains(candidate)) return candidate;
    }
}

}  // namespace

// Without an id parameter 1 stays unbound, which SQLite reads as NULL, and the WHERE clause then
// lets every row through. With an id the array holds one employee, or none when the id is unknown.
// Create and update use the second form to build their answers.
boost::json::array PersonnelStore::list_employees(
    const std::optional<std::string>& employee_id) const {
    Connection db = database_.connect();
    SQLite::Statement query(db, SELECT_EMPLOYEES);
    if (employee_id) query.bind(1, *employee_id);
    return rows_to_array(query);
}

// Reads and checks the payload, including decoding the contract, before connecting, so a malformed
// request never takes the write lock. The number, the collision checks, the insert and the log
// entry then share one transaction; an exception before the commit rolls all of it back.
boost::json::object PersonnelStore::create_employee(
    const boost::json::object& payload, const std::optional<std::string>& created_by_user_id) {
    EmployeeFields fields =
        read_employee_fields(payload, trim_unicode(read_text(payload, "employee_number")));
    const EmployeeContract contract = employee_contract_from_payload(payload);
    const std::string employee_id = new_uuid4();
    const std::string created_at = utc_timestamp(database_.clock().now());

    Connection db = database_.connect();
    // IMMEDIATE takes the write lock at the start rather than at the first write. No other writer
    // can therefore claim the generated number or a checked one before the insert.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    require_acting_user(db, created_by_user_id);
    if (fields.employee_number.empty()) fields.employee_number = _next_employee_number(db);
    // read_employee_fields received the number unchecked, so this is where a create enforces its
    // length. It runs after the generation and covers both origins.
    check_max_length(fields.employee_number, "Die Personalnummer", MAX_EMPLOYEE_NUMBER_LENGTH);
    const NumberCollisions collisions = find_number_collisions(db, fields, employee_id);
    // A taken personnel number is not tested here, although the query reports it; the insert below
    // turns the uniqueness violation into its message.
    if (collisions.worker_number) {
        throw AccountingError("Diese Arbeitnehmernummer ist bereits vergeben.");
    }
    if (collisions.social_security_number) {
        throw AccountingError("Diese Sozialversicherungsnummer ist bereits hinterlegt.");
    }

    SQLite::Statement insert(db, INSERT_EMPLOYEE);
    bind_fields(insert, fields);
    // Fills parameters 14 to 18, which leaves 19 to 21 for the id, the creator and the timestamp.
    bind_contract(insert, 14, contract);
    insert.bind(19, employee_id);
    bind_optional_user(insert, 20, created_by_user_id);
    insert.bind(21, created_at);
    try {
        insert.exec();
    } catch (const SQLite::Exception& error) {
        // The worker and social security numbers were ruled out above under the same lock, which
        // is why the message can name the personnel number.
        if (!is_uniqueness_violation(error)) throw;
        throw AccountingError("Diese Personalnummer ist bereits vergeben.");
    }
    // The empty field values stand for the state before the employee existed. Recording before the
    // commit keeps the row and its log entry together: either both are stored or neither is.
    ChangeLogWriter log(db, database_.clock(), created_by_user_id);
    log.record(ChangeLogEntity::EMPLOYEE, employee_id, {},
               log.snapshot(SELECT_LOGGED_EMPLOYEE, employee_id));
    transaction.commit();
    // list_employees opens its own connection, which sees the new row only after the commit.
    return list_employees(employee_id).at(0).as_object();
}

// Replaces all members of the employee, so the payload has to carry the whole record; only the
// contract is kept when the request says nothing about it.
boost::json::object PersonnelStore::update_employee(
    const std::string& employee_id, const boost::json::object& payload,
    const std::optional<std::string>& updated_by_user_id) {
    const EmployeeFields fields = read_employee_fields(
        payload,
        required_text(payload, "employee_number", "Personalnummer", MAX_EMPLOYEE_NUMBER_LENGTH));
    const auto* active_value = payload.if_contains("active");
    // A payload without this member sets the employee active, whatever the stored value was.
    const bool active = active_value == nullptr || boolean_flag(*active_value);
    const bool remove_contract = boolean_flag(payload, "remove_contract");
    // Only notes that a contract was sent. Decoding waits until the employee is known to exist and
    // the numbers are free, so those errors are reported before any about the file.
    const bool new_contract_sent = contract_was_sent(payload);

    Connection db = database_.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement lookup(db, "SELECT 1 FROM employees WHERE id = ?");
    lookup.bind(1, employee_id);
    // An UPDATE with an unknown id would change no row and raise no error, so existence has to be
    // tested first.
    if (!lookup.executeStep()) throw InvoiceNotFoundError("Der Mitarbeiter wurde nicht gefunden.");
    require_acting_user(db, updated_by_user_id);
    const NumberCollisions collisions = find_number_collisions(db, fields, employee_id);
    if (collisions.employee_number) {
        throw AccountingError("Diese Personalnummer ist bereits vergeben.");
    }
    if (collisions.worker_number) {
        throw AccountingError("Diese Arbeitnehmernummer ist bereits vergeben.");
    }
    if (collisions.social_security_number) {
        throw AccountingError("Diese Sozialversicherungsnummer ist bereits hinterlegt.");
    }

    // Removal wins over a contract sent along with it; the empty contract clears the columns.
    const bool replace_contract = remove_contract || new_contract_sent;
    // With remove_contract set, a contract sent along is not even decoded, so an invalid file
    // cannot stop the removal. When neither was requested the empty contract is still bound, but
    // parameter 21 is 0 and the stored columns stay.
    const EmployeeContract contract = remove_contract || !new_contract_sent
                                          ? EmployeeContract{}
                                          : employee_contract_from_payload(payload);
    ChangeLogWriter log(db, database_.clock(), updated_by_user_id);
    // Has to be read before the update runs; afterwards the old values are gone and the log would
    // compare the new state with itself.
    const FieldValues before = log.snapshot(SELECT_LOGGED_EMPLOYEE, employee_id);
    SQLite::Statement update(db, UPDATE_EMPLOYEE);
    bind_fields(update, fields);
    update.bind(14, active ? 1 : 0);
    bind_contract(update, 15, contract);
    update.bind(20, employee_id);
    update.bind(21, replace_contract ? 1 : 0);
    try {
        update.exec();
    } catch (const SQLite::Exception& error) {
        if (!is_uniqueness_violation(error)) throw;
        throw AccountingError(
            "Personal-, Arbeitnehmer- oder Sozialversicherungsnummer ist bereits vergeben.");
    }
    log.record(ChangeLogEntity::EMPLOYEE, employee_id, before,
               log.snapshot(SELECT_LOGGED_EMPLOYEE, employee_id));
    transaction.commit();
    return list_employees(employee_id).at(0).as_object();
}

// An unknown employee and an employee without a contract end in the same error, because the query
// returns no row for either.
StoredPdf PersonnelStore::get_employee_contract(const std::string& employee_id) const {
    Connection db = database_.connect();
    SQLite::Statement query(db,
                            "SELECT contract_filename, contract_content FROM employees "
                            "WHERE id = ? AND contract_content IS NOT NULL");
    query.bind(1, employee_id);
    if (!query.executeStep()) {
        throw InvoiceNotFoundError("Der Arbeitsvertrag wurde nicht gefunden.");
    }
    // The blob pointer belongs to the statement and lasts only until it is stepped, reset or
    // destroyed, so the bytes are copied into the result. The explicit length keeps zero bytes
    // inside the PDF from cutting it short.
    const SQLite::Column content = query.getColumn(1);
    return {query.getColumn(0).getString(),
            std::string(static_cast<const char*>(content.getBlob()),
                        static_cast<std::size_t>(content.getBytes()))};
}

}  // namespace kontavia
