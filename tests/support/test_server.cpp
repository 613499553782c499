/*
 * Starts the application's HTTP server on a thread of its own over a new temporary folder, a fixed
 * clock and a repository, and talks to it through plain sockets. The request helpers end in
 * request(), which writes the bytes, passes them to raw_exchange() and has the answer split into
 * an HttpResult. Teardown depends on its order: the server stops, its thread is joined, other
 * holders of the repository are waited for, and then the folder goes.
 */
#include "support/test_server.h"

#include "support/fast_temp.h"

#include "kontavia/core/unicode.h"
#include "kontavia/http/server.h"

#include <boost/asio.hpp>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

namespace kontavia::testing {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr auto CONNECTION_THREADS_END_WITHIN = std::chrono::seconds(10);

std::filesystem::path make_temp_dir() {
    static std::atomic<int> counter{0};
    std::random_device random;
    const auto base = kontavia::testing::fast_temp_directory();
    // The random number separates processes and the counter separates calls within one process.
    // create_directory returns false for a folder that already exists, so a collision leads to
    // another name instead of a shared folder.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("kontavia-test-" + std::to_string(random()) + "-" +
                                 std::to_string(counter++));
        if (std::filesystem::create_directory(candidate)) return candidate;
    }
    throw std::runtime_error("no temporary folder");
}

HttpResult parse_response(const std::string& raw) {
    HttpResult result;
    const std::size_t head_end = raw.find("\r\n\r\n");
    if (head_end == std::string::npos) throw std::runtime_error("incomplete response: " + raw);
    const std::string head = raw.substr(0, head_end);
    std::size_t line_end = head.find("\r\n");
    const std::string status_line = head.substr(0, line_end);
    // In "HTTP/1.1 201 Created" the first space is at index 8, so the three characters from index
    // 9 give 201.
    result.status = std::stoi(status_line.substr(status_line.find(' ') + 1, 3));
    // line_end is the line break before the next header. The head was cut before its closing blank
    // line, so the last header finds no further break and ends the loop.
    while (line_end != std::string::npos) {
        const std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos
                                                                                  : line_end - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        result.header_list.emplace_back(name, value);
        result.headers[to_lower_ascii(name)] = value;
    }
    // The exchange was read until the connection ended, so the body is simply the rest and no
    // length is needed to find its end.
    result.body = raw.substr(head_end + 4);
    return result;
}

}  // namespace

// The serving thread works on a raw pointer to `server`, so the server must outlive that thread.
struct TestServer::State {
    std::filesystem::path data_dir;
    std::shared_ptr<FixedClock> clock;
    std::shared_ptr<AccountingRepository> repository;
    std::unique_ptr<AccountingHTTPServer> server;
    std::thread serving;
};

boost::json::value HttpResult::json() const { return boost::json::parse(body); }

std::string HttpResult::header(const std::string& name) const {
    auto it = headers.find(to_lower_ascii(name));
    return it == headers.end() ? std::string() : it->second;
}

std::string HttpResult::session_cookie() const {
    const std::string cookie = header("Set-Cookie");
    const std::string prefix = "kontavia_session=";
    // Looks at the last Set-Cookie header, the one `headers` keeps. "kontavia_session=abc; Path=/"
    // gives "kontavia_session=abc", which can be sent back unchanged as a Cookie header.
    if (!cookie.starts_with(prefix)) return "";
    const std::size_t end = cookie.find(';');
    return cookie.substr(0, end);
}

TestServer::TestServer(const std::string& utc_time,
                       std::optional<std::chrono::milliseconds> idle_timeout,
                       std::optional<std::size_t> max_connections,
                       std::optional<std::chrono::milliseconds> request_timeout)
    : state_(std::make_unique<State>()) {
    // The folder comes first because database_path(), used for the repository below, is derived
    // from it.
    state_->data_dir = make_temp_dir();
    state_->clock = std::make_shared<FixedClock>(parse_utc_timestamp(utc_time));
    state_->repository = std::make_shared<AccountingRepository>(database_path(), state_->clock);
    const auto static_dir = state_->data_dir / "static";
    std::filesystem::create_directories(static_dir);
    state_->server = std::make_unique<AccountingHTTPServer>(state_->repository, "127.0.0.1", 0,
                                                            static_dir, false);
    // The limits are set before the thread starts, so they already hold for the first connection
    // and are not changed while serve() runs.
    if (idle_timeout) state_->server->set_idle_timeout(*idle_timeout);
    if (max_connections) state_->server->set_max_connections(*max_connections);
    if (request_timeout) state_->server->set_request_timeout(*request_timeout);
    state_->serving = std::thread([server = state_->server.get()] { server->serve(false); });
}

TestServer::~TestServer() {
    // stop() lets serve() return so that join() can finish. The server is destroyed before the
    // wait below, because a share of the repository it still held would keep the count above 1.
    state_->server->stop();
    state_->serving.join();
    state_->server.reset();
    // The server's connection threads are detached. One may still be finishing a request whose
    // answer the test has already read (destroying its request state, closing its kept database
    // connection) while the test deletes the data folder and the process runs its exit-time
    // destructors. Each holds the request handler and with it a share of the repository: wait
    // until the last has let go.
    const auto deadline = std::chrono::steady_clock::now() + CONNECTION_THREADS_END_WITHIN;
    // A count of 1 is the share in State itself. After the deadline the teardown goes on
    // regardless, so a stuck connection delays the test but cannot hang it.
    while (state_->repository.use_count() > 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state_->repository.reset();
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(state_->data_dir, ignored);
}

int TestServer::port() const { return state_->server->port(); }
FixedClock& TestServer::clock() { return *state_->clock; }
AccountingRepository& TestServer::repository() { return *state_->repository; }
const std::filesystem::path& TestServer::data_dir() const { return state_->data_dir; }
std::filesystem::path TestServer::database_path() const {
    return state_->data_dir / "data" / "accounting.db";
}

std::string TestServer::raw_exchange(const std::string& bytes) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port())));
    asio::write(socket, asio::buffer(bytes));
    // Closes the sending half only: the server sees the end of the input, also when the bytes are
    // an incomplete request, while the answer can still be read.
    socket.shutdown(tcp::socket::shutdown_send);
    std::string answer;
    char chunk[65536];
    boost::system::error_code error;
    while (true) {
        const std::size_t count = socket.read_some(asio::buffer(chunk), error);
        // The server closing the connection arrives as an end-of-file error. Other read errors end
        // the loop in the same way, and the bytes received so far are returned.
        if (error || count == 0) break;
        answer.append(chunk, count);
    }
    return answer;
}

HttpResult TestServer::request(const std::string& method, const std::string& target,
                               const std::string& body,
                               const std::vector<std::pair<std::string, std::string>>& headers) {
    std::string bytes = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    bool has_length = false;
    for (const auto& [name, value] : headers) {
        // A length given by the test replaces the computed one, so a length that does not match
        // the body can be sent.
        if (to_lower_ascii(name) == "content-length") has_length = true;
        bytes += name + ": " + value + "\r\n";
    }
    if (!body.empty() && !has_length) bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    // raw_exchange() reads until the connection ends, so the server is asked to close it instead
    // of keeping it for another request.
    bytes += "Connection: close\r\n\r\n" + body;
    return parse_response(raw_exchange(bytes));
}

namespace {
std::vector<std::pair<std::string, std::string>> cookie_header(const std::string& cookie) {
    // An empty cookie sends no Cookie header at all, not one with an empty value.
    if (cookie.empty()) return {};
    return {{"Cookie", cookie}};
}
}  // namespace

HttpResult TestServer::get(const std::string& target, const std::string& cookie) {
    return request("GET", target, "", cookie_header(cookie));
}

HttpResult TestServer::post(const std::string& target, const boost::json::value& body,
                            const std::string& cookie) {
    auto headers = cookie_header(cookie);
    headers.emplace_back("Content-Type", "application/json");
    return request("POST", target, boost::json::serialize(body), headers);
}

HttpResult TestServer::put(const std::string& target, const boost::json::value& body,
                           const std::string& cookie) {
    auto headers = cookie_header(cookie);
    headers.emplace_back("Content-Type", "application/json");
    return request("PUT", target, boost::json::serialize(body), headers);
}

HttpResult TestServer::del(const std::string& target, const std::string& cookie) {
    return request("DELETE", target, "", cookie_header(cookie));
}

std::string TestServer::setup_owner(const std::string& username, const boost::json::object& extra) {
    boost::json::object body = {{"username", username},       {"password", "geheim123"},
                                {"password_confirmation", "geheim123"},
                                {"first_name", "Erika"},        {"last_name", "Muster"},
                                {"street", "Hauptstraße"},      {"house_number", "5"},
                                {"postal_code", "10115"},       {"city", "Berlin"},
                                {"company_name", "Muster Bau GmbH"}};
    // Members of `extra` replace defaults of the same name, such as another "city", and add new
    // ones.
    for (const auto& member : extra) body[member.key()] = member.value();
    const HttpResult answer = post("/api/auth/setup", body);
    if (answer.status != 201) throw std::runtime_error("setup failed: " + answer.body);
    return answer.session_cookie();
}

std::string TestServer::login(const std::string& username, const std::string& password) {
    const HttpResult answer =
        post("/api/auth/login", boost::json::object{{"username", username}, {"password", password}});
    if (answer.status != 200) throw std::runtime_error("login failed: " + answer.body);
    return answer.session_cookie();
}

}  // namespace kontavia::testing
