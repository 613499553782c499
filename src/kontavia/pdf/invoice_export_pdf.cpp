/*
 * Builds a PDF table of invoices with a totals box below it. The constructor queues the header
 * row, add() turns each invoice into one more row and adds its amounts to running sums, and
 * finish() moves the collected rows into a table, places the totals and renders the pages. Rows
 * are held in memory as ready cells until then, and the sums cover exactly the invoices that went
 * through add(). generate_invoice_export_pdf runs the same steps for a list that is already
 * complete.
 */
#include "kontavia/pdf/invoice_export_pdf.h"

#include <array>

#include "kontavia/core/dates.h"
#include "kontavia/core/unicode.h"
#include "kontavia/pdf/display_format.h"
#include "kontavia/pdf/document.h"

namespace kontavia::pdf {
namespace {

// Left, right, top, bottom margins 14, 14, 15 and 16 mm.
constexpr Padding EXPORT_MARGINS{mm(15), mm(14), mm(16), mm(14)};

constexpr ParagraphStyle EXCHANGE_TITLE{FontFace::HELVETICA_BOLD, 18, 22, GREEN_DARK,
                                        TextAlign::LEFT,          0,  3};
constexpr ParagraphStyle EXCHANGE_META{FontFace::HELVETICA, 8, 11, MUTED, TextAlign::LEFT, 6, 0};
constexpr ParagraphStyle EXCHANGE_CELL{FontFace::HELVETICA, 7, 9, INK, TextAlign::LEFT, 6, 0};
constexpr ParagraphStyle EXCHANGE_CELL_RIGHT{FontFace::HELVETICA, 7, 9, INK,
                                             TextAlign::RIGHT,    6, 0};
constexpr ParagraphStyle HEADER_CELL{FontFace::HELVETICA_BOLD, 7, 9, WHITE, TextAlign::LEFT, 0, 0};
constexpr ParagraphStyle TOTALS_LEFT{FontFace::HELVETICA_BOLD, 8, 10, GREEN_DARK,
                                     TextAlign::LEFT,          0, 0};
constexpr ParagraphStyle TOTALS_RIGHT{FontFace::HELVETICA_BOLD, 8, 10, GREEN_DARK,
                                      TextAlign::RIGHT,         0, 0};

// Nine widths, in the order of INVOICE_HEADERS and of the cells built in add(); a new column has
// to be entered in all three places. They sum to 254 mm, within the 269 mm that the side margins
// leave on a landscape A4 page (297 - 14 - 14).
const std::vector<double> INVOICE_COLUMNS{mm(23), mm(31), mm(19), mm(54), mm(17),
                                          mm(29), mm(27), mm(29), mm(25)};
constexpr std::array<std::string_view, 9> INVOICE_HEADERS{
    "Datum", "Nummer", "Typ", "Partner", "Konto", "Netto", "Steuer", "Brutto", "Status"};
constexpr double CELL_PADDING = 4;
constexpr double GRID_WIDTH = 0.35;

// Four pairs of label and value, 178 mm in total. Inside the 254 mm frame of under_the_table this
// leaves 76 mm free on the left.
const std::vector<double> TOTALS_COLUMNS{mm(18), mm(14), mm(17), mm(31),
                                         mm(18), mm(31), mm(18), mm(31)};
constexpr Padding TOTALS_PADDING{6, 6, 6, 6};
constexpr double TOTALS_BOX_WIDTH = 0.5;

constexpr double GAP_AFTER_META = mm(7);
constexpr double GAP_AFTER_TABLE = mm(6);

constexpr TextStyle FOOTER_TEXT{FontFace::HELVETICA, 7, MUTED};
constexpr double FOOTER_BASELINE = mm(8);
constexpr double FOOTER_LEFT = mm(14);
// The right edge of the text area: 297 mm page width less the 14 mm margin. The page number ends
// here.
constexpr double FOOTER_RIGHT = mm(283);

// Trimming only decides whether the text counts as blank; a text that is not blank is returned
// untrimmed, as the caller gave it.
std::string or_placeholder(const std::string& text, std::string_view placeholder) {
    return trim_unicode(text).empty() ? std::string(placeholder) : text;
}

Paragraph cell(std::string_view text) { return Paragraph(EXCHANGE_CELL, std::string(text)); }
Paragraph money_cell(std::int64_t cents) {
    return Paragraph(EXCHANGE_CELL_RIGHT, format_money(cents));
}

double total_width(const std::vector<double>& widths) {
    double sum = 0;
    for (const double width : widths) sum += width;
    return sum;
}

// The totals, right-aligned under the invoice table: inside a frame as wide as that table and
// centred like it, so the box never reaches past the table's right edge.
Table under_the_table(Table totals) {
    // The frame is a table of one cell. Its padding is set to zero because any inset would move
    // the box away from the invoice table's right edge.
    Table frame({total_width(INVOICE_COLUMNS)}, {{TableCell(std::move(totals))}});
    frame.style.padding({}, Padding{0, 0, 0, 0}).align({}, TextAlign::RIGHT);
    return frame;
}

Table totals_table(std::int64_t count, std::int64_t net, std::int64_t tax, std::int64_t gross) {
    Table totals(
        TOTALS_COLUMNS,
        {{Paragraph(TOTALS_LEFT, "Anzahl"), Paragraph(TOTALS_RIGHT, std::to_string(count)),
          Paragraph(TOTALS_LEFT, "Netto"), Paragraph(TOTALS_RIGHT, format_money(net)),
          Paragraph(TOTALS_RIGHT, "Steuer"), Paragraph(TOTALS_RIGHT, format_money(tax)),
          Paragraph(TOTALS_RIGHT, "Brutto"), Paragraph(TOTALS_RIGHT, format_money(gross))}});
    totals.position = TextAlign::RIGHT;
    totals.style.background({}, GREEN_SOFT)
        .box({}, TOTALS_BOX_WIDTH, GREEN)
        .padding({}, TOTALS_PADDING)
        .vertical_align({}, VerticalAlign::TOP);
    return totals;
}

}  // namespace

InvoiceExportPdf::InvoiceExportPdf(std::string company_name, std::string scope_label,
                                   std::string_view created_on)
    : company_name_(std::move(company_name)),
      scope_label_(std::move(scope_label)),
      created_on_(format_german_date(created_on)) {
    std::vector<TableCell> header;
    for (const std::string_view title : INVOICE_HEADERS) {
        header.emplace_back(Paragraph(HEADER_CELL, std::string(title)));
    }
    rows_.push_back(std::move(header));
}

void InvoiceExportPdf::add(const exchange::ExportInvoice& invoice) {
    rows_.push_back({cell(invoice.invoice_date), cell(invoice.invoice_number),
                     cell(exchange::pdf_type_word(invoice.invoice_type)),
                     cell(invoice.partner_name), cell(invoice.counter_account_code),
                     money_cell(invoice.net_cents), money_cell(invoice.tax_cents),
                     money_cell(invoice.gross_cents), cell(exchange::status_word(invoice.status))});
    ++count_;
    // The sums are kept in whole cents, so adding many rows brings in no rounding error.
    net_cents_ += invoice.net_cents;
    tax_cents_ += invoice.tax_cents;
    gross_cents_ += invoice.gross_cents;
}

// Callable only on an rvalue, as in std::move(pdf).finish(), because the rows are moved out. The
// header row goes with them, so the builder cannot be filled and finished again.
std::string InvoiceExportPdf::finish() && {
    // The counter is tested and not rows_, which already holds the header row. An export without
    // invoices still gets its header, this one text cell and totals of zero.
    if (count_ == 0) rows_.push_back({cell(EMPTY_EXPORT_TEXT)});

    Table invoices(INVOICE_COLUMNS, std::move(rows_));
    invoices.header_rows = 1;
    // Cell ranges are first column, first row, last column, last row, with -1 for the last one.
    // The header row is green under its white text; from row 1 on white and soft green alternate,
    // so the first invoice is white and the second tinted.
    invoices.style.padding({}, Padding{CELL_PADDING, CELL_PADDING, CELL_PADDING, CELL_PADDING})
        .vertical_align({}, VerticalAlign::TOP)
        .background({0, 0, -1, 0}, GREEN)
        .row_backgrounds({0, 1, -1, -1}, {WHITE, GREEN_SOFT})
        .grid({}, GRID_WIDTH, LINE);

    const std::string meta = or_placeholder(company_name_, "Unternehmen") + " | " + scope_label_ +
                             " | Erstellt am " + created_on_;
    std::vector<Flowable> story;
    story.emplace_back(Paragraph(EXCHANGE_TITLE, "Rechnungsexport"));
    story.emplace_back(Paragraph(EXCHANGE_META, meta));
    story.emplace_back(Spacer{GAP_AFTER_META});
    story.emplace_back(std::move(invoices));
    story.emplace_back(Spacer{GAP_AFTER_TABLE});
    story.emplace_back(under_the_table(totals_table(count_, net_cents_, tax_cents_, gross_cents_)));

    DocumentTemplate document;
    document.page = PageSetup{PageOrientation::LANDSCAPE, EXPORT_MARGINS};
    document.title = "Rechnungsexport - " + scope_label_;
    document.author = company_name_;
    document.compress_page_contents = true;
    const std::string footer = or_placeholder(company_name_, "Kontavia");
    // The callback holds a reference to the local footer text. That works because render_pdf runs
    // before this function returns; a callback kept for longer would need its own copy.
    document.decorate_page = [&footer](PageCanvas& canvas, int page_number) {
        canvas.draw_text(footer, FOOTER_LEFT, FOOTER_BASELINE, FOOTER_TEXT);
        canvas.draw_text("Seite " + std::to_string(page_number), FOOTER_RIGHT, FOOTER_BASELINE,
                         FOOTER_TEXT, TextAlign::RIGHT);
    };
    return render_pdf(document, story);
}

std::string generate_invoice_export_pdf(const std::vector<exchange::ExportInvoice>& invoices,
                                        const std::string& company_name,
                                        const std::string& scope_label,
                                        std::string_view created_on) {
    InvoiceExportPdf pdf(company_name, scope_label, created_on);
    for (const exchange::ExportInvoice& invoice : invoices) pdf.add(invoice);
    return std::move(pdf).finish();
}

}  // namespace kontavia::pdf
