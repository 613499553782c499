// The readable PDF of an e-invoice: what a person needs to check and book it (seller, buyer,
// invoice data, lines, allowances and charges, tax breakdown, totals, payment details, delivery
// date or period, payment terms and the consistency warnings), laid out with the house PDF
// engine, with the original XML embedded unchanged under `xml_filename` (characters outside
// ASCII as "_") as the PDF's source file.
// The printed page is a reading aid; the embedded XML remains the invoice.
//
//   std::string pdf = render_e_invoice_pdf(invoice, check_e_invoice(invoice), xml, "R-17.xml");
//   RenderedEInvoice rendered = render_e_invoice(invoice, warnings, xml, "R-17.xml");
//
// Reads no database and keeps no shared state: safe for concurrent use. Throws pdf::PdfError
// only when the PDF writer fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kontavia/einvoice/e_invoice.h"

namespace kontavia::einvoice {

inline constexpr std::string_view XML_MIME_TYPE = "text/xml";

// The PDF and the text it shows (pdf::story_text of its content: every value printed, in reading
// order, one line per table row; the page footers are left out), from one layout, so that the
// text needs no reading back from the PDF.
struct RenderedEInvoice {
    std::string pdf;
    std::string text;
};
[[nodiscard]] RenderedEInvoice render_e_invoice(const EInvoice& invoice,
                                                const std::vector<ConsistencyWarning>& warnings,
                                                std::string_view xml,
                                                const std::string& xml_filename);

[[nodiscard]] std::string render_e_invoice_pdf(const EInvoice& invoice,
                                               const std::vector<ConsistencyWarning>& warnings,
                                               std::string_view xml,
                                               const std::string& xml_filename);

}  // namespace kontavia::einvoice
