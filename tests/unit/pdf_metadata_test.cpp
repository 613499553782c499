// What goes into a PDF's document information is cut to a length that libharu accepts.
#include <gtest/gtest.h>

#include <string>

#include "kontavia/pdf/document.h"
#include "unit/pdf_test_reader.h"

namespace kontavia::pdf {
namespace {

TEST(PdfMetadata, OverlongTitlesAndAuthorsAreCut) {
    for (const std::string letter : {"T", "Ü"}) {
        DocumentTemplate document;
        // 65,536 characters: more than the 65,535 bytes libharu takes for one string.
        document.title.clear();
        for (int i = 0; i < 65536; ++i) document.title += letter;
        document.author = document.title;
        std::string bytes;
        ASSERT_NO_THROW(bytes = render_pdf(document, {Paragraph(ParagraphStyle{}, "Inhalt")}));
        const testing::ReadPdf read = testing::read_pdf(bytes);
        std::string expected;
        for (int i = 0; i < 1000; ++i) expected += letter;
        EXPECT_EQ(read.title, expected);
        EXPECT_EQ(read.author, expected);
    }
}

}  // namespace
}  // namespace kontavia::pdf
