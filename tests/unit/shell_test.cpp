// The command line and the data directories: options with values after a blank or "=", prefixes,
// the hidden update-check flag, help and version ends, usage errors; and the user data directory
// from KONTAVIA_DATA_DIR, LOCALAPPDATA or the home directory.
#include "kontavia/shell/command_line.h"
#include "kontavia/shell/runtime_paths.h"
#include "support/scoped_environment.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace kontavia::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// Serves only as a recognisable fallback value. The tests compare it as text and never open it.
constexpr const char* DEFAULT_DB = "/daten/accounting.db";

// Takes the list by value so that the program name can go in front as argv[0]. Unlike the argv of
// main, the array has no closing null pointer, so the parser has to go by the count: parse({})
// passes 1.
StartOptions parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "kontavia");
    return parse_command_line(static_cast<int>(arguments.size()), arguments.data(), DEFAULT_DB);
}

TEST(CommandLine, DefaultsWithoutArguments) {
    const StartOptions options = parse({});
    EXPECT_EQ(options.host, "127.0.0.1");
    EXPECT_EQ(options.port, 8000);
    EXPECT_EQ(options.db, DEFAULT_DB);
    EXPECT_FALSE(options.desktop);
    EXPECT_FALSE(options.skip_update_check);
}

TEST(CommandLine, ReadsValuesAfterBlankOrEqualsAndUnambiguousPrefixes) {
    // The expected options are filled by position: host, port, db, desktop, skip_update_check.
    // Reordering the fields of StartOptions would change the meaning of each row.
    struct Case {
        std::vector<const char*> arguments;
        StartOptions expected;
    };
    // A prefix counts when just one option begins with it: "--po" can only be --port. The two huge
    // ports must be clamped, not wrapped: 99999999999 exceeds a 32-bit int and becomes INT_MAX,
    // while the negative one exceeds even 64 bits and becomes INT_MIN.
    const Case cases[] = {
        {{"--host", "0.0.0.0", "--port", "8001", "--db", "/tmp/a.db", "--desktop"},
         {"0.0.0.0", 8001, "/tmp/a.db", true, false}},
        {{"--port=8001", "--host=::", "--db=relativ.db"}, {"::", 8001, "relativ.db", false, false}},
        {{"--desk", "--po", "9000", "--ho=localhost"},
         {"localhost", 9000, DEFAULT_DB, true, false}},
        {{"--skip-update-check"}, {"127.0.0.1", 8000, DEFAULT_DB, false, true}},
        {{"--desktop", "--skip"}, {"127.0.0.1", 8000, DEFAULT_DB, true, true}},
        // A repeated option counts with its last value.
        {{"--port", "8001", "--po=8002", "--desk", "--desktop"},
         {"127.0.0.1", 8002, DEFAULT_DB, true, false}},
        {{"--port", "0"}, {"127.0.0.1", 0, DEFAULT_DB, false, false}},
        // Whole numbers outside the port range are no usage error; they fail at the bind.
        {{"--port=-1"}, {"127.0.0.1", -1, DEFAULT_DB, false, false}},
        {{"--port", "+8001"}, {"127.0.0.1", 8001, DEFAULT_DB, false, false}},
        {{"--port", "99999999999"}, {"127.0.0.1", INT_MAX, DEFAULT_DB, false, false}},
        {{"--port", "-99999999999999999999999"}, {"127.0.0.1", INT_MIN, DEFAULT_DB, false, false}},
        {{"--db", "/pfad mit blank/ä.db"},
         {"127.0.0.1", 8000, "/pfad mit blank/ä.db", false, false}},
    };
    for (const auto& c : cases) {
        const std::string shown = ::testing::PrintToString(c.arguments);
        StartOptions options;
        // Stops the test at the first row that throws, since the comparisons below would otherwise
        // run on options that were never assigned.
        ASSERT_NO_THROW(options = parse(c.arguments)) << shown;
        EXPECT_EQ(options.host, c.expected.host) << shown;
        EXPECT_EQ(options.port, c.expected.port) << shown;
        EXPECT_EQ(options.db, c.expected.db) << shown;
        EXPECT_EQ(options.desktop, c.expected.desktop) << shown;
        EXPECT_EQ(options.skip_update_check, c.expected.skip_update_check) << shown;
    }
}

TEST(CommandLine, UsageErrorsPrintTheUsageLineToStandardError) {
    // "--d" fails because it fits both --db and --desktop. The port must be a whole number up to
    // its last character, so "8000x" and "1e3" are refused although they start with digits, and
    // "+" has no digits at all. A flag such as --desktop takes no value.
    const std::vector<const char*> cases[] = {
        {"--port", "abc"},
        {"--port", "80.5"},
        {"--port", "8000x"},
        {"--port", "+"},
        {"--port", "1e3"},
        {"--port"},
        {"--port="},
        {"datei.db"},
        {"--unbekannt"},
        {"--d"},
        {"-x"},
        {"--desktop=ja"},
        {"--host"},
    };
    for (const auto& arguments : cases) {
        // Both captures start before the parse and are fetched before the text is checked, so
        // messages from the last two checks reach the real output again. Googletest allows just
        // one running capture per stream.
        CaptureStdout();
        CaptureStderr();
        EXPECT_THROW(parse(arguments), UsageError) << ::testing::PrintToString(arguments);
        const std::string out = GetCapturedStdout();
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(out, "");
        // The usage line is expected for each error, also where --port is not involved, as with
        // "datei.db".
        EXPECT_NE(err.find("--port PORT"), std::string::npos) << err;
    }
}

// What the parser prints for an option that ends the program normally (status 0).
std::string output_of_normal_end(const char* option) {
    CaptureStdout();
    try {
        parse({option});
        // Reached only if the parser returns instead of throwing. ADD_FAILURE is used because the
        // fatal macros need a function that returns void.
        ADD_FAILURE() << option << " returned";
    } catch (const CommandLineExit& done) {
        EXPECT_EQ(done.status, 0) << option;
    }
    return GetCapturedStdout();
}

TEST(CommandLine, VersionAndHelpPrintAndEndNormally) {
    // The whole output is compared, closing newline included, so any extra line fails. The prefix
    // "--vers" must act like the full option.
    EXPECT_EQ(output_of_normal_end("--version"), "Kontavia 0.1.1\n");
    EXPECT_EQ(output_of_normal_end("--vers"), "Kontavia 0.1.1\n");

    for (const char* option : {"--help", "-h"}) {
        // The option list wraps long help texts; compare with white space runs as one blank.
        const std::string help =
            std::regex_replace(output_of_normal_end(option), std::regex("\\s+"), " ");
        for (const char* text :
             {"Lokales Kontavia für den Buchführungs-MVP", "Bind-Adresse (Standard: 127.0.0.1)",
              "HTTP-Port (Standard: 8000)", "Pfad zur SQLite-Datenbank",
              "Öffnet die Anwendung nach dem Start automatisch im Standardbrowser.", "--host",
              "HOST", "--port", "PORT", "--db", "DB", "--desktop", "--version", "-h"}) {
            EXPECT_NE(help.find(text), std::string::npos) << text;
        }
        // The parser accepts this flag, but the help must not reveal it. The search leaves out the
        // dashes so that it finds the name in any form.
        EXPECT_EQ(help.find("skip-update-check"), std::string::npos) << help;
    }
}

// A home directory of its own in the temporary folder, with links resolved.
class DataDirectoryTest : public ::testing::Test {
  protected:
    // The folder is created first because canonical fails on a missing path. Resolving matters
    // where the temporary folder is itself a link: the functions under test return resolved paths,
    // which would not equal an unresolved home_.
    void SetUp() override {
        std::random_device random;
        const fs::path folder =
            fs::temp_directory_path() / ("kontavia-shell-" + std::to_string(random()));
        fs::create_directories(folder / "home");
        home_ = fs::canonical(folder / "home");
        ScopedEnvironment::set("HOME", home_.string());
    }
    // Removes the parent, the randomly named folder made in SetUp, not just "home" inside it. With
    // the error code, a failed removal does not throw.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(home_.parent_path(), ignored);
    }

    // Names each variable that the fixture or its tests set. As a member it is constructed before
    // SetUp and destroyed after TearDown.
    ScopedEnvironment environment_{"HOME", "KONTAVIA_DATA_DIR", "LOCALAPPDATA",
                                   "KONTAVIA_UPDATE_CONFIG"};
    fs::path home_;
};

TEST_F(DataDirectoryTest, DataDirectoryVariableWithTildeAndBlanks) {
    // Blanks must go before the tilde is looked at, and the no-break space counts as one. The
    // third value becomes "~/a/./b/../c", then "." drops out and "b/.." cancels, leaving a/c under
    // home_, although none of these folders exist.
    const std::pair<std::string, fs::path> cases[] = {
        {"  ~/kontavia-daten \t", home_ / "kontavia-daten"},
        {"~", home_},
        {"\u00a0~/a/./b/../c\u00a0", home_ / "a" / "c"},
        {home_.string() + "/x/..", home_},
    };
    for (const auto& [value, expected] : cases) {
        ScopedEnvironment::set("KONTAVIA_DATA_DIR", value);
        // A usable second candidate shows that KONTAVIA_DATA_DIR wins over LOCALAPPDATA.
        ScopedEnvironment::set("LOCALAPPDATA", (home_ / "appdata").string());
        EXPECT_EQ(user_data_directory(), expected) << value;
    }
}

TEST_F(DataDirectoryTest, RelativeDataDirectoryIsMadeAbsoluteAndLinksResolved) {
    ScopedEnvironment::set("KONTAVIA_DATA_DIR", "relativ/daten");
    // Only the current folder goes through canonical, because "relativ/daten" need not exist and
    // canonical would fail on it.
    EXPECT_EQ(user_data_directory(), fs::canonical(fs::current_path()) / "relativ" / "daten");

    fs::create_directories(home_ / "wirklich");
    fs::create_directory_symlink(home_ / "wirklich", home_ / "verweis");
    ScopedEnvironment::set("KONTAVIA_DATA_DIR", "~/verweis");
    // The tilde is expanded first, then the link "verweis" is followed to its target.
    EXPECT_EQ(user_data_directory(), home_ / "wirklich");
}

TEST_F(DataDirectoryTest, BlankDataDirectoryVariableFallsThroughToLocalAppData) {
    ScopedEnvironment::set("KONTAVIA_DATA_DIR", " \t\u00a0 ");
    // The surrounding blanks are trimmed here too. "Kontavia" is appended to this base, whereas a
    // path from KONTAVIA_DATA_DIR is used as it stands.
    ScopedEnvironment::set("LOCALAPPDATA", "  " + (home_ / "AppData" / "Local").string() + "  ");
    EXPECT_EQ(user_data_directory(), home_ / "AppData" / "Local" / "Kontavia");

    // LOCALAPPDATA knows no tilde: "~" is an ordinary folder name there.
    ScopedEnvironment::set("LOCALAPPDATA", "~/x");
    EXPECT_EQ(user_data_directory(), fs::canonical(fs::current_path()) / "~" / "x" / "Kontavia");
}

TEST_F(DataDirectoryTest, WithoutVariablesEverythingLivesInDotKontaviaInHome) {
    // A value of blanks counts as unset, so the choice falls to the home directory. This also
    // needs KONTAVIA_DATA_DIR to be unset or blank, as it would take precedence.
    ScopedEnvironment::set("LOCALAPPDATA", "   ");
    EXPECT_EQ(user_data_directory(), home_ / ".kontavia");
    EXPECT_EQ(default_database_path(), home_ / ".kontavia" / "data" / "accounting.db");
    EXPECT_EQ(log_directory(), home_ / ".kontavia" / "logs");
    EXPECT_EQ(update_download_directory(), home_ / ".kontavia" / "updates");
    EXPECT_FALSE(fs::exists(home_ / ".kontavia"));  // the path operations create no folder
}

TEST_F(DataDirectoryTest, UpdateConfigPathFromVariableOrSourceTree) {
    // This variable follows the same trimming and tilde rules as KONTAVIA_DATA_DIR, but names a
    // file.
    ScopedEnvironment::set("KONTAVIA_UPDATE_CONFIG", " ~/update.json ");
    EXPECT_EQ(update_config_path(), home_ / "update.json");

    // The test binary runs out of the source tree.
    ScopedEnvironment::set("KONTAVIA_UPDATE_CONFIG", " ");
    EXPECT_FALSE(is_frozen());
    // With a blank variable the path comes from the source root. It is made canonical here so that
    // links in the build setting do not upset the comparison.
    EXPECT_EQ(update_config_path(),
              fs::canonical(KONTAVIA_SOURCE_ROOT) / "packaging" / "update-config.json");
    EXPECT_EQ(static_directory(), fs::canonical(KONTAVIA_SOURCE_ROOT) / "static");
}

}  // namespace
}  // namespace kontavia::testing
