// The personnel routes: the employee directory with contract downloads, and time entries. The
// dispatcher has already required a logged-in user and read the body with its limit.

#include <optional>
#include <string>

#include "kontavia/http/route_table.h"
#include "kontavia/storage/personnel_store.h"

namespace kontavia {
namespace {

constexpr int CREATED = 201;

// The id of the session user, who creates or updates the record.
std::optional<std::string> acting_user_id(const RouteContext& context) {
    if (!context.request.user) return std::nullopt;
    const auto* id = context.request.user->if_contains("id");
    if (id == nullptr || !id->is_string()) return std::nullopt;
    return std::string(id->get_string());
}

}  // namespace

void register_personnel_routes(RouteTable& table) {
    table.set("GET /api/employees", [](const RouteContext& context) {
        return send_json(PersonnelStore(context.repository).list_employees());
    });
    table.set("POST /api/employees", [](const RouteContext& context) {
        return send_json(PersonnelStore(context.repository)
                             .create_employee(context.request.body, acting_user_id(context)),
                         CREATED);
    });
    table.set("PUT /api/employees/<id>", [](const RouteContext& context) {
        return send_json(PersonnelStore(context.repository)
                             .update_employee(context.request.path_id, context.request.body,
                                              acting_user_id(context)));
    });
    table.set("GET /api/employees/<id>/contract", [](const RouteContext& context) {
        return send_pdf(
            PersonnelStore(context.repository).get_employee_contract(context.request.path_id));
    });
    table.set("GET /api/time-entries", [](const RouteContext& context) {
        return send_json(PersonnelStore(context.repository).list_time_entries());
    });
    table.set("POST /api/time-entries", [](const RouteContext& context) {
        return send_json(PersonnelStore(context.repository)
                             .create_time_entry(context.request.body, acting_user_id(context)),
                         CREATED);
    });
}

}  // namespace kontavia
