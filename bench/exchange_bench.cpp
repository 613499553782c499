// Data-exchange benchmark: the import preview and commit of a CSV list of 1000 invoices over real
// HTTP, and the CSV and PDF export of a ledger of 100000 invoices next to the sqlite3 shell
// writing the same columns with the same query as CSV (`sqlite3 -csv`), printed as
// ours ÷ reference.
//
//   ./build-test/exchange_bench                 # 1000 import rows, 100000 exported invoices
//   ./build-test/exchange_bench 500 20000       # other sizes
//
// The export ledger is written with plain SQL: half incoming, half outgoing invoices of 200
// partners, each with its invoice entry and three lines; every fourth invoice is partly paid.
// Times are the best of three runs. Needs `sqlite3` on the PATH.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "kontavia/core/base64.h"
#include "kontavia/core/json.h"
#include "kontavia/http/server.h"
#include "kontavia/storage/exchange_store.h"
#include "kontavia/storage/repository.h"
#include "kontavia/storage/users_store.h"

extern char** environ;

namespace kontavia::bench {
namespace {

namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

constexpr int RUNS = 3;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double best_of(int runs, const std::function<void()>& run) {
    double best = 1e30;
    for (int attempt = 0; attempt < runs; ++attempt) {
        const auto start = Clock::now();
        run();
        best = std::min(best, seconds_since(start));
    }
    return best;
}

struct Answer {
    int status = 0;
    std::string body;
};

// One HTTP request on a fresh connection.
Answer http_request(int port, http::verb method, const std::string& target,
                    const std::string& cookie, const std::string& body = "") {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    http::request<http::string_body> request(method, target, 11);
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::cookie, cookie);
    if (!body.empty()) {
        request.set(http::field::content_type, "application/json");
        request.body() = body;
    }
    request.prepare_payload();
    http::write(socket, request);
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(boost::none);
    http::read(socket, buffer, parser);
    return {static_cast<int>(parser.get().result_int()), std::move(parser.get().body())};
}

Answer expect_status(int status, Answer answer, const std::string& what) {
    if (answer.status != status) {
        throw std::runtime_error(what + " answered " + std::to_string(answer.status) + ": " +
                                 answer.body.substr(0, 300));
    }
    return answer;
}

// Runs `sqlite3 -csv <database>` with `script` as its input and its output to `output`.
void run_sqlite_csv(const std::filesystem::path& database, const std::filesystem::path& script,
                    const std::filesystem::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, script.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::string program = "sqlite3";
    std::string mode = "-csv";
    std::string path = database.string();
    char* argv[] = {program.data(), mode.data(), path.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "sqlite3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("sqlite3 could not be started");
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("sqlite3 failed");
}

// A fresh database with one logged-in user and a server on a free port.
class Installation {
  public:
    explicit Installation(const std::string& name)
        : folder_(std::filesystem::temp_directory_path() / ("kontavia-bench-" + name)) {
        std::filesystem::remove_all(folder_);
        repository_ = std::make_shared<AccountingRepository>(folder_ / "accounting.db");
        const auto user = UsersStore(*repository_)
                              .register_user({{"username", "inhaber"},
                                              {"password", "geheim123"},
                                              {"password_confirmation", "geheim123"},
                                              {"first_name", "Erika"},
                                              {"last_name", "Muster"},
                                              {"street", "Hauptstraße"},
                                              {"house_number", "5"},
                                              {"postal_code", "10115"},
                                              {"city", "Berlin"},
                                              {"company_name", "Muster Bau GmbH"}});
        user_id_ = std::string(user.at("id").as_string());
        cookie_ = "kontavia_session=" + UsersStore(*repository_).create_session(user_id_);
        server_ =
            std::make_unique<AccountingHTTPServer>(repository_, "127.0.0.1", 0, folder_, false);
        serving_ = std::thread([this] { server_->serve(false); });
    }
    ~Installation() {
        server_->stop();
        serving_.join();
        server_.reset();
        repository_.reset();
        if (std::getenv("KONTAVIA_BENCH_KEEP") == nullptr) std::filesystem::remove_all(folder_);
    }

    std::filesystem::path database() const { return folder_ / "accounting.db"; }
    const std::filesystem::path& folder() const { return folder_; }
    const std::string& user_id() const { return user_id_; }
    Answer get(const std::string& target) const {
        return expect_status(200, http_request(server_->port(), http::verb::get, target, cookie_),
                             target);
    }
    Answer post(const std::string& target, const boost::json::value& body, int status) const {
        return expect_status(
            status,
            http_request(server_->port(), http::verb::post, target, cookie_, write_json(body)),
            target);
    }

  private:
    std::filesystem::path folder_;
    std::shared_ptr<AccountingRepository> repository_;
    std::string user_id_;
    std::string cookie_;
    std::unique_ptr<AccountingHTTPServer> server_;
    std::thread serving_;
};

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
    Installation installation("exchange-import");
    const boost::json::object body{{"filename", "Rechnungen.csv"},
                                   {"content_base64", encode_base64(import_list(rows))}};
    boost::json::value previewed;
    const double preview_seconds = best_of(RUNS, [&] {
        previewed =
            boost::json::parse(installation.post("/api/data-import/preview", body, 200).body);
    });
    boost::json::array payloads;
    for (const auto& row : previewed.at("rows").as_array()) {
        if (row.at("status") != "ready") throw std::runtime_error("row not ready in the preview");
        payloads.push_back(row.at("payload"));
    }
    const auto start = Clock::now();
    const Answer committed =
        installation.post("/api/data-import/commit", {{"rows", payloads}}, 201);
    const double commit_seconds = seconds_since(start);
    if (boost::json::parse(committed.body).at("imported_count").to_number<int>() != rows) {
        throw std::runtime_error("not every row was imported");
    }
    std::printf("import of %d CSV rows: preview %.3f s, commit %.3f s (%.2f ms per row)\n", rows,
                preview_seconds, commit_seconds, commit_seconds * 1000 / rows);
}

// Writes `invoices` invoices with their entries and lines, a quarter of them partly paid.
void seed_export_ledger(const Installation& installation, int invoices) {
    SQLite::Database db(installation.database().string(), SQLite::OPEN_READWRITE);
    SQLite::Transaction transaction(db);
    db.exec(R"sql(
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 200)
INSERT INTO partners (id, partner_number, partner_type, name, created_at)
SELECT 'p' || k, CASE WHEN k % 2 = 0 THEN 'K-' ELSE 'L-' END || printf('%04d', k),
       CASE WHEN k % 2 = 0 THEN 'customer' ELSE 'supplier' END,
       CASE WHEN k % 2 = 0 THEN 'Kunde ' ELSE 'Lieferant ' END || k || ' GmbH & Co. KG',
       '2023-01-01T08:00:00+00:00' FROM n)sql");
    SQLite::Statement insert(db, R"sql(
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < ?1)
INSERT INTO invoices (id, invoice_type, invoice_number, invoice_date, partner_name, partner_id,
                      counter_account_code, net_cents, tax_rate, tax_cents, gross_cents,
                      description, created_by_user_id, created_at)
SELECT 'i' || k, CASE WHEN k % 2 = 0 THEN 'outgoing' ELSE 'incoming' END, 'R-' || k,
       date('2025-12-31', '-' || (k % 730) || ' days'),
       CASE WHEN k % 2 = 0 THEN 'Kunde ' ELSE 'Lieferant ' END || (k % 200 + (1 - k % 2)) ||
           ' GmbH & Co. KG',
       'p' || (k % 200 + (1 - k % 2)),
       CASE WHEN k % 2 = 0 THEN '8400' ELSE '4930' END,
       10000 + k % 50000, 19, ((10000 + k % 50000) * 19 + 50) / 100,
       10000 + k % 50000 + ((10000 + k % 50000) * 19 + 50) / 100,
       CASE WHEN k % 3 = 0 THEN 'Leistung gemäß Vereinbarung; Abschnitt "' || k || '"'
            ELSE 'Wartung Anlage ' || k END,
       ?2, '2025-01-01T08:00:00+00:00' FROM n)sql");
    insert.bind(1, invoices);
    insert.bind(2, installation.user_id());
    insert.exec();
    db.exec(R"sql(
INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, description,
                             created_at)
SELECT 'e' || id, id, 'invoice', invoice_date, invoice_number, 'Rechnung', created_at
FROM invoices;
INSERT INTO journal_lines (journal_entry_id, account_code, debit_cents, credit_cents, description)
SELECT 'e' || id, '1400', gross_cents, 0, 'Forderung' FROM invoices;
INSERT INTO journal_lines (journal_entry_id, account_code, debit_cents, credit_cents, description)
SELECT 'e' || id, counter_account_code, 0, net_cents, 'Netto' FROM invoices;
INSERT INTO journal_lines (journal_entry_id, account_code, debit_cents, credit_cents, description)
SELECT 'e' || id, '1776', 0, tax_cents, 'Steuer' FROM invoices;
INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, description,
                             created_at)
SELECT 'z' || id, id, 'payment', invoice_date, 'Z-' || invoice_number, 'Zahlung', created_at
FROM invoices WHERE rowid % 4 = 0;
INSERT INTO journal_lines (journal_entry_id, account_code, debit_cents, credit_cents, description)
SELECT 'z' || id, '1200', 5000, 0, 'Zahlung' FROM invoices WHERE rowid % 4 = 0;
INSERT INTO journal_lines (journal_entry_id, account_code, debit_cents, credit_cents, description)
SELECT 'z' || id, '1400', 0, 5000, 'Ausgleich' FROM invoices WHERE rowid % 4 = 0;
)sql");
    transaction.commit();
}

void measure_export(int invoices) {
    Installation installation("exchange-export");
    seed_export_ledger(installation, invoices);

    // The reference: the same query, the same columns, written as CSV by the sqlite3 shell.
    const auto script = installation.folder() / "export.sql";
    std::ofstream(script) << ".parameter set ?1 ''\n" << invoice_export_sql() << ";\n";
    const auto reference_output = installation.folder() / "reference.csv";
    const double reference =
        best_of(RUNS, [&] { run_sqlite_csv(installation.database(), script, reference_output); });

    std::size_t csv_bytes = 0;
    std::size_t pdf_bytes = 0;
    const double csv =
        best_of(RUNS, [&] { csv_bytes = installation.get("/api/data-export.csv").body.size(); });
    const double pdf =
        best_of(RUNS, [&] { pdf_bytes = installation.get("/api/data-export.pdf").body.size(); });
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
