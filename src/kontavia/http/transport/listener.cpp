#include "kontavia/http/transport/listener.h"

#include <unistd.h>

#include <csignal>

#include <thread>

namespace kontavia {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// A failed accept (no descriptors left, for example) is retried after this pause, not at once.
constexpr std::chrono::milliseconds ACCEPT_RETRY_PAUSE{20};

// Hands the connection to a thread of its own. When no thread can be had, only this connection
// is dropped; the listener goes on accepting.
void start_connection_thread(std::shared_ptr<const ConnectionSettings> settings, int descriptor) {
    try {
        std::thread([settings = std::move(settings), descriptor] {
            serve_connection(descriptor, *settings);
        }).detach();
    } catch (const std::exception&) {
        ::close(descriptor);
    }
}

tcp::endpoint resolve_endpoint(asio::io_context& io, const std::string& host, int port) {
    if (port < 0 || port > 65535) {
        throw boost::system::system_error(
            asio::error::invalid_argument,
            "Port außerhalb des gültigen Bereichs: " + std::to_string(port));
    }
    tcp::resolver resolver(io);
    const auto results =
        resolver.resolve(tcp::v4(), host, std::to_string(port), tcp::resolver::numeric_service);
    return *results.begin();
}

}  // namespace

ConnectionListener::ConnectionListener(const std::string& host, int port,
                                       ConnectionSettings settings)
    : acceptor_(io_),
      retry_timer_(io_),
      settings_(std::make_shared<ConnectionSettings>(std::move(settings))) {
    const tcp::endpoint endpoint = resolve_endpoint(io_, host, port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
}

ConnectionListener::~ConnectionListener() {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
}

int ConnectionListener::port() const { return acceptor_.local_endpoint().port(); }

void ConnectionListener::set_idle_timeout(std::chrono::milliseconds timeout) {
    settings_->idle_timeout = timeout;
}

void ConnectionListener::accept_next() {
    acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
        if (!acceptor_.is_open()) return;
        if (error) {
            retry_timer_.expires_after(ACCEPT_RETRY_PAUSE);
            retry_timer_.async_wait([this](const boost::system::error_code& cancelled) {
                if (!cancelled) accept_next();
            });
            return;
        }
        boost::system::error_code release_error;
        const int descriptor = socket.release(release_error);
        if (!release_error) start_connection_thread(settings_, descriptor);
        accept_next();
    });
}

void ConnectionListener::serve(bool stop_on_interrupt) {
    if (stop_on_interrupt) {
        signals_ = std::make_unique<asio::signal_set>(io_, SIGINT, SIGTERM);
        signals_->async_wait([this](const boost::system::error_code& error, int) {
            if (error) return;
            settings_->log.print_line("\nServer wird beendet.");
            stop();
        });
    }
    accept_next();
    io_.run();
}

void ConnectionListener::stop() {
    asio::post(io_, [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        retry_timer_.cancel();
        if (signals_) signals_->cancel(ignored);
        io_.stop();
    });
}

}  // namespace kontavia
