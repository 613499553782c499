// BWA and business calculations benchmark: answer times of the BWA, its PDF and the business
// calculations over real HTTP on a ledger of many invoices, next to the sqlite3 command-line
// shell running the BWA's month-grouped sum with the same SQL on the same file, and the ratio of
// the two.
//
//   ./build-test/bwa_bench            # a ledger of 100000 invoices
//   ./build-test/bwa_bench 20000      # another size
//
// The ledger is the one of the ledger benchmark (half outgoing with a stored PDF, half incoming,
// every second one paid, spread over the last two years); the reports are taken for the current
// year. Times are medians of seven runs. Needs `sqlite3` on the PATH.
#include <cstdio>
#include <fstream>
#include <string>

#include "bench_ledger.h"
#include "kontavia/storage/bwa_sql.h"

namespace kontavia::bench {
namespace {

constexpr int RUNS = 7;

void measure(int invoice_count) {
    Ledger ledger("bwa-" + std::to_string(invoice_count));
    const auto seeding = Clock::now();
    seed_ledger(ledger.database(), ledger.user_id(), invoice_count);
    std::printf("ledger of %d invoices written in %.1f s\n", invoice_count, seconds_since(seeding));

    const std::string year = std::to_string(local_year(std::chrono::system_clock::now()));
    const auto script = ledger.folder() / "bwa.sql";
    std::ofstream(script) << ".parameter set ?1 \"'" << year << "-01-01'\"\n"
                          << ".parameter set ?2 \"'" << year << "-12-31'\"\n"
                          << bwa_sql::MONTH_SUMS << ";\n";
    const double reference =
        median_seconds(RUNS, [&] { run_sqlite_cli(ledger.database(), script); });
    std::printf("  sqlite3 month-grouped sum   %8.4f s\n", reference);

    for (const char* route : {"/api/bwa", "/api/bwa.pdf", "/api/calculations"}) {
        const std::string target = std::string(route) + "?year=" + year;
        std::size_t bytes = 0;
        const double ours = median_seconds(RUNS, [&] {
            const auto [status, size] =
                http_request(ledger.port(), http::verb::get, target, ledger.cookie());
            if (status != 200) {
                throw std::runtime_error(target + " answered " + std::to_string(status));
            }
            bytes = size;
        });
        std::printf("  GET %-23s %8.4f s (%zu bytes)  ours / sqlite3 %5.2f\n", route, ours, bytes,
                    ours / reference);
    }
}

}  // namespace
}  // namespace kontavia::bench

int main(int argc, char** argv) {
    constexpr int DEFAULT_INVOICES = 100000;
    return kontavia::bench::run_ledger_benchmark(argc, argv, DEFAULT_INVOICES,
                                                 kontavia::bench::measure);
}
