/*
 * Feeds file names and Base64 contents to the upload reader and compares the message it refuses
 * them with. Each of the five messages is a different word, so a failing case shows which check
 * spoke first. A small helper turns the thrown AccountingError into its text and success into an
 * empty string, which lets the tables treat both alike.
 */
#include "kontavia/core/base64.h"
#include "kontavia/core/errors.h"
#include "kontavia/documents/pdf_upload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kontavia {
namespace {

constexpr PdfUploadMessages MESSAGES = {"Name", "Endung", "Base64", "Größe", "Inhalt"};

std::string upload_error(const std::string& filename, const std::string& base64) {
    try {
        (void)read_pdf_upload({{"filename", filename}, {"content_base64", base64}}, MESSAGES);
    } catch (const AccountingError& error) {
        return error.what();
    }
    return "";
}

TEST(DocumentsPdfUpload, LastPathComponent) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  Rechnung.pdf ", "Rechnung.pdf"},
        {"C:\\Belege\\2024\\R-1.pdf", "R-1.pdf"},
        {"/home/anna/Belege/R 2.pdf", "R 2.pdf"},
        {"ordner/unter\\mixed.pdf", "mixed.pdf"},
        {"D:vertrag.pdf", "vertrag.pdf"},
        {"1:zahl.pdf", "1:zahl.pdf"},
        {"ordner/", ""},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(last_path_component(name), expected);
}

TEST(DocumentsPdfUpload, ChecksRunInOrder) {
    const std::string pdf = encode_base64("%PDF-1.7\n");
    // The break falls after four characters, a whole Base64 group, so nothing but the break itself
    // can be refused. Spaces around the text are accepted.
    const std::string with_line_break = pdf.substr(0, 4) + "\n" + pdf.substr(4);
    struct Case {
        std::string filename;
        std::string base64;
        std::string error;
    };
    // Rows with two defects fix the order: a wrong ending is reported before broken Base64. 236
    // letters plus the ending make 240 characters and pass the name check, 237 make 241 and fail
    // it.
    const std::vector<Case> cases = {
        {"Rechnung.PDF", pdf, ""},
        {"\\\\server\\share\\rechnung.pdf", " " + pdf + " ", ""},
        {"Beleg.pdf", encode_base64("\n\r\t\v\f %PDF-1.4"), ""},
        {"", pdf, "Name"},
        {"ordner/", pdf, "Name"},
        {std::string(237, 'a') + ".pdf", pdf, "Name"},
        {std::string(236, 'a') + ".pdf", "kein base64!", "Base64"},
        {"rechnung.pdf.exe", "kein base64!", "Endung"},
        {"rechnung.pdf", with_line_break, "Base64"},
        {"rechnung.pdf", "JVBERi0", "Base64"},
        {"rechnung.pdf", "", "Größe"},
        {"rechnung.pdf", encode_base64("PDF-1.7"), "Inhalt"},
        {"rechnung.pdf", encode_base64("%PDF"), "Inhalt"},
        {"rechnung.pdf", encode_base64("\xa0%PDF-1.4"), "Inhalt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filename + " / " + c.base64);
        EXPECT_EQ(upload_error(c.filename, c.base64), c.error);
    }
}

TEST(DocumentsPdfUpload, SizeLimitIsInclusive) {
    std::string content = "%PDF-1.7\n";
    // Spaces pad the nine header bytes to exactly the limit, so the one pushed below is the first
    // byte too many.
    content.resize(MAX_PDF_BYTES, ' ');
    EXPECT_EQ(upload_error("gross.pdf", encode_base64(content)), "");
    content.push_back(' ');
    EXPECT_EQ(upload_error("gross.pdf", encode_base64(content)), "Größe");
}

}  // namespace
}  // namespace kontavia
