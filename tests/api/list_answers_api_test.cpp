// The long list answers (journal, invoice list, partner list) byte for byte against answers
// recorded from a fixture ledger, a client that leaves in the middle of a long answer, and list
// reads running while invoices are posted.
//
// The recorded answers live in tests/fixtures/list_answers/. To record them anew (only when an
// answer is meant to change), run the tests with KONTAVIA_RECORD_LIST_ANSWERS=1.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "api/bookkeeping_test_support.h"
#include "kontavia/core/json.h"

namespace kontavia::testing {
namespace {

namespace json = boost::json;

// Goes straight into amount columns of the fixture. One cent more would no longer fit a signed
// 64-bit integer, so sums in the fixture may reach this value but must not pass it wherever the
// server adds them up.
constexpr std::int64_t LARGEST = std::numeric_limits<std::int64_t>::max();
// Also stands inside the recorded files, so changing it means recording the answers anew.
constexpr const char* OWNER_PLACEHOLDER = "<owner>";

// Texts that the JSON writer must escape or pass through unchanged.
const char* const AWKWARD_NAME =
    "Müller & Söhne \"Ölmühle\" \\ Tab\tNL\nCR\r\x01\x1f\x7f ß € 😀 \u2028";

// Fixture whose helpers open the server's database file themselves, next to the running server.
// Fixed ids and timestamps in the rows make the answers repeatable; the owner's id is the one
// value that differs between runs, and answer_text replaces it.
class ListAnswers : public BookkeepingApiTest {
  protected:
    // Reads the first row of users without an ORDER BY, so it counts on the owner being the one
    // user. With an empty table SQLiteCpp throws instead of returning an empty id.
    std::string owner_id() {
        SQLite::Database db(server.database_path().string(), SQLite::OPEN_READONLY,
                            TEST_BUSY_TIMEOUT_MS);
        return db.execAndGet("SELECT id FROM users").getString();
    }

    // A ledger written row by row with fixed ids: partners with and without projects, an
    // outgoing invoice with a stored PDF and a payment of the largest amount (the partner's
    // gross sum reaches the largest amount exactly), an open incoming invoice with awkward texts,
    // a linked document and no creator, and a partly paid invoice.
    void write_fixture_ledger() {
        SQLite::Database db(server.database_path().string(), SQLite::OPEN_READWRITE,
                            TEST_BUSY_TIMEOUT_MS);
        db.exec("PRAGMA foreign_keys = ON");
        SQLite::Transaction transaction(db);
        const json::string owner(owner_id());
        // Runs one insert, picking the bind call by the kind of JSON value: null, integer, and
        // text for the rest. A bool or a double would end up in as_string and fail there. Whole
        // numbers in the lists below become int64 values, so LARGEST keeps its full precision.
        auto run = [&](const std::string& sql, const std::vector<json::value>& values) {
            SQLite::Statement statement(db, sql);
            for (std::size_t i = 0; i < values.size(); ++i) {
                // SQLite counts parameters from 1, the vector from 0.
                const int index = static_cast<int>(i + 1);
                const json::value& value = values[i];
                if (value.is_null()) {
                    statement.bind(index);
                } else if (value.is_int64()) {
                    statement.bind(index, value.as_int64());
                } else {
                    // The temporary string may end with this statement, since SQLiteCpp's bind for
                    // std::string makes SQLite take its own copy.
                    statement.bind(index, std::string(value.as_string()));
                }
            }
            statement.exec();
        };
        const std::string partner_sql =
            "INSERT INTO partners (id, partner_number, partner_type, name, email, phone, "
            "address, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
        run(partner_sql, {"p-kunde", "K-0001", "customer", "Ärzte GmbH", "info@aerzte.de",
                          "+49 30 1", "Straße 1\nBerlin", "2025-01-02T08:00:00+00:00"});
        run(partner_sql, {"p-lieferant", "L-0001", "supplier", AWKWARD_NAME, "", "", AWKWARD_NAME,
                          "2025-01-03T08:00:00+00:00"});
        // No project and no invoice refers to this partner, so the partner list also has to show
        // one with nothing to count.
        run(partner_sql, {"p-leer", "D-0001", "service_provider", "Öde Dienste", "", "", "",
                          "2025-01-04T08:00:00+00:00"});
        const std::string project_sql =
            "INSERT INTO projects (id, partner_id, project_number, name, description, "
            "created_at) VALUES (?, ?, ?, ?, ?, ?)";
        run(project_sql, {"pr-dach", "p-kunde", "P-1", "Dach „Süd“", "Ziegel\tund Lattung",
                          "2025-01-05T08:00:00+00:00"});
        run(project_sql,
            {"pr-keller", "p-kunde", "P-2", "Keller", "", "2025-01-06T08:00:00+00:00"});

        const std::string invoice_sql =
            "INSERT INTO invoices (id, invoice_type, invoice_number, invoice_date, partner_name, "
            "partner_id, project_id, counter_account_code, net_cents, tax_rate, tax_cents, "
            "gross_cents, description, generated_pdf_filename, generated_pdf_content, "
            "created_by_user_id, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        // Gross is 11900 below LARGEST because i-partial below adds 11900 for the same partner:
        // LARGEST - 11900 + 11900 is exactly LARGEST. Raising the gross amount of either invoice
        // would push the sum for p-kunde over the limit.
        run(invoice_sql,
            {"i-gross", "outgoing", "05-03-2025-0001", "2025-03-05", "Ärzte GmbH", "p-kunde",
             "pr-dach", "8400", LARGEST, 19, 0, LARGEST - 11900, "Größte Summe",
             "Rechnung-05-03-2025-0001.pdf", "%PDF-1.4 stub", owner, "2025-03-05T09:00:00+00:00"});
        // Project, PDF name, PDF content and creator are null here, which covers the empty side of
        // those columns. The invoice shares its date with i-gross but was created an hour earlier,
        // so invoice_date alone does not settle the order of the two.
        run(invoice_sql, {"i-awkward", "incoming", AWKWARD_NAME, "2025-03-05", AWKWARD_NAME,
                          "p-lieferant", nullptr, "4930", 10000, 19, 1900, 11900, AWKWARD_NAME,
                          nullptr, nullptr, nullptr, "2025-03-05T08:00:00+00:00"});
        // Of the 11900 gross, the payment entry e-partial-pay below covers 5000, which leaves 6900
        // open.
        run(invoice_sql, {"i-partial", "outgoing", "01-02-2025-0001", "2025-02-01", "Ärzte GmbH",
                          "p-kunde", "pr-keller", "8400", 10000, 19, 1900, 11900, "", nullptr,
                          nullptr, owner, "2025-02-01T09:00:00+00:00"});

        run("INSERT INTO invoice_documents (id, invoice_id, filename, mime_type, content, "
            "size_bytes, sha256, extracted_text, extraction_status, created_at) "
            "VALUES (?, ?, ?, 'application/pdf', '%PDF-1.4', 8, 'abc', '', 'extracted', ?)",
            {"d-beleg", "i-awkward", "Beleg Müller.pdf", "2025-03-04T08:00:00+00:00"});

        const std::string entry_sql =
            "INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, "
            "description, created_by_user_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
        const std::string line_sql =
            "INSERT INTO journal_lines (journal_entry_id, account_code, debit_cents, "
            "credit_cents, description) VALUES (?, ?, ?, ?, ?)";
        run(entry_sql, {"e-gross", "i-gross", "invoice", "2025-03-05", "05-03-2025-0001",
                        "Ausgangsrechnung · Ärzte GmbH", owner, "2025-03-05T09:00:00+00:00"});
        // One debit line and one credit line of LARGEST balance the entry and take its totals
        // right up to the limit. A further line with an amount on either side would overflow a
        // 64-bit total for this entry.
        run(line_sql, {"e-gross", "1400", LARGEST, 0, "Forderung"});
        run(line_sql, {"e-gross", "8400", 0, LARGEST, "Erlös"});
        run(entry_sql, {"e-gross-pay", "i-gross", "payment", "2025-03-05", "Z1", "Zahlung", owner,
                        "2025-03-05T10:00:00+00:00"});
        // The payment moves LARGEST once more. Totals therefore fit per entry but not across the
        // journal: the debits of e-gross and e-gross-pay together are already twice the largest
        // value.
        run(line_sql, {"e-gross-pay", "1200", LARGEST, 0, "Bank"});
        run(line_sql, {"e-gross-pay", "1400", 0, LARGEST, "Ausgleich"});
        run(entry_sql, {"e-awkward", "i-awkward", "invoice", "2025-03-05", AWKWARD_NAME,
                        AWKWARD_NAME, nullptr, "2025-03-05T08:00:00+00:00"});
        // Two debit lines against one credit line: 10000 + 1900 = 11900.
        run(line_sql, {"e-awkward", "4930", 10000, 0, AWKWARD_NAME});
        run(line_sql, {"e-awkward", "1576", 1900, 0, "Vorsteuer"});
        run(line_sql, {"e-awkward", "1600", 0, 11900, "Verbindlichkeit"});
        run(entry_sql, {"e-partial", "i-partial", "invoice", "2025-02-01", "01-02-2025-0001",
                        "Ausgangsrechnung", owner, "2025-02-01T09:00:00+00:00"});
        run(line_sql, {"e-partial", "1400", 11900, 0, ""});
        run(line_sql, {"e-partial", "8400", 0, 10000, ""});
        run(line_sql, {"e-partial", "1776", 0, 1900, ""});
        run(entry_sql, {"e-partial-pay", "i-partial", "payment", "2025-02-10", "Z1", "Teilzahlung",
                        owner, "2025-02-10T09:00:00+00:00"});
        run(line_sql, {"e-partial-pay", "1000", 5000, 0, "Kasse"});
        run(line_sql, {"e-partial-pay", "1400", 0, 5000, ""});
        // Without the commit the transaction's destructor would roll everything back, and the
        // server, reading over its own connections, would see an empty ledger.
        transaction.commit();
    }

    // The answer of `target` with the owner's random id replaced by a fixed placeholder.
    std::string answer_text(const std::string& target) {
        const HttpResult answer = server.get(target, cookie);
        // A fatal ASSERT needs a function returning void, so a wrong status is noted here and the
        // body is still returned to the caller.
        EXPECT_EQ(answer.status, 200) << target;
        std::string text = answer.body;
        const std::string owner = owner_id();
        // The search goes on from the placeholder just written, not behind it. That ends because
        // the placeholder does not contain the id; an empty id would match again at the same place
        // forever.
        for (std::size_t at = text.find(owner); at != std::string::npos;
             at = text.find(owner, at)) {
            text.replace(at, owner.size(), OWNER_PLACEHOLDER);
        }
        return text;
    }
};

// Serves both recording and comparing, so the two cannot drift apart. The name "journal" gives
// list_answers/journal.json below the fixture folder.
std::string recorded_path(const std::string& name) {
    return std::string(KONTAVIA_TEST_FIXTURES) + "/list_answers/" + name + ".json";
}

TEST_F(ListAnswers, LongListsKeepTheirRecordedBytes) {
    write_fixture_ledger();
    // Being set is what counts, not the value: KONTAVIA_RECORD_LIST_ANSWERS=0 records as well.
    // Such a run compares no bytes, so it says nothing about whether the answers changed.
    const bool record = std::getenv("KONTAVIA_RECORD_LIST_ANSWERS") != nullptr;
    for (const auto& [name, target] :
         std::vector<std::pair<std::string, std::string>>{{"journal", "/api/journal"},
                                                          {"invoices", "/api/invoices"},
                                                          {"partners", "/api/partners"}}) {
        const std::string text = answer_text(target);
        if (record) {
            // Replaces an existing recording but does not create the folder. Binary mode here and
            // at reading keeps line endings untouched, which a comparison byte for byte needs.
            std::ofstream(recorded_path(name), std::ios::binary) << text;
            continue;
        }
        std::ifstream file(recorded_path(name), std::ios::binary);
        // Stops at a missing recording with its path, rather than comparing the answer with an
        // empty text.
        ASSERT_TRUE(file) << recorded_path(name);
        // The empty braces are the end-of-stream iterator, so the whole file is read.
        const std::string recorded((std::istreambuf_iterator<char>(file)), {});
        EXPECT_EQ(text, recorded) << target;
    }
}

// Enough invoices for a journal of several megabytes.
void post_many_invoices(SQLite::Database& db, int count) {
    // One transaction for the whole batch; committing row by row would make SQLite sync to disk
    // thousands of times.
    SQLite::Transaction transaction(db);
    // The three statements are prepared once and used for all rows. SQLite refuses new values on a
    // statement that has run and was not reset, hence the reset after each exec in the loop.
    SQLite::Statement invoice(db,
                              "INSERT INTO invoices (id, invoice_type, invoice_number, "
                              "invoice_date, partner_name, counter_account_code, net_cents, "
                              "tax_rate, tax_cents, gross_cents, description, created_at) VALUES "
                              "(?, 'incoming', ?, '2025-03-05', 'Lieferant AG', '4930', 10000, "
                              "19, 1900, 11900, ?, '2025-03-05T08:00:00+00:00')");
    SQLite::Statement entry(db,
                            "INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, "
                            "reference, description, created_at) VALUES (?, ?, 'invoice', "
                            "'2025-03-05', ?, ?, '2025-03-05T08:00:00+00:00')");
    SQLite::Statement line(db,
                           "INSERT INTO journal_lines (journal_entry_id, account_code, "
                           "debit_cents, credit_cents, description) VALUES (?, ?, ?, ?, ?)");
    // The journal entry and its three lines carry this text as description: 4 × 200 = 800
    // characters per invoice, or 4,000,000 for 5000 invoices. The size check in the test below
    // relies on this, so shorten the padding or lower the count only together with that check.
    const std::string padding(200, 'x');
    for (int i = 0; i < count; ++i) {
        // The invoice and its journal entry share this id. They live in different tables, so it
        // does not clash.
        const std::string id = "bulk-" + std::to_string(i);
        invoice.bind(1, id);
        invoice.bind(2, "E-" + std::to_string(i));
        invoice.bind(3, padding);
        invoice.exec();
        invoice.reset();
        entry.bind(1, id);
        entry.bind(2, id);
        entry.bind(3, "E-" + std::to_string(i));
        entry.bind(4, padding);
        entry.exec();
        entry.reset();
        // Debits 10000 + 1900 equal the credit of 11900, so the bulk entries balance too.
        for (const auto& [account, debit, credit] :
             std::initializer_list<std::tuple<const char*, int, int>>{
                 {"4930", 10000, 0}, {"1576", 1900, 0}, {"1600", 0, 11900}}) {
            line.bind(1, id);
            line.bind(2, account);
            line.bind(3, debit);
            line.bind(4, credit);
            line.bind(5, padding);
            line.exec();
            line.reset();
        }
    }
    transaction.commit();
}

TEST_F(ListAnswers, ClientLeavingInTheMiddleOfALongAnswerLeavesTheServerServing) {
    {
        // The surrounding block closes this connection before the server is asked for the journal.
        SQLite::Database db(server.database_path().string(), SQLite::OPEN_READWRITE,
                            TEST_BUSY_TIMEOUT_MS);
        post_many_invoices(db, 5000);
    }
    const std::string full = server.get("/api/journal", cookie).body;
    // A short answer could fit into the socket buffers completely, and the server would be done
    // before the client leaves. The size makes it likely that it is still sending.
    ASSERT_GT(full.size(), 4'000'000u);

    for (int attempt = 0; attempt < 3; ++attempt) {
        const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(server.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Written by hand on a raw socket so that the test decides when to hang up. The cookie
        // must already be a name=value pair, and the empty line ends the request.
        const std::string request =
            "GET /api/journal HTTP/1.1\r\nHost: x\r\nCookie: " + cookie + "\r\n\r\n";
        ASSERT_EQ(::send(descriptor, request.data(), request.size(), 0),
                  static_cast<ssize_t>(request.size()));
        char chunk[4096];
        // Blocks until the answer has begun, then takes at most 4096 bytes of it. Closing with
        // unread data usually makes TCP reset the connection, so the server's next writes fail in
        // the middle of the body.
        ASSERT_GT(::recv(descriptor, chunk, sizeof chunk, 0), 0);
        ::close(descriptor);  // gone after the first bytes of the answer
    }

    EXPECT_EQ(server.get("/api/config").status, 200);
    // After three broken-off answers the same request must still give the whole journal,
    // unchanged.
    EXPECT_EQ(server.get("/api/journal", cookie).body, full);
}

// One thread posts invoices while three read the lists. The threads count problems in an atomic,
// and the main thread checks it once all are joined.
TEST_F(ListAnswers, ListsReadWhileInvoicesArePostedAreWholeAndConsistent) {
    constexpr int POSTINGS = 24;
    constexpr int READERS = 3;
    std::atomic<bool> posting_done{false};
    std::atomic<int> failures{0};
    std::thread writer([&] {
        for (int i = 0; i < POSTINGS; ++i) {
            if (server.post("/api/invoices", incoming_invoice("R-" + std::to_string(i)), cookie)
                    .status != 201) {
                ++failures;
            }
        }
        // Set even when postings failed, because the readers loop until they see it.
        posting_done = true;
    });
    std::vector<std::thread> readers;
    for (int reader = 0; reader < READERS; ++reader) {
        readers.emplace_back([&] {
            // Kept per reader: its requests follow one another, so its own counts may not shrink,
            // while two readers may well see different states.
            std::size_t seen_entries = 0;
            while (!posting_done) {
                // Three separate requests, so a posting can land between them. That is why the
                // checks below stay within one list and never compare the lists with each other.
                const auto journal = parse_json_text(server.get("/api/journal", cookie).body);
                const auto invoices = parse_json_text(server.get("/api/invoices", cookie).body);
                const auto partners = parse_json_text(server.get("/api/partners", cookie).body);
                // An answer that was cut off does not parse and counts as a failure; the reader
                // then tries again.
                if (!journal || !invoices || !partners) {
                    ++failures;
                    continue;
                }
                const auto& entries = journal->as_array();
                // Postings only add entries; a later read never sees fewer.
                if (entries.size() < seen_entries) ++failures;
                seen_entries = entries.size();
                for (const auto& entry : entries) {
                    std::int64_t debit = 0;
                    std::int64_t credit = 0;
                    for (const auto& line : entry.at("lines").as_array()) {
                        debit += line.at("debit_cents").as_int64();
                        credit += line.at("credit_cents").as_int64();
                    }
                    // An entry read before all its lines were there would show up as unequal
                    // sides, or as sides that differ from the total sent along with it.
                    if (debit != credit || debit != entry.at("debit_total_cents").as_int64()) {
                        ++failures;
                    }
                }
                std::int64_t counted = 0;
                for (const auto& partner : partners->as_array()) {
                    counted += partner.at("invoice_count").as_int64();
                }
                if (counted < 0 || invoices->as_array().size() > POSTINGS) ++failures;
            }
        });
    }
    // The writer has to be joined first, since it sets the flag that lets the readers finish. Both
    // joins come before the end of the test because the lambdas hold references to its local
    // variables.
    writer.join();
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(expect_get("/api/journal").as_array().size(), static_cast<std::size_t>(POSTINGS));
    EXPECT_EQ(expect_get("/api/invoices").as_array().size(), static_cast<std::size_t>(POSTINGS));
    // The first partner holds all 24 invoices, so repeated postings must reuse the partner instead
    // of adding a new one each time.
    EXPECT_EQ(expect_get("/api/partners").at(0).at("invoice_count"), POSTINGS);
}

}  // namespace
}  // namespace kontavia::testing
