/*
 * Answers HTTP requests on a loopback port with prepared replies, so that client code can be
 * tested without an outside server. One background thread accepts connections and serves them one
 * after another, while the test sets answers and reads counters from its own thread. The maps and
 * the last user agent are shared by both and guarded by one mutex. Construction starts the thread,
 * and destruction stops and joins it before the state is freed.
 */
#include "support/canned_http_server.h"

#include <atomic>
#include <boost/asio.hpp>
#include <istream>
#include <mutex>
#include <thread>

#include "kontavia/core/unicode.h"

namespace kontavia::testing {

namespace asio = boost::asio;
using asio::ip::tcp;

struct CannedHttpServer::State {
    asio::io_context io;
    // Port 0 lets the system pick a free port, so servers running side by side do not collide. The
    // chosen one is read back into endpoint, which must therefore be declared after the acceptor.
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    const tcp::endpoint endpoint = acceptor.local_endpoint();
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    std::map<std::string, CannedAnswer> answers;
    std::map<std::string, int> requests;
    std::string last_user_agent;
    std::thread serving;

    void serve_one(tcp::socket& socket) {
        asio::streambuf incoming;
        asio::read_until(socket, incoming, "\r\n\r\n");
        std::istream head(&incoming);
        std::string method, path, line;
        head >> method >> path;
        // Drops the rest of the request line, so that the loop below starts at the first header.
        std::getline(head, line);
        CannedAnswer answer{404, "nicht gefunden"};
        {
            // Held while the shared data is read and changed but not while writing: the answer is
            // copied, so a slow client cannot block the test's own calls.
            const std::lock_guard lock(mutex);
            // getline removes just the "\n", so the empty line that ends the head arrives as "\r".
            while (std::getline(head, line) && line != "\r") {
                if (to_lower_ascii(line).starts_with("user-agent:")) {
                    last_user_agent = trim_unicode(line.substr(line.find(':') + 1));
                }
            }
            // Counted before the lookup, so requests for paths without an answer, which get the
            // 404, are counted too.
            ++requests[path];
            if (auto it = answers.find(path); it != answers.end()) answer = it->second;
        }
        std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " Antwort\r\n";
        reply += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
        reply += "Connection: close\r\n";
        for (const auto& [name, value] : answer.headers) reply += name + ": " + value + "\r\n";
        reply += "\r\n";
        asio::write(socket, asio::buffer(reply));
        asio::write(socket, asio::buffer(answer.body));
    }

    void run() {
        while (!stopping) {
            tcp::socket socket(io);
            boost::system::error_code error;
            acceptor.accept(socket, error);
            // After the wake-up connection this leads back to the loop condition, which then ends
            // the thread.
            if (error || stopping) continue;
            try {
                serve_one(socket);
            } catch (const std::exception&) {
                // A client that goes away early (for example after a size limit) ends only its
                // connection.
            }
        }
    }
};

CannedHttpServer::CannedHttpServer() : state_(std::make_unique<State>()) {
    state_->serving = std::thread([state = state_.get()] { state->run(); });
}

CannedHttpServer::~CannedHttpServer() {
    // Must be set before the connection below; otherwise the thread could take that connection as
    // a request, return to accept and never let the join finish.
    state_->stopping = true;
    // Wake the blocking accept with one last connection.
    try {
        asio::io_context io;
        tcp::socket wake(io);
        wake.connect(state_->endpoint);
    } catch (const std::exception&) {
    }
    state_->serving.join();
}

void CannedHttpServer::answer(const std::string& path, CannedAnswer answer) {
    const std::lock_guard lock(state_->mutex);
    state_->answers.insert_or_assign(path, std::move(answer));
}

std::string CannedHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

int CannedHttpServer::port() const { return state_->endpoint.port(); }

int CannedHttpServer::requests_for(const std::string& path) const {
    const std::lock_guard lock(state_->mutex);
    const auto it = state_->requests.find(path);
    return it == state_->requests.end() ? 0 : it->second;
}

std::string CannedHttpServer::last_user_agent() const {
    const std::lock_guard lock(state_->mutex);
    return state_->last_user_agent;
}

}  // namespace kontavia::testing
