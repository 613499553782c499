// Bank statement benchmark: importing a camt.053 statement of 10,000 transactions into a fresh
// database (reading, checking, storing every transaction once, through the bank store without
// HTTP) next to libxml2's own `xmllint --noout` parsing the same file. The reading alone is shown
// and the parsing by itself too. Then the same import into a ledger of 100,000 open invoices
// followed by the suggestions for every imported transaction, and the time of the suggestions
// for one transaction against those 100,000 open invoices.
//
//   ./build-test/bank_import_bench
//
// The statement is generated: German SEPA credit transfers and direct debits with a counterparty,
// an IBAN, an end-to-end reference and a remittance text each, balances that add up. Every figure
// is the median of 5 runs; the import starts from an empty database each time. Needs `xmllint` on
// the PATH.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kontavia/bank/statement_checks.h"
#include "kontavia/bank/statement_file.h"
#include "kontavia/bank/transaction_identity.h"
#include "kontavia/core/xml_document.h"
#include "kontavia/storage/bank_store.h"
#include "kontavia/bank/payment_matching.h"
#include "kontavia/storage/repository.h"
#include <SQLiteCpp/SQLiteCpp.h>

// Generates one camt.053 text in memory and feeds it to every measurement, so all figures refer to
// the same bytes. The first loop in main times four jobs per round: parsing, reading with checks,
// importing into a new database, and xmllint on the file copy. The second part seeds one database
// with open invoices, works on a copy of it, and times the import together with the suggestion
// lookups. The two parts meet in the generated data: the remittance texts name invoice numbers
// that the seeding creates. Medians are taken and printed only after the temporary folder is gone.
extern char** environ;

namespace {

using namespace kontavia;
using Clock = std::chrono::steady_clock;

// Also the number of new transactions each fresh import must report, and the bound of the paging
// loop over suggestions.
constexpr int TRANSACTIONS = 10000;
constexpr int RUNS = 5;
// Written into the statement as its own account and used to create the bank account that receives
// the import, so both sides must keep the same value.
constexpr const char* ACCOUNT_IBAN = "DE89370400440532013000";

// Takes a copy, so the caller's order stays as it was. With 5 values it returns the third
// smallest; with an even count it returns the upper of the two middle ones, for 200 values the
// 101st. An empty list gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Calls may be nested, as the suggestion run does: the outer time then includes the inner one. An
// exception from the work passes through and no time is returned.
double milliseconds_of(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Expects a non-negative amount: the remainder of a negative one would carry its own minus sign
// into the decimals. 56433 becomes "564.33", and 1005 becomes "10.05" through the zero padding.
std::string cents_text(long long cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", cents / 100, cents % 100);
    return text;
}

// The entries are built before the document around them, because the closing balance stands ahead
// of them in the text but depends on their sum. The index goes into the bank reference and the
// end-to-end reference, which keeps all entries distinct from one another.
std::string generated_statement() {
    std::string entries;
    long long sum = 0;
    for (int index = 0; index < TRANSACTIONS; ++index) {
        // Every third entry, starting with index 0, is a debit; the counterparty is then the
        // creditor instead of the debtor.
        const bool credit = index % 3 != 0;
        // Spreads amounts from 10.00 to 2509.99 without randomness, so each run gets the same
        // statement. Index 7 gives 1000 + 55433 = 56433 cents.
        const long long cents = 1000 + (index * 7919) % 250000;
        sum += credit ? cents : -cents;
        // Days stay within 1 to 28 and get a leading zero below 10: index 7 falls on 2025-03-08.
        const std::string day = std::to_string(1 + index % 28);
        const std::string date = "2025-03-" + std::string(day.size() == 1 ? "0" : "") + day;
        const std::string party = credit ? "Dbtr" : "Cdtr";
        // The amount itself has no sign; the credit or debit mark carries the direction that `sum`
        // applies above.
        entries += "<Ntry><Amt Ccy=\"EUR\">" + cents_text(cents) + "</Amt><CdtDbtInd>" +
                   (credit ? "CRDT" : "DBIT") +
                   "</CdtDbtInd><RvslInd>false</RvslInd><Sts>BOOK</Sts>"
                   "<BookgDt><Dt>" +
                   date + "</Dt></BookgDt><ValDt><Dt>" + date +
                   "</Dt></ValDt>"
                   "<AcctSvcrRef>REF" +
                   std::to_string(index) +
                   "</AcctSvcrRef>"
                   "<BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>RCDT</Cd><SubFmlyCd>ESCT</SubFmlyCd></"
                   "Fmly></Domn></BkTxCd>"
                   "<NtryDtls><TxDtls><Refs><EndToEndId>E2E-" +
                   std::to_string(index) + "</EndToEndId></Refs><RltdPties><" + party +
                   "><Nm>Kunde " + std::to_string(index % 500) + " GmbH</Nm></" + party + "><" +
                   party + "Acct><Id><IBAN>DE02120300000000202051</IBAN></Id></" + party +
                   "Acct></RltdPties><RmtInf><Ustrd>Rechnung RE-2025-" + std::to_string(index) +
                   " vom 01.03.2025, Kundennummer K-" + std::to_string(index % 500) +
                   "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>\n";
    }
    const long long opening = 10000000;
    // The closing balance is marked as a credit in the text below, which holds only while the sum
    // does not push it under zero. A changed amount formula or credit share must keep that true.
    const long long closing = opening + sum;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\"><BkToCstmrStmt>"
           "<GrpHdr><MsgId>BENCH</MsgId><CreDtTm>2025-03-31T20:00:00</CreDtTm></"
           "GrpHdr><Stmt><Id>2025-03</Id>"
           "<Acct><Id><IBAN>" +
           std::string(ACCOUNT_IBAN) +
           "</IBAN></Id><Ccy>EUR</Ccy></Acct>"
           "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">" +
           cents_text(opening) +
           "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2025-02-28</Dt></Dt></Bal>"
           "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">" +
           cents_text(closing) +
           "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2025-03-31</Dt></Dt></Bal>\n" + entries +
           "</Stmt></BkToCstmrStmt></Document>\n";
}

// Must not be smaller than TRANSACTIONS if every remittance text is to name an existing invoice:
// the statement uses numbers 0 to 9999, the remaining 90,000 invoices are only there to be
// searched through.
constexpr int OPEN_INVOICES = 100000;
constexpr int SINGLE_LOOKUPS = 200;
// The import with 10,000 suggestions runs once: it takes about a minute.
constexpr int MATCHING_RUNS = 1;

// 100,000 open outgoing invoices "RE-2025-{n}" of one partner that has the statement's IBAN, with
// their match keys as the posting writes them (no journal: nothing is paid).
void seed_open_invoices(const std::filesystem::path& database) {
    // Opened without the create flag, so the repository must have set up the file and its tables
    // before.
    SQLite::Database db(database.string(), SQLite::OPEN_READWRITE);
    // One commit covers all rows; an exception before it rolls everything back.
    SQLite::Transaction transaction(db);
    db.exec("INSERT INTO partners (id, partner_number, partner_type, name, iban, created_at) "
            "VALUES ('p-bench', 'K-99999', 'customer', 'Kunde 7 GmbH', "
            "'DE02120300000000202051', 'x')");
    SQLite::Statement insert(db, R"sql(
INSERT INTO invoices (id, invoice_type, invoice_number, invoice_date, partner_name, partner_id,
    counter_account_code, net_cents, tax_rate, tax_cents, gross_cents, created_at,
    invoice_number_key, due_date)
VALUES (?, 'outgoing', ?, '2025-03-01', 'Kunde 7 GmbH', 'p-bench', '8400', ?, 19, ?, ?, 'x', ?,
    '2025-03-31'))sql");
    for (int n = 0; n < OPEN_INVOICES; ++n) {
        const long long net = 1000 + (n * 7919LL) % 250000;
        // Rounds 19 % to the nearest cent in whole numbers. For n = 1 the net is 8919, the tax
        // (169461 + 50) / 100 = 1695 and the gross 10614. Transaction n carries the net formula's
        // value, so it equals the net of invoice n and not its gross.
        const long long tax = (net * 19 + 50) / 100;
        const std::string number = "RE-2025-" + std::to_string(n);
        // SQLite refuses new bindings on a statement that has been run and not reset.
        insert.reset();
        insert.bind(1, "i-" + std::to_string(n));
        insert.bind(2, number);
        insert.bind(3, static_cast<std::int64_t>(net));
        insert.bind(4, static_cast<std::int64_t>(tax));
        insert.bind(5, static_cast<std::int64_t>(net + tax));
        insert.bind(6, bank::invoice_number_key(number));
        insert.exec();
    }
    transaction.commit();
}

// The time covers starting the process as well as parsing. The argument pointers refer to `path`,
// which outlives the call because the work runs before this function returns.
double xmllint_ms(const std::filesystem::path& file) {
    const std::string path = file.string();
    std::vector<char*> argv{const_cast<char*>("xmllint"), const_cast<char*>("--noout"),
                            const_cast<char*>(path.c_str()), nullptr};
    return milliseconds_of([&argv] {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, argv.data(), environ) != 0) {
            std::fprintf(stderr, "xmllint nicht gefunden\n");
            std::exit(1);
        }
        int status = 0;
        // Waiting belongs inside the timed work: the spawn returns while the child is still
        // running.
        waitpid(pid, &status, 0);
    });
}

}  // namespace

int main() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("kontavia-bank-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string xml = generated_statement();
    const std::filesystem::path file = folder / "camt053.xml";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // xmllint opens it.
    std::ofstream(file, std::ios::binary) << xml;

    std::vector<double> parsing;
    std::vector<double> reading;
    std::vector<double> importing;
    std::vector<double> xmllint;
    for (int run = 0; run < RUNS; ++run) {
        parsing.push_back(milliseconds_of([&xml] { (void)XmlDocument::parse(xml); }));
        // Starts again from the raw text, so this figure contains the parsing and must not be
        // added to it.
        reading.push_back(milliseconds_of([&xml] {
            const bank::StatementFile parsed = bank::read_statement_file(xml, {});
            bank::check_statement_file(parsed, ACCOUNT_IBAN);
            (void)bank::transaction_identities(parsed);
        }));
        // A folder of its own per run gives each import an empty database. Creating the repository
        // and the account stays outside the timed part.
        AccountingRepository repository(folder / ("run-" + std::to_string(run)) / "accounting.db");
        BankStore store(repository);
        const BankAccount account =
            store.create_bank_account({ACCOUNT_IBAN, "Girokonto", std::nullopt}, std::nullopt);
        bank::StatementUploadRequest request{"camt053.xml", xml, account.id, {}};
        StatementImport result;
        importing.push_back(
            milliseconds_of([&] { result = store.import_statement(request, std::nullopt); }));
        // A different count would mean the import did other work than the figure claims, so the
        // program stops without printing results.
        if (result.new_count != TRANSACTIONS) {
            std::fprintf(stderr, "unerwartet: %lld neue Umsätze\n",
                         static_cast<long long>(result.new_count));
            return 1;
        }
        xmllint.push_back(xmllint_ms(file));
    }
    // The ledger with 100,000 open invoices, copied for every run.
    const std::filesystem::path seeded = folder / "seeded" / "accounting.db";
    {
        // The block closes this repository before the seeding opens its own connection to the
        // file.
        AccountingRepository repository(seeded);
        BankStore(repository).create_bank_account({ACCOUNT_IBAN, "Girokonto", std::nullopt},
                                                  std::nullopt);
    }
    seed_open_invoices(seeded);
    std::vector<double> with_suggestions;
    std::vector<double> single;
    std::size_t suggested = 0;
    for (int run = 0; run < MATCHING_RUNS; ++run) {
        const std::filesystem::path copy = folder / ("matching-" + std::to_string(run)) / "accounting.db";
        std::filesystem::create_directories(copy.parent_path());
        // Only the main database file is copied, so no connection to the seeded one may still be
        // open: SQLite moves a write-ahead log into the main file when the last connection closes.
        std::filesystem::copy_file(seeded, copy);
        AccountingRepository repository(copy);
        BankStore store(repository);
        const std::string account_id = store.list_bank_accounts().front().id;
        bank::StatementUploadRequest request{"camt053.xml", xml, account_id, {}};
        double import_ms = 0;
        // Covers the import, the listing of the pages and the lookups; the import's share is taken
        // separately inside it.
        double suggestions_ms = milliseconds_of([&] {
            import_ms = milliseconds_of([&] { store.import_statement(request, std::nullopt); });
            suggested = 0;
            // Advancing the offset over the "open" filter reaches every transaction only as long
            // as the loop leaves them open. A step that settled them would shrink the list and
            // make later pages skip some.
            for (std::int64_t offset = 0; offset < TRANSACTIONS; offset += bank::MAX_PAGE_SIZE) {
                const TransactionPage page =
                    store.list_transactions({std::string("open"), std::nullopt, bank::MAX_PAGE_SIZE, offset});
                for (const StoredBankTransaction& t : page.transactions) {
                    // Counts transactions with at least one suggested invoice, not the invoices.
                    suggested += store.suggestions(t.id).invoices.empty() ? 0 : 1;
                }
            }
        });
        with_suggestions.push_back(suggestions_ms);
        std::printf("(Import allein in diese Datenbank: %.1f ms)\n", import_ms);
        std::fflush(stdout);
        // These lookups repeat some of those made just above on the same store, so they do not
        // measure a first access.
        const TransactionPage some =
            store.list_transactions({std::string("open"), std::nullopt, SINGLE_LOOKUPS, 0});
        for (const StoredBankTransaction& t : some.transactions) {
            // Timed one by one, so that the slowest lookup can be reported next to the median.
            single.push_back(milliseconds_of([&] { (void)store.suggestions(t.id); }));
        }
    }
    // Runs after the loop's repositories have gone out of scope and released their files.
    std::filesystem::remove_all(folder);

    const double import_median = median(importing);
    const double xmllint_median = median(xmllint);
    std::printf("camt.053 mit %d Umsätzen, %.1f MB\n", TRANSACTIONS,
                static_cast<double>(xml.size()) / 1e6);
    std::printf("davon XML-Parsen allein (Median):      %.1f ms\n", median(parsing));
    std::printf("Lesen und Prüfen (Median):             %.1f ms\n", median(reading));
    std::printf("Import in leere Datenbank (Median):    %.1f ms\n", import_median);
    std::printf("xmllint --noout, gleiche Datei:        %.1f ms\n", xmllint_median);
    std::printf("Verhältnis Import / xmllint:           %.2f\n", import_median / xmllint_median);
    // With a single matching run this is simply that run's time.
    const double matching_median = median(with_suggestions);
    std::printf("Import mit Vorschlägen für alle Umsätze, %d offene Rechnungen (Median): %.1f ms "
                "(%zu Umsätze mit Vorschlag)\n",
                OPEN_INVOICES, matching_median, suggested);
    std::printf("Verhältnis Import mit Vorschlägen / xmllint: %.2f\n", matching_median / xmllint_median);
    // Sorted here for the maximum, read from the end; `median` sorts only its own copy.
    std::sort(single.begin(), single.end());
    std::printf("Vorschläge für einen Umsatz gegen %d offene Rechnungen: Median %.2f ms, "
                "Maximum %.2f ms\n",
                OPEN_INVOICES, median(single), single.empty() ? 0.0 : single.back());
    return 0;
}
