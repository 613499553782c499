// Annual closing benchmark: answer times of the closing draft and its PDF over real HTTP on a
// ledger of many invoices, next to the sqlite3 command-line shell running the draft's balance
// query (and all four draft statements) with the same SQL on the same file.
//
//   ./build-test/annual_closing_bench            # a ledger of 100000 invoices
//   ./build-test/annual_closing_bench 20000      # another size
//
// The ledger is the one of the ledger benchmark (half outgoing with a stored PDF, half incoming,
// every second one paid, spread over the last two years); the closing is drafted for the last
// full year (a whole year of entries), whose balances run from the first booking. Every figure is
// the median of interleaved runs (the shell and the routes in turn, round after round). Needs
// `sqlite3` on the PATH.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_ledger.h"
#include "kontavia/reports/annual_closing.h"
#include "kontavia/storage/year_end_sql.h"

namespace kontavia::bench {
namespace {

constexpr int ROUNDS = 9;

// `sql` for sqlite3 with ?1 and ?2 set to the period start and end of `year`.
std::filesystem::path cli_script(const Ledger& ledger, const std::string& name, int year,
                                 const std::string& sql) {
    const auto path = ledger.folder() / name;
    std::ofstream(path) << ".parameter set ?1 \"'" << closing_period_start(year) << "'\"\n"
                        << ".parameter set ?2 \"'" << closing_period_end(year) << "'\"\n"
                        << sql;
    return path;
}

void measure(int invoice_count) {
    Ledger ledger("closing-" + std::to_string(invoice_count));
    const auto seeding = Clock::now();
    seed_ledger(ledger.database(), ledger.user_id(), invoice_count);
    std::printf("ledger of %d invoices written in %.1f s\n", invoice_count, seconds_since(seeding));

    const int year = last_full_year();
    const std::string all_statements =
        std::string(year_end_sql::ACCOUNT_BALANCES) + ";\n" + year_end_sql::PERIOD_ENTRIES + ";\n" +
        year_end_sql::INVOICE_COUNT + ";\n" + year_end_sql::ENTRY_YEAR_PREFIXES + ";\n";
    const auto balance_script = cli_script(ledger, "balances.sql", year,
                                           std::string(year_end_sql::ACCOUNT_BALANCES) + ";\n");
    const auto draft_script = cli_script(ledger, "draft.sql", year, all_statements);
    const std::string query = "?year=" + std::to_string(year);
    std::size_t draft_bytes = 0;
    std::size_t pdf_bytes = 0;
    auto route = [&](const std::string& target, std::size_t& bytes) {
        return [&ledger, &bytes, target] {
            const auto [status, size] =
                http_request(ledger.port(), http::verb::get, target, ledger.cookie());
            if (status != 200) throw std::runtime_error(target + " answered " + std::to_string(status));
            bytes = size;
        };
    };
    const std::vector<double> medians = interleaved_medians(
        ROUNDS, {[&] { run_sqlite_cli(ledger.database(), balance_script); },
                 [&] { run_sqlite_cli(ledger.database(), draft_script); },
                 route("/api/annual-closing" + query, draft_bytes),
                 route("/api/annual-closing.pdf" + query, pdf_bytes)});
    const double balance_query = medians[0];
    const double draft_statements = medians[1];
    std::printf("closing of %d (medians of %d interleaved rounds):\n", year, ROUNDS);
    std::printf("  sqlite3 balance query             %8.3f s\n", balance_query);
    std::printf("  sqlite3 all four draft statements %8.3f s\n", draft_statements);
    std::printf("  GET /api/annual-closing           %8.3f s (%zu bytes)  ratio %5.2f (%5.2f)\n",
                medians[2], draft_bytes, medians[2] / balance_query, medians[2] / draft_statements);
    std::printf("  GET /api/annual-closing.pdf       %8.3f s (%zu bytes)  ratio %5.2f (%5.2f)\n",
                medians[3], pdf_bytes, medians[3] / balance_query, medians[3] / draft_statements);
}

}  // namespace
}  // namespace kontavia::bench

int main(int argc, char** argv) {
    constexpr int DEFAULT_INVOICES = 100000;
    return kontavia::bench::run_ledger_benchmark(argc, argv, DEFAULT_INVOICES,
                                                 kontavia::bench::measure);
}
