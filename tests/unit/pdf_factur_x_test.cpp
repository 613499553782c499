// The ZUGFeRD / Factur-X PDF: the same layout as the invoice PDF (every word at the same place),
// Liberation Sans embedded for both faces, the XML as the associated file "factur-x.xml", and
// the PDF/A-3 parts (version, XMP with pdfaid and the Factur-X schema, sRGB output intent, ID).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "fixtures/pdf/sample_business_documents.h"
#include "kontavia/einvoice/embedded_invoice.h"
#include "kontavia/pdf/business_document.h"
#include "pdf_test_reader.h"

namespace kontavia {
namespace {

using pdf::testing::read_pdf;
using pdf::testing::sample_invoice;

constexpr const char* XML =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<rsm:CrossIndustryInvoice "
    "xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
    "xmlns:ram=\"urn:un:unece:uncefact:data:standard:"
    "ReusableAggregateBusinessInformationEntity:100\" "
    "xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\">"
    "<rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter>"
    "<ram:ID>urn:cen.eu:en16931:2017</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter>"
    "</rsm:ExchangedDocumentContext><rsm:ExchangedDocument><ram:ID>05-03-2025-0001</ram:ID>"
    "<ram:TypeCode>380</ram:TypeCode><ram:IssueDateTime><udt:DateTimeString format=\"102\">"
    "20250305</udt:DateTimeString></ram:IssueDateTime></rsm:ExchangedDocument>"
    "</rsm:CrossIndustryInvoice>\n";

std::string factur_x(const BusinessDocumentData& data) {
    FacturXAttachment attachment;
    attachment.xml = XML;
    attachment.timestamp = "2025-03-05T10:00:00Z";
    return generate_factur_x_document(data, attachment);
}

TEST(PdfFacturX, KeepsTheLayoutAndEmbedsLiberationSans) {
    BusinessDocumentData data = sample_invoice();
    data.company_name = "Müller & Söhne <Nord> GmbH";
    const auto plain = read_pdf(generate_business_document(data));
    const auto archived = read_pdf(factur_x(data));
    ASSERT_EQ(archived.pages.size(), plain.pages.size());
    EXPECT_EQ(archived.title, plain.title);
    EXPECT_EQ(archived.author, plain.author);
    for (std::size_t page = 0; page < plain.pages.size(); ++page) {
        EXPECT_EQ(archived.pages[page].text, plain.pages[page].text);
        const auto& before = plain.pages[page].words;
        const auto& after = archived.pages[page].words;
        ASSERT_EQ(after.size(), before.size());
        // poppler puts a word's top at the baseline minus the font's ascent, which is larger in
        // Liberation Sans: per font and size every word moves by the same amount, so the
        // baselines stay where they were.
        std::map<std::pair<std::string, double>, double> ascent_shift;
        for (std::size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(before[i].text);
            EXPECT_EQ(after[i].text, before[i].text);
            EXPECT_DOUBLE_EQ(after[i].font_size, before[i].font_size);
            const auto key = std::pair{before[i].font_name, before[i].font_size};
            const double shift = after[i].top - before[i].top;
            const auto [known, inserted] = ascent_shift.emplace(key, shift);
            EXPECT_NEAR(shift, known->second, 0.01);
            // Liberation Sans has the advance widths of Helvetica (to a few thousandths of an
            // em, which poppler adds up along a line).
            EXPECT_NEAR(after[i].x, before[i].x, 0.5);
            EXPECT_NEAR(after[i].width, before[i].width, 0.01 * before[i].width + 0.05);
        }
    }
    ASSERT_EQ(archived.fonts.size(), 2u);
    for (const auto& font : archived.fonts) {
        EXPECT_TRUE(font.embedded) << font.name;
        EXPECT_NE(font.name.find("LiberationSans"), std::string::npos) << font.name;
    }
}

TEST(PdfFacturX, CarriesTheXmlAndThePdfAParts) {
    const std::string bytes = factur_x(sample_invoice());
    const auto embedded = einvoice::find_embedded_e_invoice(bytes);
    ASSERT_TRUE(embedded.has_value());
    EXPECT_EQ(embedded->filename, "factur-x.xml");
    EXPECT_EQ(embedded->xml, XML);
    EXPECT_EQ(bytes.rfind("%PDF-1.7", 0), 0u);
    for (const char* part : {"/AFRelationship /Alternative", "/AF ", "/OutputIntents", "/GTS_PDFA1",
                             "/ID [", "/Type /Metadata", "<pdfaid:part>3</pdfaid:part>",
                             "<pdfaid:conformance>B</pdfaid:conformance>",
                             "<fx:DocumentType>INVOICE</fx:DocumentType>",
                             "<fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>",
                             "<fx:ConformanceLevel>EN 16931</fx:ConformanceLevel>",
                             "<xmp:CreateDate>2025-03-05T10:00:00Z</xmp:CreateDate>",
                             "/ModDate (D:20250305100000Z)"}) {
        EXPECT_NE(bytes.find(part), std::string::npos) << part;
    }
    // The same invoice gives the same file: the identifier follows the content.
    EXPECT_EQ(factur_x(sample_invoice()), bytes);
}

}  // namespace
}  // namespace kontavia
