#include "kontavia/http/server.h"

#include "kontavia/core/unicode.h"
#include "kontavia/storage/repository.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <ctime>
#include <iostream>
#include <mutex>
#include <thread>

namespace kontavia {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr int IDLE_TIMEOUT_SECONDS = 120;
constexpr std::size_t READ_CHUNK = 65536;
constexpr int LINGER_SECONDS = 2;
constexpr std::size_t MAX_DISCARDED_BYTES = 16 * 1024 * 1024;

std::mutex& console_mutex() {
    static std::mutex mutex;
    return mutex;
}


// One accepted connection as a plain socket descriptor, owned by its connection thread. It is
// detached from the listener's io_context on purpose, so that a connection thread may outlive the
// server object without touching anything the server owned. Reads keep a carry-over buffer, so
// that bytes after one request head or body stay for the next request.
class Connection final : public BodySource {
public:
    explicit Connection(int descriptor) : descriptor_(descriptor) {}
    ~Connection() override { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The next request head (without its empty line). nullopt when the client is gone or idle;
    // sets `too_large` when the head exceeds the limit.
    std::optional<std::string> read_head(bool& too_large) {
        too_large = false;
        while (true) {
            const std::size_t end = buffer_.find("\r\n\r\n");
            if (end != std::string::npos && end > MAX_REQUEST_HEAD_BYTES) {
                too_large = true;
                return std::nullopt;
            }
            if (end != std::string::npos) {
                std::string head = buffer_.substr(0, end);
                buffer_.erase(0, end + 4);
                // Blank lines before a request line are tolerated.
                while (head.starts_with("\r\n")) head.erase(0, 2);
                return head;
            }
            if (buffer_.size() > MAX_REQUEST_HEAD_BYTES) {
                too_large = true;
                return std::nullopt;
            }
            if (!fill()) return std::nullopt;
        }
    }

    std::optional<std::string> read_exactly(std::size_t count) override {
        while (buffer_.size() < count) {
            if (!fill()) return std::nullopt;
        }
        std::string body = buffer_.substr(0, count);
        buffer_.erase(0, count);
        return body;
    }

    bool write(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t count =
                ::send(descriptor_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return false;
            sent += static_cast<std::size_t>(count);
        }
        return true;
    }

    void set_timeouts(int seconds) {
        timeval timeout{};
        timeout.tv_sec = seconds;
        ::setsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(descriptor_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    }

    void close() {
        if (descriptor_ < 0) return;
        ::shutdown(descriptor_, SHUT_RDWR);
        ::close(descriptor_);
        descriptor_ = -1;
    }

    // Ends the connection after an answer while the client may still be sending (an oversized
    // head or a body we did not read): stop sending, then read and discard what still arrives for
    // a short while, so that the client receives the answer instead of a connection reset.
    void close_after_unread_input() {
        ::shutdown(descriptor_, SHUT_WR);
        set_timeouts(LINGER_SECONDS);
        std::size_t discarded = 0;
        char chunk[READ_CHUNK];
        while (discarded < MAX_DISCARDED_BYTES) {
            const ssize_t count = ::recv(descriptor_, chunk, sizeof chunk, 0);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            discarded += static_cast<std::size_t>(count);
        }
        close();
    }

private:
    bool fill() {
        char chunk[READ_CHUNK];
        while (true) {
            const ssize_t count = ::recv(descriptor_, chunk, sizeof chunk, 0);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return false;
            buffer_.append(chunk, static_cast<std::size_t>(count));
            return true;
        }
    }

    int descriptor_;
    std::string buffer_;
};

}  // namespace

std::string escape_control_characters(std::string_view message) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(message.size());
    for (char32_t c : decode_utf8(message)) {
        if (c <= 31 || (c >= 127 && c <= 159)) {
            out += "\\x";
            out.push_back(HEX[(c >> 4) & 0x0F]);
            out.push_back(HEX[c & 0x0F]);
        } else {
            append_utf8(out, c);
        }
    }
    return out;
}

void RequestLog::log_message(std::string_view message) const {
    if (!enabled_) return;
    static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%02d/%s/%04d %02d:%02d:%02d] ", parts.tm_mday,
                  MONTHS[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
                  parts.tm_sec);
    const std::string line = stamp + escape_control_characters(message) + "\n";
    std::lock_guard<std::mutex> lock(console_mutex());
    std::cout << line << std::flush;
}

struct AccountingHTTPServer::Shared {
    Shared(AccountingRepository& repository, const std::filesystem::path& static_directory,
           bool console_log)
        : dispatcher(repository, build_route_table(), static_directory), log(console_log) {}
    Dispatcher dispatcher;
    RequestLog log;
};

namespace {

void send_error_page(Connection& connection, const RequestLog& log, int status,
                     const std::string& request_line) {
    log.log_message("code " + std::to_string(status) + ", message " +
                    std::string(reason_phrase(status)));
    connection.write(serialize_response(error_page(status), http_date_now()));
    log.log_message("\"" + request_line + "\" " + std::to_string(status) + " -");
}

void handle_connection(std::shared_ptr<AccountingHTTPServer::Shared> shared, int descriptor) {
    // Every failure here ends only this connection.
    try {
        Connection connection(descriptor);
        connection.set_timeouts(IDLE_TIMEOUT_SECONDS);
        bool unread_input = false;
        while (true) {
            bool too_large = false;
            const auto head_text = connection.read_head(too_large);
            if (!head_text) {
                if (too_large) {
                    send_error_page(connection, shared->log, 431, "");
                    unread_input = true;
                }
                break;
            }
            const auto head = parse_request_head(*head_text);
            if (!head) {
                const std::string line = head_text->substr(0, head_text->find("\r\n"));
                send_error_page(connection, shared->log, 400, line);
                unread_input = true;
                break;
            }
            DispatchResult result = shared->dispatcher.handle(*head, connection);
            ApiResponse& response = result.response;
            if (response.close_connection) {
                shared->log.log_message("code " + std::to_string(response.status) + ", message " +
                                        std::string(reason_phrase(response.status)));
            }
            // A body that was announced but not read must never be taken for the next request.
            const bool unread_body = head->announces_body() && !result.body_consumed;
            if (unread_body || !head->keep_alive()) response.close_connection = true;
            unread_input = unread_body;
            const bool written = connection.write(serialize_response(response, http_date_now()));
            shared->log.log_message("\"" + head->request_line + "\" " +
                                    std::to_string(response.status) + " -");
            if (!written || response.close_connection) break;
        }
        if (unread_input) {
            connection.close_after_unread_input();
        } else {
            connection.close();
        }
    } catch (const std::exception& error) {
        std::cerr << "Interner Fehler: " << error.what() << std::endl;
    }
}

tcp::endpoint resolve_endpoint(asio::io_context& io, const std::string& host, int port) {
    if (port < 0 || port > 65535) {
        throw boost::system::system_error(asio::error::invalid_argument,
                                          "Port außerhalb des gültigen Bereichs: " + std::to_string(port));
    }
    tcp::resolver resolver(io);
    const auto results = resolver.resolve(tcp::v4(), host, std::to_string(port),
                                          tcp::resolver::numeric_service);
    return *results.begin();
}

}  // namespace

AccountingHTTPServer::AccountingHTTPServer(AccountingRepository& repository, const std::string& host,
                                           int port, const std::filesystem::path& static_directory,
                                           bool console_log)
    : acceptor_(io_), shared_(std::make_shared<Shared>(repository, static_directory, console_log)) {
    const tcp::endpoint endpoint = resolve_endpoint(io_, host, port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
}

AccountingHTTPServer::~AccountingHTTPServer() {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
}

int AccountingHTTPServer::port() const { return acceptor_.local_endpoint().port(); }

void AccountingHTTPServer::accept_next() {
    acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
        if (!acceptor_.is_open()) return;
        if (!error) {
            boost::system::error_code release_error;
            const int descriptor = socket.release(release_error);
            if (!release_error) std::thread(handle_connection, shared_, descriptor).detach();
        }
        accept_next();
    });
}

void AccountingHTTPServer::serve(bool stop_on_interrupt) {
    if (stop_on_interrupt) {
        signals_ = std::make_unique<asio::signal_set>(io_, SIGINT, SIGTERM);
        signals_->async_wait([this](const boost::system::error_code& error, int) {
            if (error) return;
            if (shared_->log.enabled()) std::cout << "\nServer wird beendet." << std::endl;
            stop();
        });
    }
    accept_next();
    io_.run();
}

void AccountingHTTPServer::stop() {
    asio::post(io_, [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        if (signals_) signals_->cancel(ignored);
        io_.stop();
    });
}

void run_server(const std::string& host, int port, const std::string& database_path,
                const std::filesystem::path& static_directory) {
    AccountingRepository repository(database_path);
    AccountingHTTPServer server(repository, host, port, static_directory, true);
    std::error_code error;
    std::filesystem::path shown = std::filesystem::weakly_canonical(
        std::filesystem::absolute(database_path), error);
    if (error) shown = std::filesystem::absolute(database_path);
    std::cout << "Kontavia läuft auf http://" << host << ":" << port << "\n"
              << "Datenbank: " << shown.string() << std::endl;
    server.serve(true);
}

}  // namespace kontavia
