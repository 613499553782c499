/*
 * Writes invoices as semicolon-separated CSV text and translates scopes, types and payment states
 * into display words. The writer's constructor puts down the byte-order mark and the header line,
 * each add() appends one line, and finish() moves the text out. Header names and invoice values
 * alike pass through field(), which uses line_start_ to decide on the delimiter; end_line() sets
 * that flag again.
 */
#include "kontavia/exchange/invoice_export.h"

#include <array>

#include "kontavia/core/errors.h"
#include "kontavia/core/unicode.h"
#include "kontavia/documents/invoice_analysis.h"

namespace kontavia::exchange {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr char DELIMITER = ';';
constexpr std::string_view LINE_END = "\r\n";
// add() writes its values in this same order, so a column moved here must move there too, or
// values land under the wrong name.
constexpr std::array<std::string_view, 14> HEADER{
    "Rechnungstyp", "Rechnungsnummer", "Rechnungsdatum", "Partner",     "Partnernummer",
    "Projekt",      "Gegenkonto",      "Nettobetrag",    "Steuersatz",  "Steuerbetrag",
    "Bruttobetrag", "Zahlungsstatus",  "Offener Betrag", "Beschreibung"};

// 123456 cents -> "1234,56": two decimals after a comma, no grouping, "-" when negative.
std::string csv_amount(std::int64_t cents) {
    std::string text = cents_to_decimal_text(cents);
    // With two decimals the point is the third character from the end: in "-0.05" the size is 5,
    // so index 2 becomes the comma.
    text[text.size() - 3] = ',';
    return text;
}

}  // namespace

// The match is exact, so "Incoming" is refused.
ExportScope parse_export_scope(std::string_view value) {
    if (value.empty() || value == "all") return ExportScope::all;
    if (value == "incoming") return ExportScope::incoming;
    if (value == "outgoing") return ExportScope::outgoing;
    throw AccountingError("Ungültiger Exportumfang.");
}

std::string_view scope_label(ExportScope scope) {
    switch (scope) {
        case ExportScope::incoming:
            return "Eingangsrechnungen";
        case ExportScope::outgoing:
            return "Ausgangsrechnungen";
        default:
            return "Alle Rechnungen";
    }
}

std::string_view scope_invoice_type(ExportScope scope) {
    switch (scope) {
        case ExportScope::incoming:
            return "incoming";
        case ExportScope::outgoing:
            return "outgoing";
        default:
            return "";
    }
}

// An unknown type comes back as the caller's own view, so the result is valid only as long as the
// argument's text lives.
std::string_view csv_type_word(std::string_view invoice_type) {
    if (invoice_type == "incoming") return "Eingangsrechnung";
    if (invoice_type == "outgoing") return "Ausgangsrechnung";
    return invoice_type;
}

std::string_view pdf_type_word(std::string_view invoice_type) {
    if (invoice_type == "incoming") return "Eingang";
    if (invoice_type == "outgoing") return "Ausgang";
    return invoice_type;
}

std::string_view status_word(std::string_view status) {
    if (status == "open") return "Offen";
    if (status == "partial") return "Teilbezahlt";
    if (status == "paid") return "Bezahlt";
    return status;
}

CsvExportWriter::CsvExportWriter() {
    // Set directly and not through field(), so line_start_ is still true and the first header name
    // gets no delimiter.
    body_ = BYTE_ORDER_MARK;
    for (const std::string_view name : HEADER) field(name);
    end_line();
}

void CsvExportWriter::field(std::string_view raw) {
    if (!line_start_) body_.push_back(DELIMITER);
    // Cleared for an empty value too, so the column after an empty first one still gets its
    // delimiter.
    line_start_ = false;
    // The file is UTF-8 whatever bytes the stored values hold.
    std::string replaced;
    // May come to point into replaced, which therefore has to outlive the block that fills it.
    std::string_view text = raw;
    if (!is_valid_utf8(raw)) {
        replaced = to_valid_utf8(raw);
        text = replaced;
    }
    if (text.find_first_of(";\"\r\n") == std::string_view::npos) {
        body_.append(text);
        return;
    }
    // The value a"b;c is written as "a""b;c".
    body_.push_back('"');
    for (const char c : text) {
        if (c == '"') body_.push_back('"');
        body_.push_back(c);
    }
    body_.push_back('"');
}

void CsvExportWriter::end_line() {
    body_.append(LINE_END);
    line_start_ = true;
}

void CsvExportWriter::add(const ExportInvoice& invoice) {
    field(csv_type_word(invoice.invoice_type));
    field(invoice.invoice_number);
    field(invoice.invoice_date);
    field(invoice.partner_name);
    field(invoice.partner_number);
    field(invoice.project_name);
    field(invoice.counter_account_code);
    field(csv_amount(invoice.net_cents));
    field(std::to_string(invoice.tax_rate));
    field(csv_amount(invoice.tax_cents));
    field(csv_amount(invoice.gross_cents));
    field(status_word(invoice.status));
    field(csv_amount(invoice.remaining_cents));
    field(invoice.description);
    end_line();
}

// An empty list still gives the mark and the header line.
std::string generate_invoice_export_csv(const std::vector<ExportInvoice>& invoices) {
    CsvExportWriter writer;
    for (const ExportInvoice& invoice : invoices) writer.add(invoice);
    return std::move(writer).finish();
}

}  // namespace kontavia::exchange
