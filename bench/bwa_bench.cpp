// BWA and business calculations benchmark: answer times of the BWA, its PDF and the business
// calculations over real HTTP on a ledger of many invoices, next to the best query we could
// write for the same figures, run by the sqlite3 command-line shell on the same file, and the
// ratio of the two.
//
//   ./build-bench/bwa_bench            # a ledger of 100000 invoices
//   ./build-bench/bwa_bench 20000      # another size
//
// The ledger is the one of the ledger benchmark (half outgoing with a stored PDF, half incoming,
// every second one paid, spread over the last two years); the reports are taken for the last
// full year, which holds a whole year of entries. The reference of the BWA is the faster of two
// hand-written month-sum queries (one led by the entries of the year, one by the revenue and
// expense accounts), not the server's own SQL, so a better plan shows; the reference of the
// calculations adds the faster of two closing balance queries, which they also need. Every figure is the median of
// interleaved runs (each candidate and route in turn, round after round). Needs `sqlite3` on the
// PATH.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench_ledger.h"
#include "kontavia/reports/annual_closing.h"
#include "kontavia/storage/year_end_sql.h"

namespace kontavia::bench {
namespace {

constexpr int ROUNDS = 9;

// The BWA's signed month sums led by the entries of the year (their date index).
constexpr const char* MONTH_SUMS_BY_ENTRIES = R"sql(
SELECT CAST(substr(e.entry_date, 6, 2) AS INTEGER) AS month_number, a.code, a.name, a.category,
       SUM(CASE WHEN a.category = 'REVENUE' THEN l.credit_cents - l.debit_cents
                ELSE l.debit_cents - l.credit_cents END) AS amount_cents
FROM journal_entries e
CROSS JOIN journal_lines l ON l.journal_entry_id = e.id
JOIN accounts a ON a.code = l.account_code
WHERE e.entry_date BETWEEN ?1 AND ?2 AND a.category IN ('REVENUE', 'EXPENSE')
GROUP BY month_number, a.code
HAVING amount_cents <> 0
ORDER BY month_number, a.code)sql";

// The same sums led by the revenue and expense accounts (the lines of each from the account
// index), the entry date looked up per line.
constexpr const char* MONTH_SUMS_BY_ACCOUNTS = R"sql(
SELECT CAST(substr(e.entry_date, 6, 2) AS INTEGER) AS month_number, a.code, a.name, a.category,
       SUM(CASE WHEN a.category = 'REVENUE' THEN l.credit_cents - l.debit_cents
                ELSE l.debit_cents - l.credit_cents END) AS amount_cents
FROM accounts a
CROSS JOIN journal_lines l ON l.account_code = a.code
JOIN journal_entries e ON e.id = l.journal_entry_id
WHERE a.category IN ('REVENUE', 'EXPENSE') AND e.entry_date BETWEEN ?1 AND ?2
GROUP BY month_number, a.code
HAVING amount_cents <> 0
ORDER BY month_number, a.code)sql";

// The closing balances led by the lines in account order (the account index), each line's entry
// date looked up: the same figures as the server's balance query, which the entries lead.
constexpr const char* BALANCES_BY_LINES = R"sql(
SELECT a.code, a.name, a.category, s.debit_cents, s.credit_cents, s.year_debit_cents,
       s.year_credit_cents
FROM (SELECT l.account_code AS code, SUM(l.debit_cents) AS debit_cents,
             SUM(l.credit_cents) AS credit_cents,
             SUM(CASE WHEN e.entry_date >= ?1 THEN l.debit_cents ELSE 0 END) AS year_debit_cents,
             SUM(CASE WHEN e.entry_date >= ?1 THEN l.credit_cents ELSE 0 END) AS year_credit_cents
      FROM journal_lines l
      CROSS JOIN journal_entries e ON e.id = l.journal_entry_id
      WHERE e.entry_date <= ?2
      GROUP BY l.account_code) s
JOIN accounts a ON a.code = s.code)sql";

std::filesystem::path write_script(const Ledger& ledger, const std::string& name, int year,
                                   const std::string& sql) {
    const auto path = ledger.folder() / name;
    const std::string y = std::to_string(year);
    std::ofstream(path) << ".parameter set ?1 \"'" << y << "-01-01'\"\n"
                        << ".parameter set ?2 \"'" << y << "-12-31'\"\n"
                        << sql << ";\n";
    return path;
}

void measure(int invoice_count) {
    Ledger ledger("bwa-" + std::to_string(invoice_count));
    const auto seeding = Clock::now();
    seed_ledger(ledger.database(), ledger.user_id(), invoice_count);
    std::printf("ledger of %d invoices written in %.1f s\n", invoice_count, seconds_since(seeding));

    const int year = last_full_year();
    const auto by_entries = write_script(ledger, "bwa-entries.sql", year, MONTH_SUMS_BY_ENTRIES);
    const auto by_accounts = write_script(ledger, "bwa-accounts.sql", year, MONTH_SUMS_BY_ACCOUNTS);
    // The closing balances run from the first booking to the end of the year.
    auto closing_script = [&](const std::string& name, const char* sql) {
        const auto path = ledger.folder() / name;
        std::ofstream(path) << ".parameter set ?1 \"'" << closing_period_start(year) << "'\"\n"
                            << ".parameter set ?2 \"'" << closing_period_end(year) << "'\"\n"
                            << sql << ";\n";
        return path;
    };
    const auto closing = closing_script("closing-entries.sql", year_end_sql::ACCOUNT_BALANCES);
    const auto closing_by_lines = closing_script("closing-lines.sql", BALANCES_BY_LINES);

    auto route = [&](const std::string& path) {
        return [&ledger, target = path + "?year=" + std::to_string(year)] {
            const auto [status, size] =
                http_request(ledger.port(), http::verb::get, target, ledger.cookie());
            if (status != 200) throw std::runtime_error(target + " answered " + std::to_string(status));
        };
    };
    const std::vector<double> medians = interleaved_medians(
        ROUNDS, {[&] { run_sqlite_cli(ledger.database(), by_entries); },
                 [&] { run_sqlite_cli(ledger.database(), by_accounts); },
                 [&] { run_sqlite_cli(ledger.database(), closing); },
                 route("/api/bwa"), route("/api/bwa.pdf"), route("/api/calculations"),
                 [&] { run_sqlite_cli(ledger.database(), closing_by_lines); }});
    const double best_bwa = std::min(medians[0], medians[1]);
    const double best_calculations = best_bwa + std::min(medians[2], medians[6]);
    std::printf("reports of %d (medians of %d interleaved rounds):\n", year, ROUNDS);
    std::printf("  sqlite3 month sums led by entries   %8.4f s\n", medians[0]);
    std::printf("  sqlite3 month sums led by accounts  %8.4f s\n", medians[1]);
    std::printf("  sqlite3 closing balances led by entries %8.4f s\n", medians[2]);
    std::printf("  sqlite3 closing balances led by lines   %8.4f s\n", medians[6]);
    std::printf("  GET /api/bwa          %8.4f s  ours / best query %5.2f\n", medians[3],
                medians[3] / best_bwa);
    std::printf("  GET /api/bwa.pdf      %8.4f s  ours / best query %5.2f\n", medians[4],
                medians[4] / best_bwa);
    std::printf("  GET /api/calculations %8.4f s  ours / best queries (month sums + balances) %5.2f\n",
                medians[5], medians[5] / best_calculations);
}

}  // namespace
}  // namespace kontavia::bench

int main(int argc, char** argv) {
    constexpr int DEFAULT_INVOICES = 100000;
    return kontavia::bench::run_ledger_benchmark(argc, argv, DEFAULT_INVOICES,
                                                 kontavia::bench::measure);
}
