// BenchLedger benchmark: the figures of the server next to a reference program doing the same work
// on the same machine, each printed as ours ÷ reference with the record and byte counts of both
// sides. The server runs as its own process (build-bench/kontavia), so that its memory and its
// start-up can be measured; the references are the sqlite3 shell, nginx with wrk, pdftotext and
// openssl.
//
//   ./build-bench/ledger_views_bench                 # ledgers of 10000 and 100000 invoices
//   ./build-bench/ledger_views_bench 2000 20000      # other sizes
//
// Figures on the larger ledger: the invoice list, the journal (against the nested document built
// by sqlite3 and against its two flat selects), the dashboard and the trial balance; the server's
// memory while it answers the journal; GET /api/profile in requests per second against nginx
// serving a file of the same size (wrk, 64 connections); start-up to the first 200 against
// `sqlite3 db 'select 1'`; upload and analysis of a 1-page and a 40-page text PDF against
// pdftotext; login against `openssl kdf` PBKDF2-SHA256. Every timed figure is the median of
// interleaved runs (ours, reference, ours, ...). Then the growth of the views from the smaller
// to the larger ledger and the posting rate of concurrent clients.
//
// Each ledger holds as many incoming as outgoing invoices (the outgoing ones with a stored PDF),
// spread over the last two years; every second invoice is paid in full. Needs sqlite3, nginx,
// wrk, pdftotext and openssl on the PATH (scripts/install-deps.sh --with-bench). With
// KONTAVIA_BENCH_KEEP set, the databases stay in the temporary folder for inspection.
#include <poppler-document.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../tests/fixtures/pdf/sample_business_documents.h"
#include "bench_ledger.h"
#include "bench_process.h"
#include "kontavia/booking/booking_proposal.h"
#include "kontavia/booking/invoice_request.h"
#include "kontavia/core/base64.h"
#include "kontavia/core/clock.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/json.h"
#include "kontavia/core/uuid.h"
#include "kontavia/http/server.h"
#include "kontavia/pdf/business_document.h"
#include "kontavia/storage/journal_writer.h"
#include "kontavia/storage/ledger_sql.h"
#include "kontavia/storage/numbering.h"
#include "kontavia/storage/repository.h"
#include "kontavia/storage/users_store.h"

namespace kontavia::bench {
namespace {

constexpr int RUNS = 5;
constexpr int SHORT_RUNS = 9;
constexpr int POSTING_CLIENTS = 8;
constexpr int POSTINGS_PER_CLIENT = 50;
constexpr int DASHBOARD_MONTHS = 12;
constexpr int MONTHS_PER_YEAR = 12;
constexpr int WRK_CONNECTIONS = 64;
constexpr const char* WRK_THREADS = "4";
constexpr const char* WRK_DURATION = "5s";
constexpr int WRK_RUNS = 5;
constexpr int FORTY_PAGES = 40;
constexpr const char* USERNAME = "inhaber";
constexpr const char* PASSWORD = "geheim123";
constexpr auto SERVER_START_LIMIT = std::chrono::seconds(60);
constexpr auto MEMORY_SETTLE_TIME = std::chrono::milliseconds(500);

// The account sums of the trial balance as we would write them by hand for the sqlite3 shell.
constexpr const char* BEST_ACCOUNT_TOTALS =
    "SELECT a.code, a.name, a.category, t.debit, t.credit FROM (SELECT account_code, "
    "SUM(debit_cents) AS debit, SUM(credit_cents) AS credit FROM journal_lines GROUP BY "
    "account_code) AS t JOIN accounts a ON a.code = t.account_code ORDER BY a.code";

// The first and last month key of the dashboard for today.
std::pair<std::string, std::string> dashboard_months() {
    const CalendarDate today = *parse_iso_date(local_date(std::chrono::system_clock::now()));
    const int last = today.year * MONTHS_PER_YEAR + today.month - 1;
    const int first = last - DASHBOARD_MONTHS + 1;
    auto key = [](int index) {
        return format_iso_date({index / MONTHS_PER_YEAR, index % MONTHS_PER_YEAR + 1, 1})
            .substr(0, 7);
    };
    return {key(first), key(last)};
}

// The journal as one nested JSON document built by SQLite itself: every entry of the journal
// query with its invoice relations and payment state, the invoice_paid flag, its lines in line
// order and their sums, in the key order of our answer.
std::string nested_journal_sql() {
    const std::string lines = R"sql(
    (SELECT json_object('lines', json_group_array(json_object(
                'account_code', account_code, 'account_name', account_name,
                'debit_cents', debit_cents, 'credit_cents', credit_cents,
                'description', description)),
            'debit', COALESCE(SUM(debit_cents), 0), 'credit', COALESCE(SUM(credit_cents), 0))
     FROM (SELECT l.account_code, a.name AS account_name, l.debit_cents, l.credit_cents,
                  l.description
           FROM journal_lines l LEFT JOIN accounts a ON a.code = l.account_code
           WHERE l.journal_entry_id = j.id ORDER BY l.id)) AS line_document)sql";
    auto flag = [](const std::string& condition) {
        return "CASE WHEN " + condition + " THEN json('true') ELSE json('false') END";
    };
    return "SELECT json_group_array(json_object("
           "'id', id, 'invoice_id', invoice_id, 'entry_kind', entry_kind, "
           "'entry_date', entry_date, 'reference', reference, 'description', description, "
           "'created_by_user_id', created_by_user_id, 'created_at', created_at, "
           "'invoice_type', invoice_type, 'partner_name', partner_name, "
           "'partner_id', partner_id, 'project_id', project_id, 'gross_cents', gross_cents, "
           "'generated_pdf_filename', generated_pdf_filename, "
           "'generated_pdf_available', " +
           flag("generated_pdf_available") +
           ", 'partner_number', partner_number, 'partner_type', partner_type, "
           "'project_number', project_number, 'project_name', project_name, "
           "'document_id', document_id, 'document_filename', document_filename, "
           "'created_by_name', COALESCE(trim(created_by_name), ''), "
           "'paid_cents', paid_cents, 'remaining_cents', remaining_cents, "
           "'payment_count', payment_count, 'invoice_status', invoice_status, "
           "'paid_at', paid_at, 'invoice_paid', " +
           flag("invoice_status = 'paid'") +
           ", 'lines', line_document -> 'lines', "
           "'debit_total_cents', line_document ->> 'debit', "
           "'credit_total_cents', line_document ->> 'credit')) "
           "FROM (SELECT j.*, " +
           lines + "\nFROM (" + ledger_sql::journal_entries() + ") j)";
}

// One measured comparison: our side and the reference side, each over the same runs.
struct Comparison {
    std::vector<double> ours;
    std::vector<double> reference;
    Output ours_last;
    Output reference_last;
};

// Runs ours and the reference alternately, `runs` times each.
Comparison interleave(int runs, const std::function<Output()>& ours,
                      const std::function<Output()>& reference) {
    Comparison comparison;
    for (int run = 0; run < runs; ++run) {
        comparison.ours_last = ours();
        comparison.ours.push_back(comparison.ours_last.seconds);
        comparison.reference_last = reference();
        comparison.reference.push_back(comparison.reference_last.seconds);
    }
    return comparison;
}

std::string megabytes(std::size_t bytes) {
    char text[32];
    if (bytes < 1000000) {
        std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    }
    return text;
}

void print_comparison(const std::string& figure, const std::string& reference_name,
                      const Comparison& comparison, bool show_records = true) {
    const double ours = median(comparison.ours);
    const double reference = median(comparison.reference);
    auto side = [&](const Output& output) {
        std::string text = megabytes(output.bytes);
        if (show_records) text = std::to_string(output.records) + " records, " + text;
        return text;
    };
    std::printf("%-34s %8.3f s (%s)  %s %8.3f s (%s)  ratio %5.2f\n", figure.c_str(), ours,
                side(comparison.ours_last).c_str(), reference_name.c_str(), reference,
                side(comparison.reference_last).c_str(), ours / reference);
}

Output expect_status(Output output, int status, const std::string& what) {
    if (output.status != status) {
        throw std::runtime_error(what + " answered " + std::to_string(output.status));
    }
    return output;
}

std::filesystem::path own_folder() {
    return std::filesystem::canonical("/proc/self/exe").parent_path();
}

// The server program as a child process on a free port, serving one database.
class ServerProcess {
  public:
    ServerProcess(const std::filesystem::path& database, const std::filesystem::path& data_folder)
        : port_(free_port()) {
        started_ = SteadyClock::now();
        pid_ = spawn_program({(own_folder() / "kontavia").string(), "--host", "127.0.0.1", "--port",
                              std::to_string(port_), "--db", database.string()},
                             "", -1, {"KONTAVIA_DATA_DIR=" + data_folder.string()});
        startup_seconds_ = wait_until_ready();
    }
    ~ServerProcess() {
        kill(pid_, SIGINT);
        wait_for_exit(pid_);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // From the start of the program to the first 200 of GET /api/config.
    double startup_seconds() const { return startup_seconds_; }

  private:
    double wait_until_ready() const {
        while (SteadyClock::now() - started_ < SERVER_START_LIMIT) {
            const int probe = connect_local(port_);
            if (probe >= 0) {
                close(probe);
                if (http_call(port_, "GET", "/api/config").status == 200) {
                    return elapsed_seconds(started_);
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        throw std::runtime_error("the server did not start");
    }

    int port_;
    pid_t pid_ = 0;
    SteadyClock::time_point started_;
    double startup_seconds_ = 0;
};

// A ledger database with one registered user and a valid session, in a fresh folder.
class BenchLedger {
  public:
    BenchLedger(const std::string& name, int invoice_count)
        : folder_(std::filesystem::temp_directory_path() / ("kontavia-bench-" + name)) {
        std::filesystem::remove_all(folder_);
        AccountingRepository repository(database());
        const auto user = UsersStore(repository)
                              .register_user({{"username", USERNAME},
                                              {"password", PASSWORD},
                                              {"password_confirmation", PASSWORD},
                                              {"first_name", "Erika"},
                                              {"last_name", "Muster"},
                                              {"street", "Hauptstraße"},
                                              {"house_number", "5"},
                                              {"postal_code", "10115"},
                                              {"city", "Berlin"},
                                              {"company_name", "Muster Bau GmbH"}});
        const std::string user_id(user.at("id").as_string());
        cookie_ = "kontavia_session=" + UsersStore(repository).create_session(user_id);
        const auto seeding = SteadyClock::now();
        seed_ledger(database(), user_id, invoice_count);
        std::printf("ledger of %d invoices written in %.1f s\n", invoice_count,
                    elapsed_seconds(seeding));
    }
    ~BenchLedger() {
        if (std::getenv("KONTAVIA_BENCH_KEEP") == nullptr) std::filesystem::remove_all(folder_);
    }

    std::filesystem::path database() const { return folder_ / "accounting.db"; }
    const std::filesystem::path& folder() const { return folder_; }
    const std::string& cookie() const { return cookie_; }

  private:
    std::filesystem::path folder_;
    std::string cookie_;
};

struct View {
    std::string route;
    std::string reference_name;
    std::string sql;          // the same work for the sqlite3 shell
    std::string sqlite_mode;  // "-json", or "-list" for SQL that builds its own JSON
};

std::vector<View> views() {
    const auto [first_month, last_month] = dashboard_months();
    return {
        {"/api/invoices", "sqlite3 -json", ledger_sql::invoice_list() + ";\n", "-json"},
        {"/api/journal", "sqlite3 nested", nested_journal_sql() + ";\n", "-list"},
        {"/api/journal", "sqlite3 -json flat",
         ledger_sql::journal_entries() + ";\n" + ledger_sql::JOURNAL_LINES + ";\n", "-json"},
        // The best query we could write for the same sums, not the server's own SQL: the lines
        // summed per account (from the covering index of account, entry and amounts when the
        // file has one), then the few accounts joined to the sums.
        {"/api/trial-balance", "sqlite3 -json best query",
         std::string(BEST_ACCOUNT_TOTALS) + ";\nSELECT COUNT(*) FROM invoices;\n", "-json"},
        // The shell evaluates an unquoted '2026-01' as the number 2025; the text needs the
        // double quotes around it.
        {"/api/dashboard-statistics", "sqlite3 -json",
         ".parameter set ?1 \"'" + first_month + "'\"\n" + ".parameter set ?2 \"'" + last_month +
             "'\"\n" + ledger_sql::MONTHLY_RESULTS + ";\n",
         "-json"},
    };
}

std::filesystem::path write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

Output run_sqlite(const BenchLedger& ledger, const View& view,
                  const std::filesystem::path& script) {
    return expect_status(
        run_program({"sqlite3", view.sqlite_mode, ledger.database().string()}, script.string()), 0,
        "sqlite3");
}

// The answer times of the views, ours against the shell; returns our median per route.
std::map<std::string, double> measure_views(const BenchLedger& ledger, const ServerProcess& server,
                                            int runs) {
    std::map<std::string, double> ours;
    int index = 0;
    for (const View& view : views()) {
        const auto script =
            write_file(ledger.folder() / ("view-" + std::to_string(index++) + ".sql"), view.sql);
        const Comparison comparison = interleave(
            runs,
            [&] {
                return expect_status(http_call(server.port(), "GET", view.route, ledger.cookie()),
                                     200, view.route);
            },
            [&] { return run_sqlite(ledger, view, script); });
        print_comparison("GET " + view.route, view.reference_name, comparison);
        ours[view.route] = median(comparison.ours);
    }
    return ours;
}

// Our journal and the document that SQLite builds hold the same values (ours writes ", " and
// ": " and SQLite writes none, so the bytes differ).
void check_nested_reference(const BenchLedger& ledger, const ServerProcess& server) {
    std::string ours;
    http_call(server.port(), "GET", "/api/journal", ledger.cookie(), "", &ours);
    const auto script = write_file(ledger.folder() / "nested.sql", nested_journal_sql() + ";\n");
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) throw std::runtime_error("no pipe");
    const pid_t child = spawn_program({"sqlite3", "-list", ledger.database().string()},
                                      script.string(), pipe_ends[1]);
    close(pipe_ends[1]);
    std::string reference;
    char chunk[1 << 16];
    for (ssize_t count; (count = read(pipe_ends[0], chunk, sizeof chunk)) > 0;) {
        reference.append(chunk, static_cast<std::size_t>(count));
    }
    close(pipe_ends[0]);
    wait_for_exit(child);
    const auto ours_value = parse_json_text(ours);
    const auto reference_value = parse_json_text(reference);
    const bool same = ours_value && reference_value && *ours_value == *reference_value;
    std::printf("nested journal reference holds the same values as ours: %s\n",
                same ? "yes" : "NO");
}

// Peak and remaining resident memory of a freshly started server around one GET /api/journal.
void measure_journal_memory(const BenchLedger& ledger) {
    ServerProcess server(ledger.database(), ledger.folder());
    std::this_thread::sleep_for(MEMORY_SETTLE_TIME);
    const std::size_t idle = resident_bytes(server.pid());
    MemorySampler sampler(server.pid());
    const Output answer = expect_status(
        http_call(server.port(), "GET", "/api/journal", ledger.cookie()), 200, "journal");
    std::this_thread::sleep_for(MEMORY_SETTLE_TIME);
    const std::size_t peak = sampler.stop();
    const std::size_t after = resident_bytes(server.pid());
    const auto above_idle = [&](std::size_t bytes) {
        return static_cast<double>(bytes > idle ? bytes - idle : 0);
    };
    std::printf(
        "memory for GET /api/journal (%s): idle %s, peak %s above idle = %.2f x the answer, "
        "%s above idle afterwards = %.2f x\n",
        megabytes(answer.bytes).c_str(), megabytes(idle).c_str(),
        megabytes(static_cast<std::size_t>(above_idle(peak))).c_str(),
        above_idle(peak) / static_cast<double>(answer.bytes),
        megabytes(static_cast<std::size_t>(above_idle(after))).c_str(),
        above_idle(after) / static_cast<double>(answer.bytes));
}

// Requests per second that wrk reaches on `url` with 64 connections.
double wrk_requests_per_second(const std::string& url, const std::string& cookie) {
    const auto output_file = std::filesystem::temp_directory_path() / "kontavia-bench-wrk.txt";
    const int descriptor = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> arguments = {
        "wrk", "-t", WRK_THREADS, "-c", std::to_string(WRK_CONNECTIONS), "-d", WRK_DURATION};
    if (!cookie.empty()) {
        arguments.push_back("-H");
        arguments.push_back("Cookie: " + cookie);
    }
    arguments.push_back(url);
    const pid_t child = spawn_program(arguments, "", descriptor);
    close(descriptor);
    if (wait_for_exit(child) != 0) throw std::runtime_error("wrk failed");
    std::ifstream input(output_file);
    const std::string text((std::istreambuf_iterator<char>(input)), {});
    std::filesystem::remove(output_file);
    std::smatch match;
    if (text.find("Non-2xx") != std::string::npos) throw std::runtime_error("wrk saw errors");
    if (!std::regex_search(text, match, std::regex("Requests/sec:\\s*([0-9.]+)"))) {
        throw std::runtime_error("no rate in the output of wrk");
    }
    return std::stod(match[1]);
}

// nginx as a child process serving `folder`/www on a free port.
class NginxProcess {
  public:
    explicit NginxProcess(const std::filesystem::path& folder) : port_(free_port()) {
        const auto prefix = folder / "nginx";
        std::filesystem::create_directories(prefix / "temp");
        const std::string temp = (prefix / "temp").string();
        const std::string config =
            "daemon off;\nworker_processes auto;\npid " + (prefix / "nginx.pid").string() +
            ";\nerror_log " + (prefix / "error.log").string() +
            ";\nevents { worker_connections 1024; }\nhttp {\n  access_log off;\n"
            "  client_body_temp_path " +
            temp + "/body;\n  proxy_temp_path " + temp + "/proxy;\n  fastcgi_temp_path " + temp +
            "/fastcgi;\n  uwsgi_temp_path " + temp + "/uwsgi;\n  scgi_temp_path " + temp +
            "/scgi;\n  server {\n    listen 127.0.0.1:" + std::to_string(port_) + ";\n    root " +
            (folder / "www").string() + ";\n    default_type application/json;\n  }\n}\n";
        write_file(prefix / "nginx.conf", config);
        pid_ = spawn_program({"nginx", "-p", prefix.string(), "-e", (prefix / "error.log").string(),
                              "-c", (prefix / "nginx.conf").string()},
                             "", -1);
        const auto started = SteadyClock::now();
        while (connect_local(port_) < 0) {
            if (SteadyClock::now() - started > SERVER_START_LIMIT) {
                throw std::runtime_error("nginx did not start");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~NginxProcess() {
        kill(pid_, SIGQUIT);
        wait_for_exit(pid_);
    }
    int port() const { return port_; }

  private:
    int port_;
    pid_t pid_ = 0;
};

void measure_profile_rate(const BenchLedger& ledger, const ServerProcess& server) {
    std::string profile;
    expect_status(http_call(server.port(), "GET", "/api/profile", ledger.cookie(), "", &profile),
                  200, "profile");
    std::filesystem::create_directories(ledger.folder() / "www");
    write_file(ledger.folder() / "www" / "profile.json", profile);
    NginxProcess nginx(ledger.folder());
    std::vector<double> ours;
    std::vector<double> reference;
    for (int run = 0; run < WRK_RUNS; ++run) {
        ours.push_back(wrk_requests_per_second(
            "http://127.0.0.1:" + std::to_string(server.port()) + "/api/profile", ledger.cookie()));
        reference.push_back(wrk_requests_per_second(
            "http://127.0.0.1:" + std::to_string(nginx.port()) + "/profile.json", ""));
    }
    std::printf("%-34s %8.0f req/s (%zu bytes)  nginx %8.0f req/s (%zu bytes)  ratio %5.2f\n",
                "GET /api/profile, wrk -c 64", median(ours), profile.size(), median(reference),
                profile.size(), median(ours) / median(reference));
}

void measure_login(const ServerProcess& server) {
    const std::string body =
        std::string(R"({"username": ")") + USERNAME + R"(", "password": ")" + PASSWORD + R"("})";
    const Comparison comparison = interleave(
        SHORT_RUNS,
        [&] {
            return expect_status(http_call(server.port(), "POST", "/api/auth/login", "", body), 200,
                                 "login");
        },
        [&] {
            return expect_status(
                run_program({"openssl", "kdf", "-keylen", "32", "-kdfopt", "digest:SHA256",
                             "-kdfopt", std::string("pass:") + PASSWORD, "-kdfopt",
                             "hexsalt:000102030405060708090a0b0c0d0e0f", "-kdfopt",
                             "iter:" + std::to_string(PASSWORD_ITERATIONS), "PBKDF2"}),
                0, "openssl");
        });
    print_comparison("POST /api/auth/login", "openssl kdf", comparison, false);
}

// An offer of our own layout with exactly `pages` pages of text.
std::string text_pdf_of_pages(int pages) {
    auto page_count = [](int positions) {
        const std::string pdf = generate_business_document(pdf::testing::sample_offer(positions));
        std::unique_ptr<poppler::document> document(
            poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
        return std::make_pair(document ? document->pages() : 0, pdf);
    };
    int low = 1;
    int high = 1;
    while (page_count(high).first < pages) high *= 2;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (page_count(middle).first < pages) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    auto [count, pdf] = page_count(low);
    if (count != pages) throw std::runtime_error("no offer of the wanted page count");
    return pdf;
}

void measure_upload(const BenchLedger& ledger, const ServerProcess& server) {
    const std::vector<std::pair<std::string, std::string>> documents = {
        {"1 page", generate_business_document(pdf::testing::sample_invoice())},
        {std::to_string(FORTY_PAGES) + " pages", text_pdf_of_pages(FORTY_PAGES)}};
    for (const auto& [name, pdf] : documents) {
        const auto file = write_file(ledger.folder() / "upload.pdf", pdf);
        const std::string body =
            R"({"filename": "Beleg.pdf", "content_base64": ")" + encode_base64(pdf) + "\"}";
        Comparison comparison = interleave(
            SHORT_RUNS,
            [&] {
                return expect_status(http_call(server.port(), "POST", "/api/invoice-documents",
                                               ledger.cookie(), body),
                                     201, "upload");
            },
            [&] {
                return expect_status(run_program({"pdftotext", "-l", std::to_string(FORTY_PAGES),
                                                  file.string(), "-"}),
                                     0, "pdftotext");
            });
        comparison.ours_last.bytes = pdf.size();
        print_comparison("upload " + name + " PDF (" + megabytes(pdf.size()) + ")", "pdftotext",
                         comparison, false);
    }
}

// Start-up to the first 200 on the current file against the shell opening it for one query.
void measure_startup(const BenchLedger& ledger) {
    const Comparison comparison = interleave(
        SHORT_RUNS,
        [&] {
            Output output;
            output.seconds = ServerProcess(ledger.database(), ledger.folder()).startup_seconds();
            return output;
        },
        [&] {
            return expect_status(run_program({"sqlite3", ledger.database().string(), "select 1"}),
                                 0, "sqlite3");
        });
    print_comparison("start-up to the first 200", "sqlite3 select 1", comparison, false);
}

// One posting and one payment into the filled ledger, each the median of three.
void measure_writes(const BenchLedger& ledger, const ServerProcess& server) {
    std::vector<std::string> open_invoices;
    {
        SQLite::Database db(ledger.database().string(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db,
                                "SELECT id FROM invoices i WHERE NOT EXISTS (SELECT 1 FROM "
                                "journal_entries e WHERE e.invoice_id = i.id AND "
                                "e.entry_kind = 'payment') LIMIT 3");
        while (query.executeStep()) open_invoices.push_back(query.getColumn(0).getString());
    }
    std::vector<double> postings;
    std::vector<double> payments;
    for (const std::string& invoice : open_invoices) {
        postings.push_back(
            expect_status(http_call(server.port(), "POST", "/api/invoices", ledger.cookie(),
                                    R"({"invoice_type": "outgoing", "invoice_date": "2025-03-05", )"
                                    R"("partner_name": "Kunde 1", "counter_account_code": "8400", )"
                                    R"("net_amount": "10"})"),
                          201, "posting")
                .seconds);
        payments.push_back(
            expect_status(
                http_call(server.port(), "POST", "/api/invoices/" + invoice + "/pay",
                          ledger.cookie(),
                          R"({"payment_date": "2025-03-20", "payment_account_code": "1200"})"),
                201, "payment")
                .seconds);
    }
    std::printf("one posting (with PDF) %.3f s, one payment %.3f s\n", median(postings),
                median(payments));
}

void measure_postings() {
    BenchLedger ledger("postings", 0);
    ServerProcess server(ledger.database(), ledger.folder());
    std::atomic<int> failures{0};
    const std::string body = R"({"invoice_type": "outgoing", "invoice_number": "x", )"
                             R"("invoice_date": "2025-03-05", "partner_name": "Kunde AG", )"
                             R"("counter_account_code": "8400", "net_amount": "119,50", )"
                             R"("tax_rate": 19})";
    const auto start = SteadyClock::now();
    std::vector<std::thread> clients;
    for (int client = 0; client < POSTING_CLIENTS; ++client) {
        clients.emplace_back([&] {
            for (int posting = 0; posting < POSTINGS_PER_CLIENT; ++posting) {
                if (http_call(server.port(), "POST", "/api/invoices", ledger.cookie(), body)
                        .status != 201) {
                    ++failures;
                }
            }
        });
    }
    for (auto& client : clients) client.join();
    const double elapsed = elapsed_seconds(start);
    const int postings = POSTING_CLIENTS * POSTINGS_PER_CLIENT;
    std::printf(
        "postings: %d outgoing invoices with PDF from %d clients in %.2f s = %.0f per "
        "second (%d failed)\n",
        postings, POSTING_CLIENTS, elapsed, postings / elapsed, failures.load());
}

}  // namespace
}  // namespace kontavia::bench

int main(int argc, char** argv) {
    using namespace kontavia::bench;
    std::vector<int> sizes = {10000, 100000};
    if (argc == 3) sizes = {std::stoi(argv[1]), std::stoi(argv[2])};
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        std::map<std::string, double> small;
        {
            BenchLedger ledger("views-small", sizes[0]);
            ServerProcess server(ledger.database(), ledger.folder());
            check_nested_reference(ledger, server);
            small = measure_views(ledger, server, RUNS);
        }
        BenchLedger ledger("views-large", sizes[1]);
        std::printf("figures at %d invoices (medians of interleaved runs):\n", sizes[1]);
        measure_journal_memory(ledger);
        std::map<std::string, double> large;
        {
            ServerProcess server(ledger.database(), ledger.folder());
            large = measure_views(ledger, server, RUNS);
            measure_profile_rate(ledger, server);
            measure_login(server);
            measure_upload(ledger, server);
        }
        measure_startup(ledger);
        {
            ServerProcess server(ledger.database(), ledger.folder());
            measure_writes(ledger, server);
        }
        std::printf("growth %d -> %d invoices:\n", sizes[0], sizes[1]);
        for (const auto& [route, seconds] : large) {
            std::printf("  %-28s %5.1fx\n", route.c_str(), seconds / small.at(route));
        }
        measure_postings();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
