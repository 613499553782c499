// Helpers of the benchmarks that measure whole programs: starting a program with an argument
// vector and counting what it prints, a plain HTTP/1.1 client that counts the answer instead of
// keeping it, a counter of the records in a JSON list, the resident memory of a process, and
// medians. Everything runs against 127.0.0.1 only. Not thread-safe unless a function says so.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace kontavia::bench {

using SteadyClock = std::chrono::steady_clock;

inline double elapsed_seconds(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Counts the bytes of a JSON text fed in pieces and its records: the objects that stand in an
// array, at any depth (the rows of a list, the lines of a journal entry, the months of the
// dashboard).
class JsonRecordCounter {
  public:
    void feed(std::string_view piece) {
        bytes_ += piece.size();
        for (const char c : piece) {
            if (escaped_) {
                escaped_ = false;
            } else if (in_string_) {
                if (c == '\\') escaped_ = true;
                if (c == '"') in_string_ = false;
            } else if (c == '"') {
                in_string_ = true;
            } else if (c == '[' || c == '{') {
                if (c == '{' && !open_.empty() && open_.back() == '[') ++records_;
                open_.push_back(c);
            } else if ((c == ']' || c == '}') && !open_.empty()) {
                open_.pop_back();
            }
        }
    }
    std::size_t bytes() const { return bytes_; }
    std::size_t records() const { return records_; }

  private:
    std::size_t bytes_ = 0;
    std::size_t records_ = 0;
    std::string open_;  // the open containers, innermost last
    bool in_string_ = false;
    bool escaped_ = false;
};

struct Output {
    double seconds = 0;
    std::size_t bytes = 0;
    std::size_t records = 0;
    int status = 0;  // exit status of a program, HTTP status of a request
};

inline std::vector<char*> argument_vector(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

// Starts `arguments` (looked up on the PATH) with standard input from `input` ("" for
// /dev/null) and standard output into `output_descriptor` (-1 for /dev/null); standard error is
// discarded. Returns the process id.
inline pid_t spawn_program(std::vector<std::string> arguments, const std::string& input,
                           int output_descriptor, const std::vector<std::string>& extra_env = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                     O_RDONLY, 0);
    if (output_descriptor < 0) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, output_descriptor, 1);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    environment.insert(environment.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> envp = argument_vector(environment);
    std::vector<char*> argv = argument_vector(arguments);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error(arguments[0] + " could not be started");
    return child;
}

inline int wait_for_exit(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program to its end, reading and counting what it prints; the time runs from the start
// of the program to its exit.
inline Output run_program(std::vector<std::string> arguments, const std::string& input = "") {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) throw std::runtime_error("no pipe");
    const auto start = SteadyClock::now();
    const pid_t child = spawn_program(std::move(arguments), input, pipe_ends[1]);
    close(pipe_ends[1]);
    JsonRecordCounter counter;
    std::vector<char> chunk(1 << 16);
    while (true) {
        const ssize_t count = read(pipe_ends[0], chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        counter.feed({chunk.data(), static_cast<std::size_t>(count)});
    }
    close(pipe_ends[0]);
    Output output;
    output.status = wait_for_exit(child);
    output.seconds = elapsed_seconds(start);
    output.bytes = counter.bytes();
    output.records = counter.records();
    return output;
}

// A connected socket to 127.0.0.1:port, -1 when nobody listens.
inline int connect_local(int port) {
    const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(descriptor);
        return -1;
    }
    const int one = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return descriptor;
}

// A free TCP port on 127.0.0.1 at the time of the call.
inline int free_port() {
    const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    close(descriptor);
    return ntohs(address.sin_port);
}

// One request on a fresh connection ("Connection: close"); the answer's body is counted, not
// kept, unless `body_out` is given. The time runs from the connect to the last body byte.
inline Output http_call(int port, const std::string& method, const std::string& target,
                        const std::string& cookie = "", const std::string& body = "",
                        std::string* body_out = nullptr) {
    const auto start = SteadyClock::now();
    const int descriptor = connect_local(port);
    if (descriptor < 0) throw std::runtime_error("no server on port " + std::to_string(port));
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!cookie.empty()) request += "Cookie: " + cookie + "\r\n";
    if (!body.empty() || method == "POST") {
        request +=
            "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n";
    }
    request += "Connection: close\r\n\r\n";
    request += body;
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t count = send(descriptor, request.data() + sent, request.size() - sent, 0);
        if (count <= 0) throw std::runtime_error("request could not be sent");
        sent += static_cast<std::size_t>(count);
    }
    std::string head;
    JsonRecordCounter counter;
    std::vector<char> chunk(1 << 16);
    bool in_body = false;
    while (true) {
        const ssize_t count = recv(descriptor, chunk.data(), chunk.size(), 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        std::string_view piece(chunk.data(), static_cast<std::size_t>(count));
        if (!in_body) {
            head.append(piece);
            const std::size_t end = head.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            in_body = true;
            piece = std::string_view(head).substr(end + 4);
            counter.feed(piece);
            if (body_out) body_out->assign(piece);
            head.resize(end);
            continue;
        }
        counter.feed(piece);
        if (body_out) body_out->append(piece);
    }
    close(descriptor);
    Output output;
    output.seconds = elapsed_seconds(start);
    output.bytes = counter.bytes();
    output.records = counter.records();
    if (head.size() > 12) output.status = std::atoi(head.c_str() + 9);
    return output;
}

// The resident memory of a process in bytes (VmRSS), 0 when it cannot be read.
inline std::size_t resident_bytes(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

// Samples the resident memory of a process on a thread of its own until stopped; keeps the peak.
class MemorySampler {
  public:
    explicit MemorySampler(pid_t process)
        : process_(process), thread_([this] {
              while (!stop_.load()) {
                  peak_ = std::max(peak_.load(), resident_bytes(process_));
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~MemorySampler() { stop(); }
    std::size_t stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return peak_;
    }

  private:
    pid_t process_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> peak_{0};
    std::thread thread_;
};

}  // namespace kontavia::bench
