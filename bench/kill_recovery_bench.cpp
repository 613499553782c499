// The kill -9 load test: writing clients post invoices and payments against the real kontavia
// program while it is killed with SIGKILL at random moments and started again, cycle after
// cycle. After every restart the database file is checked: SQLite's integrity check, the
// foreign keys, balanced journal entries, one invoice entry per invoice, gapless dated invoice
// numbers, and every write the server acknowledged (201) still present. Prints the cycles, the
// acknowledged writes and the faults; exits with 1 when there was any fault.
//
// Not part of the test suite. All load goes to 127.0.0.1, bounded by the cycle count.
//
//   ./build-test/kill_recovery_bench --cycles 100 --clients 12
//   ./build-test/kill_recovery_bench --kontavia ./build-test/kontavia --min-ms 200 --max-ms 1500
#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench_http_client.h"

// Drives the server program as a child process through repeated start, check, load and kill. In
// the cycle loop main waits for readiness, runs the database check while no client is writing,
// makes sure it has a session, then lets the client threads post until the process is killed. The
// clients record what was confirmed with 201 in one mutex-guarded ledger in memory, and the check
// after the next start compares the file with that ledger. This only works because the clients are
// joined before the next start: by then each confirmed write has been recorded. Violations from
// the clients and from the checks go into one atomic counter, which decides the exit code.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using kontavia::bench::http_request;
using namespace std::chrono_literals;

constexpr auto READY_TIMEOUT = 30s;
constexpr auto REQUEST_TIMEOUT = 20s;
// Probability that a client pays an invoice instead of creating one; it applies only once an
// invoice has been acknowledged.
constexpr double PAYMENT_SHARE = 0.35;
// With only three dates, all clients draw from the same three number sequences, so concurrent
// posts compete for the next number of a date.
const std::vector<std::string> INVOICE_DATES = {"2025-03-03", "2025-03-04", "2025-03-05"};
const std::vector<std::string> PARTNERS = {"Muster GmbH", "Beispiel AG", "Bau & Co. KG",
                                           "Müller Handwerk", "Nordlicht e.K."};

// min_ms and max_ms bound the random time in milliseconds between starting the clients and the
// kill; min_ms must not exceed max_ms, as the uniform distribution in main requires.
struct Options {
    int cycles = 40;
    int clients = 12;
    int min_ms = 200;
    int max_ms = 1500;
    fs::path kontavia;
};

// Reads name and value pairs. An unknown name throws, and so does a count that std::stoi cannot
// parse.
Options read_options(int argc, char** argv) {
    Options options;
    // The default program is the one lying beside this benchmark's own executable, whatever the
    // working directory is.
    options.kontavia = fs::canonical("/proc/self/exe").parent_path() / "kontavia";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--cycles")
            options.cycles = std::stoi(value);
        else if (name == "--clients")
            options.clients = std::stoi(value);
        else if (name == "--min-ms")
            options.min_ms = std::stoi(value);
        else if (name == "--max-ms")
            options.max_ms = std::stoi(value);
        else if (name == "--kontavia")
            options.kontavia = value;
        else
            throw std::invalid_argument("unknown option " + name);
    }
    return options;
}

// Binds a probe socket to port 0 on loopback, so the kernel picks an unused port, and reads the
// number back. The probe is closed so that the server can bind that port itself; main keeps the
// number for all cycles.
int free_port() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // getsockname reads this as the buffer size and overwrites it with the length of the address.
    socklen_t size = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(probe);
    return ntohs(address.sin_port);
}

// What the server acknowledged, shared by the client threads.
struct Acknowledged {
    std::mutex mutex;
    // Kept across all cycles, so a write confirmed in the first cycle is still looked for after
    // the last kill.
    std::map<std::string, std::string> invoices;  // id -> invoice number
    std::set<std::string> payments;               // journal entry ids
    // Holds the same ids as the keys of `invoices`, in a vector because a random pick needs an
    // index; both are extended under one lock.
    std::vector<std::string> invoice_ids;         // for choosing an invoice to pay
};

// Called from the client threads and from main at once, hence the atomic counter.
struct Faults {
    std::atomic<int> count{0};
    void report(const std::string& what) {
        ++count;
        std::cerr << "FEHLER: " << what << std::endl;
    }
};

// Starts the program with the same folder, port and database file each time, so every start meets
// what the previous kill left behind. It keeps a reference to the options, which must outlive it.
class KontaviaProcess {
  public:
    KontaviaProcess(const Options& options, const fs::path& folder, int port)
        : options_(options), folder_(folder), port_(port) {}

    // Returns the child's process id without waiting for it to serve. The caller has to end the
    // process and reap it with waitpid.
    pid_t start() {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (folder_ / "server.log").string();
        // Appending keeps the output of earlier cycles in the same log.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        // Must come after the open: the actions run in the order added, and only then does
        // descriptor 1 point to the log that stderr is to share.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> arguments = {options_.kontavia.string(), "--port",
                                              std::to_string(port_), "--db",
                                              (folder_ / "accounting.db").string()};
        // The child gets just these three variables and nothing from the benchmark's own
        // environment, so its data and home folder are the run's temporary folder.
        std::vector<std::string> environment = {"KONTAVIA_DATA_DIR=" + folder_.string(),
                                                "HOME=" + folder_.string(), "PATH=/usr/bin:/bin"};
        // These hold bare pointers into the strings above, so both string vectors must stay
        // unchanged until posix_spawn has returned. The closing null pointers mark the end of each
        // list.
        std::vector<char*> argv, envp;
        for (auto& item : arguments) argv.push_back(item.data());
        for (auto& item : environment) envp.push_back(item.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            throw std::runtime_error("kontavia could not be started");
        }
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }

    // Polls until the server answers 200. A missing answer or another status counts as not ready
    // yet, and false is returned once the deadline has passed.
    bool wait_until_ready() const {
        const auto deadline = std::chrono::steady_clock::now() + READY_TIMEOUT;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto answer = http_request(port_, "GET", "/api/config", "", "", 1s);
            if (answer && answer->status == 200) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

  private:
    const Options& options_;
    fs::path folder_;
    int port_;
};

// User name and password must match the login request in main, which is used when this
// registration is not answered with 201.
std::string owner_registration() {
    return json::serialize(json::object{{"username", "inhaber"},
                                        {"password", "geheim123"},
                                        {"password_confirmation", "geheim123"},
                                        {"first_name", "Erika"},
                                        {"last_name", "Muster"},
                                        {"street", "Hauptstraße"},
                                        {"house_number", "5"},
                                        {"postal_code", "10115"},
                                        {"city", "Berlin"},
                                        {"company_name", "Muster Bau GmbH"}});
}

// One writing client: posts invoices and payments until `serving` turns false.
void write_until_killed(int port, const std::string& cookie, unsigned seed,
                        const std::atomic<bool>& serving, Acknowledged& acknowledged,
                        Faults& faults) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    // The flag is tested between requests only, so a request already under way is finished or
    // fails before the thread ends.
    while (serving.load()) {
        std::string paid_invoice;
        {
            // The lock covers just the choice of an invoice and is released before the request;
            // otherwise the clients would post one after the other.
            std::lock_guard lock(acknowledged.mutex);
            // The test for an empty list comes first, as the modulo below would divide by zero.
            if (!acknowledged.invoice_ids.empty() && share(random) < PAYMENT_SHARE) {
                paid_invoice = acknowledged.invoice_ids[random() % acknowledged.invoice_ids.size()];
            }
        }
        std::optional<kontavia::bench::HttpAnswer> answer;
        if (!paid_invoice.empty()) {
            // The amount is far below the smallest net amount of 100,10, so one invoice can be
            // drawn many times before its payments add up to it.
            const json::object payment{{"payment_date", "2025-03-10"},
                                       {"payment_account_code", "1200"},
                                       {"payment_amount", "1,00"}};
            answer = http_request(port, "POST", "/api/invoices/" + paid_invoice + "/pay",
                                  json::serialize(payment), cookie, REQUEST_TIMEOUT);
        } else {
            // Gives 100,10 to 999,99. The cents start at 10 and so have two digits without
            // padding.
            const std::string net =
                std::to_string(100 + random() % 900) + "," + std::to_string(10 + random() % 90);
            const json::object invoice{
                {"invoice_type", "outgoing"},
                {"invoice_number", "vom Client"},
                {"invoice_date", INVOICE_DATES[random() % INVOICE_DATES.size()]},
                {"partner_name", PARTNERS[random() % PARTNERS.size()]},
                {"counter_account_code", "8400"},
                {"net_amount", net},
                {"tax_rate", 19}};
            answer = http_request(port, "POST", "/api/invoices", json::serialize(invoice), cookie,
                                  REQUEST_TIMEOUT);
        }
        if (!answer) {
            // The server is gone (killed) or not yet back: the write is unacknowledged.
            std::this_thread::sleep_for(10ms);
            continue;
        }
        // A server error is a fault even though nothing was confirmed. Other answers besides 201
        // are passed over and promise nothing.
        if (answer->status >= 500)
            faults.report("Antwort " + std::to_string(answer->status) + ": " + answer->body);
        if (answer->status != 201) continue;
        const json::object record = json::parse(answer->body).as_object();
        std::lock_guard lock(acknowledged.mutex);
        // For a payment this is the id of the journal entry, which the check looks up among the
        // entries of kind 'payment'.
        const std::string id(record.at("id").as_string());
        if (paid_invoice.empty()) {
            // Records the number from the answer, not the text sent: the later check expects
            // exactly this number in the file.
            acknowledged.invoices[id] = std::string(record.at("invoice_number").as_string());
            acknowledged.invoice_ids.push_back(id);
        } else {
            acknowledged.payments.insert(id);
        }
    }
}

std::int64_t count_of(SQLite::Database& db, const std::string& sql) {
    return db.execAndGet(sql).getInt64();
}

// Checks the file after a restart; every violation is a fault.
void check_database(const fs::path& database, Acknowledged& acknowledged, Faults& faults) {
    // Read-only, because the restarted server has the same file in use; the busy timeout waits up
    // to ten seconds for its locks.
    SQLite::Database db(database.string(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(10000);
    const std::string integrity = db.execAndGet("PRAGMA integrity_check").getString();
    if (integrity != "ok") faults.report("integrity_check: " + integrity);
    SQLite::Statement foreign_keys(db, "PRAGMA foreign_key_check");
    while (foreign_keys.executeStep()) {
        faults.report("foreign_key_check: " + foreign_keys.getColumn(0).getString());
    }
    // The left join keeps entries that have no lines at all; they count 0 lines and are caught by
    // the "fewer than 2" condition, though their sums are null.
    const auto unbalanced =
        count_of(db,
                 "SELECT COUNT(*) FROM (SELECT e.id FROM journal_entries e "
                 "LEFT JOIN journal_lines l ON l.journal_entry_id = e.id GROUP BY e.id "
                 "HAVING COUNT(l.id) < 2 OR SUM(l.debit_cents) <> SUM(l.credit_cents))");
    if (unbalanced != 0) faults.report(std::to_string(unbalanced) + " unausgeglichene Buchungen");
    // Unequal to 1 catches both a missing entry, as after a half-written invoice, and a second
    // one.
    const auto without_entry =
        count_of(db,
                 "SELECT COUNT(*) FROM invoices i WHERE (SELECT COUNT(*) FROM journal_entries e "
                 "WHERE e.invoice_id = i.id AND e.entry_kind = 'invoice') <> 1");
    if (without_entry != 0)
        faults.report(std::to_string(without_entry) + " Rechnungen ohne genau eine Buchung");

    // Dated numbers DD-MM-YYYY-NNNN: per date 1, 2, ... without a gap.
    std::map<std::string, std::set<int>> numbers_by_date;
    std::map<std::string, std::string> stored;
    SQLite::Statement invoices(
        db, "SELECT id, invoice_number FROM invoices WHERE invoice_type = 'outgoing'");
    while (invoices.executeStep()) {
        const std::string number = invoices.getColumn(1).getString();
        // Stored before the format test, so an invoice with a malformed number is still found in
        // the comparison with the acknowledged ones.
        stored[invoices.getColumn(0).getString()] = number;
        if (number.size() != 15) {
            faults.report("Rechnungsnummer ungültig: " + number);
            continue;
        }
        // "03-03-2025-0007" adds 7 to the set of "03-03-2025": ten characters of date, a hyphen,
        // then the sequence number.
        numbers_by_date[number.substr(0, 10)].insert(std::stoi(number.substr(11)));
    }
    for (const auto& [date, numbers] : numbers_by_date) {
        // Numbers counted from 1 have no gap when the largest equals how many there are: 1, 2, 3
        // gives 3 and 3, while 1, 2, 4 gives 4 and 3. A set is never empty here, since it is
        // created by its first insert.
        if (*numbers.rbegin() != static_cast<int>(numbers.size())) {
            faults.report("Lücke in den Nummern vom " + date);
        }
    }
    std::set<std::string> payments;
    SQLite::Statement entries(db, "SELECT id FROM journal_entries WHERE entry_kind = 'payment'");
    while (entries.executeStep()) payments.insert(entries.getColumn(0).getString());

    std::lock_guard lock(acknowledged.mutex);
    // Looks in one direction only. An invoice in the file that was never confirmed is no fault,
    // because the kill may have come after the commit but before the answer.
    for (const auto& [id, number] : acknowledged.invoices) {
        const auto found = stored.find(id);
        if (found == stored.end())
            faults.report("bestätigte Rechnung fehlt: " + number);
        else if (found->second != number)
            faults.report("Rechnungsnummer geändert: " + number);
    }
    for (const auto& id : acknowledged.payments) {
        if (!payments.contains(id)) faults.report("bestätigte Zahlung fehlt: " + id);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = read_options(argc, argv);
    const fs::path folder =
        fs::temp_directory_path() / ("kontavia-kill-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // A private copy of the program, so that a rebuild during the run cannot disturb a start.
    Options run_options = options;
    run_options.kontavia = folder / "kontavia";
    fs::copy_file(options.kontavia, run_options.kontavia);
    const int port = free_port();
    KontaviaProcess kontavia(run_options, folder, port);
    Acknowledged acknowledged;
    Faults faults;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pause(options.min_ms, options.max_ms);
    // Lives outside the loop so that a session still accepted after a restart is used again.
    std::string cookie;
    int cycles = 0;
    const auto started = std::chrono::steady_clock::now();

    for (; cycles < options.cycles; ++cycles) {
        const pid_t server = kontavia.start();
        // Without a ready server there is nothing to load; the child is still killed and reaped
        // before the loop ends.
        if (!kontavia.wait_until_ready()) {
            faults.report("Server startet nicht (Zyklus " + std::to_string(cycles) + ")");
            ::kill(server, SIGKILL);
            ::waitpid(server, nullptr, 0);
            break;
        }
        // Has to follow readiness, since in the first cycle the server must have created the
        // tables the queries read, and has to precede the clients, so that the ledger stands
        // still.
        check_database(folder / "accounting.db", acknowledged, faults);
        const auto profile = http_request(port, "GET", "/api/profile", "", cookie);
        if (cookie.empty() || !profile || profile->status != 200) {
            // Registration comes first for the new database; once the owner exists, the login
            // supplies the cookie.
            auto answer = http_request(port, "POST", "/api/auth/setup", owner_registration());
            if (!answer || answer->status != 201) {
                answer = http_request(port, "POST", "/api/auth/login",
                                      R"({"username": "inhaber", "password": "geheim123"})");
            }
            cookie = answer ? answer->session_cookie : "";
        }
        // The threads hold references to this flag, so they must be joined before the cycle's
        // scope ends.
        std::atomic<bool> serving{true};
        std::vector<std::thread> clients;
        for (int i = 0; i < options.clients; ++i) {
            // The cookie is copied into each thread, while the flag, ledger and faults are shared
            // through reference wrappers. Each client gets its own seed and so its own sequence of
            // requests.
            clients.emplace_back(write_until_killed, port, cookie, random(), std::cref(serving),
                                 std::ref(acknowledged), std::ref(faults));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
        // Cleared only after the kill, so the clients are still posting when the process dies.
        // Clearing it earlier would let the requests run out and leave nothing to interrupt.
        serving = false;
        for (auto& client : clients) client.join();
    }

    // The last kill, then one more start and check.
    const pid_t server = kontavia.start();
    // The check in the loop sees only the kills of earlier cycles; this start covers the writes of
    // the last one.
    if (kontavia.wait_until_ready()) {
        check_database(folder / "accounting.db", acknowledged, faults);
    } else {
        faults.report("Server startet nach dem letzten Abbruch nicht");
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);

    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - started);
    std::cout << "Zyklen: " << cycles << "\n"
              << "Schreibende Clients: " << options.clients << "\n"
              << "Bestätigte Rechnungen: " << acknowledged.invoices.size() << "\n"
              << "Bestätigte Zahlungen: " << acknowledged.payments.size() << "\n"
              << "Fehler: " << faults.count.load() << "\n"
              << "Dauer: " << seconds.count() << " s" << std::endl;
    // After a fault the folder stays, with the database and the server log.
    if (faults.count.load() == 0) fs::remove_all(folder);
    return faults.count.load() == 0 ? 0 : 1;
}
