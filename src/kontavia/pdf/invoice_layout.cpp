// The invoice layout: letterhead block with the title and the invoice data, recipient, subject,
// greeting, position table, the totals kept together with the tax note, and a footer with the
// invoice number and the page number on every page.
#include <string>
#include <vector>

#include "kontavia/core/dates.h"
#include "kontavia/core/unicode.h"
#include "kontavia/pdf/business_layouts.h"
#include "kontavia/pdf/display_format.h"
#include "kontavia/pdf/document.h"

namespace kontavia::pdf {
namespace {

constexpr Padding INVOICE_MARGINS{mm(18), mm(20), mm(20), mm(20)};

constexpr ParagraphStyle BUSINESS_BODY{FontFace::HELVETICA, 9.5, 14, INK, TextAlign::LEFT, 6, 0};
constexpr ParagraphStyle BUSINESS_SMALL{FontFace::HELVETICA, 7.5, 10, MUTED, TextAlign::LEFT, 6, 0};
constexpr ParagraphStyle BUSINESS_HEADING{FontFace::HELVETICA_BOLD, 22, 25, GREEN_DARK,
                                          TextAlign::RIGHT,         0,  0};
constexpr ParagraphStyle BUSINESS_SUBJECT{FontFace::HELVETICA_BOLD, 13, 17, INK,
                                          TextAlign::LEFT,          12, 7};
constexpr ParagraphStyle BUSINESS_RIGHT{FontFace::HELVETICA, 9.5, 14, INK, TextAlign::RIGHT, 6, 0};
constexpr ParagraphStyle BUSINESS_RIGHT_BOLD{FontFace::HELVETICA_BOLD, 9.5, 14, GREEN_DARK,
                                             TextAlign::RIGHT,         6,   0};

// Header block: letterhead and title, then the invoice data below the title.
const std::vector<double> HEADER_COLUMNS{mm(92), mm(78)};
constexpr Padding HEADER_PADDING{0, 0, mm(2), 0};
const std::vector<double> INFO_COLUMNS{mm(31), mm(47)};
constexpr Padding INFO_PADDING{mm(1.5), 0, mm(1.5), 0};
constexpr double INFO_LINE_WIDTH = 0.4;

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
constexpr std::string_view GREETING =
    "Vielen Dank für Ihren Auftrag. Wir berechnen Ihnen die folgende Leistung.";
constexpr std::string_view SMALL_BUSINESS_NOTE =
    "Gemäß § 19 UStG wird keine Umsatzsteuer berechnet.";

constexpr double FOOTER_LINE_Y = mm(14);
constexpr double FOOTER_BASELINE = mm(9.5);
constexpr double FOOTER_LEFT = mm(20);
constexpr double FOOTER_RIGHT = mm(190);
constexpr double FOOTER_LINE_WIDTH = 1;
constexpr TextStyle FOOTER_TEXT{FontFace::HELVETICA, 7, MUTED};
constexpr std::size_t FOOTER_MAX_CHARACTERS = 115;

ParagraphStyle cell_style(FontFace font, double size, Colour colour, TextAlign align) {
    return ParagraphStyle{font, size, CELL_LEADING, colour, align, 0, 0};
}

// A bold first line followed by the non-empty `lines`.
Paragraph name_block(const ParagraphStyle& style, const std::string& name,
                     const std::vector<std::string>& lines) {
    std::vector<TextRun> runs{bold_run(name)};
    for (const std::string& line : lines) runs.push_back(plain_run("\n" + line));
    return Paragraph(style, std::move(runs));
}

Table header_block(const BusinessDocumentData& data) {
    std::vector<std::string> company_lines = text_lines(data.company_address);
    const std::string contact = contact_name(data.first_name, data.last_name);
    if (!contact.empty()) company_lines.push_back(contact);
    const std::string vat_id = trim_unicode(data.vat_id);
    if (!vat_id.empty()) company_lines.push_back("USt-IdNr.: " + vat_id);

    const std::string date = format_german_date(data.document_date);
    Table info(INFO_COLUMNS,
               {{Paragraph(BUSINESS_SMALL, "Rechnungsnummer"),
                 Paragraph(BUSINESS_RIGHT_BOLD, data.document_number)},
                {Paragraph(BUSINESS_SMALL, "Rechnungsdatum"), Paragraph(BUSINESS_RIGHT, date)},
                {Paragraph(BUSINESS_SMALL, "Leistungsdatum"), Paragraph(BUSINESS_RIGHT, date)}});
    info.style.padding({}, INFO_PADDING)
        .vertical_align({}, VerticalAlign::TOP)
        .line_below({0, 0, -1, -2}, INFO_LINE_WIDTH, LINE);

    Table header(HEADER_COLUMNS, {{name_block(BUSINESS_BODY, data.company_name, company_lines),
                                   Paragraph(BUSINESS_HEADING, std::string(TITLE_WORD))},
                                  {TableCell(), std::move(info)}});
    header.style.padding({}, HEADER_PADDING).vertical_align({}, VerticalAlign::TOP);
    return header;
}

Table position_table(const BusinessDocumentData& data) {
    const auto head = [](const char* text, TextAlign align) {
        return TableCell(Paragraph(
            cell_style(FontFace::HELVETICA_BOLD, POSITION_FONT_SIZE, WHITE, align), text));
    };
    const auto plain = [](std::string text, TextAlign align) {
        return TableCell(Paragraph(
            cell_style(FontFace::HELVETICA, POSITION_FONT_SIZE, BLACK, align), std::move(text)));
    };
    std::vector<std::vector<TableCell>> rows;
    rows.push_back({head("Pos.", TextAlign::LEFT), head("Beschreibung", TextAlign::LEFT),
                    head("Menge", TextAlign::RIGHT), head("Einheit", TextAlign::LEFT),
                    head("Einzelpreis", TextAlign::RIGHT), head("Gesamt", TextAlign::RIGHT)});
    for (PrintedPosition& position : printed_positions(data)) {
        rows.push_back({plain(position.number, TextAlign::LEFT),
                        Paragraph(BUSINESS_BODY, position.description),
                        plain(position.quantity, TextAlign::RIGHT),
                        plain(position.unit, TextAlign::LEFT),
                        plain(format_money(position.unit_price_cents), TextAlign::RIGHT),
                        plain(format_money(position.line_total_cents), TextAlign::RIGHT)});
    }
    Table table(POSITION_COLUMNS, std::move(rows));
    table.header_rows = 1;
    table.style.padding({}, POSITION_PADDING)
        .vertical_align({}, VerticalAlign::TOP)
        .background({0, 0, -1, 0}, GREEN)
        .line_below({0, 1, -1, -1}, POSITION_LINE_WIDTH, LINE);
    return table;
}

Table totals_table(const BusinessDocumentData& data) {
    const auto cell = [](std::string text, FontFace font, Colour colour, TextAlign align) {
        return TableCell(
            Paragraph(cell_style(font, TOTALS_FONT_SIZE, colour, align), std::move(text)));
    };
    const auto row = [&](std::string label, std::int64_t cents, FontFace font, Colour colour) {
        return std::vector<TableCell>{cell(std::move(label), font, colour, TextAlign::LEFT),
                                      cell(format_money(cents), font, colour, TextAlign::RIGHT)};
    };
    Table table(TOTALS_COLUMNS,
                {row("Nettobetrag", data.net_cents, FontFace::HELVETICA, MUTED),
                 row("Umsatzsteuer " + std::to_string(data.tax_rate) + " %", data.tax_cents,
                     FontFace::HELVETICA, MUTED),
                 row("Gesamtbetrag", data.gross_cents, FontFace::HELVETICA_BOLD, GREEN_DARK)});
    table.position = TextAlign::RIGHT;
    table.style.padding({}, TOTALS_PADDING)
        .background({0, -1, -1, -1}, GREEN_SOFT)
        .line_above({0, -1, -1, -1}, TOTALS_LINE_WIDTH, GREEN);
    return table;
}

std::vector<Flowable> invoice_story(const BusinessDocumentData& data) {
    std::vector<Flowable> story;
    story.emplace_back(header_block(data));
    story.emplace_back(Spacer{mm(9)});
    story.emplace_back(
        name_block(BUSINESS_BODY, data.recipient_name, text_lines(data.recipient_address)));
    story.emplace_back(Spacer{mm(12)});
    story.emplace_back(Paragraph(BUSINESS_SUBJECT, data.subject));
    story.emplace_back(Paragraph(BUSINESS_BODY, std::string(GREETING)));
    story.emplace_back(Spacer{mm(7)});
    story.emplace_back(position_table(data));
    story.emplace_back(Spacer{mm(7)});
    KeepTogether totals;
    totals.content.emplace_back(totals_table(data));
    totals.content.emplace_back(Spacer{mm(7)});
    totals.content.emplace_back(Paragraph(
        BUSINESS_SMALL, data.small_business ? std::string(SMALL_BUSINESS_NOTE) : std::string()));
    story.emplace_back(std::move(totals));
    return story;
}

}  // namespace

std::string render_invoice(const BusinessDocumentData& data,
                           const std::function<void(DocumentTemplate&)>& adjust) {
    DocumentTemplate document;
    document.page = PageSetup{PageOrientation::PORTRAIT, INVOICE_MARGINS};
    document.title = std::string(TITLE_WORD) + " " + data.document_number;
    document.author = data.company_name;
    const std::string footer = first_code_points(
        data.company_name + "  |  Rechnungsnummer: " + data.document_number, FOOTER_MAX_CHARACTERS);
    document.decorate_page = [&footer](PageCanvas& canvas, int page_number) {
        canvas.draw_line(FOOTER_LEFT, FOOTER_LINE_Y, FOOTER_RIGHT, FOOTER_LINE_Y, FOOTER_LINE_WIDTH,
                         LINE);
        canvas.draw_text(footer, FOOTER_LEFT, FOOTER_BASELINE, FOOTER_TEXT);
        canvas.draw_text("Seite " + std::to_string(page_number), FOOTER_RIGHT, FOOTER_BASELINE,
                         FOOTER_TEXT, TextAlign::RIGHT);
    };
    if (adjust) adjust(document);
    return render_pdf(document, invoice_story(data));
}

}  // namespace kontavia::pdf
