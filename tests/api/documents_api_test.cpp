/*
 * Exercises the invoice document endpoints through a running test server: upload, download,
 * delete, the paged list and the details entry. PDFs are built in memory, sent as base64 inside
 * JSON, and the answers are compared down to their German error texts. A document starts out
 * unbooked and becomes booked when an invoice or a free booking names its id, which changes what
 * the list shows and whether it may be deleted. Two tests also open the server's SQLite file
 * directly, to check the stored text and the query plans.
 */
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "kontavia/core/base64.h"
#include "kontavia/core/crypto.h"
#include "kontavia/storage/invoice_documents_store.h"
#include "support/test_server.h"
#include "unit/documents_test_pdfs.h"

namespace kontavia {
namespace {

namespace json = boost::json;
using testing::HttpResult;
using testing::TestServer;

// GoogleTest builds a new fixture for each test, so every test starts with its own server and a
// freshly set up owner, and no documents carry over from one test to the next.
class DocumentsApi : public ::testing::Test {
  protected:
    HttpResult upload(const std::string& filename, const std::string& content) {
        return upload_base64(filename, encode_base64(content));
    }
    // Sends the base64 text untouched, so that a test can pass broken or empty encodings; upload()
    // goes through here after encoding real bytes.
    HttpResult upload_base64(const std::string& filename, const std::string& base64) {
        return server.post("/api/invoice-documents",
                           json::object{{"filename", filename}, {"content_base64", base64}},
                           cookie);
    }
    // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a string. After a refused request the code goes on to at("id"), which
    // throws if the key is absent and ends the test there.
    std::string partner(const std::string& type, const std::string& name) {
        const HttpResult answer = server.post(
            "/api/partners", json::object{{"partner_type", type}, {"name", name}}, cookie);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return std::string(answer.json().at("id").as_string());
    }

    TestServer server;
    // Initialised by a call on server, so it must stay declared after it: members are initialised
    // in declaration order.
    std::string cookie = server.setup_owner();
};

// For refused answers only: at() throws when the body has no "error" key.
std::string error_of(const HttpResult& answer) {
    return std::string(answer.json().at("error").as_string());
}

// The customer "Meyer" is a decoy. Its name also occurs in the letterhead "Baustoffe Meyer GmbH",
// yet the supplier with the fuller name has to be suggested.
TEST_F(DocumentsApi, UploadExtractsTextAndSuggestsABooking) {
    const std::string supplier = partner("supplier", "Baustoffe Meyer");
    partner("customer", "Meyer");
    const std::string invoice =
        testing::text_pdf({{"Baustoffe Meyer GmbH", "Rechnungsnr.: RE-2024-17", "Datum: 03.02.24",
                            "Nettobetrag 100,00 EUR", "MwSt 19 % 19,00", "Gesamtbetrag 119,00"}});

    // A Windows path with an upper-case extension: the folders must be dropped, the extension
    // accepted regardless of case, and the spelling of the name kept.
    const HttpResult answer = upload("C:\\Belege\\Rechnung.PDF", invoice);
    ASSERT_EQ(answer.status, 201) << answer.body;
    // Held in a local because document is a reference into it and is used until the end of the
    // checks.
    const json::value parsed = answer.json();
    const json::object& document = parsed.as_object();
    // Boost.JSON objects keep insertion order, so comparing the collected keys fixes the order of
    // the fields as well as their names. An added field fails here too.
    std::vector<std::string> keys;
    for (const auto& member : document) keys.emplace_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "filename", "mime_type", "size_bytes", "sha256",
                                              "extraction_status", "extracted_character_count",
                                              "suggestions", "created_at"}));
    EXPECT_EQ(document.at("filename"), "Rechnung.PDF");
    EXPECT_EQ(document.at("mime_type"), "application/pdf");
    // The size is that of the decoded PDF, not of the longer base64 text that was sent.
    EXPECT_EQ(document.at("size_bytes").to_number<std::int64_t>(),
              static_cast<std::int64_t>(invoice.size()));
    EXPECT_EQ(document.at("sha256"), json::value(sha256_hex(invoice)));
    EXPECT_EQ(document.at("extraction_status"), "extracted");
    // The six lines hold 115 characters without line breaks. The loose bound of 60 proves that the
    // text was read without tying the test to the extractor's spacing.
    EXPECT_GT(document.at("extracted_character_count").to_number<std::int64_t>(), 60);
    // An exact time can be compared because the server runs on a test clock, the same one the list
    // test moves on by hand.
    EXPECT_EQ(document.at("created_at"), "2025-01-15T10:00:00+00:00");
    // The suggestions are normalised: 03.02.24 becomes 2024-02-03 and 100,00 becomes "100.00",
    // while the tax rate is a number. Object comparison ignores key order, so only names and
    // values count here.
    EXPECT_EQ(document.at("suggestions"),
              json::parse(R"({"invoice_number": "RE-2024-17", "invoice_date": "2024-02-03",
                  "tax_rate": 19, "net_amount": "100.00", "gross_amount": "119.00",
                  "partner_id": ")" +
                          supplier + R"(", "partner_name": "Baustoffe Meyer",
                  "partner_type": "supplier"})"));

    // The stored text is kept for later, the answer only counts it.
    SQLite::Database db(server.database_path().string(), SQLite::OPEN_READONLY, 5000);
    // No WHERE clause is needed, since this test uploads a single document. The invoice_id must
    // still be NULL, because suggestions alone do not book anything.
    SQLite::Statement row(db, "SELECT extracted_text, invoice_id FROM invoice_documents");
    ASSERT_TRUE(row.executeStep());
    EXPECT_NE(row.getColumn(0).getString().find("RE-2024-17"), std::string::npos);
    EXPECT_TRUE(row.getColumn(1).isNull());
}

// A PDF whose text cannot be read is still accepted with 201; the status tells why there is no
// text, and the count and the suggestions stay empty.
TEST_F(DocumentsApi, UnreadableFilesAreStoredWithTheirStatusAndNoSuggestions) {
    struct Case {
        std::string name;
        std::string content;
        std::string status;
    };
    // The password case does contain an amount, which must not leak into the suggestions. The
    // broken case has a PDF header after a newline, enough to pass the upload check, but nothing a
    // parser could use, so it ends as a status and not as a 400.
    const std::vector<Case> cases = {
        {"scan", testing::image_only_pdf(), "needs_ocr"},
        {"password", testing::text_pdf({{"Gesamtbetrag 119,00"}}, "kennwort"), "encrypted"},
        {"broken", "\n%PDF-1.7\nnichts weiter", "invalid_or_unreadable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult answer = upload(c.name + ".pdf", c.content);
        ASSERT_EQ(answer.status, 201) << answer.body;
        EXPECT_EQ(answer.json().at("extraction_status"), json::value(c.status));
        EXPECT_EQ(answer.json().at("extracted_character_count"), 0);
        EXPECT_EQ(answer.json().at("suggestions"), json::object());
    }
}

TEST_F(DocumentsApi, UploadChecks) {
    const std::string pdf = testing::text_pdf({{"Beleg"}});
    const std::string base64 = encode_base64(pdf);
    struct Case {
        std::string filename;
        std::string base64;
        int status;
        std::string error;
    };
    // Each case breaks one thing. The last extension decides, so .pdf.exe is refused. The newline
    // sits after 8 characters, between two whole groups of four, so the newline itself is the only
    // defect. Empty content gets the size message, and "GIF89a" is valid base64 without a PDF
    // header. The last case shows that a newline before the header is tolerated.
    const std::vector<Case> cases = {
        {"rechnung.pdf.exe", base64, 400, "Als Rechnungsbeleg sind nur PDF-Dateien zulässig."},
        {"  ", base64, 400, "Bitte eine PDF-Datei mit einem gültigen Dateinamen auswählen."},
        {"rechnung.pdf", base64.substr(0, 8) + "\n" + base64.substr(8), 400,
         "Die PDF-Datei konnte nicht gelesen werden."},
        {"rechnung.pdf", "", 400, "Die PDF-Datei darf höchstens 10 MB groß sein."},
        {"rechnung.pdf", encode_base64("GIF89a"), 400,
         "Die ausgewählte Datei ist keine gültige PDF-Datei."},
        {"rechnung.pdf", encode_base64("\n" + pdf), 201, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filename);
        const HttpResult answer = upload_base64(c.filename, c.base64);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        // A successful upload has no "error" field, so error_of() would throw on it.
        if (c.status != 201) {
            EXPECT_EQ(error_of(answer), c.error);
        }
    }
}

TEST_F(DocumentsApi, SizeLimitOfTenMegabytes) {
    std::string content = testing::text_pdf({{"Gross"}});
    // 10485760 is 10 * 1024 * 1024, and exactly that size is still allowed. Padding with spaces
    // after the document keeps the header in place. This size and the next one up both encode to
    // 13981016 base64 characters, so the length of the encoded text alone cannot tell them apart.
    content.resize(10485760, ' ');
    EXPECT_EQ(upload("gross.pdf", content).status, 201);
    content.push_back(' ');
    const HttpResult refused = upload("gross.pdf", content);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(error_of(refused), "Die PDF-Datei darf höchstens 10 MB groß sein.");
}

TEST_F(DocumentsApi, DownloadAndDelete) {
    const std::string pdf = testing::text_pdf({{"Beleg zum Laden"}});
    const HttpResult uploaded = upload("beleg.pdf", pdf);
    const std::string id(uploaded.json().at("id").as_string());

    const HttpResult download = server.get("/api/invoice-documents/" + id, cookie);
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.header("Content-Type"), "application/pdf");
    EXPECT_EQ(download.body, pdf);
    // Both requests are sent while the list is built, before the loop body runs. An extra path
    // segment must reach no document route. For DELETE this also matters to the next step, which
    // needs the document to be still there.
    for (const HttpResult& wrong_path :
         {server.get("/api/invoice-documents/" + id + "/x", cookie),
          server.del("/api/invoice-documents/" + id + "/x", cookie)}) {
        EXPECT_EQ(wrong_path.status, 404);
        EXPECT_EQ(error_of(wrong_path), "API-Endpunkt nicht gefunden.");
    }

    const HttpResult removed = server.del("/api/invoice-documents/" + id, cookie);
    EXPECT_EQ(removed.status, 200);
    EXPECT_EQ(removed.json(), json::parse(R"({"deleted": true})"));
    // The list is evaluated from left to right, GET before DELETE. Deleting a second time is a
    // 404, not a silent success.
    for (const HttpResult& gone : {server.get("/api/invoice-documents/" + id, cookie),
                                   server.del("/api/invoice-documents/" + id, cookie)}) {
        EXPECT_EQ(gone.status, 404);
        EXPECT_EQ(error_of(gone), "Der PDF-Beleg wurde nicht gefunden.");
    }
    // Without the cookie the answer is 401 even though the document is already gone, so the login
    // is checked before the document is looked up.
    EXPECT_EQ(server.get("/api/invoice-documents/" + id).status, 401);
}

TEST_F(DocumentsApi, AttachedDocumentCannotBeDeleted) {
    const HttpResult uploaded = upload("eingang.pdf", testing::text_pdf({{"Eingang"}}));
    const std::string id(uploaded.json().at("id").as_string());
    // Passing document_id ties the upload to the posted invoice; from then on the document belongs
    // to a booking.
    const HttpResult posted = server.post("/api/invoices",
                                          json::object{{"invoice_type", "incoming"},
                                                       {"invoice_number", "E-1"},
                                                       {"invoice_date", "2025-01-10"},
                                                       {"partner_name", "Lieferant KG"},
                                                       {"counter_account_code", "4930"},
                                                       {"net_amount", "100,00"},
                                                       {"tax_rate", 19},
                                                       {"document_id", id}},
                                          cookie);
    ASSERT_EQ(posted.status, 201) << posted.body;

    const HttpResult refused = server.del("/api/invoice-documents/" + id, cookie);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(error_of(refused), "Ein bereits gebuchter PDF-Beleg kann nicht entfernt werden.");
    // The refused delete must leave the document in place and downloadable.
    EXPECT_EQ(server.get("/api/invoice-documents/" + id, cookie).status, 200);
}

// The filenames of a list answer, in its order.
std::vector<std::string> listed_names(const HttpResult& answer) {
    EXPECT_EQ(answer.status, 200) << answer.body;
    std::vector<std::string> names;
    // The parsed value needs a name: in a range-for over a chained call on a temporary, the
    // temporary would be destroyed before the loop starts.
    const json::value parsed = answer.json();
    for (const json::value& entry : parsed.at("documents").as_array()) {
        names.emplace_back(entry.at("filename").as_string());
    }
    return names;
}

// Follows three documents with the same text through the list: all unbooked, then the middle one
// booked, then paging over the two that remain.
TEST_F(DocumentsApi, ListShowsUnbookedAndBookedDocumentsNewestFirstInPages) {
    const std::string supplier = partner("supplier", "Holzhandel Weber");
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
        ASSERT_EQ(upload(name, testing::text_pdf({{"Holzhandel Weber", "Rechnungsnr.: HW-1",
                                                   "Nettobetrag 100,00 EUR"}}))
                      .status,
                  201);
        // Moves the clock so that each upload gets its own creation time; without it the
        // newest-first order would have nothing to go by.
        server.clock().advance(std::chrono::minutes(1));
    }
    const HttpResult unbooked_first = server.get("/api/invoice-documents?status=unbooked", cookie);
    ASSERT_EQ(listed_names(unbooked_first), (std::vector<std::string>{"c.pdf", "b.pdf", "a.pdf"}));
    const json::value unbooked_page = unbooked_first.json();
    // Index 1 is b.pdf, as the assertion above guarantees. Booking the middle one shows that the
    // filter takes out a single entry and keeps the order of its neighbours.
    const std::string booked_id(unbooked_page.at("documents").as_array()[1].at("id").as_string());
    ASSERT_EQ(server.post("/api/invoices",
                          json::object{{"invoice_type", "incoming"},
                                       {"invoice_number", "HW-1"},
                                       {"invoice_date", "2025-01-10"},
                                       {"partner_id", supplier},
                                       {"counter_account_code", "4930"},
                                       {"net_amount", "100,00"},
                                       {"tax_rate", 19},
                                       {"document_id", booked_id}},
                          cookie)
                  .status,
              201);

    EXPECT_EQ(listed_names(server.get("/api/invoice-documents?status=unbooked", cookie)),
              (std::vector<std::string>{"c.pdf", "a.pdf"}));
    EXPECT_EQ(listed_names(server.get("/api/invoice-documents", cookie)),
              (std::vector<std::string>{"c.pdf", "b.pdf", "a.pdf"}));
    const HttpResult booked = server.get("/api/invoice-documents?status=booked", cookie);
    ASSERT_EQ(listed_names(booked), (std::vector<std::string>{"b.pdf"}));
    // Copied out of the temporary answer, so the entry stays valid for the checks below.
    const json::value booked_entry = booked.json().at("documents").as_array()[0];
    EXPECT_EQ(booked_entry.at("status"), "booked");
    EXPECT_EQ(booked_entry.at("e_invoice"), false);
    EXPECT_TRUE(booked_entry.at("e_invoice_syntax").is_null());
    EXPECT_EQ(booked_entry.at("invoice").at("invoice_number"), "HW-1");
    EXPECT_EQ(booked_entry.at("invoice").at("partner_name"), "Holzhandel Weber");
    // 100.00 net plus 19 % tax is 119.00, given here in cents.
    EXPECT_EQ(booked_entry.at("invoice").at("gross_cents"), 11900);
    // The same text yields suggestions while a document is unbooked; once booked, the entry
    // carries none.
    EXPECT_EQ(booked_entry.at("suggestions"), json::object{});

    // Unbooked documents carry the suggestions of their stored text.
    const HttpResult first_page =
        server.get("/api/invoice-documents?status=unbooked&limit=1", cookie);
    EXPECT_EQ(listed_names(first_page), (std::vector<std::string>{"c.pdf"}));
    const json::value page = first_page.json();
    // Two unbooked documents are left, c.pdf and a.pdf, so a page of one has a successor. With
    // offset 1 the page holds a.pdf and has_more turns false.
    EXPECT_EQ(page.at("has_more"), true);
    EXPECT_EQ(page.at("limit"), 1);
    const json::value& entry = page.at("documents").as_array()[0];
    EXPECT_EQ(entry.at("status"), "unbooked");
    EXPECT_TRUE(entry.at("invoice").is_null());
    EXPECT_EQ(entry.at("suggestions").at("partner_id"), json::value(supplier));
    EXPECT_EQ(entry.at("suggestions").at("net_amount"), "100.00");
    // The list entry differs from the upload answer: it has no mime_type or sha256 but adds the
    // booking state and the e-invoice fields. The order is checked as well.
    std::vector<std::string> keys;
    for (const auto& member : entry.as_object()) keys.emplace_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "filename", "size_bytes", "extraction_status",
                                              "created_at", "status", "e_invoice",
                                              "e_invoice_syntax", "invoice", "booking_number",
                                              "suggestions"}));
    // One document's entry, as the invoice form reads it.
    const HttpResult details =
        server.get("/api/invoice-documents/" + std::string(entry.at("id").as_string()) + "/details",
                   cookie);
    ASSERT_EQ(details.status, 200) << details.body;
    EXPECT_EQ(details.json(), entry);
    EXPECT_EQ(server.get("/api/invoice-documents/unbekannt/details", cookie).status, 404);
    const HttpResult second_page =
        server.get("/api/invoice-documents?status=unbooked&limit=1&offset=1", cookie);
    // The offset counts within the filtered rows: the booked b.pdf is not one of them, so offset 1
    // lands on a.pdf.
    EXPECT_EQ(listed_names(second_page), (std::vector<std::string>{"a.pdf"}));
    EXPECT_EQ(second_page.json().at("has_more"), false);
    // An offset past the three documents gives an empty page, not an error.
    EXPECT_EQ(listed_names(server.get("/api/invoice-documents?offset=5", cookie)),
              std::vector<std::string>{});
    EXPECT_EQ(server.get("/api/invoice-documents").status, 401);
}

// A booking without an invoice also counts as booked. The entry then has a null invoice, and the
// booking number is the link to follow.
TEST_F(DocumentsApi, AReceiptOfAFreeBookingIsListedAsBooked) {
    const HttpResult uploaded = upload("quittung.pdf", testing::text_pdf({{"Quittung Porto"}}));
    const std::string id(uploaded.json().at("id").as_string());
    const HttpResult booked = server.post("/api/bookings",
                                          json::object{{"booking_date", "2025-01-10"},
                                                       {"debit_account_code", "4910"},
                                                       {"credit_account_code", "1000"},
                                                       {"amount", "8,50"},
                                                       {"tax_rate", 0},
                                                       {"description", "Porto"},
                                                       {"document_id", id}},
                                          cookie);
    ASSERT_EQ(booked.status, 201) << booked.body;
    EXPECT_EQ(listed_names(server.get("/api/invoice-documents?status=unbooked", cookie)),
              std::vector<std::string>{});
    const HttpResult list = server.get("/api/invoice-documents?status=booked", cookie);
    ASSERT_EQ(listed_names(list), std::vector<std::string>{"quittung.pdf"});
    const json::value parsed = list.json();
    const json::value& entry = parsed.at("documents").as_array()[0];
    EXPECT_EQ(entry.at("status"), "booked");
    EXPECT_TRUE(entry.at("invoice").is_null());
    EXPECT_EQ(entry.at("booking_number"), booked.json().at("booking_number"));
}

TEST_F(DocumentsApi, ListRefusesUnknownStatusAndBadPaging) {
    // 0 and 201 lie just outside the allowed limits of 1 to 200. "1x" shows that the whole value
    // must be a number, not just its beginning, and the twenty-digit offset is too large for a
    // 64-bit integer, so overflow must be refused and not wrapped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"status=offen", "Ungültiger Belegstatus: erlaubt sind unbooked, booked und all."},
        {"limit=0", "Der Wert für limit muss eine ganze Zahl von 1 bis 200 sein."},
        {"limit=201", "Der Wert für limit muss eine ganze Zahl von 1 bis 200 sein."},
        {"limit=1x", "Der Wert für limit muss eine ganze Zahl von 1 bis 200 sein."},
        {"offset=-1", "Der Wert für offset muss eine ganze Zahl ab 0 sein."},
        {"offset=99999999999999999999", "Der Wert für offset muss eine ganze Zahl ab 0 sein."},
    };
    for (const auto& [query, message] : cases) {
        const HttpResult answer = server.get("/api/invoice-documents?" + query, cookie);
        EXPECT_EQ(answer.status, 400) << query;
        EXPECT_EQ(error_of(answer), message) << query;
    }
}

TEST_F(DocumentsApi, ListQueriesUseTheirIndexes) {
    upload("a.pdf", testing::text_pdf({{"Beleg"}}));
    // A second, read-only connection beside the server's own; it waits up to 5000 ms if the
    // database is locked.
    SQLite::Database db(server.database_path().string(), SQLite::OPEN_READONLY, 5000);
    for (const DocumentListStatus status :
         {DocumentListStatus::unbooked, DocumentListStatus::booked, DocumentListStatus::all}) {
        const std::string filter = invoice_document_list_sql(status);
        SQLite::Statement plan(db, "EXPLAIN QUERY PLAN " + filter);
        plan.bind(1, 5);
        plan.bind(2, 0);
        // Column 3 of EXPLAIN QUERY PLAN is the readable detail text; the rows are joined so that
        // one search covers every step of the plan.
        std::string details;
        while (plan.executeStep()) details += plan.getColumn(3).getString() + "\n";
        EXPECT_NE(details.find("USING INDEX idx_invoice_documents_"), std::string::npos)
            << filter << "\n" << details;
        // SQLite reports a temporary B-tree when it has to sort separately. Its absence means the
        // index already delivers the rows in list order.
        EXPECT_EQ(details.find("TEMP B-TREE"), std::string::npos) << filter << "\n" << details;
    }
}

}  // namespace
}  // namespace kontavia
