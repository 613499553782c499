// The HTTP/1.1 transport: parsing request heads and Content-Length values, writing responses and
// the error page, the console log, and the connection loop against a real server: persistent
// connections, unread bodies, the idle time-out, and clients that vanish or stay silent.
#include "kontavia/http/api.h"
#include "kontavia/http/transport/http_message.h"
#include "kontavia/http/transport/listener.h"
#include "kontavia/http/transport/own_site.h"
#include "kontavia/http/transport/request_log.h"
#include "support/test_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace kontavia::testing {
namespace {

using ::testing::HasSubstr;

// Tests the transport from the inside out: first the pure functions on text, then the connection
// loop over real sockets. Raw bytes become a RequestHead, which decides on persistence and body
// framing; a handler answers and reports whether it consumed the body, and the loop then either
// parses the next request from the same connection or closes it. EchoListener isolates that loop
// with a tiny handler, while TestServer runs the application's own routes behind it. Many socket
// tests send several requests in one go, because bytes left over from one request are what the
// next would be parsed from.
TEST(RequestHead, ParsesRequestLineAndHeaders) {
    // The text has no closing blank line, as the parser takes the head alone. It also shows that
    // blanks around a value are trimmed, "  12 \t" becoming "12".
    const auto head = parse_request_head(
        "POST /api/partners?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8000\r\ncontent-length:  12 \t\r\n"
        "Cookie: a=1\r\nCookie: b=2\r\nX-Leer:");
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->method, "POST");
    EXPECT_EQ(head->target, "/api/partners?x=1");
    EXPECT_EQ(head->version, "HTTP/1.1");
    EXPECT_EQ(head->request_line, "POST /api/partners?x=1 HTTP/1.1");
    EXPECT_EQ(head->header("Content-Length"), "12");
    // Of repeated headers, header() returns the first; names match in any case. A header with an
    // empty value is present and gives "", while a missing one gives nullopt.
    EXPECT_EQ(head->header("COOKIE"), "a=1");
    EXPECT_EQ(head->header("x-leer"), "");
    EXPECT_EQ(head->header("Connection"), std::nullopt);
    EXPECT_TRUE(head->keep_alive());
    EXPECT_TRUE(head->announces_body());
}

TEST(RequestHead, DecidesKeepAliveAndBodyFromHeaders) {
    struct Case {
        const char* head;
        bool keep_alive;
        bool announces_body;
    };
    // HTTP/1.1 stays open unless told to close, HTTP/1.0 closes unless told to stay, and the
    // option is matched in any case. An unreadable length such as "abc" counts as announcing a
    // body: the server cannot tell how many bytes follow, so it must not take them for a new
    // request.
    const Case cases[] = {
        {"GET / HTTP/1.1", true, false},
        {"GET / HTTP/1.1\r\nConnection: Close", false, false},
        {"GET / HTTP/1.0", false, false},
        {"GET / HTTP/1.0\r\nConnection: Keep-Alive", true, false},
        {"GET / HTTP/1.1\r\nContent-Length: 0", true, false},
        {"GET / HTTP/1.1\r\nContent-Length: 5", true, true},
        {"GET / HTTP/1.1\r\nContent-Length: abc", true, true},
        {"GET / HTTP/1.1\r\nTransfer-Encoding: chunked", true, true},
    };
    for (const auto& c : cases) {
        const auto head = parse_request_head(c.head);
        ASSERT_TRUE(head.has_value()) << c.head;
        EXPECT_EQ(head->keep_alive(), c.keep_alive) << c.head;
        EXPECT_EQ(head->announces_body(), c.announces_body) << c.head;
    }
}

TEST(RequestHead, BodyFramedInTwoWaysConflicts) {
    const std::pair<const char*, bool> cases[] = {
        {"POST / HTTP/1.1\r\nContent-Length: 5", false},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 5", false},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: +05", true},
        {"POST / HTTP/1.1\r\nContent-Length: +36", true},
        {"POST / HTTP/1.1\r\nContent-Length: 00036", true},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6", true},
        {"POST / HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 40", true},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: abc", true},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked", false},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked", true},
        {"POST / HTTP/1.1\r\ntransfer-encoding: identity\r\nContent-Length: 0", true},
    };
    for (const auto& [text, conflicting] : cases) {
        const auto head = parse_request_head(text);
        ASSERT_TRUE(head.has_value()) << text;
        EXPECT_EQ(head->has_faulty_framing(), conflicting) << text;
    }
    // A second length hidden behind a first of 0 still announces a body.
    EXPECT_TRUE(parse_request_head("GET / HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 9")
                    ->announces_body());
}

TEST(OwnSite, AcceptsOnlyItsOwnHostsAndOriginsWhileOnLoopback) {
    const OwnSite loopback("127.0.0.1", 8000, true);
    const std::pair<std::optional<std::string>, bool> hosts[] = {
        {std::nullopt, true},          {"127.0.0.1", true},
        {"127.0.0.1:8000", true},      {"localhost", true},
        {"LocalHost:8000", true},      {"[::1]", true},
        {"[::1]:8000", true},          {"attacker.example:8000", false},
        {"attacker.example", false},   {"127.0.0.1:9000", false},
        {"127.0.0.1.nip.io:8000", false}, {"localhost.attacker.example", false},
        {"", false},                   {"[::1", false},
        {"[::1]x", false},             {"127.0.0.1:", false},
    };
    for (const auto& [host, accepted] : hosts) {
        EXPECT_EQ(loopback.accepts_host(host), accepted) << host.value_or("(none)");
    }
    const std::pair<std::optional<std::string>, bool> origins[] = {
        {std::nullopt, true},
        {"http://127.0.0.1:8000", true},
        {"http://localhost:8000", true},
        {"HTTP://LOCALHOST:8000", true},
        {"http://[::1]:8000", true},
        {"http://attacker.example:8000", false},
        {"http://127.0.0.1:9000", false},
        {"http://127.0.0.1", false},
        {"https://127.0.0.1:8000", false},
        {"null", false},
        {"", false},
    };
    for (const auto& [origin, accepted] : origins) {
        EXPECT_EQ(loopback.accepts_origin(origin), accepted) << origin.value_or("(none)");
    }

    // The bound host is one of the site's names; on port 80 an origin leaves the port out.
    const OwnSite other_loopback("127.0.0.2", 80, true);
    EXPECT_TRUE(other_loopback.accepts_host("127.0.0.2:80"));
    EXPECT_TRUE(other_loopback.accepts_origin("http://127.0.0.2"));
    EXPECT_TRUE(other_loopback.accepts_origin("http://localhost:80"));

    // Bound to every interface, Host is not checked; origins still are.
    const OwnSite everywhere("0.0.0.0", 8000, false);
    EXPECT_TRUE(everywhere.accepts_host("buero-pc.fritz.box:8000"));
    EXPECT_FALSE(everywhere.accepts_origin("http://attacker.example:8000"));

    // In an office network the page may come from the name and port its request went to; every
    // other origin is foreign as before, and on loopback the Host never vouches for an origin.
    struct OfficeCase {
        const char* origin;
        std::optional<std::string> host;
        bool accepted;
    };
    const OfficeCase office[] = {
        {"http://192.168.1.20:8000", "192.168.1.20:8000", true},
        {"http://Buero-PC.fritz.box:8000", "buero-pc.FRITZ.box:8000", true},
        {"http://buero-pc", "buero-pc:80", true},
        {"http://buero-pc:80", "buero-pc", true},
        {"http://[fe80::1]:8000", "[fe80::1]:8000", true},
        {"http://localhost:8000", "192.168.1.20:8000", true},
        {"http://192.168.1.20:8001", "192.168.1.20:8000", false},
        {"http://192.168.1.20", "192.168.1.20:8000", false},
        {"https://192.168.1.20:8000", "192.168.1.20:8000", false},
        {"http://192.168.1.21:8000", "192.168.1.20:8000", false},
        {"http://attacker.example:8000", "192.168.1.20:8000", false},
        {"http://192.168.1.20:8000", std::nullopt, false},
        {"http://:8000", ":8000", false},
        {"null", "null", false},
        {"http://192.168.1.20:8000/", "192.168.1.20:8000", false},
    };
    for (const auto& c : office) {
        EXPECT_EQ(everywhere.accepts_origin(c.origin, c.host), c.accepted)
            << c.origin << " / " << c.host.value_or("(none)");
    }
    EXPECT_FALSE(loopback.accepts_origin("http://attacker.example:8000",
                                         std::string("attacker.example:8000")));
    EXPECT_TRUE(loopback.loopback_only());
    EXPECT_FALSE(everywhere.loopback_only());
    EXPECT_TRUE(everywhere.accepts_origin("http://127.0.0.1:8000"));
}

TEST(RequestHead, RefusesMalformedOrOversizedHeads) {
    std::string many_headers = "GET / HTTP/1.1";
    for (std::size_t i = 0; i <= MAX_HEADER_COUNT; ++i)
        many_headers += "\r\nX-" + std::to_string(i) + ": 1";
    const std::string cases[] = {
        "",
        "GET /",
        "GET  HTTP/1.1",
        "GET / HTTP/2.0",
        "GET / http/1.1",
        "GET / HTTP/1.1 extra",
        "G(T / HTTP/1.1",
        "GET /a\x01 HTTP/1.1",
        "GET /a\x7f HTTP/1.1",
        "GET / HTTP/1.1\r\nOhne Doppelpunkt",
        "GET / HTTP/1.1\r\n: leer",
        "GET / HTTP/1.1\r\nX Name: 1",
        "GET / HTTP/1.1\r\nHost: a\r\n folded: b",
        "GET / HTTP/1.1\r\nHost: a\r\nHost: b",
        "GET / HTTP/1.1\r\nHost: a\r\nhost: a",
        std::string("GET / HTTP/1.1\r\nX-Wert: a") + '\0' + "b",
        "GET / HTTP/1.1\r\nX-Wert: a\rb",
        "GET / HTTP/1.1\r\nX-Wert: a\nTransfer-Encoding: chunked",
        "GET /" + std::string(MAX_REQUEST_LINE_BYTES, 'a') + " HTTP/1.1",
        "GET / HTTP/1.1\r\nX-Lang: " + std::string(MAX_REQUEST_LINE_BYTES, 'a'),
        many_headers,
        "GET / HTTP/1.1\r\nX: " + std::string(MAX_REQUEST_HEAD_BYTES, 'a'),
    };
    for (const auto& text : cases) {
        EXPECT_EQ(parse_request_head(text), std::nullopt) << text.substr(0, 60);
    }

    std::string allowed = "GET / HTTP/1.1";
    for (std::size_t i = 0; i < MAX_HEADER_COUNT; ++i)
        allowed += "\r\nX-" + std::to_string(i) + ": 1";
    EXPECT_TRUE(parse_request_head(allowed).has_value());
}

TEST(ContentLength, IsAPlainDecimalIntegerWithBlanksAround) {
    constexpr long long LARGEST = std::numeric_limits<long long>::max();
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {"2", 2},
        {" \t12 ", 12},
        {"0", 0},
        {"15000001", 15000001},
        {"99999999999999999999999", LARGEST},
        {"+2", std::nullopt},
        {"-2", std::nullopt},
        {"007", std::nullopt},
        {"00", std::nullopt},
        {"-99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"- 2", std::nullopt},
        {"2.0", std::nullopt},
        {"0x2", std::nullopt},
        {"1e1", std::nullopt},
        {"1_000", std::nullopt},
        {"2, 2", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse_content_length(text), expected) << "Content-Length: " << text;
    }
}

TEST(HttpMessage, SerializesStatusHeadersInOrderAndByteLength) {
    // The date is passed in, which makes the whole text predictable. Content-Length counts bytes:
    // the body has 18 characters, but "ü" takes two bytes, hence 19. Additional headers such as
    // Set-Cookie follow the fixed ones, and no Connection header appears because the response does
    // not ask to close.
    ApiResponse response = send_json(boost::json::object{{"name", "Müller"}}, 201,
                                     {{"Set-Cookie", "kontavia_session=abc"}});
    EXPECT_EQ(
        serialize_response(response, "Sun, 06 Nov 1994 08:49:37 GMT"),
        "HTTP/1.1 201 Created\r\nServer: Kontavia/0.1.1\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
        "Content-Type: application/json; charset=utf-8\r\nContent-Length: 19\r\n"
        "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
        "Set-Cookie: kontavia_session=abc\r\n\r\n{\"name\": \"Müller\"}");
}

TEST(HttpMessage, ErrorPageNamesStatusAndClosesTheConnection) {
    for (const auto& [status, reason] : {std::pair{403, "Forbidden"}, std::pair{404, "Not Found"},
                                         std::pair{501, "Not Implemented"}}) {
        const ApiResponse page = error_page(status);
        EXPECT_EQ(page.status, status);
        EXPECT_EQ(page.content_type, "text/html;charset=utf-8");
        EXPECT_TRUE(page.close_connection);
        EXPECT_THAT(page.body, HasSubstr(std::to_string(status)));
        EXPECT_THAT(page.body, HasSubstr(reason));
        // Connection: close comes from the close_connection flag and is written as the last
        // header, directly before the blank line.
        EXPECT_THAT(serialize_response(page, "d"), HasSubstr("\r\nConnection: close\r\n\r\n"));
    }
    EXPECT_THAT(error_page(431).body, HasSubstr("Request Header Fields Too Large"));
    EXPECT_THAT(error_page(431).body, HasSubstr("Der Kopf der Anfrage ist zu groß."));
    // The current time cannot be compared with a fixed text, so only its form is checked:
    // two-digit day, English names and GMT.
    EXPECT_THAT(http_date_now(),
                ::testing::MatchesRegex("[A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} "
                                        "[0-9]{2}:[0-9]{2}:[0-9]{2} GMT"));
}

TEST(ConsoleLog, EscapesControlCharactersAndStampsEachLine) {
    // Escapes go by code point: the C1 controls U+0080 to U+009F take two bytes in UTF-8 but
    // become a single "\x85". U+00A0, the first character after that range, stays. The second
    // message needs its length of 5 because it contains a zero byte.
    const std::pair<std::string, std::string> cases[] = {
        {"\"GET /api/config HTTP/1.1\" 200 -", "\"GET /api/config HTTP/1.1\" 200 -"},
        {std::string("a\0b\x1f\x7f", 5), "a\\x00b\\x1f\\x7f"},
        {"\x1b[31mrot\r\n", "\\x1b[31mrot\\x0d\\x0a"},
        {"C1 \xC2\x85 \xC2\x9F, but \xC2\xA0 and äöü stay",
         "C1 \\x85 \\x9f, but \xC2\xA0 and äöü stay"},
    };
    for (const auto& [message, expected] : cases) {
        EXPECT_EQ(escape_control_characters(message), expected) << message;
    }

    ::testing::internal::CaptureStdout();
    // The newline inside the message is escaped and the log adds its own, so a message cannot
    // start a second line. The pattern must match everything captured, which also shows that the
    // log created with false printed nothing.
    RequestLog(true).log_message("code 404, message Not Found\n");
    RequestLog(false).log_message("nie");
    const std::string stamp = "\\[[0-3][0-9]/(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)/"
                              "20[0-9]{2} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\] ";
    EXPECT_THAT(::testing::internal::GetCapturedStdout(),
                ::testing::MatchesRegex(stamp + "code 404, message Not Found\\\\x0a\n"));
}

// A listener on a free port whose handler answers with the request target and reads the body
// only when the target says "/read".
class EchoListener {
  public:
    // Port 0 lets the system pick a free port, which port() then reports. serve() runs on its own
    // thread so that the test can act as the client.
    EchoListener()
        : listener_("127.0.0.1", 0, ConnectionSettings{echo, RequestLog(false)}),
          serving_([this] { listener_.serve(false); }) {}
    // stop() must come before join(), which waits for serve() to return; a thread still joinable
    // at its destruction would terminate the program.
    ~EchoListener() {
        listener_.stop();
        serving_.join();
    }

    // Sends everything at once, ends the sending side and collects all answers until the server
    // closes. The half-close tells the server that no further request comes; without it, a
    // persistent connection would keep the read loop waiting.
    std::string exchange(const std::string& bytes) {
        namespace asio = boost::asio;
        asio::io_context io;
        asio::ip::tcp::socket socket(io);
        socket.connect(
            {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(listener_.port())});
        asio::write(socket, asio::buffer(bytes));
        socket.shutdown(asio::ip::tcp::socket::shutdown_send);
        std::string answer;
        char chunk[4096];
        boost::system::error_code error;
        while (const std::size_t count = socket.read_some(asio::buffer(chunk), error)) {
            answer.append(chunk, count);
        }
        return answer;
    }

  private:
    // body_consumed reports whether the announced bytes have left the stream. It stays untouched
    // for targets other than "/read", and on a body that cannot be read in full it is false while
    // the answer shows "?".
    static HandledRequest echo(const RequestHead& head, BodySource& body) {
        HandledRequest result;
        result.response.content_type = "text/plain";
        result.response.body = head.target;
        if (head.target == "/read") {
            const auto length = parse_content_length(head.header("Content-Length").value_or("0"));
            const auto bytes = body.read_exactly(static_cast<std::size_t>(length.value_or(0)));
            result.response.body += ":" + bytes.value_or("?");
            result.body_consumed = bytes.has_value();
        }
        return result;
    }

    // Members are constructed in this order, so the listener exists before the thread that uses it
    // starts. Swapping the two would let the thread run on an unconstructed listener.
    ConnectionListener listener_;
    std::thread serving_;
};

// The "code" line stands before the error page only; an answer of the handler that merely ends the
// connection is logged with its request line alone.
TEST(HttpTransport, TheCodeLineIsLoggedBeforeErrorPagesOnly) {
    // Both answers end the connection with an error status, so neither the status nor the closing
    // can be what triggers the "code" line; only the one built by error_page does.
    const RequestHandler handler = [](const RequestHead& head, BodySource&) {
        HandledRequest result;
        if (head.target == "/page") {
            result.response = error_page(404);
        } else {
            result.response = send_json(boost::json::object{{"error", "x"}}, 400);
            result.response.close_connection = true;
        }
        return result;
    };
    ::testing::internal::CaptureStdout();
    {
        ConnectionListener listener("127.0.0.1", 0, ConnectionSettings{handler, RequestLog(true)});
        std::thread serving([&] { listener.serve(false); });
        for (const std::string target : {"/closing", "/page"}) {
            namespace asio = boost::asio;
            asio::io_context io;
            asio::ip::tcp::socket socket(io);
            socket.connect({asio::ip::make_address("127.0.0.1"),
                            static_cast<unsigned short>(listener.port())});
            asio::write(socket, asio::buffer("GET " + target + " HTTP/1.1\r\n\r\n"));
            char chunk[4096];
            boost::system::error_code error;
            // Reading until the server closes makes sure that the answer is finished before the
            // next request or stop().
            while (socket.read_some(asio::buffer(chunk), error) > 0) {
            }
        }
        listener.stop();
        serving.join();
    }
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("\"GET /closing HTTP/1.1\" 400 -")) << log;
    EXPECT_THAT(log, ::testing::Not(HasSubstr("code 400"))) << log;
    const std::size_t code = log.find("code 404, message Not Found");
    ASSERT_NE(code, std::string::npos) << log;
    // Positions in the captured text stand for the order of writing: the "code" line has to begin
    // before the request line of the same answer.
    EXPECT_LT(code, log.find("\"GET /page HTTP/1.1\" 404 -")) << log;
}

TEST(HttpTransport, TheHandlerDecidesWhetherTheBodyIsReadAndAnUnreadOneEndsTheConnection) {
    EchoListener server;
    // The 43 bytes announced for "/skip" are exactly the "/smuggled" request behind it. The
    // handler leaves them unread, so if the connection went on, they would be parsed as a request
    // and echoed. "/read" consumes its 4 bytes, which is why "/skip" is answered on the same
    // connection.
    const std::string answer = server.exchange(
        "POST /read HTTP/1.1\r\nContent-Length: 4\r\n\r\nabcd"
        "POST /skip HTTP/1.1\r\nContent-Length: 43\r\n\r\n"
        "GET /smuggled HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_NE(answer.find("\r\n\r\n/read:abcd"), std::string::npos) << answer;
    EXPECT_NE(answer.find("Connection: close\r\n\r\n/skip"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("/smuggled"), std::string::npos) << answer;
}

TEST(HttpTransport, MethodsWithoutHandlerAndBrokenRequestsGetTheErrorPage) {
    TestServer server;
    for (const std::string method : {"HEAD", "OPTIONS", "PATCH"}) {
        const auto answer = server.request(method, "/api/config");
        EXPECT_EQ(answer.status, 501) << method;
        EXPECT_EQ(answer.header("Content-Type"), "text/html;charset=utf-8");
        EXPECT_EQ(answer.header("Connection"), "close");
    }
    const std::string garbage = server.raw_exchange("NONSENSE\r\n\r\n");
    EXPECT_TRUE(garbage.starts_with("HTTP/1.1 400 ")) << garbage;
    // Two Host headers, or a header value with a bare LF or CR in it: the error page, and the
    // request after it on the same connection is never answered.
    for (const std::string head :
         {"GET /api/config HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: attacker.example\r\n\r\n",
          "GET /api/config HTTP/1.1\r\nX-Wert: a\nContent-Length: 5\r\n\r\n",
          "GET /api/config HTTP/1.1\r\nX-Wert: a\rb\r\n\r\n"}) {
        const std::string answer =
            server.raw_exchange(head + "GET /api/config HTTP/1.1\r\n\r\n");
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 ")) << answer;
        EXPECT_THAT(answer, HasSubstr("Connection: close\r\n"));
        EXPECT_EQ(answer.find("app_version"), std::string::npos) << answer;
    }
    const std::string huge = server.raw_exchange("GET / HTTP/1.1\r\nX: " + std::string(70000, 'a') + "\r\n\r\n");
    EXPECT_TRUE(huge.starts_with("HTTP/1.1 431 ")) << huge.substr(0, 40);
    // The server still answers afterwards.
    EXPECT_EQ(server.get("/api/config").status, 200);
}

TEST(HttpTransport, PersistentConnectionsServeSeveralRequests) {
    TestServer server;
    // The middle request is refused with 401, yet its two body bytes must be taken off the stream,
    // or the third request would begin with "{}" and fail to parse.
    const std::string two =
        "GET /api/config HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        "POST /api/unknown HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}"
        "GET /api/config HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const std::string answer = server.raw_exchange(two);
    EXPECT_EQ(answer.find("HTTP/1.1 200 OK"), 0u);
    const std::size_t second = answer.find("HTTP/1.1 401 Unauthorized");
    ASSERT_NE(second, std::string::npos);
    // Searching from the 401 onwards proves the order: this 200 cannot be the first answer.
    EXPECT_NE(answer.find("HTTP/1.1 200 OK", second), std::string::npos);
}

TEST(HttpTransport, UnreadBodyIsNeverTakenForTheNextRequest) {
    TestServer server;
    // A GET with a body: the body is not read, and the connection ends after the answer, so the
    // smuggled second request is never answered.
    const std::string smuggled =
        "GET /api/unknown HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 45\r\n\r\n"
        "GET /api/config HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // The announced 45 bytes are just the length of the second request. "app_version" serves as
    // the mark of a config answer, so its absence shows that those bytes were not handled as a
    // request.
    const std::string answer = server.raw_exchange(smuggled);
    EXPECT_EQ(answer.find("HTTP/1.1 404"), 0u);
    EXPECT_EQ(answer.find("app_version"), std::string::npos);

    // A body in transfer coding is never read as such (only Content-Length bytes of it would
    // be), so whatever follows may still belong to it and is never answered as a request.
    const std::string chunked = "POST /api/auth/logout HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"
                                "GET /api/config HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const std::string chunked_answer = server.raw_exchange(chunked);
    EXPECT_EQ(chunked_answer.find("HTTP/1.1 400"), 0u) << chunked_answer;
    EXPECT_NE(chunked_answer.find("Connection: close"), std::string::npos);
    EXPECT_EQ(chunked_answer.find("app_version"), std::string::npos);
}

TEST(HttpTransport, BodyLengthsThatDisagreeAreRefusedAndEndTheConnection) {
    TestServer server;
    const std::string smuggled = "GET /api/config HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // In each head one reading leaves the GET appended below as a request of its own, and the
    // other does not. With "{}" and lengths 2 and 53, the first ends right before the GET, while
    // the second reaches past its 45 bytes. Picking either length would be a guess, so the server
    // refuses.
    const std::string heads[] = {
        "POST /api/auth/logout HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n"
        "Content-Length: 53\r\n\r\n{}",
        "GET /api/unknown HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n"
        "Content-Length: 51\r\n\r\n",
        "POST /api/auth/logout HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n"
        "Transfer-Encoding: chunked\r\n\r\n{}",
    };
    for (const std::string& head : heads) {
        const std::string answer = server.raw_exchange(head + smuggled);
        EXPECT_EQ(answer.find("HTTP/1.1 400 Bad Request"), 0u) << answer;
        EXPECT_THAT(answer, HasSubstr("Connection: close\r\n"));
        // This refusal is the API's JSON error, not the HTML page, but it closes the connection
        // all the same.
        EXPECT_THAT(answer, HasSubstr(R"({"error": "Ungültige Anfragegröße."})"));
        EXPECT_EQ(answer.find("app_version"), std::string::npos) << answer;
    }
}

TEST(HttpTransport, ForeignHostNamesGetTheForbiddenPage) {
    TestServer server;
    const std::string port = std::to_string(server.port());
    // The server's port is chosen at run time, so it is put into the Host values here. The 200
    // rows show that loopback names and a request without Host still pass.
    const std::pair<std::string, int> cases[] = {
        {"Host: attacker.example:" + port + "\r\n", 403},
        {"Host: 127.0.0.1.attacker.example\r\n", 403},
        {"Host: localhost:" + port + "\r\n", 200},
        {"Host: [::1]:" + port + "\r\n", 200},
        {"", 200},
    };
    for (const auto& [host, status] : cases) {
        const std::string answer = server.raw_exchange("GET /api/config HTTP/1.1\r\n" + host +
                                                       "Connection: close\r\n\r\n");
        EXPECT_EQ(answer.find("HTTP/1.1 " + std::to_string(status)), 0u) << host << answer;
        if (status == 403) {
            EXPECT_THAT(answer, HasSubstr("Content-Type: text/html;charset=utf-8\r\n"));
            EXPECT_THAT(answer, HasSubstr("Connection: close\r\n"));
            EXPECT_EQ(answer.find("app_version"), std::string::npos);
        }
    }
}

// Reads what the server sends on `socket` until it closes the connection or `wait` passes
// without a byte; `closed` tells which.
struct Received {
    std::string bytes;
    bool closed = false;
};
Received receive(boost::asio::ip::tcp::socket& socket, std::chrono::milliseconds wait) {
    Received received;
    char chunk[4096];
    while (true) {
        pollfd entry{socket.native_handle(), POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(wait.count())) <= 0) break;
        const ssize_t count = ::recv(socket.native_handle(), chunk, sizeof chunk, 0);
        if (count <= 0) {
            received.closed = true;
            break;
        }
        received.bytes.append(chunk, static_cast<std::size_t>(count));
    }
    return received;
}

// At the cap, the connection that has waited longest for request bytes is closed to make room:
// clients that send their heads slowly cannot keep a newcomer out, and the others go on.
TEST(HttpTransport, AtTheCapTheSlowestWaitingConnectionMakesRoom) {
    namespace asio = boost::asio;
    using namespace std::chrono_literals;
    constexpr std::size_t CAP = 2;
    TestServer server(DEFAULT_TEST_TIME, std::nullopt, CAP);
    asio::io_context io;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"),
                                           static_cast<unsigned short>(server.port()));
    std::vector<asio::ip::tcp::socket> slow;
    for (std::size_t i = 0; i < CAP; ++i) {
        slow.emplace_back(io);
        slow.back().connect(endpoint);
        asio::write(slow.back(), asio::buffer(std::string("GET /api/con")));
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(server.get("/api/config").status, 200);
    const Received oldest = receive(slow.front(), 2000ms);
    EXPECT_TRUE(oldest.closed);
    EXPECT_EQ(oldest.bytes, "");
    // The younger one is still served.
    const std::string rest = "fig HTTP/1.1\r\nConnection: close\r\n\r\n";
    asio::write(slow.back(), asio::buffer(rest));
    const Received younger = receive(slow.back(), 2000ms);
    EXPECT_EQ(younger.bytes.find("HTTP/1.1 200 OK"), 0u) << younger.bytes;
}

// Connections that are being answered are never closed to make room: when every place holds
// one, a further connection gets the busy page, and a place that ends is free again.
TEST(HttpTransport, ConnectionsBeyondTheCapGetTheBusyPage) {
    namespace asio = boost::asio;
    constexpr std::size_t CAP = 2;
    TestServer server(DEFAULT_TEST_TIME, std::nullopt, CAP);
    // Far more than the socket buffers hold, so that the server is still writing it.
    std::ofstream(server.data_dir() / "static" / "big.js") << std::string(64 * 1024 * 1024, 'x');
    asio::io_context io;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"),
                                           static_cast<unsigned short>(server.port()));
    // Clients that asked for the large file and read only its first bytes.
    std::vector<asio::ip::tcp::socket> held;
    for (std::size_t i = 0; i < CAP; ++i) {
        held.emplace_back(io);
        held.back().connect(endpoint);
        asio::write(held.back(),
                    asio::buffer(std::string("GET /big.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")));
        char chunk[16];
        asio::read(held.back(), asio::buffer(chunk));
    }

    const HttpResult refused = server.get("/api/config");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.header("Content-Type"), "text/html;charset=utf-8");
    EXPECT_EQ(refused.header("Connection"), "close");
    EXPECT_THAT(refused.body, HasSubstr("Service Unavailable"));

    // Once a held connection ends, its place is free again.
    held.front().set_option(asio::socket_base::linger(true, 0));
    held.front().close();
    int status = 0;
    for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
        status = server.get("/api/config").status;
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, 200);
    held.back().set_option(asio::socket_base::linger(true, 0));
}

TEST(HttpTransport, RequestHeadsAndBodiesMustArriveWithinTheirTimeouts) {
    namespace asio = boost::asio;
    using namespace std::chrono_literals;
    constexpr auto IDLE = 500ms;
    constexpr auto TRICKLE_PAUSE = 100ms;
    TestServer server(DEFAULT_TEST_TIME, IDLE, std::nullopt, IDLE);
    asio::io_context io;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"),
                                           static_cast<unsigned short>(server.port()));
    struct Trickled {
        bool closed_while_sending = false;
        std::string answer;  // what arrived before the server closed; "timeout" when it did not
    };
    // Sends `parts` one after another with a pause between them (with `then_end_sending`, ends
    // the client's side after the last one), then waits up to two seconds for the answer.
    auto trickle = [&](const std::vector<std::string>& parts, bool then_end_sending = false) {
        asio::ip::tcp::socket socket(io);
        socket.connect(endpoint);
        const timeval wait{2, 0};
        ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        Trickled result;
        boost::system::error_code error;
        for (const auto& part : parts) {
            asio::write(socket, asio::buffer(part), error);
            if (error) result.closed_while_sending = true;
            std::this_thread::sleep_for(TRICKLE_PAUSE);
        }
        if (then_end_sending) socket.shutdown(asio::ip::tcp::socket::shutdown_send, error);
        char chunk[4096];
        while (true) {
            const std::size_t count = socket.read_some(asio::buffer(chunk), error);
            if (error == asio::error::would_block || error == asio::error::try_again) {
                result.answer = "timeout";
                break;
            }
            if (error || count == 0) break;
            result.answer.append(chunk, count);
        }
        return result;
    };

    // Header lines trickling in more often than the time-out, but the head not complete within
    // it: the server ends the connection while the client still sends, without an answer.
    std::vector<std::string> slow_head = {"GET /api/config HTTP/1.1\r\n"};
    for (int i = 0; i < 10; ++i) slow_head.push_back("X-" + std::to_string(i) + ": 1\r\n");
    slow_head.push_back("\r\n");
    const Trickled head = trickle(slow_head);
    EXPECT_TRUE(head.closed_while_sending);
    EXPECT_EQ(head.answer, "");

    // An answered request, then silence: the idle keep-alive connection is closed.
    const Trickled idle = trickle({"GET /api/config HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"});
    EXPECT_EQ(idle.answer.find("HTTP/1.1 200 OK"), 0u) << idle.answer;

    // The whole body has a time-out of its own: one that arrives in parts within it is read, one
    // that trickles in for longer is refused, however often its bytes come.
    const std::string logout_head =
        "POST /api/auth/logout HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 8\r\n\r\n";
    const Trickled quick_body = trickle({logout_head, "{   ", " }\r\n"}, true);
    EXPECT_EQ(quick_body.answer.find("HTTP/1.1 200 OK"), 0u) << quick_body.answer;

    std::vector<std::string> slow_body = {logout_head};
    for (const char c : std::string("{    }\r\n")) slow_body.emplace_back(1, c);
    const Trickled body = trickle(slow_body, true);
    EXPECT_EQ(body.answer.find("HTTP/1.1 400 Bad Request"), 0u) << body.answer;
    EXPECT_THAT(body.answer, HasSubstr("Connection: close"));
}

// A head has a short deadline of its own from its first byte, apart from the keep-alive idle
// time: a connection may stay silent for longer than that deadline, but a head sent one byte at
// a time is cut off when the deadline has passed, however steadily its bytes come.
TEST(HttpTransport, AHeadSentByteByByteMeetsItsOwnDeadline) {
    namespace asio = boost::asio;
    using namespace std::chrono_literals;
    constexpr auto HEAD_DEADLINE = 400ms;
    TestServer server(DEFAULT_TEST_TIME, std::nullopt, std::nullopt, HEAD_DEADLINE);
    asio::io_context io;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"),
                                           static_cast<unsigned short>(server.port()));

    asio::ip::tcp::socket trickling(io);
    trickling.connect(endpoint);
    const std::string head = "GET /api/config HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const auto started = std::chrono::steady_clock::now();
    bool cut_off = false;
    for (const char c : head) {
        boost::system::error_code error;
        asio::write(trickling, asio::buffer(&c, 1), error);
        if (error) {
            cut_off = true;
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    const Received answer = receive(trickling, 2000ms);
    EXPECT_TRUE(cut_off || answer.closed);
    EXPECT_EQ(answer.bytes, "") << answer.bytes;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 50ms * head.size() + 2500ms);

    // Silence for longer than the head's deadline, then a head sent at once: served.
    asio::ip::tcp::socket patient(io);
    patient.connect(endpoint);
    std::this_thread::sleep_for(2 * HEAD_DEADLINE);
    asio::write(patient, asio::buffer(head));
    const Received served = receive(patient, 2000ms);
    EXPECT_EQ(served.bytes.find("HTTP/1.1 200 OK"), 0u) << served.bytes;
}

// When serving ends, every connection is ended and its thread has returned before serve() does:
// an idle connection is closed at once instead of after its idle time, and a request that is
// being answered is finished first, so that no connection thread outlives the server.
TEST(HttpTransport, ServingEndsOnlyAfterEveryConnectionThreadHasEnded) {
    namespace asio = boost::asio;
    using namespace std::chrono_literals;
    std::atomic<bool> answering{false};
    std::atomic<bool> answered{false};
    const RequestHandler slow = [&](const RequestHead&, BodySource&) {
        answering = true;
        std::this_thread::sleep_for(300ms);
        answered = true;
        HandledRequest result;
        result.response.content_type = "text/plain";
        result.response.body = "fertig";
        return result;
    };
    ConnectionListener listener("127.0.0.1", 0, ConnectionSettings{slow, RequestLog(false)});
    std::thread serving([&] { listener.serve(false); });
    asio::io_context io;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"),
                                           static_cast<unsigned short>(listener.port()));
    asio::ip::tcp::socket idle(io);
    idle.connect(endpoint);
    asio::ip::tcp::socket busy(io);
    busy.connect(endpoint);
    asio::write(busy, asio::buffer(std::string("GET /langsam HTTP/1.1\r\n\r\n")));
    while (!answering) std::this_thread::sleep_for(5ms);

    const auto stopping = std::chrono::steady_clock::now();
    listener.stop();
    serving.join();
    EXPECT_TRUE(answered);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
    EXPECT_TRUE(receive(idle, 2000ms).closed);
}

TEST(HttpTransport, VanishingAndSilentClientsDoNotDisturbOthers) {
    namespace asio = boost::asio;
    TestServer server;
    // Eight MiB is more than socket buffers usually hold, so the server is likely to be still
    // writing when a client vanishes.
    std::ofstream(server.data_dir() / "static" / "big.js") << std::string(8 * 1024 * 1024, 'x');
    asio::io_context io;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"),
                                           static_cast<unsigned short>(server.port()));
    // The vector keeps these sockets open until the test ends, so all 20 unfinished requests are
    // pending while the later ones are served.
    std::vector<asio::ip::tcp::socket> silent;
    for (int i = 0; i < 20; ++i) {
        // Clients that connect and send half a request head, then stay silent.
        silent.emplace_back(io);
        silent.back().connect(endpoint);
        asio::write(silent.back(), asio::buffer(std::string("GET /api/con")));
    }
    for (int i = 0; i < 20; ++i) {
        // Clients that ask for a large file and vanish before reading the answer.
        asio::ip::tcp::socket socket(io);
        socket.connect(endpoint);
        asio::write(socket,
                    asio::buffer(std::string("GET /big.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")));
        // Lingering for zero seconds makes close() reset the connection instead of ending it in
        // the normal way, so the server meets an error while answering.
        socket.set_option(asio::socket_base::linger(true, 0));
        socket.close();
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(server.get("/api/config").status, 200);
    // The full size shows that the aborted transfers did not harm later ones of the same file.
    EXPECT_EQ(server.get("/big.js").body.size(), 8u * 1024 * 1024);
}

}  // namespace
}  // namespace kontavia::testing
