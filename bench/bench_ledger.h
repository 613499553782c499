// Shared pieces of the benchmarks: a ledger of many invoices written through the booking rules
// and the journal writer, a server with one logged-in user on it, HTTP requests on fresh
// connections and the sqlite3 command-line shell as the reference reader. Header-only, for the
// benchmark programs; not thread-safe beyond what each function states.
#pragma once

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
#include <functional>
#include <map>
#include <memory>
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
#include "kontavia/storage/numbering.h"
#include "kontavia/storage/repository.h"
#include "kontavia/storage/users_store.h"

// Handed to `posix_spawnp` below, so that the sqlite3 child runs with the environment of the
// benchmark.
extern char** environ;

namespace kontavia::bench {

namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

// Invoices are spread over this many days up to today.
inline constexpr int DAYS_OF_HISTORY = 730;
// Gives 100 customers and 100 suppliers. `seed_ledger` also takes the partner index of an invoice
// modulo this number, so each index has an entry in both id lists.
inline constexpr int PARTNERS_PER_TYPE = 100;

// Uses the steady clock, so a change of the system time during a run cannot distort a measurement.
inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The median time of `runs` runs of `run`, in seconds.
inline double median_seconds(int runs, const std::function<void()>& run) {
    // `runs` must be at least 1, as an empty list has no middle element. Seven runs give the
    // fourth fastest time (index 3); an even count gives the upper of the two middle ones, with no
    // averaging. An exception from `run` passes through and ends the measurement.
    std::vector<double> times;
    for (int attempt = 0; attempt < runs; ++attempt) {
        const auto start = Clock::now();
        run();
        times.push_back(seconds_since(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median of `values` (not empty).
inline double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs each of `runs` in turn, `rounds` times, so that the load of a shared machine falls on all
// of them alike; each round starts one further along (a run right after another one pays for
// what that one left behind, such as closing connections). Returns the median seconds of each.
inline std::vector<double> interleaved_medians(int rounds,
                                               const std::vector<std::function<void()>>& runs) {
    std::vector<std::vector<double>> times(runs.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t step = 0; step < runs.size(); ++step) {
            const std::size_t index = (step + static_cast<std::size_t>(round)) % runs.size();
            const auto start = Clock::now();
            runs[index]();
            times[index].push_back(seconds_since(start));
        }
    }
    std::vector<double> medians;
    for (auto& series : times) medians.push_back(median_of(series));
    return medians;
}

// The last full calendar year before today: the benchmark ledgers hold every day of it.
inline int last_full_year() { return local_year(std::chrono::system_clock::now()) - 1; }

// One HTTP request on a fresh connection; returns the status and the body.
inline std::pair<int, std::string> http_exchange(int port, http::verb method,
                                                 const std::string& target,
                                                 const std::string& cookie,
                                                 const std::string& body = "") {
    // Everything here blocks on the calling thread and shares no state between calls. Connection
    // and protocol errors are thrown by Boost; an HTTP error status is returned like any other.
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
    // Derives Content-Length from the body, so it has to come after the body is set.
    request.prepare_payload();
    http::write(socket, request);
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Beast limits the body size of a parsed response by default; a long list or a large PDF from
    // a big ledger could exceed that and make the read fail.
    parser.body_limit(boost::none);
    http::read(socket, buffer, parser);
    return {static_cast<int>(parser.get().result_int()), std::move(parser.get().body())};
}

// One HTTP request on a fresh connection; returns the status and the body size.
inline std::pair<int, std::size_t> http_request(int port, http::verb method,
                                                const std::string& target,
                                                const std::string& cookie,
                                                const std::string& body = "") {
    const auto [status, answer] = http_exchange(port, method, target, cookie, body);
    return {status, answer.size()};
}

// Runs `sqlite3 <mode> <database>` with `script` as its input and its output written to `output`
// (discarded by default).
inline void run_sqlite_cli(const std::filesystem::path& database,
                           const std::filesystem::path& script, const std::string& mode = "-json",
                           const std::filesystem::path& output = "/dev/null") {
    // The file actions are carried out in the child before sqlite3 starts, so the benchmark's own
    // input and output stay untouched. Standard error is not redirected, which lets messages of
    // sqlite3 reach the terminal.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, script.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The argument vector takes pointers to non-const characters, so the texts need writable
    // strings that live until the spawn returns.
    std::string program = "sqlite3";
    std::string mode_option = mode;
    std::string path = database.string();
    char* argv[] = {program.data(), mode_option.data(), path.data(), nullptr};
    pid_t child = 0;
    // Reports failure through its return value, not through errno, and looks the program up on the
    // PATH.
    const int spawned = posix_spawnp(&child, "sqlite3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("sqlite3 could not be started");
    int status = 0;
    // Waiting makes the call last as long as the child, so a timing around it covers process
    // start, query and output. It also reaps the child.
    waitpid(child, &status, 0);
    // Death by a signal counts as a failure just like a non-zero exit status; otherwise an aborted
    // query would pass for a fast one.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("sqlite3 failed");
}

// The last DAYS_OF_HISTORY calendar days up to today, newest first.
inline std::vector<std::string> history_dates(const CalendarDate& today) {
    using namespace std::chrono;
    // Counting in days lets the calendar arithmetic handle month ends and leap years: one day
    // before 2024-03-01 comes out as 2024-02-29.
    const sys_days last{year{today.year} / month{static_cast<unsigned>(today.month)} /
                        day{static_cast<unsigned>(today.day)}};
    std::vector<std::string> dates;
    // Offset 0 is today and offset 729 the oldest date, so the list has exactly DAYS_OF_HISTORY
    // entries.
    for (int offset = 0; offset < DAYS_OF_HISTORY; ++offset) {
        const year_month_day date{last - days{offset}};
        dates.push_back(format_iso_date({static_cast<int>(date.year()),
                                         static_cast<int>(static_cast<unsigned>(date.month())),
                                         static_cast<int>(static_cast<unsigned>(date.day()))}));
    }
    return dates;
}

// Builds the account record that `build_booking_proposal` takes as its second argument. The code
// must exist in `accounts`, since the columns are read without looking at the result of the step.
inline boost::json::object account(SQLite::Database& db, const std::string& code) {
    SQLite::Statement query(db,
                            "SELECT code, name, category, selectable, usage, allowed_tax_rate "
                            "FROM accounts WHERE code = ?");
    query.bind(1, code);
    query.executeStep();
    boost::json::object record{{"code", query.getColumn(0).getString()},
                               {"selectable", query.getColumn(3).getInt() != 0},
                               {"usage", query.getColumn(4).getString()}};
    // Reading NULL as an integer would give 0, which could not be told from a tax rate of 0, so a
    // missing rate stays null.
    if (query.getColumn(5).isNull()) {
        record["allowed_tax_rate"] = nullptr;
    } else {
        record["allowed_tax_rate"] = query.getColumn(5).getInt();
    }
    return record;
}

// Writes `invoice_count` invoices with their entries, half of them paid, in one transaction,
// through the same booking rules and journal writer as the postings.
inline void seed_ledger(const std::filesystem::path& database, const std::string& user_id,
                        int invoice_count) {
    // Opened without the create flag: the database file and its tables must already exist, which
    // is why a `Ledger` is constructed first. This is a connection of its own beside the
    // repository's.
    SQLite::Database db(database.string(), SQLite::OPEN_READWRITE);
    // One transaction spares a commit for each row, which would dominate the seeding time. If
    // anything throws before the commit, the destructor rolls back and leaves no half-written
    // ledger.
    SQLite::Transaction transaction(db);
    std::vector<std::string> customers;
    std::vector<std::string> suppliers;
    SQLite::Statement insert_partner(db,
                                     "INSERT INTO partners (id, partner_number, partner_type, "
                                     "name, created_at) VALUES (?, ?, ?, ?, ?)");
    for (int index = 1; index <= PARTNERS_PER_TYPE; ++index) {
        for (const bool customer : {true, false}) {
            const std::string id = new_uuid4();
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // each round resets first.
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

    // Both accounts are looked up once, before the loop; every outgoing invoice uses the first and
    // every incoming one the second.
    const auto revenue_account = account(db, "8400");
    const auto expense_account = account(db, "4930");
    // Generated once and stored with each outgoing invoice, so the database gets realistic PDF
    // sizes without a rendering for every row.
    const std::string pdf = generate_business_document(pdf::testing::sample_invoice());
    const auto dates = history_dates(*parse_iso_date(local_date(std::chrono::system_clock::now())));
    // The last sequence number used for each date, for outgoing invoices only; a date not seen
    // before starts at 0, so its first invoice gets 1.
    std::map<std::string, int> sequence_of_date;
    SQLite::Statement insert_invoice(
        db,
        "INSERT INTO invoices (id, invoice_type, invoice_number, invoice_date, partner_name, "
        "partner_id, counter_account_code, net_cents, tax_rate, tax_cents, gross_cents, "
        "description, generated_pdf_filename, generated_pdf_content, created_by_user_id, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int index = 0; index < invoice_count; ++index) {
        const bool outgoing = index % 2 == 0;
        // The dates repeat after 730 invoices. Invoices 0 and 730 both fall on today and are both
        // outgoing, so they get the sequence numbers 1 and 2. Since 730 is even, a date holds
        // invoices of one type only.
        const std::string& date = dates[static_cast<std::size_t>(index) % dates.size()];
        // Halving the index gives neighbouring outgoing and incoming invoices the same partner
        // index in their separate lists: 0 and 1 both use index 0, and so do 200 and 201. The name
        // adds 1, matching the names the partners were stored with.
        const int partner = index / 2 % PARTNERS_PER_TYPE;
        const std::string partner_name =
            (outgoing ? "Kunde " : "Lieferant ") + std::to_string(partner + 1);
        const std::string number =
            outgoing ? format_dated_number(dated_document_prefix(*parse_iso_date(date)),
                                           ++sequence_of_date[date])
                     : "E-" + std::to_string(index);
        // The net amounts run from 100 to 5099 and then repeat, so rows differ while the same
        // invoice count gives the same amounts on every run.
        const boost::json::object payload{{"invoice_type", outgoing ? "outgoing" : "incoming"},
                                          {"invoice_number", number},
                                          {"partner_name", partner_name},
                                          {"invoice_date", date},
                                          {"net_amount", 100 + index % 5000},
                                          {"tax_rate", 19}};
        // Amounts, tax and booking lines are taken from the proposal instead of being worked out
        // here, so the invoice row and its journal entry rest on the same figures.
        const BookingProposal proposal = build_booking_proposal(
            read_invoice_request(payload, {}, true), outgoing ? revenue_account : expense_account);
        const std::string invoice_id = new_uuid4();
        const std::string created_at = date + "T09:00:00+00:00";

        insert_invoice.reset();
        // The positions follow the column list of the INSERT above; a column added there shifts
        // all the numbers after it.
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
        // Only outgoing invoices carry a stored PDF. For incoming ones the `bind` without a value
        // sets NULL, which also replaces the file name and content still bound from the previous
        // round.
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
        // The posting entry shares the id, date, number and creation time of the invoice, which
        // ties the two together.
        insert_journal_entry(db,
                             {new_uuid4(), invoice_id, "invoice", date, number,
                              (outgoing ? "Ausgangsrechnung" : "Eingangsrechnung") +
                                  std::string(ENTRY_PARTNER_SEPARATOR) + partner_name,
                              user_id, created_at},
                             proposal.lines);
        // Indexes 0 (outgoing) and 1 (incoming) are paid, 2 and 3 stay open, and so on in fours. A
        // plain `index % 2` would leave one whole type unpaid.
        if (index % 4 >= 2) continue;  // every second invoice of each type stays open

        // A payment settles the full gross amount. It stands once in each of the two amount
        // fields, on opposite lines, so the entry balances; the account 1200 changes sides between
        // outgoing and incoming invoices.
        const std::int64_t gross = proposal.gross_cents;
        const std::vector<BookingLine> payment =
            outgoing
                ? std::vector<BookingLine>{{"1200", gross, 0, "Zahlung über Bank"},
                                           {"1400", 0, gross, "Zahlung: Ausgleich Forderung"}}
                : std::vector<BookingLine>{{"1600", gross, 0, "Zahlung: Ausgleich Verbindlichkeit"},
                                           {"1200", 0, gross, "Zahlung über Bank"}};
        // The payment bears the date of the invoice but is created an hour later, and the "Z1-"
        // prefix keeps its number apart from that of the posting entry.
        insert_journal_entry(db,
                             {new_uuid4(), invoice_id, "payment", date, "Z1-" + number,
                              (outgoing ? "Zahlung Ausgangsrechnung" : "Zahlung Eingangsrechnung") +
                                  std::string(ENTRY_PARTNER_SEPARATOR) + partner_name,
                              user_id, date + "T10:00:00+00:00"},
                             payment);
    }
    // Nothing written above is visible to the server's or the shell's connections before this
    // point, so measurements must start after `seed_ledger` returns.
    transaction.commit();
}

// The whole main of a benchmark over one seeded ledger: the invoice count is the only argument
// (`default_invoices` without one); a failure is printed and ends the program with status 1.
inline int run_ledger_benchmark(int argc, char** argv, int default_invoices,
                                const std::function<void(int)>& measure) {
    try {
        // Text that is not a number makes `std::stoi` throw, which ends in the handler below. With
        // more than one argument the default is used.
        measure(argc == 2 ? std::stoi(argv[1]) : default_invoices);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
    return 0;
}

// A repository with one logged-in user and a server on a free port, in a fresh folder; with
// `seed`, the folder starts with a copy of that database file (written by an earlier Ledger, so
// its user "inhaber" exists and is logged in again).
class Ledger {
  public:
    explicit Ledger(const std::string& name, const std::filesystem::path& seed = {})
        : folder_(std::filesystem::temp_directory_path() / ("kontavia-bench-" + name)) {
        std::filesystem::remove_all(folder_);
        if (!seed.empty()) {
            std::filesystem::create_directories(folder_);
            std::filesystem::copy_file(seed, folder_ / "accounting.db");
            repository_ = std::make_shared<AccountingRepository>(folder_ / "accounting.db");
            {
                SQLite::Database db((folder_ / "accounting.db").string());
                user_id_ = db.execAndGet("SELECT id FROM users WHERE username = 'inhaber'")
                               .getString();
            }
            start_server();
            return;
        }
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
        start_server();
    }

    // Moves the write-ahead log into the database file, so that the file alone is the ledger.
    void checkpoint() const {
        SQLite::Database db(database().string(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    ~Ledger() {
        server_->stop();
        serving_.join();
        server_.reset();
        repository_.reset();
        if (std::getenv("KONTAVIA_BENCH_KEEP") == nullptr) std::filesystem::remove_all(folder_);
    }

    // Must name the same file as the constructor, because `seed_ledger` and the sqlite3 shell open
    // the database by this path and not through the repository.
    std::filesystem::path database() const { return folder_ / "accounting.db"; }
    const std::filesystem::path& folder() const { return folder_; }
    const std::string& user_id() const { return user_id_; }
    const std::string& cookie() const { return cookie_; }
    int port() const { return server_->port(); }

  private:
    void start_server() {
        cookie_ = "kontavia_session=" + UsersStore(*repository_).create_session(user_id_);
        server_ =
            std::make_unique<AccountingHTTPServer>(repository_, "127.0.0.1", 0, folder_, false);
        serving_ = std::thread([this] { server_->serve(false); });
    }

    std::filesystem::path folder_;
    std::shared_ptr<AccountingRepository> repository_;
    std::unique_ptr<AccountingHTTPServer> server_;
    std::thread serving_;
    std::string user_id_;
    std::string cookie_;
};

}  // namespace kontavia::bench
