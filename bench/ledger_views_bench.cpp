// Ledger benchmark: answer times of the four large ledger views over real HTTP next to the
// sqlite3 command-line shell printing the same rows (with the same SQL) from the same file, the
// growth from the smaller to the larger ledger, and the posting rate of outgoing invoices (each
// with its PDF) from concurrent clients.
//
//   ./build-bench/ledger_views_bench                 # ledgers of 10000 and 100000 invoices
//   ./build-bench/ledger_views_bench 2000 20000      # other sizes
//
// Each ledger holds as many incoming as outgoing invoices (the outgoing ones with a stored PDF),
// spread over the last two years; every second invoice is paid in full. Times are the best of
// three runs. Needs `sqlite3` on the PATH. With KONTAVIA_BENCH_KEEP set, the databases stay in
// the temporary folder for inspection.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_ledger.h"
#include "kontavia/storage/ledger_sql.h"

namespace kontavia::bench {
namespace {

constexpr int RUNS = 3;
constexpr int POSTING_CLIENTS = 8;
constexpr int POSTINGS_PER_CLIENT = 50;
constexpr int DASHBOARD_MONTHS = 12;
constexpr int MONTHS_PER_YEAR = 12;

double best_of(const std::function<void()>& run) {
    double best = 1e30;
    for (int attempt = 0; attempt < RUNS; ++attempt) {
        const auto start = Clock::now();
        run();
        best = std::min(best, seconds_since(start));
    }
    return best;
}

// The first and last month key of the dashboard for today.
std::pair<std::string, std::string> dashboard_months() {
    const CalendarDate today = *parse_iso_date(local_date(std::chrono::system_clock::now()));
    const int last = today.year * MONTHS_PER_YEAR + today.month - 1;
    const int first = last - DASHBOARD_MONTHS + 1;
    auto key = [](int index) {
        return format_iso_date({index / MONTHS_PER_YEAR, index % MONTHS_PER_YEAR + 1, 1})
            .substr(0, 7);
    };
    return {key(first), key(last)};
}

struct View {
    std::string route;
    std::string cli_script;  // the same statements for sqlite3
};

std::vector<View> views() {
    const auto [first_month, last_month] = dashboard_months();
    return {
        {"/api/invoices", ledger_sql::invoice_list() + ";\n"},
        {"/api/journal", ledger_sql::journal_entries() + ";\n" + ledger_sql::JOURNAL_LINES + ";\n"},
        {"/api/trial-balance",
         std::string(ledger_sql::ACCOUNT_TOTALS) + ";\nSELECT COUNT(*) FROM invoices;\n"},
        {"/api/dashboard-statistics", ".parameter set ?1 '" + first_month + "'\n" +
                                          ".parameter set ?2 '" + last_month + "'\n" +
                                          ledger_sql::MONTHLY_RESULTS + ";\n"},
    };
}

struct Measurement {
    double http_seconds = 0;
    double cli_seconds = 0;
    std::size_t bytes = 0;
};

void measure_writes(const Ledger& ledger);

std::map<std::string, Measurement> measure_views(int invoice_count) {
    Ledger ledger("views-" + std::to_string(invoice_count));
    const auto seeding = Clock::now();
    seed_ledger(ledger.database(), ledger.user_id(), invoice_count);
    std::printf("ledger of %d invoices written in %.1f s\n", invoice_count, seconds_since(seeding));

    std::map<std::string, Measurement> results;
    for (const View& view : views()) {
        const auto script = ledger.folder() / "view.sql";
        std::ofstream(script) << view.cli_script;
        Measurement& measurement = results[view.route];
        measurement.http_seconds = best_of([&] {
            const auto [status, bytes] =
                http_request(ledger.port(), http::verb::get, view.route, ledger.cookie());
            if (status != 200)
                throw std::runtime_error(view.route + " answered " + std::to_string(status));
            measurement.bytes = bytes;
        });
        measurement.cli_seconds = best_of([&] { run_sqlite_cli(ledger.database(), script); });
        std::printf("  %-28s %9.3f s  (%8.1f MB)   sqlite3 -json %9.3f s   ratio %5.2f\n",
                    view.route.c_str(), measurement.http_seconds,
                    static_cast<double>(measurement.bytes) / 1e6, measurement.cli_seconds,
                    measurement.http_seconds / measurement.cli_seconds);
    }
    measure_writes(ledger);
    return results;
}

// One posting and one payment into the filled ledger, each the best of three.
void measure_writes(const Ledger& ledger) {
    std::vector<std::string> open_invoices;
    {
        SQLite::Database db(ledger.database().string(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db,
                                "SELECT id FROM invoices i WHERE NOT EXISTS (SELECT 1 FROM "
                                "journal_entries e WHERE e.invoice_id = i.id AND "
                                "e.entry_kind = 'payment') LIMIT 3");
        while (query.executeStep()) open_invoices.push_back(query.getColumn(0).getString());
    }
    const double posting = best_of([&] {
        const auto [status, bytes] =
            http_request(ledger.port(), http::verb::post, "/api/invoices", ledger.cookie(),
                         R"({"invoice_type": "outgoing", "invoice_date": "2025-03-05", )"
                         R"("partner_name": "Kunde 1", "counter_account_code": "8400", )"
                         R"("net_amount": "10"})");
        if (status != 201) throw std::runtime_error("posting answered " + std::to_string(status));
    });
    std::size_t next = 0;
    const double payment = best_of([&] {
        const std::string target = "/api/invoices/" + open_invoices.at(next++) + "/pay";
        const auto [status, bytes] =
            http_request(ledger.port(), http::verb::post, target, ledger.cookie(),
                         R"({"payment_date": "2025-03-20", "payment_account_code": "1200"})");
        if (status != 201) throw std::runtime_error("payment answered " + std::to_string(status));
    });
    std::printf("  one posting (with PDF) %.3f s, one payment %.3f s\n", posting, payment);
}

void measure_postings() {
    Ledger ledger("postings");
    std::atomic<int> failures{0};
    const std::string body = R"({"invoice_type": "outgoing", "invoice_number": "x", )"
                             R"("invoice_date": "2025-03-05", "partner_name": "Kunde AG", )"
                             R"("counter_account_code": "8400", "net_amount": "119,50", )"
                             R"("tax_rate": 19})";
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    for (int client = 0; client < POSTING_CLIENTS; ++client) {
        clients.emplace_back([&] {
            for (int posting = 0; posting < POSTINGS_PER_CLIENT; ++posting) {
                const auto [status, bytes] = http_request(ledger.port(), http::verb::post,
                                                          "/api/invoices", ledger.cookie(), body);
                if (status != 201) ++failures;
            }
        });
    }
    for (auto& client : clients) client.join();
    const double elapsed = seconds_since(start);
    const int postings = POSTING_CLIENTS * POSTINGS_PER_CLIENT;
    std::printf(
        "postings: %d outgoing invoices with PDF from %d clients in %.2f s = %.0f per "
        "second (%d failed)\n",
        postings, POSTING_CLIENTS, elapsed, postings / elapsed, failures.load());
}

}  // namespace
}  // namespace kontavia::bench

int main(int argc, char** argv) {
    using namespace kontavia::bench;
    std::vector<int> sizes = {10000, 100000};
    if (argc == 3) sizes = {std::stoi(argv[1]), std::stoi(argv[2])};
    try {
        const auto small = measure_views(sizes[0]);
        const auto large = measure_views(sizes[1]);
        std::printf("growth %d -> %d invoices:\n", sizes[0], sizes[1]);
        for (const auto& [route, measurement] : large) {
            std::printf("  %-28s %5.1fx\n", route.c_str(),
                        measurement.http_seconds / small.at(route).http_seconds);
        }
        measure_postings();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
