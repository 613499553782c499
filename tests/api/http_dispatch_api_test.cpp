// The HTTP layer against the real server: body reading, access before routing, error pages,
// static files and the configuration route.
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <fstream>

using kontavia::testing::TestServer;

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
        {std::string(65, '[') + std::string(65, ']'), {}, R"({"error": "Die Anfrage enthält kein gültiges JSON."})"},
    };
    for (const auto& c : cases) {
        const auto answer = server.request("POST", "/api/auth/logout", c.body, c.headers);
        EXPECT_EQ(answer.status, 400) << c.body;
        EXPECT_EQ(answer.body, c.expected) << c.body;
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
