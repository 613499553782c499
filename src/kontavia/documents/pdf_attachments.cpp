#include "kontavia/documents/pdf_attachments.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-embedded-file.h>

#include <climits>
#include <exception>
#include <memory>

#include "kontavia/documents/poppler_access.h"

namespace kontavia {
namespace {

std::vector<PdfAttachment> read_attachments(std::string_view pdf_bytes, std::size_t max_bytes) {
    if (pdf_bytes.empty() || pdf_bytes.size() > static_cast<std::size_t>(INT_MAX)) return {};
    // Poppler reads the bytes in place; they outlive the document, which ends with this function.
    const std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(
        pdf_bytes.data(), static_cast<int>(pdf_bytes.size())));
    if (!document) return {};
    return embedded_files_of(*document, max_bytes);
}

}  // namespace

std::vector<PdfAttachment> embedded_files_of(const poppler::document& document,
                                             std::size_t max_bytes) {
    std::vector<PdfAttachment> found;
    if (document.is_locked() || !document.has_embedded_files()) return found;
    // The document owns the embedded-file objects.
    for (const poppler::embedded_file* file : document.embedded_files()) {
        if (file == nullptr || !file->is_valid()) continue;
        PdfAttachment attachment;
        attachment.name = file->name();
        attachment.mime_type = file->mime_type();
        // A negative size means the PDF states none.
        const int stated_size = file->size();
        if (stated_size >= 0 && static_cast<std::size_t>(stated_size) > max_bytes) {
            attachment.too_large = true;
        } else {
            const poppler::byte_array data = file->data();
            if (data.size() > max_bytes) {
                attachment.too_large = true;
            } else {
                attachment.content.assign(data.begin(), data.end());
            }
        }
        found.push_back(std::move(attachment));
    }
    return found;
}

std::vector<PdfAttachment> embedded_pdf_files(std::string_view pdf_bytes, std::size_t max_bytes) {
    const PopplerAccess access;
    try {
        return read_attachments(pdf_bytes, max_bytes);
    } catch (const std::exception&) {
        // Poppler itself does not throw; this catches memory exhaustion on pathological files.
        return {};
    }
}

}  // namespace kontavia
