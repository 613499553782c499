// The personnel routes: the employee directory with contract downloads, and time entries. The
// dispatcher has already required a logged-in user and read the body with its limit.

#include "kontavia/http/route_table.h"
#include "kontavia/storage/personnel_store.h"

#include <optional>
#include <string>

namespace kontavia {
namespace {

constexpr int CREATED = 201;

// The id of the session user, who creates or updates the record.
std::optional<std::string> acting_user_id(const RouteContext& context) {
    if (!context.request.user) return std::nullopt;
    return context.request.user->id;
}

}  // namespace

// The handlers capture nothing: each builds a PersonnelStore over the context's repository for its
// own request, so no state passes from one request to the next through them.
void register_personnel_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"GET", "/api/employees", USER, NONE, {},
               {"employee_directory", "employee_payroll_identifiers"},
               [](const RouteContext& context) {
        return send_json(PersonnelStore(context.repository).list_employees());
    }});
    // Creating and updating an employee take the LARGE limit, while a time entry makes do with
    // STANDARD.
    table.add({"POST", "/api/employees", USER, LARGE, {},
               {"employee_directory", "employee_contracts", "employee_payroll_identifiers"},
               [](const RouteContext& context) {
        return send_json(
            PersonnelStore(context.repository).create_employee(context.request.body, acting_user_id(context)),
            CREATED);
    }});
    table.add({"PUT", "/api/employees/<id>", USER, LARGE, {},
               {"employee_contracts", "employee_payroll_identifiers", "employee_updates"},
               [](const RouteContext& context) {
        // The record to change is named by the path, not by the body. No status is passed, unlike
        // in the two creating handlers, because an update adds no new record.
        return send_json(PersonnelStore(context.repository).update_employee(
            context.request.path_id, context.request.body, acting_user_id(context)));
    }});
    table.add({"GET", "/api/employees/<id>/contract", USER, NONE, {}, {"employee_contracts"},
               [](const RouteContext& context) {
        // `path_id` is the id of the employee, since the path has no separate id for a contract.
        return send_pdf(PersonnelStore(context.repository).get_employee_contract(context.request.path_id));
    }});
    table.add({"GET", "/api/time-entries", USER, NONE, {}, {"employee_time_tracking"},
               [](const RouteContext& context) {
        return send_json(PersonnelStore(context.repository).list_time_entries());
    }});
    table.add({"POST", "/api/time-entries", USER, STANDARD, {}, {"employee_time_tracking"},
               [](const RouteContext& context) {
        // The whole body goes to the store unread, with the acting user beside it as a separate
        // argument.
        return send_json(
            PersonnelStore(context.repository).create_time_entry(context.request.body, acting_user_id(context)),
            CREATED);
    }});
    // clang-format on
}

}  // namespace kontavia
