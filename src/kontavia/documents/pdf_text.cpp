#include "kontavia/documents/pdf_text.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>
#include <optional>

#include "kontavia/core/unicode.h"
#include "kontavia/documents/poppler_access.h"

namespace kontavia {
namespace {

// The text of one page without its surrounding white space: poppler ends every page with a line
// break and a form feed, which would otherwise stand between the pages' texts. Nullopt when the
// page cannot be read, for example when the page tree promises more pages than it holds.
std::optional<std::string> page_text(const poppler::document& document, int index) {
    const std::unique_ptr<poppler::page> page(document.create_page(index));
    if (!page) return std::nullopt;
    const poppler::byte_array utf8 = page->text().to_utf8();
    return trim_unicode(std::string_view(utf8.data(), utf8.size()));
}

// The document of the bytes, read in place (the bytes must outlive it); nullptr when poppler
// cannot parse them.
std::unique_ptr<poppler::document> open_document(std::string_view pdf_bytes) {
    if (pdf_bytes.empty() || pdf_bytes.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
    return std::unique_ptr<poppler::document>(poppler::document::load_from_raw_data(
        pdf_bytes.data(), static_cast<int>(pdf_bytes.size())));
}

PdfText text_of(poppler::document& document) {
    // unlock() answers whether the document is still locked afterwards.
    if (document.is_locked() && document.unlock("", "")) {
        return {std::string(), ExtractionStatus::encrypted};
    }
    const int page_count = std::min(document.pages(), MAX_PDF_PAGES);
    std::string joined;
    for (int index = 0; index < page_count; ++index) {
        const auto text = page_text(document, index);
        // A page that cannot be read makes the file unreadable: its text would be incomplete.
        if (!text) return {};
        if (index > 0) joined.push_back('\n');
        joined += *text;
    }
    std::string text = first_code_points(trim_unicode(joined), MAX_EXTRACTED_CHARACTERS);
    if (text.empty()) return {std::string(), ExtractionStatus::needs_ocr};
    return {std::move(text), ExtractionStatus::extracted};
}

}  // namespace

std::string_view extraction_status_text(ExtractionStatus status) {
    switch (status) {
        case ExtractionStatus::extracted:
            return "extracted";
        case ExtractionStatus::needs_ocr:
            return "needs_ocr";
        case ExtractionStatus::encrypted:
            return "encrypted";
        case ExtractionStatus::invalid_or_unreadable:
            return "invalid_or_unreadable";
        case ExtractionStatus::dependency_missing:
            return "dependency_missing";
    }
    return "invalid_or_unreadable";
}

PdfText extract_pdf_text(std::string_view pdf_bytes) {
    // Documents are read one at a time. Reading takes milliseconds per page; uploads are rare.
    const PopplerAccess access;
    try {
        const auto document = open_document(pdf_bytes);
        return document ? text_of(*document) : PdfText{};
    } catch (const std::exception&) {
        // Poppler itself does not throw; this catches memory exhaustion on pathological files.
        return {};
    }
}

PdfReading read_pdf(std::string_view pdf_bytes, std::size_t max_attachment_bytes) {
    const PopplerAccess access;
    try {
        const auto document = open_document(pdf_bytes);
        if (!document) return {};
        PdfReading reading;
        // The embedded files first: only a document that opens without a password has them read.
        reading.attachments = embedded_files_of(*document, max_attachment_bytes);
        reading.text = text_of(*document);
        return reading;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace kontavia
