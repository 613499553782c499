// CannedHttpServer: a small blocking HTTP/1.1 server on 127.0.0.1 with port 0, in its own
// thread, that answers each path with a fixed answer (404 for unknown paths) and closes the
// connection after every answer. For tests of HTTP clients (the update check).
//
//   kontavia::testing::CannedHttpServer server;
//   server.answer("/manifest.json", {200, R"({"version": "0.2.0"})"});
//   server.answer("/weiter", {302, "", {{"Location", "http://example.com/x"}}});
//   load_update_manifest(server.url("/manifest.json"));
//   EXPECT_EQ(server.requests_for("/installer.exe"), 0);
//
// answer(), requests_for() and last_user_agent() are safe to call while the server runs. The
// destructor stops the thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kontavia::testing {

struct CannedAnswer {
    CannedAnswer(int status_code, std::string body_bytes,
                 std::vector<std::pair<std::string, std::string>> extra_headers = {})
        : status(status_code), body(std::move(body_bytes)), headers(std::move(extra_headers)) {}

    int status;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class CannedHttpServer {
  public:
    CannedHttpServer();
    ~CannedHttpServer();
    CannedHttpServer(const CannedHttpServer&) = delete;
    CannedHttpServer& operator=(const CannedHttpServer&) = delete;

    void answer(const std::string& path, CannedAnswer answer);
    // "http://127.0.0.1:<port><path>"
    std::string url(const std::string& path) const;
    int port() const;
    int requests_for(const std::string& path) const;
    std::string last_user_agent() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kontavia::testing
