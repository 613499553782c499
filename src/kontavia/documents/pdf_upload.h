// The checks that every uploaded PDF passes before it is stored: a usable file name ending in
// ".pdf", strict Base64 content, a size limit and the PDF signature. Invoice documents and loan
// contracts run the same checks in the same order and differ only in their messages.
//
//   UploadedPdf pdf = read_pdf_upload(payload, INVOICE_DOCUMENT_UPLOAD_MESSAGES);
//   // pdf.filename == "Rechnung.PDF", pdf.content holds the decoded bytes
//
// Failures throw AccountingError with the message of the failed check. Pure and thread-safe.
#pragma once

#include <boost/json.hpp>
#include <cstddef>
#include <string>
#include <string_view>

namespace kontavia {

inline constexpr std::size_t MAX_PDF_BYTES = 10485760;
inline constexpr std::size_t MAX_UPLOAD_FILENAME_LENGTH = 240;
inline constexpr std::string_view PDF_MIME_TYPE = "application/pdf";

// The message of each check, in the order the checks run.
struct PdfUploadMessages {
    std::string_view invalid_filename;  // empty or longer than MAX_UPLOAD_FILENAME_LENGTH
    std::string_view not_pdf_name;      // the name does not end in ".pdf" (any letter case)
    std::string_view unreadable;        // not strict Base64
    std::string_view too_large;         // empty or more than MAX_PDF_BYTES
    std::string_view not_pdf_content;   // does not start with "%PDF-"
};

struct UploadedPdf {
    std::string filename;  // last path component of the uploaded name
    std::string content;   // the decoded bytes, unchanged
};

// `filename` and `content_base64` of the payload, checked in the order of PdfUploadMessages.
UploadedPdf read_pdf_upload(const boost::json::object& payload, const PdfUploadMessages& messages);

// The trimmed name without any folders (everything up to the last "/" or "\") and without a
// leading drive letter with its colon: "C:\\Belege\\R.pdf" -> "R.pdf".
std::string last_path_component(std::string_view filename);

// True when `bytes`, after leading ASCII white space, begin with "%PDF-".
bool starts_like_pdf(std::string_view bytes);

}  // namespace kontavia
