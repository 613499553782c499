/*
 * Binds one IPv4 socket and runs an accept loop on a single io_context, driven by the thread that
 * calls serve(). Each accepted socket goes through start_connection(), which either hands its bare
 * descriptor to a new thread entered in the registry or, at the cap, leaves it to a
 * RefusedConnection on the same io_context. The settings object is shared with the connection
 * threads, so it is filled in before serve(). stop() only posts work to the loop; serve() then
 * leaves run() and winds up the registry.
 */
#include "kontavia/http/transport/listener.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <thread>

namespace kontavia {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// A failed accept (no descriptors left, for example) is retried after this pause, not at once.
constexpr std::chrono::milliseconds ACCEPT_RETRY_PAUSE{20};
// How long a refused connection is kept open to drain the client's request after the answer.
constexpr std::chrono::milliseconds REFUSAL_LINGER{1000};
constexpr int BUSY_STATUS = 503;

// A connection beyond the cap, served on the listener's thread without a thread of its own: the
// 503 error page is written, what the client still sends is read and dropped until it closes or
// REFUSAL_LINGER has passed, then the socket is closed. Keeps itself alive through its handlers.
class RefusedConnection : public std::enable_shared_from_this<RefusedConnection> {
  public:
    // socket_ has to be declared before linger_: members are initialised in declaration order, and
    // the timer takes its executor from the socket already moved in.
    RefusedConnection(tcp::socket socket, std::string answer)
        : socket_(std::move(socket)), linger_(socket_.get_executor()), answer_(std::move(answer)) {}

    // Needs an object already owned by a shared_ptr, since shared_from_this() throws otherwise.
    // The timer is armed before the write, so its one second covers writing and draining together,
    // and a client that never reads the answer cannot hold the socket longer.
    void start() {
        linger_.expires_after(REFUSAL_LINGER);
        linger_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
            if (!error) self->close();
        });
        asio::async_write(socket_, asio::buffer(answer_),
                          [self = shared_from_this()](const boost::system::error_code& error,
                                                      std::size_t) {
                              if (error) return self->close();
                              boost::system::error_code ignored;
                              // Ends only the sending side, so the client sees the end of the
                              // answer while its own bytes are still taken in. Closing with unread
                              // input could reset the connection and cost the client the answer.
                              self->socket_.shutdown(tcp::socket::shutdown_send, ignored);
                              self->drain();
                          });
    }

  private:
    void drain() {
        socket_.async_read_some(asio::buffer(chunk_), [self = shared_from_this()](
                                                          const boost::system::error_code& error,
                                                          std::size_t) {
            // The client's orderly close arrives here as an end-of-file error, so this is also the
            // normal way out of the loop.
            if (error) return self->close();
            self->drain();
        });
    }

    // Can run twice: when the timer closes the socket, the pending read or write completes with an
    // error and calls it again. The second call finds nothing left to cancel or close.
    void close() {
        boost::system::error_code ignored;
        linger_.cancel();
        socket_.close(ignored);
    }

    tcp::socket socket_;
    asio::steady_timer linger_;
    std::string answer_;
    std::array<char, 4096> chunk_{};
};

// Port 0 passes the range check and lets the system choose a port at bind. A failed lookup throws,
// so there is a first result to return; further addresses of the host are not tried.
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
    boost::system::error_code error;
    acceptor_.bind(endpoint, error);
    if (error == asio::error::address_in_use) {
        throw AddressInUseError(host, port, boost::system::system_error(error, "bind").what());
    }
    if (error) throw boost::system::system_error(error, "bind");
    acceptor_.listen(asio::socket_base::max_listen_connections);
    settings_->site = OwnSite(host, this->port(), endpoint.address().is_loopback());
}

ConnectionListener::~ConnectionListener() {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
}

int ConnectionListener::port() const { return acceptor_.local_endpoint().port(); }

// No lock guards this write, and connection threads hold the same settings object.
void ConnectionListener::set_handler(RequestHandler handler) {
    settings_->handler = std::move(handler);
}

void ConnectionListener::set_idle_timeout(std::chrono::milliseconds timeout) {
    settings_->idle_timeout = timeout;
}

void ConnectionListener::set_request_timeout(std::chrono::milliseconds timeout) {
    settings_->request_timeout = timeout;
}

void ConnectionListener::set_max_connections(std::size_t count) {
    settings_->max_connections = count;
}

// With a cap of 2 and two connections open, a successful eviction lets the new one go on to a
// thread; only a failed eviction leads to the 503.
void ConnectionListener::start_connection(tcp::socket socket) {
    registry_.reap();
    // Only this thread adds connections, so the test and the addition cannot race; connection
    // threads only finish.
    if (registry_.open_count() >= settings_->max_connections && !registry_.evict_slowest()) {
        settings_->log.log_message("code " + std::to_string(BUSY_STATUS) + ", message " +
                                   std::string(reason_phrase(BUSY_STATUS)));
        std::make_shared<RefusedConnection>(
            std::move(socket), serialize_response(error_page(BUSY_STATUS), http_date_now()))
            ->start();
        settings_->log.log_message("\"\" " + std::to_string(BUSY_STATUS) + " -");
        return;
    }
    // From here on the descriptor belongs to this function and then to the connection thread, no
    // longer to asio. If the release fails, the socket object still owns it and closes it on
    // return.
    boost::system::error_code release_error;
    const int descriptor = socket.release(release_error);
    if (release_error) return;
    // The slot is entered before the thread exists because the thread's function holds a reference
    // to it.
    ConnectionRegistry::Slot& slot = registry_.add(descriptor);
    // When no thread can be had, only this connection is dropped; the listener goes on.
    try {
        registry_.start(slot, std::thread([settings = std::shared_ptr<const ConnectionSettings>(
                                               settings_),
                                           &slot, descriptor] {
                            serve_connection(descriptor, *settings, &slot);
                            slot.finished();
                        }));
    } catch (const std::exception&) {
        // The socket object gave up the descriptor, so it is closed by hand. The slot goes first,
        // so that the registry does not keep a number the system may hand out again.
        registry_.remove(slot);
        ::close(descriptor);
    }
}

// One accept is pending at a time, and its handler starts the next one after start_connection()
// has returned, so each cap test already counts the connection before it.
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
        start_connection(std::move(socket));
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
    // Queued before run(), which would return at once if it found no work.
    accept_next();
    io_.run();
    registry_.stop_all();
}

void ConnectionListener::stop() {
    // Posted so that the acceptor, timer and signals are touched only by the thread in run(). A
    // call made before serve() reaches run() is not lost: the handler waits in the queue and ends
    // the loop once it starts.
    asio::post(io_, [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        retry_timer_.cancel();
        if (signals_) signals_->cancel(ignored);
        io_.stop();
    });
}

}  // namespace kontavia
