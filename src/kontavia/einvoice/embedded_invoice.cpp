/*
 * Picks one invoice out of a PDF's embedded files by reading candidates until one succeeds. The
 * overload for PDF bytes extracts the files and hands them to the overload for a list, which makes
 * two passes: standard names first, then the rest. Within a pass the list order decides.
 */
#include "kontavia/einvoice/embedded_invoice.h"

#include <vector>

#include "kontavia/core/unicode.h"
#include "kontavia/documents/pdf_attachments.h"
#include "kontavia/einvoice/e_invoice_reader.h"

namespace kontavia::einvoice {
namespace {

// In lower case: "ZUGFeRD-invoice.xml" of ZUGFeRD 1.0 is "zugferd-invoice.xml" of 2.x.
constexpr std::string_view STANDARD_NAMES[] = {"factur-x.xml", "zugferd-invoice.xml",
                                               "xrechnung.xml"};

bool has_standard_name(const PdfAttachment& file) {
    const std::string name = to_lower_ascii(file.name);
    for (const std::string_view standard : STANDARD_NAMES) {
        if (name == standard) return true;
    }
    return false;
}

std::optional<EmbeddedEInvoice> read_attachment(const PdfAttachment& file) {
    if (file.too_large || file.content.empty()) return std::nullopt;
    // Only EInvoiceError means "not this file" and lets the search go on; anything else, such as
    // std::bad_alloc, reaches the caller.
    try {
        return EmbeddedEInvoice{file.name, file.content, read_e_invoice(file.content)};
    } catch (const EInvoiceError&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<EmbeddedEInvoice> find_embedded_e_invoice(std::string_view pdf_bytes) {
    return find_embedded_e_invoice(embedded_pdf_files(pdf_bytes, MAX_XML_BYTES));
}

std::optional<EmbeddedEInvoice> find_embedded_e_invoice(const std::vector<PdfAttachment>& files) {
    for (const PdfAttachment& file : files) {
        if (!has_standard_name(file)) continue;
        if (auto found = read_attachment(file)) return found;
    }
    for (const PdfAttachment& file : files) {
        // Already tried in the first pass without success, so reading it again would only repeat
        // the parse.
        if (has_standard_name(file)) continue;
        if (auto found = read_attachment(file)) return found;
    }
    return std::nullopt;
}

}  // namespace kontavia::einvoice
