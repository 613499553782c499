// Reading an uploaded employment contract from a request.

#include <gtest/gtest.h>

#include <string>

#include "kontavia/core/base64.h"
#include "kontavia/core/crypto.h"
#include "kontavia/core/errors.h"
#include "kontavia/documents/pdf_upload.h"
#include "kontavia/personnel/employee_contract.h"

namespace kontavia {
namespace {

// The tests build request objects, mostly with upload(), pass them to
// employee_contract_from_payload and check either the parsed contract or the exact text of the
// AccountingError it throws. The accepted cases fix what is kept: the bare file name, the
// untouched bytes and their hash. The refused cases fix which rule is reported when several are
// broken. The last test separates a request without an upload from a faulty one, and compares that
// with contract_was_sent.
constexpr const char* NO_VALID_NAME =
    "Bitte einen Arbeitsvertrag mit gültigem Dateinamen auswählen.";
constexpr const char* NOT_PDF_NAME = "Arbeitsverträge können nur als PDF gespeichert werden.";
constexpr const char* UNREADABLE = "Der Arbeitsvertrag konnte nicht gelesen werden.";
constexpr const char* TOO_LARGE = "Der Arbeitsvertrag darf höchstens 10 MB groß sein.";
constexpr const char* NOT_PDF_CONTENT = "Die ausgewählte Datei ist keine gültige PDF-Datei.";

const std::string SMALL_PDF = "%PDF-1.7\n1 0 obj\n<<>>\nendobj\n%%EOF\n";

boost::json::object upload(const std::string& filename, const std::string& base64) {
    return {{"contract_filename", filename}, {"contract_content_base64", base64}};
}

// Turns a refusal into its message so that it can be compared in a table. An accepted payload
// gives an empty string, which matches none of the messages above; an exception of another type
// passes through and fails the test.
std::string error_of(const boost::json::object& payload) {
    try {
        employee_contract_from_payload(payload);
    } catch (const AccountingError& error) {
        return error.what();
    }
    return "";
}

TEST(PersonnelContract, AcceptedUploadsKeepTheLastPathComponentAndTheBytesAsSent) {
    struct Case {
        std::string filename;
        std::string content;
        std::string stored_name;
    };
    // The name is cut after the last slash, backslash or drive colon, so "D:vertrag.Pdf" becomes
    // "vertrag.Pdf". The longest name here has 236 + 4 = 240 bytes. Leading ASCII whitespace may
    // precede the signature but stays in the content and in the hash.
    const Case cases[] = {
        {"C:\\Verträge\\Vertrag.PDF", SMALL_PDF, "Vertrag.PDF"},
        {"/home/anna/Arbeitsvertrag.pdf", SMALL_PDF, "Arbeitsvertrag.pdf"},
        {"D:vertrag.Pdf", SMALL_PDF, "vertrag.Pdf"},
        {"  ordner/Müller Vertrag.pdf \n", SMALL_PDF, "Müller Vertrag.pdf"},
        {"vertrag.pdf", "\n" + SMALL_PDF, "vertrag.pdf"},
        {"vertrag.pdf", " \t\r\n\v\f%PDF-", "vertrag.pdf"},
        {std::string(236, 'a') + ".pdf", SMALL_PDF, std::string(236, 'a') + ".pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filename);
        const EmployeeContract contract =
            employee_contract_from_payload(upload(c.filename, encode_base64(c.content)));
        EXPECT_EQ(contract.filename, c.stored_name);
        EXPECT_EQ(contract.mime_type, "application/pdf");
        ASSERT_TRUE(contract.present());
        EXPECT_EQ(*contract.content, c.content);
        EXPECT_EQ(contract.sha256, sha256_hex(c.content));
    }
}

TEST(PersonnelContract, RefusedUploadsNameTheFirstBrokenRule) {
    const std::string pdf = encode_base64(SMALL_PDF);
    struct Case {
        std::string filename;
        std::string base64;
        const char* message;
    };
    // The rows follow the order of the checks: name, extension, base64, size, signature. A .docx
    // name with broken base64 therefore reports the extension. Decoding is strict about padding,
    // inner line breaks and the URL alphabet. Empty content shares the size message, and a UTF-8
    // no-break space before the signature is not skipped.
    const Case cases[] = {
        {"", pdf, NO_VALID_NAME},
        {"C:\\Verträge\\", pdf, NO_VALID_NAME},
        {std::string(237, 'a') + ".pdf", pdf, NO_VALID_NAME},
        {"vertrag.docx", pdf, NOT_PDF_NAME},
        {"vertrag.pdf.txt", pdf, NOT_PDF_NAME},
        {"vertrag.docx", "kein base64", NOT_PDF_NAME},
        {"vertrag.pdf", "JVBERi0", UNREADABLE},
        {"vertrag.pdf", "JVBE\nRi0x", UNREADABLE},
        {"vertrag.pdf", "JVBERi0x-_==", UNREADABLE},
        {"vertrag.pdf", "", TOO_LARGE},
        {"vertrag.pdf", encode_base64("Hallo %PDF-1.7"), NOT_PDF_CONTENT},
        {"vertrag.pdf", encode_base64("\xc2\xa0%PDF-1.7"), NOT_PDF_CONTENT},
        {"vertrag.pdf", encode_base64("%PDF"), NOT_PDF_CONTENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filename + " / " + c.base64);
        EXPECT_EQ(error_of(upload(c.filename, c.base64)), c.message);
    }
}

TEST(PersonnelContract, SizeLimitIsTenMebibytes) {
    std::string largest = "%PDF-1.7\n";
    largest.resize(MAX_PDF_BYTES, 'x');
    const EmployeeContract accepted =
        employee_contract_from_payload(upload("gross.pdf", encode_base64(largest)));
    ASSERT_TRUE(accepted.present());
    EXPECT_EQ(accepted.content->size(), 10485760u);

    // One byte past the limit is enough to be refused, so the limit itself is inclusive.
    largest.push_back('x');
    EXPECT_EQ(error_of(upload("gross.pdf", encode_base64(largest))), TOO_LARGE);
}

TEST(PersonnelContract, NoUploadIsTheEmptyContract) {
    // Blank text counts as nothing sent, including the no-break and ideographic spaces, and so do
    // null members.
    for (const boost::json::object& payload :
         {boost::json::object{}, upload("  ", " \u00a0\u3000\n"),
          boost::json::object{{"contract_filename", nullptr},
                              {"contract_content_base64", nullptr}}}) {
        const EmployeeContract contract = employee_contract_from_payload(payload);
        EXPECT_FALSE(contract.present());
        EXPECT_EQ(contract.filename, "");
        EXPECT_EQ(contract.mime_type, "");
        EXPECT_EQ(contract.sha256, "");
        EXPECT_FALSE(contract_was_sent(payload));
    }
    EXPECT_TRUE(contract_was_sent(upload("vertrag.pdf", "")));
    EXPECT_TRUE(contract_was_sent(upload("", "JVBERi0x")));
    EXPECT_TRUE(contract_was_sent(upload("", "\u00a0\n JVBERi0x ")));
    EXPECT_EQ(error_of(upload("", "\u00a0 JVBERi0x")), NO_VALID_NAME);
}

}  // namespace
}  // namespace kontavia
