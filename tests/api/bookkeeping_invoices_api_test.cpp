/*
 * Exercises invoice posting end to end on a test server: numbering, automatic partners, assignment
 * rules, locked years, document links, PDFs and parallel clients. All tests but one share a
 * fixture that supplies the server, the login cookie and helpers for requests and row counts.
 * Where a posting must fail, several tests also count table rows, because the answer alone cannot
 * show that a half-written posting was undone. Some setups go straight through the store or use
 * SQL to reach states that the invoice routes do not offer, such as an outgoing invoice with a
 * chosen number.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "api/bookkeeping_test_support.h"
#include "kontavia/booking/invoice_request.h"
#include "kontavia/core/json.h"
#include "kontavia/storage/invoicing_store.h"
#include "kontavia/storage/letterhead.h"
#include "unit/pdf_test_reader.h"

namespace kontavia::testing {
namespace {

namespace json = boost::json;

using InvoicePosting = BookkeepingApiTest;

// Stores an invoice with the number exactly as given, the way the import posts.
void store_with_number(TestServer& server, json::object payload, const std::string& number) {
    payload["invoice_number"] = number;
    // Goes through the store and not the route, since the route replaces the number sent with an
    // outgoing invoice and a case such as 05-03-2025-X could not be set up with it.
    InvoicingStore(server.repository()).post_invoice(read_invoice_request(payload, {}, true));
}

// The next number is the largest sequence among the outgoing invoices whose number starts with the
// date, plus one, written with at least four digits. Each case stores its numbers, asks for the
// proposal and then posts, so both routes are held to the same rule.
TEST_F(InvoicePosting, OutgoingNumbersFollowTheLargestStoredSequenceOfTheDate) {
    struct Case {
        std::vector<std::string> outgoing_numbers;
        std::vector<std::string> incoming_numbers;
        std::string expected;
    };
    // 0001 and 0009 give 0010, because gaps are not filled and the incoming 0042 does not count.
    // 9999 gives 10000, so four digits are a minimum width and not a limit. 0007-B still counts as
    // 7 and gives 0008, while X has no digits to read and leaves the start at 0001. Numbers of
    // another date or another pattern are passed over.
    const Case cases[] = {
        {{}, {}, "05-03-2025-0001"},
        {{"05-03-2025-0001", "05-03-2025-0009"}, {"05-03-2025-0042"}, "05-03-2025-0010"},
        {{"05-03-2025-9999"}, {}, "05-03-2025-10000"},
        {{"05-03-2025-0007-B", "05-03-2025-A7"}, {}, "05-03-2025-0008"},
        {{"05-03-2025-X"}, {}, "05-03-2025-0001"},
        {{"06-03-2025-0050", "RE-2025-0099"}, {}, "05-03-2025-0001"},
    };
    int partner = 0;
    for (const auto& c : cases) {
        // The cases all use the same date, so a shared server would carry the 0009 of one case
        // into the next. Each case therefore gets an empty server with its own owner.
        TestServer fresh;
        const std::string owner = fresh.setup_owner();
        for (const auto& number : c.outgoing_numbers) {
            store_with_number(fresh,
                              outgoing_invoice("2025-03-05", "10", "K" + std::to_string(++partner)),
                              number);
        }
        for (const auto& number : c.incoming_numbers) {
            store_with_number(fresh, incoming_invoice("x"), number);
        }
        SCOPED_TRACE(c.expected);
        // The proposal has to be read before the posting, which uses the number up. That both
        // agree also shows that asking for a proposal reserves nothing.
        const auto proposal = fresh.get("/api/invoices/next-number?date=2025-03-05", owner);
        EXPECT_EQ(proposal.json().at("invoice_number"), c.expected.c_str());

        // Posting ignores the number the client sent and assigns the same one.
        const auto posted = fresh.post("/api/invoices", outgoing_invoice("2025-03-05"), owner);
        // A fatal check, since the answer holds an invoice number only after a 201. It ends the
        // whole test, so the cases after a failing one do not run.
        ASSERT_EQ(posted.status, 201) << posted.body;
        EXPECT_EQ(posted.json().at("invoice_number"), c.expected.c_str());
    }
}

TEST_F(InvoicePosting, NextNumberRouteReadsTheDateParameter) {
    // Without a date, or with an empty one, the server's clock decides, which stands at 2025-01-15
    // here. 30 February has the right form but is no calendar day, so it is refused and not rolled
    // over into March.
    EXPECT_EQ(expect_get("/api/invoices/next-number").at("invoice_number"), "15-01-2025-0001");
    EXPECT_EQ(expect_get("/api/invoices/next-number?date=").at("invoice_number"),
              "15-01-2025-0001");
    EXPECT_EQ(expect_get("/api/invoices/next-number?date=2025-02-30", 400).at("error"),
              "Das Rechnungsdatum ist ungültig.");
    // Sent without the cookie, so the answer comes from the login check and not from the number
    // logic.
    EXPECT_EQ(server.get("/api/invoices/next-number").status, 401);
}

TEST_F(InvoicePosting, AutomaticSupplierIsReusedWithItsStoredName) {
    // No partner exists beforehand: the first posting creates L-0001 and the second finds it
    // although the name is written in capitals. The stored spelling wins, so a later posting
    // cannot rename the supplier.
    const auto first = post_invoice(incoming_invoice("A-1", "Neu AG"));
    const auto second = post_invoice(incoming_invoice("A-2", "NEU AG"));
    EXPECT_EQ(first.at("partner_number"), "L-0001");
    EXPECT_EQ(first.at("partner_type"), "supplier");
    EXPECT_EQ(second.at("partner_id"), first.at("partner_id"));
    EXPECT_EQ(second.at("partner_name"), "Neu AG");
    EXPECT_EQ(count_rows("partners"), 1);

    // Same supplier (by its stored name) and number again: refused as a duplicate.
    EXPECT_EQ(post_error("/api/invoices", incoming_invoice("A-1", "neu ag"), 409),
              "Diese Rechnungsnummer wurde für den Geschäftspartner bereits gebucht.");
    EXPECT_EQ(count_rows("invoices"), 2);
}

TEST_F(InvoicePosting, PostingWritesInvoiceEntryLinesAndPdf) {
    // The amount uses a decimal comma: 100,00 is 10000 cents net, 19 % adds 1900, and the gross is
    // 11900.
    const auto posted = post_invoice(outgoing_invoice("2025-03-05", "100,00"));
    const std::vector<std::string> leading = {"id", "journal_entry_id", "created_at",
                                              "invoice_type", "invoice_number"};
    std::vector<std::string> keys;
    for (const auto& member : posted) keys.emplace_back(member.key());
    // Compares just the first five keys and their order. A field added in the middle of the answer
    // leaves this check alone, one placed before or among the five breaks it.
    EXPECT_TRUE(std::equal(leading.begin(), leading.end(), keys.begin()));
    EXPECT_EQ(keys.back(), "generated_pdf_filename");
    EXPECT_EQ(posted.at("created_at"), "2025-01-15T10:00:00+00:00");
    EXPECT_EQ(posted.at("partner_number"), "K-0001");
    EXPECT_EQ(posted.at("description"), "Leistung gemäß Vereinbarung");
    EXPECT_EQ(posted.at("generated_pdf_available"), true);
    EXPECT_EQ(posted.at("generated_pdf_filename"), "Rechnung-05-03-2025-0001.pdf");
    // Compared as text, so the order of the lines and of the keys within them counts too. The
    // posting balances: 11900 debit on 1400 against 10000 on 8400 plus 1900 on 1776.
    EXPECT_EQ(write_json(posted.at("lines")),
              R"([{"account_code": "1400", "debit_cents": 11900, "credit_cents": 0, )"
              R"("description": "Forderung aus Lieferung/Leistung", "account_name": )"
              R"("Forderungen aus Lieferungen und Leistungen"}, {"account_code": "8400", )"
              R"("debit_cents": 0, "credit_cents": 10000, "description": )"
              R"("Nettobetrag Ausgangsrechnung", "account_name": "Erlöse 19 %"}, )"
              R"({"account_code": "1776", "debit_cents": 0, "credit_cents": 1900, )"
              R"("description": "Umsatzsteuer 19 %", "account_name": "Umsatzsteuer 19 %"}])");

    const auto journal = expect_get("/api/journal").as_array();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].at("description"), "Ausgangsrechnung \u2013 Muster GmbH");
    EXPECT_EQ(journal[0].at("reference"), "05-03-2025-0001");
    EXPECT_EQ(journal[0].at("entry_kind"), "invoice");

    const auto pdf =
        server.get("/api/invoices/" + std::string(posted.at("id").as_string()) + "/pdf", cookie);
    EXPECT_EQ(pdf.status, 200);
    EXPECT_EQ(pdf.header("Content-Type"), "application/pdf");
    // The name offered for the download must be the one the posting reported as
    // generated_pdf_filename.
    EXPECT_EQ(pdf.header("Content-Disposition"),
              "inline; filename=\"Rechnung-05-03-2025-0001.pdf\"");
    // The PDF carries the creator's letterhead, the booked partner and the default position.
    const auto read = pdf::testing::read_pdf(pdf.body);
    // Fatal, because reading the first page of an empty list would be undefined behaviour.
    ASSERT_FALSE(read.pages.empty());
    EXPECT_TRUE(pdf::testing::appear_in_order(read.pages[0].text,
                                              {"Muster Bau GmbH", "Muster GmbH", "05-03-2025-0001",
                                               "Leistung gemäß Vereinbarung", "119,00 EUR"}));

    // An incoming invoice gets no generated PDF. Its file name is null and not an empty text, and
    // its download gives the same 404 message as an id that does not exist.
    const auto incoming = post_invoice(incoming_invoice("E-1"));
    EXPECT_EQ(incoming.at("description"), "");
    EXPECT_EQ(incoming.at("generated_pdf_available"), false);
    EXPECT_TRUE(incoming.at("generated_pdf_filename").is_null());
    for (const std::string& id : {std::string(incoming.at("id").as_string()), std::string("nix")}) {
        EXPECT_EQ(expect_get("/api/invoices/" + id + "/pdf", 404).at("error"),
                  "Für diese Rechnung wurde kein PDF erzeugt.");
    }
}

TEST_F(InvoicePosting, AssignmentRulesRefuseWrongPartnersAndProjects) {
    const auto supplier =
        expect_post("/api/partners", {{"partner_type", "supplier"}, {"name", "Holz KG"}});
    const auto customer =
        expect_post("/api/partners", {{"partner_type", "customer"}, {"name", "Kunde AG"}});
    // This project belongs to the supplier. Combined with the customer below, both ids exist on
    // their own and only the pairing is wrong.
    const auto foreign_project =
        expect_post("/api/partners/" + std::string(supplier.at("id").as_string()) + "/projects",
                    {{"project_number", "P-1"}, {"name", "Lager"}});
    struct Case {
        json::object payload;
        const char* error;
    };
    const Case cases[] = {
        {with(outgoing_invoice("2025-03-05"), "partner_id", supplier.at("id")),
         "Ausgangsrechnungen können nur Kunden zugeordnet werden."},
        {with(incoming_invoice("E-1"), "partner_id", customer.at("id")),
         "Eingangsrechnungen können nur Lieferanten oder Dienstleistern zugeordnet werden."},
        {with(incoming_invoice("E-1"), "partner_id", "unbekannt"),
         "Der gewählte Geschäftspartner wurde nicht gefunden."},
        {with(with(outgoing_invoice("2025-03-05"), "partner_id", customer.at("id")), "project_id",
              foreign_project.at("id")),
         "Das gewählte Projekt gehört nicht zum Geschäftspartner."},
        {with(incoming_invoice("E-1"), "counter_account_code", "9999"),
         "Das gewählte Gegenkonto existiert nicht."},
        {with(incoming_invoice("E-1"), "document_id", "fehlt"),
         "Der ausgewählte PDF-Beleg wurde nicht gefunden."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Both routes have to give the same message, so a payload that posting would refuse is
        // already refused in the preview.
        EXPECT_EQ(post_error("/api/invoices/preview", c.payload), c.error);
        EXPECT_EQ(post_error("/api/invoices", c.payload), c.error);
    }
    // A preview creates no partner, so a project alone has no partner to belong to.
    EXPECT_EQ(post_error("/api/invoices/preview",
                         with(incoming_invoice("E-1"), "project_id", foreign_project.at("id"))),
              "Ein Projekt kann nur zusammen mit einem Partner gewählt werden.");
    EXPECT_EQ(count_rows("invoices"), 0);
    // These are the two partners created at the top. The cases without a partner_id could have
    // added an automatic supplier, so a third row would mean that a refused posting left something
    // behind.
    EXPECT_EQ(count_rows("partners"), 2);
}

TEST_F(InvoicePosting, PreviewShowsTheProposalAndWritesNothing) {
    // The helper is told to expect 200, as a preview creates nothing; a posting answers with 201.
    const auto preview =
        expect_post("/api/invoices/preview", outgoing_invoice("2025-03-05"), 200).as_object();
    EXPECT_EQ(preview.at("invoice_number"), "05-03-2025-0001");
    EXPECT_EQ(preview.at("gross_cents"), 11900);
    // The customer would be created only on posting, so the preview has no id to show.
    EXPECT_TRUE(preview.at("partner_id").is_null());
    EXPECT_EQ(preview.at("lines").at(1).at("account_name"), "Erlöse 19 %");
    EXPECT_EQ(std::prev(preview.end())->key(), "document_filename");
    EXPECT_EQ(count_rows("partners"), 0);
    EXPECT_EQ(count_rows("invoices"), 0);

    // The same badly formed date gives two messages: outgoing invoices answer with the wording of
    // the next-number route, incoming ones ask for an ISO date.
    EXPECT_EQ(post_error("/api/invoices/preview",
                         with(outgoing_invoice("2025-03-05"), "invoice_date", "05.03.2025")),
              "Das Rechnungsdatum ist ungültig.");
    EXPECT_EQ(post_error("/api/invoices/preview",
                         with(incoming_invoice("E-1"), "invoice_date", "05.03.2025")),
              "Das Rechnungsdatum muss ein gültiges ISO-Datum sein.");
}

TEST_F(InvoicePosting, FinalizedYearIsLockedAndTheNextYearIsOpen) {
    // Closes 2024 by writing the row directly, so this test does not depend on the closing routine
    // and its conditions.
    exec_sql(
        "INSERT INTO annual_closings (fiscal_year, snapshot_json, snapshot_sha256, finalized_at) "
        "VALUES (2024, '{}', '', '2025-01-10T08:00:00+00:00')");
    const std::string locked =
        "Das Geschäftsjahr 2024 wurde bereits abgeschlossen. Für diesen Zeitraum sind keine "
        "neuen Buchungen mehr zulässig.";
    // 31 December is the last locked day. Its counterpart is 1 January 2025 below, which must go
    // through.
    for (const auto& payload :
         {outgoing_invoice("2024-12-31"), incoming_invoice("E-1", "Neu AG", "100", "2024-06-01")}) {
        EXPECT_EQ(post_error("/api/invoices/preview", payload), locked);
        EXPECT_EQ(post_error("/api/invoices", payload), locked);
    }
    EXPECT_EQ(count_rows("partners"), 0);  // the automatic partners were rolled back

    const auto open = post_invoice(outgoing_invoice("2025-01-01"));
    EXPECT_EQ(open.at("invoice_number"), "01-01-2025-0001");
    // A payment dated in the locked year is refused whatever the invoice's year.
    EXPECT_EQ(post_error("/api/invoices/" + std::string(open.at("id").as_string()) + "/pay",
                         {{"payment_date", "2024-12-31"}, {"payment_account_code", "1200"}}),
              locked);
}

TEST_F(InvoicePosting, DocumentIsLinkedOnceAndStaysUnlinkedAfterAFailure) {
    exec_sql(
        "INSERT INTO invoice_documents (id, invoice_id, filename, mime_type, content, size_bytes, "
        "sha256, extraction_status, created_at) VALUES "
        "('doc-1', NULL, 'beleg.pdf', 'application/pdf', x'255044462D', 5, 'ab', 'needs_ocr', "
        "'2025-01-15T09:00:00+00:00')");
    // The description is one character over the limit of 2000. The rest of the payload is
    // acceptable, as the second attempt with the same number, partner and document shows.
    const auto failing = with(with(incoming_invoice("E-1", "Fehler GmbH"), "document_id", "doc-1"),
                              "description", json::string(std::string(2001, 'x')));
    EXPECT_EQ(post_error("/api/invoices", failing),
              "Leistungsbeschreibung darf höchstens 2000 Zeichen enthalten.");
    EXPECT_EQ(count_rows("partners"), 0);
    EXPECT_EQ(count_rows("invoices"), 0);
    EXPECT_EQ(count_rows("journal_entries"), 0);
    // The document must still be free, or the retry below would be refused as already assigned.
    EXPECT_EQ(count_rows("invoice_documents WHERE invoice_id IS NULL"), 1);

    // Spaces around the document id are stripped before the lookup, and the answer carries the
    // bare id.
    const auto linked =
        post_invoice(with(incoming_invoice("E-1", "Fehler GmbH"), "document_id", " doc-1 "));
    EXPECT_EQ(linked.at("document_id"), "doc-1");
    EXPECT_EQ(linked.at("document_filename"), "beleg.pdf");
    // E-2 is an unused number, so the refusal comes from the document and not from the duplicate
    // rule for invoice numbers.
    EXPECT_EQ(post_error("/api/invoices", with(incoming_invoice("E-2"), "document_id", "doc-1")),
              "Der PDF-Beleg wurde bereits einer anderen Rechnung zugeordnet.");
    const auto listed = expect_get("/api/invoices").as_array();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].at("document_filename"), "beleg.pdf");
}

TEST_F(InvoicePosting, FailureInTheLastInsertLeavesNothingBehind) {
    exec_sql(
        "INSERT INTO invoice_documents (id, invoice_id, filename, mime_type, content, size_bytes, "
        "sha256, extraction_status, created_at) VALUES "
        "('doc-1', NULL, 'beleg.pdf', 'application/pdf', x'255044462D', 5, 'ab', 'needs_ocr', "
        "'2025-01-15T09:00:00+00:00')");
    // The store refuses the tax line, the last row of the posting: by then the automatic
    // customer, the invoice with its PDF and its parties, the document link, the entry and two
    // lines are written.
    exec_sql(
        "CREATE TRIGGER refuse_tax_line BEFORE INSERT ON journal_lines "
        "WHEN NEW.account_code = '1776' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // In SQLite, RAISE(ABORT) undoes only the failing statement and leaves the transaction open.
    // The rows written before it therefore vanish only if the store rolls back the whole posting.
    const auto payload = with(outgoing_invoice("2025-03-05"), "document_id", "doc-1");
    // The client gets the general text for a 500; the trigger's own message stays inside the
    // server.
    EXPECT_EQ(post_error("/api/invoices", payload, 500), "Interner Serverfehler.");
    for (const char* table :
         {"partners", "invoices", "invoice_parties", "journal_entries", "journal_lines"}) {
        EXPECT_EQ(count_rows(table), 0) << table;
    }
    EXPECT_EQ(count_rows("invoice_documents WHERE invoice_id IS NULL"), 1);

    // Nothing was reserved: the repeated posting gets the first number and the first customer.
    exec_sql("DROP TRIGGER refuse_tax_line");
    const auto posted = post_invoice(payload);
    EXPECT_EQ(posted.at("invoice_number"), "05-03-2025-0001");
    EXPECT_EQ(posted.at("partner_number"), "K-0001");
    EXPECT_EQ(posted.at("document_id"), "doc-1");
}

TEST_F(InvoicePosting, StoredPdfIsReturnedByteForByte) {
    const auto posted = post_invoice(outgoing_invoice("2025-03-05"));
    const std::string id(posted.at("id").as_string());
    // A separate read-only connection fetches the stored bytes without going through the server.
    // It waits up to 5000 milliseconds for a lock.
    SQLite::Database db(server.database_path().string(), SQLite::OPEN_READONLY, 5000);
    SQLite::Statement stored(db, "SELECT generated_pdf_content FROM invoices WHERE id = ?");
    stored.bind(1, id);
    ASSERT_TRUE(stored.executeStep());
    const SQLite::Column content = stored.getColumn(0);
    // Copied with an explicit length, because a PDF may contain zero bytes and a C string would
    // end at the first one.
    const std::string bytes(static_cast<const char*>(content.getBlob()), content.getBytes());
    EXPECT_EQ(server.get("/api/invoices/" + id + "/pdf", cookie).body, bytes);
    EXPECT_EQ(server.get("/api/invoices/" + id + "/pdf").status, 401);
}

TEST_F(InvoicePosting, LetterheadIsTheCreatorsProfileOrNeutral) {
    const std::string owner_id(expect_get("/api/profile").at("id").as_string());
    SQLite::Database db = server.repository().connect();
    const LetterheadData owner = letterhead_data(db, owner_id);
    EXPECT_EQ(owner.company_name, "Muster Bau GmbH");
    EXPECT_EQ(owner.contact_name(), "Erika Muster");
    EXPECT_FALSE(owner.address.empty());
    // A missing id and an unknown one must behave alike: a neutral letterhead and no error.
    for (const char* user_id : {"", "unbekannt"}) {
        SCOPED_TRACE(user_id);
        const LetterheadData neutral = letterhead_data(db, user_id);
        EXPECT_EQ(neutral.company_name, "Ausführendes Unternehmen");
        // Joins the texts so that one comparison covers them all: a single filled field makes the
        // result non-empty.
        EXPECT_EQ(neutral.address + neutral.first_name + neutral.last_name + neutral.vat_id +
                      neutral.logo_filename + neutral.logo_mime_type,
                  "");
        EXPECT_FALSE(neutral.logo_content.has_value());
        EXPECT_FALSE(neutral.small_business);
    }

    // An invoice posted without a creator prints the neutral company name.
    const auto posted =
        InvoicingStore(server.repository())
            .post_invoice(read_invoice_request(outgoing_invoice("2025-03-05"), {}, false));
    // The download still needs a login, although the invoice itself has no creator.
    const auto pdf =
        server.get("/api/invoices/" + std::string(posted.at("id").as_string()) + "/pdf", cookie);
    const auto read = pdf::testing::read_pdf(pdf.body);
    ASSERT_FALSE(read.pages.empty());
    EXPECT_TRUE(pdf::testing::appear_in_order(read.pages[0].text,
                                              {"Ausführendes Unternehmen", "Muster GmbH"}));
}

// Sets up its own server in place of the fixture, because the owner has to be a small business
// from the start.
TEST(InvoicePostingSmallBusiness, OutgoingInvoicesBookOn8100WithoutTax) {
    TestServer server;
    const std::string cookie = server.setup_owner("inhaber", {{"small_business", true}});
    // The payload says small_business false, yet the posting reports true: the owner's setting
    // decides. Without tax the net 10000 is also the gross, and the tax line falls away, which
    // leaves two lines.
    const auto answer = server.post(
        "/api/invoices", with(outgoing_invoice("2025-03-05"), "small_business", false), cookie);
    ASSERT_EQ(answer.status, 201) << answer.body;
    const auto posted = answer.json();
    EXPECT_EQ(posted.at("counter_account_code"), "8100");
    EXPECT_EQ(posted.at("tax_rate"), 0);
    EXPECT_EQ(posted.at("gross_cents"), 10000);
    EXPECT_EQ(posted.at("small_business"), true);
    EXPECT_EQ(posted.at("lines").as_array().size(), 2u);

    // Incoming invoices keep the supplier's VAT and book it as cost.
    const auto incoming = server.post("/api/invoices", incoming_invoice("E-1"), cookie).json();
    // The tax is still recorded as 1900 but gets no share of its own on the debit side: the cost
    // line takes 10000 + 1900 = 11900.
    EXPECT_EQ(incoming.at("tax_cents"), 1900);
    EXPECT_EQ(incoming.at("lines").at(0).at("debit_cents"), 11900);
}

// A number depends on the largest stored sequence, so finding it and inserting the invoice must
// not interleave between clients, or two of them could arrive at the same number. The sixteen
// postings also compete to create the same customer.
TEST_F(InvoicePosting, ConcurrentPostingsOfOneDateGetConsecutiveNumbers) {
    constexpr int CLIENTS = 16;
    std::vector<std::string> numbers(CLIENTS);
    std::vector<int> statuses(CLIENTS);
    std::vector<std::thread> clients;
    for (int client = 0; client < CLIENTS; ++client) {
        // The loop goes on changing client, so it is captured by value. Each thread writes only to
        // its own slot of vectors that were sized beforehand, so no lock is needed.
        clients.emplace_back([&, client] {
            const auto answer =
                server.post("/api/invoices", outgoing_invoice("2025-03-05"), cookie);
            statuses[client] = answer.status;
            if (answer.status == 201) {
                numbers[client] = std::string(answer.json().at("invoice_number").as_string());
            }
        });
    }
    // The results may be read only after all threads have been joined.
    for (auto& client : clients) client.join();

    std::set<std::string> expected;
    // Builds 0001 to 0016: 5 becomes 00, 0 and 5, while 12 becomes 00 and 12. The padding is right
    // for up to 99 clients.
    for (int sequence = 1; sequence <= CLIENTS; ++sequence) {
        expected.insert("05-03-2025-00" + std::string(sequence < 10 ? "0" : "") +
                        std::to_string(sequence));
    }
    EXPECT_EQ(std::set<int>(statuses.begin(), statuses.end()), std::set<int>{201});
    // A number given out twice would leave fewer than sixteen in the set, and a failed client
    // would add an empty text. The order in which the clients were served does not matter.
    EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()), expected);
    EXPECT_EQ(count_rows("partners"), 1);
}

}  // namespace
}  // namespace kontavia::testing
