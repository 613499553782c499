// Data-exchange benchmark: the import preview and commit of a CSV list of 1000 invoices over real
// HTTP, and the CSV and PDF export of a ledger of 100000 invoices next to the sqlite3 shell
// writing the same columns with the same query as CSV (`sqlite3 -csv`), printed as
// ours ÷ reference.
//
//   ./build-bench/exchange_bench                 # 1000 import rows, 100000 exported invoices
//   ./build-bench/exchange_bench 500 20000       # other sizes
//
// The export ledger is the shared benchmark ledger (bench_ledger.h). Times are the best of three
// runs. Needs `sqlite3` on the PATH.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

#include "bench_ledger.h"
#include "kontavia/core/base64.h"
#include "kontavia/core/json.h"
#include "kontavia/storage/exchange_store.h"

namespace kontavia::bench {
namespace {

constexpr int RUNS = 3;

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

void measure_import(int rows) {
    const Ledger ledger("exchange-import");
    const boost::json::object body{{"filename", "Rechnungen.csv"},
                                   {"content_base64", encode_base64(import_list(rows))}};
    boost::json::value previewed;
    const double preview_seconds = best_of([&] {
        previewed = boost::json::parse(
            request(ledger, http::verb::post, "/api/data-import/preview", 200, write_json(body)));
    });
    boost::json::array payloads;
    for (const auto& row : previewed.at("rows").as_array()) {
        if (row.at("status") != "ready") throw std::runtime_error("row not ready in the preview");
        payloads.push_back(row.at("payload"));
    }
    const auto start = Clock::now();
    const std::string committed = request(ledger, http::verb::post, "/api/data-import/commit", 201,
                                          write_json(boost::json::object{{"rows", payloads}}));
    const double commit_seconds = seconds_since(start);
    if (boost::json::parse(committed).at("imported_count").to_number<int>() != rows) {
        throw std::runtime_error("not every row was imported");
    }
    std::printf("import of %d CSV rows: preview %.3f s, commit %.3f s (%.2f ms per row)\n", rows,
                preview_seconds, commit_seconds, commit_seconds * 1000 / rows);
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
        kontavia::bench::measure_import(import_rows);
        kontavia::bench::measure_export(export_invoices);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
        return 1;
    }
    return 0;
}
