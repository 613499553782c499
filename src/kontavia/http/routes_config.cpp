// The public configuration route: version, tax rates, currency, schema version and the features
// of the routes that are registered (self-registration only while it is open).
#include "kontavia/booking/tax.h"
#include "kontavia/http/route_table.h"
#include "kontavia/shell/version.h"
#include "kontavia/storage/access_settings.h"
#include "kontavia/storage/schema/upgrade.h"

namespace kontavia {
namespace {

constexpr std::string_view ACCOUNT_REGISTRATION = "account_registration";

ApiResponse config(const RouteContext& context) {
    boost::json::array tax_rates;
    for (const int rate : SUPPORTED_TAX_RATES) tax_rates.push_back(rate);
    boost::json::array features;
    // Self-registration is advertised only while it is open (no user yet, or opened by the owner).
    const bool registration_open = AccessSettingsStore(context.repository).self_registration_open();
    for (const auto feature : context.routes.features()) {
        if (feature == ACCOUNT_REGISTRATION && !registration_open) continue;
        features.emplace_back(feature);
    }
    boost::json::object payload;
    payload["app_version"] = APP_VERSION;
    payload["tax_rates"] = std::move(tax_rates);
    payload["currency"] = "EUR";
    payload["schema"] = LATEST_SCHEMA_VERSION;
    payload["features"] = std::move(features);
    return send_json(payload);
}

}  // namespace

void register_config_routes(RouteTable& table) {
    table.add({"GET", "/api/config", Access::PUBLIC, BodyLimit::NONE, {}, {}, config});
}

}  // namespace kontavia
