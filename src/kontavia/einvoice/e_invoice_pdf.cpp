/*
 * Lays out an invoice record as a German reading copy and returns it both as a PDF and as plain
 * text. One list of flowables is built by story() and handed to the PDF writer and to the text
 * extraction, so both show the same content in the same order. The table and paragraph builders
 * share one Formatter, which adds the invoice currency to amounts, and they signal a missing value
 * by an empty string that the row helpers skip. Footer and embedded XML belong to the document
 * template and are set before rendering, outside the story.
 */
#include "kontavia/einvoice/e_invoice_pdf.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kontavia/core/dates.h"
#include "kontavia/core/unicode.h"
#include "kontavia/pdf/display_format.h"
#include "kontavia/pdf/document.h"
#include "kontavia/pdf/story_text.h"

namespace kontavia::einvoice {
namespace {

using pdf::Colour;
using pdf::FontFace;
using pdf::mm;
using pdf::Padding;
using pdf::Paragraph;
using pdf::ParagraphStyle;
using pdf::Table;
using pdf::TableCell;
using pdf::TextAlign;

// The 18 mm at the left and right edges are repeated in FOOTER_LEFT and FOOTER_RIGHT and underlie
// the column widths below, so a change here has to be carried over to both.
constexpr Padding PAGE_MARGINS{mm(18), mm(18), mm(20), mm(18)};
constexpr ParagraphStyle TITLE{FontFace::HELVETICA_BOLD, 18, 22, pdf::GREEN_DARK,
                               TextAlign::LEFT,          0,  0};
constexpr ParagraphStyle HEADING{FontFace::HELVETICA_BOLD, 10.5, 14, pdf::GREEN_DARK,
                                 TextAlign::LEFT,          12,   3};
constexpr ParagraphStyle BODY{FontFace::HELVETICA, 9, 12, pdf::INK, TextAlign::LEFT, 0, 0};
constexpr ParagraphStyle SMALL{FontFace::HELVETICA, 7.5, 10, pdf::MUTED, TextAlign::LEFT, 6, 0};
constexpr double CELL_LEADING = 11;
constexpr double CELL_FONT_SIZE = 8;
constexpr double RULE_WIDTH = 0.5;
constexpr Padding CELL_PADDING{mm(1.5), mm(1.5), mm(1.5), mm(1.5)};

// Column widths add up to 169 mm: the text area is 174 mm minus 2 × 6 pt (about 169.8 mm).
const std::vector<double> PARTY_COLUMNS{mm(85), mm(84)};
// The number of widths in these lists has to match the number of cells that the table's builder
// puts into a row.
const std::vector<double> FACT_COLUMNS{mm(45), mm(124)};
const std::vector<double> LINE_COLUMNS{mm(12), mm(57), mm(18), mm(14), mm(24), mm(16), mm(28)};
const std::vector<double> ALLOWANCE_COLUMNS{mm(30), mm(79), mm(30), mm(30)};
const std::vector<double> TAX_COLUMNS{mm(20), mm(20), mm(30), mm(30), mm(69)};
// Narrower than the other tables on purpose: 95 mm in total, because totals_table sets its table
// against the right edge.
const std::vector<double> TOTAL_COLUMNS{mm(60), mm(35)};

// With 10 mm the footer sits inside the page margin, which is at least 18 mm on every side, and so
// stays clear of the story.
constexpr double FOOTER_BASELINE = mm(10);
constexpr double FOOTER_LEFT = mm(18);
// The right end of the page number, which is drawn right-aligned: 210 mm page width minus the 18
// mm margin.
constexpr double FOOTER_RIGHT = mm(192);
constexpr pdf::TextStyle FOOTER_TEXT{FontFace::HELVETICA, 7, pdf::MUTED};
// Counted in code points. The seller's name and the page number share one baseline, so a long name
// has to be cut before it reaches the right-hand text.
constexpr std::size_t FOOTER_MAX_CHARACTERS = 110;

// PDF readers show attachment names as PDFDocEncoding; a name outside ASCII keeps its shape
// with "_" in place of each other character.
constexpr char32_t FIRST_PRINTABLE_ASCII = 0x20;
constexpr char32_t LAST_PRINTABLE_ASCII = 0x7E;

// Decodes to code points first, so a character of several bytes becomes a single "_":
// "Prüfung.xml" turns into "Pr_fung.xml", not "Pr__fung.xml".
std::string ascii_file_name(std::string_view name) {
    std::string ascii;
    for (const char32_t c : decode_utf8(name)) {
        // The range also shuts out control characters such as a line break and the DEL character
        // 0x7F, not just letters beyond ASCII.
        const bool printable = c >= FIRST_PRINTABLE_ASCII && c <= LAST_PRINTABLE_ASCII;
        ascii.push_back(printable ? static_cast<char>(c) : '_');
    }
    return ascii;
}

// Holds the currency once for the whole document, so that amounts and prices from different tables
// end alike. Without a currency the suffix is empty, which avoids a trailing blank after the
// number.
class Formatter {
  public:
    explicit Formatter(const std::string& currency)
        : suffix_(currency.empty() ? std::string() : " " + currency) {}

    std::string money(std::int64_t cents) const {
        return pdf::format_money(cents, pdf::MoneyFormat{true, suffix_});
    }
    // An absent amount gives an empty string and not "0,00": totals_table drops such a row, and
    // the other tables leave the cell blank. A stated zero is still printed.
    std::string money(const std::optional<std::int64_t>& cents) const {
        return cents ? money(*cents) : std::string();
    }
    // Works on decimal text instead of cents, because a unit price may have more than two decimal
    // places. An empty price stays empty, without a lone currency behind it.
    std::string price(const std::string& decimal) const {
        return decimal.empty() ? decimal : pdf::format_quantity(decimal) + suffix_;
    }

  private:
    // Includes its leading blank, for example " EUR".
    std::string suffix_;
};

// Fixes size and leading for the table cells, so that columns set in different faces or colours
// keep a common line height. The party blocks are the exception and use BODY.
ParagraphStyle cell_style(FontFace font, TextAlign align, Colour colour = pdf::INK) {
    return ParagraphStyle{font, CELL_FONT_SIZE, CELL_LEADING, colour, align, 0, 0};
}

TableCell cell(std::string text, TextAlign align = TextAlign::LEFT) {
    return TableCell(Paragraph(cell_style(FontFace::HELVETICA, align), std::move(text)));
}

// The text is white and readable only on the green that grid_table paints behind the first row, so
// these cells belong in row 0 of such a table.
TableCell head(std::string text, TextAlign align = TextAlign::LEFT) {
    return TableCell(
        Paragraph(cell_style(FontFace::HELVETICA_BOLD, align, pdf::WHITE), std::move(text)));
}

// A table with a green header row, repeated on every page it continues on.
Table grid_table(const std::vector<double>& columns, std::vector<std::vector<TableCell>> rows) {
    Table table(columns, std::move(rows));
    // Relies on the caller having pushed the head() cells first; a data row in that place would be
    // painted green and repeated.
    table.header_rows = 1;
    table.position = TextAlign::LEFT;
    // Ranges are given as first column, first row, last column, last row, with -1 for the last
    // one. {0, 0, -1, 0} is therefore the header row, and {0, 1, -1, -1} covers the rows from the
    // second to the end. An empty range applies to the whole table.
    table.style.padding({}, CELL_PADDING)
        .vertical_align({}, pdf::VerticalAlign::TOP)
        .background({0, 0, -1, 0}, pdf::GREEN)
        .line_below({0, 1, -1, -1}, RULE_WIDTH, pdf::LINE);
    return table;
}

// Builds a multi-line paragraph run by run. The line break goes in front of a line and depends on
// whether a run exists already, so skipped empty values leave neither blank lines nor a break at
// the start or end.
void add_line(std::vector<pdf::TextRun>& runs, const std::string& label, const std::string& value) {
    if (value.empty()) return;
    runs.push_back(pdf::plain_run((runs.empty() ? "" : "\n") + label + value));
}

Paragraph party_block(const std::string& role, const TradeParty& party) {
    // The role is the first run, so the lines added below all start with a line break, even the
    // name.
    std::vector<pdf::TextRun> runs{pdf::bold_run(role)};
    add_line(runs, "", party.name);
    const PostalAddress& address = party.address;
    add_line(runs, "", address.line_one);
    add_line(runs, "", address.line_two);
    add_line(runs, "", address.line_three);
    std::string city = address.postcode;
    // The blank is added only between two present parts: "10115" and "Berlin" give "10115 Berlin",
    // while a city without postcode gives "Berlin".
    if (!address.city.empty()) city += (city.empty() ? "" : " ") + address.city;
    add_line(runs, "", city);
    add_line(runs, "", address.country_subdivision);
    add_line(runs, "", address.country_code);
    add_line(runs, "USt-IdNr.: ", party.vat_id);
    add_line(runs, "Steuernummer: ", party.tax_number);
    add_line(runs, "Kontakt: ", party.contact.name);
    add_line(runs, "Telefon: ", party.contact.phone);
    add_line(runs, "E-Mail: ", party.contact.email);
    add_line(runs, "Elektronische Adresse: ", party.electronic_address);
    return Paragraph(BODY, std::move(runs));
}

// Passes an empty date through unformatted, so that fact() can recognise it as missing and drop
// the row.
std::string german_date(const std::string& iso) {
    return iso.empty() ? iso : format_german_date(iso);
}

Table facts_table(const EInvoice& invoice) {
    std::vector<std::vector<TableCell>> rows;
    // Rows without a value are left out, label included; the table therefore has as many rows as
    // the invoice has facts.
    const auto fact = [&rows](const std::string& label, const std::string& value) {
        if (value.empty()) return;
        rows.push_back({TableCell(Paragraph(
                            cell_style(FontFace::HELVETICA, TextAlign::LEFT, pdf::MUTED), label)),
                        cell(value)});
    };
    fact(is_credit_note(invoice) ? "Gutschriftnummer" : "Rechnungsnummer", invoice.invoice_number);
    fact("Rechnungsdatum", german_date(invoice.issue_date));
    fact("Fällig am", german_date(invoice.due_date));
    fact("Lieferdatum", german_date(invoice.delivery.date));
    if (!invoice.delivery.period_start.empty() || !invoice.delivery.period_end.empty()) {
        // The joined text contains " bis " and is thus not empty even without dates, so fact()
        // could not skip it. That is why the condition above tests both ends of the period first.
        fact("Leistungszeitraum", german_date(invoice.delivery.period_start) + " bis " +
                                      german_date(invoice.delivery.period_end));
    }
    fact("Leitweg-ID / Käuferreferenz", invoice.buyer_reference);
    fact("Währung", invoice.currency);
    fact("Rechnungsart (Code)", invoice.type_code);
    fact("Spezifikation", invoice.profile);
    Table table(FACT_COLUMNS, std::move(rows));
    table.position = TextAlign::LEFT;
    table.style.padding({}, Padding{mm(0.8), mm(1.5), mm(0.8), 0})
        .vertical_align({}, pdf::VerticalAlign::TOP);
    return table;
}

// Builds one header row and one row per invoice line. An invoice without lines yields just the
// header row.
Table lines_table(const EInvoice& invoice, const Formatter& format) {
    std::vector<std::vector<TableCell>> rows;
    rows.push_back({head("Pos."), head("Bezeichnung"), head("Menge", TextAlign::RIGHT),
                    head("Einheit"), head("Einzelpreis", TextAlign::RIGHT),
                    head("USt", TextAlign::RIGHT), head("Nettobetrag", TextAlign::RIGHT)});
    for (const InvoiceLine& line : invoice.lines) {
        std::string price = format.price(line.net_price);
        // The reader puts "1" where the invoice states no base quantity, so "1" means a price per
        // single unit and needs no addition. A base quantity of 100 adds " je 100" to the price.
        if (!price.empty() && line.price_base_quantity != "1") {
            price += " je " + pdf::format_quantity(line.price_base_quantity);
        }
        // Without a rate the category code stands alone, so no "%" appears without a number; rate
        // 19 with category S gives "19 % S".
        const std::string rate =
            line.tax_rate.empty() ? line.tax_category
                                  : pdf::format_quantity(line.tax_rate) + " % " + line.tax_category;
        rows.push_back({cell(line.id), cell(line.name),
                        cell(pdf::format_quantity(line.quantity), TextAlign::RIGHT),
                        cell(line.unit_code), cell(price, TextAlign::RIGHT),
                        cell(rate, TextAlign::RIGHT),
                        cell(format.money(line.net_cents), TextAlign::RIGHT)});
    }
    return grid_table(LINE_COLUMNS, std::move(rows));
}

Table allowances_table(const EInvoice& invoice, const Formatter& format) {
    std::vector<std::vector<TableCell>> rows;
    rows.push_back({head("Art"), head("Grund"), head("USt", TextAlign::RIGHT),
                    head("Betrag", TextAlign::RIGHT)});
    for (const AllowanceCharge& entry : invoice.allowances_charges) {
        // Text and code are combined as far as they exist: "Rabatt" with code 95 gives "Rabatt
        // (95)", a code alone gives "(95)".
        std::string reason = entry.reason;
        if (!entry.reason_code.empty())
            reason += (reason.empty() ? "" : " ") + ("(" + entry.reason_code + ")");
        const std::string rate = entry.tax_rate.empty() ? entry.tax_category
                                                        : pdf::format_quantity(entry.tax_rate) +
                                                              " % " + entry.tax_category;
        // The direction of the entry shows in this word; the amount is printed with the sign it
        // has in the record.
        rows.push_back({cell(entry.is_charge ? "Zuschlag" : "Nachlass"), cell(reason),
                        cell(rate, TextAlign::RIGHT),
                        cell(format.money(entry.amount_cents), TextAlign::RIGHT)});
    }
    return grid_table(ALLOWANCE_COLUMNS, std::move(rows));
}

Table tax_table(const EInvoice& invoice, const Formatter& format) {
    std::vector<std::vector<TableCell>> rows;
    rows.push_back({head("Kategorie"), head("Satz", TextAlign::RIGHT),
                    head("Bemessung", TextAlign::RIGHT), head("Steuer", TextAlign::RIGHT),
                    head("Befreiungsgrund")});
    for (const TaxBreakdown& entry : invoice.tax_breakdown) {
        std::string reason = entry.exemption_reason;
        if (!entry.exemption_reason_code.empty()) {
            reason += (reason.empty() ? "" : " ") + ("(" + entry.exemption_reason_code + ")");
        }
        // The percent sign is tied to the rate, so an entry without one has an empty cell.
        rows.push_back({cell(entry.category),
                        cell(entry.rate.empty() ? "" : pdf::format_quantity(entry.rate) + " %",
                             TextAlign::RIGHT),
                        cell(format.money(entry.basis_cents), TextAlign::RIGHT),
                        cell(format.money(entry.tax_cents), TextAlign::RIGHT), cell(reason)});
    }
    return grid_table(TAX_COLUMNS, std::move(rows));
}

Table totals_table(const EInvoice& invoice, const Formatter& format) {
    const DocumentTotals& totals = invoice.totals;
    std::vector<std::vector<TableCell>> rows;
    // An empty amount means that the invoice does not state this total, and the row disappears
    // instead of showing a zero nobody declared.
    const auto row = [&](const std::string& label, const std::string& amount, bool strong) {
        if (amount.empty()) return;
        const FontFace font = strong ? FontFace::HELVETICA_BOLD : FontFace::HELVETICA;
        rows.push_back({TableCell(Paragraph(cell_style(font, TextAlign::LEFT), label)),
                        TableCell(Paragraph(cell_style(font, TextAlign::RIGHT), amount))});
    };
    row("Summe der Positionen", format.money(totals.line_total_cents), false);
    // The reader sets this total, like charges, prepayment and rounding, to 0 when the invoice has
    // none. Zero therefore counts as "not stated" here, and the row is left out.
    if (totals.allowance_total_cents != 0) {
        row("Nachlässe", format.money(totals.allowance_total_cents), false);
    }
    if (totals.charge_total_cents != 0) {
        row("Zuschläge", format.money(totals.charge_total_cents), false);
    }
    row("Nettobetrag", format.money(totals.tax_basis_cents), false);
    // Has no zero check, unlike the optional totals around it, so an invoice without tax still
    // shows the tax row.
    row("Umsatzsteuer", format.money(totals.tax_total_cents), false);
    row("Gesamtbetrag", format.money(totals.grand_total_cents), true);
    if (totals.prepaid_cents != 0)
        row("Bereits gezahlt", format.money(totals.prepaid_cents), false);
    if (totals.rounding_cents != 0) row("Rundung", format.money(totals.rounding_cents), false);
    row("Zahlbetrag", format.money(totals.amount_due_cents), true);
    Table table(TOTAL_COLUMNS, std::move(rows));
    table.position = TextAlign::RIGHT;
    // The green rule goes above the last row of the table, which is "Zahlbetrag" when the invoice
    // states the amount due.
    table.style.padding({}, CELL_PADDING)
        .background({}, pdf::GREEN_SOFT)
        .line_above({0, -1, -1, -1}, RULE_WIDTH, pdf::GREEN);
    return table;
}

Paragraph payment_block(const EInvoice& invoice) {
    std::vector<pdf::TextRun> runs;
    const PaymentDetails& payment = invoice.payment;
    add_line(runs, "IBAN: ", payment.iban);
    add_line(runs, "BIC: ", payment.bic);
    add_line(runs, "Kontoinhaber: ", payment.account_holder);
    add_line(runs, "Verwendungszweck: ", payment.remittance_information);
    add_line(runs, "Zahlungsart (Code): ", payment.means_code);
    // May hold several lines, since the reader joins multiple payment terms with line breaks.
    add_line(runs, "", invoice.payment_terms);
    // Tells the person checking the invoice that nothing was stated, rather than leaving the
    // heading "Zahlung" with an empty paragraph below it.
    if (runs.empty()) runs.push_back(pdf::plain_run("Keine Zahlungsangaben."));
    return Paragraph(BODY, std::move(runs));
}

// The order of the insertions is the reading order of both the printed pages and the extracted
// text.
std::vector<pdf::Flowable> story(const EInvoice& invoice,
                                 const std::vector<ConsistencyWarning>& warnings,
                                 const std::string& xml_filename) {
    const Formatter format(invoice.currency);
    std::vector<pdf::Flowable> flow;
    flow.emplace_back(Paragraph(TITLE, is_credit_note(invoice) ? "E-Gutschrift" : "E-Rechnung"));
    flow.emplace_back(Paragraph(SMALL,
                                "Lesefassung der elektronischen Rechnung. Maßgeblich ist "
                                "die eingebettete XML-Datei „" +
                                    xml_filename + "“."));
    flow.emplace_back(pdf::Spacer{mm(5)});
    // One row with two cells, seller on the left and buyer on the right, which keeps the blocks
    // level whatever their number of lines.
    Table parties(PARTY_COLUMNS, {{party_block("Rechnungssteller", invoice.seller),
                                   party_block("Rechnungsempfänger", invoice.buyer)}});
    parties.position = TextAlign::LEFT;
    parties.style.padding({}, Padding{0, mm(4), 0, 0}).vertical_align({}, pdf::VerticalAlign::TOP);
    flow.emplace_back(std::move(parties));
    flow.emplace_back(pdf::Spacer{mm(5)});
    flow.emplace_back(facts_table(invoice));
    flow.emplace_back(Paragraph(HEADING, "Positionen"));
    flow.emplace_back(lines_table(invoice, format));
    if (!invoice.allowances_charges.empty()) {
        flow.emplace_back(Paragraph(HEADING, "Nachlässe und Zuschläge"));
        flow.emplace_back(allowances_table(invoice, format));
    }
    flow.emplace_back(Paragraph(HEADING, "Umsatzsteuer"));
    flow.emplace_back(tax_table(invoice, format));
    flow.emplace_back(pdf::Spacer{mm(5)});
    // Keeps the totals from being divided over two pages, where the amount due could end up apart
    // from the sums it follows from.
    pdf::KeepTogether totals;
    totals.content.emplace_back(totals_table(invoice, format));
    flow.emplace_back(std::move(totals));
    flow.emplace_back(Paragraph(HEADING, "Zahlung"));
    flow.emplace_back(payment_block(invoice));
    // What the reader could not take as it stands comes first, then the broken sums.
    if (!invoice.reading_warnings.empty() || !warnings.empty()) {
        flow.emplace_back(Paragraph(HEADING, "Hinweise zur Prüfung"));
        // Iterates over pointers because a braced list of the vectors themselves would copy them.
        for (const auto* list : {&invoice.reading_warnings, &warnings}) {
            for (const ConsistencyWarning& warning : *list) {
                flow.emplace_back(Paragraph(
                    BODY, {pdf::bold_run(warning.rule + ": "), pdf::plain_run(warning.message)}));
            }
        }
    }
    return flow;
}

}  // namespace

RenderedEInvoice render_e_invoice(const EInvoice& invoice,
                                  const std::vector<ConsistencyWarning>& warnings,
                                  std::string_view xml, const std::string& xml_filename) {
    pdf::DocumentTemplate document;
    document.page = pdf::PageSetup{pdf::PageOrientation::PORTRAIT, PAGE_MARGINS};
    document.title = "E-Rechnung " + invoice.invoice_number;
    document.author = invoice.seller.name;
    // Cuts by code points, so that a name with umlauts is not split in the middle of a UTF-8
    // sequence.
    const std::string footer = first_code_points(
        invoice.seller.name + "  |  " + invoice.invoice_number, FOOTER_MAX_CHARACTERS);
    // Captures the footer by reference. This holds because the string and the document are locals
    // of this function and render_pdf runs before either is destroyed.
    document.finish_page = [&footer](pdf::PageCanvas& canvas, int page, int page_count) {
        canvas.draw_text(footer, FOOTER_LEFT, FOOTER_BASELINE, FOOTER_TEXT);
        canvas.draw_text("Seite " + std::to_string(page) + " von " + std::to_string(page_count),
                         FOOTER_RIGHT, FOOTER_BASELINE, FOOTER_TEXT, TextAlign::RIGHT);
    };
    // The attachment carries the ASCII form of the name, while the note under the title prints the
    // name as given. The XML is copied byte for byte.
    document.attachments.push_back(pdf::EmbeddedFile{ascii_file_name(xml_filename),
                                                     std::string(XML_MIME_TYPE), "E-Rechnung (XML)",
                                                     "Source", std::string(xml)});
    // Built once and used for both results; a second call to story() would do the whole layout
    // work again for the text.
    const std::vector<pdf::Flowable> content = story(invoice, warnings, xml_filename);
    RenderedEInvoice rendered;
    rendered.pdf = pdf::render_pdf(document, content);
    rendered.text = pdf::story_text(content);
    return rendered;
}

// Runs the full rendering and drops the text, so callers that need both should take
// render_e_invoice.
std::string render_e_invoice_pdf(const EInvoice& invoice,
                                 const std::vector<ConsistencyWarning>& warnings,
                                 std::string_view xml, const std::string& xml_filename) {
    return render_e_invoice(invoice, warnings, xml, xml_filename).pdf;
}

}  // namespace kontavia::einvoice
