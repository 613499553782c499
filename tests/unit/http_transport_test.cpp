// The HTTP/1.1 transport: parsing request heads and Content-Length values, writing responses and
// the error page, the console log, and the connection loop against a real server: persistent
// connections, unread bodies, the idle time-out, and clients that vanish or stay silent.
#include "kontavia/http/api.h"
#include "kontavia/http/transport/http_message.h"
#include "kontavia/http/transport/listener.h"
#include "kontavia/http/transport/request_log.h"
#include "support/test_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace kontavia::testing {
namespace {

using ::testing::HasSubstr;

TEST(RequestHead, ParsesRequestLineAndHeaders) {
    const auto head = parse_request_head(
        "POST /api/partners?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8000\r\ncontent-length:  12 \t\r\n"
        "Cookie: a=1\r\nCookie: b=2\r\nX-Leer:");
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->method, "POST");
    EXPECT_EQ(head->target, "/api/partners?x=1");
    EXPECT_EQ(head->version, "HTTP/1.1");
    EXPECT_EQ(head->request_line, "POST /api/partners?x=1 HTTP/1.1");
    EXPECT_EQ(head->header("Content-Length"), "12");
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

TEST(ContentLength, IsADecimalIntegerWithBlanksAndOptionalSign) {
    constexpr long long LARGEST = std::numeric_limits<long long>::max();
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {"2", 2},
        {" \t12 ", 12},
        {"+2", 2},
        {"-2", -2},
        {"007", 7},
        {"15000001", 15000001},
        {"99999999999999999999999", LARGEST},
        {"-99999999999999999999999", -LARGEST},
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
        EXPECT_THAT(serialize_response(page, "d"), HasSubstr("\r\nConnection: close\r\n\r\n"));
    }
    EXPECT_THAT(error_page(431).body, HasSubstr("Request Header Fields Too Large"));
    EXPECT_THAT(error_page(431).body, HasSubstr("Der Kopf der Anfrage ist zu groß."));
    EXPECT_THAT(http_date_now(),
                ::testing::MatchesRegex("[A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} "
                                        "[0-9]{2}:[0-9]{2}:[0-9]{2} GMT"));
}

TEST(ConsoleLog, EscapesControlCharactersAndStampsEachLine) {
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
    EchoListener()
        : listener_("127.0.0.1", 0, ConnectionSettings{echo, RequestLog(false)}),
          serving_([this] { listener_.serve(false); }) {}
    ~EchoListener() {
        listener_.stop();
        serving_.join();
    }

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

    ConnectionListener listener_;
    std::thread serving_;
};

TEST(HttpTransport, TheHandlerDecidesWhetherTheBodyIsReadAndAnUnreadOneEndsTheConnection) {
    EchoListener server;
    const std::string answer = server.exchange(
        "POST /read HTTP/1.1\r\nContent-Length: 4\r\n\r\nabcd"
        "POST /skip HTTP/1.1\r\nContent-Length: 37\r\n\r\n"
        "GET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n");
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
    const std::string huge = server.raw_exchange("GET / HTTP/1.1\r\nX: " + std::string(70000, 'a') + "\r\n\r\n");
    EXPECT_TRUE(huge.starts_with("HTTP/1.1 431 ")) << huge.substr(0, 40);
    // The server still answers afterwards.
    EXPECT_EQ(server.get("/api/config").status, 200);
}

TEST(HttpTransport, PersistentConnectionsServeSeveralRequests) {
    TestServer server;
    const std::string two = "GET /api/config HTTP/1.1\r\nHost: x\r\n\r\n"
                            "POST /api/unknown HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}"
                            "GET /api/config HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const std::string answer = server.raw_exchange(two);
    EXPECT_EQ(answer.find("HTTP/1.1 200 OK"), 0u);
    const std::size_t second = answer.find("HTTP/1.1 401 Unauthorized");
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(answer.find("HTTP/1.1 200 OK", second), std::string::npos);
}

TEST(HttpTransport, UnreadBodyIsNeverTakenForTheNextRequest) {
    TestServer server;
    // A GET with a body: the body is not read, and the connection ends after the answer, so the
    // smuggled second request is never answered.
    const std::string smuggled = "GET /api/unknown HTTP/1.1\r\nHost: x\r\nContent-Length: 37\r\n\r\n"
                                 "GET /api/config HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string answer = server.raw_exchange(smuggled);
    EXPECT_EQ(answer.find("HTTP/1.1 404"), 0u);
    EXPECT_EQ(answer.find("app_version"), std::string::npos);

    // A body in transfer coding: only Content-Length bytes of it are read, so whatever follows
    // may still belong to it and is never answered as a request of its own.
    const std::string chunked = "POST /api/auth/logout HTTP/1.1\r\nHost: x\r\n"
                                "Transfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n{}"
                                "GET /api/config HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string chunked_answer = server.raw_exchange(chunked);
    EXPECT_EQ(chunked_answer.find("HTTP/1.1 200"), 0u) << chunked_answer;
    EXPECT_NE(chunked_answer.find("Connection: close"), std::string::npos);
    EXPECT_EQ(chunked_answer.find("app_version"), std::string::npos);
}

TEST(HttpTransport, RequestHeadsMustArriveWithinTheIdleTimeout) {
    namespace asio = boost::asio;
    using namespace std::chrono_literals;
    constexpr auto IDLE = 500ms;
    constexpr auto TRICKLE_PAUSE = 100ms;
    TestServer server(DEFAULT_TEST_TIME, IDLE);
    asio::io_context io;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"),
                                           static_cast<unsigned short>(server.port()));
    struct Trickled {
        bool closed_while_sending = false;
        std::string answer;  // what arrived before the server closed; "timeout" when it did not
    };
    // Sends `parts` one after another with a pause between them, then waits up to two seconds
    // for the answer.
    auto trickle = [&](const std::vector<std::string>& parts) {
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
    const Trickled idle = trickle({"GET /api/config HTTP/1.1\r\nHost: x\r\n\r\n"});
    EXPECT_EQ(idle.answer.find("HTTP/1.1 200 OK"), 0u) << idle.answer;

    // A slow body is no slow head: each part of it arrives within the time-out.
    std::vector<std::string> slow_body = {
        "POST /api/auth/logout HTTP/1.1\r\nHost: x\r\nContent-Length: 8\r\n\r\n"};
    for (const char c : std::string("{    }\r\n")) slow_body.emplace_back(1, c);
    const Trickled body = trickle(slow_body);
    EXPECT_FALSE(body.closed_while_sending);
    EXPECT_EQ(body.answer.find("HTTP/1.1 200 OK"), 0u) << body.answer;
}

TEST(HttpTransport, VanishingAndSilentClientsDoNotDisturbOthers) {
    namespace asio = boost::asio;
    TestServer server;
    std::ofstream(server.data_dir() / "static" / "big.js") << std::string(8 * 1024 * 1024, 'x');
    asio::io_context io;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"),
                                           static_cast<unsigned short>(server.port()));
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
        asio::write(socket, asio::buffer(std::string("GET /big.js HTTP/1.1\r\nHost: x\r\n\r\n")));
        socket.set_option(asio::socket_base::linger(true, 0));
        socket.close();
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(server.get("/api/config").status, 200);
    EXPECT_EQ(server.get("/big.js").body.size(), 8u * 1024 * 1024);
}

}  // namespace
}  // namespace kontavia::testing
