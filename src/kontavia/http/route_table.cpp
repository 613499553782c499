#include "kontavia/http/route_table.h"

#include "kontavia/http/route_index.h"

#include <algorithm>
#include <stdexcept>

namespace kontavia {

void RouteTable::set(std::string_view key, RouteHandler handler) {
    if (std::find(ROUTE_KEYS.begin(), ROUTE_KEYS.end(), key) == ROUTE_KEYS.end()) {
        throw std::logic_error("Route nicht im Index: " + std::string(key));
    }
    handlers_[std::string(key)] = std::move(handler);
}

const RouteHandler* RouteTable::find(std::string_view key) const {
    auto it = handlers_.find(std::string(key));
    return it == handlers_.end() ? nullptr : &it->second;
}

RouteTable build_route_table() {
    RouteTable table;
    register_users_routes(table);
    register_bookkeeping_routes(table);
    register_offers_routes(table);
    register_documents_routes(table);
    register_personnel_routes(table);
    register_assets_routes(table);
    register_closing_routes(table);
    register_exchange_routes(table);
    return table;
}

}  // namespace kontavia
