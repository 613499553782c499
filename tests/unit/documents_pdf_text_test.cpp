/*
 * PDF bytes built in memory go through extract_pdf_text, and both the status and the text of the
 * result are compared. The tests cover the kinds of file a user may hand in, the limits on pages
 * and characters, and files with flipped or missing bytes. A problem with the file is expected as
 * a status with empty text, not as an exception. The damage table depends on the exact bytes that
 * the text_pdf helper produces, so a change there can shift its expectations.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kontavia/core/unicode.h"
#include "kontavia/documents/pdf_text.h"
#include "unit/documents_test_pdfs.h"

namespace kontavia {
namespace {

using testing::image_only_pdf;
using testing::text_pdf;

// Each page holds a single line with its own number, counted from 1, so the extracted text shows
// which pages were read.
std::vector<std::vector<std::string>> numbered_pages(int count) {
    std::vector<std::vector<std::string>> pages;
    for (int page = 1; page <= count; ++page) pages.push_back({"Seite " + std::to_string(page)});
    return pages;
}

// A one-page file whose page tree claims a second page that is not there.
std::string pdf_missing_a_page() {
    std::string pdf = text_pdf({{"Rechnung RE-3"}});
    const std::string count = "/Count 1";
    const auto position = pdf.find(count);
    // Throws if the marker is missing, since an unchanged file would otherwise be tested as a
    // damaged one.
    if (position == std::string::npos) throw std::logic_error("page count not found");
    // The replacement has the same length, so the byte offsets in the cross-reference table stay
    // right and the page count is the only defect.
    return pdf.replace(position, count.size(), "/Count 2");
}

TEST(DocumentsPdfText, StatusOfEachKindOfFile) {
    const std::string readable = text_pdf({{"Rechnung RE-1"}});
    struct Case {
        std::string name;
        std::string bytes;
        ExtractionStatus status;
        std::string text;
    };
    // An owner password alone restricts what may be done with a file but does not stop it from
    // being opened, so its text is read. A user password does stop it. A scan and a blank page
    // look alike here: both open properly and yield no text, which gives needs_ocr. One unreadable
    // page makes the whole file invalid, and the text of the good page is not returned.
    const std::vector<Case> cases = {
        {"text page", readable, ExtractionStatus::extracted, "Rechnung RE-1"},
        {"owner password only", text_pdf({{"Rechnung RE-2"}}, "", "chef"),
         ExtractionStatus::extracted, "Rechnung RE-2"},
        {"user password", text_pdf({{"geheim"}}, "kennwort"), ExtractionStatus::encrypted, ""},
        {"scan without text", image_only_pdf(), ExtractionStatus::needs_ocr, ""},
        {"blank page", text_pdf({{}}), ExtractionStatus::needs_ocr, ""},
        {"not a pdf", "Dies ist kein PDF.", ExtractionStatus::invalid_or_unreadable, ""},
        {"empty", "", ExtractionStatus::invalid_or_unreadable, ""},
        {"header only", "%PDF-1.7\n", ExtractionStatus::invalid_or_unreadable, ""},
        {"cut after the header", readable.substr(0, 40), ExtractionStatus::invalid_or_unreadable,
         ""},
        {"unreadable second page", pdf_missing_a_page(), ExtractionStatus::invalid_or_unreadable,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfText result = extract_pdf_text(c.bytes);
        EXPECT_EQ(result.status, c.status);
        // Comparing the text in the failing cases too ensures that no partial text accompanies a
        // failure status.
        EXPECT_EQ(result.text, c.text);
    }
}

// Written out literally, so renaming an enumerator cannot change these strings unnoticed.
TEST(DocumentsPdfText, StatusTexts) {
    EXPECT_EQ(extraction_status_text(ExtractionStatus::extracted), "extracted");
    EXPECT_EQ(extraction_status_text(ExtractionStatus::needs_ocr), "needs_ocr");
    EXPECT_EQ(extraction_status_text(ExtractionStatus::encrypted), "encrypted");
    EXPECT_EQ(extraction_status_text(ExtractionStatus::invalid_or_unreadable),
              "invalid_or_unreadable");
    EXPECT_EQ(extraction_status_text(ExtractionStatus::dependency_missing), "dependency_missing");
}

TEST(DocumentsPdfText, PagesJoinedByLineFeedsAndOnlyTheFirstFortyRead) {
    const PdfText two = extract_pdf_text(text_pdf(numbered_pages(2)));
    EXPECT_EQ(two.text, "Seite 1\nSeite 2");

    // One page over the limit is no error: the status stays extracted and the surplus page is left
    // out.
    const PdfText many = extract_pdf_text(text_pdf(numbered_pages(MAX_PDF_PAGES + 1)));
    EXPECT_EQ(many.status, ExtractionStatus::extracted);
    EXPECT_NE(many.text.find("Seite 40"), std::string::npos);
    EXPECT_EQ(many.text.find("Seite 41"), std::string::npos);
}

TEST(DocumentsPdfText, LongTextIsCutAfterTheCharacterLimit) {
    // Umlauts take two bytes each, so a byte-based cut would stop at half the characters.
    std::string umlauts;
    for (int i = 0; i < 80; ++i) umlauts += "ä";
    // 30 pages stay below the page limit, so it cannot cause the cut. They hold 30 x 55 x 80 =
    // 132,000 umlauts, and the expected length is reached only if that exceeds the character
    // limit.
    const std::vector<std::vector<std::string>> pages(30, std::vector<std::string>(55, umlauts));
    const PdfText result = extract_pdf_text(text_pdf(pages));
    EXPECT_EQ(result.status, ExtractionStatus::extracted);
    // Counts code points, not bytes, and expects exactly the limit.
    EXPECT_EQ(code_point_count(result.text), MAX_EXTRACTED_CHARACTERS);
    EXPECT_TRUE(result.text.starts_with("ää"));
}

TEST(DocumentsPdfText, DamagedFilesGetTheirStatus) {
    const std::string pdf = text_pdf({{"Gesamtbetrag 119,00"}, {"Seite zwei"}});
    const std::string both_pages = "Gesamtbetrag 119,00\nSeite zwei";
    // One byte flipped every 97 bytes: poppler repairs what it can, so a flip in a page's
    // content loses that page's text only, and a flip in the structure loses the file.
    const std::vector<std::pair<ExtractionStatus, std::string>> flipped = {
        {ExtractionStatus::extracted, both_pages},
        {ExtractionStatus::invalid_or_unreadable, ""},
        {ExtractionStatus::needs_ocr, ""},
        {ExtractionStatus::invalid_or_unreadable, ""},
        {ExtractionStatus::extracted, both_pages},
        {ExtractionStatus::extracted, both_pages},
        {ExtractionStatus::extracted, "Seite zwei"},
        {ExtractionStatus::extracted, "Gesamtbetrag 119,00"},
        {ExtractionStatus::extracted, "Gesamtbetrag 119,00"},
        {ExtractionStatus::extracted, "Gesamtbetrag 119,00"},
        {ExtractionStatus::extracted, both_pages},
        {ExtractionStatus::extracted, both_pages},
        {ExtractionStatus::extracted, both_pages},
    };
    // Rounds up to the number of offsets 0, 97, 194 and so on inside the file. The 13 entries fit
    // a file of 1165 to 1261 bytes; at another size the table would no longer line up, so the test
    // stops.
    ASSERT_EQ((pdf.size() + 96) / 97, flipped.size());
    for (std::size_t index = 0; index < flipped.size(); ++index) {
        const std::size_t offset = index * 97;
        SCOPED_TRACE("byte " + std::to_string(offset));
        std::string damaged = pdf;
        // XOR with a non-zero value is certain to change the byte. The result is an int, hence the
        // cast back to char.
        damaged[offset] = static_cast<char>(damaged[offset] ^ 0x5A);
        const PdfText repaired = extract_pdf_text(damaged);
        EXPECT_EQ(repaired.status, flipped[index].first);
        EXPECT_EQ(repaired.text, flipped[index].second);

        // A file cut anywhere before its end lacks its cross-reference table and trailer.
        const PdfText cut = extract_pdf_text(std::string_view(pdf).substr(0, offset));
        EXPECT_EQ(cut.status, ExtractionStatus::invalid_or_unreadable);
        EXPECT_EQ(cut.text, "");
    }
}

}  // namespace
}  // namespace kontavia
