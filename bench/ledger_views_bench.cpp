// Ledger benchmark: answer times of the four large ledger views over real HTTP next to the
// sqlite3 command-line shell printing the same rows (with the same SQL) from the same file, the
// growth from the smaller to the larger ledger, and the posting rate of outgoing invoices (each
// with its PDF) from concurrent clients.
//
//   ./build-bench/ledger_views_bench                 # ledgers of 10000 and 100000 invoices
//   ./build-bench/ledger_views_bench 2000 20000      # other sizes
//
// Each ledger holds as many incoming as outgoing invoices (the outgoing ones with a stored PDF),
// spread over the last two years; every second invoice is paid in full. Times are the best of
// three runs. Needs `sqlite3` on the PATH. With KONTAVIA_BENCH_KEEP set, the databases stay in
// the temporary folder for inspection.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../tests/fixtures/pdf/sample_business_documents.h"
#include "kontavia/booking/booking_proposal.h"
#include "kontavia/booking/invoice_request.h"
#include "kontavia/core/clock.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/uuid.h"
#include "kontavia/http/server.h"
#include "kontavia/pdf/business_document.h"
#include "kontavia/storage/journal_writer.h"
#include "kontavia/storage/ledger_sql.h"
#include "kontavia/storage/numbering.h"
#include "kontavia/storage/repository.h"
#include "kontavia/storage/users_store.h"

extern char** environ;

namespace kontavia::bench {
namespace {

namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

constexpr int RUNS = 3;
constexpr int DAYS_OF_HISTORY = 730;
constexpr int PARTNERS_PER_TYPE = 100;
constexpr int POSTING_CLIENTS = 8;
constexpr int POSTINGS_PER_CLIENT = 50;
constexpr int DASHBOARD_MONTHS = 12;
constexpr int MONTHS_PER_YEAR = 12;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double best_of(const std::function<void()>& run) {
    double best = 1e30;
    for (int attempt = 0; attempt < RUNS; ++attempt) {
        const auto start = Clock::now();
        run();
        best = std::min(best, seconds_since(start));
    }
    return best;
}

// One HTTP request on a fresh connection; returns the status and the body size.
std::pair<int, std::size_t> http_request(int port, http::verb method, const std::string& target,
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
    return {static_cast<int>(parser.get().result_int()), parser.get().body().size()};
}

// Runs `sqlite3 -json <database>` with `script` as its input and its output discarded.
void run_sqlite_cli(const std::filesystem::path& database, const std::filesystem::path& script) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, script.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "sqlite3";
    std::string mode = "-json";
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

// The last DAYS_OF_HISTORY calendar days up to today, newest first.
std::vector<std::string> history_dates(const CalendarDate& today) {
    using namespace std::chrono;
    const sys_days last{year{today.year} / month{static_cast<unsigned>(today.month)} /
                        day{static_cast<unsigned>(today.day)}};
    std::vector<std::string> dates;
    for (int offset = 0; offset < DAYS_OF_HISTORY; ++offset) {
        const year_month_day date{last - days{offset}};
        dates.push_back(format_iso_date({static_cast<int>(date.year()),
                                         static_cast<int>(static_cast<unsigned>(date.month())),
                                         static_cast<int>(static_cast<unsigned>(date.day()))}));
    }
    return dates;
}

boost::json::object account(SQLite::Database& db, const std::string& code) {
    SQLite::Statement query(db,
                            "SELECT code, name, category, selectable, usage, allowed_tax_rate "
                            "FROM accounts WHERE code = ?");
    query.bind(1, code);
    query.executeStep();
    boost::json::object record{{"code", query.getColumn(0).getString()},
                               {"selectable", query.getColumn(3).getInt() != 0},
                               {"usage", query.getColumn(4).getString()}};
    if (query.getColumn(5).isNull()) {
        record["allowed_tax_rate"] = nullptr;
    } else {
        record["allowed_tax_rate"] = query.getColumn(5).getInt();
    }
    return record;
}

// Writes `invoice_count` invoices with their entries, half of them paid, in one transaction,
// through the same booking rules and journal writer as the postings.
void seed_ledger(const std::filesystem::path& database, const std::string& user_id,
                 int invoice_count) {
    SQLite::Database db(database.string(), SQLite::OPEN_READWRITE);
    SQLite::Transaction transaction(db);
    std::vector<std::string> customers;
    std::vector<std::string> suppliers;
    SQLite::Statement insert_partner(db,
                                     "INSERT INTO partners (id, partner_number, partner_type, "
                                     "name, created_at) VALUES (?, ?, ?, ?, ?)");
    for (int index = 1; index <= PARTNERS_PER_TYPE; ++index) {
        for (const bool customer : {true, false}) {
            const std::string id = new_uuid4();
            insert_partner.reset();
            insert_partner.bind(1, id);
            insert_partner.bind(2, format_dated_number(customer ? "K-" : "L-", index));
            insert_partner.bind(3, customer ? "customer" : "supplier");
            insert_partner.bind(4, (customer ? "Kunde " : "Lieferant ") + std::to_string(index));
            insert_partner.bind(5, "2023-01-01T08:00:00+00:00");
            insert_partner.exec();
            (customer ? customers : suppliers).push_back(id);
        }
    }

    const auto revenue_account = account(db, "8400");
    const auto expense_account = account(db, "4930");
    const std::string pdf = generate_business_document(pdf::testing::sample_invoice());
    const auto dates = history_dates(*parse_iso_date(local_date(std::chrono::system_clock::now())));
    std::map<std::string, int> sequence_of_date;
    SQLite::Statement insert_invoice(
        db,
        "INSERT INTO invoices (id, invoice_type, invoice_number, invoice_date, partner_name, "
        "partner_id, counter_account_code, net_cents, tax_rate, tax_cents, gross_cents, "
        "description, generated_pdf_filename, generated_pdf_content, created_by_user_id, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int index = 0; index < invoice_count; ++index) {
        const bool outgoing = index % 2 == 0;
        const std::string& date = dates[static_cast<std::size_t>(index) % dates.size()];
        const int partner = index / 2 % PARTNERS_PER_TYPE;
        const std::string partner_name =
            (outgoing ? "Kunde " : "Lieferant ") + std::to_string(partner + 1);
        const std::string number =
            outgoing ? format_dated_number(dated_document_prefix(*parse_iso_date(date)),
                                           ++sequence_of_date[date])
                     : "E-" + std::to_string(index);
        const boost::json::object payload{{"invoice_type", outgoing ? "outgoing" : "incoming"},
                                          {"invoice_number", number},
                                          {"partner_name", partner_name},
                                          {"invoice_date", date},
                                          {"net_amount", 100 + index % 5000},
                                          {"tax_rate", 19}};
        const BookingProposal proposal = build_booking_proposal(
            read_invoice_request(payload, {}, true), outgoing ? revenue_account : expense_account);
        const std::string invoice_id = new_uuid4();
        const std::string created_at = date + "T09:00:00+00:00";

        insert_invoice.reset();
        insert_invoice.bind(1, invoice_id);
        insert_invoice.bind(2, std::string(invoice_type_name(proposal.invoice_type)));
        insert_invoice.bind(3, proposal.invoice_number);
        insert_invoice.bind(4, proposal.invoice_date);
        insert_invoice.bind(5, proposal.partner_name);
        insert_invoice.bind(6,
                            (outgoing ? customers : suppliers)[static_cast<std::size_t>(partner)]);
        insert_invoice.bind(7, proposal.counter_account_code);
        insert_invoice.bind(8, proposal.net_cents);
        insert_invoice.bind(9, proposal.tax_rate);
        insert_invoice.bind(10, proposal.tax_cents);
        insert_invoice.bind(11, proposal.gross_cents);
        insert_invoice.bind(12, outgoing ? "Leistung gemäß Vereinbarung" : "");
        if (outgoing) {
            insert_invoice.bind(13, document_file_name("Rechnung", number));
            insert_invoice.bind(14, pdf.data(), static_cast<int>(pdf.size()));
        } else {
            insert_invoice.bind(13);
            insert_invoice.bind(14);
        }
        insert_invoice.bind(15, user_id);
        insert_invoice.bind(16, created_at);
        insert_invoice.exec();
        insert_journal_entry(db,
                             {new_uuid4(), invoice_id, "invoice", date, number,
                              (outgoing ? "Ausgangsrechnung" : "Eingangsrechnung") +
                                  std::string(ENTRY_PARTNER_SEPARATOR) + partner_name,
                              user_id, created_at},
                             proposal.lines);
        if (index % 4 >= 2) continue;  // every second invoice of each type stays open

        const std::int64_t gross = proposal.gross_cents;
        const std::vector<BookingLine> payment =
            outgoing
                ? std::vector<BookingLine>{{"1200", gross, 0, "Zahlung über Bank"},
                                           {"1400", 0, gross, "Zahlung: Ausgleich Forderung"}}
                : std::vector<BookingLine>{{"1600", gross, 0, "Zahlung: Ausgleich Verbindlichkeit"},
                                           {"1200", 0, gross, "Zahlung über Bank"}};
        insert_journal_entry(db,
                             {new_uuid4(), invoice_id, "payment", date, "Z1-" + number,
                              (outgoing ? "Zahlung Ausgangsrechnung" : "Zahlung Eingangsrechnung") +
                                  std::string(ENTRY_PARTNER_SEPARATOR) + partner_name,
                              user_id, date + "T10:00:00+00:00"},
                             payment);
    }
    transaction.commit();
}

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

struct View {
    std::string route;
    std::string cli_script;  // the same statements for sqlite3
};

std::vector<View> views() {
    const auto [first_month, last_month] = dashboard_months();
    return {
        {"/api/invoices", ledger_sql::invoice_list() + ";\n"},
        {"/api/journal", ledger_sql::journal_entries() + ";\n" + ledger_sql::JOURNAL_LINES + ";\n"},
        {"/api/trial-balance",
         std::string(ledger_sql::ACCOUNT_TOTALS) + ";\nSELECT COUNT(*) FROM invoices;\n"},
        {"/api/dashboard-statistics", ".parameter set ?1 '" + first_month + "'\n" +
                                          ".parameter set ?2 '" + last_month + "'\n" +
                                          ledger_sql::MONTHLY_RESULTS + ";\n"},
    };
}

struct Measurement {
    double http_seconds = 0;
    double cli_seconds = 0;
    std::size_t bytes = 0;
};

// A repository with one logged-in user and a server on a free port, in a fresh folder.
class Ledger {
  public:
    explicit Ledger(const std::string& name)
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
    ~Ledger() {
        server_->stop();
        serving_.join();
        server_.reset();
        repository_.reset();
        if (std::getenv("KONTAVIA_BENCH_KEEP") == nullptr) std::filesystem::remove_all(folder_);
    }

    std::filesystem::path database() const { return folder_ / "accounting.db"; }
    const std::filesystem::path& folder() const { return folder_; }
    const std::string& user_id() const { return user_id_; }
    const std::string& cookie() const { return cookie_; }
    int port() const { return server_->port(); }

  private:
    std::filesystem::path folder_;
    std::shared_ptr<AccountingRepository> repository_;
    std::unique_ptr<AccountingHTTPServer> server_;
    std::thread serving_;
    std::string user_id_;
    std::string cookie_;
};

void measure_writes(const Ledger& ledger);

std::map<std::string, Measurement> measure_views(int invoice_count) {
    Ledger ledger("views-" + std::to_string(invoice_count));
    const auto seeding = Clock::now();
    seed_ledger(ledger.database(), ledger.user_id(), invoice_count);
    std::printf("ledger of %d invoices written in %.1f s\n", invoice_count, seconds_since(seeding));

    std::map<std::string, Measurement> results;
    for (const View& view : views()) {
        const auto script = ledger.folder() / "view.sql";
        std::ofstream(script) << view.cli_script;
        Measurement& measurement = results[view.route];
        measurement.http_seconds = best_of([&] {
            const auto [status, bytes] =
                http_request(ledger.port(), http::verb::get, view.route, ledger.cookie());
            if (status != 200)
                throw std::runtime_error(view.route + " answered " + std::to_string(status));
            measurement.bytes = bytes;
        });
        measurement.cli_seconds = best_of([&] { run_sqlite_cli(ledger.database(), script); });
        std::printf("  %-28s %9.3f s  (%8.1f MB)   sqlite3 -json %9.3f s   ratio %5.2f\n",
                    view.route.c_str(), measurement.http_seconds,
                    static_cast<double>(measurement.bytes) / 1e6, measurement.cli_seconds,
                    measurement.http_seconds / measurement.cli_seconds);
    }
    measure_writes(ledger);
    return results;
}

// One posting and one payment into the filled ledger, each the best of three.
void measure_writes(const Ledger& ledger) {
    std::vector<std::string> open_invoices;
    {
        SQLite::Database db(ledger.database().string(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db,
                                "SELECT id FROM invoices i WHERE NOT EXISTS (SELECT 1 FROM "
                                "journal_entries e WHERE e.invoice_id = i.id AND "
                                "e.entry_kind = 'payment') LIMIT 3");
        while (query.executeStep()) open_invoices.push_back(query.getColumn(0).getString());
    }
    const double posting = best_of([&] {
        const auto [status, bytes] =
            http_request(ledger.port(), http::verb::post, "/api/invoices", ledger.cookie(),
                         R"({"invoice_type": "outgoing", "invoice_date": "2025-03-05", )"
                         R"("partner_name": "Kunde 1", "counter_account_code": "8400", )"
                         R"("net_amount": "10"})");
        if (status != 201) throw std::runtime_error("posting answered " + std::to_string(status));
    });
    std::size_t next = 0;
    const double payment = best_of([&] {
        const std::string target = "/api/invoices/" + open_invoices.at(next++) + "/pay";
        const auto [status, bytes] =
            http_request(ledger.port(), http::verb::post, target, ledger.cookie(),
                         R"({"payment_date": "2025-03-20", "payment_account_code": "1200"})");
        if (status != 201) throw std::runtime_error("payment answered " + std::to_string(status));
    });
    std::printf("  one posting (with PDF) %.3f s, one payment %.3f s\n", posting, payment);
}

void measure_postings() {
    Ledger ledger("postings");
    std::atomic<int> failures{0};
    const std::string body = R"({"invoice_type": "outgoing", "invoice_number": "x", )"
                             R"("invoice_date": "2025-03-05", "partner_name": "Kunde AG", )"
                             R"("counter_account_code": "8400", "net_amount": "119,50", )"
                             R"("tax_rate": 19})";
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    for (int client = 0; client < POSTING_CLIENTS; ++client) {
        clients.emplace_back([&] {
            for (int posting = 0; posting < POSTINGS_PER_CLIENT; ++posting) {
                const auto [status, bytes] = http_request(ledger.port(), http::verb::post,
                                                          "/api/invoices", ledger.cookie(), body);
                if (status != 201) ++failures;
            }
        });
    }
    for (auto& client : clients) client.join();
    const double elapsed = seconds_since(start);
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
    try {
        const auto small = measure_views(sizes[0]);
        const auto large = measure_views(sizes[1]);
        std::printf("growth %d -> %d invoices:\n", sizes[0], sizes[1]);
        for (const auto& [route, measurement] : large) {
            std::printf("  %-28s %5.1fx\n", route.c_str(),
                        measurement.http_seconds / small.at(route).http_seconds);
        }
        measure_postings();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
