// The executable as a user starts it: exit statuses, the start-error log and the start sequence.
#include "support/fast_temp.h"
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct ProcessResult {
    int status;
    std::string output;
};

class ShellProcess : public ::testing::Test {
protected:
    void SetUp() override {
        data_dir_ = kontavia::testing::fast_temp_directory() /
                    ("kontavia-shell-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(data_dir_);
        std::filesystem::create_directories(data_dir_);
    }
    void TearDown() override { std::filesystem::remove_all(data_dir_); }

    // Runs the executable with `arguments`, KONTAVIA_DATA_DIR pointing at the test folder, and
    // collects standard output and error.
    ProcessResult run(const std::vector<std::string>& arguments) {
        return finish(start(arguments));
    }

    // Starts the executable as run() does, without waiting for it.
    pid_t start(const std::vector<std::string>& arguments) {
        const auto output_file = data_dir_ / "output.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> environment = {"KONTAVIA_DATA_DIR=" + data_dir_.string(),
                                                "HOME=" + data_dir_.string(), "PATH=/usr/bin:/bin"};
        std::vector<char*> env_pointers;
        for (auto& item : environment) env_pointers.push_back(item.data());
        env_pointers.push_back(nullptr);
        std::vector<std::string> argv_storage = {KONTAVIA_EXECUTABLE};
        argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& item : argv_storage) argv.push_back(item.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        EXPECT_EQ(posix_spawn(&child, KONTAVIA_EXECUTABLE, &actions, nullptr, argv.data(),
                              env_pointers.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }

    // Waits for the child and collects its output.
    ProcessResult finish(pid_t child) {
        const auto output_file = data_dir_ / "output.txt";
        int status = 0;
        waitpid(child, &status, 0);
        std::ifstream in(output_file);
        std::stringstream text;
        text << in.rdbuf();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
    }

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
    EXPECT_EQ(help.output.find("skip-update-check"), std::string::npos);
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
    EXPECT_NE(log.find("\n\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(data_dir_ / "data" / "accounting.db"));
}

TEST_F(ShellProcess, TakenPortEndsWithStatusOneAfterTheDatabaseWasPrepared) {
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::acceptor blocker(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const int port = blocker.local_endpoint().port();
    // "--desk" is the unambiguous prefix of --desktop; the probe finds no Kontavia (the blocker
    // never answers) within its time-out, so the start goes on to the bind, which fails.
    const auto result = run({"--desk", "--port", std::to_string(port), "--host", "127.0.0.1", "--db",
                             (data_dir_ / "elsewhere" / "books.db").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(std::filesystem::exists(data_dir_ / "elsewhere" / "books.db"));
    EXPECT_NE(start_errors().find("system_error"), std::string::npos) << start_errors();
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
    io.run_for(std::chrono::seconds(10));
    EXPECT_TRUE(probed);
    ::kill(child, SIGINT);
    const auto result = finish(child);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("Der Start wurde durch eine Unterbrechung abgebrochen."),
              std::string::npos)
        << result.output;
    EXPECT_EQ(start_errors(), "SIGINT: Der Start wurde durch eine Unterbrechung abgebrochen.\n\n");
    EXPECT_FALSE(std::filesystem::exists(data_dir_ / "data" / "accounting.db"));
}

TEST_F(ShellProcess, ServingServerEndsNormallyOnInterrupt) {
    namespace asio = boost::asio;
    int port = 0;
    {
        asio::io_context io;
        asio::ip::tcp::acceptor probe(
            io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        port = probe.local_endpoint().port();
    }
    // The database path has a ".." segment; the console names it resolved.
    std::filesystem::create_directories(data_dir_ / "x");
    const std::string database_argument = (data_dir_ / "x" / ".." / "books.db").string();
    const pid_t child = start({"--port", std::to_string(port), "--db", database_argument});
    const std::string serving =
        "Kontavia läuft auf http://127.0.0.1:" + std::to_string(port) + "\n";
    std::string output;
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
    const std::string database = (std::filesystem::canonical(data_dir_) / "books.db").string();
    EXPECT_EQ(result.output, serving + "Datenbank: " + database + "\n\nServer wird beendet.\n");
    EXPECT_FALSE(std::filesystem::exists(data_dir_ / "logs"));
}
