#include "kontavia/http/transport/connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <limits>

#include "kontavia/core/errors.h"

namespace kontavia {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t READ_CHUNK = 65536;
constexpr std::chrono::milliseconds LINGER_TIME = std::chrono::seconds(2);
constexpr std::size_t MAX_DISCARDED_BYTES = 16 * 1024 * 1024;

// One accepted connection as a plain socket descriptor, owned by its connection thread. It is
// detached from the listener's io_context on purpose: the connection thread never touches what
// the io_context owns, only its own socket and its registry slot. Reads keep a carry-over buffer,
// so that bytes after one request head or body stay for the next request.
class Connection final : public BodySource {
public:
    // `request_timeout`: how long a head may take from its first byte, and the base of a body's
    // time-out. `slot`: the registry's record of this connection, or nullptr.
    Connection(int descriptor, std::chrono::milliseconds request_timeout,
               ConnectionRegistry::Slot* slot)
        : descriptor_(descriptor), request_timeout_(request_timeout), slot_(slot) {}
    ~Connection() override { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The next request head (without its empty line). nullopt when the client is gone, when no
    // byte of it arrived by `idle_deadline`, or when it is not complete within the request
    // time-out from its first byte; sets `too_large` when the head exceeds the limit.
    std::optional<std::string> read_head(bool& too_large, SteadyClock::time_point idle_deadline) {
        too_large = false;
        const Waiting waiting(slot_);
        // Bytes left over from the request before count as the head's first.
        std::optional<SteadyClock::time_point> head_deadline;
        if (!buffer_.empty()) head_deadline = SteadyClock::now() + request_timeout_;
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
            if (!wait_for_input(head_deadline.value_or(idle_deadline)) || !fill()) {
                return std::nullopt;
            }
            if (!head_deadline) head_deadline = SteadyClock::now() + request_timeout_;
        }
    }

    // The whole body must arrive within its time-out, however it is spread out: a client that
    // trickles it in byte by byte must not hold the connection's thread for longer.
    std::optional<std::string> read_exactly(std::size_t count) override {
        const Waiting waiting(slot_);
        const auto deadline = SteadyClock::now() + body_timeout(count);
        while (buffer_.size() < count) {
            if (!wait_for_input(deadline) || !fill()) return std::nullopt;
        }
        std::string body = buffer_.substr(0, count);
        buffer_.erase(0, count);
        return body;
    }

    bool write(const std::string& bytes) { return write(bytes, {}); }

    // Sends `head` and then `body` with one system call where the socket takes both, so that a
    // long body is sent from where it lies instead of being copied behind the head first.
    bool write(std::string_view head, std::string_view body) {
        std::array<iovec, 2> parts{iovec{const_cast<char*>(head.data()), head.size()},
                                   iovec{const_cast<char*>(body.data()), body.size()}};
        std::size_t first = 0;
        while (first < parts.size()) {
            msghdr message{};
            message.msg_iov = parts.data() + first;
            message.msg_iovlen = parts.size() - first;
            const ssize_t count = ::sendmsg(descriptor_, &message, MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return false;
            // Skip what was sent: whole parts first, then the sent start of the next part.
            auto left = static_cast<std::size_t>(count);
            while (first < parts.size() && left >= parts[first].iov_len) {
                left -= parts[first].iov_len;
                ++first;
            }
            if (first < parts.size()) {
                parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
                parts[first].iov_len -= left;
            }
        }
        return true;
    }

    // The longest wait of one receive and of one send.
    void set_timeouts(std::chrono::milliseconds limit) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
        timeval timeout{};
        timeout.tv_sec = seconds.count();
        timeout.tv_usec =
            std::chrono::duration_cast<std::chrono::microseconds>(limit - seconds).count();
        ::setsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(descriptor_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    }

    void close() {
        if (descriptor_ < 0) return;
        // First out of the registry's reach: the number may be reused once it is closed.
        if (slot_ != nullptr) slot_->release_descriptor();
        ::shutdown(descriptor_, SHUT_RDWR);
        ::close(descriptor_);
        descriptor_ = -1;
    }

    // Ends the connection after an answer while the client may still be sending (an oversized
    // head or a body we did not read): stop sending, then read and discard what still arrives for
    // a short while, so that the client receives the answer instead of a connection reset.
    void close_after_unread_input() {
        ::shutdown(descriptor_, SHUT_WR);
        const auto deadline = SteadyClock::now() + LINGER_TIME;
        std::size_t discarded = 0;
        char chunk[READ_CHUNK];
        while (discarded < MAX_DISCARDED_BYTES && wait_for_input(deadline)) {
            const ssize_t count = ::recv(descriptor_, chunk, sizeof chunk, 0);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            discarded += static_cast<std::size_t>(count);
        }
        close();
    }

private:
    // Marks the connection as waiting for request bytes for its lifetime: the registry may end
    // such a connection to make room at the cap.
    class Waiting {
    public:
        explicit Waiting(ConnectionRegistry::Slot* slot) : slot_(slot) {
            if (slot_ != nullptr) slot_->waiting(true);
        }
        ~Waiting() {
            if (slot_ != nullptr) slot_->waiting(false);
        }
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

    private:
        ConnectionRegistry::Slot* slot_;
    };

    // The request time-out plus a second for every MIN_BODY_BYTES_PER_SECOND bytes.
    std::chrono::milliseconds body_timeout(std::size_t count) const {
        const auto allowance = std::chrono::milliseconds(
            count / MIN_BODY_BYTES_PER_SECOND * 1000 +
            count % MIN_BODY_BYTES_PER_SECOND * 1000 / MIN_BODY_BYTES_PER_SECOND);
        return request_timeout_ + allowance;
    }

    // True when input (or the end of the stream) is waiting before `deadline`.
    bool wait_for_input(SteadyClock::time_point deadline) const {
        constexpr auto LONGEST_POLL = std::chrono::milliseconds(std::numeric_limits<int>::max());
        while (true) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
            if (left.count() <= 0) return false;
            pollfd entry{descriptor_, POLLIN, 0};
            const int ready =
                ::poll(&entry, 1, static_cast<int>(std::min(left, LONGEST_POLL).count()));
            if (ready < 0 && errno == EINTR) continue;
            return ready > 0;
        }
    }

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
    std::chrono::milliseconds request_timeout_;
    ConnectionRegistry::Slot* slot_;
    std::string buffer_;
};

void send_error_page(Connection& connection, const RequestLog& log, int status,
                     const std::string& request_line) {
    log.log_message("code " + std::to_string(status) + ", message " +
                    std::string(reason_phrase(status)));
    connection.write(serialize_response(error_page(status), http_date_now()));
    log.log_message("\"" + request_line + "\" " + std::to_string(status) + " -");
}

}  // namespace

void serve_connection(int descriptor, const ConnectionSettings& settings,
                      ConnectionRegistry::Slot* slot) {
    // Every failure here ends only this connection.
    try {
        Connection connection(descriptor, settings.request_timeout, slot);
        connection.set_timeouts(settings.idle_timeout);
        bool unread_input = false;
        while (true) {
            bool too_large = false;
            const auto head_text =
                connection.read_head(too_large, SteadyClock::now() + settings.idle_timeout);
            if (!head_text) {
                if (too_large) {
                    send_error_page(connection, settings.log, 431, "");
                    unread_input = true;
                }
                break;
            }
            const auto head = parse_request_head(*head_text);
            if (!head) {
                const std::string line = head_text->substr(0, head_text->find("\r\n"));
                send_error_page(connection, settings.log, 400, line);
                unread_input = true;
                break;
            }
            if (!settings.site.accepts_host(head->header("Host"))) {
                send_error_page(connection, settings.log, 403, head->request_line);
                unread_input = true;
                break;
            }
            HandledRequest result = settings.handler(*head, connection);
            ApiResponse& response = result.response;
            if (response.is_error_page) {
                settings.log.log_message("code " + std::to_string(response.status) + ", message " +
                                        std::string(reason_phrase(response.status)));
            }
            // A body that was announced but not read must never be taken for the next request.
            // A body in transfer coding is never read as such (only Content-Length bytes of it),
            // so what follows it cannot be told from a further request either.
            const bool unread_body =
                head->announces_body() &&
                (!result.body_consumed || head->header("Transfer-Encoding").has_value());
            if (unread_body || !head->keep_alive()) response.close_connection = true;
            unread_input = unread_body;
            const bool written =
                connection.write(serialize_head(response, http_date_now()), response.body);
            settings.log.log_message("\"" + head->request_line + "\" " +
                                    std::to_string(response.status) + " -");
            if (!written || response.close_connection) break;
        }
        if (unread_input) {
            connection.close_after_unread_input();
        } else {
            connection.close();
        }
    } catch (const std::exception& error) {
        std::cerr << ("Interner Fehler: " + describe_failure(error) + "\n") << std::flush;
    } catch (...) {
        std::cerr << "Interner Fehler: unbekannte Ausnahme\n" << std::flush;
    }
}

}  // namespace kontavia
