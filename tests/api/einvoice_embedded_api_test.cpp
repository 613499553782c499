// E-invoices inside uploaded PDFs as real senders embed them: names as UTF-16 text strings, and
// attachments that are found but cannot be read, whose reason the document then shows.
#include <gtest/gtest.h>

#include <string>

#include "kontavia/core/base64.h"
#include "kontavia/core/unicode.h"
#include "kontavia/pdf/document.h"
#include "support/test_server.h"
#include "unit/einvoice_test_support.h"
#include "unit/pdf_test_reader.h"
#include "unit/raw_pdf.h"

namespace kontavia {
namespace {

namespace json = boost::json;
using einvoice::testing::material;
using testing::HttpResult;
using testing::TestServer;

// Its grand total of 336.9 and its number 123456XX are replaced by tests below; another sample
// would need other search texts.
constexpr const char* CII_CASE =
    "xrechnung-testsuite/business-cases/standard/01.01a-INVOICE_uncefact.xml";

// Renders a valid PDF with the given attachments. Its visible text has no invoice number, so the
// values the tests find come from the attachment.
std::string pdf_with(std::vector<pdf::EmbeddedFile> attachments) {
    pdf::DocumentTemplate document;
    document.attachments = std::move(attachments);
    return pdf::render_pdf(document, {pdf::Paragraph(pdf::ParagraphStyle{}, "Rechnung")});
}

// Replaces the first occurrence only. If the text is missing, the expectation names it and replace
// then throws for the position npos, so a test cannot go on with an unchanged invoice.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

class EmbeddedEInvoiceApi : public ::testing::Test {
  protected:
    // Expects 201 even for PDFs whose e-invoice is broken: the document is kept and the problem
    // appears only when the e-invoice is requested. EXPECT is used because ASSERT cannot return
    // from a function with a result.
    std::string upload(const std::string& pdf) {
        const HttpResult answer = server.post(
            "/api/invoice-documents",
            json::object{{"filename", "Beleg.pdf"}, {"content_base64", encode_base64(pdf)}},
            cookie);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return std::string(answer.json().at("id").as_string());
    }
    // The suffix ".xml" asks for the original file, the empty default for the JSON record.
    HttpResult e_invoice_of(const std::string& id, const std::string& suffix = "") {
        return server.get("/api/invoice-documents/" + id + "/e-invoice" + suffix, cookie);
    }

    // Declared before cookie, whose initialiser needs a constructed server.
    TestServer server;
    std::string cookie = server.setup_owner();
};

TEST_F(EmbeddedEInvoiceApi, AttachmentNamedAsUtf16TextStringKeepsItsName) {
    const std::string xml = material(CII_CASE);
    // The first name is plain ASCII, the second has an umlaut and a space. Both must come out as
    // UTF-8, without a byte order mark or zero bytes.
    const std::pair<std::u16string, std::string> names[] = {
        {u"factur-x.xml", "factur-x.xml"},
        {u"Rechnung Müller.xml", "Rechnung Müller.xml"},
    };
    for (const auto& [name, text] : names) {
        // Built as a raw PDF so that the test decides how the name is encoded, and with a
        // compressed stream so that the content has to be inflated before it is read.
        const std::string id = upload(testing::raw_pdf_with_attachment(
            testing::utf16_text_string(name), testing::deflated(xml)));
        const HttpResult record = e_invoice_of(id);
        ASSERT_EQ(record.status, 200) << record.body;
        // UTF-16 bytes copied into the JSON would break its encoding, so the whole body is checked
        // before the name is compared.
        EXPECT_TRUE(is_valid_utf8(record.body));
        EXPECT_EQ(record.json().at("xml_filename"), json::value(text));
        EXPECT_EQ(record.json().at("invoice_number"), "123456XX");
        const HttpResult original = e_invoice_of(id, ".xml");
        EXPECT_EQ(original.body, xml);
        // The header is compared for the ASCII name only; its spelling for the umlaut is left open
        // here.
        if (text == "factur-x.xml") {
            EXPECT_EQ(original.header("Content-Disposition"),
                      "attachment; filename=\"factur-x.xml\"");
        }
    }
}

TEST_F(EmbeddedEInvoiceApi, AnAttachmentThatCannotBeReadAnswers422WithTheReason) {
    const std::string xml = material(CII_CASE);
    // The XML stays well-formed and keeps its invoice root; only the total is no number. Reading
    // therefore fails inside the invoice and not in the XML parser.
    const std::string broken_total = replaced(xml, ">336.9<", ">abc<");
    // The last two files are no invoices by content, but their names mark them as e-invoices, so a
    // reason is due. Each reason quotes the attachment's name followed by the reader's own
    // message.
    const std::pair<pdf::EmbeddedFile, std::string> cases[] = {
        {{"factur-x.xml", "text/xml", "", "Alternative", broken_total},
         "Die eingebettete E-Rechnung „factur-x.xml“ konnte nicht gelesen werden: Die E-Rechnung "
         "enthält die ungültige Zahl „abc“."},
        // Under another name, a file whose root is an invoice counts as well.
        {{"rechnung.xml", "text/xml", "", "Data", broken_total},
         "Die eingebettete E-Rechnung „rechnung.xml“ konnte nicht gelesen werden: Die E-Rechnung "
         "enthält die ungültige Zahl „abc“."},
        {{"ZUGFeRD-invoice.xml", "text/xml", "", "Alternative", "kein XML"},
         "Die eingebettete E-Rechnung „ZUGFeRD-invoice.xml“ konnte nicht gelesen werden: Die "
         "XML-Datei ist nicht wohlgeformt (Zeile 1)."},
        {{"xrechnung.xml", "text/xml", "", "Alternative", "<Order xmlns=\"urn:example\"/>"},
         "Die eingebettete E-Rechnung „xrechnung.xml“ konnte nicht gelesen werden: Die XML-Datei "
         "ist keine E-Rechnung (XRechnung, ZUGFeRD oder Factur-X)."},
    };
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file.name);
        const std::string id = upload(pdf_with({file}));
        const HttpResult record = e_invoice_of(id);
        // 422 separates an e-invoice that was found but is unreadable from a document without one,
        // which answers 404.
        EXPECT_EQ(record.status, 422);
        EXPECT_EQ(record.json().at("error"), json::value(reason));
        // There is no XML to download: nothing was stored as an e-invoice.
        EXPECT_EQ(e_invoice_of(id, ".xml").status, 404);
    }
    // A readable e-invoice beside a broken one is found, and the broken one is not mentioned.
    const std::string both =
        upload(pdf_with({{"factur-x.xml", "text/xml", "", "Alternative", broken_total},
                         {"rechnung.xml", "text/xml", "", "Data", xml}}));
    // The broken file comes first and has the standard name, so the search must go on past a
    // failed candidate to the next attachment.
    const HttpResult found = e_invoice_of(both);
    ASSERT_EQ(found.status, 200) << found.body;
    EXPECT_EQ(found.json().at("xml_filename"), "rechnung.xml");
}

TEST_F(EmbeddedEInvoiceApi, AnOverlongInvoiceNumberIsCutWithAWarning) {
    // 65536 digits are cut to the first 100, and the upload succeeds with a warning instead of
    // being refused.
    const std::string number(65536, '7');
    // The tags are part of the search text so that the number is replaced inside an ID element and
    // not in some other text that mentions it.
    const std::string xml = replaced(material(CII_CASE), "<ram:ID>123456XX</ram:ID>",
                                     "<ram:ID>" + number + "</ram:ID>");
    const HttpResult created = server.post(
        "/api/e-invoices",
        json::object{{"filename", "lang.xml"}, {"content_base64", encode_base64(xml)}}, cookie);
    // Only the start of the body is printed on failure, as it may repeat very long values.
    ASSERT_EQ(created.status, 201) << created.body.substr(0, 300);
    const json::value record = created.json().at("e_invoice");
    EXPECT_EQ(record.at("invoice_number"), json::value(number.substr(0, 100)));
    // The warning about the number must be the first in the list.
    EXPECT_EQ(record.at("warnings").as_array().at(0).at("rule"), "BT-1");
    const std::string id(created.json().at("document").at("id").as_string());
    // The readable PDF carries the shortened number and says why.
    const HttpResult stored = server.get("/api/invoice-documents/" + id, cookie);
    ASSERT_EQ(stored.status, 200);
    std::string text;
    // Pages are joined because the notes may stand on a later page than the invoice data.
    for (const auto& page : pdf::testing::read_pdf(stored.body).pages) text += page.text;
    EXPECT_NE(text.find("Hinweise zur Prüfung"), std::string::npos);
    EXPECT_NE(text.find("BT-1"), std::string::npos);
}

}  // namespace
}  // namespace kontavia
