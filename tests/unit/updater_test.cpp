// The update check against a local HTTP server: version rules, the address rule, manifest
// reading and its limits, the verified download, the configuration file and the whole check with
// its log lines.
#include "kontavia/shell/updater.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "kontavia/core/crypto.h"
#include "support/canned_http_server.h"
#include "support/scoped_environment.h"

namespace kontavia::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Exercises the updater's functions one at a time and then maybe_launch_update as a whole. The
// UpdateCheck fixture points two environment variables into a fresh folder, so the configuration,
// the downloads and updates.log lie there. A test usually serves a manifest from server_, writes a
// configuration with its address and runs the check; the manifest in turn names the installer and
// its checksum. ScriptedUser replaces the question, the error box and the process start. Results
// are read from the return value, the log, the files and the counters.
const std::string INSTALLER_BODY = "MZ-Kontavia-Installationsprogramm";
// The expected texts are compared whole with what(), so a change of wording in the updater has to
// be repeated here. HTTPS_ONLY is also the answer to an empty or missing address.
constexpr const char* HTTPS_ONLY = "Updates dürfen nur über HTTPS bereitgestellt werden.";
constexpr const char* BAD_VERSION = "Die Versionsnummer muss dem Format 1.2.3 entsprechen.";
constexpr const char* BAD_CHECKSUM = "Das Update enthält keine gültige SHA-256-Prüfsumme.";
constexpr const char* UNREACHABLE = "Der Update-Server ist momentan nicht erreichbar.";
constexpr const char* MISMATCH =
    "Die Prüfsumme des heruntergeladenen Updates stimmt nicht überein.";

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as "", so a
// comparison with non-empty content still fails as it should.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces earlier content and closes the stream on return, so the code under test finds the
// complete bytes. Nothing is reported when the folder is missing; the caller has to create it
// first.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The message of the UpdateError that `action` throws, "" when it throws none.
template <typename Action>
std::string failure_of(Action action) {
    // Only UpdateError is caught. Another exception type passes through and fails the test, so an
    // unexpected kind of error cannot count as a proper refusal.
    try {
        action();
    } catch (const UpdateError& failure) {
        return failure.what();
    }
    return "";
}

// Building the text through the JSON serializer escapes the values correctly. There is no "notes"
// member, so a manifest from here also relies on that member being optional.
std::string manifest_text(const std::string& version, const std::string& installer_url,
                          const std::string& sha256) {
    return boost::json::serialize(boost::json::object{
        {"version", version}, {"installer_url", installer_url}, {"sha256", sha256}});
}

TEST(UpdateVersions, ThreeGroupsOfDigitsOnly) {
    EXPECT_EQ(parse_version("1.2.3"), (VersionNumber{1, 2, 3}));
    // A leading zero is accepted and carries no meaning: "01" and "1" are the same number.
    EXPECT_EQ(parse_version("0.1.01"), (VersionNumber{0, 1, 1}));
    // 18446744073709551615 is the largest unsigned 64-bit value. The same number plus one stands
    // in the list of bad versions, so overflow is an error and does not wrap round to 0.
    EXPECT_EQ(parse_version("18446744073709551615.0.0"),
              (VersionNumber{18446744073709551615ULL, 0, 0}));
    // Besides wrong group counts and empty groups, the list holds signs, an exponent, a trailing
    // blank and Arabic-Indic digits: only the characters 0 to 9 count. The blank is refused here
    // although the manifest reader strips blanks before it gets this far.
    for (const char* bad : {"", "1.2", "1.2.3.4", "a.b.c", "1..3", ".1.2", "1.2.", "1.2.3 ",
                            "+1.2.3", "-1.2.3", "1.2.3a", "1,2,3", "1e+30", "\u0661.\u0662.\u0663",
                            "18446744073709551616.0.0", "1000000000000000000000000000000.0.0"}) {
        EXPECT_EQ(failure_of([&] { parse_version(bad); }), BAD_VERSION) << bad;
    }
}

TEST(UpdateVersions, ComparedAsTriples) {
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    // The groups compare as numbers from left to right. For 1.10.0 against 1.9.9 the first groups
    // are equal and 10 > 9 decides, where a comparison as text would put "1.10.0" first. For 1.0.0
    // against 0.99.99 the first group settles it.
    for (const Case& c : {Case{"1.10.0", "1.9.9", true}, Case{"0.1.01", "0.1.1", false},
                          Case{"0.1.2", "0.1.1", true}, Case{"0.2.0", "0.1.9", true},
                          Case{"0.1.0", "0.1.1", false}, Case{"1.0.0", "0.99.99", true}}) {
        EXPECT_EQ(is_newer_version(c.candidate, c.current), c.newer)
            << c.candidate << " vs " << c.current;
    }
    // The form with one argument compares with the version built into the program. Raising that
    // version means adapting these two lines, the user agent expected below and the versions in
    // the tests of the whole check.
    EXPECT_FALSE(is_newer_version("0.1.1"));  // the running version
    EXPECT_TRUE(is_newer_version("0.1.2"));
}

TEST(UpdateAddresses, HttpsFileAndLoopbackHttpOnly) {
    for (const char* allowed :
         {"https://updates.example.com/m.json", "HTTPS://Updates.Example.com/m.json",
          "file:///opt/kontavia/manifest.json", "http://localhost:8080/m.json",
          "http://LOCALHOST/m.json", "HTTP://127.0.0.1:1/m.json"}) {
        EXPECT_EQ(failure_of([&] { _validate_download_url(allowed); }), "") << allowed;
    }
    for (const char* refused :
         {"http://example.com/m.json", "http://127.0.0.2/m.json", "http://[::1]/m.json",
          "http://localhost@example.com/m.json", "http://localhost.example.com/",
          "ftp://example.com/m.json", "updates.example.com/m.json", "", "https//x",
          "javascript:alert(1)"}) {
        EXPECT_EQ(failure_of([&] { _validate_download_url(refused); }), HTTPS_ONLY) << refused;
    }
}

TEST(UpdateManifest, ChecksVersionThenAddressThenChecksum) {
    const std::string sha(64, 'a');
    const std::string https = "https://example.com/setup.exe";
    struct Case {
        boost::json::object manifest;
        std::string failure;
    };
    // The first manifest breaks all three rules and reports the version, the second breaks two and
    // reports the address; that fixes the order. The checksum needs exactly 64 hexadecimal digits,
    // so 63, 65 and 63 plus "g" fail. A version given as a JSON number is refused like a missing
    // one.
    const Case cases[] = {
        {{{"version", "1.2"}, {"installer_url", "http://example.com/"}, {"sha256", "x"}},
         BAD_VERSION},
        {{{"version", "1.2.3"}, {"installer_url", "http://example.com/"}, {"sha256", "x"}},
         HTTPS_ONLY},
        {{{"version", "1.2.3"}, {"installer_url", https}, {"sha256", std::string(63, 'a')}},
         BAD_CHECKSUM},
        {{{"version", "1.2.3"}, {"installer_url", https}, {"sha256", std::string(65, 'a')}},
         BAD_CHECKSUM},
        {{{"version", "1.2.3"}, {"installer_url", https}, {"sha256", std::string(63, 'a') + "g"}},
         BAD_CHECKSUM},
        {{{"version", 1.5}, {"installer_url", https}, {"sha256", sha}}, BAD_VERSION},
        {{{"version", 1e30}, {"installer_url", https}, {"sha256", sha}}, BAD_VERSION},
        {{{"installer_url", https}, {"sha256", sha}}, BAD_VERSION},
        {{{"version", "1.2.3"}, {"sha256", sha}}, HTTPS_ONLY},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure_of([&] { parse_update_manifest(c.manifest); }), c.failure)
            << boost::json::serialize(c.manifest);
    }

    // Blanks and tabs around the values are stripped, unknown members are ignored and missing
    // notes become "". The checksum, 32 "A" and 32 "f", makes up the 64 digits in mixed case.
    const UpdateInformation update =
        parse_update_manifest({{"version", " 0.2.0\t"},
                               {"installer_url", " " + https + " "},
                               {"sha256", " " + std::string(32, 'A') + std::string(32, 'f') + " "},
                               {"extra", 1}});
    EXPECT_EQ(update.version, "0.2.0");
    EXPECT_EQ(update.installer_url, https);
    // The checksum is folded to lower case, the form in which sha256_hex writes its digests.
    // Without that, a manifest in capitals would never match its download.
    EXPECT_EQ(update.sha256, std::string(32, 'a') + std::string(32, 'f'));
    EXPECT_EQ(update.notes, "");
}

// A temporary data folder and update configuration for one test, and a local update server.
class UpdateCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        // The random number keeps test processes that run at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("kontavia-update-" + std::to_string(random()));
        fs::create_directories(folder_);
        // canonical needs an existing folder, hence the creation first. It resolves symbolic links
        // in the temporary path, which gives later comparisons of paths as text one fixed form.
        folder_ = fs::canonical(folder_);
        // Neither "daten" nor the configuration file is created here. Tests rely on that to show
        // that a check which stops early leaves nothing on disk.
        ScopedEnvironment::set("KONTAVIA_DATA_DIR", (folder_ / "daten").string());
        ScopedEnvironment::set("KONTAVIA_UPDATE_CONFIG", config_path().string());
        // Each test starts with an intact installer at this address; a test that needs a broken
        // one replaces the answer.
        server_.answer("/setup.exe", {200, INSTALLER_BODY});
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not turn a passed test into a failed one.
        fs::remove_all(folder_, ignored);
    }

    fs::path config_path() const { return folder_ / "update-config.json"; }
    fs::path downloads() const { return folder_ / "daten" / "updates"; }
    void write_config(const std::string& text) const { write_file(config_path(), text); }
    void enable_with_manifest(const std::string& address) const {
        write_config(boost::json::serialize(
            boost::json::object{{"enabled", true}, {"manifest_url", address}}));
    }
    // Serves a manifest for `version` whose installer is /setup.exe with `sha256`.
    std::string serve_manifest(const std::string& version, const std::string& sha256) {
        // The installer address is written in full, with scheme, host and port, because the
        // manifest reader applies the address rule to it.
        server_.answer("/manifest.json",
                       {200, manifest_text(version, server_.url("/setup.exe"), sha256)});
        return server_.url("/manifest.json");
    }
    std::string serve_manifest(const std::string& version) {
        return serve_manifest(version, sha256_hex(INSTALLER_BODY));
    }

    // The messages of updates.log, each line checked for its local time stamp.
    std::vector<std::string> log_messages() const {
        // A missing log file gives an empty list, so "no log" and "an empty log" look alike here.
        // Tests that care about the difference ask for the folder itself.
        std::vector<std::string> messages;
        std::ifstream in(folder_ / "daten" / "logs" / "updates.log");
        // The stamp must carry an offset such as +01:00; a trailing "Z" would not match. Group 1
        // is the message after the blank.
        const std::regex line_form(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d (.*))");
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            EXPECT_TRUE(std::regex_match(line, match, line_form)) << line;
            // After a failed match the result has size 0, and the whole line is kept. The
            // comparison in the test then shows what was really logged.
            messages.push_back(match.size() > 1 ? match[1].str() : line);
        }
        return messages;
    }

    // A scripted user and platform: agrees or declines, records boxes and started programs.
    struct ScriptedUser {
        explicit ScriptedUser(bool agrees = false, bool start_fails_with_error = false)
            : agree(agrees), start_fails(start_fails_with_error) {}

        bool agree;
        bool start_fails;
        int questions = 0;
        int error_boxes = 0;
        std::vector<std::vector<std::string>> started;

        // The three callbacks hold a pointer to this object. It has to outlive the returned steps
        // and must not be copied or moved in their place, or the counters would be those of
        // another object.
        UpdateInteraction interaction() {
            UpdateInteraction steps;
            steps.confirm = [this](const UpdateInformation&) {
                ++questions;
                return agree;
            };
            steps.show_error = [this](const std::string&) { ++error_boxes; };
            steps.start_process = [this](const std::vector<std::string>& arguments) {
                // Throws before the arguments are recorded, so `started` stays empty for a start
                // that failed.
                if (start_fails) throw UpdateError("Das Installationsprogramm fehlt.");
                started.push_back(arguments);
            };
            return steps;
        }
    };

    // Names the two variables that SetUp sets. As the first member it is built before the folder
    // path and the server and destroyed after them.
    ScopedEnvironment environment_{"KONTAVIA_DATA_DIR", "KONTAVIA_UPDATE_CONFIG"};
    fs::path folder_;
    CannedHttpServer server_;
};

TEST_F(UpdateCheck, ManifestIsLoadedWithTheUserAgentAndAllowedRedirects) {
    const std::string sha = sha256_hex(INSTALLER_BODY);
    // The Location is a bare path, so the updater has to resolve it against the address it has
    // just asked.
    server_.answer("/weiter", {302, "", {{"Location", "/manifest.json"}}});
    serve_manifest("0.2.0", sha);
    const UpdateInformation update = load_update_manifest(server_.url("/weiter"));
    EXPECT_EQ(update.version, "0.2.0");
    EXPECT_EQ(update.installer_url, server_.url("/setup.exe"));
    EXPECT_EQ(update.sha256, sha);
    // The user agent contains the running version and changes with each release.
    EXPECT_EQ(server_.last_user_agent(), "Kontavia/0.1.1");

    // A file address is read directly.
    write_file(folder_ / "manifest.json", manifest_text("0.3.0", "https://example.com/s.exe", sha));
    EXPECT_EQ(load_update_manifest("file://" + (folder_ / "manifest.json").string()).version,
              "0.3.0");
}

TEST_F(UpdateCheck, BrokenOrRefusedManifestsFailWithTheirMessage) {
    const std::string sha = sha256_hex(INSTALLER_BODY);
    const std::string installer = server_.url("/setup.exe");
    std::string oversize = manifest_text("0.2.0", installer, sha);
    // Position 1 is just behind the opening brace, so the text stays valid JSON while the notes
    // alone fill the size limit. That the expected message says "unvollständig" shows that the
    // reader stops at the limit and parses a cut-off text.
    oversize.insert(1, "\"notes\": \"" + std::string(MAX_MANIFEST_BYTES, 'x') + "\", ");
    struct Case {
        CannedAnswer answer;
        std::string failure;
    };
    // The 500 answer carries a correct manifest, so the status decides before the body is looked
    // at. A file address is fine as the starting point but refused as the target of a redirect.
    // The 100000 nested brackets have to end at the depth limit of 64, and the version with 31
    // digits is good JSON that fails the version rule instead.
    const Case cases[] = {
        {{404, "nicht da"}, UNREACHABLE},
        {{500, manifest_text("0.2.0", installer, sha)}, UNREACHABLE},
        {{302, "", {{"Location", "http://example.com/manifest.json"}}}, HTTPS_ONLY},
        {{302, "", {{"Location", "file:///etc/passwd"}}}, HTTPS_ONLY},
        {{302, "", {{"Location", "/fall"}}}, "Der Update-Server leitet zu oft weiter."},
        {{200, oversize}, "Die Update-Information ist kein gültiges JSON: unvollständig"},
        {{200, "[1, 2]"}, "Die Update-Information ist ungültig."},
        {{200, "\"0.2.0\""}, "Die Update-Information ist ungültig."},
        {{200, "{\"version\": \"0.2.0\xff\"}"},
         "Die Update-Information ist kein gültiges JSON: kein gültiges UTF-8"},
        {{200, std::string(100000, '[') + std::string(100000, ']')},
         "Die Update-Information ist kein gültiges JSON: mehr als 64 Ebenen verschachtelt"},
        {{200, "{\"version\": "}, "Die Update-Information ist kein gültiges JSON: unvollständig"},
        {{200, manifest_text("1.2", installer, sha)}, BAD_VERSION},
        {{200, manifest_text("1.2.3.4", installer, sha)}, BAD_VERSION},
        {{200, manifest_text("a.b.c", installer, sha)}, BAD_VERSION},
        {{200, R"({"version": 1000000000000000000000000000000, "installer_url": ")" + installer +
                   R"(", "sha256": ")" + sha + "\"}"},
         BAD_VERSION},
        {{200, manifest_text("0.2.0", "http://example.com/setup.exe", sha)}, HTTPS_ONLY},
        {{200, manifest_text("0.2.0", installer, sha.substr(1))}, BAD_CHECKSUM},
    };
    // This address redirects to itself, so the updater's limit on redirects is what ends the
    // request.
    server_.answer("/fall", {302, "", {{"Location", "/fall"}}});
    for (const Case& c : cases) {
        server_.answer("/manifest.json", c.answer);
        // Bodies here reach 200000 bytes; a failure prints the first 80.
        EXPECT_EQ(failure_of([&] { load_update_manifest(server_.url("/manifest.json")); }),
                  c.failure)
            << c.answer.status << " " << c.answer.body.substr(0, 80);
    }
}

TEST_F(UpdateCheck, RefusedAddressesAreNeverContacted) {
    // The address rule's own message, not a connection error, shows that the refusal comes before
    // any connection is tried.
    EXPECT_EQ(failure_of([] { load_update_manifest("http://example.com/manifest.json"); }),
              HTTPS_ONLY);
    // The counterpart: a permitted address on which nothing is expected to listen gets past the
    // rule and fails with the connection message.
    const std::string connect_failure =
        failure_of([] { load_update_manifest("http://127.0.0.1:1/manifest.json"); });
    EXPECT_TRUE(connect_failure.starts_with("Die Update-Datei konnte nicht geladen werden: "))
        << connect_failure;
}

TEST_F(UpdateCheck, SilentServerEndsAtTheReadTimeOut) {
    namespace asio = boost::asio;
    asio::io_context io;
    // The kernel completes the connection, but nobody ever answers.
    asio::ip::tcp::acceptor silent(io, {asio::ip::make_address("127.0.0.1"), 0});
    // Port 0 lets the system choose a free port, so the real number has to be read back from the
    // acceptor.
    const std::string address =
        "http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/manifest.json";
    const auto started = std::chrono::steady_clock::now();
    // The second argument shortens the wait to one second. The bound of five seconds leaves room
    // for a slow machine and still catches a request that hangs.
    const std::string failure = failure_of([&] { load_update_manifest(address, 1000ms); });
    EXPECT_TRUE(failure.starts_with("Die Update-Datei konnte nicht geladen werden: ")) << failure;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(UpdateCheck, DownloadIsVerifiedAndRenamed) {
    // Larger than two blocks, so that the writer and the checksum cross block borders.
    std::string body(2 * DOWNLOAD_BLOCK_BYTES + 12345, '\0');
    // The pattern repeats after 251 bytes: i = 0, 1 and 9 give 0, 31 and 279 % 251 = 28. With
    // constant filler, bytes written to the wrong place could go unnoticed.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31 % 251);
    server_.answer("/gross.exe", {200, body});
    fs::create_directories(downloads());
    // Remains of an earlier run under both names. Appending to the old partial file would spoil
    // the checksum, and the old finished file must give way to the new one.
    write_file(downloads() / "Kontavia-Setup-0.2.0-x64.exe.download", "alter Rest");
    write_file(downloads() / "Kontavia-Setup-0.2.0-x64.exe", "alte Fassung");

    const fs::path installer =
        download_installer({"0.2.0", server_.url("/gross.exe"), sha256_hex(body), ""});
    EXPECT_EQ(installer, downloads() / "Kontavia-Setup-0.2.0-x64.exe");
    EXPECT_EQ(read_file(installer), body);
    // The data is written under the ".download" name first; its absence shows that the file was
    // moved to the final name and not copied.
    EXPECT_FALSE(fs::exists(downloads() / "Kontavia-Setup-0.2.0-x64.exe.download"));
    EXPECT_EQ(sha256_file(installer), sha256_hex(body));
}

TEST_F(UpdateCheck, DownloadWithAnotherChecksumLeavesNoFileBehind) {
    const std::string other = sha256_hex("etwas anderes");
    EXPECT_EQ(failure_of([&] {
                  download_installer({"0.2.0", server_.url("/setup.exe"), other, ""});
              }),
              MISMATCH);
    // The folder stays, but neither the partial file nor one under the final name does. An
    // installer that failed the comparison can therefore not be started later by mistake.
    EXPECT_TRUE(fs::is_directory(downloads()));
    EXPECT_TRUE(fs::is_empty(downloads()));

    // A redirect is followed for the download as for the manifest.
    server_.answer("/umzug.exe", {301, "", {{"Location", server_.url("/setup.exe")}}});
    // This redirect gives the full address, whereas the manifest test uses a bare path, so both
    // forms of Location are covered.
    EXPECT_EQ(read_file(download_installer(
                  {"0.2.1", server_.url("/umzug.exe"), sha256_hex(INSTALLER_BODY), ""})),
              INSTALLER_BODY);
}

TEST_F(UpdateCheck, DownloadNamesFilesOnlyAfterACheckedVersion) {
    const std::string sha = sha256_hex(INSTALLER_BODY);
    EXPECT_EQ(failure_of([&] {
                  // The version becomes part of the file name, so one with path separators has to
                  // be refused before a path is built from it.
                  download_installer({"../../x", server_.url("/setup.exe"), sha, ""});
              }),
              BAD_VERSION);
    // No request was made either: the version is checked before the download begins.
    EXPECT_EQ(server_.requests_for("/setup.exe"), 0);
    EXPECT_FALSE(fs::exists(folder_ / "x-x64.exe.download"));
}

TEST_F(UpdateCheck, ChecksumOfFiles) {
    write_file(folder_ / "leer", "");
    EXPECT_EQ(sha256_file(folder_ / "leer"), sha256_hex(""));
    // Comparing the two functions with each other would not notice an error they share; the
    // literal digest fixes the result independently.
    EXPECT_EQ(sha256_file(folder_ / "leer"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A file that cannot be opened is an UpdateError and not the digest of empty content. The
    // wording is left open.
    EXPECT_FALSE(failure_of([&] { sha256_file(folder_ / "fehlt"); }).empty());
}

TEST_F(UpdateCheck, WithoutConfigurationNothingHappens) {
    ScriptedUser user;
    EXPECT_FALSE(maybe_launch_update(user.interaction()));
    // Without a configuration the check returns before it creates the data folder.
    EXPECT_FALSE(fs::exists(folder_ / "daten"));
    EXPECT_EQ(user.error_boxes, 0);

    // A folder of that name is not a configuration file.
    fs::create_directory(config_path());
    EXPECT_FALSE(maybe_launch_update(user.interaction()));
    EXPECT_FALSE(fs::exists(folder_ / "daten"));
}

TEST_F(UpdateCheck, EnabledCountsInTheJsonSenseOfTruth) {
    // Strings, arrays and objects count as true when they are not empty, numbers when they are not
    // zero. So the text "false" and the array [0] switch the check on, while 0.0, null and {}
    // leave it off.
    const std::pair<const char*, bool> cases[] = {
        {"true", true},       {"\"false\"", true}, {"1", true},   {"-0.5", true}, {"[0]", true},
        {"{\"a\": 0}", true}, {"false", false},    {"0", false},  {"0.0", false}, {"\"\"", false},
        {"null", false},      {"[]", false},       {"{}", false},
    };
    for (const auto& [enabled, on] : cases) {
        std::error_code ignored;
        fs::remove_all(folder_ / "daten", ignored);
        // The manifest address is one the rule refuses. A check that is switched on therefore
        // gives itself away by a logged HTTPS_ONLY, without any network traffic.
        write_config(std::string("{\"enabled\": ") + enabled +
                     ", \"manifest_url\": \"http://example.com/manifest.json\"}");
        ScriptedUser user;
        EXPECT_FALSE(maybe_launch_update(user.interaction())) << enabled;
        const auto expected =
            on ? std::vector<std::string>{std::string(UPDATE_FAILURE_PREFIX) + HTTPS_ONLY}
               : std::vector<std::string>{};
        EXPECT_EQ(log_messages(), expected) << enabled;
        EXPECT_EQ(user.error_boxes, on ? 1 : 0) << enabled;
    }
}

TEST_F(UpdateCheck, ConfigurationWithoutCheckStaysSilent) {
    // Each configuration lacks something: the switch, the address, text in the address, or the
    // object at the top level. Where an http address is given, a check that did start would log a
    // refusal, so silence means that it did not.
    for (const char* config :
         {"{\"manifest_url\": \"http://example.com/m.json\"}", "{\"enabled\": true}",
          "{\"enabled\": true, \"manifest_url\": \" \"}",
          "{\"enabled\": true, \"manifest_url\": null}",
          "[{\"enabled\": true, \"manifest_url\": \"http://example.com/\"}]"}) {
        write_config(config);
        ScriptedUser user;
        EXPECT_FALSE(maybe_launch_update(user.interaction())) << config;
        EXPECT_EQ(user.error_boxes, 0) << config;
    }
    EXPECT_FALSE(fs::exists(folder_ / "daten" / "logs"));
}

TEST_F(UpdateCheck, ConfigurationThatIsNoJsonLogsTheParserMessage) {
    // Bytes are counted from 1: in {enabled: true} the brace is byte 1 and the unquoted "e" byte
    // 2. The lone byte \xe4 is no complete UTF-8 sequence, and an empty file counts as cut-off
    // JSON, not as a missing configuration.
    const std::pair<std::string, std::string> cases[] = {
        {"{enabled: true}", "update-config.json ist kein gültiges JSON: Syntaxfehler bei Byte 2"},
        {"{\"enabled\": true", "update-config.json ist kein gültiges JSON: unvollständig"},
        {"{\"enabled\": \"\xe4\"}",
         "update-config.json ist kein gültiges JSON: kein gültiges UTF-8"},
        {"", "update-config.json ist kein gültiges JSON: unvollständig"},
    };
    for (const auto& [config, message] : cases) {
        std::error_code ignored;
        // The log of the case before has to go, since log_messages reads the whole file.
        fs::remove_all(folder_ / "daten", ignored);
        write_config(config);
        ScriptedUser user;
        EXPECT_FALSE(maybe_launch_update(user.interaction()));
        EXPECT_EQ(log_messages(), std::vector<std::string>{UPDATE_FAILURE_PREFIX + message});
        EXPECT_EQ(user.error_boxes, 1);
    }
}

TEST_F(UpdateCheck, SameVersionIsSilent) {
    // Equal, equal but for a leading zero, and older. The user would agree, so zero questions
    // means that none was put.
    for (const char* version : {"0.1.1", "0.1.01", "0.0.9"}) {
        enable_with_manifest(serve_manifest(version));
        ScriptedUser user(true);
        EXPECT_FALSE(maybe_launch_update(user.interaction())) << version;
        EXPECT_EQ(user.questions, 0);
    }
    EXPECT_FALSE(fs::exists(folder_ / "daten"));
    EXPECT_EQ(server_.requests_for("/setup.exe"), 0);
}

TEST_F(UpdateCheck, NewerVersionIsPostponedWhereNoQuestionCanBeAsked) {
    enable_with_manifest(serve_manifest("0.1.2"));
    // Without an argument the updater uses its own callbacks. They do not agree to the update
    // here, which logs it as postponed and ends after one request for the manifest.
    EXPECT_FALSE(maybe_launch_update());  // this system's own interaction
    EXPECT_EQ(log_messages(), std::vector<std::string>{"Update 0.1.2 wurde zurückgestellt."});
    EXPECT_EQ(server_.requests_for("/manifest.json"), 1);
    EXPECT_EQ(server_.requests_for("/setup.exe"), 0);
    EXPECT_FALSE(fs::exists(downloads()));
}

TEST_F(UpdateCheck, AgreedUpdateIsDownloadedVerifiedAndStarted) {
    enable_with_manifest(serve_manifest("1.0.0"));
    ScriptedUser user(true);
    // The one call in these tests that returns true: the installer has been started. Each other
    // outcome, a failure included, returns false.
    EXPECT_TRUE(maybe_launch_update(user.interaction()));
    const fs::path installer = downloads() / "Kontavia-Setup-1.0.0-x64.exe";
    // ASSERT, because the next check reads element 0 and must not run on an empty list.
    ASSERT_EQ(user.started.size(), 1u);
    // The first element is the program itself, as a full path, and the switches follow. The
    // comparison as text relies on the canonical folder from SetUp.
    EXPECT_EQ(user.started[0],
              (std::vector<std::string>{installer.string(), "/SILENT", "/CLOSEAPPLICATIONS",
                                        "/RESTARTAPPLICATIONS"}));
    EXPECT_EQ(read_file(installer), INSTALLER_BODY);
    EXPECT_EQ(log_messages(), std::vector<std::string>{"Update 1.0.0 wurde gestartet."});
    EXPECT_EQ(user.error_boxes, 0);
}

TEST_F(UpdateCheck, FailuresAfterTheQuestionAreLoggedAndTheProgramStarts) {
    struct Case {
        std::string sha256;
        bool start_fails;
        std::string message;
        // Cases that leave this member out get the intact installer with status 200.
        CannedAnswer installer{200, INSTALLER_BODY};
    };
    // The 404 and 503 answers carry the right bytes for the checksum, so the status alone has to
    // stop them. The third case has sound bytes and a checksum of something else; the last one
    // gets as far as the start.
    const Case cases[] = {
        {sha256_hex(INSTALLER_BODY), false, UNREACHABLE, {404, INSTALLER_BODY}},
        {sha256_hex(INSTALLER_BODY), false, UNREACHABLE, {503, INSTALLER_BODY}},
        {sha256_hex("manipuliert"), false, MISMATCH},
        {sha256_hex(INSTALLER_BODY), true, "Das Installationsprogramm fehlt."},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        fs::remove_all(folder_ / "daten", ignored);
        // serve_manifest sets the manifest's answer and leaves this one alone, so the installer's
        // status and body stay as the case wants them.
        server_.answer("/setup.exe", c.installer);
        enable_with_manifest(serve_manifest("0.2.0", c.sha256));
        ScriptedUser user(true, c.start_fails);
        EXPECT_FALSE(maybe_launch_update(user.interaction()));
        EXPECT_EQ(log_messages(), std::vector<std::string>{UPDATE_FAILURE_PREFIX + c.message});
        EXPECT_EQ(user.error_boxes, 1);
        EXPECT_TRUE(user.started.empty());
        if (c.installer.status != 200) {
            // An error answer's body is never taken for the installer.
            EXPECT_FALSE(fs::exists(downloads() / "Kontavia-Setup-0.2.0-x64.exe"));
        }
    }
    EXPECT_FALSE(fs::exists(downloads() / "Kontavia-Setup-0.2.0-x64.exe.download"));
}

TEST_F(UpdateCheck, BadManifestIsLoggedOnceWithTheErrorBox) {
    // The brackets are never closed, so the text is both too deep and incomplete. The expected
    // message shows that the depth limit is reached before the end of the text.
    server_.answer("/manifest.json", {200, std::string(100000, '[')});
    enable_with_manifest(server_.url("/manifest.json"));
    ScriptedUser user(true);
    EXPECT_FALSE(maybe_launch_update(user.interaction()));
    EXPECT_EQ(log_messages(),
              std::vector<std::string>{std::string(UPDATE_FAILURE_PREFIX) +
                                       "Die Update-Information ist kein gültiges JSON: mehr als 64 "
                                       "Ebenen verschachtelt"});
    EXPECT_EQ(user.error_boxes, 1);
    EXPECT_EQ(user.questions, 0);
}

}  // namespace
}  // namespace kontavia::testing
