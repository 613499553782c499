// TestServer: the real Kontavia HTTP server started in-process on 127.0.0.1 with port 0, a fresh
// temporary data directory and a FixedClock, for API tests that talk real HTTP to it.
//
//   kontavia::testing::TestServer server;                  // clock at 2025-01-15T10:00:00+00:00
//   std::string cookie = server.setup_owner();             // POST /api/auth/setup, returns cookie
//   auto answer = server.post("/api/partners", {{"name", "Muster GmbH"}}, cookie);
//   EXPECT_EQ(answer.status, 201);
//   EXPECT_EQ(answer.json().at("name"), "Muster GmbH");
//
// One instance per test; the server thread and the data directory are removed by the destructor.
// Requests are sent one at a time on a fresh connection; request() is safe to call from several
// threads at once (each call opens its own connection).
#pragma once

#include "kontavia/core/clock.h"
#include "kontavia/storage/repository.h"

#include <boost/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kontavia::testing {

inline constexpr const char* DEFAULT_TEST_TIME = "2025-01-15T10:00:00+00:00";

struct HttpResult {
    int status = 0;
    std::string body;
    // Header names in lower case; of a repeated header the last value.
    std::map<std::string, std::string> headers;
    // Headers in the order received, names as sent.
    std::vector<std::pair<std::string, std::string>> header_list;

    // The body parsed as JSON (throws when it is not JSON).
    boost::json::value json() const;
    // The header value, "" when absent (name in any case).
    std::string header(const std::string& name) const;
    // "kontavia_session=<token>" from the Set-Cookie header, "" when absent.
    std::string session_cookie() const;
};

class TestServer {
public:
    // `idle_timeout` replaces the server's idle time-out and `request_timeout` its time-out for
    // a head and a body (for tests of slow clients), `max_connections` its connection cap.
    explicit TestServer(const std::string& utc_time = DEFAULT_TEST_TIME,
                        std::optional<std::chrono::milliseconds> idle_timeout = std::nullopt,
                        std::optional<std::size_t> max_connections = std::nullopt,
                        std::optional<std::chrono::milliseconds> request_timeout = std::nullopt);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const;
    FixedClock& clock();
    AccountingRepository& repository();
    const std::filesystem::path& data_dir() const;
    std::filesystem::path database_path() const;

    // A raw request; `headers` are sent as given (Content-Length is added for a non-empty body
    // unless present).
    HttpResult request(const std::string& method, const std::string& target,
                       const std::string& body = "",
                       const std::vector<std::pair<std::string, std::string>>& headers = {});
    // Bytes sent as they are on a fresh connection; returns everything the server answered.
    std::string raw_exchange(const std::string& bytes);

    HttpResult get(const std::string& target, const std::string& cookie = "");
    HttpResult post(const std::string& target, const boost::json::value& body,
                    const std::string& cookie = "");
    HttpResult put(const std::string& target, const boost::json::value& body,
                   const std::string& cookie = "");
    HttpResult del(const std::string& target, const std::string& cookie = "");

    // Creates the first user (the owner) through POST /api/auth/setup with the given user name
    // and password "geheim123" and returns its session cookie ("kontavia_session=...").
    std::string setup_owner(const std::string& username = "inhaber",
                            const boost::json::object& extra = {});
    // Logs in and returns the session cookie.
    std::string login(const std::string& username, const std::string& password = "geheim123");

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kontavia::testing
