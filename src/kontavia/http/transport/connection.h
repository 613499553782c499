// The HTTP/1.1 transport: one accepted connection, served request after request until it ends.
//
// Why hand-written on Asio sockets instead of Boost.Beast: a request whose Content-Length is not
// an integer must be answered with the JSON error "Ungültige Anfragegröße.", and a body is read
// only when the route wants it, after its limit was checked against the announced length.
// Beast's parser refuses a malformed Content-Length itself before any handler runs and reads the
// body eagerly, so neither rule could be kept with it. The transport therefore reads the head
// itself (http_message.h) and hands the body to the handler as a BodySource to read on demand.
//
// The connection loop, for each request:
//   1. wait for the first byte of the next head within the idle time-out (the keep-alive time),
//      then for the rest of the head within the request time-out counted from that first byte,
//      however it is spread out (a head that trickles in byte by byte cannot hold the thread
//      longer); a head above MAX_REQUEST_HEAD_BYTES gets the 431 error page, a malformed one
//      the 400 error page, and the connection ends;
//   2. while bound to a loopback address, a Host header that names a foreign site gets the 403
//      error page and the connection ends (own_site.h: DNS rebinding);
//   3. ask the handler for the response; it may read the body through the BodySource, which
//      gives the whole body the request time-out plus a second for every MIN_BODY_BYTES_PER_SECOND
//      bytes it holds;
//   4. write the response; the connection ends after it when the client asked so, when the
//      response says so (error pages), or when an announced body was left unread or came in
//      transfer coding: such bytes must never be taken for a further request. Input the client is
//      still sending is then drained for a short while, so that it receives the answer instead
//      of a connection reset.
// A single write waits at most the idle time-out. Writes never raise SIGPIPE; a
// client that goes away ends only its own connection.
//
// Every response line and error page is written to the console log (request_log.h).
#pragma once

#include "kontavia/http/transport/connection_registry.h"
#include "kontavia/http/transport/http_message.h"
#include "kontavia/http/transport/own_site.h"
#include "kontavia/http/transport/request_log.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kontavia {

// How long a connection may wait for the first byte of its next request (the keep-alive idle
// time), and the longest wait of one write.
inline constexpr std::chrono::milliseconds DEFAULT_IDLE_TIMEOUT = std::chrono::seconds(120);

// How long a request head may take from its first byte to its empty line, and the base of the
// time a body may take from its first byte to its last.
inline constexpr std::chrono::milliseconds DEFAULT_REQUEST_TIMEOUT = std::chrono::seconds(10);

// The slowest body rate that a body's time-out allows for beyond the request time-out, so that a
// large upload over a slow office network still arrives (15 MB: 10 s + 229 s).
inline constexpr std::size_t MIN_BODY_BYTES_PER_SECOND = 65536;

// Connections served at the same time, each on a thread of its own. At the cap the connection
// that has waited longest for request bytes is closed to make room; when every one is being
// answered, a further connection gets the 503 error page (listener.h).
inline constexpr std::size_t MAX_CONNECTIONS = 512;

// Where the request body comes from: the connection (or a string in tests).
class BodySource {
  public:
    virtual ~BodySource() = default;
    // Exactly `count` bytes, or nullopt when the client ended the stream or did not send them
    // within the source's time-out.
    virtual std::optional<std::string> read_exactly(std::size_t count) = 0;
};

// What the request handler gives back for one request.
struct HandledRequest {
    ApiResponse response;
    // True when the announced body was read completely (so the connection may go on).
    bool body_consumed = false;
};

// Answers one request; reads its body from the BodySource only where it wants one. Called from
// every connection thread at once, so it must be safe for concurrent use.
using RequestHandler = std::function<HandledRequest(const RequestHead&, BodySource&)>;

// What every connection of a listener shares. Read-only while connections run.
struct ConnectionSettings {
    RequestHandler handler;
    RequestLog log;
    std::chrono::milliseconds idle_timeout = DEFAULT_IDLE_TIMEOUT;
    std::chrono::milliseconds request_timeout = DEFAULT_REQUEST_TIMEOUT;
    std::size_t max_connections = MAX_CONNECTIONS;
    // The listener fills it in from the address it bound.
    OwnSite site{};
};

// Serves the connection on the socket `descriptor` (which it owns and closes) until it ends.
// Never throws: a failure ends only this connection and is written to standard error. With a
// `slot`, the connection reports to its registry when it waits for request bytes and gives its
// socket back before closing it (connection_registry.h).
void serve_connection(int descriptor, const ConnectionSettings& settings,
                      ConnectionRegistry::Slot* slot = nullptr);

}  // namespace kontavia
