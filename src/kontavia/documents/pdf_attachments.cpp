#include "kontavia/documents/pdf_attachments.h"

#include <Catalog.h>
#include <FileSpec.h>
#include <PDFDoc.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>

#include "kontavia/documents/pdf_text_string.h"
#include "kontavia/documents/poppler_access.h"
#include "kontavia/documents/poppler_core.h"

namespace kontavia {
namespace {

// The files of one PDF are read up to this many times the limit of one file in all.
constexpr std::size_t MAX_FILES_READ_IN_FULL = 4;

std::string text_of(const GooString* text) {
    return text == nullptr ? std::string() : decode_pdf_text_string(text->toStr());
}

}  // namespace

std::vector<PdfAttachment> embedded_files_of(PDFDoc& document, std::size_t max_bytes) {
    std::vector<PdfAttachment> found;
    // All files together are read against one running limit too, so that many bombs in one
    // PDF cost no more than a few.
    std::size_t budget = max_bytes > SIZE_MAX / MAX_FILES_READ_IN_FULL
                             ? SIZE_MAX
                             : max_bytes * MAX_FILES_READ_IN_FULL;
    Catalog* catalog = document.getCatalog();
    if (catalog == nullptr || !catalog->isOk()) return found;
    const int count = catalog->numEmbeddedFiles();
    for (int index = 0; index < count; ++index) {
        const std::unique_ptr<FileSpec> file = catalog->embeddedFile(index);
        if (!file || !file->isOk()) continue;
        EmbFile* embedded = file->getEmbeddedFile();
        if (embedded == nullptr || !embedded->isOk()) continue;
        PdfAttachment attachment;
        attachment.name = text_of(file->getFileName());
        // The MIME type is a PDF name, which is no text string: kept as it stands.
        if (embedded->mimeType() != nullptr) attachment.mime_type = embedded->mimeType()->toStr();
        // A negative size means the PDF states none; a stated size may be false, so the content
        // is read against the limit in any case.
        const int stated_size = embedded->size();
        const std::size_t limit = std::min(max_bytes, budget);
        if (stated_size >= 0 && static_cast<std::size_t>(stated_size) > limit) {
            attachment.too_large = true;
        } else {
            const std::size_t read = read_stream(*embedded->stream(), limit, &attachment.content);
            budget -= std::min(read, budget);
            if (read > limit) {
                attachment.too_large = true;
                attachment.content.clear();
            }
        }
        found.push_back(std::move(attachment));
    }
    return found;
}

std::vector<PdfAttachment> embedded_pdf_files(std::string_view pdf_bytes, std::size_t max_bytes) {
    const PopplerAccess access;
    try {
        const CoreDocument document = open_core_document(pdf_bytes);
        if (document.status != CoreStatus::opened) return {};
        return embedded_files_of(*document.pdf, max_bytes);
    } catch (const std::exception&) {
        // Poppler itself does not throw; this catches memory exhaustion on pathological files.
        return {};
    }
}

}  // namespace kontavia
