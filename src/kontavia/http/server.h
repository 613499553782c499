// AccountingHTTPServer: an HTTP/1.1 server over an IPv4 listening socket (address reuse on) that
// hands every accepted connection to a detached thread of its own. Each connection thread handles
// its requests one after another (persistent connections), asks the Dispatcher for each answer
// and writes it; it ends when the client closes, sends "Connection: close", gets an error page or
// does not complete its next request head within the idle time-out. A client that vanishes ends
// only its own thread.
//
//   auto repository = std::make_shared<AccountingRepository>(path);
//   AccountingHTTPServer server(repository, "127.0.0.1", 8000, static_dir, true);
//   server.serve(true);     // blocks until stop() or the interrupt handler
//
// The server and its connection threads share ownership of the repository, so that it outlives
// connections still at work after the server stopped. stop() may be called from any thread;
// everything else belongs to the thread that serves.
#pragma once

#include "kontavia/http/dispatcher.h"

#include <boost/asio.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kontavia {

class AccountingRepository;

// Writes a console line "[dd/Mon/yyyy hh:mm:ss] message" with control characters escaped.
// Safe for concurrent use.
class RequestLog {
public:
    explicit RequestLog(bool enabled) : enabled_(enabled) {}
    void log_message(std::string_view message) const;
    bool enabled() const { return enabled_; }

private:
    bool enabled_;
};

// The message with code points 0–31 and 127–159 written as "\xNN".
std::string escape_control_characters(std::string_view message);

// How long a connection may take for its next request head (idle keep-alive time included), and
// the longest wait of one read of a body and of one write.
inline constexpr std::chrono::milliseconds DEFAULT_IDLE_TIMEOUT = std::chrono::seconds(120);

class AccountingHTTPServer {
public:
    // Binds host:port (throws boost::system::system_error when that fails).
    AccountingHTTPServer(std::shared_ptr<AccountingRepository> repository, const std::string& host,
                         int port, const std::filesystem::path& static_directory, bool console_log);
    ~AccountingHTTPServer();

    // The bound port (useful with port 0).
    int port() const;

    // Replaces DEFAULT_IDLE_TIMEOUT; call before serve().
    void set_idle_timeout(std::chrono::milliseconds timeout);

    // Accepts connections until stop(). With `stop_on_interrupt`, the interrupt signal prints
    // "\nServer wird beendet." and stops.
    void serve(bool stop_on_interrupt);

    // Closes the listening socket and ends serve(); open connections are not waited for.
    void stop();

    // State shared with the connection threads (dispatcher and log); outlives the server while
    // connections still run.
    struct Shared;

private:
    void accept_next();

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_timer_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<boost::asio::signal_set> signals_;
};

// Creates the repository on `database_path`, binds the server, prints the two console lines and
// serves until interrupted. Failures before serving propagate to the caller.
void run_server(const std::string& host, int port, const std::string& database_path,
                const std::filesystem::path& static_directory);

}  // namespace kontavia
