// ConnectionListener: the listening side of the HTTP transport. It binds an IPv4 TCP socket
// (address reuse on), accepts connections and hands each one to a thread of its own, which
// serves it with serve_connection() (connection.h). The listener keeps every connection thread
// in its registry (connection_registry.h) and, when serving ends, shuts down every connection
// and waits for its thread, so that none outlives the server.
//
// At most `max_connections` connections are served at once. At the cap, the connection that has
// waited longest for request bytes (idle, or a head or body still arriving) is closed to make
// room for the new one. When every connection is being answered, the new one gets no thread:
// the listener's own thread answers it with the 503 error page without reading its request,
// drains what the client still sends for a short while (so that the client reads the answer
// instead of a reset) and closes it.
//
//   ConnectionListener listener("127.0.0.1", 0, ConnectionSettings{handler, RequestLog(false)});
//   std::thread serving([&] { listener.serve(false); });
//   ...
//   listener.stop();
//   serving.join();
//
// stop() may be called from any thread; everything else belongs to the thread that serves.
#pragma once

#include "kontavia/http/transport/connection.h"
#include "kontavia/http/transport/connection_registry.h"
#include "kontavia/http/transport/own_site.h"

#include <boost/asio.hpp>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace kontavia {

// The bind failed because another program (or another Kontavia) holds the address.
class AddressInUseError : public std::runtime_error {
  public:
    // `technical`: the system's description of the failure.
    AddressInUseError(std::string host, int port, const std::string& technical)
        : std::runtime_error(technical), host_(std::move(host)), port_(port) {}
    const std::string& host() const { return host_; }
    int port() const { return port_; }

  private:
    std::string host_;
    int port_;
};

class ConnectionListener {
  public:
    // Binds host:port: AddressInUseError when the address is taken, boost::system::system_error
    // for every other failure. The settings' site is replaced by the one of the bound address.
    ConnectionListener(const std::string& host, int port, ConnectionSettings settings);
    ~ConnectionListener();
    ConnectionListener(const ConnectionListener&) = delete;
    ConnectionListener& operator=(const ConnectionListener&) = delete;

    // The bound port (useful with port 0).
    int port() const;
    // The addresses under which browsers reach this listener as its own site.
    const OwnSite& own_site() const { return settings_->site; }

    // These replace a setting; call them before serve().
    void set_handler(RequestHandler handler);
    void set_idle_timeout(std::chrono::milliseconds timeout);
    void set_request_timeout(std::chrono::milliseconds timeout);
    void set_max_connections(std::size_t count);

    // Accepts connections until stop(), then ends every open connection and returns once all
    // their threads have ended. With `stop_on_interrupt`, the interrupt and termination signals
    // print "\nServer wird beendet." to the console log and stop.
    void serve(bool stop_on_interrupt);

    // Closes the listening socket and ends serve() (which ends the open connections).
    void stop();

  private:
    void accept_next();
    void start_connection(boost::asio::ip::tcp::socket socket);

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_timer_;
    std::shared_ptr<ConnectionSettings> settings_;
    std::unique_ptr<boost::asio::signal_set> signals_;
    // Last, so that it is destroyed first: its destructor ends and joins every connection
    // thread while everything they use still exists.
    ConnectionRegistry registry_;
};

}  // namespace kontavia
