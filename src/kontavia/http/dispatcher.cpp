#include "kontavia/http/dispatcher.h"

#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"
#include "kontavia/http/request_target.h"
#include "kontavia/http/session.h"
#include "kontavia/http/static_files.h"
#include "kontavia/shell/version.h"
#include "kontavia/storage/repository.h"

#include <array>
#include <charconv>
#include <iostream>

namespace kontavia {
namespace {

constexpr const char* UNKNOWN_ENDPOINT = "API-Endpunkt nicht gefunden.";
constexpr int SCHEMA_VERSION = 23;

struct ExactRoute {
    std::string_view path;
    std::string_view key;
};

struct IdRoute {
    std::string_view prefix;
    std::string_view suffix;
    std::size_t segments;
    std::string_view key;
};

// GET exact matches in index order; each requires a user.
constexpr std::array<ExactRoute, 25> GET_EXACT = {{
    {"/api/profile", "GET /api/profile"},
    {"/api/profile/logo", "GET /api/profile/logo"},
    {"/api/users", "GET /api/users"},
    {"/api/employees", "GET /api/employees"},
    {"/api/time-entries", "GET /api/time-entries"},
    {"/api/acquisitions", "GET /api/acquisitions"},
    {"/api/gwg-pools", "GET /api/gwg-pools"},
    {"/api/afa-assets", "GET /api/afa-assets"},
    {"/api/accounts", "GET /api/accounts"},
    {"/api/partners", "GET /api/partners"},
    {"/api/invoices", "GET /api/invoices"},
    {"/api/invoices/next-number", "GET /api/invoices/next-number"},
    {"/api/offers/next-number", "GET /api/offers/next-number"},
    {"/api/offers", "GET /api/offers"},
    {"/api/journal", "GET /api/journal"},
    {"/api/trial-balance", "GET /api/trial-balance"},
    {"/api/annual-closing", "GET /api/annual-closing"},
    {"/api/annual-closing.pdf", "GET /api/annual-closing.pdf"},
    {"/api/bwa", "GET /api/bwa"},
    {"/api/bwa.pdf", "GET /api/bwa.pdf"},
    {"/api/profit-loss", "GET /api/profit-loss"},
    {"/api/calculations", "GET /api/calculations"},
    {"/api/dashboard-statistics", "GET /api/dashboard-statistics"},
    {"/api/loan-documents", "GET /api/loan-documents"},
    {"/api/data-export.csv", "GET /api/data-export.csv"},
}};
constexpr ExactRoute GET_EXPORT_PDF = {"/api/data-export.pdf", "GET /api/data-export.pdf"};

constexpr std::array<IdRoute, 5> GET_ID_ROUTES = {{
    {"/api/invoice-documents/", "", 3, "GET /api/invoice-documents/<id>"},
    {"/api/loan-documents/", "/file", 4, "GET /api/loan-documents/<id>/file"},
    {"/api/employees/", "/contract", 4, "GET /api/employees/<id>/contract"},
    {"/api/invoices/", "/pdf", 4, "GET /api/invoices/<id>/pdf"},
    {"/api/offers/", "/pdf", 4, "GET /api/offers/<id>/pdf"},
}};

// POST routes after the session test, in index order: exact paths and two id routes.
struct PostRoute {
    std::string_view path;    // exact path, or the prefix of an id route
    std::string_view suffix;  // empty for exact paths
    std::string_view key;
};
constexpr std::array<PostRoute, 20> POST_USER_ROUTES = {{
    {"/api/annual-closing/finalize", "", "POST /api/annual-closing/finalize"},
    {"/api/profile/logo", "", "POST /api/profile/logo"},
    {"/api/users", "", "POST /api/users"},
    {"/api/employees", "", "POST /api/employees"},
    {"/api/time-entries", "", "POST /api/time-entries"},
    {"/api/acquisitions", "", "POST /api/acquisitions"},
    {"/api/acquisitions/depreciation-preview", "", "POST /api/acquisitions/depreciation-preview"},
    {"/api/gwg-pools/preview", "", "POST /api/gwg-pools/preview"},
    {"/api/gwg-pools", "", "POST /api/gwg-pools"},
    {"/api/invoice-documents", "", "POST /api/invoice-documents"},
    {"/api/loan-documents", "", "POST /api/loan-documents"},
    {"/api/invoices/preview", "", "POST /api/invoices/preview"},
    {"/api/partners", "", "POST /api/partners"},
    {"/api/partners/", "/projects", "POST /api/partners/<id>/projects"},
    {"/api/invoices", "", "POST /api/invoices"},
    {"/api/data-import/preview", "", "POST /api/data-import/preview"},
    {"/api/data-import/commit", "", "POST /api/data-import/commit"},
    {"/api/offers/preview", "", "POST /api/offers/preview"},
    {"/api/offers", "", "POST /api/offers"},
    {"/api/invoices/", "/pay", "POST /api/invoices/<id>/pay"},
}};

constexpr std::array<std::string_view, 6> LARGE_POST_PATHS = {
    "/api/employees",       "/api/profile/logo",        "/api/loan-documents",
    "/api/invoice-documents", "/api/data-import/commit", "/api/data-import/preview"};

// Query defaults applied before the call: routes whose `year` defaults to the current year and
// routes whose `invoice_type` defaults to "all".
constexpr std::array<std::string_view, 5> YEAR_DEFAULT_ROUTES = {
    "GET /api/annual-closing", "GET /api/annual-closing.pdf", "GET /api/bwa", "GET /api/bwa.pdf",
    "GET /api/calculations"};
constexpr std::array<std::string_view, 2> INVOICE_TYPE_DEFAULT_ROUTES = {
    "GET /api/data-export.csv", "GET /api/data-export.pdf"};

bool starts_with(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
    for (auto item : list) {
        if (item == value) return true;
    }
    return false;
}

// Python-like reading of a Content-Length value: blanks around it, an optional sign, digits.
std::optional<long long> parse_content_length(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 18) {
        // More than 18 digits is far above any limit: still an integer, just too large.
        for (char c : text) {
            if (c < '0' || c > '9') return std::nullopt;
        }
        if (text.empty()) return std::nullopt;
        return negative ? -1 : static_cast<long long>(LARGE_BODY_LIMIT) + 1;
    }
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

struct Dispatcher::Call {
    const RequestHead& head;
    BodySource& body;
    ApiRequest request;
    bool body_consumed = false;
};

Dispatcher::Dispatcher(AccountingRepository& repository, RouteTable routes,
                       std::filesystem::path static_directory)
    : repository_(repository), routes_(std::move(routes)) {
    std::error_code error;
    static_directory_ = std::filesystem::weakly_canonical(std::filesystem::absolute(static_directory), error);
    if (error) static_directory_ = std::filesystem::absolute(static_directory);
}

std::size_t Dispatcher::body_limit(std::string_view method, std::string_view path) {
    if (method == "POST" && contains(LARGE_POST_PATHS, path)) return LARGE_BODY_LIMIT;
    if (method == "PUT" && starts_with(path, "/api/employees/")) return LARGE_BODY_LIMIT;
    return STANDARD_BODY_LIMIT;
}

DispatchResult Dispatcher::handle(const RequestHead& head, BodySource& body) const {
    Call call{head, body, {}, false};
    RequestTarget target = split_target(head.target);
    call.request.method = head.method;
    call.request.path = std::move(target.path);
    call.request.query = std::move(target.query);
    call.request.cookie_header = head.header("Cookie").value_or("");

    DispatchResult result;
    if (head.method != "GET" && head.method != "POST" && head.method != "PUT" &&
        head.method != "DELETE") {
        result.response = error_page(501);
        return result;
    }
    try {
        if (head.method == "GET") {
            result.response = do_get(call);
        } else if (head.method == "POST") {
            result.response = do_post(call);
        } else if (head.method == "PUT") {
            result.response = do_put(call);
        } else {
            result.response = do_delete(call);
        }
    } catch (...) {
        result.response = _handle_api_error(std::current_exception());
    }
    result.body_consumed = call.body_consumed;
    return result;
}

boost::json::object Dispatcher::read_json(Call& call, std::size_t limit) const {
    const auto length = parse_content_length(call.head.header("Content-Length").value_or("0"));
    if (!length) throw AccountingError("Ungültige Anfragegröße.");
    if (*length <= 0 || static_cast<unsigned long long>(*length) > limit) {
        throw AccountingError("Die Anfrage ist leer oder zu groß.");
    }
    const auto bytes = call.body.read_exactly(static_cast<std::size_t>(*length));
    if (!bytes) throw AccountingError("Die Anfrage enthält kein gültiges JSON.");
    call.body_consumed = true;
    auto value = parse_json_text(*bytes);
    if (!value) throw AccountingError("Die Anfrage enthält kein gültiges JSON.");
    if (!value->is_object()) throw AccountingError("Es wird ein JSON-Objekt erwartet.");
    return std::move(value->get_object());
}

ApiResponse Dispatcher::run_route(Call& call, std::string_view key, bool needs_user) const {
    if (needs_user) call.request.user = _require_user(repository_, call.request);
    const RouteHandler* handler = routes_.find(key);
    if (handler == nullptr) throw InvoiceNotFoundError(UNKNOWN_ENDPOINT);
    if (contains(YEAR_DEFAULT_ROUTES, key) && !call.request.query_value("year")) {
        call.request.query["year"] = std::to_string(local_year(repository_.clock().now()));
    }
    if (contains(INVOICE_TYPE_DEFAULT_ROUTES, key) && !call.request.query_value("invoice_type")) {
        call.request.query["invoice_type"] = "all";
    }
    return (*handler)(RouteContext{repository_, call.request});
}

ApiResponse Dispatcher::run_id_route(Call& call, std::string_view key,
                                     std::size_t segment_count) const {
    // POST has tested the session for every path already.
    if (!call.request.user) call.request.user = _require_user(repository_, call.request);
    const auto segments = path_segments(call.request.path);
    if (segments.size() != segment_count) throw InvoiceNotFoundError(UNKNOWN_ENDPOINT);
    call.request.path_id = segments[2];
    return run_route(call, key, false);
}

ApiResponse Dispatcher::do_get(Call& call) const {
    const std::string& path = call.request.path;
    if (path == "/api/auth/status") return run_route(call, "GET /api/auth/status", false);
    if (path == "/api/config") return config();
    if (!starts_with(path, "/api/")) return serve_static(static_directory_, path);
    for (const auto& route : GET_EXACT) {
        if (path == route.path) return run_route(call, route.key, true);
    }
    if (path == GET_EXPORT_PDF.path) return run_route(call, GET_EXPORT_PDF.key, true);
    for (const auto& route : GET_ID_ROUTES) {
        if (starts_with(path, route.prefix) && std::string_view(path).ends_with(route.suffix)) {
            return run_id_route(call, route.key, route.segments);
        }
    }
    throw InvoiceNotFoundError(UNKNOWN_ENDPOINT);
}

ApiResponse Dispatcher::do_post(Call& call) const {
    const std::string& path = call.request.path;
    call.request.body = read_json(call, body_limit("POST", path));
    if (path == "/api/auth/setup") return run_route(call, "POST /api/auth/setup", false);
    if (path == "/api/auth/register") return run_route(call, "POST /api/auth/register", false);
    if (path == "/api/auth/login") return run_route(call, "POST /api/auth/login", false);
    if (path == "/api/auth/logout") return run_route(call, "POST /api/auth/logout", false);
    call.request.user = _require_user(repository_, call.request);
    for (const auto& route : POST_USER_ROUTES) {
        if (route.suffix.empty()) {
            if (path == route.path) return run_route(call, route.key, false);
        } else if (starts_with(path, route.path) && std::string_view(path).ends_with(route.suffix)) {
            return run_id_route(call, route.key, 4);
        }
    }
    throw InvoiceNotFoundError(UNKNOWN_ENDPOINT);
}

ApiResponse Dispatcher::do_put(Call& call) const {
    const std::string& path = call.request.path;
    call.request.body = read_json(call, body_limit("PUT", path));
    if (path == "/api/profile") return run_route(call, "PUT /api/profile", true);
    if (starts_with(path, "/api/employees/")) return run_id_route(call, "PUT /api/employees/<id>", 3);
    throw InvoiceNotFoundError(UNKNOWN_ENDPOINT);
}

ApiResponse Dispatcher::do_delete(Call& call) const {
    const std::string& path = call.request.path;
    call.request.user = _require_user(repository_, call.request);
    if (path == "/api/profile/logo") return run_route(call, "DELETE /api/profile/logo", false);
    if (starts_with(path, "/api/invoice-documents/")) {
        return run_id_route(call, "DELETE /api/invoice-documents/<id>", 3);
    }
    if (starts_with(path, "/api/loan-documents/")) {
        return run_id_route(call, "DELETE /api/loan-documents/<id>", 3);
    }
    throw InvoiceNotFoundError(UNKNOWN_ENDPOINT);
}

ApiResponse Dispatcher::config() const {
    boost::json::object payload;
    payload["app_version"] = APP_VERSION;
    payload["tax_rates"] = boost::json::array{0, 7, 19};
    payload["currency"] = "EUR";
    payload["schema"] = SCHEMA_VERSION;
    payload["features"] = boost::json::array{
        "generated_invoice_pdfs",      "offers",
        "company_logo",                "loan_documents",
        "employee_directory",          "employee_contracts",
        "acquisition_register",        "afa_reference_database",
        "afa_baugewerbe_database",     "structured_depreciation",
        "gwg_immediate_depreciation",  "depreciation_preview",
        "annual_closing_draft",        "gwg_annual_pool",
        "business_calculations",       "annual_closing_finalization",
        "bwa_report",                  "employee_payroll_identifiers",
        "employee_time_tracking",      "employee_updates",
        "account_registration"};
    return send_json(payload);
}

ApiResponse _handle_api_error(std::exception_ptr failure) {
    auto error_answer = [](const std::exception& error, int status) {
        return send_json(boost::json::object{{"error", error.what()}}, status);
    };
    try {
        std::rethrow_exception(failure);
    } catch (const AuthenticationError& error) {
        return error_answer(error, 401);
    } catch (const DuplicateInvoiceError& error) {
        return error_answer(error, 409);
    } catch (const DuplicatePaymentError& error) {
        return error_answer(error, 409);
    } catch (const InvoiceNotFoundError& error) {
        return error_answer(error, 404);
    } catch (const AccountingError& error) {
        return error_answer(error, 400);
    } catch (const std::exception& error) {
        // One write per line, so that lines of concurrent connections never interleave.
        std::cerr << ("Interner Fehler: " + describe_failure(error) + "\n") << std::flush;
    } catch (...) {
        std::cerr << "Interner Fehler: unbekannte Ausnahme\n" << std::flush;
    }
    return send_json(boost::json::object{{"error", "Interner Serverfehler."}}, 500);
}

}  // namespace kontavia
