// The invoice export: the scope of an export, the invoice record it prints, the display words,
// and the CSV writer. The PDF of the same export is made by pdf/invoice_export_pdf.h.
//
//   ExportScope scope = parse_export_scope(query_value);   // fails for anything but the three
//   CsvExportWriter csv;
//   for (const ExportInvoice& invoice : rows) csv.add(invoice);
//   std::string bytes = std::move(csv).finish();
//
// Pure; a writer is not thread-safe, the functions are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia::exchange {

enum class ExportScope { all, incoming, outgoing };

// `all` for "all" and the empty text (an absent parameter), `incoming`, `outgoing`; fails with
// AccountingError "Ungültiger Exportumfang." for anything else.
ExportScope parse_export_scope(std::string_view value);

// "Alle Rechnungen", "Eingangsrechnungen", "Ausgangsrechnungen".
std::string_view scope_label(ExportScope scope);

// The invoice type the scope keeps ("incoming" or "outgoing"); empty for all invoices.
std::string_view scope_invoice_type(ExportScope scope);

// One invoice as the exports print it: the stored values and the payment state.
struct ExportInvoice {
    std::string invoice_type;  // "incoming" or "outgoing"
    std::string invoice_number;
    std::string invoice_date;  // YYYY-MM-DD as stored
    std::string partner_name;
    std::string partner_number;  // empty without a linked partner
    std::string project_name;    // empty without a project
    std::string counter_account_code;
    std::int64_t net_cents = 0;
    int tax_rate = 0;
    std::int64_t tax_cents = 0;
    std::int64_t gross_cents = 0;
    std::string status;  // "open", "partial" or "paid"
    std::int64_t remaining_cents = 0;
    std::string description;
};

// Display words: "Eingangsrechnung"/"Ausgangsrechnung" (CSV) or "Eingang"/"Ausgang" (PDF) for
// the type, "Offen", "Teilbezahlt", "Bezahlt" for the status; any other value unchanged.
std::string_view csv_type_word(std::string_view invoice_type);
std::string_view pdf_type_word(std::string_view invoice_type);
std::string_view status_word(std::string_view status);

// The CSV export: UTF-8 with byte-order mark (stored bytes that are no UTF-8 become U+FFFD),
// ";" between fields, CR LF after every line, the
// German header line first. A field is quoted only when it holds ";", a double quote, CR or LF;
// quotes inside are doubled. Amounts are written 1234,56.
class CsvExportWriter {
  public:
    CsvExportWriter();
    void add(const ExportInvoice& invoice);
    // The file's bytes; the writer is used up.
    std::string finish() && { return std::move(body_); }

  private:
    void field(std::string_view text);
    void end_line();

    std::string body_;
    bool line_start_ = true;
};

// The whole CSV export of `invoices`, in their order.
std::string generate_invoice_export_csv(const std::vector<ExportInvoice>& invoices);

}  // namespace kontavia::exchange
