// Posting growth benchmark: the time of one invoice posting over real HTTP on a ledger of 1,000
// invoices and on one of 100,000 invoices, both seeded through the same API (POST /api/invoices,
// so the numbering, duplicate check and partner lookups run for every seeded invoice as they do
// in use), and the ratio of the two. The postings alternate between the two ledgers round by
// round, the first of each round changing every round, so that the load of a shared machine
// falls on both alike; the figures are medians.
//
//   ./build-bench/posting_growth_bench                  # 1000 and 100000 invoices
//   ./build-bench/posting_growth_bench 1000 20000       # other sizes
//
// Seeding 100,000 invoices through the API takes minutes: each seeded ledger is kept as a file
// in the system temp folder (kontavia-bench-seed-posting-<count>.db) and copied for every run.
// The invoices are dated in 2025, a past year, with 100 customers and 100 suppliers.
#include <cstdio>
#include <string>

#include "bench_ledger.h"

namespace kontavia::bench {
namespace {

constexpr int ROUNDS = 16;
constexpr int POSTINGS_PER_ROUND = 20;
constexpr int SEED_YEAR = 2025;
constexpr int DAYS_IN_SEED_YEAR = 365;

std::string seed_date(int index) {
    using namespace std::chrono;
    const year_month_day date{sys_days{year{SEED_YEAR} / January / 1} + days{index % DAYS_IN_SEED_YEAR}};
    return format_iso_date({static_cast<int>(date.year()),
                            static_cast<int>(static_cast<unsigned>(date.month())),
                            static_cast<int>(static_cast<unsigned>(date.day()))});
}

// An outgoing invoice (numbered by the server) for even `index`, an incoming one otherwise.
std::string invoice_body(int index) {
    const bool outgoing = index % 2 == 0;
    const int partner = index / 2 % PARTNERS_PER_TYPE + 1;
    boost::json::object body{
        {"invoice_type", outgoing ? "outgoing" : "incoming"},
        {"invoice_number", outgoing ? std::string("vom Client") : "E-" + std::to_string(index)},
        {"invoice_date", seed_date(index)},
        {"partner_name", (outgoing ? "Kunde " : "Lieferant ") + std::to_string(partner)},
        {"counter_account_code", outgoing ? "8400" : "4930"},
        {"net_amount", std::to_string(100 + index % 5000)},
        {"tax_rate", 19}};
    return boost::json::serialize(body);
}

void post_invoice(const Ledger& ledger, int index) {
    const auto [status, answer] = http_exchange(ledger.port(), http::verb::post, "/api/invoices",
                                                ledger.cookie(), invoice_body(index));
    if (status != 201) {
        throw std::runtime_error("posting answered " + std::to_string(status) + ": " +
                                 answer.substr(0, 300));
    }
}

// The seeded file of `count` invoices, written through the API once and kept.
std::filesystem::path seeded_file(int count) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("kontavia-bench-seed-posting-" + std::to_string(count) + ".db");
    if (std::filesystem::exists(file)) return file;
    const auto start = Clock::now();
    {
        Ledger ledger("posting-seed-" + std::to_string(count));
        for (int index = 0; index < count; ++index) post_invoice(ledger, index);
        std::printf("seeded %d invoices through the API in %.1f s\n", count, seconds_since(start));
        ledger.checkpoint();
        std::filesystem::copy_file(ledger.database(), file.string() + ".part",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::rename(file.string() + ".part", file);
    return file;
}

void measure(int small_count, int large_count) {
    const auto small_seed = seeded_file(small_count);
    const auto large_seed = seeded_file(large_count);
    Ledger small("posting-small", small_seed);
    Ledger large("posting-large", large_seed);
    // Every posting arrives on a new connection, so its server thread and that thread's database
    // connection end with it. Without another connection open, the last one to close writes the
    // whole log back into the file each time; the thread that made a ledger keeps a connection
    // to only one of them. One open connection per ledger puts both on the same footing.
    const SQLite::Database hold_small(small.database().string(), SQLite::OPEN_READONLY);
    const SQLite::Database hold_large(large.database().string(), SQLite::OPEN_READONLY);
    std::vector<double> small_times;
    std::vector<double> large_times;
    int next_small = small_count;
    int next_large = large_count;
    for (int round = 0; round < ROUNDS; ++round) {
        // The ledger that goes first in a round pays for what the other one left behind (its
        // connections closing and checkpointing after their answers): the order alternates.
        const bool small_first = round % 2 == 0;
        for (const bool on_small : {small_first, !small_first}) {
            const Ledger& ledger = on_small ? small : large;
            int& next = on_small ? next_small : next_large;
            const auto start = Clock::now();
            for (int i = 0; i < POSTINGS_PER_ROUND; ++i) post_invoice(ledger, next++);
            (on_small ? small_times : large_times)
                .push_back(seconds_since(start) / POSTINGS_PER_ROUND);
        }
    }
    const double at_small = median_of(small_times);
    const double at_large = median_of(large_times);
    std::printf("posting at %d invoices   %8.3f ms\n", small_count, at_small * 1000);
    std::printf("posting at %d invoices %8.3f ms\n", large_count, at_large * 1000);
    std::printf("growth: at %d / at %d = %.2f (goal <= 1.2)\n", large_count, small_count,
                at_large / at_small);
}

}  // namespace
}  // namespace kontavia::bench

int main(int argc, char** argv) {
    try {
        kontavia::bench::measure(argc > 1 ? std::stoi(argv[1]) : 1000,
                                 argc > 2 ? std::stoi(argv[2]) : 100000);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
        return 1;
    }
    return 0;
}
