// The VAT return layout: title and meta lines, one table with a section row per part of the form
// and a row per Kennzahl, the check and the notes; the filing note and the page number are page
// decoration.
#include "kontavia/pdf/vat_return_pdf.h"

#include <vector>

#include "kontavia/core/dates.h"
#include "kontavia/core/unicode.h"
#include "kontavia/pdf/display_format.h"
#include "kontavia/pdf/document.h"

namespace kontavia {
namespace {

using namespace pdf;

constexpr Padding PAGE_MARGINS{mm(18), mm(18), mm(20), mm(18)};
constexpr Colour ROW_LINE = hex_colour(0xE7ECE9);
constexpr Colour RULE = hex_colour(0xCBD5CF);

constexpr ParagraphStyle TITLE{FontFace::HELVETICA_BOLD, 15, 18, GREEN_DARK, TextAlign::LEFT, 0, 2};
constexpr ParagraphStyle META{FontFace::HELVETICA, 8, 10, MUTED, TextAlign::LEFT, 0, 1};
constexpr ParagraphStyle NOTE{FontFace::HELVETICA, 7.5, 9.5, INK, TextAlign::LEFT, 3, 0};
// The cell and header styles share the sizes 7.5 and 9.2, so that regular, bold and right-aligned
// cells of one row stay level.
constexpr ParagraphStyle CELL{FontFace::HELVETICA, 7.5, 9.2, INK, TextAlign::LEFT, 0, 0};
constexpr ParagraphStyle CELL_RIGHT{FontFace::HELVETICA, 7.5, 9.2, INK, TextAlign::RIGHT, 0, 0};
constexpr ParagraphStyle CELL_BOLD{FontFace::HELVETICA_BOLD, 7.5, 9.2, INK, TextAlign::LEFT, 0, 0};
constexpr ParagraphStyle CELL_BOLD_RIGHT{FontFace::HELVETICA_BOLD, 7.5, 9.2, INK,
                                         TextAlign::RIGHT, 0, 0};
constexpr ParagraphStyle HEADER{FontFace::HELVETICA_BOLD, 7.5, 9.2, WHITE, TextAlign::LEFT, 0, 0};
constexpr ParagraphStyle HEADER_RIGHT{FontFace::HELVETICA_BOLD, 7.5, 9.2, WHITE, TextAlign::RIGHT,
                                      0, 0};

// Label, Kz of the base, base in whole euros, Kz of the tax, tax.
const std::vector<double> COLUMNS{mm(92), mm(12), mm(28), mm(12), mm(30)};
constexpr Padding CELL_PADDING{2.2, 3, 2.2, 3};
constexpr double ROW_LINE_WIDTH = 0.2;
// Drawn under the header row and again above the result row.
constexpr double HEADER_LINE_WIDTH = 0.7;
constexpr double RULE_WIDTH = 0.8;

constexpr double DECORATION_LEFT = mm(18);
// The 210 mm width of A4 less 18 mm. From 18 to 192 mm is 174 mm, the sum of COLUMNS (92 + 12 + 28
// + 12 + 30), so a change to the column widths or side margins has to be carried over here.
constexpr double DECORATION_RIGHT = mm(192);
constexpr double RULE_Y = mm(13);
constexpr double FOOTER_BASELINE = mm(8);
constexpr TextStyle FOOTER_TEXT{FontFace::HELVETICA, 6.5, MUTED};

constexpr std::string_view DEFAULT_COMPANY = "Unternehmen";
constexpr std::string_view FILING_NOTE =
    "Kontavia übermittelt nicht elektronisch: die Werte bitte in Mein ELSTER übertragen.";

// Whole euros as the form takes them: thousands points, no cents ("1.234 €").
std::string euros(std::int64_t whole_euros) {
    // format_money takes cents, hence the factor 100: 1234 becomes 123400. The cents are therefore
    // zero and the ",00" can be cut without losing value, while the euro sign behind it stays.
    std::string text = format_money(whole_euros * 100, MONEY_EURO_SIGN);
    const std::size_t cents = text.rfind(",00");
    if (cents != std::string::npos) text.erase(cents, 3);
    return text;
}

std::string money(std::int64_t cents) { return format_money(cents, MONEY_EURO_SIGN); }

// Builds the rows first and styles them afterwards. Section and result rows can only be addressed
// by index, so the loop notes their positions for the style calls at the end. Fields keep the
// order they arrive in.
Table figures_table(const VatReturn& figures) {
    std::vector<std::vector<TableCell>> rows;
    std::vector<int> section_rows;
    std::vector<int> result_rows;
    rows.push_back({Paragraph(HEADER, "Zeile des Formulars"), Paragraph(HEADER, "Kz"),
                    Paragraph(HEADER_RIGHT, "Bemessungsgrundlage"), Paragraph(HEADER, "Kz"),
                    Paragraph(HEADER_RIGHT, "Steuer")});
    // Starts empty, so the first field with a non-empty section opens a heading. Only a change
    // from the previous field is noticed: fields of one section must be adjacent, or its heading
    // is printed again.
    std::string_view section;
    for (const VatField& field : figures.fields) {
        if (field.section != section) {
            section = field.section;
            // Taken before the push, the size is the index of the row about to be added. The
            // header is row 0, so a first heading gets index 1.
            section_rows.push_back(static_cast<int>(rows.size()));
            // A single cell is enough here, because the span set below stretches it over all five
            // columns.
            rows.push_back({Paragraph(CELL_BOLD, std::string(section))});
        }
        const bool result = field.tax_code == "83";
        if (result) result_rows.push_back(static_cast<int>(rows.size()));
        // An amount that is not set leaves its cell blank, which keeps it distinct from a zero,
        // printed as an amount. The base goes through euros() without cents, the tax through
        // money() with them.
        rows.push_back({Paragraph(result ? CELL_BOLD : CELL, std::string(field.label)),
                        Paragraph(CELL, std::string(field.base_code)),
                        Paragraph(CELL_RIGHT, field.base_euros ? euros(*field.base_euros) : ""),
                        Paragraph(CELL, std::string(field.tax_code)),
                        Paragraph(result ? CELL_BOLD_RIGHT : CELL_RIGHT,
                                  field.tax_cents ? money(*field.tax_cents) : "")});
    }
    Table table(COLUMNS, std::move(rows));
    table.header_rows = 1;
    TableStyle& style = table.style;
    style.padding({}, CELL_PADDING).vertical_align({}, VerticalAlign::MIDDLE);
    // Ranges read first column, first row, last column, last row, with -1 for the last one; {0, 0,
    // -1, 0} is the whole header row.
    style.background({0, 0, -1, 0}, GREEN).line_below({0, 0, -1, 0}, HEADER_LINE_WIDTH, GREEN_DARK);
    // Begins at row 1, which leaves the header its own thicker line.
    style.line_below({0, 1, -1, -1}, ROW_LINE_WIDTH, ROW_LINE);
    for (int r : section_rows) style.span({0, r, -1, r}).background({0, r, -1, r}, GREEN_SOFT);
    for (int r : result_rows) style.line_above({0, r, -1, r}, HEADER_LINE_WIDTH, GREEN_DARK);
    return table;
}

}  // namespace

std::string generate_vat_return_pdf(const VatReturn& figures, const VatReturnPdfProfile& profile,
                                    std::string_view creation_date) {
    // Trimming comes before the test, so a name of nothing but white space also falls back to the
    // default. The result serves both the meta line and the document's author.
    std::string company = trim_unicode(profile.company_name);
    if (company.empty()) company = std::string(DEFAULT_COMPANY);
    const std::string title = "Umsatzsteuer-Voranmeldung " + vat_period_title(figures.period);

    std::vector<Flowable> story;
    story.emplace_back(Paragraph(TITLE, title));
    std::string meta = company;
    if (!profile.tax_number.empty()) meta += " | Steuernummer " + profile.tax_number;
    // The period bounds are date values and pass through the ISO text that format_german_date
    // reads; creation_date already arrives in that form.
    meta += " | Zeitraum " + format_german_date(format_iso_date(figures.period.from)) + " – " +
            format_german_date(format_iso_date(figures.period.to)) + " | Erstellt am " +
            format_german_date(creation_date);
    story.emplace_back(Paragraph(META, meta));
    story.emplace_back(Paragraph(
        META, figures.basis == VatBasis::CASH
                  ? "Besteuerung nach vereinnahmten Entgelten (Ist-Versteuerung, § 20 UStG)"
                  : "Besteuerung nach vereinbarten Entgelten (Soll-Versteuerung)"));
    if (figures.permanent_extension) {
        story.emplace_back(Paragraph(META, "Dauerfristverlängerung"));
    }
    story.emplace_back(Spacer{mm(3)});
    story.emplace_back(figures_table(figures));
    story.emplace_back(Spacer{mm(3)});
    // The three amounts are printed as they stand in figures.check. Nothing is recalculated here,
    // and a difference other than zero does not stop the PDF.
    story.emplace_back(Paragraph(
        NOTE, "Abgleich: gebuchte Umsatzsteuer " + money(figures.check.booked_output_tax_cents) +
                  ", aus den Bemessungsgrundlagen berechnet " +
                  money(figures.check.computed_output_tax_cents) + ", Differenz " +
                  money(figures.check.difference_cents) + "."));
    for (const std::string& note : figures.notes) story.emplace_back(Paragraph(NOTE, note));

    DocumentTemplate document;
    document.page = PageSetup{PageOrientation::PORTRAIT, PAGE_MARGINS};
    document.title = title;
    document.author = company;
    // Captures nothing and uses only constants of this namespace, so the stored callback does not
    // depend on the locals of this function.
    document.decorate_page = [](PageCanvas& canvas, int page_number) {
        canvas.draw_line(DECORATION_LEFT, RULE_Y, DECORATION_RIGHT, RULE_Y, RULE_WIDTH, RULE);
        canvas.draw_text(FILING_NOTE, DECORATION_LEFT, FOOTER_BASELINE, FOOTER_TEXT);
        // Right-aligned at the end of the rule, so that longer page numbers grow to the left.
        canvas.draw_text("Seite " + std::to_string(page_number), DECORATION_RIGHT,
                         FOOTER_BASELINE, FOOTER_TEXT, TextAlign::RIGHT);
    };
    return render_pdf(document, story);
}

// The label goes into the name unchanged, so it must hold only characters that a file name allows.
std::string vat_return_pdf_filename(const VatPeriod& period) {
    return "UStVA-" + period.label + ".pdf";
}

}  // namespace kontavia
