// The annual closing over HTTP: drafts checked against the journal, the finalization with its
// refusals, the period lock it sets, the stored snapshot and its checksum, a damaged snapshot,
// two finalizations at the same moment, and the PDF download.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kontavia/core/crypto.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"
#include "kontavia/storage/year_end_store.h"
#include "support/test_server.h"
#include "unit/pdf_test_reader.h"

namespace kontavia::testing {
namespace {

namespace json = boost::json;

// Start value of the server clock. It makes 2026 the current year, so a draft without a year is
// for 2026, 2027 can still be drafted and 2028 is out of range. It also comes back as finalized_at
// and as the creation date in the PDF.
constexpr const char* CLOSING_TIME = "2026-01-10T10:00:00+00:00";
// The same text is expected from posting an invoice, from its preview and from a payment,
// whichever of them carries a date in the closed year.
constexpr const char* LOCKED_2025 =
    "Das Geschäftsjahr 2025 wurde bereits abgeschlossen. Für diesen Zeitraum sind keine neuen "
    "Buchungen mehr zulässig.";

// Builds the request body for an invoice. The net amount stays text, so both "200" and the German
// "100,50" can be sent. Any type other than "outgoing" gets the supplier and account 4930.
// Outgoing invoices in one test share the default number and are still accepted, while the
// incoming ones each pass their own.
json::object invoice(const std::string& type, const std::string& date, const std::string& net,
                     const std::string& number = "R-1") {
    const bool outgoing = type == "outgoing";
    return {{"invoice_type", type},
            {"invoice_number", number},
            {"invoice_date", date},
            {"partner_name", outgoing ? "Muster GmbH" : "Lieferant AG"},
            {"counter_account_code", outgoing ? "8400" : "4930"},
            {"net_amount", net},
            {"tax_rate", 19}};
}

// GoogleTest builds a new fixture for each test, so every test starts with its own server and
// owner. The helpers check the HTTP status and hand back only the parsed part, which keeps the
// tests to values.
class YearEndApi : public ::testing::Test {
  protected:
    // Must stay declared before the cookie: members are initialized in declaration order, and the
    // cookie's initializer already calls the server.
    TestServer server{CLOSING_TIME};
    std::string cookie = server.setup_owner();

    // Uses EXPECT because ASSERT macros only work in functions returning void. A wrong status is
    // therefore reported and the code runs on; as_object() then throws if the answer is not a JSON
    // object.
    json::object post_ok(const std::string& target, const json::object& body, int status = 201) {
        const HttpResult answer = server.post(target, body, cookie);
        EXPECT_EQ(answer.status, status) << target << ": " << answer.body;
        return answer.json().as_object();
    }
    std::string post_error(const std::string& target, const json::object& body, int status = 400) {
        const HttpResult answer = server.post(target, body, cookie);
        EXPECT_EQ(answer.status, status) << answer.body;
        return std::string(answer.json().at("error").as_string());
    }
    // The year goes into the query string unencoded, so a test can pass raw form text such as
    // "+2025+".
    json::object closing(const std::string& year) {
        const HttpResult answer = server.get("/api/annual-closing?year=" + year, cookie);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.json().as_object();
    }
    // Takes the whole query with its question mark, unlike closing(), which takes only the value
    // of the year.
    std::string closing_error(const std::string& query) {
        const HttpResult answer = server.get("/api/annual-closing" + query, cookie);
        EXPECT_EQ(answer.status, 400) << query << ": " << answer.body;
        return std::string(answer.json().at("error").as_string());
    }
    // Takes a JSON value so that both the number 2025 and the string "2025" can be sent. It
    // expects 201 for a repeated finalization too.
    json::object finalize(const json::value& year) {
        return post_ok("/api/annual-closing/finalize", {{"year", year}, {"confirmed", true}});
    }
    // Opens a further connection to the server's database file, so rows can be read or changed
    // without passing through the routes. Without the create flag, a missing file throws instead
    // of yielding an empty database.
    SQLite::Database database() {
        return SQLite::Database(server.database_path().string(), SQLite::OPEN_READWRITE);
    }
    std::int64_t closing_rows() {
        return database().execAndGet("SELECT COUNT(*) FROM annual_closings").getInt64();
    }
    // Returns the stored text byte for byte, or an empty string when the year has no row. The
    // connection is a named local so that it outlives the statement prepared on it.
    std::string stored_snapshot(int year) {
        SQLite::Database db = database();
        SQLite::Statement query(db,
                                "SELECT snapshot_json FROM annual_closings WHERE fiscal_year = ?");
        query.bind(1, year);
        return query.executeStep() ? query.getColumn(0).getString() : "";
    }

    // Two years of bookings: 2024 an outgoing invoice on 8300 (7 %) only; 2025 an outgoing and an
    // incoming invoice, the outgoing one paid in part.
    void book_two_years() {
        // With the payment this gives one journal entry in 2024 and three in 2025. In cents, the
        // 2025 revenue is 100000 and the expense 10050; the tests rely on these figures.
        json::object earlier = invoice("outgoing", "2024-11-02", "200");
        earlier["counter_account_code"] = "8300";
        earlier["tax_rate"] = 7;
        post_ok("/api/invoices", earlier);
        const json::object sale =
            post_ok("/api/invoices", invoice("outgoing", "2025-03-05", "1000"));
        post_ok("/api/invoices", invoice("incoming", "2025-06-30", "100,50", "E-7"));
        // 500 is less than the gross amount of 1190 (1000 plus 19 %), so the invoice stays partly
        // open.
        post_ok("/api/invoices/" + std::string(sale.at("id").as_string()) + "/pay",
                {{"payment_date", "2025-04-01"},
                 {"payment_account_code", "1200"},
                 {"payment_amount", "500"}});
    }
};

// Sums of the journal read over the journal route, independent of the closing's own queries.
struct JournalSums {
    // Account code to debit and credit cents, in that order. Earlier years count here, whereas the
    // three counters below take the chosen year alone.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> cumulative;  // up to year end
    std::int64_t year_debit = 0;
    std::int64_t year_credit = 0;
    std::int64_t year_entries = 0;
};

// Adds up the journal lines in one pass. For 2025, an entry of 2024 goes into the cumulative sums
// only, one of 2025 into both, and one of 2026 into neither.
JournalSums journal_sums(TestServer& server, const std::string& cookie, const std::string& year) {
    JournalSums sums;
    const json::array entries = server.get("/api/journal", cookie).json().as_array();
    for (const json::value& entry : entries) {
        const std::string date(entry.at("entry_date").as_string());
        const bool in_year = date.substr(0, 4) == year;
        // Comparing text is enough: four-digit years at the start of an ISO date sort as strings
        // just as they do as numbers.
        if (date.substr(0, 4) > year) continue;
        if (in_year) ++sums.year_entries;
        for (const json::value& line : entry.at("lines").as_array()) {
            // operator[] creates a missing account with both sums at zero, so the first line of an
            // account needs no special case.
            auto& account = sums.cumulative[std::string(line.at("account_code").as_string())];
            account.first += line.at("debit_cents").as_int64();
            account.second += line.at("credit_cents").as_int64();
            if (in_year) {
                sums.year_debit += line.at("debit_cents").as_int64();
                sums.year_credit += line.at("credit_cents").as_int64();
            }
        }
    }
    return sums;
}

TEST_F(YearEndApi, EmptyYearDraft) {
    // A year without bookings can be drafted: it answers 200 with zero sums and null dates. Only
    // finalizing such a year is refused.
    const json::object record = closing("2024");
    EXPECT_EQ(record.at("year"), 2024);
    EXPECT_EQ(record.at("period_start"), "2024-01-01");
    EXPECT_EQ(record.at("period_end"), "2024-12-31");
    EXPECT_EQ(record.at("has_entries"), false);
    EXPECT_TRUE(record.at("first_entry_date").is_null());
    EXPECT_TRUE(record.at("last_entry_date").is_null());
    for (const char* key :
         {"entry_count", "invoice_count", "total_debit_cents", "total_credit_cents",
          "revenue_cents", "expense_cents", "result_cents"}) {
        EXPECT_EQ(record.at(key), 0) << key;
    }
    EXPECT_TRUE(record.at("accounts").as_array().empty());
    EXPECT_TRUE(record.at("available_years").as_array().empty());
    // The items for manual review do not depend on bookings; they are listed for an empty year as
    // well.
    EXPECT_EQ(record.at("manual_review_items").as_array().size(), 5u);
    EXPECT_EQ(record.at("document_status"), "draft");
    EXPECT_EQ(record.at("is_period_locked"), false);
    EXPECT_TRUE(record.at("finalized_by_user_id").is_null());
    EXPECT_EQ(record.at("snapshot_sha256"), "");

    // Without a year the current local year is drafted.
    EXPECT_EQ(server.get("/api/annual-closing", cookie).json().at("year"), 2026);
}

TEST_F(YearEndApi, DraftAgreesWithTheJournal) {
    book_two_years();
    const json::object record = closing("2025");
    const JournalSums sums = journal_sums(server, cookie, "2025");

    EXPECT_EQ(record.at("entry_count"), sums.year_entries);
    // The fixed number backs up the comparison above, which would also hold if both sides were
    // wrong in the same way. Three entries are two invoices and one payment.
    EXPECT_EQ(record.at("entry_count"), 3);
    EXPECT_EQ(record.at("invoice_count"), 2);
    EXPECT_EQ(record.at("total_debit_cents"), sums.year_debit);
    EXPECT_EQ(record.at("total_credit_cents"), sums.year_credit);
    EXPECT_EQ(record.at("is_balanced"), true);
    EXPECT_EQ(record.at("first_entry_date"), "2025-03-05");
    EXPECT_EQ(record.at("last_entry_date"), "2025-06-30");

    std::vector<std::int64_t> sort_keys;
    std::size_t accounts_seen = 0;
    for (const json::value& row : record.at("accounts").as_array()) {
        // at() throws for an account the journal does not know. Together with the count after the
        // loop this checks both directions: no account too many and none missing.
        const auto& [debit, credit] = sums.cumulative.at(std::string(row.at("code").as_string()));
        EXPECT_EQ(row.at("debit_cents"), debit) << row;
        EXPECT_EQ(row.at("credit_cents"), credit) << row;
        // The balance carries no sign; the side tells its direction. Account 8400 with 0 debit and
        // 100000 credit gives 100000 "Haben", and a balance of zero counts as "Soll".
        EXPECT_EQ(row.at("balance_cents"), std::abs(debit - credit)) << row;
        EXPECT_EQ(row.at("balance_side"), debit >= credit ? "Soll" : "Haben");
        sort_keys.push_back(row.at("closing_sort_key").as_int64());
        ++accounts_seen;
    }
    EXPECT_EQ(accounts_seen, sums.cumulative.size());
    EXPECT_TRUE(std::is_sorted(sort_keys.begin(), sort_keys.end()));

    // 8300 was booked in 2024 only: cumulative in the balance rows, absent from the year's
    // profit and loss.
    std::vector<std::string> result_codes;
    for (const json::value& row : record.at("profit_loss_accounts").as_array()) {
        result_codes.emplace_back(row.at("code").as_string());
    }
    // The order is part of the check: the revenue account comes before the expense account,
    // although 4930 is the smaller code.
    EXPECT_EQ(result_codes, (std::vector<std::string>{"8400", "4930"}));
    EXPECT_EQ(record.at("revenue_cents"), 100000);
    EXPECT_EQ(record.at("expense_cents"), 10050);
    // Net amounts in cents, without tax: 100000 - 10050 = 89950.
    EXPECT_EQ(record.at("result_cents"), 89950);
    // Newest year first, and only years with bookings: the current year 2026 is absent.
    EXPECT_EQ(record.at("available_years"), (json::array{2025, 2024}));
}

TEST_F(YearEndApi, YearValuesAreChecked) {
    const std::string invalid = "Bitte ein gültiges Geschäftsjahr angeben.";
    const std::string out_of_range = "Das Geschäftsjahr liegt außerhalb des zulässigen Bereichs.";
    EXPECT_EQ(closing_error("?year=abc"), invalid);
    EXPECT_EQ(closing_error("?year=2025.5"), invalid);
    EXPECT_EQ(closing_error("?year=1999"), out_of_range);
    EXPECT_EQ(closing_error("?year=2028"), out_of_range);
    // Too large for a 64-bit integer, yet still a whole number, so the answer has to be the range
    // message and not the one for invalid input.
    EXPECT_EQ(closing_error("?year=99999999999999999999999"), out_of_range);
    EXPECT_EQ(closing("+2025+").at("year"), 2025);  // " 2025 " after form decoding
    EXPECT_EQ(closing("2027").at("document_status"), "draft");
    EXPECT_EQ(server.get("/api/annual-closing.pdf?year=abc", cookie).json().at("error").as_string(),
              invalid);

    const std::string finalize = "/api/annual-closing/finalize";
    EXPECT_EQ(post_error(finalize, {{"year", "abc"}, {"confirmed", true}}), invalid);
    EXPECT_EQ(post_error(finalize, {{"year", 2025.5}, {"confirmed", true}}), invalid);
    EXPECT_EQ(post_error(finalize, {{"year", 1999}, {"confirmed", true}}), out_of_range);
    EXPECT_EQ(post_error(finalize, {{"year", "2027"}, {"confirmed", true}}),
              "Ein zukünftiges Geschäftsjahr kann nicht abgeschlossen werden.");
    // A draft for 2028 is already out of range, but finalizing answers with the future-year
    // message even for 2100.
    EXPECT_EQ(post_error(finalize, {{"year", 2100}, {"confirmed", true}}),
              "Ein zukünftiges Geschäftsjahr kann nicht abgeschlossen werden.");
    // None of the refusals above may leave a row behind.
    EXPECT_EQ(closing_rows(), 0);

    for (const char* path : {"/api/annual-closing", "/api/annual-closing.pdf"}) {
        EXPECT_EQ(server.get(path).status, 401) << path;
    }
    // Sent without a cookie; the body is otherwise valid, so the 401 comes from the missing login
    // alone.
    EXPECT_EQ(server.post(finalize, json::object{{"year", 2025}, {"confirmed", true}}).status, 401);
}

TEST_F(YearEndApi, FinalizationRefusalsStoreNothing) {
    const std::string finalize = "/api/annual-closing/finalize";
    book_two_years();
    EXPECT_EQ(post_error(finalize, {{"year", 2025}}),
              "Bitte das endgültige Sperren des Geschäftsjahres ausdrücklich bestätigen.");
    // Only the JSON value true confirms; a non-empty string does not.
    EXPECT_EQ(post_error(finalize, {{"year", 2025}, {"confirmed", "ja"}}),
              "Bitte das endgültige Sperren des Geschäftsjahres ausdrücklich bestätigen.");
    EXPECT_EQ(post_error(finalize, {{"year", 2023}, {"confirmed", true}}),
              "Das Geschäftsjahr 2023 enthält noch keine Buchungen und kann nicht abgeschlossen "
              "werden.");

    // A one-sided line written behind the application's back leaves 2022 unbalanced.
    post_ok("/api/invoices", invoice("incoming", "2022-05-01", "10", "E-2022"));
    // The SELECT finds the one entry of that date and adds a debit line of 500 cents to it. Debit
    // then exceeds credit by 500 in a year that was balanced before.
    database().exec(
        "INSERT INTO journal_lines (journal_entry_id, account_code, debit_cents, credit_cents, "
        "description) SELECT id, '1200', 500, 0, 'Soll' FROM journal_entries "
        "WHERE entry_date = '2022-05-01'");
    EXPECT_EQ(closing("2022").at("is_balanced"), false);
    EXPECT_EQ(post_error(finalize, {{"year", 2022}, {"confirmed", true}}),
              "Der Jahresabschluss kann erst abgeschlossen werden, wenn Soll und Haben "
              "ausgeglichen sind.");

    // A finalizing user that no longer exists.
    const YearEndStore store(server.repository());
    // Calls the store directly, since a request with the cookie always acts for the existing
    // owner. The year 2025 has balanced bookings, so the unknown user is what stands in the way.
    EXPECT_THROW((void)store.finalize_annual_closing({2025}, "kein-benutzer"), AuthenticationError);
    EXPECT_EQ(closing_rows(), 0);
}

TEST_F(YearEndApi, FinalizedYearIsFrozenAndLocked) {
    book_two_years();
    // Read before finalizing, so that the frozen figures can be compared with what the draft
    // showed.
    const json::object draft = closing("2025");
    const json::object finalized = finalize(2025);
    EXPECT_EQ(finalized.at("document_status"), "finalized");
    EXPECT_EQ(finalized.at("is_period_locked"), true);
    EXPECT_EQ(finalized.at("finalized_at"), CLOSING_TIME);
    EXPECT_EQ(finalized.at("finalized_by_name"), "Erika Muster");
    EXPECT_EQ(finalized.at("accounts"), draft.at("accounts"));
    EXPECT_EQ(finalized.at("result_cents"), draft.at("result_cents"));

    // The checksum is the SHA-256 of the stored text, which carries an empty checksum member.
    const std::string stored = stored_snapshot(2025);
    EXPECT_EQ(finalized.at("snapshot_sha256").as_string(), sha256_hex(stored));
    // A hash cannot be part of the text it is computed from. The member is empty in the stored
    // text and filled in the answer.
    EXPECT_NE(stored.find(R"("snapshot_sha256":"")"), std::string::npos);
    // Parsing and writing again must give the same bytes, which shows that the text is stored
    // compact and with sorted keys.
    EXPECT_EQ(stored, write_json_compact_sorted(*parse_json_text(stored)));

    // Finalizing again answers with the stored record and writes nothing.
    server.clock().advance(std::chrono::hours(5));
    const json::object again = finalize("2025");
    EXPECT_EQ(write_json(again), write_json(finalized));
    EXPECT_EQ(closing_rows(), 1);
    EXPECT_EQ(stored_snapshot(2025), stored);

    // Bookings dated in 2025 are refused, 2026 is open.
    EXPECT_EQ(post_error("/api/invoices", invoice("outgoing", "2025-12-31", "10")), LOCKED_2025);
    EXPECT_EQ(post_error("/api/invoices/preview", invoice("incoming", "2025-01-01", "10", "E-9")),
              LOCKED_2025);
    const json::object january = post_ok("/api/invoices", invoice("outgoing", "2026-01-01", "10"));
    // The invoice itself lies in the open year 2026; the payment date alone falls into the closed
    // one. The lock therefore has to check the date of each booking, not that of the invoice.
    EXPECT_EQ(post_error("/api/invoices/" + std::string(january.at("id").as_string()) + "/pay",
                         {{"payment_date", "2025-12-31"}, {"payment_account_code", "1200"}}),
              LOCKED_2025);

    // A later booking in the still open 2024 changes the 2026 draft's cumulative balances, not
    // the stored 2025 snapshot.
    post_ok("/api/invoices", invoice("incoming", "2024-07-01", "40", "E-2024"));
    database().exec("UPDATE users SET first_name = 'Erika', last_name = 'Neumann'");
    const json::object reread = closing("2025");
    EXPECT_EQ(reread.at("accounts"), finalized.at("accounts"));
    // The finalizing user's name is read from the user table, not from the snapshot.
    EXPECT_EQ(reread.at("finalized_by_name"), "Erika Neumann");
    EXPECT_EQ(reread.at("snapshot_sha256"), finalized.at("snapshot_sha256"));
    EXPECT_EQ(stored_snapshot(2025), stored);
    bool saw_2024_booking = false;
    const json::object next_year = closing("2026");
    for (const json::value& row : next_year.at("accounts").as_array()) {
        // The 2026 draft has no expense of its own on 4930; the sum is 100,50 from 2025 plus 40
        // from 2024, in cents. The flag stays false if the account is missing altogether.
        if (row.at("code") == "4930") saw_2024_booking = row.at("debit_cents") == 10050 + 4000;
    }
    EXPECT_TRUE(saw_2024_booking);
}

TEST_F(YearEndApi, DamagedSnapshotKeepsTheLock) {
    book_two_years();
    finalize(2025);
    // Damage done behind the application's back, past the guard of finalized years.
    database().exec("DROP TRIGGER guard_annual_closings_update");
    // The closing brace is left out, so the stored text no longer parses as JSON.
    database().exec(
        "UPDATE annual_closings SET snapshot_json = '{\"year\": 2025' "
        "WHERE fiscal_year = 2025");
    const std::string damaged = "Der gespeicherte Jahresabschluss 2025 ist beschädigt.";
    EXPECT_EQ(closing_error("?year=2025"), damaged);
    EXPECT_EQ(
        server.get("/api/annual-closing.pdf?year=2025", cookie).json().at("error").as_string(),
        damaged);
    // Finalizing again must not repair or replace the damaged record; it reports the damage like
    // the two reads above.
    EXPECT_EQ(post_error("/api/annual-closing/finalize", {{"year", 2025}, {"confirmed", true}}),
              damaged);
    // The lock holds although the snapshot cannot be read, so it must not depend on parsing that
    // text.
    EXPECT_EQ(post_error("/api/invoices", invoice("outgoing", "2025-12-31", "10")), LOCKED_2025);
    EXPECT_EQ(closing_rows(), 1);
}

TEST_F(YearEndApi, ConcurrentFinalizationsStoreOneRow) {
    book_two_years();
    constexpr int CLIENTS = 8;
    // Sized before the threads start: each one writes only its own element, so no mutex is needed
    // and the vector never reallocates.
    std::vector<HttpResult> answers(CLIENTS);
    std::vector<std::thread> clients;
    for (int i = 0; i < CLIENTS; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run. The rest is captured by reference and outlives them thanks to the join below.
        clients.emplace_back([&, i] {
            answers[static_cast<std::size_t>(i)] =
                server.post("/api/annual-closing/finalize",
                            json::object{{"year", 2025}, {"confirmed", true}}, cookie);
        });
    }
    // All threads are joined before the first ASSERT. An early return with a joinable thread would
    // end the whole test program.
    for (std::thread& client : clients) client.join();
    for (const HttpResult& answer : answers) {
        // Requests that lose the race also get 201, with the stored record and so the same
        // checksum.
        ASSERT_EQ(answer.status, 201) << answer.body;
        EXPECT_EQ(answer.json().at("snapshot_sha256"), answers[0].json().at("snapshot_sha256"));
    }
    EXPECT_EQ(closing_rows(), 1);
}

TEST_F(YearEndApi, PdfDownloadOfDraftAndFinalizedYear) {
    book_two_years();
    const HttpResult draft = server.get("/api/annual-closing.pdf?year=2025", cookie);
    ASSERT_EQ(draft.status, 200) << draft.body;
    EXPECT_EQ(draft.header("Content-Type"), "application/pdf");
    EXPECT_EQ(draft.header("Content-Disposition"),
              "attachment; filename=\"Jahresabschlussentwurf-2025.pdf\"");
    EXPECT_EQ(draft.header("Cache-Control"), "private, no-store");
    const pdf::testing::ReadPdf draft_pdf = pdf::testing::read_pdf(draft.body);
    // ASSERT, because the page is accessed by index right after it.
    ASSERT_EQ(draft_pdf.pages.size(), 2u);
    // The three amounts are revenue, expense and result: 1.000,00 - 100,50 = 899,50.
    EXPECT_TRUE(pdf::testing::appear_in_order(
        draft_pdf.pages[0].text,
        {"Jahresabschlussentwurf", "Muster Bau GmbH | Geschaeftsjahr 2025 | Erstellt am 10.01.2026",
         "Erika Muster | Hauptstraße 5, 10115 Berlin", "1.000,00 EUR", "100,50 EUR", "899,50 EUR",
         "Entwurf - nicht festgestellt | Seite 1"}));

    // The same bookings are now finalized, so the changed file name, title and footer come from
    // the status alone.
    finalize(2025);
    const HttpResult finalized = server.get("/api/annual-closing.pdf?year=2025", cookie);
    ASSERT_EQ(finalized.status, 200);
    EXPECT_EQ(finalized.header("Content-Disposition"),
              "attachment; filename=\"Jahresabschluss-2025.pdf\"");
    const pdf::testing::ReadPdf finalized_pdf = pdf::testing::read_pdf(finalized.body);
    EXPECT_EQ(finalized_pdf.title, "Jahresabschluss 2025");
    EXPECT_TRUE(pdf::testing::appear_in_order(
        finalized_pdf.pages[1].text,
        {"Summen- und Saldenliste zum 31.12.", "1200", "Bank",
         "Systemintern abgeschlossen - nicht automatisch festgestellt | Seite 2"}));
}

}  // namespace
}  // namespace kontavia::testing
