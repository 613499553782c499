// The dispatcher against the real server and against a table of every route: body reading and
// its limits, access before routing, static files, the configuration route with the features of
// the registered routes, and which path reaches which route with which id and query values.
#include "kontavia/core/errors.h"
#include "kontavia/http/dispatcher.h"
#include "kontavia/http/route_table.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string_view>
#include <tuple>
#include <vector>

using kontavia::testing::TestServer;
namespace kt = kontavia;

namespace {

// The expected bodies hold the exact text with its spacing, a space after the colon included,
// because the tests compare strings and do not parse the answer. A change to the JSON writer's
// separators therefore shows up here as well as a change of wording.
const std::string EMPTY_OR_TOO_LARGE = R"({"error": "Die Anfrage ist leer oder zu groß."})";
const std::string NOT_FOUND = R"({"error": "API-Endpunkt nicht gefunden."})";
const std::string LOGIN_FIRST = R"({"error": "Bitte zuerst anmelden."})";

}  // namespace

// The whole body is compared as one string, so key order and separators count as much as the
// values. Raising the version or the schema number, or adding a feature, means editing this text
// too. The features come in the order of ADVERTISED_FEATURES and not in the order in which routes
// are registered: the index further down meets company_logo first, while the answer starts with
// generated_invoice_pdfs.
TEST(HttpDispatch, ConfigAnswersByteForByte) {
    TestServer server;
    const auto answer = server.get("/api/config");
    EXPECT_EQ(answer.status, 200);
    // The features of every route.
    EXPECT_EQ(answer.body,
              R"({"app_version": "0.1.1", "tax_rates": [0, 7, 19], "currency": "EUR", "schema": 29, )"
              R"("features": ["generated_invoice_pdfs", "offers", "company_logo", "loan_documents", )"
              R"("employee_directory", "employee_contracts", "acquisition_register", )"
              R"("afa_reference_database", "afa_baugewerbe_database", "structured_depreciation", )"
              R"("gwg_immediate_depreciation", "depreciation_preview", "annual_closing_draft", )"
              R"("gwg_annual_pool", "business_calculations", "annual_closing_finalization", )"
              R"("bwa_report", )"
              R"("employee_payroll_identifiers", "employee_time_tracking", "employee_updates", )"
              R"("account_registration"]})");
    // This must stop the test when headers are missing, because the lines below index the list
    // directly. They also fix the order in which the headers are sent.
    ASSERT_GE(answer.header_list.size(), 6u);
    // For Server and Date just the name is checked, while the headers with a predictable value are
    // compared in full.
    EXPECT_EQ(answer.header_list[0].first, "Server");
    EXPECT_EQ(answer.header_list[1].first, "Date");
    EXPECT_EQ(answer.header_list[2], (std::pair<std::string, std::string>{"Content-Type", "application/json; charset=utf-8"}));
    EXPECT_EQ(answer.header_list[3].first, "Content-Length");
    // Content-Length counts bytes, which is what size() returns, so the comparison would also hold
    // for a body with umlauts.
    EXPECT_EQ(answer.header_list[3].second, std::to_string(answer.body.size()));
    EXPECT_EQ(answer.header_list[4], (std::pair<std::string, std::string>{"Cache-Control", "no-store"}));
    EXPECT_EQ(answer.header_list[5], (std::pair<std::string, std::string>{"X-Content-Type-Options", "nosniff"}));
}

// The cases go to the logout route because it is public and accepts an empty object. A 400 here
// can therefore come from neither the session test nor the route's own checks, just from reading
// the body.
TEST(HttpDispatch, BodyIsReadBeforeAnythingElse) {
    TestServer server;
    struct Case {
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string expected;
    };
    // Each row breaks one stage of the reading: the length, the encoding, the syntax, then the
    // type of the outermost value. The byte order mark and the lone lead byte \xC3 both count as
    // invalid JSON. The last row nests 65 arrays and is well formed, yet it gets the message for
    // invalid JSON and not the one for a missing object, which shows that the parser gives up on
    // the depth before the type is looked at.
    const std::vector<Case> cases = {
        {"", {}, EMPTY_OR_TOO_LARGE},
        {"{}", {{"Content-Length", "abc"}}, R"({"error": "Ungültige Anfragegröße."})"},
        {"{}", {{"Content-Length", "-2"}}, R"({"error": "Ungültige Anfragegröße."})"},
        {"\xEF\xBB\xBF{}", {}, R"({"error": "Die Anfrage enthält kein gültiges JSON."})"},
        {"{\"a\": \"\xC3\"}", {}, R"({"error": "Die Anfrage enthält kein gültiges JSON."})"},
        {"[1, 2]", {}, R"({"error": "Es wird ein JSON-Objekt erwartet."})"},
        // The client ends its stream before the announced length has arrived.
        {"{}",
         {{"Content-Length", "10"}},
         R"({"error": "Die Anfrage enthält kein gültiges JSON."})"},
        {std::string(65, '[') + std::string(65, ']'), {}, R"({"error": "Die Anfrage enthält kein gültiges JSON."})"},
    };
    // The body is printed on failure because the rows share one status and partly one message, so
    // the assertion text alone would not tell which row failed.
    for (const auto& c : cases) {
        const auto answer = server.request("POST", "/api/auth/logout", c.body, c.headers);
        EXPECT_EQ(answer.status, 400) << c.body;
        EXPECT_EQ(answer.body, c.expected) << c.body;
    }
}

// The body stays "{}" throughout, so a length of 2 is the one that fits it, and the logout answer
// proves that the length was accepted. Whatever differs between the answers comes from the header
// text alone.
TEST(HttpDispatch, ContentLengthIsAPlainDecimalInteger) {
    TestServer server;
    const std::string invalid = R"({"error": "Ungültige Anfragegröße."})";
    const std::string logged_out = R"({"authenticated": false})";
    // Blanks around the number are tolerated, but a sign, a leading zero, a fraction, an exponent
    // or a list is not. The row of nines does not fit into 64 bits and must still count as a valid
    // number that is too large: a conversion that reported overflow as a syntax error would give
    // the other message. Likewise 0 is a valid length for an empty request, while -0 is already
    // invalid.
    const std::pair<std::string, std::string> cases[] = {
        {"2", logged_out},
        {" 2 ", logged_out},
        {"0", EMPTY_OR_TOO_LARGE},
        {"99999999999999999999999", EMPTY_OR_TOO_LARGE},
        {"+2", invalid},
        {"002", invalid},
        {"+02", invalid},
        {"-0", invalid},
        {"+0", invalid},
        {"-99999999999999999999999", invalid},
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
        // A length that readers may take differently is a framing fault: the connection ends.
        if (expected == invalid) {
            // The check covers the invalid spellings. After such a length the server cannot know
            // where the next request on the connection starts, so it must not go on reading from
            // it.
            EXPECT_EQ(answer.header("Connection"), "close") << length;
        }
    }
}

TEST(HttpDispatch, BodyLimitsAreCheckedWithoutReadingTheBody) {
    TestServer server;
    // The announced length is refused before any body byte is sent.
    const auto large = server.request("POST", "/api/employees", "", {{"Content-Length", "15000001"}});
    // No cookie is sent and this route needs a user, yet the answer is 400 and not 401: the
    // announced size is judged before the session.
    EXPECT_EQ(large.status, 400);
    EXPECT_EQ(large.body, EMPTY_OR_TOO_LARGE);
    // The announced bytes were not read, so keeping the connection open would let them be taken
    // for the start of the next request.
    EXPECT_EQ(large.header("Connection"), "close");
    // This route has the standard limit, so a far smaller length is refused here than on the
    // employees route above. The same 1000001 bytes pass on the upload route below.
    const auto standard = server.request("POST", "/api/partners", "", {{"Content-Length", "1000001"}});
    EXPECT_EQ(standard.body, EMPTY_OR_TOO_LARGE);
    // 1000001 bytes are fine for an upload route: the body is read and then the session test runs.
    const std::string padded = "{\"x\": \"" + std::string(1000001 - 9, 'a') + "\"}";
    // The 9 subtracted above is the frame around the filler: seven characters before it and two
    // after it. That leaves 999992 letters, and 7 + 999992 + 2 gives 1000001.
    ASSERT_EQ(padded.size(), 1000001u);
    const auto upload = server.request("POST", "/api/loan-documents", padded);
    EXPECT_EQ(upload.status, 401);
    EXPECT_EQ(upload.body, LOGIN_FIRST);
}

// No request here carries a cookie, so the status tells which test came first. For an unknown
// path, POST and DELETE ask for the session and answer 401, while GET and PUT look for the route
// first and answer 404. The employees row shows that a PUT on a known route still asks for the
// session.
TEST(HttpDispatch, AccessIsTestedBeforeTheRouteIsKnown) {
    TestServer server;
    struct Case {
        std::string method;
        std::string path;
        int status;
        std::string body;
    };
    // The invoice-documents row has an empty id. Without a session it gets 401 like a real
    // document path, although the same prefix with an empty id ends in 404 once the user is logged
    // in, as the table test below shows with a doubled slash.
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
        // POST and PUT need a valid object here, because the body is read before access is tested
        // and an empty one would end in 400.
        const std::string body = c.method == "POST" || c.method == "PUT" ? "{}" : "";
        const auto answer = server.request(c.method, c.path, body);
        EXPECT_EQ(answer.status, c.status) << c.method << " " << c.path;
        EXPECT_EQ(answer.body, c.body) << c.method << " " << c.path;
    }
}

TEST(HttpDispatch, StaticFilesStayInsideTheirFolder) {
    TestServer server;
    // The secret file and the link are laid out so that the static folder has something to leak:
    // the secret lies one level above it, and the link inside it points there.
    const auto folder = server.data_dir() / "static";
    // The stream is a temporary that is destroyed at the end of the statement. This flushes and
    // closes the file, so its content is on disk before the first request.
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
    // The charset is appended to image types too, so this value is the expected one although PNG
    // data has no character set.
    EXPECT_EQ(server.get("/logo.png").header("Content-Type"), "image/png; charset=utf-8");
    // The three 403 cases leave the folder in different ways: directly, through an existing
    // subfolder, and through a link. The link's path contains no "..", so a test of the path text
    // alone would let it pass; the link has to be resolved before the comparison with the folder.
    EXPECT_EQ(server.get("/../secret.txt").status, 403);
    EXPECT_EQ(server.get("/views/../../secret.txt").status, 403);
    EXPECT_EQ(server.get("/link.txt").status, 403);
    // The folder was created above, so this 404 shows that a directory is treated like a missing
    // file and is not listed.
    EXPECT_EQ(server.get("/views").status, 404);
    EXPECT_EQ(server.get("/missing.js").status, 404);
    // Without the trailing slash the path does not count as an API path. The answer is the HTML
    // error page, not the JSON message, and its content type has no blank after the semicolon,
    // unlike that of the index page.
    const auto api_without_slash = server.get("/api");
    EXPECT_EQ(api_without_slash.status, 404);
    EXPECT_EQ(api_without_slash.header("Content-Type"), "text/html;charset=utf-8");
}

namespace {

// A request body taken from a string.
class StringBody final : public kt::BodySource {
public:
    explicit StringBody(std::string text) : text_(std::move(text)) {}
    // Asking for more than the text holds gives nullopt and no partial text, like a stream that
    // ended early. No position is kept, so a second call would return the same leading bytes
    // again; use a new object for each request, as dispatch does.
    std::optional<std::string> read_exactly(std::size_t count) override {
        if (count > text_.size()) return std::nullopt;
        return text_.substr(0, count);
    }

private:
    std::string text_;
};

// One route of the complete route index, as the areas declare it once all are built.
struct IndexRoute {
    // The views in this struct own nothing. They are filled from string literals, which live as
    // long as the program, and a row built from a temporary string would leave them dangling.
    std::string_view method;
    std::string_view pattern;
    kt::Access access;
    kt::BodyLimit body_limit;
    std::vector<kt::QueryDefault> query_defaults;
    // In the index below each feature stands at exactly one route, so leaving that route out
    // removes the feature from the configuration answer.
    std::vector<std::string_view> features;
};

// Two kinds of test read this table: the echo routes are built from it, and the real route table
// is compared with it row by row. A new route needs a row here to be covered by either. The
// configuration route is absent because echo_routes registers the real one.
std::vector<IndexRoute> complete_index() {
    using enum kt::Access;
    using enum kt::BodyLimit;
    // The two defaults differ in kind: the year is worked out from the current date when the
    // request comes in, while the invoice type is the fixed text "all".
    const kt::QueryDefault year = kt::YEAR_DEFAULTS_TO_CURRENT;
    const kt::QueryDefault all_types = kt::INVOICE_TYPE_DEFAULTS_TO_ALL;
    // clang-format off
    return {
        {"GET", "/api/auth/status", PUBLIC, NONE, {}, {}},
        {"GET", "/api/profile", USER, NONE, {}, {}},
        {"GET", "/api/profile/logo", USER, NONE, {}, {"company_logo"}},
        {"GET", "/api/users", USER, NONE, {}, {}},
        {"GET", "/api/employees", USER, NONE, {}, {"employee_directory"}},
        {"GET", "/api/time-entries", USER, NONE, {}, {"employee_time_tracking"}},
        {"GET", "/api/acquisitions", USER, NONE, {}, {"acquisition_register"}},
        {"GET", "/api/gwg-pools", USER, NONE, {}, {"gwg_annual_pool"}},
        {"GET", "/api/afa-assets", USER, NONE, {}, {"afa_reference_database", "afa_baugewerbe_database"}},
        {"GET", "/api/accounts", USER, NONE, {}, {}},
        {"GET", "/api/partners", USER, NONE, {}, {}},
        {"GET", "/api/invoices", USER, NONE, {}, {}},
        {"GET", "/api/invoices/next-number", USER, NONE, {}, {}},
        {"GET", "/api/offers/next-number", USER, NONE, {}, {}},
        {"GET", "/api/offers", USER, NONE, {}, {"offers"}},
        {"GET", "/api/journal", USER, NONE, {}, {}},
        {"GET", "/api/trial-balance", USER, NONE, {}, {}},
        {"GET", "/api/annual-closing", USER, NONE, {year}, {"annual_closing_draft"}},
        {"GET", "/api/annual-closing.pdf", USER, NONE, {year}, {}},
        {"GET", "/api/bwa", USER, NONE, {year}, {"bwa_report"}},
        {"GET", "/api/bwa.pdf", USER, NONE, {year}, {}},
        {"GET", "/api/profit-loss", USER, NONE, {}, {}},
        {"GET", "/api/calculations", USER, NONE, {year}, {"business_calculations"}},
        {"GET", "/api/dashboard-statistics", USER, NONE, {}, {}},
        {"GET", "/api/loan-documents", USER, NONE, {}, {"loan_documents"}},
        {"GET", "/api/data-export.csv", USER, NONE, {all_types}, {}},
        {"GET", "/api/data-export.pdf", USER, NONE, {all_types}, {}},
        {"GET", "/api/invoice-documents/<id>", USER, NONE, {}, {}},
        {"GET", "/api/loan-documents/<id>/file", USER, NONE, {}, {}},
        {"GET", "/api/employees/<id>/contract", USER, NONE, {}, {"employee_contracts"}},
        {"GET", "/api/invoices/<id>/pdf", USER, NONE, {}, {"generated_invoice_pdfs"}},
        {"GET", "/api/offers/<id>/pdf", USER, NONE, {}, {}},
        {"POST", "/api/auth/setup", PUBLIC, STANDARD, {}, {}},
        {"POST", "/api/auth/register", PUBLIC, STANDARD, {}, {"account_registration"}},
        {"POST", "/api/auth/login", PUBLIC, STANDARD, {}, {}},
        {"POST", "/api/auth/logout", PUBLIC, STANDARD, {}, {}},
        {"POST", "/api/annual-closing/finalize", USER, STANDARD, {}, {"annual_closing_finalization"}},
        {"POST", "/api/profile/logo", USER, LARGE, {}, {}},
        {"POST", "/api/users", USER, STANDARD, {}, {}},
        {"POST", "/api/employees", USER, LARGE, {}, {"employee_payroll_identifiers"}},
        {"POST", "/api/time-entries", USER, STANDARD, {}, {}},
        {"POST", "/api/acquisitions", USER, STANDARD, {}, {"structured_depreciation", "gwg_immediate_depreciation"}},
        {"POST", "/api/acquisitions/depreciation-preview", USER, STANDARD, {}, {"depreciation_preview"}},
        {"POST", "/api/gwg-pools/preview", USER, STANDARD, {}, {}},
        {"POST", "/api/gwg-pools", USER, STANDARD, {}, {}},
        {"POST", "/api/invoice-documents", USER, LARGE, {}, {}},
        {"POST", "/api/loan-documents", USER, LARGE, {}, {}},
        {"POST", "/api/invoices/preview", USER, STANDARD, {}, {}},
        {"POST", "/api/partners", USER, STANDARD, {}, {}},
        {"POST", "/api/partners/<id>/projects", USER, STANDARD, {}, {}},
        {"POST", "/api/invoices", USER, STANDARD, {}, {}},
        {"POST", "/api/data-import/preview", USER, LARGE, {}, {}},
        {"POST", "/api/data-import/commit", USER, LARGE, {}, {}},
        {"POST", "/api/offers/preview", USER, STANDARD, {}, {}},
        {"POST", "/api/offers", USER, STANDARD, {}, {}},
        {"POST", "/api/invoices/<id>/pay", USER, STANDARD, {}, {}},
        {"PUT", "/api/profile", USER, STANDARD, {}, {}},
        {"PUT", "/api/employees/<id>", USER, LARGE, {}, {"employee_updates"}},
        {"DELETE", "/api/profile/logo", USER, NONE, {}, {}},
        {"DELETE", "/api/invoice-documents/<id>", USER, NONE, {}, {}},
        {"DELETE", "/api/loan-documents/<id>", USER, NONE, {}, {}},
    };
    // clang-format on
}

// The real /api/config and every other route of the index except `left_out` ("METHOD /path"),
// each answering with its key, the id it was given and its query values.
kt::RouteTable echo_routes(std::string_view left_out = "") {
    // The table starts with the genuine configuration route, so tests that leave a route out see
    // the real feature list react to it.
    kt::RouteTable table;
    kt::register_config_routes(table);
    // The row is taken by value, not by const reference, because its vectors are moved into the
    // table below.
    for (IndexRoute route : complete_index()) {
        // The key is built as an owned string and the handler captures a copy, since the handler
        // is called long after this loop has ended.
        const std::string key = std::string(route.method) + " " + std::string(route.pattern);
        // A left_out that matches no key drops nothing and gives the complete table, so the
        // argument has to repeat method and pattern exactly, "<id>" included, with one blank
        // between them.
        if (key == left_out) continue;
        table.add({route.method, route.pattern, route.access, route.body_limit,
                   std::move(route.query_defaults), std::move(route.features),
                   [key](const kt::RouteContext& context) {
                       boost::json::object query;
                       // With a repeated name this assignment would keep the last value. The test
                       // expects 2023 for year=2023&year=2024, so the choice of the first value
                       // must have been made before the handler runs.
                       for (const auto& [name, value] : context.request.query) query[name] = value;
                       return kt::send_json(boost::json::object{
                           {"key", key}, {"id", context.request.path_id}, {"query", query}});
                   }});
    }
    return table;
}

// A dispatched request with the cookie and, for POST and PUT, the body.
kt::HandledRequest dispatch(const kt::Dispatcher& dispatcher, const std::string& method,
                            const std::string& target, const std::string& cookie,
                            const std::string& body) {
    // The head is passed without the blank line that ends it on the wire. An empty cookie still
    // sends a Cookie header, but with no value, and counts as not logged in. An empty body sends
    // no Content-Length at all, which suits GET and DELETE.
    const auto head = kt::parse_request_head(
        method + " " + target + " HTTP/1.1\r\nCookie: " + cookie +
        (body.empty() ? "" : "\r\nContent-Length: " + std::to_string(body.size())));
    EXPECT_TRUE(head.has_value()) << target;
    // The source is a local variable that outlives the call below, which is all the dispatcher
    // needs, since the body is read while handle runs.
    StringBody source(body);
    return dispatcher.handle(*head, source);
}

// A JSON object body of exactly `size` bytes.
std::string body_of_size(std::size_t size) {
    // The frame is 9 characters long, so a size of 1000001 gives 999992 letters. The size must be
    // at least 9, because the subtraction is unsigned and would wrap round to a huge count below
    // that.
    const std::string frame = "{\"x\": \"\"}";
    return "{\"x\": \"" + std::string(size - frame.size(), 'a') + "\"}";
}

}  // namespace

TEST(HttpDispatch, EveryPathReachesItsRouteWithIdAndQueryDefaults) {
    TestServer server;
    // The owner's cookie gets the requests past the session test, so that a 404 in this test
    // speaks about the path and not about access.
    const std::string cookie = server.setup_owner();
    // This dispatcher is separate from the one inside the server and is called directly, without a
    // socket. The two share the repository, which is why a cookie issued by the server is accepted
    // here.
    const kt::Dispatcher dispatcher(server.repository(), echo_routes(),
                                    server.data_dir() / "static");
    struct Case {
        std::string method;
        std::string target;
        std::string expected;  // the echo, or the error body
    };
    // The text must match the echo handler's output to the character: the members in the order
    // key, id, query. The query argument is already JSON, for example "year": "2025", and is
    // pasted between the braces unchanged.
    const auto echo = [](const std::string& key, const std::string& id, const std::string& query) {
        return R"({"key": ")" + key + R"(", "id": ")" + id + R"(", "query": {)" + query + "}}";
    };
    // This is the value the current-year default has to fill in, so the date that the dispatcher
    // works with must lie in 2025.
    const std::string year_2025 = R"("year": "2025")";
    const std::string all_types = R"("invoice_type": "all")";
    // An empty year= counts as missing and gets the default, and a fragment such as #x is cut off.
    // An id contains no slash: 7/x fits no pattern. A pattern that ends in the id tolerates one
    // trailing slash, one with a suffix does not. The id before a suffix may be empty, as in
    // /api/invoices//pdf, but both slashes must be there: the prefix of 14 characters and the
    // suffix of 4 need 18, and /api/invoices/pdf has 17.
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
        const kt::HandledRequest result =
            dispatch(dispatcher, c.method, c.target, cookie, with_body ? "{}" : "");
        EXPECT_EQ(result.response.body, c.expected) << c.method << " " << c.target;
        // This holds for the 404 rows too: the body of a POST or PUT to an unknown path is read
        // before the path is refused, so the connection can carry on with the next request.
        EXPECT_EQ(result.body_consumed, with_body) << c.method << " " << c.target;
    }
}

// The areas' own entries carry the access, body limit and query defaults of the index above, so
// that what the echo table shows holds for the server itself.
TEST(HttpDispatch, TheAreasDeclareEveryRouteOfTheIndexAsItStands) {
    const kt::RouteTable real = kt::build_route_table();
    for (const IndexRoute& wanted : complete_index()) {
        std::string path(wanted.pattern);
        // The placeholder has four characters, so /api/invoices/<id>/pdf becomes
        // /api/invoices/7/pdf. Patterns without it are already complete paths.
        if (const auto id = path.find("<id>"); id != std::string::npos) path.replace(id, 4, "7");
        const kt::Route* route = real.match(wanted.method, path);
        // The assertion has to end the test here, because the lines below dereference the pointer.
        ASSERT_NE(route, nullptr) << wanted.method << " " << path;
        // Finding some route is not enough: a different pattern might have taken the path first,
        // and comparing the pattern text rules that out.
        EXPECT_EQ(route->pattern, wanted.pattern) << wanted.method << " " << path;
        EXPECT_EQ(route->access, wanted.access) << wanted.method << " " << path;
        EXPECT_EQ(route->body_limit, wanted.body_limit) << wanted.method << " " << path;
        // Equal sizes are required before the loop, which indexes both lists by the length of the
        // wanted one.
        ASSERT_EQ(route->query_defaults.size(), wanted.query_defaults.size())
            << wanted.method << " " << path;
        for (std::size_t i = 0; i < wanted.query_defaults.size(); ++i) {
            EXPECT_EQ(route->query_defaults[i].name, wanted.query_defaults[i].name) << path;
            EXPECT_EQ(route->query_defaults[i].value, wanted.query_defaults[i].value) << path;
            // The flag is compared besides the value because a year default is not a fixed text:
            // the flag tells that the current year is to be put in.
            EXPECT_EQ(route->query_defaults[i].current_year, wanted.query_defaults[i].current_year)
                << path;
        }
    }
    // Features are compared as a whole and not per route. Array equality includes the order, so
    // the table must give the advertised list completely, without additions, and in its own
    // sequence.
    boost::json::array all;
    for (const auto feature : kt::ADVERTISED_FEATURES) all.emplace_back(feature);
    boost::json::array provided;
    for (const auto feature : real.features()) provided.emplace_back(feature);
    EXPECT_EQ(provided, all);
}

// Each kind of failure becomes its status with the message; only an internal failure hides its
// message from the client and names it on standard error instead.
TEST(HttpDispatch, FailuresMapToTheirStatusInTheOrderOfTheFamily) {
    // Exceptions of unrelated types fit into one array as exception_ptr. An empty error_output
    // means that nothing may be written to standard error; otherwise it is the text with which the
    // output has to begin.
    struct Case {
        std::exception_ptr failure;
        int status;
        std::string body;
        std::string error_output;
    };
    // The client sees the message of the first five failures, but one fixed sentence for the last
    // two. The number 42 is no std::exception and so has no message to print, which is why its row
    // expects just the common prefix.
    const Case cases[] = {
        {std::make_exception_ptr(kt::AuthenticationError("Bitte zuerst anmelden.")), 401,
         LOGIN_FIRST, ""},
        {std::make_exception_ptr(kt::DuplicateInvoiceError("doppelt")), 409,
         R"({"error": "doppelt"})", ""},
        {std::make_exception_ptr(kt::DuplicatePaymentError("bezahlt")), 409,
         R"({"error": "bezahlt"})", ""},
        {std::make_exception_ptr(kt::InvoiceNotFoundError("fehlt")), 404, R"({"error": "fehlt"})",
         ""},
        {std::make_exception_ptr(kt::AccountingError("falsch")), 400, R"({"error": "falsch"})", ""},
        {std::make_exception_ptr(std::runtime_error("kaputt")), 500,
         R"({"error": "Interner Serverfehler."})", "Interner Fehler: std::runtime_error: kaputt\n"},
        {std::make_exception_ptr(42), 500, R"({"error": "Interner Serverfehler."})",
         "Interner Fehler: "},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        const kt::ApiResponse answer = kt::_handle_api_error(c.failure);
        // The capture has to be ended in every round, before the next one starts, because
        // googletest allows one capture of standard error at a time. Ending it before the checks
        // also keeps their own output out of the text.
        const std::string error_output = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer.status, c.status) << c.body;
        EXPECT_EQ(answer.body, c.body);
        EXPECT_EQ(answer.content_type, "application/json; charset=utf-8");
        if (c.error_output.empty()) {
            EXPECT_EQ(error_output, "") << c.body;
        } else {
            // rfind with position 0 looks at the start of the text alone, so this is a test for a
            // prefix. What follows the prefix for the thrown number is left open.
            EXPECT_EQ(error_output.rfind(c.error_output, 0), 0u) << error_output;
        }
    }
}

TEST(HttpDispatch, ConfigListsTheFeaturesOfRegisteredRoutesOnly) {
    TestServer server;
    const std::string cookie = server.setup_owner();
    // Self-registration is listed only while it is open (users_api_test.cpp).
    ASSERT_EQ(server.put("/api/profile", {{"registration_open", true}}, cookie).status, 200);
    const auto features = [&](const kt::Dispatcher& dispatcher) {
        // The configuration is requested without a cookie, since it is public, and passing the
        // dispatcher in lets the same question be put to tables with different routes.
        const auto answer = dispatch(dispatcher, "GET", "/api/config", "", "");
        return boost::json::parse(answer.response.body).at("features");
    };
    const kt::Dispatcher complete(server.repository(), echo_routes(), server.data_dir() / "static");
    boost::json::array all;
    for (const auto feature : kt::ADVERTISED_FEATURES) all.emplace_back(feature);
    // The fixed count notices when the advertised list itself grows or shrinks, which the next
    // comparison cannot, as both of its sides follow that list.
    EXPECT_EQ(all.size(), 21u);
    EXPECT_EQ(features(complete), all);

    // Without GET /api/bwa its feature is gone and the path is unknown: 404 before any session
    // test, where the registered route would have asked for a session first.
    const kt::Dispatcher without_bwa(server.repository(), echo_routes("GET /api/bwa"),
                                     server.data_dir() / "static");
    // The expected list is the full one less a single entry, so the test also shows that the other
    // features keep their place when one disappears.
    boost::json::array expected = all;
    expected.erase(std::find(expected.begin(), expected.end(), boost::json::value("bwa_report")));
    EXPECT_EQ(features(without_bwa), expected);
    EXPECT_EQ(dispatch(without_bwa, "GET", "/api/bwa", cookie, "").response.body, NOT_FOUND);
    EXPECT_EQ(dispatch(without_bwa, "GET", "/api/bwa", "", "").response.body, NOT_FOUND);
    EXPECT_EQ(dispatch(complete, "GET", "/api/bwa", "", "").response.body, LOGIN_FIRST);

    // An unregistered upload route has no large limit either: its path is read like any unknown
    // path, with the standard limit.
    const kt::Dispatcher without_import(server.repository(),
                                        echo_routes("POST /api/data-import/commit"),
                                        server.data_dir() / "static");
    // One byte above the standard limit is still far below the large one. The same body is
    // therefore accepted or refused depending solely on whether the upload route is registered.
    const std::string above_standard = body_of_size(kt::STANDARD_BODY_LIMIT + 1);
    EXPECT_EQ(dispatch(complete, "POST", "/api/data-import/commit", cookie, above_standard)
                  .response.body,
              R"({"key": "POST /api/data-import/commit", "id": "", "query": {}})");
    // The cookie is valid and the path unknown, yet the answer is about the size and not a 404:
    // the limit is applied before the missing route is reported.
    EXPECT_EQ(dispatch(without_import, "POST", "/api/data-import/commit", cookie, above_standard)
                  .response.body,
              EMPTY_OR_TOO_LARGE);
}

TEST(HttpDispatch, BodyOfExactlyTheLimitIsReadOneByteMoreIsRefused) {
    TestServer server;
    const kt::Dispatcher dispatcher(server.repository(), kt::build_route_table(),
                                    server.data_dir() / "static");
    struct Case {
        std::string method;
        std::string path;
        std::size_t limit;
        std::string accepted;  // the answer once the body is read
    };
    // The rows pair POST and PUT with both limits. No cookie is sent, so three of them stop at the
    // session test and change no data; reaching that test is the proof that the body was read.
    // Logout is public and answers directly.
    const Case cases[] = {
        {"POST", "/api/auth/logout", kt::STANDARD_BODY_LIMIT, R"({"authenticated": false})"},
        {"PUT", "/api/profile", kt::STANDARD_BODY_LIMIT, LOGIN_FIRST},
        {"POST", "/api/loan-documents", kt::LARGE_BODY_LIMIT, LOGIN_FIRST},
        {"PUT", "/api/employees/1", kt::LARGE_BODY_LIMIT, LOGIN_FIRST},
    };
    for (const auto& c : cases) {
        const auto at_limit = dispatch(dispatcher, c.method, c.path, "", body_of_size(c.limit));
        EXPECT_EQ(at_limit.response.body, c.accepted) << c.method << " " << c.path;
        EXPECT_TRUE(at_limit.body_consumed) << c.method << " " << c.path;
        const auto above = dispatch(dispatcher, c.method, c.path, "", body_of_size(c.limit + 1));
        EXPECT_EQ(above.response.body, EMPTY_OR_TOO_LARGE) << c.method << " " << c.path;
        // A refused body stays unread. The caller needs this flag to know that the connection
        // still holds bytes of the old request and cannot be used for another one.
        EXPECT_FALSE(above.body_consumed) << c.method << " " << c.path;
    }
}

// A foreign web page reaches the local server through the user's browser. Through a rebound host
// name it meets the forbidden page before any route; from its own origin it may read nothing new
// and change nothing. The server's own origins and clients without Origin go on as before.
TEST(HttpDispatch, ForeignSitesCannotRegisterOrChangeData) {
    TestServer server;
    // The port is known only once the server runs, so the origins below are put together at run
    // time.
    const std::string port = std::to_string(server.port());
    const std::string registration =
        R"({"username": "fremd", "password": "geheim123", "password_confirmation": "geheim123",)"
        R"( "first_name": "F", "last_name": "F", "street": "S", "house_number": "1",)"
        R"( "postal_code": "12345", "city": "B", "company_name": "F"})";
    // The request is written out by hand because its Host header must carry the foreign name. Host
    // and Origin agree with each other here, so comparing just those two would let it through.
    const std::string rebound = server.raw_exchange(
        "POST /api/auth/register HTTP/1.1\r\nHost: attacker.example:" + port +
        "\r\nOrigin: http://attacker.example:" + port +
        "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(registration.size()) +
        "\r\nConnection: close\r\n\r\n" + registration);
    EXPECT_EQ(rebound.find("HTTP/1.1 403 Forbidden"), 0u) << rebound;
    // The HTML content type shows that the request was turned away before it reached the API,
    // which would have answered in JSON.
    EXPECT_NE(rebound.find("Content-Type: text/html;charset=utf-8"), std::string::npos);

    const std::string foreign = R"({"error": "Anfrage von einer fremden Seite abgelehnt."})";
    // Browsers may send text/plain to another site without asking first by a preflight request, so
    // the server cannot rely on the browser to hold such a write back.
    const auto from = [&](const std::string& origin) {
        return std::vector<std::pair<std::string, std::string>>{{"Origin", origin},
                                                                {"Content-Type", "text/plain"}};
    };
    for (const std::string& origin : {"http://attacker.example:" + port, std::string("null"),
                                     "http://127.0.0.1:" + std::to_string(server.port() + 1),
                                     "https://127.0.0.1:" + port}) {
        const auto answer =
            server.request("POST", "/api/auth/register", registration, from(origin));
        EXPECT_EQ(answer.status, 403) << origin;
        EXPECT_EQ(answer.body, foreign) << origin;
    }
    // The status answer shows that none of the refused requests left an account behind: the server
    // still waits for its first setup.
    EXPECT_EQ(server.get("/api/auth/status").json().at("needs_setup"), true);

    // The browser's own page, from each name of the loopback address, and a script without Origin.
    const auto setup = server.request("POST", "/api/auth/setup", registration,
                                      from("http://127.0.0.1:" + port));
    // The later steps need this account and its cookie, so the test stops here on failure. The
    // setup accepts the same body and the same text/plain type as the refused requests, which
    // leaves the origin as the difference.
    ASSERT_EQ(setup.status, 201) << setup.body;
    const std::string cookie = setup.session_cookie();
    for (const std::string& origin : {"http://localhost:" + port, "http://[::1]:" + port}) {
        auto headers = from(origin);
        headers.emplace_back("Cookie", cookie);
        const auto answer = server.request("PUT", "/api/profile", R"({"city": "Köln"})", headers);
        EXPECT_EQ(answer.status, 200) << origin;
    }
    // No Origin header is given here. This write also sets the city that the last line of the test
    // looks for.
    EXPECT_EQ(server.put("/api/profile", {{"city", "Bonn"}}, cookie).status, 200);

    // With the user's cookie, every method that changes data is refused from a foreign origin.
    auto foreign_headers = from("http://attacker.example:" + port);
    foreign_headers.emplace_back("Cookie", cookie);
    // The three rows cover the three methods that write. The logout belongs to them although it
    // touches no business data, since a foreign page could otherwise end the user's session.
    for (const auto& [method, target, body] :
         {std::tuple{"PUT", "/api/profile", R"({"city": "Hackstadt"})"},
          std::tuple{"DELETE", "/api/profile/logo", ""},
          std::tuple{"POST", "/api/auth/logout", "{}"}}) {
        const auto answer = server.request(method, target, body, foreign_headers);
        EXPECT_EQ(answer.status, 403) << method << " " << target;
        EXPECT_EQ(answer.body, foreign) << method << " " << target;
    }
    // This line checks two things at once: the refused PUT did not change the city, and the cookie
    // still opens the profile, so the refused logout did not end the session.
    EXPECT_EQ(server.get("/api/profile", cookie).json().at("city"), "Bonn");
}

// Bound to an office network address, a write is accepted from the page under the name and port
// its request went to; every other origin is refused as before. On loopback the request's own
// Host never vouches for its origin.
TEST(HttpDispatch, InAnOfficeNetworkThePageOfTheRequestedNameMayWrite) {
    TestServer server;
    const std::string cookie = server.setup_owner();
    // Each call builds a dispatcher for the given site and sends it the same profile change, so
    // host and origin are the only things that vary. The valid cookie makes 403 attributable to
    // the origin. No socket is opened, so the port 8000 below is plain data.
    const auto write = [&](const kt::OwnSite& site, const std::string& host,
                           const std::string& origin) {
        const kt::Dispatcher dispatcher(server.repository(), kt::build_route_table(),
                                        server.data_dir() / "static", site);
        const std::string body = R"({"city": "Bonn"})";
        const auto head = kt::parse_request_head(
            "PUT /api/profile HTTP/1.1\r\nHost: " + host + "\r\nOrigin: " + origin +
            "\r\nCookie: " + cookie + "\r\nContent-Length: " + std::to_string(body.size()));
        EXPECT_TRUE(head.has_value());
        StringBody source(body);
        return dispatcher.handle(*head, source).response.status;
    };
    const kt::OwnSite office("0.0.0.0", 8000, false);
    EXPECT_EQ(write(office, "buero-pc:8000", "http://buero-pc:8000"), 200);
    EXPECT_EQ(write(office, "192.168.1.20:8000", "http://192.168.1.20:8000"), 200);
    // These three origins differ from the requested name in one part each: the host, the scheme
    // and the port. All three parts have to agree.
    EXPECT_EQ(write(office, "192.168.1.20:8000", "http://attacker.example:8000"), 403);
    EXPECT_EQ(write(office, "192.168.1.20:8000", "https://192.168.1.20:8000"), 403);
    EXPECT_EQ(write(office, "192.168.1.20:8000", "http://192.168.1.20:9000"), 403);
    const kt::OwnSite loopback("127.0.0.1", 8000, true);
    // For the loopback site the origin is measured against its own names. The next request has a
    // matching Host and Origin, which would be enough in the office case, and is still refused.
    EXPECT_EQ(write(loopback, "127.0.0.1:8000", "http://127.0.0.1:8000"), 200);
    EXPECT_EQ(write(loopback, "attacker.example:8000", "http://attacker.example:8000"), 403);
}
