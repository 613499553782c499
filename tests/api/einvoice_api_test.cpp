/*
 * Drives the HTTP routes for invoice documents and e-invoices against a running test server, from
 * upload through download to booking and deletion. Invoices come in two ways: embedded in a PDF,
 * where the document is the uploaded PDF, or as bare XML, for which the server makes a readable
 * PDF that carries the XML. Expected records come from calling the reader directly on the same
 * XML, so the routes are compared with the reader, while literal amounts and numbers pin down the
 * content. The fixture holds the server and the owner's session cookie, and counts table rows
 * through its own database connection to show what was stored or removed.
 */
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kontavia/core/base64.h"
#include "kontavia/documents/pdf_attachments.h"
#include "kontavia/einvoice/consistency_checks.h"
#include "kontavia/einvoice/e_invoice_reader.h"
#include "kontavia/core/xml_document.h"
#include "kontavia/pdf/document.h"
#include "support/test_server.h"
#include "unit/einvoice_test_support.h"
#include "unit/pdf_test_reader.h"

namespace kontavia {
namespace {

namespace json = boost::json;
using einvoice::testing::material;
using testing::HttpResult;
using testing::TestServer;

// The two samples differ in syntax and in tax: the CII invoice has a single rate of 7 %, the UBL
// invoice has two rates. They therefore lead to different shapes of booking suggestion, one with
// net_amount and tax_rate, the other with items.
constexpr const char* CII_CASE = "xrechnung-testsuite/business-cases/standard/01.01a-INVOICE_uncefact.xml";
constexpr const char* UBL_CASE = "xrechnung-testsuite/business-cases/standard/02.05a-INVOICE_ubl.xml";

// A one-page PDF with `attachments` embedded.
std::string pdf_with(std::vector<pdf::EmbeddedFile> attachments) {
    // An empty list gives a PDF without attachments, which the tests use as the plain scan. The
    // visible text names the same invoice number as the CII sample.
    pdf::DocumentTemplate document;
    document.attachments = std::move(attachments);
    return pdf::render_pdf(document, {pdf::Paragraph(pdf::ParagraphStyle{}, "Rechnung 123456XX")});
}

// Throws when the answer has no "error" member or it is not a string, so a test that expects a
// refusal cannot pass on a differently shaped body.
std::string error_of(const HttpResult& answer) {
    return std::string(answer.json().at("error").as_string());
}

// gtest builds a new fixture, and with it a new TestServer, for each test.
class EInvoiceApi : public ::testing::Test {
  protected:
    // Sends the file as Base64 inside a JSON body, which is how both upload routes take their
    // content. The answer is returned unchecked so that tests can also examine refusals.
    HttpResult upload_pdf(const std::string& filename, const std::string& content) {
        return server.post("/api/invoice-documents",
                           json::object{{"filename", filename},
                                        {"content_base64", encode_base64(content)}},
                           cookie);
    }
    // Differs from upload_pdf only in the route: here the XML itself is the upload, and a success
    // answers with both the document and the e-invoice record.
    HttpResult upload_xml(const std::string& filename, const std::string& xml) {
        return server.post("/api/e-invoices",
                           json::object{{"filename", filename},
                                        {"content_base64", encode_base64(xml)}},
                           cookie);
    }
    // Reads through a separate read-only connection while the server is running, waiting up to
    // 5000 ms for a lock instead of failing at once. The table name is concatenated because SQL
    // cannot bind identifiers; callers pass literals.
    std::int64_t rows(const std::string& table) {
        SQLite::Database db(server.database_path().string(), SQLite::OPEN_READONLY, 5000);
        return db.execAndGet("SELECT COUNT(*) FROM " + table).getInt64();
    }

    // Must stay declared before cookie: members are initialised in declaration order, and the
    // cookie's initialiser already calls the server.
    TestServer server;
    std::string cookie = server.setup_owner();
};

// The record the reader makes of `xml`, as the routes send it (without their own members).
json::object record_of(const std::string& xml) {
    // Runs the reader and the consistency checks in-process, so the result contains the check
    // findings as the routes report them. It throws if the reader refuses the XML, so pass only
    // readable invoices.
    const einvoice::EInvoice invoice = einvoice::read_e_invoice(xml);
    return einvoice::e_invoice_to_json(invoice, einvoice::check_e_invoice(invoice));
}

// Takes the record by value, so the caller's object keeps its members. erase returns the number of
// members removed; a missing one counts as 0 and fails the expectation, which makes this also a
// check that the route sent all four.
json::object without_route_members(json::object record) {
    for (const char* key :
         {"document_id", "xml_filename", "booking_suggestion", "booking_suggestion_reason"}) {
        EXPECT_TRUE(record.erase(key)) << key;
    }
    return record;
}

TEST_F(EInvoiceApi, UploadedPdfWithEmbeddedCiiKeepsItsEInvoice) {
    const std::string xml = material(CII_CASE);
    const std::string pdf = pdf_with({{"factur-x.xml", "text/xml", "", "Alternative", xml}});
    const HttpResult uploaded = upload_pdf("Rechnung.pdf", pdf);
    ASSERT_EQ(uploaded.status, 201) << uploaded.body;
    // The upload answer is the same as for any PDF.
    std::vector<std::string> keys;
    // Kept in a named value because the loop below iterates over a reference into it; a temporary
    // in the range expression could be gone before the first pass.
    const json::value uploaded_json = uploaded.json();
    for (const auto& member : uploaded_json.as_object()) keys.emplace_back(member.key());
    // Comparing vectors checks the order of the members as well as their names. An added member
    // announcing the e-invoice would fail here.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "filename", "mime_type", "size_bytes", "sha256",
                                              "extraction_status", "extracted_character_count",
                                              "suggestions", "created_at"}));
    const std::string id(uploaded.json().at("id").as_string());

    const HttpResult record = server.get("/api/invoice-documents/" + id + "/e-invoice", cookie);
    ASSERT_EQ(record.status, 200) << record.body;
    const json::value record_json = record.json();
    const json::object& answer = record_json.as_object();
    EXPECT_EQ(answer.at("document_id"), json::value(id));
    EXPECT_EQ(answer.at("xml_filename"), "factur-x.xml");
    // With the four route members taken off, the rest must equal the reader's own record for the
    // same XML.
    EXPECT_EQ(without_route_members(answer), record_of(xml));
    // The suggestion uses the posting format: amounts are strings in euros with a decimal point,
    // the rate is a number and the date is in ISO form.
    const json::value& suggestion = answer.at("booking_suggestion");
    EXPECT_EQ(suggestion.at("invoice_number"), "123456XX");
    EXPECT_EQ(suggestion.at("invoice_date"), "2016-04-04");
    EXPECT_EQ(suggestion.at("tax_rate"), 7);
    EXPECT_EQ(suggestion.at("net_amount"), "314.86");
    EXPECT_EQ(answer.at("booking_suggestion_reason"), "");

    const HttpResult original = server.get("/api/invoice-documents/" + id + "/e-invoice.xml", cookie);
    ASSERT_EQ(original.status, 200);
    // The download must be byte for byte the embedded XML, not a new serialisation of the parsed
    // record.
    EXPECT_EQ(original.body, xml);
    EXPECT_EQ(original.header("Content-Type"), "application/xml");
    EXPECT_EQ(original.header("Content-Disposition"), "attachment; filename=\"factur-x.xml\"");
    // The PDF itself is still the uploaded one.
    EXPECT_EQ(server.get("/api/invoice-documents/" + id, cookie).body, pdf);

    // Removing the document removes its e-invoice with it.
    EXPECT_EQ(server.del("/api/invoice-documents/" + id, cookie).status, 200);
    // Counted in the database because the 404 below would also appear if the document alone were
    // gone and its e-invoice row left behind.
    EXPECT_EQ(rows("e_invoices"), 0);
    EXPECT_EQ(server.get("/api/invoice-documents/" + id + "/e-invoice", cookie).status, 404);
}

TEST_F(EInvoiceApi, DocumentsWithoutEInvoiceAnswer404) {
    // Two documents without an e-invoice: one has no attachment at all, the other has an XML
    // attachment with a foreign root element under an ordinary name.
    const std::string plain(upload_pdf("scan.pdf", pdf_with({})).json().at("id").as_string());
    // An embedded XML that is no e-invoice does not make one; the upload still succeeds.
    const HttpResult other = upload_pdf(
        "bestellung.pdf", pdf_with({{"order.xml", "text/xml", "", "Data", "<Order/>"}}));
    ASSERT_EQ(other.status, 201);
    const std::string order(other.json().at("id").as_string());
    // Both routes must give the same message for both documents. It differs from the one for an
    // unknown id below, although the status is 404 in each case.
    for (const std::string& id : {plain, order}) {
        for (const char* suffix : {"/e-invoice", "/e-invoice.xml"}) {
            const HttpResult answer =
                server.get("/api/invoice-documents/" + id + suffix, cookie);
            EXPECT_EQ(answer.status, 404);
            EXPECT_EQ(error_of(answer), "Dieser Beleg enthält keine E-Rechnung.");
        }
    }
    const HttpResult unknown = server.get("/api/invoice-documents/unbekannt/e-invoice", cookie);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(error_of(unknown), "Der PDF-Beleg wurde nicht gefunden.");
    // No cookie is passed here, so the document's state must not be revealed: the answer is 401
    // and not the 404 a signed-in user gets.
    EXPECT_EQ(server.get("/api/invoice-documents/" + plain + "/e-invoice").status, 401);
    // An extra path segment must not be taken as part of the id or skipped.
    EXPECT_EQ(server.get("/api/invoice-documents/" + plain + "/x/e-invoice", cookie).status, 404);
    EXPECT_EQ(rows("e_invoices"), 0);
}

TEST_F(EInvoiceApi, XmlUploadBecomesADocumentWithReadablePdfAndTheOriginalXml) {
    const std::string xml = material(UBL_CASE);
    // The name has a directory and two dots. The stored name drops the directory and replaces only
    // the last extension, giving 02.05a-INVOICE_ubl.pdf.
    const HttpResult created = upload_xml("Belege/02.05a-INVOICE_ubl.xml", xml);
    ASSERT_EQ(created.status, 201) << created.body;
    const json::value created_json = created.json();
    const json::object& answer = created_json.as_object();
    const json::object& document = answer.at("document").as_object();
    EXPECT_EQ(document.at("filename"), "02.05a-INVOICE_ubl.pdf");
    EXPECT_EQ(document.at("mime_type"), "application/pdf");
    EXPECT_EQ(document.at("extraction_status"), "extracted");
    EXPECT_EQ(document.at("suggestions").at("invoice_number"), "1234567");
    const json::object& record = answer.at("e_invoice").as_object();
    EXPECT_EQ(without_route_members(record), record_of(xml));
    EXPECT_EQ(record.at("totals").at("grand_total_cents"), 257641);
    // Two tax rates: one incoming invoice with one position per rate.
    const auto& suggestion = record.at("booking_suggestion");
    // Asserted before use, because the calls below need an object and would throw on a null
    // suggestion.
    ASSERT_TRUE(suggestion.is_object());
    EXPECT_EQ(suggestion.at("items").as_array().size(), 2u);
    EXPECT_EQ(record.at("booking_suggestion_reason"), "");
    // Booked as suggested, the two rates give the e-invoice's gross amount.
    json::object booking = suggestion.as_object();
    // The account is the user's choice and is added to a copy of the suggestion; the partner name
    // is set to a fixed value. The remaining members are posted as suggested, so 257641 cents must
    // come from the suggested positions alone.
    booking["counter_account_code"] = "4930";
    booking["partner_name"] = "Lieferant der E-Rechnung";
    const HttpResult booked = server.post("/api/invoices", booking, cookie);
    ASSERT_EQ(booked.status, 201) << booked.body;
    EXPECT_EQ(booked.json().at("gross_cents"), 257641);
    EXPECT_EQ(booked.json().at("tax_breakdown").as_array().size(), 2u);

    const std::string id(document.at("id").as_string());
    const HttpResult stored = server.get("/api/invoice-documents/" + id, cookie);
    ASSERT_EQ(stored.status, 200);
    // The server made this PDF from the XML. Text is joined over the pages, so the check does not
    // depend on where a page breaks, only on the order of number, date and amounts.
    const auto read = pdf::testing::read_pdf(stored.body);
    std::string text;
    for (const auto& page : read.pages) text += page.text;
    EXPECT_TRUE(pdf::testing::appear_in_order(
        text, {"1234567", "20.08.2019", "1.391,94 EUR", "264,47 EUR", "2.576,41 EUR"}));
    // The generated PDF must carry the original XML as its one attachment, so the e-invoice stays
    // complete when only the PDF is passed on.
    const auto files = embedded_pdf_files(stored.body, MAX_XML_BYTES);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].content, xml);
    EXPECT_EQ(server.get("/api/invoice-documents/" + id + "/e-invoice.xml", cookie).body, xml);
    // Reading the e-invoice later must give the same record as the upload did, route members
    // included.
    EXPECT_EQ(server.get("/api/invoice-documents/" + id + "/e-invoice", cookie).json(),
              json::value(record));
}

TEST_F(EInvoiceApi, TheStoredDocumentCanBeBookedFromItsSuggestion) {
    const HttpResult created = upload_xml("rechnung.xml", material(CII_CASE));
    ASSERT_EQ(created.status, 201) << created.body;
    const json::value created_json = created.json();
    const json::value& suggestion = created_json.at("e_invoice").at("booking_suggestion");
    // Copies the single-rate suggestion member by member, adding only the account and the document
    // to link.
    const json::object posting{{"invoice_type", suggestion.at("invoice_type")},
                               {"invoice_number", suggestion.at("invoice_number")},
                               {"invoice_date", suggestion.at("invoice_date")},
                               {"partner_name", suggestion.at("partner_name")},
                               {"counter_account_code", "4930"},
                               {"net_amount", suggestion.at("net_amount")},
                               {"tax_rate", suggestion.at("tax_rate")},
                               {"description", suggestion.at("description")},
                               {"document_id", created_json.at("document").at("id")}};
    const HttpResult booked = server.post("/api/invoices", posting, cookie);
    ASSERT_EQ(booked.status, 201) << booked.body;
    // 314.86 net at 7 % gives 22.04 tax, together 336.90 or 33690 cents.
    EXPECT_EQ(booked.json().at("gross_cents"), 33690);
    EXPECT_EQ(booked.json().at("document_filename"), "rechnung.pdf");
}

TEST_F(EInvoiceApi, RefusesWhatIsNoEInvoiceAndStoresNothing) {
    // Nested entities: a has 10 characters, b repeats it 10 times and c repeats b 8 times, so the
    // reference would expand to 800. The refusal is for declaring entities, whatever size they
    // would reach.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<l>&c;</l>";
    // An external entity naming a local file gets the same refusal as the nested ones.
    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<r>&x;</r>";
    // 100000 open tags are only 300000 bytes, well below the size limit. They are never closed
    // either, so the expected message shows that depth is refused before the missing end tags are
    // reported.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    const std::string entities =
        "Die XML-Datei deklariert Entitäten und wird deshalb aus Sicherheitsgründen nicht gelesen.";
    // The file name is valid in each of these, so the content alone causes the refusal. The
    // oversized one exceeds MAX_XML_BYTES by the 7 bytes of its tags and must still pass the
    // route's body limit to get the file-size message.
    const std::pair<std::string, std::string> cases[] = {
        {laughs, entities},
        {external, entities},
        {deep, "Die XML-Datei ist zu tief verschachtelt und wird nicht gelesen."},
        {"<a>" + std::string(MAX_XML_BYTES, 'x') + "</a>",
         "Die XML-Datei darf höchstens 10 MB groß sein."},
        {"<Invoice><ID>1</Invoice>", "Die XML-Datei ist nicht wohlgeformt (Zeile 1)."},
        {"<Order xmlns=\"urn:example\"/>", std::string(einvoice::NOT_AN_E_INVOICE_MESSAGE)},
    };
    for (const auto& [xml, message] : cases) {
        const HttpResult answer = upload_xml("rechnung.xml", xml);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(error_of(answer), message);
    }
    // 20 MB (as Base64 about 28 MB) exceed the body limit of the route; the body is not read.
    const HttpResult huge = server.request("POST", "/api/e-invoices", "",
                                           {{"Content-Length", "27962028"}, {"Cookie", cookie}});
    // 20 MB are 20971520 bytes; Base64 turns each started group of 3 into 4 characters, giving
    // 6990507 * 4 = 27962028. Only the header claims this length, the body sent is empty.
    EXPECT_EQ(huge.status, 400);
    EXPECT_EQ(error_of(huge), "Die Anfrage ist leer oder zu groß.");

    const std::string xml = material(CII_CASE);
    // Each body has one fault in its name or content. The upper-case .XML passes the name check,
    // so the answer is about the Base64, and empty content shares the message of the size limit.
    const std::pair<json::object, std::string> uploads[] = {
        {{{"filename", "rechnung.pdf"}, {"content_base64", encode_base64(xml)}},
         "Als E-Rechnung sind nur XML-Dateien zulässig."},
        {{{"filename", " "}, {"content_base64", encode_base64(xml)}},
         "Bitte eine XML-Datei mit einem gültigen Dateinamen auswählen."},
        {{{"filename", "rechnung.XML"}, {"content_base64", "kein base64!"}},
         "Die XML-Datei konnte nicht gelesen werden."},
        {{{"filename", "rechnung.xml"}, {"content_base64", ""}},
         "Die XML-Datei darf höchstens 10 MB groß sein."},
    };
    for (const auto& [body, message] : uploads) {
        const HttpResult answer = server.post("/api/e-invoices", body, cookie);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(error_of(answer), message);
    }
    // The body is empty too, but the missing session is reported first.
    EXPECT_EQ(server.post("/api/e-invoices", json::object{}, "").status, 401);
    // Checked after all refusals, so a document stored before its XML was rejected would show up
    // here.
    EXPECT_EQ(rows("invoice_documents"), 0);
    EXPECT_EQ(rows("e_invoices"), 0);
}

}  // namespace
}  // namespace kontavia
