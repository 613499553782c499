// The dispatcher: takes one parsed request head, decides by method and path which route answers,
// applies the route's access rule (public, user) and body limit, reads the JSON body through a
// BodySource only where the route reads one, calls the route's handler and maps every failure to
// one JSON error answer. It never touches sockets: the connection loop hands it a BodySource.
//
//   Dispatcher dispatcher(repository, build_route_table(), static_directory);
//   DispatchResult result = dispatcher.handle(head, body_source);
//
// Safe for concurrent use: it holds only references to shared read-only state and the repository.
#pragma once

#include "kontavia/http/api.h"
#include "kontavia/http/http_message.h"
#include "kontavia/http/route_table.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace kontavia {

class AccountingRepository;

inline constexpr std::size_t STANDARD_BODY_LIMIT = 1000000;
inline constexpr std::size_t LARGE_BODY_LIMIT = 15000000;

// Where the request body comes from: the connection (or a string in tests).
class BodySource {
public:
    virtual ~BodySource() = default;
    // Exactly `count` bytes, or nullopt when the client ended the stream first.
    virtual std::optional<std::string> read_exactly(std::size_t count) = 0;
};

struct DispatchResult {
    ApiResponse response;
    // True when the announced body was read completely (so the connection may go on).
    bool body_consumed = false;
};

class Dispatcher {
public:
    Dispatcher(AccountingRepository& repository, RouteTable routes,
               std::filesystem::path static_directory);

    DispatchResult handle(const RequestHead& head, BodySource& body) const;

    // The body limit of a POST or PUT to `path`.
    static std::size_t body_limit(std::string_view method, std::string_view path);

private:
    struct Call;
    ApiResponse do_get(Call& call) const;
    ApiResponse do_post(Call& call) const;
    ApiResponse do_put(Call& call) const;
    ApiResponse do_delete(Call& call) const;

    ApiResponse run_route(Call& call, std::string_view key, bool needs_user) const;
    ApiResponse run_id_route(Call& call, std::string_view key, std::size_t segment_count) const;
    boost::json::object read_json(Call& call, std::size_t limit) const;
    ApiResponse config() const;

    AccountingRepository& repository_;
    RouteTable routes_;
    std::filesystem::path static_directory_;
};

// The JSON error answer for a failure, in the order AuthenticationError 401, the duplicates 409,
// InvoiceNotFoundError 404, other AccountingError 400, anything else 500 "Interner Serverfehler."
// (with the line "Interner Fehler: <kind>: <message>" on standard error).
ApiResponse _handle_api_error(std::exception_ptr failure);

}  // namespace kontavia
