// The files embedded in a PDF (its EmbeddedFiles name tree), read with poppler: how ZUGFeRD and
// Factur-X invoices carry their XML.
//
//   for (const PdfAttachment& file : embedded_pdf_files(bytes, MAX_XML_BYTES)) use(file.name);
//
// Files whose stated size exceeds `max_bytes` are not read; the others are inflated as a stream
// and reading stops as soon as more than `max_bytes` came, whatever size the PDF states; all files
// of one PDF together are read up to four times `max_bytes`, the files after that count as too
// large. Files over the limit are listed with an empty content and `too_large` set. Names are PDF text
// strings decoded to UTF-8 (pdf_text_string.h). Damaged, encrypted or attachment-free PDFs give
// an empty list; nothing throws for any input. Safe for concurrent use (poppler is used under
// PopplerAccess).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class PDFDoc;

namespace kontavia {

struct PdfAttachment {
    std::string name;       // the file name as the PDF states it, as UTF-8
    std::string mime_type;  // may be empty
    std::string content;    // the bytes, unchanged
    bool too_large = false;
};

std::vector<PdfAttachment> embedded_pdf_files(std::string_view pdf_bytes, std::size_t max_bytes);

// The same for a document that is already open (poppler_core.h); the caller holds PopplerAccess.
std::vector<PdfAttachment> embedded_files_of(PDFDoc& document, std::size_t max_bytes);

}  // namespace kontavia
