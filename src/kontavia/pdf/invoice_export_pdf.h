// The PDF of the invoice export: a landscape A4 table of the invoices with totals, the company
// and the scope in a meta line, and on every page the company name and the page number. The rows
// are added one by one, so that a caller can stream them from its query; the document is laid
// out when it is finished. All texts are printed literally.
//
//   InvoiceExportPdf pdf("Muster GmbH", "Eingangsrechnungen", "2025-03-05");
//   for (const exchange::ExportInvoice& invoice : rows) pdf.add(invoice);
//   std::string bytes = std::move(pdf).finish();
//
// Reads no database and keeps no shared state; one builder is not thread-safe, separate builders
// may run concurrently. finish() throws PdfError only when the PDF writer fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/exchange/invoice_export.h"
#include "kontavia/pdf/flowables.h"

namespace kontavia::pdf {

inline constexpr std::string_view EMPTY_EXPORT_TEXT = "Keine Rechnungen im gewählten Umfang.";

class InvoiceExportPdf {
  public:
    // `created_on` is the local date of the export as YYYY-MM-DD, printed DD.MM.YYYY.
    InvoiceExportPdf(std::string company_name, std::string scope_label,
                     std::string_view created_on);

    void add(const exchange::ExportInvoice& invoice);

    // The PDF bytes; the builder is used up.
    std::string finish() &&;

  private:
    std::string company_name_;
    std::string scope_label_;
    std::string created_on_;
    std::vector<std::vector<TableCell>> rows_;  // header row first
    std::int64_t count_ = 0;
    std::int64_t net_cents_ = 0;
    std::int64_t tax_cents_ = 0;
    std::int64_t gross_cents_ = 0;
};

// The export PDF of `invoices` in their order.
std::string generate_invoice_export_pdf(const std::vector<exchange::ExportInvoice>& invoices,
                                        const std::string& company_name,
                                        const std::string& scope_label,
                                        std::string_view created_on);

}  // namespace kontavia::pdf
