// PDF bytes opened with poppler's core library, for the two readings its C++ interface cannot
// bound: embedded files and page contents. Both are decoded as streams, chunk by chunk, against a
// running limit, so that a small file that inflates to gigabytes ("a PDF bomb") costs no more
// than the limit in memory and time.
//
//   const PopplerAccess access;
//   CoreDocument document = open_core_document(bytes);
//   if (document.status == CoreStatus::opened) read(*document.pdf);
//
// Callers hold PopplerAccess for as long as they use the document. Internal to documents/.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class PDFDoc;
class Stream;

namespace kontavia {

enum class CoreStatus { opened, encrypted, unreadable };

struct PdfDocFree {
    void operator()(PDFDoc* document) const;
};

struct CoreDocument {
    CoreStatus status = CoreStatus::unreadable;
    std::unique_ptr<PDFDoc, PdfDocFree> pdf;  // set when opened
};

// Opens the bytes in place (they must outlive the document). Encrypted documents that the empty
// password does not open are `encrypted`, without a document.
CoreDocument open_core_document(std::string_view pdf_bytes);

// Decodes `stream` from its start, appending the bytes to `out` when it is not null, and stops
// as soon as more than `limit` bytes have come. Answers how many bytes came (at most limit + 1
// chunk), so a result above `limit` means "too large".
std::size_t read_stream(Stream& stream, std::size_t limit, std::string* out);

}  // namespace kontavia
