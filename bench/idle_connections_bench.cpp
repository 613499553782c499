// Latency of GET /api/config while many idle connections are open: the in-process server is
// asked the same request over one kept-alive connection, first with no other connection, then
// with --idle connections that have connected and sent nothing (each holds a connection
// thread). Prints median, p99 and maximum for both. Not part of the test suite; all load goes
// to 127.0.0.1.
//
//   ./build-test/idle_connections_bench --idle 500 --requests 5000
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_http_client.h"
#include "kontavia/http/server.h"
#include "kontavia/storage/repository.h"

namespace {

namespace fs = std::filesystem;
using kontavia::bench::HttpConnection;
using namespace std::chrono_literals;

struct Figures {
    double median_us = 0;
    double p99_us = 0;
    double max_us = 0;
};

Figures measure(int port, int requests) {
    HttpConnection connection(port, 10s);
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(requests));
    for (int i = 0; i < requests; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto answer = connection.request("GET", "/api/config");
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (!answer || answer->status != 200) throw std::runtime_error("GET /api/config failed");
        micros.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double share) {
        return micros[std::min(micros.size() - 1, static_cast<std::size_t>(share * micros.size()))];
    };
    return {at(0.5), at(0.99), micros.back()};
}

void print(const std::string& label, const Figures& figures) {
    std::cout << label << ": Median " << figures.median_us << " µs, p99 " << figures.p99_us
              << " µs, Maximum " << figures.max_us << " µs" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    int idle = 500;
    int requests = 5000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--idle") idle = std::stoi(argv[i + 1]);
        if (name == "--requests") requests = std::stoi(argv[i + 1]);
    }
    const fs::path folder =
        fs::temp_directory_path() / ("kontavia-idle-" + std::to_string(::getpid()));
    fs::create_directories(folder / "static");
    {
        auto repository =
            std::make_shared<kontavia::AccountingRepository>(folder / "accounting.db");
        kontavia::AccountingHTTPServer server(repository, "127.0.0.1", 0, folder / "static", false);
        std::thread serving([&] { server.serve(false); });

        measure(server.port(), requests / 10);  // warm-up
        print("ohne offene Verbindungen", measure(server.port(), requests));

        std::vector<std::unique_ptr<HttpConnection>> idle_connections;
        for (int i = 0; i < idle; ++i) {
            idle_connections.push_back(std::make_unique<HttpConnection>(server.port(), 10s));
        }
        std::this_thread::sleep_for(500ms);  // every idle connection accepted and on its thread
        print(std::to_string(idle) + " offene, untätige Verbindungen",
              measure(server.port(), requests));

        idle_connections.clear();
        server.stop();
        serving.join();
    }
    fs::remove_all(folder);
    return 0;
}
