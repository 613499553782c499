// ConnectionListener: the listening side of the HTTP transport. It binds an IPv4 TCP socket
// (address reuse on), accepts connections and hands each one to a detached thread of its own,
// which serves it with serve_connection() (connection.h). A connection thread shares ownership of
// the settings, so it may outlive the listener; the listener never waits for it.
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

#include <boost/asio.hpp>

#include <chrono>
#include <memory>
#include <string>

namespace kontavia {

class ConnectionListener {
  public:
    // Binds host:port (throws boost::system::system_error when that fails).
    ConnectionListener(const std::string& host, int port, ConnectionSettings settings);
    ~ConnectionListener();
    ConnectionListener(const ConnectionListener&) = delete;
    ConnectionListener& operator=(const ConnectionListener&) = delete;

    // The bound port (useful with port 0).
    int port() const;

    // Replaces the settings' idle time-out; call before serve().
    void set_idle_timeout(std::chrono::milliseconds timeout);

    // Accepts connections until stop(). With `stop_on_interrupt`, the interrupt and termination
    // signals print "\nServer wird beendet." to the console log and stop.
    void serve(bool stop_on_interrupt);

    // Closes the listening socket and ends serve(); open connections are not waited for.
    void stop();

  private:
    void accept_next();

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_timer_;
    std::shared_ptr<ConnectionSettings> settings_;
    std::unique_ptr<boost::asio::signal_set> signals_;
};

}  // namespace kontavia
