// Reading PDFs from outside: names as PDF text strings, and streams that inflate far beyond what
// the file states (a 200 KB upload that would be 256 MB inflated).
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "kontavia/core/unicode.h"
#include "kontavia/documents/pdf_attachments.h"
#include "kontavia/documents/pdf_text.h"
#include "kontavia/documents/pdf_text_string.h"
#include "unit/raw_pdf.h"

namespace kontavia {
namespace {

using testing::deflated;
using testing::deflated_repeat;
using testing::raw_pdf_with_attachment;
using testing::utf16_text_string;

constexpr std::size_t LIMIT = 10485760;
constexpr std::size_t BOMB_BYTES = 256u << 20;
// Reading a bomb stops at the limit: 50 to 75 ms of processor time here, where reading 256 MB
// whole took over a second under the poppler lock (4 GB: 18 s). Processor time, not wall time:
// other processes on a busy machine do not count.
constexpr auto QUICK = std::chrono::milliseconds(500);

// The processor time this process spends in `work`.
template <typename Work>
std::chrono::milliseconds cpu_time_of(Work&& work) {
    const std::clock_t start = std::clock();
    work();
    return std::chrono::milliseconds((std::clock() - start) * 1000 / CLOCKS_PER_SEC);
}

TEST(PdfTextString, DecodesEachEncodingThatPdfDefines) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string("\xFE\xFF\x00"
                     "f\x00"
                     "a\x00"
                     "k\x00"
                     ".\x00"
                     "x",
                     12),
         "fak.x"},
        {std::string("\xFE\xFF\x00\xFC\x20\xAC", 6), "ü€"},
        // A surrogate pair, a language mark (ESC "de" ESC) that is dropped, a lone last byte.
        {std::string("\xFE\xFF\xD8\x3D\xDE\x00\x00\x1B\x00"
                     "d\x00"
                     "e\x00\x1B\x00"
                     "a\x00",
                     17),
         "😀a\xEF\xBF\xBD"},
        {std::string("\xFE\xFF\xDC\x00", 4), "\xEF\xBF\xBD"},
        {"\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
         "e",
         "Grüße"},
        {"\xEF\xBB\xBF\xFF", "\xEF\xBF\xBD"},
        // PDFDocEncoding: Latin-1 where it agrees, its own characters at 0x18-0x1F and 0x80-0xA0.
        {"Gr\xFC\xDF"
         "e",
         "Grüße"},
        {"\x80\x84\x8C\x8D\x92\x93\xA0\x18", "•—„“™ﬁ€˘"},
        {std::string("\x9F\x7F\x00", 3), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"", ""},
    };
    for (const auto& [bytes, text] : cases) {
        const std::string decoded = decode_pdf_text_string(bytes);
        EXPECT_EQ(decoded, text);
        EXPECT_TRUE(is_valid_utf8(decoded));
    }
}

TEST(PdfAttachments, NamesAreDecodedTextStrings) {
    const std::string xml = "<Invoice/>";
    const std::pair<std::string, std::string> cases[] = {
        {utf16_text_string(u"factur-x.xml"), "factur-x.xml"},
        {utf16_text_string(u"Rechnung Müller.xml"), "Rechnung Müller.xml"},
        {"(Rechnung M\\374ller \\200.xml)", "Rechnung Müller •.xml"},
    };
    for (const auto& [name, text] : cases) {
        const auto files = embedded_pdf_files(raw_pdf_with_attachment(name, deflated(xml)), LIMIT);
        ASSERT_EQ(files.size(), 1u) << text;
        EXPECT_EQ(files[0].name, text);
        EXPECT_EQ(files[0].mime_type, "text/xml");
        EXPECT_EQ(files[0].content, xml);
        EXPECT_FALSE(files[0].too_large);
    }
}

TEST(PdfAttachments, StopAtTheLimitWhateverSizeThePdfStates) {
    const std::string bomb = deflated_repeat(BOMB_BYTES, '<');
    const std::string pdf = raw_pdf_with_attachment("(factur-x.xml)", bomb, 100);
    for (const bool together : {false, true}) {
        std::vector<PdfAttachment> files;
        EXPECT_LT(cpu_time_of([&] {
                      files = together ? read_pdf(pdf, LIMIT).attachments
                                       : embedded_pdf_files(pdf, LIMIT);
                  }),
                  QUICK);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(files[0].too_large);
        EXPECT_TRUE(files[0].content.empty());
    }
    // Exactly at the limit a file is still read; one byte more is too large.
    const auto at_limit =
        embedded_pdf_files(raw_pdf_with_attachment("(a.xml)", deflated_repeat(LIMIT, 'x')), LIMIT);
    ASSERT_EQ(at_limit.size(), 1u);
    EXPECT_EQ(at_limit[0].content.size(), LIMIT);
    const auto above = embedded_pdf_files(
        raw_pdf_with_attachment("(a.xml)", deflated_repeat(LIMIT + 1, 'x')), LIMIT);
    ASSERT_EQ(above.size(), 1u);
    EXPECT_TRUE(above[0].too_large);
}

TEST(PdfAttachments, ManyBombsInOnePdfCostNoMoreThanAFew) {
    constexpr int FILES = 40;
    const std::string bomb =
        testing::flate_stream(deflated_repeat(LIMIT + 1, 'x'), "/Type /EmbeddedFile");
    std::string names;
    std::vector<std::string> objects = {"", "<< /Type /Pages /Kids [] /Count 0 >>"};
    for (int file = 0; file < FILES; ++file) {
        const std::string spec = std::to_string(objects.size() + 1);
        names += "(f" + std::to_string(10 + file) + ".xml) " + spec + " 0 R ";
        objects.push_back("<< /Type /Filespec /F (f.xml) /EF << /F " +
                          std::to_string(objects.size() + 2) + " 0 R >> >>");
        objects.push_back(bomb);
    }
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [" + names +
                 "] >> >> >>";
    const std::string pdf = testing::raw_pdf(objects);
    std::vector<PdfAttachment> files;
    EXPECT_LT(cpu_time_of([&] { files = embedded_pdf_files(pdf, LIMIT); }), QUICK);
    ASSERT_EQ(files.size(), static_cast<std::size_t>(FILES));
    for (const PdfAttachment& file : files) EXPECT_TRUE(file.too_large);
}

TEST(PdfText, PageContentsThatInflateBeyondTheLimitAreNotRead) {
    const std::string text_page = raw_pdf_with_attachment("(a.xml)", deflated("<a/>"));
    const PdfText readable = extract_pdf_text(text_page);
    EXPECT_EQ(readable.status, ExtractionStatus::extracted);
    EXPECT_EQ(readable.text, "Rechnung 4711");

    // Text operators followed by 256 MB of spaces in the page's content stream.
    const std::string bomb =
        raw_pdf_with_attachment("(a.xml)", deflated("<a/>"), 0, deflated_repeat(BOMB_BYTES, ' '));
    PdfReading reading;
    EXPECT_LT(cpu_time_of([&] {
                  EXPECT_EQ(extract_pdf_text(bomb).status, ExtractionStatus::invalid_or_unreadable);
                  reading = read_pdf(bomb, LIMIT);
              }),
              QUICK);
    EXPECT_EQ(reading.text.status, ExtractionStatus::invalid_or_unreadable);
    // The embedded files are still read.
    ASSERT_EQ(reading.attachments.size(), 1u);
    EXPECT_EQ(reading.attachments[0].content, "<a/>");
}

}  // namespace
}  // namespace kontavia
