// Finds the e-invoice that a PDF carries (ZUGFeRD, Factur-X, XRechnung inside a PDF): an embedded
// file under one of the names those standards use ("factur-x.xml", "zugferd-invoice.xml",
// "ZUGFeRD-invoice.xml", "xrechnung.xml", letter case aside) or, failing that, any embedded file
// whose root element is a CII or UBL invoice.
//
//   if (auto found = find_embedded_e_invoice(pdf)) keep(found->filename, found->xml);
//
// Embedded files that cannot be read as e-invoices are passed over; a PDF without a readable one
// gives std::nullopt. Never throws EInvoiceError. Safe for concurrent use.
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

[[nodiscard]] std::optional<EmbeddedEInvoice> find_embedded_e_invoice(std::string_view pdf_bytes);
// The same over files already taken out of the PDF (read with at most MAX_XML_BYTES each).
[[nodiscard]] std::optional<EmbeddedEInvoice> find_embedded_e_invoice(
    const std::vector<PdfAttachment>& files);

}  // namespace kontavia::einvoice
