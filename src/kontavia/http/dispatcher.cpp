/*
 * Takes one request from its parsed head to a finished response. handle() first refuses what can
 * be judged from the head alone, then dispatch() serves a static file or finds the route, reads
 * the JSON body and settles the session, and run() fills in the path id and query defaults before
 * it calls the handler. Exceptions thrown on the way from dispatch() on become JSON error answers
 * in _handle_api_error. The state of a request lives in a Call local to handle(), so the const
 * dispatcher keeps none of it.
 */
#include "kontavia/http/dispatcher.h"

#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"
#include "kontavia/http/request_target.h"
#include "kontavia/http/session.h"
#include "kontavia/http/static_files.h"
#include "kontavia/storage/repository.h"

#include <iostream>

namespace kontavia {
namespace {

constexpr const char* UNKNOWN_ENDPOINT = "API-Endpunkt nicht gefunden.";
constexpr const char* MALFORMED_LENGTH = "Ungültige Anfragegröße.";
constexpr const char* FOREIGN_SITE = "Anfrage von einer fremden Seite abgelehnt.";
constexpr int FORBIDDEN_STATUS = 403;

// The methods that change data and so must not be sent by a foreign web page.
bool changes_data(std::string_view method) {
    return method == "POST" || method == "PUT" || method == "DELETE";
}

// POST and DELETE test the session before they look at the path; GET and PUT answer an unknown
// path without one.
bool session_before_lookup(std::string_view method) {
    return method == "POST" || method == "DELETE";
}

}  // namespace

// Borrows the head and the body source, so it must not outlive the handle() call that made it.
struct Dispatcher::Call {
    const RequestHead& head;
    BodySource& body;
    ApiRequest request;
    bool body_consumed = false;
};

Dispatcher::Dispatcher(AccountingRepository& repository, RouteTable routes,
                       std::filesystem::path static_directory, OwnSite site)
    : repository_(repository), routes_(std::move(routes)), site_(std::move(site)) {
    std::error_code error;
    // weakly_canonical resolves symbolic links and ".." even when the end of the path does not
    // exist. If it fails, the plain absolute path is used.
    static_directory_ =
        std::filesystem::weakly_canonical(std::filesystem::absolute(static_directory), error);
    if (error) static_directory_ = std::filesystem::absolute(static_directory);
}

HandledRequest Dispatcher::handle(const RequestHead& head, BodySource& body) const {
    Call call{head, body, {}, false};
    RequestTarget target = split_target(head.target);
    call.request.method = head.method;
    call.request.path = std::move(target.path);
    call.request.query = std::move(target.query);
    call.request.cookie_header = head.header("Cookie").value_or("");

    HandledRequest result;
    if (!is_routed_method(head.method)) {
        result.response = error_page(501);
        return result;
    }
    if (head.has_faulty_framing()) {
        result.response = send_json(boost::json::object{{"error", MALFORMED_LENGTH}}, 400);
        // Faulty framing leaves it unclear where this request ends, so no further request can be
        // read from the connection.
        result.response.close_connection = true;
        return result;
    }
    // Tested before dispatch, so a refused request reaches no handler and its body stays unread.
    if (changes_data(head.method) &&
        !site_.accepts_origin(head.header("Origin"), head.header("Host"))) {
        result.response = send_json(boost::json::object{{"error", FOREIGN_SITE}}, FORBIDDEN_STATUS);
        return result;
    }
    try {
        result.response = dispatch(call);
    } catch (...) {
        result.response = _handle_api_error(std::current_exception());
    }
    // Copied after a failure too: a request can fail after its body was read, for example on
    // invalid JSON. The flag survives because call is declared outside the try block.
    result.body_consumed = call.body_consumed;
    return result;
}

ApiResponse Dispatcher::dispatch(Call& call) const {
    const std::string& method = call.request.method;
    const std::string& path = call.request.path;
    // Decided before the route table is asked, so a GET route outside "/api/" would not be
    // reached. The path "/api" without the final slash also counts as a static file.
    if (method == "GET" && !path.starts_with("/api/")) return serve_static(static_directory_, path);
    const Route* route = routes_.match(method, path);
    // The body is read before the session is tested, so a malformed body is answered with 400 even
    // without a session. An unknown path has no limit of its own and gets the standard one.
    if (method_reads_body(method)) {
        call.request.body =
            read_json(call, route != nullptr ? route->body_limit_bytes() : STANDARD_BODY_LIMIT);
    }
    if (route != nullptr && route->access == Access::PUBLIC) return run(call, *route);
    // An unknown path is reported only after this test for POST and DELETE, whereas GET and PUT
    // reach the 404 below without a session.
    if (session_before_lookup(method)) {
        call.request.user = _require_session_user(repository_, call.request);
    }
    if (route == nullptr) throw InvoiceNotFoundError(UNKNOWN_ENDPOINT);
    // Skipped when the session was already resolved above.
    if (!call.request.user) call.request.user = _require_session_user(repository_, call.request);
    return run(call, *route);
}

ApiResponse Dispatcher::run(Call& call, const Route& route) const {
    if (route.has_id()) {
        auto id = route.id_in(call.request.path);
        if (!id) throw InvoiceNotFoundError(UNKNOWN_ENDPOINT);
        call.request.path_id = std::move(*id);
    }
    for (const QueryDefault& fallback : route.query_defaults) {
        // An empty value counts as absent, so "?year=" gets the default just as a missing name
        // does.
        if (call.request.query_value(fallback.name)) continue;
        call.request.query[std::string(fallback.name)] =
            fallback.current_year ? std::to_string(local_year(repository_.clock().now()))
                                  : std::string(fallback.value);
    }
    return route.handler(RouteContext{repository_, call.request, routes_});
}

boost::json::object Dispatcher::read_json(Call& call, std::size_t limit) const {
    // A missing header is read as "0" and then refused as an empty body.
    const auto length = parse_content_length(call.head.header("Content-Length").value_or("0"));
    if (!length) throw AccountingError(MALFORMED_LENGTH);
    // The sign is tested first, so the cast sees only positive numbers. A length equal to the
    // limit is still accepted, and nothing is read before this check.
    if (*length <= 0 || static_cast<unsigned long long>(*length) > limit) {
        throw AccountingError("Die Anfrage ist leer oder zu groß.");
    }
    const auto bytes = call.body.read_exactly(static_cast<std::size_t>(*length));
    if (!bytes) throw AccountingError("Die Anfrage enthält kein gültiges JSON.");
    // Set before parsing, because the bytes are gone from the source even if they turn out to be
    // no JSON. After a failed read it stays false.
    call.body_consumed = true;
    auto value = parse_json_text(*bytes);
    if (!value) throw AccountingError("Die Anfrage enthält kein gültiges JSON.");
    if (!value->is_object()) throw AccountingError("Es wird ein JSON-Objekt erwartet.");
    return std::move(value->get_object());
}

ApiResponse _handle_api_error(std::exception_ptr failure) {
    auto error_answer = [](const std::exception& error, int status) {
        return send_json(boost::json::object{{"error", error.what()}}, status);
    };
    // Rethrowing lets the handlers choose the status by type. The first match wins, so
    // AccountingError has to follow the specific errors, or it would catch those derived from it,
    // and std::exception has to follow them all.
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
    } catch (const UnreadableFileError& error) {
        return error_answer(error, 422);
    } catch (const AccountingError& error) {
        return error_answer(error, 400);
    } catch (const std::exception& error) {
        // One write per line, so that lines of concurrent connections never interleave.
        std::cerr << ("Interner Fehler: " + describe_failure(error) + "\n") << std::flush;
    } catch (...) {
        std::cerr << "Interner Fehler: unbekannte Ausnahme\n" << std::flush;
    }
    // Reached only by the last two handlers: the details go to the error log, and the client gets
    // this general text.
    return send_json(boost::json::object{{"error", "Interner Serverfehler."}}, 500);
}

}  // namespace kontavia
