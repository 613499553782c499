// Journal verification benchmark: GET /api/journal/verification (every entry's SHA-256
// re-computed over its content, its lines and the previous hash, in sequence order) over real
// HTTP on a ledger of many invoices, next to the sqlite3 command-line shell reading the same
// rows, and the ratio of the two.
//
//   ./build-test/journal_verification_bench            # a ledger of 100000 invoices
//   ./build-test/journal_verification_bench 20000      # another size
//
// The references are single queries: every entry joined with its lines, reading every hashed
// value (the sum of their lengths and amounts); the same values read from the two tables without
// the join (each scanned once, as the verification itself reads them); and the bare count of the
// joined rows. The ledger is the one of the ledger benchmark (half outgoing with a stored PDF, half
// incoming, every second one paid), written through the journal writer, so every entry is
// chained. Times are medians of seven interleaved runs. Needs `sqlite3` on the PATH.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_ledger.h"

namespace kontavia::bench {
namespace {

constexpr int RUNS = 7;

constexpr const char* READ_EVERY_HASHED_VALUE = R"sql(
SELECT sum(length(e.id) + length(e.invoice_id) + length(e.entry_kind) + length(e.entry_date)
           + length(e.reference) + length(e.description) + length(e.created_by_user_id)
           + length(e.created_at) + length(e.entry_hash) + e.sequence_number
           + length(l.account_code) + l.debit_cents + l.credit_cents + length(l.description))
FROM journal_entries AS e JOIN journal_lines AS l ON l.journal_entry_id = e.id;
)sql";

// The same values without the join: each table read once, summed in one statement.
constexpr const char* READ_BOTH_TABLES = R"sql(
SELECT (SELECT sum(length(id) + length(invoice_id) + length(entry_kind) + length(entry_date)
                   + length(reference) + length(description) + length(created_by_user_id)
                   + length(created_at) + length(entry_hash) + sequence_number)
        FROM journal_entries)
     + (SELECT sum(length(journal_entry_id) + length(account_code) + debit_cents + credit_cents
                   + length(description))
        FROM journal_lines);
)sql";

constexpr const char* COUNT_JOINED_ROWS = R"sql(
SELECT count(*) FROM journal_entries AS e JOIN journal_lines AS l ON l.journal_entry_id = e.id;
)sql";

void measure(int invoice_count) {
    Ledger ledger("journal-verification-" + std::to_string(invoice_count));
    const auto seeding = Clock::now();
    seed_ledger(ledger.database(), ledger.user_id(), invoice_count);
    std::printf("ledger of %d invoices written in %.1f s\n", invoice_count, seconds_since(seeding));

    const auto read_script = ledger.folder() / "read.sql";
    std::ofstream(read_script) << READ_EVERY_HASHED_VALUE;
    const auto tables_script = ledger.folder() / "tables.sql";
    std::ofstream(tables_script) << READ_BOTH_TABLES;
    const auto count_script = ledger.folder() / "count.sql";
    std::ofstream(count_script) << COUNT_JOINED_ROWS;
    const auto counted = ledger.folder() / "count.txt";
    run_sqlite_cli(ledger.database(), count_script, "-list", counted);
    std::string rows;
    std::getline(std::ifstream(counted), rows);

    // Interleaved runs (ours, then each reference), so that a busy moment of the machine falls
    // on all of them alike; each figure is the median of its runs.
    std::string answer;
    std::vector<double> ours_times, read_times, tables_times, count_times;
    const auto timed = [](std::vector<double>& times, const std::function<void()>& run) {
        const auto start = Clock::now();
        run();
        times.push_back(seconds_since(start));
    };
    for (int run = 0; run < RUNS; ++run) {
        timed(ours_times, [&] {
            const auto [status, body] = http_exchange(ledger.port(), http::verb::get,
                                                      "/api/journal/verification", ledger.cookie());
            if (status != 200 || body.find("\"intact\": true") == std::string::npos) {
                throw std::runtime_error("verification answered " + std::to_string(status) + ": " +
                                         body);
            }
            answer = body;
        });
        timed(read_times, [&] { run_sqlite_cli(ledger.database(), read_script); });
        timed(tables_times, [&] { run_sqlite_cli(ledger.database(), tables_script); });
        timed(count_times, [&] { run_sqlite_cli(ledger.database(), count_script); });
    }
    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    const double ours = median(ours_times);
    const double read_all = median(read_times);
    const double both_tables = median(tables_times);
    const double count_only = median(count_times);

    std::printf("  %s joined entry/line rows\n", rows.c_str());
    std::printf("  GET /api/journal/verification     %8.4f s\n    %s\n", ours, answer.c_str());
    std::printf("  sqlite3 read every hashed value   %8.4f s  ours / sqlite3 %5.2f\n", read_all,
                ours / read_all);
    std::printf("  sqlite3 read both tables unjoined %8.4f s  ours / sqlite3 %5.2f\n", both_tables,
                ours / both_tables);
    std::printf("  sqlite3 count the joined rows     %8.4f s  ours / sqlite3 %5.2f\n", count_only,
                ours / count_only);
}

}  // namespace
}  // namespace kontavia::bench

int main(int argc, char** argv) {
    constexpr int DEFAULT_INVOICES = 100000;
    return kontavia::bench::run_ledger_benchmark(argc, argv, DEFAULT_INVOICES,
                                                 kontavia::bench::measure);
}
