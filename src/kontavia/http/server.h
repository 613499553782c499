// AccountingHTTPServer: the Kontavia HTTP server. It puts the pieces together: the one repository
// shared by all connections, the dispatcher over the route table of every area, and the HTTP/1.1
// transport (transport/listener.h) that accepts connections, each on a thread of its own.
//
//   auto repository = std::make_shared<AccountingRepository>(path);
//   AccountingHTTPServer server(repository, "127.0.0.1", 8000, static_dir, true);
//   server.serve(true);     // blocks until stop() or the interrupt handler
//
// The server and its connection threads share ownership of the repository; serve() returns only
// after every connection thread has ended, so none is at work when the process ends. stop() may
// be called from any thread; everything else belongs to the thread that serves.
#pragma once

#include "kontavia/http/transport/listener.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace kontavia {

class AccountingRepository;

class AccountingHTTPServer {
  public:
    // Binds host:port (throws AddressInUseError when the address is taken,
    // boost::system::system_error for other failures). With `console_log`, every response is
    // logged to standard output.
    AccountingHTTPServer(std::shared_ptr<AccountingRepository> repository, const std::string& host,
                         int port, const std::filesystem::path& static_directory, bool console_log);

    // The bound port (useful with port 0).
    int port() const { return listener_.port(); }
    // True when bound to a loopback address, so that only this machine reaches the server.
    bool loopback_only() const { return listener_.own_site().loopback_only(); }

    // Replaces DEFAULT_IDLE_TIMEOUT (the wait for a request's first byte); call before serve().
    void set_idle_timeout(std::chrono::milliseconds timeout) {
        listener_.set_idle_timeout(timeout);
    }

    // Replaces DEFAULT_REQUEST_TIMEOUT (a head from its first byte, the base of a body's
    // time-out); call before serve().
    void set_request_timeout(std::chrono::milliseconds timeout) {
        listener_.set_request_timeout(timeout);
    }

    // Replaces MAX_CONNECTIONS; call before serve().
    void set_max_connections(std::size_t count) { listener_.set_max_connections(count); }

    // Accepts connections until stop(), then ends the open connections and waits for their
    // threads. With `stop_on_interrupt`, the interrupt signal prints "\nServer wird beendet."
    // and stops.
    void serve(bool stop_on_interrupt) { listener_.serve(stop_on_interrupt); }

    // Closes the listening socket and ends serve().
    void stop() { listener_.stop(); }

  private:
    ConnectionListener listener_;
};

// Creates the repository on `database_path`, binds the server, prints the two console lines (and,
// bound to an address other machines reach, that the connection is unencrypted) and serves until
// interrupted. Failures before serving propagate to the caller.
void run_server(const std::string& host, int port, const std::string& database_path,
                const std::filesystem::path& static_directory);

}  // namespace kontavia
