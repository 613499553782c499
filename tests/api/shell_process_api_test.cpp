// The executable as a user starts it: exit statuses, the start-error log and the start sequence.
#include "support/fast_temp.h"
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <curl/curl.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// status is the exit status, or -1 when the process did not end by exiting, for example when a
// signal killed it. output holds both standard streams in the order they were written.
struct ProcessResult {
    int status;
    std::string output;
};

// Gives each test its own data folder and runs the real executable against it. start() and
// finish() are separate so that a test can talk to a running server or signal it in between; run()
// joins them for starts that end by themselves.
class ShellProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time in different
        // processes out of each other's folders.
        data_dir_ = kontavia::testing::fast_temp_directory() /
                    ("kontavia-shell-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so remains of an earlier run that never reached
        // TearDown are removed first.
        std::filesystem::remove_all(data_dir_);
        std::filesystem::create_directories(data_dir_);
        // Needs the data folder, since the script is written into it.
        install_fake_browser_opener();
    }
    void TearDown() override { std::filesystem::remove_all(data_dir_); }

    // Runs the executable with `arguments`, KONTAVIA_DATA_DIR pointing at the test folder, and
    // collects standard output and error.
    ProcessResult run(const std::vector<std::string>& arguments,
                      const std::string& executable = KONTAVIA_EXECUTABLE) {
        return finish(start(arguments, executable));
    }

    // Starts the executable as run() does, without waiting for it. The environment holds only
    // the data folder, HOME, PATH (with the fake browser opener first) and `extra_environment`.
    pid_t start(const std::vector<std::string>& arguments,
                const std::string& executable = KONTAVIA_EXECUTABLE,
                const std::vector<std::string>& extra_environment = {}) {
        // One file serves every child of the test and is emptied at each start. Output of a first
        // child that is still running is therefore lost once a second one starts.
        const auto output_file = data_dir_ / "output.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The order counts: descriptor 1 is opened on the file first and then copied to 2. The
        // other way round, standard error would still go to the test's own standard output.
        posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> environment = {
            "KONTAVIA_DATA_DIR=" + data_dir_.string(), "HOME=" + data_dir_.string(),
            "PATH=" + (data_dir_ / "fake-bin").string() + ":/usr/bin:/bin"};
        // Has to come before the pointers are taken, because growing the vector could move the
        // strings and leave the pointers dangling.
        environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
        std::vector<char*> env_pointers;
        for (auto& item : environment) env_pointers.push_back(item.data());
        // posix_spawn finds the end of both lists by a null pointer. The strings themselves live
        // until the end of this function, past the call that copies them into the child.
        env_pointers.push_back(nullptr);
        // By convention the first argument is the program itself, so the caller's arguments start
        // at index 1.
        std::vector<std::string> argv_storage = {executable};
        argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& item : argv_storage) argv.push_back(item.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        // The call returns its error number directly, with 0 for success, and fills in the process
        // id.
        EXPECT_EQ(posix_spawn(&child, executable.c_str(), &actions, nullptr, argv.data(),
                              env_pointers.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }

    // Waits for the child and collects its output.
    ProcessResult finish(pid_t child) {
        const auto output_file = data_dir_ / "output.txt";
        int status = 0;
        // Waiting first makes sure the child has written everything before the file is read, and
        // it collects the process so that no zombie remains.
        waitpid(child, &status, 0);
        std::ifstream in(output_file);
        std::stringstream text;
        text << in.rdbuf();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
    }

    // "xdg-open" in the PATH of the started programs: it only notes the address it was given.
    void install_fake_browser_opener() const {
        const auto folder = data_dir_ / "fake-bin";
        std::filesystem::create_directories(folder);
        std::ofstream script(folder / "xdg-open");
        // Appends, one address per line, so a browser opened twice would show as two lines and
        // fail the exact comparisons in the tests.
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_file().string() << "'\n";
        // The file must be closed before it is run: the text may still sit in the stream's buffer,
        // and Linux refuses to execute a file that is open for writing.
        script.close();
        std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    }

    std::filesystem::path opened_file() const { return data_dir_ / "opened.txt"; }

    // The addresses the fake browser opener was given, waiting up to 5 s for the first one (the
    // opener runs as its own process).
    std::string opened_addresses() const {
        // 100 pauses of 50 ms make the 5 s. If the file never appears the loop just ends, and the
        // result is an empty string.
        for (int attempt = 0; attempt < 100 && !std::filesystem::exists(opened_file()); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The shell creates the file before printf writes to it, so the address may arrive a
        // little after the file exists.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return read_text(opened_file());
    }

    static std::string read_text(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Empty when no log was written, since a stream that could not be opened delivers nothing.
    std::string start_errors() const {
        std::ifstream in(data_dir_ / "logs" / "start-errors.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path data_dir_;
};

}  // namespace

TEST_F(ShellProcess, VersionAndHelpEndNormallyWithoutLog) {
    const auto version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "Kontavia 0.1.1\n");
    const auto help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Lokales Kontavia für den Buchführungs-MVP"), std::string::npos);
    EXPECT_NE(help.output.find("HTTP-Port (Standard: 8000)"), std::string::npos);
    // Here the text must be absent: the help does not list this option, although the program
    // accepts it in a later test.
    EXPECT_EQ(help.output.find("skip-update-check"), std::string::npos);
    // --version and --help are no failed starts, so not even the log folder may appear.
    EXPECT_FALSE(std::filesystem::exists(data_dir_ / "logs"));
}

TEST_F(ShellProcess, UsageErrorsEndWithStatusTwoAndALogEntry) {
    const auto bad_port = run({"--port", "abc"});
    EXPECT_EQ(bad_port.status, 2);
    EXPECT_NE(bad_port.output.find("--port"), std::string::npos);
    const auto positional = run({"extra"});
    EXPECT_EQ(positional.status, 2);
    const std::string log = start_errors();
    EXPECT_NE(log.find("--port"), std::string::npos);
    // An empty line closes each entry of the log.
    EXPECT_NE(log.find("\n\n"), std::string::npos);
    // Arguments are checked before the books are touched, so a mistyped option creates no
    // database.
    EXPECT_FALSE(std::filesystem::exists(data_dir_ / "data" / "accounting.db"));
}

TEST_F(ShellProcess, TakenPortEndsWithStatusOneAfterTheDatabaseWasPrepared) {
    namespace asio = boost::asio;
    asio::io_context io;
    // Port 0 lets the system choose a free port, and the constructor also starts to listen.
    // Connections are then taken up by the system's queue, but no reply is ever sent.
    asio::ip::tcp::acceptor blocker(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const int port = blocker.local_endpoint().port();
    // "--desk" is the unambiguous prefix of --desktop; the probe finds no Kontavia (the blocker
    // never answers) within its time-out, so the start goes on to the bind, which fails.
    const auto result = run({"--desk", "--port", std::to_string(port), "--host", "127.0.0.1", "--db",
                             (data_dir_ / "elsewhere" / "books.db").string()});
    EXPECT_EQ(result.status, 1);
    // The database exists although the start failed, which shows that it is prepared before the
    // port is bound.
    EXPECT_TRUE(std::filesystem::exists(data_dir_ / "elsewhere" / "books.db"));
    const std::string sentence = "Die Adresse 127.0.0.1:" + std::to_string(port) +
                                 " ist bereits belegt. Läuft Kontavia schon? Mit --port lässt "
                                 "sich ein anderer Port wählen.";
    EXPECT_NE(result.output.find(sentence), std::string::npos) << result.output;
    // The raw form of a system error code belongs in the log and must not reach the console.
    EXPECT_EQ(result.output.find("system:"), std::string::npos) << result.output;
    // The log names the sentence first, then the system's own description.
    const std::string log = start_errors();
    EXPECT_TRUE(log.starts_with(sentence + "\n")) << log;
    // Searching from the end of the sentence proves that the system's text follows it.
    EXPECT_NE(log.find("Address already in use", sentence.size()), std::string::npos) << log;
}

TEST_F(ShellProcess, InterruptBeforeServingIsAStartError) {
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::acceptor blocker(
        io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const int port = blocker.local_endpoint().port();
    const pid_t child = start({"--desktop", "--port", std::to_string(port)});
    // The desktop probe connects to the blocker, which never answers; the start is interrupted
    // while it waits there.
    asio::ip::tcp::socket probe(io);
    bool probed = false;
    blocker.async_accept(probe, [&](const boost::system::error_code& error) { probed = !error; });
    // Returns as soon as the connection is accepted, because then no work is left; the 10 s are
    // just the upper limit. Waiting for it ensures that the signal below meets a child that has
    // reached its probe and not one still loading.
    io.run_for(std::chrono::seconds(10));
    EXPECT_TRUE(probed);
    ::kill(child, SIGINT);
    const auto result = finish(child);
    // Status 1 and not -1: the program handled the signal and exited by itself.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("Der Start wurde durch eine Unterbrechung abgebrochen."),
              std::string::npos)
        << result.output;
    EXPECT_EQ(start_errors(), "SIGINT: Der Start wurde durch eine Unterbrechung abgebrochen.\n\n");
    // The probe for a running instance comes before the database is prepared, so an interrupt
    // during it leaves no books behind.
    EXPECT_FALSE(std::filesystem::exists(data_dir_ / "data" / "accounting.db"));
}

TEST_F(ShellProcess, ServingServerEndsNormallyOnInterrupt) {
    namespace asio = boost::asio;
    int port = 0;
    {
        // The inner block closes the acceptor, which frees the port before the child tries to bind
        // it.
        asio::io_context io;
        asio::ip::tcp::acceptor probe(
            io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        port = probe.local_endpoint().port();
    }
    // The database path has a ".." segment; the console names it resolved.
    std::filesystem::create_directories(data_dir_ / "x");
    // The folder "x" was created above because a path through ".." can be resolved by the file
    // system only if the folder before it exists.
    const std::string database_argument = (data_dir_ / "x" / ".." / "books.db").string();
    const pid_t child = start({"--port", std::to_string(port), "--db", database_argument});
    const std::string serving =
        "Kontavia läuft auf http://127.0.0.1:" + std::to_string(port) + "\n";
    std::string output;
    // The database line is the later of the two start lines, so once it is there the address line
    // is complete as well. The file is read again from the beginning in each round, for up to 5 s.
    for (int attempt = 0; attempt < 100 && output.find("Datenbank: ") == std::string::npos;
         ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(data_dir_ / "output.txt");
        output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Give the server a moment to reach its accept loop after the console lines.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(child, SIGINT);
    const auto result = finish(child);
    EXPECT_EQ(result.status, 0);
    // The temporary folder may itself be reached through a symbolic link, so the expected path is
    // resolved as well before it is compared.
    const std::string database = (std::filesystem::canonical(data_dir_) / "books.db").string();
    // The full output is compared, so any additional line on the console would fail. The empty
    // line separates the start lines from the farewell.
    EXPECT_EQ(result.output, serving + "Datenbank: " + database + "\n\nServer wird beendet.\n");
    // Once the server is serving, an interrupt is the normal way to end it and is not logged as a
    // start error.
    EXPECT_FALSE(std::filesystem::exists(data_dir_ / "logs"));
}

namespace {

namespace fs = std::filesystem;

// Lets a unique_ptr release the handle on every way out of the function.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// libcurl may call this several times for one body, hence the append. It must return the number of
// bytes it was given, because any other number makes libcurl abort the transfer.
size_t collect_body(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// One GET; status 0 when nothing answered.
std::pair<long, std::string> http_get(const std::string& address) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    std::string body;
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
    // Limits the whole request, so a server that accepts but never answers costs 2 s and not the
    // whole test.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 2000L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    // Stays 0 unless the transfer succeeds, which lets callers tell "no answer" from every HTTP
    // status, a 404 included.
    long status = 0;
    if (curl_easy_perform(curl.get()) == CURLE_OK) {
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    }
    return {status, body};
}

// A port that was free a moment ago.
int free_port() {
    // The acceptor holds the port until the function returns and releases it then, so the child
    // can bind it.
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(
        io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
    return probe.local_endpoint().port();
}

// GET of "/" once the server at `port` answers, within 10 s.
std::pair<long, std::string> start_page_when_serving(int port) {
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/";
    // 200 pauses of 50 ms. Any status ends the wait, even 404, because it shows that the server is
    // up; {0, ""} means it never answered.
    for (int attempt = 0; attempt < 200; ++attempt) {
        auto answer = http_get(address);
        if (answer.first != 0) return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {0, ""};
}

// The built executable copied to `folder`, as a build folder or an installation holds it.
std::string copy_executable_to(const fs::path& folder) {
    // Tests use a copy because the program looks for files relative to its own location, and a
    // folder of their own lets them decide what lies there.
    fs::create_directories(folder);
    fs::copy_file(KONTAVIA_EXECUTABLE, folder / "kontavia", fs::copy_options::overwrite_existing);
    fs::permissions(folder / "kontavia", fs::perms::owner_all);
    return (folder / "kontavia").string();
}

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

TEST_F(ShellProcess, PortZeroNamesThePortTheSystemChoseAndServesThere) {
    const pid_t child = start({"--port", "0"});
    std::string output;
    for (int attempt = 0; attempt < 100 && output.find("Datenbank: ") == std::string::npos;
         ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(data_dir_ / "output.txt");
        output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string prefix = "Kontavia läuft auf http://127.0.0.1:";
    // A fatal check, since the number is cut out right behind this prefix and stoi would throw on
    // anything else.
    ASSERT_TRUE(output.starts_with(prefix)) << output;
    // stoi stops at the line break after the port, so the rest of the output does no harm.
    const int port = std::stoi(output.substr(prefix.size()));
    EXPECT_GT(port, 0);
    // Requesting the page at the printed port proves that it is the one actually bound and not
    // just a number on the console.
    EXPECT_EQ(start_page_when_serving(port).first, 200);
    ::kill(child, SIGINT);
    EXPECT_EQ(finish(child).status, 0);
}

TEST_F(ShellProcess, BuildFolderOutsideTheSourceTreeServesTheSourceStartPage) {
    // A CMake build folder anywhere: the marker next to the executable names the source tree.
    const fs::path build = data_dir_ / "kv-build";
    const std::string executable = copy_executable_to(build);
    write_text(build / "kontavia-source-root", std::string(KONTAVIA_SOURCE_ROOT) + "\n");
    const int port = free_port();
    const pid_t server = start({"--port", std::to_string(port)}, executable);
    const auto [status, body] = start_page_when_serving(port);
    EXPECT_EQ(status, 200);
    // The body is compared with the file in the source tree, which the copied executable can
    // locate through the marker written above.
    EXPECT_EQ(body, read_text(fs::path(KONTAVIA_SOURCE_ROOT) / "static" / "index.html"));

    // A desktop start on the same port finds this instance, opens the browser and ends.
    const fs::path second_database = data_dir_ / "zweite" / "accounting.db";
    // Goes through run(), which waits, because this second process has to end by itself. A
    // different database path is given to show below that it is never used.
    const auto desktop =
        run({"--desktop", "--port", std::to_string(port), "--db", second_database.string()},
            executable);
    EXPECT_EQ(desktop.status, 0) << desktop.output;
    // Exactly one line: the first server was started without --desktop, so the address can only
    // come from the second start.
    EXPECT_EQ(opened_addresses(), "http://127.0.0.1:" + std::to_string(port) + "/\n");
    // Not even the folder was created, so the second start stopped before preparing its database.
    EXPECT_FALSE(fs::exists(second_database.parent_path()));

    ::kill(server, SIGINT);
    EXPECT_EQ(finish(server).status, 0);
}

TEST_F(ShellProcess, InstalledCopyServesItsOwnShareFolderAndReadsItsUpdateConfiguration) {
    // The layout `cmake --install` leaves under a prefix: no marker next to the executable.
    const fs::path prefix = data_dir_ / "prefix";
    const std::string executable = copy_executable_to(prefix / "bin");
    // Differs from the page in the source tree, so the comparison below tells which folder was
    // served.
    const std::string start_page = "<!doctype html><title>Installiertes Kontavia</title>";
    write_text(prefix / "share" / "kontavia" / "static" / "index.html", start_page);
    // Lies next to the executable, where an installed copy reads it without any environment
    // variable. Its address is not HTTPS, so the check ends with the logged refusal expected
    // below.
    write_text(prefix / "bin" / "update-config.json",
               R"({"enabled": true, "manifest_url": "http://example.com/manifest.json"})");
    const int port = free_port();
    const pid_t server = start({"--desktop", "--port", std::to_string(port)}, executable);
    const auto [status, body] = start_page_when_serving(port);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, start_page);
    EXPECT_EQ(opened_addresses(), "http://127.0.0.1:" + std::to_string(port) + "/\n");
    const std::string update_log = read_text(data_dir_ / "logs" / "updates.log");
    EXPECT_NE(update_log.find(" Update-Prüfung fehlgeschlagen: Updates dürfen nur über HTTPS "
                              "bereitgestellt werden.\n"),
              std::string::npos)
        << update_log;
    ::kill(server, SIGINT);
    EXPECT_EQ(finish(server).status, 0);
}

TEST_F(ShellProcess, UpdateCheckRunsOnlyInDesktopModeWithoutTheSkipFlag) {
    // Placed away from the executable on purpose: the program learns of it through
    // KONTAVIA_UPDATE_CONFIG, which start() adds to the otherwise fixed environment.
    const fs::path config = data_dir_ / "update-config.json";
    write_text(config, R"({"enabled": "ja", "manifest_url": "http://example.com/m.json"})");
    // The second member says whether updates.log must exist. The configuration is one that gets
    // logged whenever it is read, so the file reveals whether a check ran at all.
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{}, false},
        {{"--desktop", "--skip-update-check"}, false},
        {{"--desktop"}, true},
    };
    for (const auto& [options, checked] : cases) {
        std::error_code ignored;
        // A log left by one case must not count for the next. The error_code overload keeps a
        // failed removal from throwing.
        fs::remove_all(data_dir_ / "logs", ignored);
        const int port = free_port();
        std::vector<std::string> arguments = {"--port", std::to_string(port)};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const pid_t server = start(arguments, KONTAVIA_EXECUTABLE,
                                   {"KONTAVIA_UPDATE_CONFIG=" + config.string()});
        EXPECT_EQ(start_page_when_serving(port).first, 200);
        ::kill(server, SIGINT);
        EXPECT_EQ(finish(server).status, 0);
        // Checked after the process has ended, so nothing can write the log any more.
        EXPECT_EQ(fs::exists(data_dir_ / "logs" / "updates.log"), checked)
            << ::testing::PrintToString(options);
    }
}

TEST_F(ShellProcess, BrowserOpensOnlyInDesktopModeOnAnAnsweringStartPage) {
    // An installed copy without its share folder answers "/" with 404.
    const std::string without_front_end = copy_executable_to(data_dir_ / "bare" / "bin");
    struct Case {
        std::vector<std::string> options;
        std::string executable;
        long start_page_status;
        bool opened;
    };
    const Case cases[] = {
        {{}, KONTAVIA_EXECUTABLE, 200, false},
        {{"--desktop"}, without_front_end, 404, false},
        {{"--desktop", "--host", "0.0.0.0"}, KONTAVIA_EXECUTABLE, 200, true},
    };
    for (const Case& c : cases) {
        const std::string shown = ::testing::PrintToString(c.options);
        std::error_code ignored;
        // The file of an earlier case would otherwise pass for an opening in this one.
        fs::remove(opened_file(), ignored);
        const int port = free_port();
        std::vector<std::string> arguments = {"--port", std::to_string(port)};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const pid_t server = start(arguments, c.executable);
        EXPECT_EQ(start_page_when_serving(port).first, c.start_page_status) << shown;
        const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/";
        if (c.opened) {
            EXPECT_EQ(opened_addresses(), address + "\n") << shown;
        } else {
            // The opener probes every 0.1 s; a wrong opening would have happened by now.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            EXPECT_FALSE(fs::exists(opened_file())) << shown;
            // Asking once more shows that the server was still answering, so the missing opening
            // is not explained by a server that had ended.
            EXPECT_EQ(http_get(address).first, c.start_page_status) << shown;
        }
        ::kill(server, SIGINT);
        const auto result = finish(server);
        EXPECT_EQ(result.status, 0) << shown;
        // Just the last case has three options, and these include the host; the others use the
        // default.
        const std::string host = c.options.size() == 3 ? "0.0.0.0" : "127.0.0.1";
        EXPECT_TRUE(result.output.starts_with("Kontavia läuft auf http://" + host + ":" +
                                              std::to_string(port) + "\n"))
            << shown << result.output;
        // Reachable from other machines, the console says that nothing is encrypted.
        const bool warned =
            result.output.find("die Verbindung ist aber unverschlüsselt") != std::string::npos;
        EXPECT_EQ(warned, host == "0.0.0.0")
            << shown << result.output;
    }
}
