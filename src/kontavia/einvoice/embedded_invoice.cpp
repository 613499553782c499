/*
 * Looks through the files embedded in a PDF for a readable e-invoice, in two passes: files under a
 * standard name first, then the rest. The entry points lead to examine_embedded_e_invoice, which
 * hands one file after another to examine; both work on one EmbeddedSearch, which collects the
 * invoice or the first failure. The search stops at the first readable invoice, so list order
 * decides within a pass.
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
constexpr std::string_view TOO_LARGE_REASON = "Die Datei ist größer als 10 MB.";

bool has_standard_name(const PdfAttachment& file) {
    const std::string name = to_lower_ascii(file.name);
    for (const std::string_view standard : STANDARD_NAMES) {
        if (name == standard) return true;
    }
    return false;
}

std::string failure_text(const PdfAttachment& file, std::string_view reason) {
    return "Die eingebettete E-Rechnung „" + file.name +
           "“ konnte nicht gelesen werden: " + std::string(reason);
}

// Reads one file into `search`: the invoice, or the reason why a candidate is unreadable.
void examine(const PdfAttachment& file, bool standard_name, EmbeddedSearch& search) {
    // Keeps the first reason and ignores later ones; as standard names are examined first, their
    // reason comes before that of other files.
    const auto fail = [&](std::string_view reason) {
        if (search.failure.empty()) search.failure = failure_text(file, reason);
    };
    if (file.too_large) {
        if (standard_name) fail(TOO_LARGE_REASON);
        return;
    }
    std::optional<XmlDocument> document;
    try {
        document.emplace(XmlDocument::parse(file.content));
    } catch (const EInvoiceError& error) {
        // Under another name, a file that does not parse is no candidate and leaves no reason
        // behind.
        if (standard_name) fail(error.what());
        return;
    }
    if (!syntax_of_root(document->root())) {
        if (standard_name) fail(NOT_AN_E_INVOICE_MESSAGE);
        return;
    }
    try {
        search.found = EmbeddedEInvoice{file.name, file.content, read_e_invoice(*document)};
    } catch (const EInvoiceError& error) {
        // The name no longer matters here: the root element has already marked the file as an
        // invoice.
        fail(error.what());
    }
}

}  // namespace

std::optional<EmbeddedEInvoice> find_embedded_e_invoice(std::string_view pdf_bytes) {
    return find_embedded_e_invoice(embedded_pdf_files(pdf_bytes, MAX_XML_BYTES));
}

std::optional<EmbeddedEInvoice> find_embedded_e_invoice(const std::vector<PdfAttachment>& files) {
    return examine_embedded_e_invoice(files).found;
}

EmbeddedSearch examine_embedded_e_invoice(const std::vector<PdfAttachment>& files) {
    EmbeddedSearch search;
    for (const bool standard_pass : {true, false}) {
        for (const PdfAttachment& file : files) {
            if (has_standard_name(file) != standard_pass) continue;
            examine(file, standard_pass, search);
            if (search.found) {
                // An earlier candidate may have left its reason; a result holds either an invoice
                // or a failure, not both.
                search.failure.clear();
                return search;
            }
        }
    }
    return search;
}

}  // namespace kontavia::einvoice
