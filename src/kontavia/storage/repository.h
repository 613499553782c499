// AccountingRepository: the one store object of the process. It owns the database path, the
// clock and the registration lock, and nothing else: every operation opens its own connection
// with _connect(), does its reads and writes in one transaction, commits or rolls back, and closes
// the connection before it returns. Operations that decide on what they read and then write use
// an IMMEDIATE transaction. Every SQL text is a constant and every value a bound parameter.
//
// Safe for concurrent use: all connection threads of the HTTP server share one instance;
// isolation comes from SQLite (WAL, 10 s busy timeout).
//
// The operations of each area are implemented in their own source file (users.cpp,
// partners.cpp, invoices.cpp, ...); this header lists them by area.
#pragma once

#include "kontavia/core/clock.h"
#include "kontavia/storage/records.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <boost/json.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kontavia {

class AccountingRepository {
public:
    // Creates the database folder with its missing parents, then creates or upgrades the schema
    // (initialize). Failures propagate and abort the program start.
    explicit AccountingRepository(std::filesystem::path database_path,
                                  std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    AccountingRepository(const AccountingRepository&) = delete;
    AccountingRepository& operator=(const AccountingRepository&) = delete;

    const std::filesystem::path& database_path() const { return database_path_; }
    const Clock& clock() const { return *clock_; }

    // A new connection with the house rules (busy timeout 10 s, foreign keys on, WAL). The caller
    // owns it; it must not outlive the operation.
    SQLite::Database _connect() const;

    // ---------------------------------------------------------------- users and sessions

    // ---------------------------------------------------------------- partners and projects

    // ---------------------------------------------------------------- accounts and invoices

    // ---------------------------------------------------------------- payments

    // ---------------------------------------------------------------- journal and reports

    // ---------------------------------------------------------------- numbering and letterhead

    // ---------------------------------------------------------------- offers

    // ---------------------------------------------------------------- invoice documents

    // ---------------------------------------------------------------- loan documents

    // ---------------------------------------------------------------- employees
    // (employees.cpp; the contract upload rules are in storage/employees.h)

    // All employee records, or the one with `employee_id` (an empty array when it is unknown):
    // active employees first, then by last name and first name in binary text order. Records
    // never carry the contract bytes.
    boost::json::array list_employees(
        const std::optional<std::string>& employee_id = std::nullopt) const;

    // Creates an active employee from the request members and returns its record. An empty
    // `employee_number` takes the next free "MA-" number. Throws AccountingError for invalid or
    // taken values, AuthenticationError when `created_by_user_id` names no user.
    boost::json::object create_employee(
        const boost::json::object& payload,
        const std::optional<std::string>& created_by_user_id = std::nullopt);

    // Replaces every member of the employee and, as requested, keeps, replaces or removes its
    // contract; returns the updated record. The request is checked before the employee is looked
    // up; an unknown employee throws InvoiceNotFoundError. The updating user is checked but not
    // recorded.
    boost::json::object update_employee(
        const std::string& employee_id, const boost::json::object& payload,
        const std::optional<std::string>& updated_by_user_id = std::nullopt);

    // The stored contract PDF; InvoiceNotFoundError when the employee is unknown or has none.
    StoredPdf get_employee_contract(const std::string& employee_id) const;

    // The first free personnel number "MA-NNNN" at or above the employee count plus one. Runs
    // inside the caller's write transaction on `db`.
    static std::string _next_employee_number(SQLite::Database& db);

    // ---------------------------------------------------------------- time entries
    // (time_entries.cpp; the time and break rules are in storage/time_entries.h)

    // All time-entry records joined to employee, customer, project and creating user, or the one
    // with `entry_id`: latest work day first, then latest start, then newest creation.
    boost::json::array list_time_entries(
        const std::optional<std::string>& entry_id = std::nullopt) const;

    // Records worked time of an active employee on a project of a customer and returns the new
    // record. Throws AccountingError for invalid input, AuthenticationError when
    // `created_by_user_id` names no user.
    boost::json::object create_time_entry(
        const boost::json::object& payload,
        const std::optional<std::string>& created_by_user_id = std::nullopt);

    // ---------------------------------------------------------------- depreciation catalogue

    // ---------------------------------------------------------------- acquisitions

    // ---------------------------------------------------------------- gwg pools

    // ---------------------------------------------------------------- annual closing

    // ---------------------------------------------------------------- end of operations

private:
    // Base tables, the upgrade chain and the chart of accounts (schema.cpp).
    void initialize();

    std::filesystem::path database_path_;
    std::shared_ptr<const Clock> clock_;
    // Held while users are registered, so that "first user becomes owner" and the setup test are
    // decided one registration at a time. Nothing else takes it.
    std::recursive_mutex _registration_lock;
};

}  // namespace kontavia
