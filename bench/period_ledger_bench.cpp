// Fiscal-year trial balance benchmark: the answer time of GET /api/trial-balance?year= over real
// HTTP on a ledger of many invoices, next to the sqlite3 command-line shell running the one query
// of the period views (the same SQL text, the same parameters, the same file).
//
//   ./build-test/period_ledger_bench            # a ledger of 100000 invoices
//   ./build-test/period_ledger_bench 20000      # another size
//
// The ledger is the one of the ledger benchmark (half outgoing with a stored PDF, half incoming,
// every second one paid, spread over the last two years). The year asked for is the previous one,
// which has balances carried in and a full year of movements; the current year is measured as
// well. Times are medians of seven runs. Needs `sqlite3` on the PATH.
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "bench_ledger.h"
#include "kontavia/storage/period_ledger_sql.h"

namespace kontavia::bench {
namespace {

constexpr int RUNS = 7;

double median_of(const std::function<void()>& run) { return median_seconds(RUNS, run); }

// The period query for sqlite3 with ?1 to ?3 set for the whole fiscal year `year`.
std::string cli_script(int year) {
    const std::string first = "\"'" + std::to_string(year) + "-01-01'\"\n";
    const std::string last = "\"'" + std::to_string(year) + "-12-31'\"\n";
    return ".parameter set ?1 " + first + ".parameter set ?2 " + first + ".parameter set ?3 " +
           last + period_ledger_sql::ACCOUNT_PERIOD_SUMS + ";\n";
}

void measure_year(const Ledger& ledger, int year) {
    const auto path = ledger.folder() / ("period-" + std::to_string(year) + ".sql");
    std::ofstream(path) << cli_script(year);
    const double query = median_of([&] { run_sqlite_cli(ledger.database(), path); });

    const std::string target = "/api/trial-balance?year=" + std::to_string(year);
    std::size_t bytes = 0;
    const double route = median_of([&] {
        const auto [status, size] =
            http_request(ledger.port(), http::verb::get, target, ledger.cookie());
        if (status != 200) throw std::runtime_error(target + " answered " + std::to_string(status));
        bytes = size;
    });
    std::printf("  %d: sqlite3 period query %8.3f s   GET %s %8.3f s (%zu bytes)  ratio %5.2f\n",
                year, query, target.c_str(), route, bytes, route / query);
}

void measure(int invoice_count) {
    Ledger ledger("period-" + std::to_string(invoice_count));
    const auto seeding = Clock::now();
    seed_ledger(ledger.database(), ledger.user_id(), invoice_count);
    std::printf("ledger of %d invoices written in %.1f s\n", invoice_count, seconds_since(seeding));
    const int year = local_year(std::chrono::system_clock::now());
    measure_year(ledger, year - 1);
    measure_year(ledger, year);
}

}  // namespace
}  // namespace kontavia::bench

int main(int argc, char** argv) {
    constexpr int DEFAULT_INVOICES = 100000;
    return kontavia::bench::run_ledger_benchmark(argc, argv, DEFAULT_INVOICES,
                                                 kontavia::bench::measure);
}
