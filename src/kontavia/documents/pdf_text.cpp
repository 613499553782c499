#include "kontavia/documents/pdf_text.h"

// poppler's core headers only compile in this order.
// clang-format off
#include <PDFDoc.h>
#include <Page.h>
#include <Dict.h>
// clang-format on
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "kontavia/core/unicode.h"
#include "kontavia/documents/poppler_access.h"
#include "kontavia/documents/poppler_core.h"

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

// The decoded content streams that the text extraction of a document will parse, counted
// against one running limit: the page contents and the form XObjects the pages name (each
// shared form once).
class ContentBudget {
  public:
    explicit ContentBudget(std::size_t limit) : limit_(limit) {}

    // False as soon as the streams read so far exceed the limit.
    bool add_page(Page& page) {
        if (!add_contents(page.getContents())) return false;
        Dict* resources = page.getResourceDict();
        if (resources == nullptr) return true;
        const Object forms = resources->lookup("XObject");
        if (!forms.isDict()) return true;
        for (int index = 0; index < forms.dictGetLength(); ++index) {
            const Object& reference = forms.dictGetValNF(index);
            if (reference.isRef() && !seen_.insert(reference.getRefNum()).second) continue;
            Object form = forms.dictGetVal(index);
            if (!form.isStream() || !form.streamGetDict()->lookup("Subtype").isName("Form")) {
                continue;
            }
            if (!add_stream(form)) return false;
        }
        return true;
    }

  private:
    bool add_contents(const Object& contents) {
        if (!contents.isArray()) return add_stream(contents);
        for (int index = 0; index < contents.arrayGetLength(); ++index) {
            if (!add_stream(contents.arrayGet(index, 0))) return false;
        }
        return true;
    }

    bool add_stream(const Object& object) {
        if (!object.isStream()) return true;
        used_ += read_stream(*object.getStream(), limit_ - used_, nullptr);
        return used_ <= limit_;
    }

    std::size_t limit_;
    std::size_t used_ = 0;
    std::set<int> seen_;
};

// True when the contents of the pages read for the text stay within MAX_PAGE_CONTENT_BYTES.
bool contents_within_limit(PDFDoc& document) {
    ContentBudget budget(MAX_PAGE_CONTENT_BYTES);
    const int page_count = std::min(document.getNumPages(), MAX_PDF_PAGES);
    for (int number = 1; number <= page_count; ++number) {
        Page* page = document.getPage(number);
        if (page != nullptr && !budget.add_page(*page)) return false;
    }
    return true;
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
    return known_pdf_text(joined);
}

}  // namespace

PdfText known_pdf_text(std::string_view text) {
    std::string cut = first_code_points(trim_unicode(text), MAX_EXTRACTED_CHARACTERS);
    if (cut.empty()) return {std::string(), ExtractionStatus::needs_ocr};
    return {std::move(cut), ExtractionStatus::extracted};
}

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

namespace {

// The text of a document whose contents were checked against the limit; the caller holds
// PopplerAccess.
PdfText checked_text(const CoreDocument& core, std::string_view pdf_bytes) {
    if (core.status == CoreStatus::encrypted) return {std::string(), ExtractionStatus::encrypted};
    if (core.status != CoreStatus::opened || !contents_within_limit(*core.pdf)) return {};
    const auto document = open_document(pdf_bytes);
    return document ? text_of(*document) : PdfText{};
}

}  // namespace

PdfText extract_pdf_text(std::string_view pdf_bytes) {
    // Documents are read one at a time. Reading takes milliseconds per page; uploads are rare.
    const PopplerAccess access;
    try {
        return checked_text(open_core_document(pdf_bytes), pdf_bytes);
    } catch (const std::exception&) {
        // Poppler itself does not throw; this catches memory exhaustion on pathological files.
        return {};
    }
}

PdfReading read_pdf(std::string_view pdf_bytes, std::size_t max_attachment_bytes) {
    const PopplerAccess access;
    try {
        const CoreDocument core = open_core_document(pdf_bytes);
        PdfReading reading;
        // Only a document that opens without a password has its embedded files read.
        if (core.status == CoreStatus::opened) {
            reading.attachments = embedded_files_of(*core.pdf, max_attachment_bytes);
        }
        reading.text = checked_text(core, pdf_bytes);
        return reading;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace kontavia
