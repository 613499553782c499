// Text extraction from PDF bytes with poppler, without optical character recognition. Used for
// uploaded invoice documents (their text feeds the booking suggestions) and by the invoice import.
//
//   PdfText result = extract_pdf_text(bytes);
//   if (result.status == ExtractionStatus::extracted) use(result.text);
//
// Never throws for any input: broken, truncated, encrypted or empty files yield an empty text and
// the matching status. Poppler's own error printing is switched off. Safe for concurrent use:
// calls are serialized, because poppler shares colour-management state between documents.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/documents/pdf_attachments.h"

namespace kontavia {

// Only the first pages are read; longer documents are rarely invoices and would only cost time.
inline constexpr int MAX_PDF_PAGES = 40;
// The stored text is cut after this many characters (code points).
inline constexpr std::size_t MAX_EXTRACTED_CHARACTERS = 120000;
// The contents of those pages (and the forms they name) are inflated against this running limit
// before the text is read; a document beyond it is `invalid_or_unreadable`, so that a small file
// that inflates to gigabytes holds the poppler lock for milliseconds, not seconds.
inline constexpr std::size_t MAX_PAGE_CONTENT_BYTES = 10485760;

enum class ExtractionStatus {
    extracted,              // text was found
    needs_ocr,              // readable, but no extractable text (typically a scan)
    encrypted,              // encrypted and not openable with the empty password
    invalid_or_unreadable,  // could not be parsed or read
    dependency_missing,     // no PDF text extractor in this build
};

// The stored text form: "extracted", "needs_ocr", "encrypted", "invalid_or_unreadable",
// "dependency_missing".
std::string_view extraction_status_text(ExtractionStatus status);

struct PdfText {
    std::string text;  // UTF-8, trimmed, at most MAX_EXTRACTED_CHARACTERS code points
    ExtractionStatus status = ExtractionStatus::invalid_or_unreadable;
};

// The text of the first MAX_PDF_PAGES pages, one text per page joined by line feeds, trimmed and
// cut to MAX_EXTRACTED_CHARACTERS. An encrypted document is tried with the empty password.
PdfText extract_pdf_text(std::string_view pdf_bytes);

// A document text that is known without reading the PDF (the text of a PDF this program laid
// out), trimmed and cut as extract_pdf_text does; `needs_ocr` when it is empty.
PdfText known_pdf_text(std::string_view text);

// The text as extract_pdf_text gives it and the embedded files as embedded_pdf_files gives them,
// from one reading of the document: an upload needs both, and opening a PDF costs about a
// millisecond under the one poppler lock.
struct PdfReading {
    PdfText text;
    std::vector<PdfAttachment> attachments;
};
PdfReading read_pdf(std::string_view pdf_bytes, std::size_t max_attachment_bytes);

}  // namespace kontavia
