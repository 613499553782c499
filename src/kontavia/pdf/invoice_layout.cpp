// The invoice layout: letterhead block with the title and the invoice data, recipient, subject,
// greeting, position table, the totals kept together with the tax note, and a footer with the
// invoice number and the page number on every page.
#include <string>
#include <vector>

#include "kontavia/core/dates.h"
#include "kontavia/core/unicode.h"
#include "kontavia/pdf/blocks.h"
#include "kontavia/pdf/business_layouts.h"
#include "kontavia/pdf/display_format.h"
#include "kontavia/pdf/document.h"

namespace kontavia::pdf {
namespace {

// Top, right, bottom, left. On portrait A4 the sides leave a text column of 170 mm (210 - 20 -
// 20). The top margin also enters the letterhead height in letterhead_cell.
constexpr Padding INVOICE_MARGINS{mm(18), mm(20), mm(20), mm(20)};

constexpr ParagraphStyle BUSINESS_BODY{FontFace::HELVETICA, 9.5, 14, INK, TextAlign::LEFT, 6, 0};
constexpr ParagraphStyle BUSINESS_SMALL{FontFace::HELVETICA, 7.5, 10, MUTED, TextAlign::LEFT, 6, 0};
// Both headings use a 25 pt line height, so changing between the invoice and the credit note title
// does not change the height of a one-line title.
constexpr ParagraphStyle BUSINESS_HEADING{FontFace::HELVETICA_BOLD, 22, 25, GREEN_DARK,
                                          TextAlign::RIGHT,         0,  0};
// The longer title of a credit note, set smaller so that it keeps to one line.
constexpr ParagraphStyle CREDIT_NOTE_HEADING{FontFace::HELVETICA_BOLD, 15, 25, GREEN_DARK,
                                             TextAlign::RIGHT,         0,  0};
constexpr ParagraphStyle BUSINESS_SUBJECT{FontFace::HELVETICA_BOLD, 13, 17, INK,
                                          TextAlign::LEFT,          12, 7};
constexpr ParagraphStyle BUSINESS_RIGHT{FontFace::HELVETICA, 9.5, 14, INK, TextAlign::RIGHT, 6, 0};
constexpr ParagraphStyle BUSINESS_RIGHT_BOLD{FontFace::HELVETICA_BOLD, 9.5, 14, GREEN_DARK,
                                             TextAlign::RIGHT,         6,   0};

// Header block: letterhead and title, then the invoice data below the title.
const std::vector<double> HEADER_COLUMNS{mm(92), mm(78)};
constexpr Padding HEADER_PADDING{0, 0, mm(2), 0};
// Together 78 mm, exactly the second header column, whose side padding is zero. Change both
// together.
const std::vector<double> INFO_COLUMNS{mm(31), mm(47)};
constexpr Padding INFO_PADDING{mm(1.5), 0, mm(1.5), 0};
constexpr double INFO_LINE_WIDTH = 0.4;

// Six widths for the table without a rate column, adding up to the 170 mm text column.
// RATE_POSITION_COLUMNS has seven widths with the same sum.
const std::vector<double> POSITION_COLUMNS{mm(10), mm(69), mm(17), mm(18), mm(28), mm(28)};
constexpr Padding POSITION_PADDING{mm(3), mm(2.5), mm(3), mm(2.5)};
constexpr double POSITION_LINE_WIDTH = 0.5;

const std::vector<double> TOTALS_COLUMNS{mm(45), mm(34)};
constexpr Padding TOTALS_PADDING{mm(2.5), mm(3), mm(2.5), mm(3)};
constexpr double TOTALS_LINE_WIDTH = 0.8;

// Plain table cells: 12 pt line height.
constexpr double CELL_LEADING = 12;
constexpr double POSITION_FONT_SIZE = 8.5;
constexpr double TOTALS_FONT_SIZE = 9;

constexpr std::string_view TITLE_WORD = "RECHNUNG";
constexpr std::string_view CREDIT_NOTE_TITLE_WORD = "RECHNUNGSKORREKTUR";
constexpr std::string_view GREETING =
    "Vielen Dank für Ihren Auftrag. Wir berechnen Ihnen die folgende Leistung.";
constexpr std::string_view GREETING_PLURAL =
    "Vielen Dank für Ihren Auftrag. Wir berechnen Ihnen die folgenden Leistungen.";
constexpr std::string_view SMALL_BUSINESS_NOTE =
    "Gemäß § 19 UStG wird keine Umsatzsteuer berechnet.";

// Footer heights are measured from the bottom edge of the page. The line at 14 mm, the invoice
// text at 9.5 mm and the register text at 6 mm all lie inside the 20 mm bottom margin, below the
// text area.
constexpr double FOOTER_LINE_Y = mm(14);
constexpr double FOOTER_BASELINE = mm(9.5);
constexpr double FOOTER_REGISTER_BASELINE = mm(6);
constexpr double FOOTER_LEFT = mm(20);
constexpr double FOOTER_RIGHT = mm(190);
constexpr double FOOTER_LINE_WIDTH = 1;
constexpr TextStyle FOOTER_TEXT{FontFace::HELVETICA, 7, MUTED};
// Limits the left footer texts, since the page number is drawn right-aligned on the same baseline
// as the invoice text and a long company name would run towards it.
constexpr std::size_t FOOTER_MAX_CHARACTERS = 115;

ParagraphStyle cell_style(FontFace font, double size, Colour colour, TextAlign align) {
    return ParagraphStyle{font, size, CELL_LEADING, colour, align, 0, 0};
}

// A bold first line followed by the non-empty `lines`.
Paragraph name_block(const ParagraphStyle& style, const std::string& name,
                     const std::vector<std::string>& lines) {
    // Each line becomes a run of its own that begins with a line break. Nothing is filtered here,
    // so an empty string in `lines` would leave a blank line; callers add optional lines only
    // after testing them.
    std::vector<TextRun> runs{bold_run(name)};
    for (const std::string& line : lines) runs.push_back(plain_run("\n" + line));
    return Paragraph(style, std::move(runs));
}

// DIN 5008 form B: the address field of the window envelope lies 45 to 90 mm from the top of
// the sheet. The letterhead row ends at 45 mm and the recipient starts 5 mm below, so that the
// address shows in the window whatever the envelope's play.
constexpr double ADDRESS_FIELD_TOP = mm(45);
constexpr double RECIPIENT_INSET = mm(5);
// The recipient keeps the left edge of the text column it had below the header.
constexpr double RECIPIENT_LEFT_PADDING = 6;

// Formats both ends, so a service period needs its end date as well as its start, although
// info_table tests only the start.
std::string period_text(const InvoiceDocumentDetails& details) {
    return format_german_date(details.service_period_start) + " \u2013 " +
           format_german_date(details.service_period_end);
}

// The letterhead cell: company name and lines, filled to the height that ends at the address
// field; lines that would reach into it are set smaller.
TableCell letterhead_cell(const BusinessDocumentData& data) {
    // Address lines come first, then contact, VAT ID and tax number, each only when it is set.
    // Every added line makes the block taller and can tip it into the smaller style below.
    std::vector<std::string> company_lines = text_lines(data.company_address);
    const std::string contact = contact_name(data.first_name, data.last_name);
    if (!contact.empty()) company_lines.push_back(contact);
    const std::string vat_id = trim_unicode(data.vat_id);
    if (!vat_id.empty()) company_lines.push_back("USt-IdNr.: " + vat_id);
    const std::string tax_number = trim_unicode(data.tax_number);
    if (!tax_number.empty()) company_lines.push_back("Steuernummer: " + tax_number);

    // Height left for the text: 45 mm less the 18 mm page margin and the 2 mm padding under the
    // row, so 25 mm or about 70.9 pt. By line height alone that is five lines in BUSINESS_BODY (5
    // x 14 = 70) or seven in BUSINESS_SMALL (7 x 10 = 70).
    const double room = ADDRESS_FIELD_TOP - INVOICE_MARGINS.top - HEADER_PADDING.bottom;
    Paragraph block = name_block(BUSINESS_BODY, data.company_name, company_lines);
    // Measured at the full column width because the cell has no side padding. With another width
    // the lines could wrap differently from the final table and the height would be wrong.
    double height = layout_block(block, HEADER_COLUMNS[0])->height();
    // The tolerance keeps a block that exceeds the room only by a rounding difference in the
    // normal size.
    if (height > room + HEIGHT_TOLERANCE) {
        block = name_block(BUSINESS_SMALL, data.company_name, company_lines);
        height = layout_block(block, HEADER_COLUMNS[0])->height();
    }
    std::vector<Flowable> content;
    content.emplace_back(std::move(block));
    // The filler brings a short letterhead to the full room, so the recipient row starts at the
    // same height however many lines the company has. A block that is too tall even in the small
    // style gets no filler and keeps its own height.
    if (height < room) content.emplace_back(Spacer{room - height});
    return TableCell(std::move(content));
}

// Collects label and value rows, leaving out those that do not apply, so the number of rows
// varies. Without invoice_details exactly three remain: number, invoice date and a delivery date
// equal to the invoice date.
Table info_table(const BusinessDocumentData& data) {
    const std::string date = format_german_date(data.document_date);
    const auto row = [](std::string label, std::string value, bool bold = false) {
        return std::vector<TableCell>{
            Paragraph(BUSINESS_SMALL, std::move(label)),
            Paragraph(bold ? BUSINESS_RIGHT_BOLD : BUSINESS_RIGHT, std::move(value))};
    };
    std::vector<std::vector<TableCell>> rows;
    const auto& details = data.invoice_details;
    rows.push_back(row(details && details->credit_note ? "Korrekturnummer" : "Rechnungsnummer",
                       data.document_number, true));
    rows.push_back(row("Rechnungsdatum", date));
    // One row for the time of supply, by precedence: a service period wins over a delivery date,
    // and the invoice date stands in when neither is given.
    if (details && !details->service_period_start.empty()) {
        rows.push_back(row("Leistungszeitraum", period_text(*details)));
    } else if (details && !details->delivery_date.empty()) {
        rows.push_back(row("Leistungsdatum", format_german_date(details->delivery_date)));
    } else {
        rows.push_back(row("Leistungsdatum", date));
    }
    if (details && details->credit_note) {
        rows.push_back(row("Zur Rechnung", details->corrected_number));
        rows.push_back(row("vom", format_german_date(details->corrected_date)));
    }
    if (details && !trim_unicode(details->buyer_reference).empty()) {
        rows.push_back(row("Leitweg-ID / Referenz", trim_unicode(details->buyer_reference)));
    }
    // A credit note asks for no payment, so it shows no due date even when one is set;
    // invoice_story leaves out the payment paragraph on the same condition.
    if (details && !details->due_date.empty() && !details->credit_note) {
        rows.push_back(row("Fällig am", format_german_date(details->due_date)));
    }
    Table info(INFO_COLUMNS, std::move(rows));
    // The range ends at row -2, the last but one, so lines separate the rows and none is drawn
    // under the last, whatever their number.
    info.style.padding({}, INFO_PADDING)
        .vertical_align({}, VerticalAlign::TOP)
        .line_below({0, 0, -1, -2}, INFO_LINE_WIDTH, LINE);
    return info;
}

TableCell recipient_cell(const BusinessDocumentData& data) {
    std::vector<std::string> lines = text_lines(data.recipient_address);
    if (data.invoice_details && !trim_unicode(data.invoice_details->buyer_vat_id).empty()) {
        lines.push_back("USt-IdNr.: " + trim_unicode(data.invoice_details->buyer_vat_id));
    }
    std::vector<Flowable> content;
    // The inset is part of the cell content and not of the table padding, so it moves only the
    // recipient and leaves the invoice data beside it at the top of the row.
    content.emplace_back(Spacer{RECIPIENT_INSET});
    content.emplace_back(name_block(BUSINESS_BODY, data.recipient_name, lines));
    return TableCell(std::move(content));
}

// Letterhead and title, then the recipient in the address field beside the invoice data.
Table header_block(const BusinessDocumentData& data) {
    const bool credit_note = data.invoice_details && data.invoice_details->credit_note;
    Table header(HEADER_COLUMNS,
                 {{letterhead_cell(data),
                   credit_note ? Paragraph(CREDIT_NOTE_HEADING, std::string(CREDIT_NOTE_TITLE_WORD))
                               : Paragraph(BUSINESS_HEADING, std::string(TITLE_WORD))},
                  {recipient_cell(data), info_table(data)}});
    // The general padding is set first, then the cell in column 0, row 1 (the recipient) gets a
    // left padding alone; the empty fields of PaddingChange keep the other three sides. In the
    // reverse order the general rule would overwrite it.
    header.style.padding({}, HEADER_PADDING)
        .padding({0, 1, 0, 1}, PaddingChange{{}, {}, {}, RECIPIENT_LEFT_PADDING})
        .vertical_align({}, VerticalAlign::TOP);
    return header;
}

// Invoices with positions print the rate of each position in a column of its own.
const std::vector<double> RATE_POSITION_COLUMNS{mm(9),  mm(50), mm(16), mm(27),
                                                mm(24), mm(14), mm(30)};
// Their totals name the net of each rate beside its tax.
const std::vector<double> RATE_TOTALS_COLUMNS{mm(62), mm(34)};

// Formats a decimal text with a point in the German way and keeps all its decimals, so prices
// finer than a cent stay exact. "1234.5" becomes "1234,5", then "1234,50", and finally "1.234,50
// EUR"; "0.1234" becomes "0,1234 EUR". Without a text the price in cents is printed.
std::string unit_price_text(const BusinessDocumentItem& item) {
    if (item.unit_price_text.empty()) return format_money(item.unit_price_cents);
    std::string text = item.unit_price_text;
    const auto point = text.find('.');
    // A whole number gets both decimals at once, which also guarantees that the search for the
    // comma below finds one.
    if (point == std::string::npos) {
        text += ",00";
    } else {
        text[point] = ',';
        while (text.size() - point - 1 < 2) text += '0';
    }
    // Thousands of the whole part as printed amounts show them.
    const std::size_t whole_end = text.find(',');
    // Runs from the comma to the left in steps of three. An insertion shifts only the characters
    // to its right, so the remaining positions stay valid: "1234567,00" becomes "1234.567,00" and
    // then "1.234.567,00". The condition i > 3 keeps i - 4 from wrapping below zero.
    for (std::size_t i = whole_end; i > 3; i -= 3) {
        // Stops when only the minus sign is left before the group, so "-123" does not turn into
        // "-.123".
        if (text[i - 4] == '-') break;
        text.insert(i - 3, ".");
    }
    return text + " EUR";
}

// The presence of invoice_details chooses between two shapes, six columns without rates and seven
// with them. Header row, body rows and column widths all follow with_rates and must keep the same
// number of cells.
Table position_table(const BusinessDocumentData& data) {
    const auto head = [](const char* text, TextAlign align) {
        return TableCell(Paragraph(
            cell_style(FontFace::HELVETICA_BOLD, POSITION_FONT_SIZE, WHITE, align), text));
    };
    const auto plain = [](std::string text, TextAlign align) {
        return TableCell(Paragraph(
            cell_style(FontFace::HELVETICA, POSITION_FONT_SIZE, BLACK, align), std::move(text)));
    };
    const bool with_rates = data.invoice_details.has_value();
    std::vector<std::vector<TableCell>> rows;
    std::vector<TableCell> head_row{
        head("Pos.", TextAlign::LEFT), head("Beschreibung", TextAlign::LEFT),
        head("Menge", TextAlign::RIGHT), head("Einheit", TextAlign::LEFT),
        head("Einzelpreis", TextAlign::RIGHT)};
    if (with_rates) head_row.push_back(head("USt.", TextAlign::RIGHT));
    head_row.push_back(head("Gesamt", TextAlign::RIGHT));
    rows.push_back(std::move(head_row));
    const std::vector<PrintedPosition> printed = printed_positions(data);
    for (std::size_t i = 0; i < printed.size(); ++i) {
        const PrintedPosition& position = printed[i];
        std::vector<TableCell> row{
            plain(position.number, TextAlign::LEFT), Paragraph(BUSINESS_BODY, position.description),
            plain(position.quantity, TextAlign::RIGHT), plain(position.unit, TextAlign::LEFT)};
        // Positions and items are paired by index. The item supplies the exact unit price and its
        // own tax rate, or the invoice's rate when it has none. A printed position without a
        // matching item falls back to its price in cents and the invoice's rate, so items is never
        // read past its end.
        if (with_rates && i < data.items.size()) {
            row.push_back(plain(unit_price_text(data.items[i]), TextAlign::RIGHT));
            row.push_back(
                plain(std::to_string(data.items[i].tax_rate.value_or(data.tax_rate)) + " %",
                      TextAlign::RIGHT));
        } else {
            row.push_back(plain(format_money(position.unit_price_cents), TextAlign::RIGHT));
            if (with_rates)
                row.push_back(plain(std::to_string(data.tax_rate) + " %", TextAlign::RIGHT));
        }
        row.push_back(plain(format_money(position.line_total_cents), TextAlign::RIGHT));
        rows.push_back(std::move(row));
    }
    Table table(with_rates ? RATE_POSITION_COLUMNS : POSITION_COLUMNS, std::move(rows));
    table.header_rows = 1;
    table.style.padding({}, POSITION_PADDING)
        .vertical_align({}, VerticalAlign::TOP)
        .background({0, 0, -1, 0}, GREEN)
        .line_below({0, 1, -1, -1}, POSITION_LINE_WIDTH, LINE);
    return table;
}

// Net first, then one or more tax rows, then the total. The widths depend on invoice_details
// alone, so the wide columns are used even when tax_lines is empty and a single tax row is
// printed.
Table totals_table(const BusinessDocumentData& data) {
    const auto cell = [](std::string text, FontFace font, Colour colour, TextAlign align) {
        return TableCell(
            Paragraph(cell_style(font, TOTALS_FONT_SIZE, colour, align), std::move(text)));
    };
    const auto row = [&](std::string label, std::int64_t cents, FontFace font, Colour colour) {
        return std::vector<TableCell>{cell(std::move(label), font, colour, TextAlign::LEFT),
                                      cell(format_money(cents), font, colour, TextAlign::RIGHT)};
    };
    std::vector<std::vector<TableCell>> rows;
    rows.push_back(row("Nettobetrag", data.net_cents, FontFace::HELVETICA, MUTED));
    if (data.invoice_details && !data.invoice_details->tax_lines.empty()) {
        // One line per rate: the tax applied once to the rate's net.
        for (const DocumentTaxLine& line : data.invoice_details->tax_lines) {
            rows.push_back(row("Umsatzsteuer " + std::to_string(line.tax_rate) + " % auf " +
                                   format_money(line.net_cents),
                               line.tax_cents, FontFace::HELVETICA, MUTED));
        }
    } else {
        rows.push_back(row("Umsatzsteuer " + std::to_string(data.tax_rate) + " %", data.tax_cents,
                           FontFace::HELVETICA, MUTED));
    }
    rows.push_back(row(data.invoice_details && data.invoice_details->credit_note
                           ? "Gutschriftbetrag"
                           : "Gesamtbetrag",
                       data.gross_cents, FontFace::HELVETICA_BOLD, GREEN_DARK));
    Table table(data.invoice_details ? RATE_TOTALS_COLUMNS : TOTALS_COLUMNS, std::move(rows));
    table.position = TextAlign::RIGHT;
    // Fill and line address the last row as -1. The total therefore stays highlighted with one tax
    // row (three rows in all) as well as with two rates (four rows).
    table.style.padding({}, TOTALS_PADDING)
        .background({0, -1, -1, -1}, GREEN_SOFT)
        .line_above({0, -1, -1, -1}, TOTALS_LINE_WIDTH, GREEN);
    return table;
}

// The IBAN alone decides: a bank name or BIC without it prints no bank line.
bool has_bank_details(const BusinessDocumentData& data) { return !trim_unicode(data.iban).empty(); }

// "Bankverbindung: Bank · IBAN … · BIC …", the parts that are set.
std::string bank_line(const BusinessDocumentData& data) {
    std::string line = "Bankverbindung:";
    const auto add = [&line](const std::string& label, const std::string& value) {
        const std::string text = trim_unicode(value);
        if (text.empty()) return;
        // A line that still ends in the colon of "Bankverbindung:" has no part yet, so the first
        // part follows without a dot, whichever of the three it is.
        if (line.back() != ':') line += " \u00b7";
        line += " " + label + text;
    };
    add("", data.bank_name);
    add("IBAN ", data.iban);
    add("BIC ", data.bic);
    return line;
}

// The register line of the footer (§ 35a GmbHG, § 37a HGB); empty without register data.
std::string register_line(const BusinessDocumentData& data) {
    std::string line;
    const auto add = [&line](const std::string& text) {
        const std::string part = trim_unicode(text);
        if (part.empty()) return;
        if (!line.empty()) line += "  |  ";
        line += part;
    };
    add(data.register_court);
    add(data.register_number);
    // Tested before the label is joined to it; add() would otherwise see the label as text and
    // print it without a name.
    if (!trim_unicode(data.managing_directors).empty()) {
        add("Geschäftsführung: " + trim_unicode(data.managing_directors));
    }
    return line;
}

// Puts the document together from top to bottom. Without invoice_details it ends early, after the
// totals, the tax note and the bank line; with them the payment terms, the correction text and the
// notes follow.
std::vector<Flowable> invoice_story(const BusinessDocumentData& data) {
    std::vector<Flowable> story;
    story.emplace_back(header_block(data));
    story.emplace_back(Spacer{mm(12)});
    story.emplace_back(Paragraph(BUSINESS_SUBJECT, data.subject));
    if (data.invoice_details && data.invoice_details->credit_note) {
        story.emplace_back(Paragraph(BUSINESS_BODY, "Wir korrigieren unsere Rechnung " +
                                                        data.invoice_details->corrected_number +
                                                        " wie folgt."));
    } else if (data.invoice_details && data.items.size() > 1) {
        story.emplace_back(Paragraph(BUSINESS_BODY, std::string(GREETING_PLURAL)));
    } else {
        story.emplace_back(Paragraph(BUSINESS_BODY, std::string(GREETING)));
    }
    story.emplace_back(Spacer{mm(7)});
    story.emplace_back(position_table(data));
    story.emplace_back(Spacer{mm(7)});
    // Gathers the totals, a gap and the tax note into one group that a page break should not
    // split. It is moved into the story in both branches below, so everything that belongs to it
    // has to be added before that.
    KeepTogether totals;
    totals.content.emplace_back(totals_table(data));
    totals.content.emplace_back(Spacer{mm(7)});
    if (!data.invoice_details) {
        totals.content.emplace_back(Paragraph(BUSINESS_SMALL, data.small_business
                                                                  ? std::string(SMALL_BUSINESS_NOTE)
                                                                  : std::string()));
        story.emplace_back(std::move(totals));
        if (has_bank_details(data)) story.emplace_back(Paragraph(BUSINESS_SMALL, bank_line(data)));
        return story;
    }
    const InvoiceDocumentDetails& details = *data.invoice_details;
    if (!details.tax_note.empty()) {
        totals.content.emplace_back(Paragraph(BUSINESS_BODY, details.tax_note));
    }
    story.emplace_back(std::move(totals));
    // The request to pay appears only with a due date and never on a credit note, whose amount is
    // settled against the invoice.
    if (!details.credit_note && !details.due_date.empty()) {
        std::string payment = "Bitte überweisen Sie den Gesamtbetrag von " +
                              format_money(data.gross_cents) + " bis zum " +
                              format_german_date(details.due_date) + " ohne Abzug.";
        // The percentage is a text with a decimal point, so only the point is changed: "2.5" is
        // printed as "2,5". The discount amount comes ready in cents, and the reduced sum is gross
        // minus discount: 11900 less 238 cents leaves 11662.
        if (!details.cash_discount_percent.empty()) {
            std::string percent = details.cash_discount_percent;
            for (char& c : percent) {
                if (c == '.') c = ',';
            }
            payment += " Bei Zahlung bis zum " + format_german_date(details.cash_discount_until) +
                       " gewähren wir " + percent + " % Skonto (" +
                       format_money(details.cash_discount_cents) + "); zu zahlen sind dann " +
                       format_money(data.gross_cents - details.cash_discount_cents) + ".";
        }
        story.emplace_back(Paragraph(BUSINESS_BODY, std::move(payment)));
    }
    if (details.credit_note) {
        story.emplace_back(
            Paragraph(BUSINESS_BODY, "Diese Rechnungskorrektur ändert die Rechnung " +
                                         details.corrected_number + " vom " +
                                         format_german_date(details.corrected_date) +
                                         " (§ 31 Abs. 5 UStDV). Der Betrag wird mit der Rechnung "
                                         "verrechnet."));
    }
    // The notes are trimmed first, so a text of nothing but white space adds no empty paragraph.
    const std::string notes = trim_unicode(details.notes);
    if (!notes.empty()) story.emplace_back(Paragraph(BUSINESS_BODY, notes));
    if (has_bank_details(data)) story.emplace_back(Paragraph(BUSINESS_SMALL, bank_line(data)));
    return story;
}

}  // namespace

// Sets up page, metadata and footer, lets the caller change them, and then renders the story.
// `adjust` may be empty.
std::string render_invoice(const BusinessDocumentData& data,
                           const std::function<void(DocumentTemplate&)>& adjust) {
    DocumentTemplate document;
    document.page = PageSetup{PageOrientation::PORTRAIT, INVOICE_MARGINS};
    const bool credit_note = data.invoice_details && data.invoice_details->credit_note;
    document.title =
        std::string(credit_note ? CREDIT_NOTE_TITLE_WORD : TITLE_WORD) + " " + data.document_number;
    document.author = data.company_name;
    const std::string footer = first_code_points(
        data.company_name + "  |  Rechnungsnummer: " + data.document_number, FOOTER_MAX_CHARACTERS);
    const std::string register_text = first_code_points(register_line(data), FOOTER_MAX_CHARACTERS);
    // Runs for each page and refers to the two local footer texts, which live until render_pdf has
    // returned. Without register data only the line, the invoice text and the page number are
    // drawn.
    document.decorate_page = [&footer, &register_text](PageCanvas& canvas, int page_number) {
        if (!register_text.empty()) {
            canvas.draw_text(register_text, FOOTER_LEFT, FOOTER_REGISTER_BASELINE, FOOTER_TEXT);
        }
        canvas.draw_line(FOOTER_LEFT, FOOTER_LINE_Y, FOOTER_RIGHT, FOOTER_LINE_Y, FOOTER_LINE_WIDTH,
                         LINE);
        canvas.draw_text(footer, FOOTER_LEFT, FOOTER_BASELINE, FOOTER_TEXT);
        canvas.draw_text("Seite " + std::to_string(page_number), FOOTER_RIGHT, FOOTER_BASELINE,
                         FOOTER_TEXT, TextAlign::RIGHT);
    };
    // Called after all defaults are set, so the caller can replace any of them, including the
    // title and the page decoration, and before rendering, so the changes take effect.
    if (adjust) adjust(document);
    return render_pdf(document, invoice_story(data));
}

}  // namespace kontavia::pdf
