// A small blocking HTTP/1.1 client for the load tools in bench/: one request on a connection of
// its own, or several on one kept-alive connection. Talks only to 127.0.0.1. Every wait is
// bounded by the given time-out; a refused, reset or silent connection gives nullopt. Not
// thread-safe per connection; separate connections may be used from separate threads.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

namespace kontavia::bench {

// A request that fails yields no HttpAnswer at all, so a caller tells a refused connection from an
// error status by the nullopt. The cookie is cut before its attributes and can be passed back as
// it is as the `cookie` of the next request.
struct HttpAnswer {
    int status = 0;
    std::string body;
    std::string session_cookie;  // "kontavia_session=..." from Set-Cookie, "" when absent
};

class HttpConnection {
  public:
    // Does not throw: when the socket or the connect fails, the descriptor stays at or returns to
    // -1 and `connected()` is false.
    HttpConnection(int port, std::chrono::milliseconds timeout) : timeout_(timeout) {
        descriptor_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (descriptor_ < 0) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Without TCP_NODELAY the kernel may hold back a small request while earlier data is
        // unacknowledged, which would show up as latency in the measurements.
        const int one = 1;
        ::setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
            0) {
            close();
        }
    }
    ~HttpConnection() { close(); }
    // The object owns its descriptor; a copy would close the same number twice, perhaps after
    // another socket had received it.
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    bool connected() const { return descriptor_ >= 0; }

    // Sends one request and reads its answer; nullopt on any failure (the connection is then
    // closed).
    std::optional<HttpAnswer> request(const std::string& method, const std::string& target,
                                      const std::string& body = "", const std::string& cookie = "",
                                      bool keep_alive = true) {
        // There is no reconnect: after one failure every later request on this object gives
        // nullopt too, and the caller needs a new connection.
        if (!connected()) return std::nullopt;
        std::string bytes = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!cookie.empty()) bytes += "Cookie: " + cookie + "\r\n";
        // The length is sent even for an empty body, as "Content-Length: 0". Other methods
        // announce no length, so their body must stay empty.
        if (method == "POST" || method == "PUT") {
            bytes +=
                "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n";
        }
        // HTTP/1.1 keeps connections open by default, so only the closing case needs a header.
        if (!keep_alive) bytes += "Connection: close\r\n";
        bytes += "\r\n" + body;
        if (!send_all(bytes)) return fail();
        return read_answer();
    }

  private:
    // Closes as well as reporting, because `buffer_` may hold part of an answer that a further
    // request would take for its own.
    std::optional<HttpAnswer> fail() {
        close();
        return std::nullopt;
    }

    // `send` may accept only part of the bytes, so the loop goes on from where it stopped.
    // MSG_NOSIGNAL turns a connection closed by the server into an error return instead of a
    // SIGPIPE that would end the load tool.
    bool send_all(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t count =
                ::send(descriptor_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) return false;
            sent += static_cast<std::size_t>(count);
        }
        return true;
    }

    // Appends what has arrived to `buffer_`, at most 64 KiB a call. The time-out starts anew with
    // each call, so it limits each silence and not the whole answer. A connection closed by the
    // server (count 0) is a failure too, since callers ask only when bytes are still due.
    bool fill() {
        pollfd entry{descriptor_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(timeout_.count())) <= 0) return false;
        char chunk[65536];
        const ssize_t count = ::recv(descriptor_, chunk, sizeof chunk, 0);
        if (count <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(count));
        return true;
    }

    std::optional<HttpAnswer> read_answer() {
        std::size_t head_end;
        while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!fill()) return fail();
        }
        const std::string head = buffer_.substr(0, head_end);
        HttpAnswer answer;
        // "HTTP/1.1 200" has 12 characters, and the status digits start at offset 9.
        if (head.size() < 12) return fail();
        answer.status = std::atoi(head.c_str() + 9);
        std::size_t length = 0;
        std::size_t line = 0;
        // The first match ends the status line, so parsing starts with the first header. The last
        // header has no line end left in `head`; the npos then makes `substr` run to the end.
        while ((line = head.find("\r\n", line)) != std::string::npos) {
            line += 2;
            const std::string header = head.substr(line, head.find("\r\n", line) - line);
            std::string name = header.substr(0, header.find(':'));
            // Header names are case-insensitive, so they are compared in lower case.
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Skips the colon and one space: for "Content-Length: 42" the name has 14 characters
            // and the value starts at 16.
            const std::string value =
                header.size() > name.size() + 2 ? header.substr(name.size() + 2) : "";
            if (name == "content-length") length = std::stoul(value);
            if (name == "set-cookie") answer.session_cookie = value.substr(0, value.find(';'));
        }
        // With a head of 100 bytes and a body of 50, the answer is complete at 154 bytes, the 4
        // being the blank line. Without a Content-Length the body counts as empty.
        while (buffer_.size() < head_end + 4 + length) {
            if (!fill()) return fail();
        }
        answer.body = buffer_.substr(head_end + 4, length);
        // Removes just this answer, so that the next one on a kept-alive connection starts at the
        // front of the buffer.
        buffer_.erase(0, head_end + 4 + length);
        return answer;
    }

    // May be called repeatedly: the -1 keeps the destructor from closing again after `fail()`. The
    // `::` is needed because this method hides the system call of the same name.
    void close() {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = -1;
    }

    int descriptor_ = -1;
    std::chrono::milliseconds timeout_;
    std::string buffer_;
};

// One request on a connection of its own.
inline std::optional<HttpAnswer> http_request(
    int port, const std::string& method, const std::string& target, const std::string& body = "",
    const std::string& cookie = "", std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    // The answer is a copy of its own, so it outlives the connection, which the destructor closes
    // on return.
    HttpConnection connection(port, timeout);
    return connection.request(method, target, body, cookie, false);
}

}  // namespace kontavia::bench
