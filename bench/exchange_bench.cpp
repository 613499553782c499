// Data-exchange benchmark over real HTTP: the import preview of a CSV list of 1000 invoices per
// row on a ledger of 1000 and one of 100000 invoices (both seeded through the posting API, the
// files of posting_growth_bench, which seeds them when they are missing) and the ratio of the
// two; the import commit of the same list into the larger ledger per row against the sqlite3
// shell inserting exactly the rows the commit wrote (partners, invoices with their positions and
// tax breakdown, journal entries with their chain places, journal lines) in one transaction into
// a copy of the same file as it stood before the commit, in interleaved rounds on fresh copies;
// and the CSV and PDF export of a ledger of 100000 invoices next to the sqlite3 shell writing the
// same columns with the same query as CSV (`sqlite3 -csv`), printed as ours ÷ reference.
//
//   ./build-bench/exchange_bench                 # 1000 import rows, 100000 exported invoices
//   ./build-bench/exchange_bench 500 20000       # other sizes
//   ./build-bench/exchange_bench 1000 0          # the import alone
//   ./build-bench/exchange_bench 0 20000         # the export alone
//
// The export ledger is the shared benchmark ledger (bench_ledger.h). The previews alternate
// between the two ledgers (medians of interleaved rounds); each commit round runs the commit and
// then its reference; the export times are the best of three runs. Needs `sqlite3` on the PATH.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "bench_ledger.h"
#include "kontavia/core/base64.h"
#include "kontavia/core/json.h"
#include "kontavia/storage/exchange_store.h"

namespace kontavia::bench {
namespace {

constexpr int RUNS = 3;
constexpr int PREVIEW_ROUNDS = 5;
constexpr int SMALL_LEDGER = 1000;
constexpr int LARGE_LEDGER = 100000;
constexpr int POSTING_DELAY_MS = 200;
constexpr int COMMIT_ROUNDS = 5;

double best_of(const std::function<void()>& run) {
    double best = 1e30;
    for (int attempt = 0; attempt < RUNS; ++attempt) {
        const auto start = Clock::now();
        run();
        best = std::min(best, seconds_since(start));
    }
    return best;
}

// The body of a request to the ledger's server that must answer with `status`.
std::string request(const Ledger& ledger, http::verb method, const std::string& target, int status,
                    const std::string& body = "") {
    auto [answered, answer] = http_exchange(ledger.port(), method, target, ledger.cookie(), body);
    if (answered != status) {
        throw std::runtime_error(target + " answered " + std::to_string(answered) + ": " +
                                 answer.substr(0, 300));
    }
    return std::move(answer);
}

// A CSV list of `rows` incoming invoices of 20 suppliers, as a spreadsheet writes it.
std::string import_list(int rows) {
    std::string csv =
        "Typ;Rechnungsnummer;Rechnungsdatum;Lieferant;Netto;USt;Konto;Beschreibung\r\n";
    for (int i = 1; i <= rows; ++i) {
        csv += "Eingang;ER-" + std::to_string(i) + ";" + std::to_string(1 + i % 28) +
               ".03.2025;Lieferant " + std::to_string(i % 20) + " GmbH;" +
               std::to_string(10 + i % 900) + ",50;19 %;4930;\"Material; Lieferung " +
               std::to_string(i) + "\"\r\n";
    }
    return csv;
}

// The seeded file of posting_growth_bench for `count` invoices.
std::filesystem::path posting_seed(int count) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("kontavia-bench-seed-posting-" + std::to_string(count) + ".db");
    if (!std::filesystem::exists(file)) {
        throw std::runtime_error(file.string() + " is missing: run posting_growth_bench " +
                                 std::to_string(SMALL_LEDGER) + " " + std::to_string(count));
    }
    return file;
}

// Every table an invoice posting writes to, parents before children, so that the reference can
// insert their new rows in this order with the foreign keys on.
const std::vector<std::string>& posting_tables() {
    static const std::vector<std::string> tables = {
        "partners",          "invoices",        "invoice_items", "invoice_tax_breakdown",
        "journal_entries", "journal_lines"};
    return tables;
}

// The largest rowid of every table of the file, by name.
std::map<std::string, std::int64_t> largest_rowids(const std::filesystem::path& database) {
    SQLite::Database db(database.string(), SQLite::OPEN_READONLY);
    SQLite::Statement tables(db,
                             "SELECT name FROM sqlite_schema WHERE type = 'table' "
                             "AND name NOT LIKE 'sqlite_%' AND sql NOT LIKE '%WITHOUT ROWID%'");
    std::map<std::string, std::int64_t> largest;
    while (tables.executeStep()) {
        const std::string name = tables.getColumn(0).getString();
        largest[name] = db.execAndGet("SELECT COALESCE(MAX(rowid), 0) FROM \"" + name + "\"")
                            .getInt64();
    }
    return largest;
}

struct CommitRound {
    double commit_seconds = 0;
    double reference_seconds = 0;
    double posting_seconds = 0;
    bool posting_before_end = false;
};

// One import commit of `commit_body` into a fresh copy of the large seeded ledger, with a posting
// sent while it runs, and then the reference: the sqlite3 shell inserting exactly the rows the
// commit wrote in one transaction into a copy of the same file as it stood before the commit (the
// server has upgraded it and added its indexes, so both write into the same schema).
CommitRound commit_round(int rows, const std::string& commit_body) {
    const Ledger ledger("exchange-import-commit", posting_seed(LARGE_LEDGER));
    ledger.checkpoint();
    const auto copy = ledger.folder() / "reference.db";
    std::filesystem::copy_file(ledger.database(), copy);
    const auto before = largest_rowids(ledger.database());

    CommitRound measured;
    const auto start = Clock::now();
    // A posting sent while the commit runs waits for one group at most.
    double posting_done_at = 0;
    std::thread posting([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(POSTING_DELAY_MS));
        const auto posting_start = Clock::now();
        request(ledger, http::verb::post, "/api/invoices", 201,
                R"({"invoice_type": "incoming", "invoice_number": "WAEHREND-IMPORT", )"
                R"("invoice_date": "2025-03-05", "partner_name": "Anderer Lieferant", )"
                R"("counter_account_code": "4930", "net_amount": "10", "tax_rate": 19})");
        measured.posting_seconds = seconds_since(posting_start);
        posting_done_at = seconds_since(start);
    });
    const std::string committed =
        request(ledger, http::verb::post, "/api/data-import/commit", 201, commit_body);
    measured.commit_seconds = seconds_since(start);
    posting.join();
    measured.posting_before_end = posting_done_at < measured.commit_seconds;
    if (boost::json::parse(committed).at("imported_count").to_number<int>() != rows) {
        throw std::runtime_error("not every row was imported");
    }

    // The new rows of every table the postings wrote (the one posting sent meanwhile included);
    // a table outside the list that grew would be missing from the reference.
    const auto after = largest_rowids(ledger.database());
    const auto& tables = posting_tables();
    for (const auto& [table, largest] : after) {
        const bool listed = std::find(tables.begin(), tables.end(), table) != tables.end();
        if (!listed && largest != before.at(table)) {
            throw std::runtime_error("the commit wrote to " + table +
                                     ", which the reference does not insert into");
        }
    }
    const auto dump_script = ledger.folder() / "dump.sql";
    {
        std::ofstream dump(dump_script);
        for (const auto& table : tables) {
            dump << ".mode insert " << table << "\nSELECT * FROM " << table
                 << " WHERE rowid > " << before.at(table) << " ORDER BY rowid;\n";
        }
    }
    const auto inserts = ledger.folder() / "inserts.sql";
    run_sqlite_cli(ledger.database(), dump_script, "-batch", inserts);
    const auto transaction_script = ledger.folder() / "transaction.sql";
    {
        std::ifstream rows_sql(inserts);
        std::ofstream script(transaction_script);
        script << ".bail on\nPRAGMA foreign_keys = ON;\nPRAGMA mmap_size = 1073741824;\nBEGIN IMMEDIATE;\n"
               << rows_sql.rdbuf() << "COMMIT;\n";
    }
    const auto reference_start = Clock::now();
    run_sqlite_cli(copy, transaction_script, "-batch");
    measured.reference_seconds = seconds_since(reference_start);
    return measured;
}

void measure_import(int rows) {
    const boost::json::object body{{"filename", "Rechnungen.csv"},
                                   {"content_base64", encode_base64(import_list(rows))}};
    const std::string preview_body = write_json(body);
    const Ledger small("exchange-import-small", posting_seed(SMALL_LEDGER));
    const Ledger large("exchange-import-large", posting_seed(LARGE_LEDGER));
    boost::json::value previewed;
    auto preview_on = [&](const Ledger& ledger) {
        return [&] {
            previewed = boost::json::parse(
                request(ledger, http::verb::post, "/api/data-import/preview", 200, preview_body));
        };
    };
    const std::vector<double> previews =
        interleaved_medians(PREVIEW_ROUNDS, {preview_on(small), preview_on(large)});
    std::printf("import preview of %d CSV rows (medians of %d interleaved rounds):\n", rows,
                PREVIEW_ROUNDS);
    std::printf("  at %d invoices   %.3f ms per row\n", SMALL_LEDGER, previews[0] * 1000 / rows);
    std::printf("  at %d invoices %.3f ms per row\n", LARGE_LEDGER, previews[1] * 1000 / rows);
    std::printf("  growth: %.2f (goal <= 1.2)\n", previews[1] / previews[0]);

    boost::json::array payloads;
    for (const auto& row : previewed.at("rows").as_array()) {
        if (row.at("status") != "ready") throw std::runtime_error("row not ready in the preview");
        payloads.push_back(row.at("payload"));
    }
    const std::string commit_body = write_json(boost::json::object{{"rows", payloads}});
    std::vector<double> ratios;
    std::printf("import commit of %d rows at %d invoices against one sqlite3 transaction "
                "inserting the same rows (%d interleaved rounds):\n",
                rows, LARGE_LEDGER, COMMIT_ROUNDS);
    for (int round = 1; round <= COMMIT_ROUNDS; ++round) {
        const CommitRound measured = commit_round(rows, commit_body);
        ratios.push_back(measured.commit_seconds / measured.reference_seconds);
        std::printf("  round %d: ours %.3f ms per row, reference %.3f ms per row, ratio %.2f; a "
                    "posting sent %d ms in took %.3f s and ended %s the commit\n",
                    round, measured.commit_seconds * 1000 / rows,
                    measured.reference_seconds * 1000 / rows, ratios.back(), POSTING_DELAY_MS,
                    measured.posting_seconds, measured.posting_before_end ? "before" : "after");
    }
    std::printf("  ours / reference: median %.2f, min %.2f, max %.2f (goal <= 2 in every round)\n",
                median_of(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
}

void measure_export(int invoices) {
    const Ledger ledger("exchange-export");
    seed_ledger(ledger.database(), ledger.user_id(), invoices);

    // The reference: the same query, the same columns, written as CSV by the sqlite3 shell.
    const auto script = ledger.folder() / "export.sql";
    std::ofstream(script) << ".parameter set ?1 ''\n" << invoice_export_sql() << ";\n";
    const auto reference_output = ledger.folder() / "reference.csv";
    const double reference =
        best_of([&] { run_sqlite_cli(ledger.database(), script, "-csv", reference_output); });

    std::size_t csv_bytes = 0;
    std::size_t pdf_bytes = 0;
    const double csv = best_of(
        [&] { csv_bytes = request(ledger, http::verb::get, "/api/data-export.csv", 200).size(); });
    const double pdf = best_of(
        [&] { pdf_bytes = request(ledger, http::verb::get, "/api/data-export.pdf", 200).size(); });
    std::printf("export of %d invoices: sqlite3 -csv %.3f s (%zu bytes)\n", invoices, reference,
                static_cast<std::size_t>(std::filesystem::file_size(reference_output)));
    std::printf("  CSV %.3f s (%zu bytes), ours / reference %.2f\n", csv, csv_bytes,
                csv / reference);
    std::printf("  PDF %.3f s (%zu bytes), ours / reference %.2f\n", pdf, pdf_bytes,
                pdf / reference);
}

}  // namespace
}  // namespace kontavia::bench

int main(int argc, char** argv) {
    const int import_rows = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int export_invoices = argc > 2 ? std::atoi(argv[2]) : 100000;
    try {
        if (import_rows > 0) kontavia::bench::measure_import(import_rows);
        if (export_invoices > 0) kontavia::bench::measure_export(export_invoices);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
        return 1;
    }
    return 0;
}
