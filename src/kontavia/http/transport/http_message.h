// The HTTP/1.1 wire format as the server speaks it: reading a request head and its Content-Length,
// writing a response, the standard error page and the reason phrases. The head is read here, not
// by a general parser, because a malformed Content-Length must reach the JSON layer, which answers
// it with its own German message, and because a body is read only when a route asks for it (see
// connection.h). Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kontavia {

inline constexpr std::size_t MAX_REQUEST_HEAD_BYTES = 65536;
inline constexpr std::size_t MAX_REQUEST_LINE_BYTES = 8192;
inline constexpr std::size_t MAX_HEADER_COUNT = 100;

struct RequestHead {
    std::string method;
    std::string target;
    std::string version;  // "HTTP/1.1" or "HTTP/1.0"
    std::string request_line;
    std::vector<std::pair<std::string, std::string>> headers;

    // The value of the first header with this name (ASCII case ignored), nullopt when absent.
    std::optional<std::string> header(std::string_view name) const;
    // True when the client asks to keep the connection open after this request.
    bool keep_alive() const;
    // True when the request announces a body (a Content-Length other than 0, or
    // Transfer-Encoding).
    bool announces_body() const;
    // True when the head frames its body in a way that readers may disagree on: a
    // Content-Length that is not a plain decimal (parse_content_length), Content-Length headers
    // with different values, or Content-Length together with Transfer-Encoding. Such a request
    // is never served: one reader of it could take another body length than the next, and the
    // rest of the body would then run as a request of its own (request smuggling).
    bool has_faulty_framing() const;
};

// One response as the connection writes it. Route handlers build theirs with the send_*
// functions of http/api.h; the transport builds its error pages itself.
struct ApiResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    // Headers after Content-Type and Content-Length, in order.
    std::vector<std::pair<std::string, std::string>> headers;
    // Ends the connection after this response.
    bool close_connection = false;
    // The HTML error page of error_page(); the console log names its status before it.
    bool is_error_page = false;
};

// Parses the request head (everything before the empty line, without it). nullopt when the head
// is malformed or exceeds the limits, when a header value holds NUL, CR or LF, or when it has
// more than one Host header.
std::optional<RequestHead> parse_request_head(std::string_view head);

// A Content-Length value read as a plain decimal integer: blanks around it allowed, no sign and
// no leading zero ("0" itself aside). nullopt when it is not such an integer; values beyond the
// range of long long saturate (they are far above any body limit either way).
std::optional<long long> parse_content_length(std::string_view text);

// The standard reason phrase of a status ("Not Found").
std::string_view reason_phrase(int status);

// The HTML error page for `status`, with Connection: close.
ApiResponse error_page(int status);

// The response head: status line, Server and Date, Content-Type, Content-Length, the response's
// headers, Connection: close where asked, and the empty line. The body follows it unchanged.
std::string serialize_head(const ApiResponse& response, std::string_view date_header);

// The whole response: the head, then the body.
std::string serialize_response(const ApiResponse& response, std::string_view date_header);

// The current time as an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"). The text belongs to the
// calling thread and holds until its next call.
const std::string& http_date_now();

}  // namespace kontavia
