// Finds the e-invoice that a PDF carries (ZUGFeRD, Factur-X, XRechnung inside a PDF): an embedded
// file under one of the names those standards use ("factur-x.xml", "zugferd-invoice.xml",
// "ZUGFeRD-invoice.xml", "xrechnung.xml", letter case aside) or, failing that, any embedded file
// whose root element is a CII or UBL invoice.
//
//   if (auto found = find_embedded_e_invoice(pdf)) keep(found->filename, found->xml);
//
// Embedded files that are no e-invoice are passed over; a PDF without a readable one gives
// std::nullopt. When a candidate was found but cannot be read (a file under a standard name that
// is too large, no XML or no invoice; any file with an invoice root whose values cannot be read),
// examine_embedded_e_invoice says why. Never throws EInvoiceError. Safe for concurrent use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/documents/pdf_attachments.h"
#include "kontavia/einvoice/e_invoice.h"

namespace kontavia::einvoice {

struct EmbeddedEInvoice {
    std::string filename;  // the name of the embedded file
    std::string xml;       // its bytes, unchanged
    EInvoice invoice;      // as read from them
};

// What the embedded files hold: the first readable e-invoice, or else the reason why the first
// candidate could not be read (German, naming the file; empty when there was no candidate).
struct EmbeddedSearch {
    std::optional<EmbeddedEInvoice> found;
    std::string failure;
};

[[nodiscard]] std::optional<EmbeddedEInvoice> find_embedded_e_invoice(std::string_view pdf_bytes);
// The same over files already taken out of the PDF (read with at most MAX_XML_BYTES each).
[[nodiscard]] std::optional<EmbeddedEInvoice> find_embedded_e_invoice(
    const std::vector<PdfAttachment>& files);
[[nodiscard]] EmbeddedSearch examine_embedded_e_invoice(const std::vector<PdfAttachment>& files);

}  // namespace kontavia::einvoice
