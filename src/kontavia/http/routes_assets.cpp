// Routes of the fixed assets: the depreciation catalogue search, the acquisition register with
// its depreciation preview, and the low-value-asset pools.
#include "kontavia/http/route_table.h"
#include "kontavia/http/session.h"
#include "kontavia/storage/assets_store.h"

namespace kontavia {
namespace {

// Passed only by the two handlers that store something, create_acquisition and create_gwg_pool;
// the searches, lists and previews leave send_json at its default status.
constexpr int CREATED = 201;

// The id of the session user that the dispatcher resolved for this user route.
std::optional<std::string> acting_user_id(const RouteContext& context) {
    // The user already attached to the request is used first, which spares a second lookup through
    // the repository.
    if (context.request.user) return context.request.user->id;
    // Without an attached user, _require_user gets the user as a JSON object. at() and as_string()
    // throw when "id" is absent or not a string, so no empty id is returned from here.
    const boost::json::object user = _require_user(context.repository, context.request);
    return std::string(user.at("id").as_string());
}

// A missing "q" becomes an empty search text, while a missing "date" is handed on as absent, so
// the store can tell it from a given date.
ApiResponse search_afa_assets(const RouteContext& context) {
    return send_json(AssetsStore(context.repository)
                         .search_afa_assets(context.request.query_value("q").value_or(""),
                                            context.request.query_value("date")));
}

ApiResponse acquisitions(const RouteContext& context) {
    return send_json(AssetsStore(context.repository).list_acquisitions());
}

ApiResponse create_acquisition(const RouteContext& context) {
    return send_json(AssetsStore(context.repository)
                         .create_acquisition(context.request.body, acting_user_id(context)),
                     CREATED);
}

// Takes the body as create_acquisition does but passes no user id, since a preview has nobody to
// record.
ApiResponse preview_acquisition_depreciation(const RouteContext& context) {
    return send_json(
        AssetsStore(context.repository).preview_acquisition_depreciation(context.request.body));
}

ApiResponse gwg_pools(const RouteContext& context) {
    return send_json(AssetsStore(context.repository).list_gwg_pools());
}

ApiResponse preview_gwg_pool(const RouteContext& context) {
    return send_json(AssetsStore(context.repository).preview_gwg_pool(context.request.body));
}

ApiResponse create_gwg_pool(const RouteContext& context) {
    return send_json(AssetsStore(context.repository)
                         .create_gwg_pool(context.request.body, acting_user_id(context)),
                     CREATED);
}

}  // namespace

// Several routes may name one feature: "acquisition_register" stands at both the GET and the POST,
// yet RouteTable::features() lists it once.
void register_assets_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"GET",  "/api/afa-assets", USER, NONE, {},
               {"afa_reference_database", "afa_baugewerbe_database"}, search_afa_assets});
    table.add({"GET",  "/api/acquisitions", USER, NONE, {}, {"acquisition_register"},
               acquisitions});
    table.add({"POST", "/api/acquisitions", USER, STANDARD, {},
               {"acquisition_register", "structured_depreciation", "gwg_immediate_depreciation"},
               create_acquisition});
    // A pattern without "<id>" matches only the identical path, so this one does not compete with
    // POST /api/acquisitions in add().
    table.add({"POST", "/api/acquisitions/depreciation-preview", USER, STANDARD, {},
               {"structured_depreciation", "depreciation_preview"},
               preview_acquisition_depreciation});
    table.add({"GET",  "/api/gwg-pools",         USER, NONE, {}, {"gwg_annual_pool"}, gwg_pools});
    table.add({"POST", "/api/gwg-pools/preview", USER, STANDARD, {}, {"gwg_annual_pool"},
               preview_gwg_pool});
    table.add({"POST", "/api/gwg-pools",         USER, STANDARD, {}, {"gwg_annual_pool"},
               create_gwg_pool});
    // clang-format on
}

}  // namespace kontavia
