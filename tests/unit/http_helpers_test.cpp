// The HTTP helpers below the dispatcher: request targets and form-decoded queries, path
// segments, safe download names, the response builders and the static files with their
// confinement to the static folder.
#include "kontavia/http/api.h"
#include "kontavia/http/request_target.h"
#include "kontavia/http/static_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace kontavia::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Pins down the exact output of the request and response helpers, mostly with tables in which a
// row stands for one rule. The pure functions are called directly with text and need no server.
// The static file tests work on disk: their fixture builds a fresh folder tree, hands its inner
// folder to serve_static as the root and removes the tree afterwards. Paths stay percent-encoded
// throughout, so an escaped slash or dot does not turn into path structure.
TEST(RequestTarget, SplitsPathAndFormDecodesTheQuery) {
    struct Case {
        const char* target;
        const char* path;
        std::map<std::string, std::string> query;
    };
    // The query is cut at "&" and at the first "=" before anything is decoded, so
    // "x=a%2Bb%26c%3D+%25" stays one pair and becomes "a+b&c= %". Pairs without a value are
    // dropped before the first of several equal names wins: "a=&a=2" gives 2, "a=1&a=2" gives 1. A
    // broken escape such as "%zz" stays as typed.
    const Case cases[] = {
        {"/api/afa-assets?q=B%C3%BCro+stuhl#x", "/api/afa-assets", {{"q", "Büro stuhl"}}},
        {"/static/a%20b.css", "/static/a%20b.css", {}},  // the path stays undecoded
        {"/p", "/p", {}},
        {"/p?", "/p", {}},
        {"/p#frag?x=1", "/p", {}},
        {"/p?a=&b=2", "/p", {{"b", "2"}}},
        {"/p?a=1&a=2", "/p", {{"a", "1"}}},
        {"/p?a=&a=2", "/p", {{"a", "2"}}},
        {"/p?flag&x=1&&", "/p", {{"x", "1"}}},
        {"/p?x=a%2Bb%26c%3D+%25", "/p", {{"x", "a+b&c= %"}}},
        {"/p?x=a;y=b", "/p", {{"x", "a;y=b"}}},
        {"/p?na%6De=x&%C3%A4=%c3%a4", "/p", {{"name", "x"}, {"ä", "ä"}}},
        {"/p?q=%20%20", "/p", {{"q", "  "}}},
        {"/p?x=%zz&y=100%&z=%4", "/p", {{"x", "%zz"}, {"y", "100%"}, {"z", "%4"}}},
        {"/p?x=%E4rger", "/p", {{"x", "\uFFFDrger"}}},  // Latin-1 escape, not UTF-8
        {"/p?x=1=2", "/p", {{"x", "1=2"}}},
    };
    for (const auto& c : cases) {
        const RequestTarget target = split_target(c.target);
        EXPECT_EQ(target.path, c.path) << c.target;
        EXPECT_EQ(target.query, c.query) << c.target;
    }
}

// split_target drops empty values already, but a request filled by other means may hold one;
// query_value gives nullopt for it just as for a missing name, so callers need a single check.
TEST(RequestTarget, QueryValueTreatsEmptyAsAbsent) {
    ApiRequest request;
    request.query = {{"year", "2025"}, {"q", ""}};
    EXPECT_EQ(request.query_value("year"), "2025");
    EXPECT_EQ(request.query_value("q"), std::nullopt);
    EXPECT_EQ(request.query_value("date"), std::nullopt);
}

// Slashes are stripped at both ends before the rest is split, and inner empty segments stay so
// that positions do not shift: "/api/invoices//pdf" has four segments, with the empty id at index
// 2 where a real one would be. "/" strips down to an empty text, which splits into one empty
// segment, not none.
TEST(RequestTarget, CutsPathSegmentsKeepingInnerEmptyOnes) {
    EXPECT_THAT(path_segments("/api/invoice-documents/abc/"),
                ElementsAre("api", "invoice-documents", "abc"));
    EXPECT_THAT(path_segments("/api/invoice-documents/"), ElementsAre("api", "invoice-documents"));
    EXPECT_THAT(path_segments("/api/invoices//pdf"), ElementsAre("api", "invoices", "", "pdf"));
    EXPECT_THAT(path_segments("///api//x///"), ElementsAre("api", "", "x"));
    EXPECT_THAT(path_segments("/api/a%2Fb/file"), ElementsAre("api", "a%2Fb", "file"));
    EXPECT_THAT(path_segments("/"), ElementsAre(""));
}

// Replacement goes by character, not by byte: "ü" takes two bytes in UTF-8 yet yields one
// underscore, and "😀€" yields two. A byte that is not valid UTF-8 counts as one character. The
// surrounding quotes belong to the result, so it can go into a header as it is, and line breaks
// cannot start a new one.
TEST(ResponseBuilders, SafeFilenameKeepsOnlyAsciiLettersDigitsDotUnderscoreHyphen) {
    const std::pair<const char*, const char*> cases[] = {
        {"Rechnung Müller 2025/01.pdf", "\"Rechnung_M_ller_2025_01.pdf\""},
        {"Angebot-01-02-2025_0001.pdf", "\"Angebot-01-02-2025_0001.pdf\""},
        {"a\"b\\c.pdf", "\"a_b_c.pdf\""},
        {"\r\nSet-Cookie: x=1", "\"__Set-Cookie__x_1\""},
        {"😀€.csv", "\"__.csv\""},
        {"\xE4rger.pdf", "\"_rger.pdf\""},
        {"", "\"\""},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(safe_filename(name), expected) << name;
}

// Headers are a vector of pairs, so these comparisons fail on a changed order or an additional
// header as well as on a wrong value.
TEST(ResponseBuilders, BuildTheHeaderListsInTheirFixedOrder) {
    const ApiResponse pdf = send_pdf(StoredPdf{"Rechnung 1.pdf", "%PDF-1.4 x"});
    EXPECT_EQ(pdf.status, 200);
    EXPECT_EQ(pdf.content_type, "application/pdf");
    EXPECT_EQ(pdf.body, "%PDF-1.4 x");
    EXPECT_EQ(pdf.headers, (Headers{{"Content-Disposition", "inline; filename=\"Rechnung_1.pdf\""},
                                    {"Cache-Control", "private, no-store"},
                                    {"X-Content-Type-Options", "nosniff"}}));

    const ApiResponse download = send_download("a;b\n", "text/csv; charset=utf-8", "Export ä.csv");
    EXPECT_EQ(download.content_type, "text/csv; charset=utf-8");
    EXPECT_EQ(download.body, "a;b\n");
    EXPECT_EQ(download.headers,
              (Headers{{"Content-Disposition", "attachment; filename=\"Export__.csv\""},
                       {"Cache-Control", "private, no-store"},
                       {"X-Content-Type-Options", "nosniff"}}));

    // An image is shown inline without a file name, so the stored name "logo.png" does not reach
    // the headers.
    const ApiResponse image = send_image(LogoRecord{"logo.png", "image/png", "\x89PNG"});
    EXPECT_EQ(image.content_type, "image/png");
    EXPECT_EQ(image.body, "\x89PNG");
    EXPECT_EQ(image.headers, (Headers{{"Content-Disposition", "inline"},
                                      {"Cache-Control", "private, no-store"},
                                      {"X-Content-Type-Options", "nosniff"}}));

    // The expected text fixes the JSON style too: a blank after the comma, and "ä" written as
    // UTF-8 instead of an escape.
    const ApiResponse json = send_json(boost::json::array{1, "ä"});
    EXPECT_EQ(json.status, 200);
    EXPECT_EQ(json.body, "[1, \"ä\"]");
    EXPECT_EQ(json.headers,
              (Headers{{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}}));
}

TEST(StaticFiles, MediaTypesByExtension) {
    // The extension is compared without regard to case, and a name that merely starts with a dot
    // has none. The function returns the bare type; the charset is seen only on the answers of
    // serve_static.
    const std::pair<const char*, const char*> cases[] = {
        {"index.html", "text/html"},
        {"app.js", "text/javascript"},
        {"site.css", "text/css"},
        {"data.json", "application/json"},
        {"icon.svg", "image/svg+xml"},
        {"logo.png", "image/png"},
        {"foto.jpg", "image/jpeg"},
        {"foto.JPEG", "image/jpeg"},
        {"favicon.ico", "image/vnd.microsoft.icon"},
        {"a.woff", "font/woff"},
        {"a.woff2", "font/woff2"},
        {"liesmich.txt", "text/plain"},
        {"archiv.xyz", "application/octet-stream"},
        {"ohne-endung", "application/octet-stream"},
        {".hidden", "application/octet-stream"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(media_type_for(name), expected) << name;
}

// A static folder with index.html, a few files, a sub-folder and links, next to a secret file
// outside it.
class StaticFilesTest : public ::testing::Test {
  protected:
    // The order matters: the folders must exist before canonical can resolve them and before files
    // are written into them. Resolving the root first leaves the links created at the end as the
    // only ones below the test's paths.
    void SetUp() override {
        std::random_device random;
        const fs::path folder =
            fs::temp_directory_path() / ("kontavia-static-" + std::to_string(random()));
        fs::create_directories(folder / "static" / "css");
        root_ = fs::canonical(folder);
        static_ = root_ / "static";
        write(static_ / "index.html", "<h1>Kontavia</h1>");
        write(static_ / "app.js", "export {};");
        write(static_ / "css" / "site.css", "body {}");
        // The length is given because the content ends in a zero byte, at which a plain C string
        // would stop, one byte short of the nine.
        write(static_ / "logo.png", std::string("\x89PNG\r\n\x1a\n\0", 9));
        write(static_ / "Icon.ICO", "ico");
        write(root_ / "geheim.txt", "geheim");
        fs::create_symlink(root_ / "geheim.txt", static_ / "verweis.txt");
        fs::create_directory_symlink(root_, static_ / "ausgang");
        fs::create_symlink(static_ / "index.html", static_ / "start.html");
    }
    // remove_all deletes a symbolic link itself and does not follow it, which matters here since
    // "ausgang" points back to the root. The error code overload keeps a failed clean-up from
    // throwing.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Binary mode keeps the bytes unchanged, and the temporary stream closes at the end of the
    // statement, so the file is complete when write returns.
    static void write(const fs::path& file, const std::string& content) {
        std::ofstream(file, std::ios::binary) << content;
    }

    fs::path root_;
    fs::path static_;
};

TEST_F(StaticFilesTest, ServesRegularFilesInsideWithTypeAndCharset) {
    struct Case {
        const char* path;
        const char* content_type;
        std::string body;
    };
    // The charset is appended to every type, images included. Paths with ".." or a link are served
    // as long as their resolved target lies inside the folder.
    const Case cases[] = {
        {"/", "text/html; charset=utf-8", "<h1>Kontavia</h1>"},
        {"/index.html", "text/html; charset=utf-8", "<h1>Kontavia</h1>"},
        {"//index.html", "text/html; charset=utf-8", "<h1>Kontavia</h1>"},
        {"/css/../index.html", "text/html; charset=utf-8", "<h1>Kontavia</h1>"},
        {"/start.html", "text/html; charset=utf-8", "<h1>Kontavia</h1>"},  // link inside
        {"/app.js", "text/javascript; charset=utf-8", "export {};"},
        {"/css/site.css", "text/css; charset=utf-8", "body {}"},
        {"/logo.png", "image/png; charset=utf-8", std::string("\x89PNG\r\n\x1a\n\0", 9)},
        {"/Icon.ICO", "image/vnd.microsoft.icon; charset=utf-8", "ico"},
    };
    for (const auto& c : cases) {
        const ApiResponse response = serve_static(static_, c.path);
        EXPECT_EQ(response.status, 200) << c.path;
        EXPECT_EQ(response.content_type, c.content_type) << c.path;
        EXPECT_EQ(response.body, c.body) << c.path;
        EXPECT_EQ(response.headers,
                  (Headers{{"Cache-Control", "no-cache"}, {"X-Content-Type-Options", "nosniff"}}))
            << c.path;
        EXPECT_FALSE(response.close_connection) << c.path;
    }
}

TEST_F(StaticFilesTest, RefusesPathsOutsideAndAnswersMissingOrFoldersWithNotFound) {
    // Confinement is decided before existence: "/fehlt/../../geheim.txt" gets 403 although "fehlt"
    // does not exist. What counts is the resolved target, hence 200 for the way out and back in. A
    // folder inside gets 404; "/" alone stands for index.html.
    const std::pair<const char*, int> cases[] = {
        {"/../geheim.txt", 403},
        {"/css/../../geheim.txt", 403},
        {"/fehlt/../../geheim.txt", 403},
        {"/..", 403},
        {"/verweis.txt", 403},                // link to a file outside
        {"/ausgang/geheim.txt", 403},         // link to a folder outside
        {"/ausgang/static/index.html", 200},  // ... that leads back inside
        {"/%2e%2e/geheim.txt", 404},          // not decoded, so an ordinary missing name
        {"/fehlt.html", 404},
        {"/css", 404},
        {"/css/", 404},
        {"/.", 404},
        {"/index.html/", 404},
        {"/index.html/x", 404},
        {"/api", 404},
    };
    for (const auto& [path, status] : cases) {
        const ApiResponse response = serve_static(static_, path);
        EXPECT_EQ(response.status, status) << path;
        if (status != 200) {
            EXPECT_EQ(response.content_type, "text/html;charset=utf-8") << path;
            EXPECT_TRUE(response.close_connection) << path;
            // "geheim" is both the content of the outer file and part of its name, so one check
            // shows that the error page reveals neither the text nor the requested path.
            EXPECT_THAT(response.body, ::testing::Not(HasSubstr("geheim"))) << path;
        }
    }
}

}  // namespace
}  // namespace kontavia::testing
