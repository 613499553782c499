/*
 * Follows an e-invoice into a PDF and back: it is read from XML, rendered together with its
 * warnings and its XML as attachment, and recovered from the finished bytes. The pages are judged
 * by the text that read_pdf extracts, so the tests depend on values and not on coordinates. The
 * plain text that render_e_invoice returns beside the PDF is held against that extracted text.
 * Small PDFs with chosen attachments then settle which attachment find_embedded_e_invoice takes
 * and when it finds none.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "kontavia/core/json.h"
#include "kontavia/documents/pdf_attachments.h"
#include "kontavia/einvoice/consistency_checks.h"
#include "kontavia/einvoice/e_invoice_pdf.h"
#include "kontavia/einvoice/e_invoice_reader.h"
#include "kontavia/einvoice/embedded_invoice.h"
#include "kontavia/pdf/business_document.h"
#include "kontavia/pdf/document.h"
#include "unit/einvoice_test_support.h"
#include "unit/pdf_test_reader.h"

namespace kontavia::einvoice {
namespace {

using pdf::testing::appear_in_order;
using pdf::testing::read_pdf;

// The tests count on this file having 14 lines and the two rates 19 % and 7 %.
constexpr const char* MULTI_RATE_CASE =
    "xrechnung-testsuite/business-cases/standard/03.01a-INVOICE_uncefact.xml";

// The line break after each page keeps the last word of one page from merging with the first of
// the next.
std::string page_texts(const pdf::testing::ReadPdf& read) {
    std::string text;
    for (const auto& page : read.pages) text += page.text + "\n";
    return text;
}

TEST(EInvoicePdf, PrintsTheInvoiceAndCarriesItsXmlByteForByte) {
    const std::string xml = testing::fixture("zugferd1-comfort.xml");
    const EInvoice invoice = read_e_invoice(xml);
    const std::string bytes =
        render_e_invoice_pdf(invoice, check_e_invoice(invoice), xml, "Rechnung Schäfer.xml");

    const auto read = read_pdf(bytes);
    ASSERT_FALSE(read.pages.empty());
    EXPECT_EQ(read.title, "E-Rechnung ZF1-2019-0042");
    // Stored values appear in German form: "2019-03-15" as 15.03.2019 and 19500 cents as 195,00
    // EUR. A unit price keeps its exact decimals, so "12.5" is printed as 12,5 EUR and not padded
    // to two places.
    EXPECT_TRUE(appear_in_order(page_texts(read), {"E-Rechnung",
                                                   "Rechnungssteller",
                                                   "Rechnungsempfänger",
                                                   "Bürobedarf Schäfer GmbH",
                                                   "Muster Handwerk KG",
                                                   "USt-IdNr.: DE811234567",
                                                   "ZF1-2019-0042",
                                                   "15.03.2019",
                                                   "29.03.2019",
                                                   "12.03.2019",
                                                   "Kopierpapier A4, 500 Blatt",
                                                   "12,5 EUR",
                                                   "100,00 EUR",
                                                   "Treuerabatt",
                                                   "19 %",
                                                   "195,00 EUR",
                                                   "37,05 EUR",
                                                   "Gesamtbetrag",
                                                   "232,05 EUR",
                                                   "IBAN: DE02120300000000202051",
                                                   "BIC: BYLADEM1001",
                                                   "Zahlbar innerhalb von 14 Tagen"}));

    const auto files = embedded_pdf_files(bytes, MAX_XML_BYTES);
    ASSERT_EQ(files.size(), 1u);
    // The "ä", two bytes in UTF-8, becomes a single underscore while the blank stays. Only the
    // name is altered; the content must match to the byte.
    EXPECT_EQ(files[0].name, "Rechnung Sch_fer.xml");
    EXPECT_EQ(files[0].mime_type, "text/xml");
    EXPECT_EQ(files[0].content, xml);

    // The attachment does not bear a standard name, so the finder has to recognise it as an
    // invoice by its content.
    const auto found = find_embedded_e_invoice(bytes);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->xml, xml);
    // Comparing the serialised records covers every exported field at once; both sides get an
    // empty warning list so that only the invoice counts.
    EXPECT_EQ(write_json(e_invoice_to_json(found->invoice, {})),
              write_json(e_invoice_to_json(invoice, {})));
}

TEST(EInvoicePdf, ContinuesLongInvoicesOnFurtherPagesAndPrintsWarnings) {
    const std::string xml = testing::material(MULTI_RATE_CASE);
    EInvoice invoice = read_e_invoice(xml);
    ASSERT_EQ(invoice.lines.size(), 14u);
    // Changed in memory only, so the attached XML still states the real gross. 578.89 + 108.39 +
    // 109.99 + 7.59 = 804.86 no longer agrees with 0.01, which gives the page a BR-CO-15 warning
    // to print.
    invoice.totals.grand_total_cents = 1;
    const auto read = read_pdf(render_e_invoice_pdf(invoice, check_e_invoice(invoice), xml,
                                                    "03.01a-INVOICE_uncefact.xml"));
    const std::string text = page_texts(read);
    EXPECT_TRUE(appear_in_order(text, {"578,89 EUR", "109,99 EUR", "108,39 EUR", "7,59 EUR",
                                       "Hinweise zur Prüfung", "BR-CO-15"}));
    // The last page has to name the final page count, which is known only once the whole invoice
    // has been laid out.
    EXPECT_NE(read.pages.back().text.find("von " + std::to_string(read.pages.size())),
              std::string::npos);
}

// The text that an upload stores instead of reading the PDF back holds every value the pages
// show (the page footers aside), in the order of the page, with label and value of a table row
// on one line.
TEST(EInvoicePdf, TextOfTheLayoutHoldsEveryValueThePagesShow) {
    for (const std::string& xml :
         {testing::fixture("zugferd1-comfort.xml"), testing::material(MULTI_RATE_CASE)}) {
        const EInvoice invoice = read_e_invoice(xml);
        const RenderedEInvoice rendered =
            render_e_invoice(invoice, check_e_invoice(invoice), xml, "Rechnung.xml");
        // Equal bytes from two separate runs require rendering to be deterministic: a creation
        // time or a random identifier in the file could make this fail.
        EXPECT_EQ(rendered.pdf, render_e_invoice_pdf(invoice, check_e_invoice(invoice), xml,
                                                     "Rechnung.xml"));
        const auto read = read_pdf(rendered.pdf);
        ASSERT_FALSE(read.pages.empty());
        const std::string& text = rendered.text;
        SCOPED_TRACE(invoice.invoice_number);
        // Every word poppler reads from the pages (a word broken by a hyphen at a line end in
        // its two parts; poppler may join the pieces of a wrapped cell, so blanks do not count),
        // except the page footer's "Seite n von m" and its separator.
        std::string letters = text;
        // Blanks and line breaks are removed so that a word poppler has joined from two pieces is
        // still found.
        std::erase_if(letters, [](char c) { return c == ' ' || c == '\n'; });
        std::istringstream words(page_texts(read));
        std::string word;
        while (words >> word) {
            // These words are skipped wherever they occur, not just in the footer. The page
            // numbers are not skipped, so their digits have to occur somewhere in the text.
            if (word == "Seite" || word == "von" || word == "|") continue;
            // "Rechnungs-" at a line end is looked up as "Rechnungs". A lone hyphen is kept,
            // because an empty word would be found everywhere.
            if (word.size() > 1 && word.back() == '-') word.pop_back();
            EXPECT_NE(letters.find(word), std::string::npos) << word;
        }
        // The names are searched in the text with its blanks, which shows that they stand there in
        // one piece and not wrapped as in a table cell.
        EXPECT_NE(text.find(invoice.invoice_number), std::string::npos);
        EXPECT_NE(text.find(invoice.seller.name), std::string::npos);
        EXPECT_NE(text.find(invoice.buyer.name), std::string::npos);
        for (const auto& line : invoice.lines) {
            EXPECT_NE(text.find(line.name), std::string::npos) << line.name;
        }
        EXPECT_EQ(text.find("\n\n"), std::string::npos);
    }
    const std::string xml = testing::fixture("zugferd1-comfort.xml");
    const EInvoice invoice = read_e_invoice(xml);
    const std::string text =
        render_e_invoice(invoice, check_e_invoice(invoice), xml, "Rechnung.xml").text;
    // The line breaks around "Gesamtbetrag 232,05 EUR" require label and value to fill one line by
    // themselves.
    EXPECT_TRUE(appear_in_order(text, {"E-Rechnung\n", "Rechnungssteller",
                                       "Bürobedarf Schäfer GmbH", "Rechnungsempfänger",
                                       "Muster Handwerk KG", "Kopierpapier A4, 500 Blatt",
                                       "Umsatzsteuer", "\nGesamtbetrag 232,05 EUR\n",
                                       "IBAN: DE02120300000000202051"}));
}

TEST(EInvoicePdf, FindsTheInvoiceByItsStandardNameFirst) {
    const std::string cii = testing::material(
        "xrechnung-testsuite/business-cases/standard/01.01a-INVOICE_uncefact.xml");
    const std::string ubl = testing::material("en16931/examples/ubl/ubl-tc434-creditnote1.xml");
    // Builds a one-paragraph PDF, so the attachments are the sole source of an invoice.
    const auto pdf_with = [](std::vector<pdf::EmbeddedFile> files) {
        pdf::DocumentTemplate document;
        document.attachments = std::move(files);
        return pdf::render_pdf(document, {pdf::Paragraph(pdf::ParagraphStyle{}, "Beleg")});
    };
    // Each attachment declares text/xml, even notiz.txt, so the declared type alone cannot decide
    // what counts as an invoice.
    const auto attached = [](std::string name, std::string content) {
        return pdf::EmbeddedFile{std::move(name), "text/xml", "", "Data", std::move(content)};
    };
    struct Case {
        const char* what;
        std::vector<pdf::EmbeddedFile> files;
        std::optional<std::string> expected_name;
    };
    // The standard name wins although it is attached second. If the file under that name is
    // broken, the search goes on to the other attachments instead of failing.
    const Case cases[] = {
        {"kein Anhang", {}, std::nullopt},
        {"kein XML", {attached("notiz.txt", "Hallo")}, std::nullopt},
        {"keine Rechnung", {attached("bestellung.xml", "<Order/>")}, std::nullopt},
        {"beliebiger Name", {attached("beleg.xml", ubl)}, "beleg.xml"},
        {"Standardname zuerst",
         {attached("beleg.xml", ubl), attached("ZUGFeRD-invoice.xml", cii)},
         "ZUGFeRD-invoice.xml"},
        {"kaputter Standardname",
         {attached("factur-x.xml", "<kaputt"), attached("anhang.xml", cii)},
         "anhang.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = find_embedded_e_invoice(pdf_with(c.files));
        // Asserted first, because the lines below dereference the expected name whenever something
        // was found.
        ASSERT_EQ(found.has_value(), c.expected_name.has_value());
        if (found) {
            EXPECT_EQ(found->filename, *c.expected_name);
        }
    }
    // The generated business documents carry no attachment.
    BusinessDocumentData data;
    data.document_number = "05-03-2025-0001";
    EXPECT_FALSE(find_embedded_e_invoice(generate_business_document(data)).has_value());
    // Bytes that merely start like a PDF give an empty result, not an exception.
    EXPECT_FALSE(find_embedded_e_invoice("%PDF-1.7 kaputt").has_value());
    // The limit of 100 bytes is far below the size of the invoice. The attachment is still listed,
    // but flagged instead of silently left out.
    EXPECT_TRUE(embedded_pdf_files(pdf_with({attached("gross.xml", cii)}), 100)[0].too_large);
}

}  // namespace
}  // namespace kontavia::einvoice
