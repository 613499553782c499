// The unalterable journal: the guards that refuse changes to posted data through plain SQL, the
// hash chain and its verification (tampering, concurrent postings), and the master-data change
// log through the API.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api/bookkeeping_test_support.h"

namespace kontavia::testing {
namespace {

namespace json = boost::json;
using ::testing::HasSubstr;

// Works on the server's database file through connections of its own, beside the API. That way a
// test can try what the routes do not offer, and compare the API's answers with the stored rows.
class GobdApi : public BookkeepingApiTest {
  protected:
    // Every call opens a new connection. The busy timeout makes it wait for a lock the server may
    // hold instead of failing at once.
    SQLite::Database database() {
        return SQLite::Database(server.database_path().string(), SQLite::OPEN_READWRITE,
                                TEST_BUSY_TIMEOUT_MS);
    }
    // Reads the first column of the first row. The temporary connection lives to the end of the
    // expression, so the text is copied out before it closes.
    std::string text(const std::string& sql) { return database().execAndGet(sql).getString(); }
    json::object verification() { return expect_get("/api/journal/verification").as_object(); }
    // The book of the tampering tests: four entries, the second an incoming invoice.
    void book_four_entries() {
        // The first sale is paid last and so has entries 1 and 4. Entry 2, the purchase, is the
        // one most tampering cases aim at, through its lines on 4930 and 1576.
        const auto first = post_invoice(outgoing_invoice("2025-01-10", "100"));
        post_invoice(incoming_invoice("E-1", "Lieferant AG", "250", "2025-01-12"));
        post_invoice(outgoing_invoice("2025-01-14", "300"));
        pay(std::string(first.at("id").as_string()),
            {{"payment_date", "2025-01-20"}, {"payment_account_code", "1200"}});
    }
    void drop_every_guard() {
        auto db = database();
        // All names are read before the first DROP, so the schema table is not changed while the
        // query is still stepping through it.
        std::vector<std::string> names;
        SQLite::Statement triggers(db, "SELECT name FROM sqlite_master WHERE type = 'trigger'");
        while (triggers.executeStep()) names.push_back(triggers.getColumn(0).getString());
        for (const auto& name : names) db.exec("DROP TRIGGER " + name);
    }
};

// SQLite's triggers fire per affected row, so a statement that hits no row succeeds without being
// refused. The setup therefore has to leave at least one row in every table that the list of
// statements below touches.
TEST_F(GobdApi, PostedDataRefusesEveryChangeThroughPlainSql) {
    const auto invoice = post_invoice(outgoing_invoice("2024-06-01", "100"));
    const std::string invoice_id(invoice.at("id").as_string());
    pay(invoice_id, {{"payment_date", "2024-06-20"}, {"payment_account_code", "1200"}});
    // Comes after the invoice and the payment of 2024, which could no longer be posted once the
    // year is closed. What is booked afterwards is dated 2025.
    expect_post("/api/annual-closing/finalize", {{"year", 2024}, {"confirmed", true}});
    // Makes sure of a partner named "Kunde AG", which the draft invoice further down looks up by
    // name, and leaves an entry in the change log.
    expect_post("/api/partners", {{"partner_type", "customer"}, {"name", "Kunde AG"}});
    expect_post("/api/bookings", {{"booking_date", "2025-02-01"},
                                  {"debit_account_code", "4930"},
                                  {"credit_account_code", "1200"},
                                  {"amount", "10"},
                                  {"tax_rate", 0},
                                  {"description", "Porto"}});
    // Two documents that differ in one point: 'd-booked' belongs to the posted invoice and is
    // protected, 'd-free' belongs to none and may be deleted.
    exec_sql(
        "INSERT INTO invoice_documents (id, invoice_id, filename, mime_type, content, "
        "size_bytes, sha256, extraction_status, created_at) VALUES "
        "('d-booked', '" +
        invoice_id +
        "', 'a.pdf', 'application/pdf', x'25', 1, 'x', "
        "'extracted', 'now'), "
        "('d-free', NULL, 'b.pdf', 'application/pdf', x'25', 1, 'x', 'extracted', 'now')");
    ASSERT_EQ(verification().at("intact"), true);
    // Flattens the protected values into one text, to be compared after all attempts. In SQL a
    // NULL part makes the whole joined value NULL, and group_concat leaves it out, so a hash or
    // partner set to NULL would change the text as well.
    const std::string dump_before = text(
        "SELECT group_concat(x, '/') FROM (SELECT description || sequence_number || entry_hash "
        "AS x FROM journal_entries UNION ALL SELECT account_code || debit_cents || credit_cents "
        "FROM journal_lines UNION ALL SELECT net_cents || partner_id FROM invoices "
        "UNION ALL SELECT snapshot_sha256 FROM annual_closings UNION ALL SELECT seller_name || "
        "seller_iban || buyer_name || buyer_vat_id || buyer_email FROM invoice_parties)");

    // Each statement is paired with the word by which the refusal must name the kind of data. Both
    // changes and deletions are tried, and columns that look harmless, such as a due date or a
    // file name, are covered too.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"UPDATE journal_entries SET description = 'anders'", "Journaleinträge"},
        {"UPDATE journal_entries SET entry_date = '2024-06-02'", "Journaleinträge"},
        {"UPDATE journal_entries SET sequence_number = sequence_number + 10", "Journaleinträge"},
        {"UPDATE journal_entries SET entry_hash = NULL", "Journaleinträge"},
        {"DELETE FROM journal_entries", "Journaleinträge"},
        {"UPDATE journal_lines SET debit_cents = debit_cents + 1 WHERE debit_cents > 0",
         "Journalzeilen"},
        {"UPDATE journal_lines SET account_code = '1000' WHERE account_code = '1200'",
         "Journalzeilen"},
        {"DELETE FROM journal_lines", "Journalzeilen"},
        {"UPDATE invoices SET net_cents = 1", "Rechnungen"},
        {"UPDATE invoices SET partner_name = 'Jemand'", "Rechnungen"},
        {"UPDATE invoices SET partner_id = NULL", "Rechnungen"},
        {"DELETE FROM invoices", "Rechnungen"},
        {"UPDATE invoices SET due_date = '2030-01-01'", "Rechnungen"},
        {"UPDATE invoice_items SET net_cents = 1", "Rechnungen"},
        {"DELETE FROM invoice_items", "Rechnungen"},
        {"UPDATE invoice_tax_breakdown SET tax_cents = 0", "Rechnungen"},
        {"DELETE FROM invoice_tax_breakdown", "Rechnungen"},
        {"UPDATE invoice_parties SET seller_name = 'Andere GmbH'", "Rechnungen"},
        {"UPDATE invoice_parties SET buyer_vat_id = '', buyer_email = ''", "Rechnungen"},
        {"DELETE FROM invoice_parties", "Rechnungen"},
        {"UPDATE invoice_documents SET filename = 'x.pdf' WHERE id = 'd-booked'", "Belege"},
        {"DELETE FROM invoice_documents WHERE id = 'd-booked'", "Belege"},
        {"UPDATE bookings SET amount_cents = 1", "Buchungssätze"},
        {"UPDATE bookings SET description = 'anders'", "Buchungssätze"},
        {"DELETE FROM bookings", "Buchungssätze"},
        {"UPDATE annual_closings SET snapshot_sha256 = 'x'", "Geschäftsjahre"},
        {"DELETE FROM annual_closings", "Geschäftsjahre"},
        {"UPDATE change_log SET new_value = 'x'", "Änderungsprotokoll"},
        {"DELETE FROM change_log", "Änderungsprotokoll"},
    };
    for (const auto& [sql, subject] : refused) {
        SCOPED_TRACE(sql);
        try {
            exec_sql(sql);
            // Records the failure without leaving the loop, so that the remaining statements are
            // still tried.
            ADD_FAILURE() << "not refused";
        } catch (const SQLite::Exception& error) {
            // Any SQL error would be caught here, a misspelt column for instance. Asking for the
            // subject and for "können nicht" tells a guard's refusal from such an error.
            EXPECT_THAT(error.what(), HasSubstr(subject));
            EXPECT_THAT(error.what(), HasSubstr("können nicht"));
        }
    }
    // Must stay the same query as the one behind dump_before; a column added to one of them has to
    // be added to the other.
    EXPECT_EQ(text("SELECT group_concat(x, '/') FROM (SELECT description || sequence_number || "
                   "entry_hash AS x FROM journal_entries UNION ALL SELECT account_code || "
                   "debit_cents || credit_cents FROM journal_lines UNION ALL SELECT net_cents || "
                   "partner_id FROM invoices UNION ALL SELECT snapshot_sha256 FROM "
                   "annual_closings UNION ALL SELECT seller_name || seller_iban || buyer_name || "
                   "buyer_vat_id || buyer_email FROM invoice_parties)"),
              dump_before);
    EXPECT_EQ(verification().at("intact"), true);

    // What stays allowed: an unattached document goes, an invoice without a booking is no
    // posted data, and an invoice without a partner gets one.
    EXPECT_EQ(server.del("/api/invoice-documents/d-free", cookie).status, 200);
    // Written without a journal entry, which is what sets this invoice apart from the posted ones:
    // the same kinds of UPDATE and DELETE that were refused above must now pass.
    exec_sql(
        "INSERT INTO invoices (id, invoice_type, invoice_number, invoice_date, partner_name, "
        "counter_account_code, net_cents, tax_rate, tax_cents, gross_cents, created_at) "
        "VALUES ('i-draft', 'incoming', 'X', '2025-01-01', 'Kunde AG', '4930', 100, 19, 19, "
        "119, 'now')");
    exec_sql(
        "UPDATE invoices SET partner_id = (SELECT id FROM partners WHERE name = 'Kunde AG') "
        "WHERE id = 'i-draft'");
    exec_sql("UPDATE invoices SET net_cents = 200, gross_cents = 238 WHERE id = 'i-draft'");
    exec_sql("DELETE FROM invoices WHERE id = 'i-draft'");
    EXPECT_EQ(count_rows("invoice_documents"), 1);
}

TEST_F(GobdApi, IntactChainReportsItsLastLink) {
    // An empty journal counts as intact. It has no last entry to take a hash from, so 64 zeros are
    // reported.
    json::object empty = verification();
    EXPECT_EQ(empty.at("intact"), true);
    EXPECT_EQ(empty.at("checked_entries"), 0);
    EXPECT_EQ(empty.at("last_hash").as_string(), std::string(64, '0'));

    book_four_entries();
    const json::object result = verification();
    EXPECT_EQ(result.at("intact"), true);
    EXPECT_EQ(result.at("checked_entries"), 4);
    EXPECT_EQ(result.at("last_sequence_number"), 4);
    // The hash is read from the table on a separate path, so the report is compared with what is
    // stored and not with itself.
    EXPECT_EQ(result.at("last_hash").as_string(),
              text("SELECT entry_hash FROM journal_entries WHERE sequence_number = 4"));
    EXPECT_TRUE(result.at("first_mismatch").is_null());
    EXPECT_EQ(result.at("message"),
              "Das Journal ist vollständig und unverändert (4 Buchungen geprüft).");
    // Ordered by rowid, the order of insertion, so the numbers must have been given out in the
    // order of posting. The inner query does the sorting.
    EXPECT_EQ(text("SELECT group_concat(sequence_number, ',') FROM (SELECT sequence_number FROM "
                   "journal_entries ORDER BY rowid)"),
              "1,2,3,4");
}

// One fresh book per tampering case.
class TamperedBook : public GobdApi {
  public:
    using BookkeepingApiTest::exec_sql;
    using GobdApi::book_four_entries;
    using GobdApi::drop_every_guard;
    using GobdApi::text;
    using GobdApi::verification;
    // testing::Test leaves TestBody() pure virtual, so an object can be created by hand only once
    // it is overridden. It stays empty because the loop below does the work, for which the using
    // lines make the protected helpers public. GoogleTest calls neither SetUp nor TearDown on an
    // object made this way.
    void TestBody() override {}
};

// Each case tampers with the second entry (or around it) behind the guards' back.
TEST(GobdTampering, VerificationNamesTheFirstEntryThatDoesNotMatch) {
    struct Case {
        std::string name;
        std::vector<std::string> sql;  // "#2" stands for the id of the second entry
        // The three kinds in use are "content" for an entry that does not fit its hash, "gap" for
        // a missing number, and "not_chained" for an entry outside the chain.
        std::string kind;
        std::int64_t sequence_number;  // 0: none
        std::string message;
    };
    // Names the entry by the number, reference and date that book_four_entries() gives it, so a
    // change there has to be repeated here.
    const std::string second_changed =
        "Die Buchung Nr. 2 („E-1“ vom 2025-01-12) stimmt nicht mit ihrem gespeicherten Prüfwert "
        "überein: Inhalt, Buchungszeilen oder Verkettung wurden verändert.";
    // The message is built from what is stored now, so the changed reference shows up as "E-9". A
    // deleted entry cannot be named itself: the gap is reported at the next one, number 3. The
    // foreign entry is inserted without number or hash, and its case therefore expects no number.
    const std::vector<Case> cases = {
        {"amount of a line",
         {"UPDATE journal_lines SET debit_cents = debit_cents + 1 WHERE journal_entry_id = '#2' "
          "AND account_code = '4930'"},
         "content",
         2,
         second_changed},
        {"account of a line",
         {"UPDATE journal_lines SET account_code = '4930' WHERE journal_entry_id = '#2' "
          "AND account_code = '1576'"},
         "content",
         2,
         second_changed},
        {"text of the entry",
         {"UPDATE journal_entries SET description = 'Bewirtung' WHERE id = '#2'"},
         "content",
         2,
         second_changed},
        {"a line removed",
         {"DELETE FROM journal_lines WHERE id = (SELECT MAX(id) FROM journal_lines "
          "WHERE journal_entry_id = '#2')"},
         "content",
         2,
         second_changed},
        {"a line added",
         {"INSERT INTO journal_lines (journal_entry_id, account_code, debit_cents, credit_cents, "
          "description) VALUES ('#2', '4930', 1, 0, 'dazu')"},
         "content",
         2,
         second_changed},
        {"reference changed and the first entry's hash copied over its own",
         {"UPDATE journal_entries SET reference = 'E-9', entry_hash = "
          "(SELECT entry_hash FROM journal_entries WHERE sequence_number = 1) WHERE id = '#2'"},
         "content",
         2,
         "Die Buchung Nr. 2 („E-9“ vom 2025-01-12) stimmt nicht mit ihrem gespeicherten "
         "Prüfwert überein: Inhalt, Buchungszeilen oder Verkettung wurden verändert."},
        {"a deleted row",
         {"DELETE FROM journal_lines WHERE journal_entry_id = '#2'",
          "DELETE FROM journal_entries WHERE id = '#2'"},
         "gap",
         3,
         "Vor der Buchung Nr. 3 („#ref3“ vom 2025-01-14) fehlt die Buchung Nr. 2."},
        {"an entry written past the journal writer",
         {"INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, "
          "description, created_at) SELECT 'e-fremd', invoice_id, 'payment', '2025-01-30', 'Z-X', "
          "'Zahlung', 'now' FROM journal_entries WHERE id = '#2'"},
         "not_chained",
         0,
         "Die Buchung („Z-X“ vom 2025-01-30) ist nicht in der Journalkette erfasst."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created inside the loop, so each case starts from an untouched book and no tampering
        // carries over to the next.
        TamperedBook fixture;
        fixture.book_four_entries();
        // Read before the tampering, since one of the cases deletes this very entry.
        const std::string second =
            fixture.text("SELECT id FROM journal_entries WHERE sequence_number = 2");
        std::string message = c.message;
        // Entry 3 is an outgoing invoice whose number this test does not set, so the expected
        // message holds the placeholder "#ref3", 5 characters long, until the real reference is
        // known.
        if (const auto at = message.find("#ref3"); at != std::string::npos) {
            message.replace(at, 5,
                            fixture.text("SELECT reference FROM journal_entries "
                                         "WHERE sequence_number = 3"));
        }
        // Has to stand between booking and tampering: with the guards in place the statements
        // below would be refused before the verification had anything to find.
        fixture.drop_every_guard();
        for (std::string sql : c.sql) {
            // Fills in every "#2", as a statement may hold more than one. Each search starts again
            // at the front, so the id put in must not contain "#2" itself. The loop variable is a
            // copy, which leaves the list of cases unchanged.
            for (auto at = sql.find("#2"); at != std::string::npos; at = sql.find("#2")) {
                sql.replace(at, 2, second);
            }
            fixture.exec_sql(sql);
        }
        const json::object result = fixture.verification();
        EXPECT_EQ(result.at("intact"), false);
        const json::object& mismatch = result.at("first_mismatch").as_object();
        EXPECT_EQ(mismatch.at("kind").as_string(), c.kind);
        // Without a sequence number the entry can only be recognised by its id, the one given in
        // the INSERT of that case.
        if (c.sequence_number > 0) {
            EXPECT_EQ(mismatch.at("sequence_number"), c.sequence_number);
        } else {
            EXPECT_TRUE(mismatch.at("sequence_number").is_null());
            EXPECT_EQ(mismatch.at("entry_id"), "e-fremd");
        }
        // The first mismatch carries the message, and the report as a whole repeats it word for
        // word.
        EXPECT_EQ(mismatch.at("message").as_string(), message);
        EXPECT_EQ(result.at("message").as_string(), message);
    }
}

// Every kind of posting goes through the journal writer: invoices, payments, free bookings,
// their reversals and opening balances all take their place in the chain.
TEST_F(GobdApi, EveryKindOfPostingIsChained) {
    book_four_entries();
    const auto booked = expect_post("/api/bookings", {{"booking_date", "2025-02-01"},
                                                      {"debit_account_code", "4930"},
                                                      {"credit_account_code", "1200"},
                                                      {"amount", "119"},
                                                      {"tax_rate", 19},
                                                      {"description", "Druckerpapier"}});
    // The reversal is a posting of its own with its own date; the booking it cancels stays in the
    // journal as it was.
    expect_post("/api/bookings/" + std::string(booked.at("id").as_string()) + "/reversal",
                {{"booking_date", "2025-02-10"}});
    const json::object result = verification();
    EXPECT_EQ(result.at("intact"), true) << json::serialize(result);
    // Four entries from the book, one booking and its reversal.
    EXPECT_EQ(result.at("checked_entries"), 6);
    // Sorted by sequence number, the kinds must appear in the order of posting: three invoices,
    // the payment, the booking, the reversal.
    EXPECT_EQ(text("SELECT group_concat(entry_kind, ',') FROM (SELECT entry_kind FROM "
                   "journal_entries ORDER BY sequence_number)"),
              "invoice,invoice,invoice,payment,booking,reversal");
}

TEST_F(GobdApi, ConcurrentPostingsKeepOneGaplessChain) {
    constexpr int THREADS = 8;
    constexpr int POSTINGS = 6;
    // Posted before the threads start, so that all payments have a common target. The 24 payments
    // of 1,00 each stay far below its gross amount of 1190,00, and none can fail as an
    // overpayment.
    const auto paid = post_invoice(outgoing_invoice("2025-01-02", "1000"));
    const std::string paid_id(paid.at("id").as_string());
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // The thread number is captured by value, because the loop goes on counting while the
        // threads run. Everything else is shared by reference and outlives them, as they are
        // joined further down.
        threads.emplace_back([&, t] {
            for (int i = 0; i < POSTINGS; ++i) {
                // Even threads post invoices and odd ones pay, which mixes two kinds of posting in
                // the race for the next number. Thread and round make each invoice number unique,
                // for example "E-2-5", so none is refused as a duplicate.
                const HttpResult answer =
                    t % 2 == 0
                        ? server.post(
                              "/api/invoices",
                              incoming_invoice("E-" + std::to_string(t) + "-" + std::to_string(i)),
                              cookie)
                        : server.post("/api/invoices/" + paid_id + "/pay",
                                      {{"payment_date", "2025-01-03"},
                                       {"payment_account_code", "1200"},
                                       {"payment_amount", "1"}},
                                      cookie);
                if (answer.status != 201) {
                    // The counter is atomic, since several threads may fail at the same time.
                    ++failures;
                    ADD_FAILURE() << answer.body;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    // One invoice beforehand plus 8 × 6 postings makes 49.
    const std::int64_t entries = 1 + THREADS * POSTINGS;
    const json::object result = verification();
    EXPECT_EQ(result.at("intact"), true) << json::serialize(result);
    EXPECT_EQ(result.at("checked_entries"), entries);
    // Expects "49|1|49". If 49 different numbers run from 1 to 49, none is missing and none was
    // given twice.
    EXPECT_EQ(text("SELECT COUNT(DISTINCT sequence_number) || '|' || MIN(sequence_number) || '|' "
                   "|| MAX(sequence_number) FROM journal_entries"),
              std::to_string(entries) + "|1|" + std::to_string(entries));
}

TEST_F(GobdApi, ChangeLogRecordsMasterDataChangesNewestFirstWithoutSecrets) {
    // The first change of the test, and therefore the last entry in the log, which is sorted
    // newest first.
    const auto partner =
        expect_post("/api/partners", {{"partner_type", "customer"}, {"name", "Müller & Söhne"}});
    const HttpResult employee = server.post("/api/employees",
                                            {{"first_name", "Erika"},
                                             {"last_name", "Mustermann"},
                                             {"position", "Buchhaltung"},
                                             {"employment_type", "full_time"},
                                             {"start_date", "2024-04-01"}},
                                            cookie);
    ASSERT_EQ(employee.status, 201) << employee.body;
    const std::string employee_id(employee.json().at("id").as_string());
    // Sends back the whole employee as the server returned it, with one field changed. The log
    // must find out for itself that only "position" differs.
    json::object update = employee.json().as_object();
    update["position"] = "Leitung Buchhaltung";
    ASSERT_EQ(server.put("/api/employees/" + employee_id, update, cookie).status, 200);
    expect_post("/api/accounts",
                {{"code", "4211"}, {"name", "Miete Lager"}, {"category", "expense"}});
    // One request changes the company name, the password and the registration setting. It must
    // leave entries under both "profile" and "setting".
    const HttpResult profile = server.put("/api/profile",
                                          {{"company_name", "Neu GmbH"},
                                           {"password", "neuesPasswort1"},
                                           {"current_password", "geheim123"},
                                           {"registration_open", true}},
                                          cookie);
    ASSERT_EQ(profile.status, 200) << profile.body;

    // 200 is the largest page allowed, as 201 is refused below. The comparison of "total" with the
    // number of entries needs the whole log to fit on this page.
    const HttpResult answer = server.get("/api/change-log?page_size=200", cookie);
    ASSERT_EQ(answer.status, 200);
    // Looks for the values stored after the password change, read straight from the users table,
    // anywhere in the raw answer and not just in the password's own entry.
    for (const std::string secret : {"password_hash", "password_salt"}) {
        EXPECT_THAT(answer.body,
                    ::testing::Not(HasSubstr(text("SELECT " + secret + " FROM users"))));
    }
    const json::object page = answer.json().as_object();
    const json::array& entries = page.at("entries").as_array();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(page.at("total"), entries.size());
    // Returns a copy of the first match, which is the newest one because of the sorting. Without a
    // match it reports a failure and returns an empty object, on which the caller's at() then
    // throws.
    const auto find = [&](std::string_view entity, std::string_view field) {
        for (const auto& entry : entries) {
            if (entry.at("entity").as_string() == entity &&
                entry.at("field").as_string() == field) {
                return entry.as_object();
            }
        }
        ADD_FAILURE() << entity << "." << field << " not logged";
        return json::object{};
    };
    // Newest first: the registration setting (stored after the profile), the profile change,
    // then the employee's, then the creations.
    EXPECT_EQ(entries.front().at("entity"), "setting");
    EXPECT_EQ(entries[1].at("entity"), "profile");
    EXPECT_EQ(entries.back().at("entity"), "partner");
    const json::object company = find("profile", "company_name");
    EXPECT_EQ(company.at("action"), "update");
    EXPECT_EQ(company.at("new_value"), "Neu GmbH");
    EXPECT_EQ(company.at("username"), "inhaber");
    // The test server runs on a set time, so the timestamp can be compared exactly.
    EXPECT_EQ(company.at("changed_at"), DEFAULT_TEST_TIME);
    const json::object password = find("profile", "password");
    // The change of a password is logged, but both sides are masked, the old value as well as the
    // new.
    EXPECT_EQ(password.at("old_value"), "(verborgen)");
    EXPECT_EQ(password.at("new_value"), "(verborgen)");
    const json::object registration = find("setting", "registration_open");
    // The setting is logged as the text "1", although the request sent true.
    EXPECT_EQ(registration.at("new_value"), "1");
    EXPECT_EQ(registration.at("username"), "inhaber");
    const json::object position = find("employee", "position");
    EXPECT_EQ(position.at("action"), "update");
    EXPECT_EQ(position.at("old_value"), "Buchhaltung");
    EXPECT_EQ(position.at("new_value"), "Leitung Buchhaltung");
    EXPECT_EQ(position.at("entity_id").as_string(), employee_id);
    const json::object name = find("partner", "name");
    EXPECT_EQ(name.at("action"), "create");
    // A creation has no earlier value, which the log states as null and not as an empty text.
    EXPECT_TRUE(name.at("old_value").is_null());
    EXPECT_EQ(name.at("new_value"), "Müller & Söhne");
    EXPECT_EQ(name.at("entity_id"), partner.at("id"));
    const json::object account = find("account", "name");
    EXPECT_EQ(account.at("action"), "create");
    // An account is identified by its code, where the employee and the partner are identified by
    // their id.
    EXPECT_EQ(account.at("entity_id"), "4211");
    EXPECT_EQ(account.at("new_value"), "Miete Lager");
    // Only what changed is logged on an update.
    for (const auto& entry : entries) {
        if (entry.at("entity") == "employee" && entry.at("action") == "update") {
            EXPECT_EQ(entry.at("field"), "position");
        }
    }

    // Pages of two, newest first, joining up to the whole log.
    const json::object first = expect_get("/api/change-log?page_size=2").as_object();
    // Pages count from 1: with two entries each, page 2 starts at index 2, the third entry of the
    // full list.
    const json::object second = expect_get("/api/change-log?page=2&page_size=2").as_object();
    ASSERT_EQ(first.at("entries").as_array().size(), 2u);
    EXPECT_EQ(first.at("entries").as_array()[0], entries[0]);
    EXPECT_EQ(second.at("entries").as_array()[0], entries[2]);
    // Without a page_size in the query the page holds up to 50 entries.
    EXPECT_EQ(expect_get("/api/change-log").at("page_size"), 50);
    // Page 0, a page that is no number and a size above 200 are refused, not silently replaced by
    // a usable value.
    for (const std::string target :
         {"/api/change-log?page=0", "/api/change-log?page=x", "/api/change-log?page_size=201"}) {
        const HttpResult refused = server.get(target, cookie);
        EXPECT_EQ(refused.status, 400) << target;
    }
    // Without a cookie neither the log nor the verification may be read.
    EXPECT_EQ(server.get("/api/change-log").status, 401);
    EXPECT_EQ(server.get("/api/journal/verification").status, 401);
}

}  // namespace
}  // namespace kontavia::testing
