// The one route table: every route of the API as one entry with its method, path pattern, access,
// body limit, query defaults, the /api/config features it provides, and its handler. Each area
// declares its entries in its routes_<area>.cpp; the dispatcher derives everything else from the
// table: which path reaches which route, whether a session is needed, the body limit of a POST or
// PUT, the query defaults, and the `features` list of /api/config. A route that is not registered
// is neither matched nor advertised.
//
//   void register_offers_routes(RouteTable& table) {
//       // method, path pattern, access, body, query defaults, features, handler
//       table.add({"GET", "/api/offers", Access::USER, BodyLimit::NONE, {}, {"offers"}, list});
//       table.add({"POST", "/api/offers", Access::USER, BodyLimit::STANDARD, {}, {}, create});
//       table.add({"GET", "/api/offers/<id>/pdf", Access::USER, BodyLimit::NONE, {}, {}, pdf});
//   }
//
// Path patterns begin with "/api/" and hold at most one "<id>", always as the third segment
// ("/api/<collection>/<id>" or "/api/<collection>/<id>/<action>"). A path reaches the route whose
// text around the id and whose segment count it has; "/api/invoice-documents/<id>" and
// "/api/invoice-documents/<id>/e-invoice" therefore live side by side. A path with the text of
// an id route but another segment count reaches that route only to be answered as unknown after
// its session test. No path can reach two routes of one method: add() refuses an entry that would
// compete with one already there, so the order in which the areas register never decides
// anything. Filled once at start-up and read-only afterwards, so
// safe for concurrent reads.
#pragma once

#include "kontavia/http/api.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia {

inline constexpr std::size_t STANDARD_BODY_LIMIT = 1000000;
inline constexpr std::size_t LARGE_BODY_LIMIT = 15000000;

// Who may call a route: anyone, or only a request with a valid session.
enum class Access { PUBLIC, USER };

// The body a route reads: none (GET and DELETE), or a JSON object of at most the standard or the
// large limit (POST and PUT).
enum class BodyLimit { NONE, STANDARD, LARGE };

// A query value that the dispatcher sets before the call when the request leaves it absent or
// empty: the fixed text `value`, or with `current_year` the current year of the local clock.
struct QueryDefault {
    std::string_view name;
    std::string_view value;
    bool current_year = false;
};
inline constexpr QueryDefault YEAR_DEFAULTS_TO_CURRENT = {"year", "", true};
inline constexpr QueryDefault INVOICE_TYPE_DEFAULTS_TO_ALL = {"invoice_type", "all"};

// True for the methods that routes can have: GET, POST, PUT and DELETE.
bool is_routed_method(std::string_view method);
// True for the methods whose requests carry a JSON body: POST and PUT.
bool method_reads_body(std::string_view method);

using RouteHandler = std::function<ApiResponse(const RouteContext&)>;

struct Route {
    std::string_view method;  // "GET", "POST", "PUT" or "DELETE"
    std::string_view pattern;
    Access access;
    BodyLimit body_limit;
    std::vector<QueryDefault> query_defaults;
    // The /api/config features this route provides (names from ADVERTISED_FEATURES).
    std::vector<std::string_view> features;
    RouteHandler handler;

    // True when `path` has the text before and after the pattern's "<id>" (or equals the
    // pattern without one). The segment count of an id route is not part of the match.
    bool matches(std::string_view path) const;
    // True when the pattern holds "<id>".
    bool has_id() const;
    // The id segment of a matching `path`, passed on unchanged (it may be empty), when the path
    // has exactly as many segments as the pattern; nullopt otherwise.
    std::optional<std::string> id_in(std::string_view path) const;
    // The largest body this route reads in bytes, 0 for BodyLimit::NONE.
    std::size_t body_limit_bytes() const;
};

// Every feature that /api/config can list, in the order it lists them.
inline constexpr std::string_view ADVERTISED_FEATURES[] = {"generated_invoice_pdfs",
                                                           "offers",
                                                           "company_logo",
                                                           "loan_documents",
                                                           "employee_directory",
                                                           "employee_contracts",
                                                           "acquisition_register",
                                                           "afa_reference_database",
                                                           "afa_baugewerbe_database",
                                                           "structured_depreciation",
                                                           "gwg_immediate_depreciation",
                                                           "depreciation_preview",
                                                           "annual_closing_draft",
                                                           "gwg_annual_pool",
                                                           "business_calculations",
                                                           "annual_closing_finalization",
                                                           "bwa_report",
                                                           "employee_payroll_identifiers",
                                                           "employee_time_tracking",
                                                           "employee_updates",
                                                           "account_registration"};

class RouteTable {
  public:
    // Adds `route`; throws std::logic_error for an entry that breaks the rules above: an unknown
    // method or feature, a pattern outside /api/ or with a misplaced "<id>", a body limit that
    // does not fit the method, no handler, or a path that a route already there matches too.
    void add(Route route);

    // The route of `method` that matches `path` with its segment count; else an id route whose
    // text around the id `path` has (its segment count differs); nullptr when none matches.
    const Route* match(std::string_view method, std::string_view path) const;

    // The features of ADVERTISED_FEATURES that at least one route provides, in that order.
    std::vector<std::string_view> features() const;

    // Every route in the order it was added.
    const std::vector<Route>& routes() const { return routes_; }

  private:
    std::vector<Route> routes_;
};

// Every area's registration function; build_route_table() calls them all.
void register_config_routes(RouteTable& table);
void register_users_routes(RouteTable& table);
void register_bookkeeping_routes(RouteTable& table);
void register_offers_routes(RouteTable& table);
void register_documents_routes(RouteTable& table);
void register_personnel_routes(RouteTable& table);
void register_assets_routes(RouteTable& table);
void register_closing_routes(RouteTable& table);
void register_reports_routes(RouteTable& table);
void register_exchange_routes(RouteTable& table);
void register_bookings_routes(RouteTable& table);
void register_bank_routes(RouteTable& table);
void register_taxes_routes(RouteTable& table);
void register_e_invoice_routes(RouteTable& table);
void register_tax_routes(RouteTable& table);
void register_open_items_routes(RouteTable& table);

// The table with every area's routes.
RouteTable build_route_table();

}  // namespace kontavia
