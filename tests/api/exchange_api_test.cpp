/*
 * Exercises the import and export of invoices through the HTTP routes of a running test server. An
 * import takes two steps: a list goes to the preview as Base64, the preview answers with one
 * payload per row, and these payloads go back to the commit, which checks each row again and posts
 * or skips it. The tests compare both answers with each other and with the rows in the database.
 * The export tests go the other way, from posted invoices to a CSV and a PDF that are read back
 * and compared with the amounts expected.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/json.hpp>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "api/bookkeeping_test_support.h"
#include "kontavia/core/base64.h"
#include "support/csv_reader.h"
#include "unit/pdf_test_reader.h"

namespace kontavia::testing {
namespace {

namespace json = boost::json;

// The commit's wording for a duplicate. The preview words the same finding differently ("Diese
// Rechnung ist bereits vorhanden."), so this constant fits results of the commit only.
constexpr const char* DUPLICATE_POSTING =
    "Diese Rechnungsnummer wurde für den Geschäftspartner bereits gebucht.";

// The content is always encoded here, so a body from this helper carries well-formed Base64. A
// test that needs a broken transfer has to replace "content_base64" afterwards.
json::object import_body(const std::string& filename, const std::string& content,
                         json::object defaults = {}) {
    return {{"filename", filename},
            {"content_base64", encode_base64(content)},
            {"defaults", std::move(defaults)}};
}

// A CSV list of incoming invoices "ER-1" … "ER-<count>" of Lieferant AG at 100,00 net.
std::string incoming_list(int count, const std::string& date = "05.03.2025") {
    // Only the invoice number differs between the rows: each is 100,00 net plus 19,00 tax, 119,00
    // gross. The account 4930 stands in the row itself, so the lists need no defaults to become
    // ready.
    std::string csv = "Typ;Rechnungsnummer;Datum;Lieferant;Netto;USt;Konto\r\n";
    for (int i = 1; i <= count; ++i) {
        csv +=
            "Eingang;ER-" + std::to_string(i) + ";" + date + ";Lieferant AG;100,00;19 %;4930\r\n";
    }
    return csv;
}

// The member names of `object` in the order the answer holds them.
std::vector<std::string> member_names(const json::object& object) {
    // Boost.JSON keeps members in insertion order but compares objects without regard to it.
    // Comparing whole objects would therefore not notice a changed order; comparing these lists of
    // names does.
    std::vector<std::string> names;
    for (const auto& member : object) names.emplace_back(member.key());
    return names;
}

class ExchangeApi : public BookkeepingApiTest {
  protected:
    json::object preview(const json::object& body, int status = 200) {
        return expect_post("/api/data-import/preview", body, status).as_object();
    }
    json::object commit(const json::array& rows) {
        return expect_post("/api/data-import/commit", {{"rows", rows}}).as_object();
    }
    // The payloads of a preview's rows, as the front-end sends them back.
    static json::array payloads(const json::object& previewed) {
        // Rows are taken whatever their status, duplicates and invalid ones included. That lets a
        // test send the commit rows the preview has already objected to.
        json::array rows;
        for (const auto& row : previewed.at("rows").as_array()) {
            rows.push_back(row.at("payload"));
        }
        return rows;
    }
};

// The three rows cover the three outcomes of account selection: RE-1 has no type, RE-2 is incoming
// and takes the default account, RE-3 is outgoing and has no default to take.
TEST_F(ExchangeApi, PreviewChecksEveryRowAndStoresNothing) {
    const std::string csv =
        "Rechnungsnummer;Datum;Kunde;Brutto;Steuersatz;Art\n"
        "RE-1;15.01.2024;Müller GmbH;119,00;19 %;\n"
        "RE-2;16.01.2024;Meyer KG;107,00;7 %;Eingang\n"
        "RE-3;17.01.2024;Meyer KG;50,00;19 %;Ausgang\n";
    // Only the incoming side gets a default account. RE-2 must use 4930, while RE-3 must not
    // borrow it, although neither row names an account.
    const json::object previewed =
        preview(import_body("Rechnungen.csv", csv, {{"incoming_account_code", "4930"}}));
    EXPECT_EQ(previewed.at("filename"), "Rechnungen.csv");
    EXPECT_EQ(previewed.at("source_format"), "CSV");
    // "utf-8-sig" is Python's name for UTF-8 with an optional byte order mark; it is reported here
    // for a list without one.
    EXPECT_EQ(previewed.at("extraction_status"), "utf-8-sig; Trennzeichen ';'");
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments. The counts add up: 2 ready, 0 duplicate and 1 invalid make 3.
    EXPECT_EQ(
        previewed.at("summary"),
        (json::object{
            {"total_count", 3}, {"ready_count", 2}, {"duplicate_count", 0}, {"invalid_count", 1}}));
    // Every column of the list that became a field, from left to right.
    EXPECT_EQ(previewed.at("columns"),
              (json::array{
                  json::object{{"column", "Rechnungsnummer"}, {"field", "invoice_number"},
                               {"label", "Rechnungsnummer"}},
                  json::object{{"column", "Datum"}, {"field", "invoice_date"},
                               {"label", "Rechnungsdatum"}},
                  json::object{{"column", "Kunde"}, {"field", "partner_name"},
                               {"label", "Kunde bzw. Lieferant"}},
                  json::object{{"column", "Brutto"}, {"field", "gross_amount"},
                               {"label", "Bruttobetrag"}},
                  json::object{{"column", "Steuersatz"}, {"field", "tax_rate"},
                               {"label", "Steuersatz"}},
                  json::object{{"column", "Art"}, {"field", "invoice_type"},
                               {"label", "Rechnungsart"}}}));

    const json::array& rows = previewed.at("rows").as_array();
    ASSERT_EQ(rows.size(), 3u);
    // No type: invalid, and no account taken from the defaults.
    EXPECT_EQ(rows[0].at("status"), "invalid");
    EXPECT_EQ(rows[0].at("errors"), json::array{"Rechnungstyp fehlt oder wurde nicht erkannt."});
    EXPECT_EQ(rows[0].at("warnings"),
              json::array{"Nettobetrag wurde aus dem Bruttobetrag berechnet."});
    // 119,00 gross at 19 % is 119,00 / 1,19 = 100,00 net. The payload writes the amount with a
    // point, whereas the list had a comma.
    EXPECT_EQ(rows[0].at("payload").at("net_amount"), "100.00");
    // For the invalid row the member is missing altogether, not set to false.
    EXPECT_FALSE(rows[0].at("payload").as_object().contains("preserve_invoice_number"));

    const json::object& ready = rows[1].as_object();
    EXPECT_EQ(ready.at("status"), "ready");
    // RE-2 gives 107,00 gross at 7 %, so 107,00 / 1,07 = 100,00 net and 7,00 tax, all held in
    // cents.
    EXPECT_EQ(ready.at("net_cents"), 10000);
    EXPECT_EQ(ready.at("tax_cents"), 700);
    EXPECT_EQ(ready.at("gross_cents"), 10700);
    EXPECT_EQ(ready.at("tax_rate"), 7);
    EXPECT_EQ(ready.at("counter_account_code"), "4930");
    const json::object& payload = ready.at("payload").as_object();
    EXPECT_EQ(payload.at("preserve_invoice_number"), true);
    EXPECT_EQ(payload.at("small_business"), false);
    // The id depends on the signed-in user and is not fixed by this test, so it is only required
    // not to be empty.
    EXPECT_FALSE(payload.at("created_by_user_id").as_string().empty());
    EXPECT_EQ(payload.at("invoice_date"), "2024-01-16");

    using Names = std::vector<std::string>;
    EXPECT_EQ(member_names(previewed),
              (Names{"filename", "source_format", "extraction_status", "rows", "summary",
                     "columns"}));
    // An invalid row ends with its status. Cents, rate and account follow only on the ready row,
    // and at("net_cents") on an invalid one would throw.
    EXPECT_EQ(member_names(rows[0].as_object()),
              (Names{"row_number", "payload", "errors", "warnings", "status"}));
    EXPECT_EQ(member_names(ready),
              (Names{"row_number", "payload", "errors", "warnings", "status", "net_cents",
                     "tax_cents", "gross_cents", "tax_rate", "counter_account_code"}));
    EXPECT_EQ(member_names(payload),
              (Names{"invoice_type", "invoice_number", "invoice_date", "partner_name",
                     "net_amount", "tax_rate", "counter_account_code", "description",
                     "preserve_invoice_number", "small_business", "created_by_user_id"}));

    // Outgoing without an outgoing default account: the revenue account of the row's rate.
    EXPECT_EQ(rows[2].at("status"), "ready");
    // The last warning is compared because others may stand before it: RE-3 also gives only a
    // gross amount, which earned RE-1 a warning about the calculated net.
    EXPECT_EQ(rows[2].at("warnings").as_array().back(),
              "Gegenkonto 8400 wurde aus Rechnungsart und Steuersatz bestimmt.");
    EXPECT_EQ(rows[2].at("counter_account_code"), "8400");

    // Partners are counted too, since looking up "Müller GmbH" or "Meyer KG" for the preview must
    // not create them. The table name is printed on failure to show which count was off.
    for (const char* table : {"invoices", "partners", "journal_entries"}) {
        EXPECT_EQ(count_rows(table), 0) << table;
    }
}

TEST_F(ExchangeApi, ReimportIsDuplicateInThePreviewAndSkippedByTheCommit) {
    const std::string csv = incoming_list(3);
    const json::object first = preview(import_body("liste.csv", csv));
    const json::object imported = commit(payloads(first));
    EXPECT_EQ(imported.at("imported_count"), 3);
    EXPECT_EQ(imported.at("skipped_count"), 0);
    // The reference stays valid because it points into the named object above. Chained onto the
    // temporary that commit() returns, it would dangle after this statement.
    const json::object& result = imported.at("results").as_array()[0].as_object();
    // Row numbers in the commit's results start at 1, counted by position in the rows sent, so
    // index 0 is row 1.
    EXPECT_EQ(result.at("row_number"), 1);
    EXPECT_EQ(result.at("status"), "imported");
    EXPECT_EQ(result.at("invoice_number"), "ER-1");
    EXPECT_EQ(member_names(imported),
              (std::vector<std::string>{"imported_count", "skipped_count", "results"}));
    EXPECT_EQ(member_names(result),
              (std::vector<std::string>{"row_number", "status", "invoice_id", "invoice_number"}));
    EXPECT_EQ(count_rows("invoices"), 3);
    // All three rows name the same supplier: the partner is created once and then found again for
    // the other two.
    EXPECT_EQ(count_rows("partners"), 1);

    // The partner name is compared with ASCII case ignored.
    std::string shouting = csv;
    // find() stops at the first hit, so only ER-1 is respelled; 12 is the length of "Lieferant
    // AG". The expected count of 3 duplicates thus covers a changed spelling as well as unchanged
    // ones.
    shouting.replace(shouting.find("Lieferant AG"), 12, "LIEFERANT AG");
    // The upper-case extension must be recognised as CSV too.
    const json::object again = preview(import_body("LISTE.CSV", shouting));
    EXPECT_EQ(again.at("summary").at("duplicate_count"), 3);
    for (const auto& row : again.at("rows").as_array()) {
        EXPECT_EQ(row.at("status"), "duplicate");
        EXPECT_EQ(row.at("errors"), json::array{"Diese Rechnung ist bereits vorhanden."});
    }

    // The preview marks all three rows as duplicates, yet payloads() passes them on. The commit
    // must find the duplicates itself, and it skips them one by one instead of refusing the whole
    // request.
    const json::object repeated = commit(payloads(preview(import_body("liste.csv", csv))));
    EXPECT_EQ(repeated.at("imported_count"), 0);
    EXPECT_EQ(repeated.at("skipped_count"), 3);
    for (const auto& row : repeated.at("results").as_array()) {
        EXPECT_EQ(row.at("status"), "skipped");
        EXPECT_EQ(row.at("error"), DUPLICATE_POSTING);
        // A skipped row created nothing, so its result has an error in place of the invoice's id
        // and number.
        EXPECT_EQ(member_names(row.as_object()),
                  (std::vector<std::string>{"row_number", "status", "error"}));
    }
    EXPECT_EQ(count_rows("invoices"), 3);
}

// Sets up one row of each outcome: ER-1 must be "duplicate" and then "skipped", ER-2 must be
// "ready" and then "imported". A preview that compared names more loosely or more strictly than
// the commit would break one of the pairs.
TEST_F(ExchangeApi, PreviewCallsDuplicateExactlyWhatTheCommitRefusesAsDuplicate) {
    // Both ask whether an invoice of the number exists under the name the posting books: the
    // stored partner's name (found with ASCII case ignored), not the spelling of the row.
    const json::object first = commit(payloads(preview(import_body("liste.csv", incoming_list(2)))));
    ASSERT_EQ(first.at("imported_count"), 2);
    // ER-2 stays under an older spelling than its partner's name has now, as a file written
    // before the guards of posted invoices may hold it.
    exec_sql("DROP TRIGGER guard_invoices_update; "
             "UPDATE invoices SET partner_name = 'LIEFERANT AG' WHERE invoice_number = 'ER-2'");

    std::string csv = incoming_list(2);
    // Again only the first row, ER-1, is respelled. Its lower-case name leads to the partner
    // "Lieferant AG", under which ER-1 is booked. ER-2 leads to the same partner, but the stored
    // ER-2 now says "LIEFERANT AG", which is not an exact match.
    csv.replace(csv.find("Lieferant AG"), 12, "lieferant ag");
    const json::object again = preview(import_body("liste.csv", csv));
    const json::array& rows = again.at("rows").as_array();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("status"), "duplicate");  // ER-1 is booked as "Lieferant AG"
    EXPECT_EQ(rows[1].at("status"), "ready");      // ER-2 would be booked as "Lieferant AG"

    const json::object committed = commit(payloads(again));
    const json::array& results = committed.at("results").as_array();
    EXPECT_EQ(results[0].at("status"), "skipped");
    EXPECT_EQ(results[0].at("error"), DUPLICATE_POSTING);
    EXPECT_EQ(results[1].at("status"), "imported");
    // A WHERE clause can ride along in the argument. It is needed here because two invoices are
    // now numbered ER-2, and only the new one carries the partner's current name.
    EXPECT_EQ(count_rows("invoices WHERE invoice_number = 'ER-2' AND partner_name = 'Lieferant AG'"),
              1);
}

TEST_F(ExchangeApi, CommitSkipsOnlyTheRowsThatFail) {
    // Writing the closing directly locks 2024 without running the closing route; the rows of the
    // list are dated 2025 and stay open.
    exec_sql(
        "INSERT INTO annual_closings (fiscal_year, snapshot_json, snapshot_sha256, finalized_at) "
        "VALUES (2024, '{}', '', '2025-01-10T08:00:00+00:00')");
    json::array rows = payloads(preview(import_body("liste.csv", incoming_list(2))));
    // The altered rows are copies, taken before anything is inserted. Inserting into the array
    // shifts its elements and may move its storage, so references into it would not survive.
    json::object locked = rows[0].as_object();
    locked["invoice_number"] = "ER-alt";
    locked["invoice_date"] = "2024-12-30";
    json::object client_flags = rows[1].as_object();
    client_flags["invoice_number"] = "ER-flags";
    client_flags["small_business"] = true;  // the server's profile decides, not the client
    // After the inserts the order is ER-1, ER-alt (locked year), a plain string, ER-2, ER-flags.
    // Failing rows stand between good ones on purpose, to show that the rows after them are still
    // posted.
    rows.insert(rows.begin() + 1, locked);
    rows.insert(rows.begin() + 2, "keine Zeile");
    rows.push_back(client_flags);

    const json::object committed = commit(rows);
    EXPECT_EQ(committed.at("imported_count"), 3);
    // The plain string counts as skipped although its own status is "invalid": 3 imported and 2
    // skipped make the 5 rows sent.
    EXPECT_EQ(committed.at("skipped_count"), 2);
    const json::array& results = committed.at("results").as_array();
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[1].at("status"), "skipped");
    EXPECT_EQ(results[1].at("error"),
              "Das Geschäftsjahr 2024 wurde bereits abgeschlossen. Für diesen Zeitraum sind keine "
              "neuen Buchungen mehr zulässig.");
    EXPECT_EQ(
        results[2],
        (json::object{{"row_number", 3}, {"status", "invalid"}, {"error", "Ungültige Zeile."}}));
    // These positions are ER-1, ER-2 and ER-flags.
    for (const std::size_t imported : {0u, 3u, 4u}) {
        EXPECT_EQ(results[imported].at("status"), "imported") << imported;
    }
    const auto invoices = expect_get("/api/invoices").as_array();
    for (const auto& invoice : invoices) {
        if (invoice.at("invoice_number") == "ER-flags") {
            EXPECT_EQ(invoice.at("tax_cents"), 1900);  // input tax booked: no small business
        }
    }
    EXPECT_EQ(count_rows("invoices"), 3);
}

TEST_F(ExchangeApi, SmallBusinessOutgoingRowsAreShapedToZeroPercentOn8100) {
    // Needs a server of its own, because the small-business setting is given when the owner is set
    // up and the fixture's company does not have it.
    TestServer small_server;
    const std::string owner = small_server.setup_owner("inhaber", {{"small_business", true}});
    // The row asks for 19 % and account 8400, and both must be overruled. At 0 % the gross stays
    // at 100,00, or 10000 cents, instead of 11900.
    const std::string csv =
        "Typ;Rechnungsnummer;Datum;Kunde;Netto;Steuersatz;Konto\n"
        "Ausgang;AR-2025-1;05.03.2025;Kunde AG;100,00;19 %;8400\n";
    const HttpResult answer =
        small_server.post("/api/data-import/preview", import_body("a.csv", csv), owner);
    ASSERT_EQ(answer.status, 200) << answer.body;
    const json::object row = answer.json().at("rows").as_array()[0].as_object();
    EXPECT_EQ(row.at("status"), "ready");
    EXPECT_EQ(row.at("tax_rate"), 0);
    EXPECT_EQ(row.at("counter_account_code"), "8100");
    EXPECT_EQ(row.at("gross_cents"), 10000);
    // The payload has to carry the corrected values as well as the row, since it is the only part
    // that goes back to the commit.
    EXPECT_EQ(row.at("payload").at("tax_rate"), 0);
    EXPECT_EQ(row.at("payload").at("counter_account_code"), "8100");
    EXPECT_EQ(row.at("payload").at("small_business"), true);

    // Committed, the outgoing invoice keeps its imported number and gets its PDF.
    const HttpResult committed = small_server.post(
        "/api/data-import/commit", {{"rows", json::array{row.at("payload")}}}, owner);
    ASSERT_EQ(committed.status, 201) << committed.body;
    const json::object result = committed.json().at("results").as_array()[0].as_object();
    EXPECT_EQ(result.at("invoice_number"), "AR-2025-1");
    const std::string id(result.at("invoice_id").as_string());
    EXPECT_EQ(small_server.get("/api/invoices/" + id + "/pdf", owner).status, 200);
}

TEST_F(ExchangeApi, RefusesBadFilesAndRequestsWithGermanMessages) {
    const std::string list = incoming_list(1);
    // Takes the body by value, so each case changes its own copy. It sets the transferred text
    // directly, which import_body() would have encoded into valid Base64.
    const auto with_content = [](json::object body, std::string base64) {
        body["content_base64"] = std::move(base64);
        return body;
    };
    // import_body() accepts only an object as defaults; null or a list has to be put in
    // afterwards.
    const auto with_defaults = [](json::object body, json::value defaults) {
        body["defaults"] = std::move(defaults);
        return body;
    };
    struct Case {
        std::string name;
        json::object body;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"malformed Base64", with_content(import_body("a.csv", list), "QUJD\nREVG"),
         "Die Importdatei wurde nicht korrekt übertragen."},
        {"Base64 with surrounding blanks",
         with_content(import_body("a.csv", list), " " + encode_base64(list) + "\n"),
         "Die Importdatei wurde nicht korrekt übertragen."},
        {"defaults null", with_defaults(import_body("a.csv", list), nullptr),
         "Die Importvorgaben sind ungültig."},
        {"defaults list", with_defaults(import_body("a.csv", list), json::array{}),
         "Die Importvorgaben sind ungültig."},
        {"default rate", import_body("a.csv", list, {{"tax_rate", "19,5"}}),
         "Der vorgegebene Steuersatz ist ungültig."},
        {"no extension", import_body("liste", list), "Unterstützt werden CSV- und PDF-Listen."},
        {"empty file", import_body("a.csv", ""), "Die Importdatei ist leer oder größer als 10 MB."},
        {"binary named .csv", import_body("a.csv", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11)),
         "Die Importdatei enthält Binärdaten und ist keine CSV-Liste."},
        {"quote never closes", import_body("a.csv", list + "Eingang;\"ER-9;05.03.2025\n"),
         "Die CSV-Datei enthält ein Anführungszeichen, das nicht geschlossen wird (ab Zeile 3)."},
        {"unreadable PDF", import_body("a.pdf", "%PDF-1.4\n1 0 obj kaputt"),
         "Die PDF-Liste konnte nicht gelesen werden."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(post_error("/api/data-import/preview", test.body), test.message);
    }
    // Parentheses make 1001 copies of an empty object, one more than the limit. That 1000 rows are
    // still accepted is shown by the test of the commit groups below.
    json::array too_many(1001, json::object{});
    for (const json::value& rows :
         {json::value(json::array{}), json::value(too_many), json::value("alles")}) {
        EXPECT_EQ(post_error("/api/data-import/commit", {{"rows", rows}}),
                  "Bitte zwischen 1 und 1000 geprüfte Rechnungen übergeben.");
    }
    // A request without "rows" gets the same answer as one whose rows are empty, too many or not a
    // list.
    EXPECT_EQ(post_error("/api/data-import/commit", {}),
              "Bitte zwischen 1 und 1000 geprüfte Rechnungen übergeben.");
    EXPECT_EQ(count_rows("invoices"), 0);
    // Sent without a cookie, a valid list is refused for the missing login.
    EXPECT_EQ(server.post("/api/data-import/preview", import_body("a.csv", list)).status, 401);
}

TEST_F(ExchangeApi, CommitPostsInGroupsThatOthersSeeWhileItRuns) {
    // While the commit still runs, another connection must already see some of its rows: the
    // rows are committed in groups of about 50 ms, so the write lock is free between groups and
    // other postings can get in. (Whether a waiting posting wins the lock in one of those gaps
    // depends on the machine's load, so the test looks at what is committed, not at who wins.)
    constexpr int ROWS = 1000;
    const json::array rows = payloads(preview(import_body("liste.csv", incoming_list(ROWS))));
    std::atomic<bool> committed{false};
    // A jthread joins on every way out of the test, a failed expectation included.
    std::jthread importer([&] {
        EXPECT_EQ(server.post("/api/data-import/commit", {{"rows", rows}}, cookie).status, 201);
        committed = true;
    });
    std::int64_t seen_while_running = 0;
    while (!committed) {
        const std::int64_t count = count_rows("invoices");
        // Both conditions rule out a false success: the flag is read again in case the commit
        // ended during the count, and a count of ROWS may be the finished import whose answer has
        // not arrived yet.
        if (!committed && count > 0 && count < ROWS) seen_while_running = count;
        if (seen_while_running > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Waits for the import to end, as the loop may have stopped early; otherwise the final count
    // of ROWS + 1 could be read too soon.
    importer.join();
    EXPECT_GT(seen_while_running, 0) << "no row was visible before the whole import had ended";
    post_invoice(incoming_invoice("DANACH", "Anderer Lieferant"));
    EXPECT_EQ(count_rows("invoices"), ROWS + 1);
}

TEST_F(ExchangeApi, ExportsTheStoredValuesAsCsvAndPdf) {
    // The text holds a semicolon, a line break and quotes, each of which forces quoting in the
    // CSV. The amount tests rounding: 19 % of 1234,56 is 234,5664, stored as 234,57, which gives
    // 1469,13 gross.
    post_invoice(with(incoming_invoice("ER-1", "Müller & Söhne <Nord>", "1234,56"), "description",
                      "Wartung; Zeile 1\nZeile 2 mit \"Zitat\""));
    const auto outgoing = post_invoice(outgoing_invoice("2025-03-06", "50", "Kunde AG"));
    // 50,00 net is 59,50 gross; after paying 20,00 the invoice is "Teilbezahlt" with 39,50 open.
    pay(std::string(outgoing.at("id").as_string()), {{"payment_date", "2025-03-07"},
                                                     {"payment_account_code", "1200"},
                                                     {"payment_amount", "20"}});

    const HttpResult csv = server.get("/api/data-export.csv", cookie);
    ASSERT_EQ(csv.status, 200) << csv.body;
    EXPECT_EQ(csv.header("content-type"), "text/csv; charset=utf-8");
    // The name carries the server's test date, not a date of the exported invoices, which are from
    // March.
    EXPECT_EQ(csv.header("content-disposition"),
              "attachment; filename=\"Rechnungsexport-2025-01-15.csv\"");
    const auto rows = python_csv_rows(csv.body);
    // A header and two invoices. The line break inside the description must not count as a new
    // row.
    ASSERT_EQ(rows.size(), 3u);
    const std::string number(outgoing.at("invoice_number").as_string());
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{"Ausgangsrechnung", number, "2025-03-06", "Kunde AG",
                                        "K-0001", "", "8400", "50,00", "19", "9,50", "59,50",
                                        "Teilbezahlt", "39,50", "Leistung gemäß Vereinbarung"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{
                           "Eingangsrechnung", "ER-1", "2025-03-05", "Müller & Söhne <Nord>",
                           "L-0001", "", "4930", "1234,56", "19", "234,57", "1469,13", "Offen",
                           "1469,13", "Wartung; Zeile 1\nZeile 2 mit \"Zitat\""}));

    const auto incoming_only =
        python_csv_rows(server.get("/api/data-export.csv?invoice_type=incoming", cookie).body);
    ASSERT_EQ(incoming_only.size(), 2u);
    EXPECT_EQ(incoming_only[1][1], "ER-1");

    const HttpResult pdf = server.get("/api/data-export.pdf?invoice_type=incoming", cookie);
    ASSERT_EQ(pdf.status, 200) << pdf.body;
    EXPECT_EQ(pdf.header("content-type"), "application/pdf");
    EXPECT_EQ(pdf.header("content-disposition"),
              "attachment; filename=\"Rechnungsexport-2025-01-15.pdf\"");
    const auto read = pdf::testing::read_pdf(pdf.body);
    ASSERT_FALSE(read.pages.empty());
    // The PDF writes amounts for reading, "1.234,56 EUR" with a thousands point, where the CSV has
    // the bare "1234,56". The count of 1 and the missing "Kunde AG" show that the filter applies
    // here too.
    EXPECT_TRUE(pdf::testing::appear_in_order(
        read.pages[0].text, {"Muster Bau GmbH | Eingangsrechnungen | Erstellt am 15.01.2025",
                             "Müller & Söhne <Nord>", "1.234,56 EUR", "Anzahl", "1"}));
    EXPECT_EQ(pdf::testing::occurrences(read.pages[0].text, "Kunde AG"), 0u);

    for (const char* path :
         {"/api/data-export.csv?invoice_type=foo", "/api/data-export.pdf?invoice_type=foo"}) {
        const HttpResult refused = server.get(path, cookie);
        EXPECT_EQ(refused.status, 400) << path;
        EXPECT_EQ(refused.json().at("error"), "Ungültiger Exportumfang.");
    }
}

}  // namespace
}  // namespace kontavia::testing
