// PersonnelStore: the employee directory with its contract PDFs, and the time entries of
// employees on customer projects. The pure rules are in personnel/employee_contract.h and
// personnel/time_entry_rules.h. A cheap view over the database owner; as safe for concurrent use
// as the owner.
//
//   PersonnelStore personnel(repository);
//   boost::json::object employee = personnel.create_employee(payload, user_id);
#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>

#include "kontavia/storage/records.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

class PersonnelStore {
  public:
    explicit PersonnelStore(AccountingRepository& database) : database_(database) {}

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

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
