// The handlers behind the route index. Each area registers its handlers under the route's key,
// "METHOD /path" exactly as the index writes it, with "<id>" for the id segment:
//
//   void register_bookkeeping_routes(RouteTable& table) {
//       table.set("GET /api/accounts", [](const RouteContext& c) { ... });
//   }
//
// The dispatcher owns the index (order of checks, access, body limits, segment counts) and asks
// the table for the handler; a route without a handler answers 404 "API-Endpunkt nicht gefunden."
// like an unknown path. set() refuses keys that are not in the index. Filled once at start-up,
// read-only afterwards, so safe for concurrent reads.
#pragma once

#include "kontavia/http/api.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kontavia {

using RouteHandler = std::function<ApiResponse(const RouteContext&)>;

class RouteTable {
public:
    // Registers `handler` for `key`; throws std::logic_error for a key outside the index.
    void set(std::string_view key, RouteHandler handler);
    // The handler for `key`, nullptr when none is registered.
    const RouteHandler* find(std::string_view key) const;

private:
    std::unordered_map<std::string, RouteHandler> handlers_;
};

// Every area's registration function; routes.cpp calls them all.
void register_users_routes(RouteTable& table);
void register_bookkeeping_routes(RouteTable& table);
void register_offers_routes(RouteTable& table);
void register_documents_routes(RouteTable& table);
void register_personnel_routes(RouteTable& table);
void register_assets_routes(RouteTable& table);
void register_closing_routes(RouteTable& table);
void register_exchange_routes(RouteTable& table);

// The table with every area's handlers.
RouteTable build_route_table();

}  // namespace kontavia
