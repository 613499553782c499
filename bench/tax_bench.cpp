// Tax benchmark: answer times of the VAT return (a quarter, accrual and cash basis) and of the
// DATEV Buchungsstapel (a whole year) over real HTTP on a ledger of many invoices, next to the
// sqlite3 command-line shell running the same statements on the same file, and the ratio.
//
//   ./build-test/tax_bench            # a ledger of 100000 invoices
//   ./build-test/tax_bench 20000      # another size
//
// The ledger is the one of the ledger benchmark (half outgoing, half incoming, every second one
// paid, spread over the last two years). Times are medians of seven runs. Needs `sqlite3`.
#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>

#include "bench_ledger.h"
#include "kontavia/storage/tax_sql.h"

namespace kontavia::bench {
namespace {

constexpr int RUNS = 7;

// The median time of the sqlite3 shell running `statements` in one process; ?3 is `cash`.
double reference_seconds(const Ledger& ledger, const std::string& name, const std::string& from,
                         const std::string& to, std::initializer_list<const char*> statements,
                         const std::string& mode, int cash = 0) {
    const auto script = ledger.folder() / (name + ".sql");
    std::ofstream file(script);
    file << ".parameter set ?1 \"'" << from << "'\"\n"
         << ".parameter set ?2 \"'" << to << "'\"\n"
         << ".parameter set ?3 " << cash << "\n";
    for (const char* statement : statements) file << statement << ";\n";
    file.close();
    return median_seconds(RUNS, [&] { run_sqlite_cli(ledger.database(), script, mode); });
}

double route_seconds(const Ledger& ledger, const std::string& target, std::size_t& bytes) {
    return median_seconds(RUNS, [&] {
        const auto [status, size] =
            http_request(ledger.port(), http::verb::get, target, ledger.cookie());
        if (status != 200) throw std::runtime_error(target + " answered " + std::to_string(status));
        bytes = size;
    });
}

void set_profile(const Ledger& ledger, const std::string& assignments) {
    SQLite::Database db(ledger.database().string(), SQLite::OPEN_READWRITE);
    db.exec("UPDATE users SET " + assignments);
}

void measure(int invoice_count) {
    Ledger ledger("tax-" + std::to_string(invoice_count));
    const auto seeding = Clock::now();
    seed_ledger(ledger.database(), ledger.user_id(), invoice_count);
    std::printf("ledger of %d invoices written in %.1f s\n", invoice_count, seconds_since(seeding));
    set_profile(ledger, "datev_consultant_number = 29098, datev_client_number = 55003");

    const int year = local_year(std::chrono::system_clock::now()) - 1;
    const std::string y = std::to_string(year);
    std::size_t bytes = 0;

    const double vat_reference =
        reference_seconds(ledger, "vat", y + "-10-01", y + "-12-31", {tax_sql::ACCOUNT_SUMS_SQL}, "-json");
    std::printf("  sqlite3 VAT sums of %s-Q4        %8.4f s\n", y.c_str(), vat_reference);
    const double accrual = route_seconds(ledger, "/api/vat-return?period=" + y + "-Q4", bytes);
    std::printf("  GET /api/vat-return (Soll)        %8.4f s (%zu bytes)  ours / sqlite3 %5.2f\n",
                accrual, bytes, accrual / vat_reference);
    const double cash_reference =
        reference_seconds(ledger, "vat-cash", y + "-10-01", y + "-12-31",
                          {tax_sql::ACCOUNT_SUMS_SQL, tax_sql::CASH_RECEIPTS_SQL}, "-json", 1);
    std::printf("  sqlite3 VAT sums and receipts      %8.4f s\n", cash_reference);
    set_profile(ledger, "vat_basis = 'cash'");
    const double cash = route_seconds(ledger, "/api/vat-return?period=" + y + "-Q4", bytes);
    std::printf("  GET /api/vat-return (Ist)         %8.4f s (%zu bytes)  ours / sqlite3 %5.2f\n",
                cash, bytes, cash / cash_reference);

    const double datev_reference =
        reference_seconds(ledger, "datev", y + "-01-01", y + "-12-31", {tax_sql::DATEV_LINES_SQL}, "-csv");
    std::printf("  sqlite3 DATEV lines of %s         %8.4f s\n", y.c_str(), datev_reference);
    const double datev = route_seconds(
        ledger, "/api/datev/bookings.csv?from=" + y + "-01-01&to=" + y + "-12-31", bytes);
    std::printf("  GET /api/datev/bookings.csv       %8.4f s (%zu bytes)  ours / sqlite3 %5.2f\n",
                datev, bytes, datev / datev_reference);
}

}  // namespace
}  // namespace kontavia::bench

int main(int argc, char** argv) {
    constexpr int DEFAULT_INVOICES = 100000;
    return kontavia::bench::run_ledger_benchmark(argc, argv, DEFAULT_INVOICES,
                                                 kontavia::bench::measure);
}
