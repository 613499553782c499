// The HTTP layer against the real server: body reading, access before routing, error pages,
// static files and the configuration route.
#include "kontavia/http/dispatcher.h"
#include "kontavia/http/route_index.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <fstream>
#include <thread>

using kontavia::testing::TestServer;
namespace kt = kontavia;

namespace {

const std::string EMPTY_OR_TOO_LARGE = R"({"error": "Die Anfrage ist leer oder zu groß."})";
const std::string NOT_FOUND = R"({"error": "API-Endpunkt nicht gefunden."})";
const std::string LOGIN_FIRST = R"({"error": "Bitte zuerst anmelden."})";

}  // namespace

TEST(HttpDispatch, ConfigAnswersByteForByte) {
    TestServer server;
    const auto answer = server.get("/api/config");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body,
              R"({"app_version": "0.1.1", "tax_rates": [0, 7, 19], "currency": "EUR", "schema": 23, )"
              R"("features": ["generated_invoice_pdfs", "offers", "company_logo", "loan_documents", )"
              R"("employee_directory", "employee_contracts", "acquisition_register", )"
              R"("afa_reference_database", "afa_baugewerbe_database", "structured_depreciation", )"
              R"("gwg_immediate_depreciation", "depreciation_preview", "annual_closing_draft", )"
              R"("gwg_annual_pool", "business_calculations", "annual_closing_finalization", )"
              R"("bwa_report", "employee_payroll_identifiers", "employee_time_tracking", )"
              R"("employee_updates", "account_registration"]})");
    ASSERT_GE(answer.header_list.size(), 6u);
    EXPECT_EQ(answer.header_list[0].first, "Server");
    EXPECT_EQ(answer.header_list[1].first, "Date");
    EXPECT_EQ(answer.header_list[2], (std::pair<std::string, std::string>{"Content-Type", "application/json; charset=utf-8"}));
    EXPECT_EQ(answer.header_list[3].first, "Content-Length");
    EXPECT_EQ(answer.header_list[3].second, std::to_string(answer.body.size()));
    EXPECT_EQ(answer.header_list[4], (std::pair<std::string, std::string>{"Cache-Control", "no-store"}));
    EXPECT_EQ(answer.header_list[5], (std::pair<std::string, std::string>{"X-Content-Type-Options", "nosniff"}));
}

TEST(HttpDispatch, BodyIsReadBeforeAnythingElse) {
    TestServer server;
    struct Case {
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", {}, EMPTY_OR_TOO_LARGE},
        {"{}", {{"Content-Length", "abc"}}, R"({"error": "Ungültige Anfragegröße."})"},
        {"{}", {{"Content-Length", "-2"}}, EMPTY_OR_TOO_LARGE},
        {"\xEF\xBB\xBF{}", {}, R"({"error": "Die Anfrage enthält kein gültiges JSON."})"},
        {"{\"a\": \"\xC3\"}", {}, R"({"error": "Die Anfrage enthält kein gültiges JSON."})"},
        {"[1, 2]", {}, R"({"error": "Es wird ein JSON-Objekt erwartet."})"},
        // The client ends its stream before the announced length has arrived.
        {"{}",
         {{"Content-Length", "10"}},
         R"({"error": "Die Anfrage enthält kein gültiges JSON."})"},
        {std::string(65, '[') + std::string(65, ']'), {}, R"({"error": "Die Anfrage enthält kein gültiges JSON."})"},
    };
    for (const auto& c : cases) {
        const auto answer = server.request("POST", "/api/auth/logout", c.body, c.headers);
        EXPECT_EQ(answer.status, 400) << c.body;
        EXPECT_EQ(answer.body, c.expected) << c.body;
    }
}

TEST(HttpDispatch, ContentLengthIsADecimalIntegerWithOptionalSign) {
    TestServer server;
    const std::string invalid = R"({"error": "Ungültige Anfragegröße."})";
    const std::string logged_out = R"({"authenticated": false})";
    const std::pair<std::string, std::string> cases[] = {
        {"+2", logged_out},
        {"002", logged_out},
        {"+02", logged_out},
        {"0", EMPTY_OR_TOO_LARGE},
        {"-0", EMPTY_OR_TOO_LARGE},
        {"+0", EMPTY_OR_TOO_LARGE},
        {"99999999999999999999999", EMPTY_OR_TOO_LARGE},
        {"-99999999999999999999999", EMPTY_OR_TOO_LARGE},
        {"", invalid},
        {"+", invalid},
        {"- 2", invalid},
        {"2.0", invalid},
        {"0x2", invalid},
        {"1e1", invalid},
        {"2, 2", invalid},
    };
    for (const auto& [length, expected] : cases) {
        const auto answer =
            server.request("POST", "/api/auth/logout", "{}", {{"Content-Length", length}});
        EXPECT_EQ(answer.body, expected) << "Content-Length: " << length;
    }
}

TEST(HttpDispatch, BodyLimitsAreCheckedWithoutReadingTheBody) {
    TestServer server;
    // The announced length is refused before any body byte is sent.
    const auto large = server.request("POST", "/api/employees", "", {{"Content-Length", "15000001"}});
    EXPECT_EQ(large.status, 400);
    EXPECT_EQ(large.body, EMPTY_OR_TOO_LARGE);
    EXPECT_EQ(large.header("Connection"), "close");
    const auto standard = server.request("POST", "/api/partners", "", {{"Content-Length", "1000001"}});
    EXPECT_EQ(standard.body, EMPTY_OR_TOO_LARGE);
    // 1000001 bytes are fine for an upload route: the body is read and then the session test runs.
    const std::string padded = "{\"x\": \"" + std::string(1000001 - 9, 'a') + "\"}";
    ASSERT_EQ(padded.size(), 1000001u);
    const auto upload = server.request("POST", "/api/loan-documents", padded);
    EXPECT_EQ(upload.status, 401);
    EXPECT_EQ(upload.body, LOGIN_FIRST);
}

TEST(HttpDispatch, AccessIsTestedBeforeTheRouteIsKnown) {
    TestServer server;
    struct Case {
        std::string method;
        std::string path;
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"POST", "/api/unknown", 401, LOGIN_FIRST},
        {"PUT", "/api/unknown", 404, NOT_FOUND},
        {"DELETE", "/api/unknown", 401, LOGIN_FIRST},
        {"GET", "/api/unknown", 404, NOT_FOUND},
        {"GET", "/api/invoice-documents/", 401, LOGIN_FIRST},
        {"GET", "/api/journal", 401, LOGIN_FIRST},
        {"PUT", "/api/employees/x", 401, LOGIN_FIRST},
    };
    for (const auto& c : cases) {
        const std::string body = c.method == "POST" || c.method == "PUT" ? "{}" : "";
        const auto answer = server.request(c.method, c.path, body);
        EXPECT_EQ(answer.status, c.status) << c.method << " " << c.path;
        EXPECT_EQ(answer.body, c.body) << c.method << " " << c.path;
    }
}

TEST(HttpDispatch, MethodsWithoutHandlerAndBrokenRequestsGetTheErrorPage) {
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

TEST(HttpDispatch, PersistentConnectionsServeSeveralRequests) {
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

TEST(HttpDispatch, UnreadBodyIsNeverTakenForTheNextRequest) {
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

TEST(HttpDispatch, RequestHeadsMustArriveWithinTheIdleTimeout) {
    namespace asio = boost::asio;
    using namespace std::chrono_literals;
    constexpr auto IDLE = 500ms;
    constexpr auto TRICKLE_PAUSE = 100ms;
    TestServer server(kontavia::testing::DEFAULT_TEST_TIME, IDLE);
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

TEST(HttpDispatch, StaticFilesStayInsideTheirFolder) {
    TestServer server;
    const auto folder = server.data_dir() / "static";
    std::ofstream(folder / "index.html") << "<h1>Kontavia</h1>";
    std::ofstream(folder / "logo.png") << "PNG";
    std::filesystem::create_directories(folder / "views");
    std::ofstream(server.data_dir() / "secret.txt") << "geheim";
    std::filesystem::create_symlink(server.data_dir() / "secret.txt", folder / "link.txt");

    const auto index = server.get("/");
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(index.body, "<h1>Kontavia</h1>");
    EXPECT_EQ(index.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(index.header("Cache-Control"), "no-cache");
    EXPECT_EQ(server.get("/logo.png").header("Content-Type"), "image/png; charset=utf-8");
    EXPECT_EQ(server.get("/../secret.txt").status, 403);
    EXPECT_EQ(server.get("/views/../../secret.txt").status, 403);
    EXPECT_EQ(server.get("/link.txt").status, 403);
    EXPECT_EQ(server.get("/views").status, 404);
    EXPECT_EQ(server.get("/missing.js").status, 404);
    const auto api_without_slash = server.get("/api");
    EXPECT_EQ(api_without_slash.status, 404);
    EXPECT_EQ(api_without_slash.header("Content-Type"), "text/html;charset=utf-8");
}

TEST(HttpDispatch, VanishingAndSilentClientsDoNotDisturbOthers) {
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

namespace {

// A request body taken from a string.
class StringBody final : public kt::BodySource {
public:
    explicit StringBody(std::string text) : text_(std::move(text)) {}
    std::optional<std::string> read_exactly(std::size_t count) override {
        if (count > text_.size()) return std::nullopt;
        return text_.substr(0, count);
    }

private:
    std::string text_;
};

// Every route of the index answers with its key, the id it was given and its query values.
kt::RouteTable echo_routes() {
    kt::RouteTable table;
    for (const auto key : kt::ROUTE_KEYS) {
        table.set(key, [key](const kt::RouteContext& context) {
            boost::json::object query;
            for (const auto& [name, value] : context.request.query) query[name] = value;
            return kt::send_json(boost::json::object{{"key", key},
                                                     {"id", context.request.path_id},
                                                     {"query", query}});
        });
    }
    return table;
}

}  // namespace

TEST(HttpDispatch, EveryPathReachesItsRouteWithIdAndQueryDefaults) {
    TestServer server;
    const std::string cookie = server.setup_owner();
    const kt::Dispatcher dispatcher(server.repository(), echo_routes(),
                                    server.data_dir() / "static");
    struct Case {
        std::string method;
        std::string target;
        std::string expected;  // the echo, or the error body
    };
    const auto echo = [](const std::string& key, const std::string& id, const std::string& query) {
        return R"({"key": ")" + key + R"(", "id": ")" + id + R"(", "query": {)" + query + "}}";
    };
    const std::string year_2025 = R"("year": "2025")";
    const std::string all_types = R"("invoice_type": "all")";
    const Case cases[] = {
        {"GET", "/api/profile/logo", echo("GET /api/profile/logo", "", "")},
        {"GET", "/api/invoices/next-number?date=2025-03-01",
         echo("GET /api/invoices/next-number", "", R"("date": "2025-03-01")")},
        {"GET", "/api/offers/next-number", echo("GET /api/offers/next-number", "", "")},
        {"GET", "/api/annual-closing", echo("GET /api/annual-closing", "", year_2025)},
        {"GET", "/api/annual-closing.pdf?year=",
         echo("GET /api/annual-closing.pdf", "", year_2025)},
        {"GET", "/api/bwa?year=2023&year=2024", echo("GET /api/bwa", "", R"("year": "2023")")},
        {"GET", "/api/bwa.pdf", echo("GET /api/bwa.pdf", "", year_2025)},
        {"GET", "/api/calculations#x", echo("GET /api/calculations", "", year_2025)},
        {"GET", "/api/profit-loss", echo("GET /api/profit-loss", "", "")},
        {"GET", "/api/data-export.csv", echo("GET /api/data-export.csv", "", all_types)},
        {"GET", "/api/data-export.pdf?invoice_type=outgoing",
         echo("GET /api/data-export.pdf", "", R"("invoice_type": "outgoing")")},
        {"GET", "/api/invoice-documents/abc/", echo("GET /api/invoice-documents/<id>", "abc", "")},
        {"GET", "/api/invoice-documents//", NOT_FOUND},
        {"GET", "/api/invoice-documents/a/b", NOT_FOUND},
        {"GET", "/api/loan-documents/7/file", echo("GET /api/loan-documents/<id>/file", "7", "")},
        {"GET", "/api/loan-documents/7/x/file", NOT_FOUND},
        {"GET", "/api/loan-documents/7", NOT_FOUND},
        {"GET", "/api/employees/5/contract", echo("GET /api/employees/<id>/contract", "5", "")},
        {"GET", "/api/invoices/9/pdf", echo("GET /api/invoices/<id>/pdf", "9", "")},
        {"GET", "/api/invoices//pdf", echo("GET /api/invoices/<id>/pdf", "", "")},
        {"GET", "/api/invoices/pdf", NOT_FOUND},
        {"GET", "/api/offers/3/pdf", echo("GET /api/offers/<id>/pdf", "3", "")},
        {"GET", "/api/unknown", NOT_FOUND},
        {"POST", "/api/annual-closing/finalize", echo("POST /api/annual-closing/finalize", "", "")},
        {"POST", "/api/invoices/preview", echo("POST /api/invoices/preview", "", "")},
        {"POST", "/api/partners/4/projects", echo("POST /api/partners/<id>/projects", "4", "")},
        {"POST", "/api/partners/projects", NOT_FOUND},
        {"POST", "/api/invoices/4/pay", echo("POST /api/invoices/<id>/pay", "4", "")},
        {"POST", "/api/invoices/4/pay/", NOT_FOUND},  // the suffix is matched on the raw path
        {"POST", "/api/offers/preview", echo("POST /api/offers/preview", "", "")},
        {"POST", "/api/data-import/commit", echo("POST /api/data-import/commit", "", "")},
        {"POST", "/api/unknown", NOT_FOUND},
        {"PUT", "/api/profile", echo("PUT /api/profile", "", "")},
        {"PUT", "/api/employees/5", echo("PUT /api/employees/<id>", "5", "")},
        {"PUT", "/api/employees/5/x", NOT_FOUND},
        {"PUT", "/api/employees/", NOT_FOUND},
        {"DELETE", "/api/profile/logo", echo("DELETE /api/profile/logo", "", "")},
        {"DELETE", "/api/invoice-documents/1", echo("DELETE /api/invoice-documents/<id>", "1", "")},
        {"DELETE", "/api/loan-documents/2", echo("DELETE /api/loan-documents/<id>", "2", "")},
        {"DELETE", "/api/loan-documents/2/file", NOT_FOUND},
        {"DELETE", "/api/invoices/2", NOT_FOUND},
    };
    for (const auto& c : cases) {
        const bool with_body = c.method == "POST" || c.method == "PUT";
        const auto head =
            kt::parse_request_head(c.method + " " + c.target + " HTTP/1.1\r\nCookie: " + cookie +
                                   (with_body ? "\r\nContent-Length: 2" : ""));
        ASSERT_TRUE(head.has_value()) << c.target;
        StringBody body(with_body ? "{}" : "");
        const kt::DispatchResult result = dispatcher.handle(*head, body);
        EXPECT_EQ(result.response.body, c.expected) << c.method << " " << c.target;
        EXPECT_EQ(result.body_consumed, with_body) << c.method << " " << c.target;
    }
}
