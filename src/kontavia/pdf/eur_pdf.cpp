// The EÜR layout: title and meta line, the table of form lines, then the notes below it; the
// company line and page number are page decoration.
#include "kontavia/pdf/eur_pdf.h"

#include <vector>

#include "kontavia/core/dates.h"
#include "kontavia/core/unicode.h"
#include "kontavia/pdf/display_format.h"
#include "kontavia/pdf/document.h"

namespace kontavia {
namespace {

using namespace pdf;

// The same 18 mm reappear in the widths of COLUMNS and in the DECORATION positions, so a changed
// margin has to be carried over to both.
constexpr Padding EUR_MARGINS{mm(18), mm(18), mm(18), mm(18)};
constexpr Colour ROW_LINE = hex_colour(0xE7ECE9);
constexpr Colour RESULT_ROW = hex_colour(0xF0F4F1);

// The last three values of each style are alignment, space before and space after. EUR_META, for
// example, sets size 7.5 on a line height of 9.5 with 6 above it and nothing below.
constexpr ParagraphStyle EUR_COMPANY{FontFace::HELVETICA_BOLD, 14, 17, GREEN_DARK,
                                     TextAlign::LEFT,          0,  1};
constexpr ParagraphStyle EUR_TITLE{FontFace::HELVETICA_BOLD, 13, 16, INK, TextAlign::LEFT, 0, 2};
constexpr ParagraphStyle EUR_META{FontFace::HELVETICA, 7.5, 9.5, MUTED, TextAlign::LEFT, 6, 0};
constexpr ParagraphStyle EUR_HEADING{FontFace::HELVETICA_BOLD, 9, 11, GREEN_DARK,
                                     TextAlign::LEFT,          4, 2};
constexpr ParagraphStyle EUR_NOTE{FontFace::HELVETICA, 7.5, 9.5, INK, TextAlign::LEFT, 0, 2};

constexpr double CELL_SIZE = 8;
constexpr double CELL_LEADING = 10;
// Regular and bold cells share one size and leading, so a line of text is equally tall in every
// kind of row. Space before and after are zero, which leaves the distance between rows to
// CELL_PADDING.
constexpr ParagraphStyle cell_style(FontFace font, Colour colour, TextAlign align) {
    return ParagraphStyle{font, CELL_SIZE, CELL_LEADING, colour, align, 0, 0};
}
constexpr ParagraphStyle CELL = cell_style(FontFace::HELVETICA, INK, TextAlign::LEFT);
constexpr ParagraphStyle CELL_RIGHT = cell_style(FontFace::HELVETICA, INK, TextAlign::RIGHT);
constexpr ParagraphStyle CELL_BOLD = cell_style(FontFace::HELVETICA_BOLD, INK, TextAlign::LEFT);
constexpr ParagraphStyle CELL_BOLD_RIGHT =
    cell_style(FontFace::HELVETICA_BOLD, INK, TextAlign::RIGHT);
constexpr ParagraphStyle CELL_HEADER = cell_style(FontFace::HELVETICA_BOLD, WHITE, TextAlign::LEFT);
constexpr ParagraphStyle CELL_HEADER_RIGHT =
    cell_style(FontFace::HELVETICA_BOLD, WHITE, TextAlign::RIGHT);

// The widths add up to 14 + 14 + 116 + 30 = 174 mm, the 210 mm of an A4 page less two margins of
// 18 mm. Widening one column means narrowing another, or the table outgrows the text area.
const std::vector<double> COLUMNS{mm(14), mm(14), mm(116), mm(30)};
constexpr Padding CELL_PADDING{2.5, 3, 2.5, 3};
constexpr double ROW_LINE_WIDTH = 0.18;
constexpr double TOTAL_LINE_WIDTH = 0.55;
constexpr double RESULT_LINE_WIDTH = 0.8;

// The footer runs between the same edges as the text: 18 mm from the left and 210 - 18 = 192 mm
// for its right end. Its baseline at 10 mm is less than the 18 mm margin, which keeps it out of
// the text area.
constexpr double DECORATION_LEFT = mm(18);
constexpr double DECORATION_RIGHT = mm(192);
constexpr double FOOTER_BASELINE = mm(10);
constexpr TextStyle FOOTER_TEXT{FontFace::HELVETICA, 6.5, MUTED};
constexpr std::size_t FOOTER_COMPANY_MAX_CHARACTERS = 80;
constexpr std::string_view DEFAULT_COMPANY = "Unternehmen";

std::string money(std::int64_t cents) { return format_money(cents, MONEY_EURO_SIGN); }

// A form line without a number prints as a dash, in the table as well as in the list of open
// lines, so the column or sentence never has a gap.
std::string line_text(const std::optional<int>& line) {
    return line ? std::to_string(*line) : std::string("–");
}

// The kind decides the background and rules a row gets in table(), and in line() also whether its
// text is bold. A new kind needs a case in that switch, otherwise its rows stay without either.
enum class RowKind { HEADER, SECTION, AMOUNT, TOTAL, RESULT };

// Collects the rows top to bottom together with their kinds and turns them into a styled table at
// the end. Styling waits until then because style commands address rows by index. header() has to
// be called first and once, since table() declares row 0 the repeated header.
class LineRows {
  public:
    void header() {
        add(RowKind::HEADER,
            {Paragraph(CELL_HEADER, "Zeile"), Paragraph(CELL_HEADER, "Kz"),
             Paragraph(CELL_HEADER, "Bezeichnung"), Paragraph(CELL_HEADER_RIGHT, "Betrag")});
    }
    void section(std::string_view label) {
        add(RowKind::SECTION, {Paragraph(CELL_BOLD, ""), Paragraph(CELL_BOLD, ""),
                               Paragraph(CELL_BOLD, std::string(label)), Paragraph(CELL_BOLD, "")});
    }
    // Serves both single amounts and section totals: everything except AMOUNT is set in bold. The
    // amount comes from the line as it is; nothing is added up here.
    void line(RowKind kind, const EurLine& line) {
        const bool bold = kind != RowKind::AMOUNT;
        add(kind, {Paragraph(bold ? CELL_BOLD : CELL, line_text(line.line)),
                   Paragraph(bold ? CELL_BOLD : CELL, std::string(line.code)),
                   Paragraph(bold ? CELL_BOLD : CELL, std::string(line.label)),
                   Paragraph(bold ? CELL_BOLD_RIGHT : CELL_RIGHT, money(line.amount_cents))});
    }
    void result(std::string_view label, std::int64_t cents) {
        add(RowKind::RESULT,
            {Paragraph(CELL_BOLD, ""), Paragraph(CELL_BOLD, ""),
             Paragraph(CELL_BOLD, std::string(label)), Paragraph(CELL_BOLD_RIGHT, money(cents))});
    }

    // Callable only on an rvalue because it moves the collected rows out; the builder must not be
    // used for another table afterwards.
    Table table() && {
        Table table(COLUMNS, std::move(rows_));
        table.header_rows = 1;
        table.style.padding({}, CELL_PADDING).vertical_align({}, VerticalAlign::MIDDLE);
        // Counts over kinds_, as rows_ has already been moved into the table. The range {0, r, -1,
        // r} covers row r from the first to the last column, so backgrounds and rules span the
        // full width.
        for (int r = 0; r < static_cast<int>(kinds_.size()); ++r) {
            const CellRange row{0, r, -1, r};
            switch (kinds_[r]) {
                case RowKind::HEADER:
                    table.style.background(row, GREEN);
                    break;
                case RowKind::SECTION:
                    table.style.background(row, GREEN_SOFT);
                    break;
                case RowKind::AMOUNT:
                    table.style.line_below(row, ROW_LINE_WIDTH, ROW_LINE);
                    break;
                case RowKind::TOTAL:
                    table.style.line_above(row, TOTAL_LINE_WIDTH, INK);
                    break;
                case RowKind::RESULT:
                    table.style.background(row, RESULT_ROW)
                        .line_above(row, RESULT_LINE_WIDTH, GREEN_DARK)
                        .line_below(row, RESULT_LINE_WIDTH, GREEN_DARK);
                    break;
            }
        }
        return table;
    }

  private:
    // The only place that appends, so that rows_ and kinds_ stay equally long and kinds_[r]
    // describes rows_[r]. Adding to one of them alone would shift the styling of all later rows.
    void add(RowKind kind, std::vector<TableCell> cells) {
        rows_.push_back(std::move(cells));
        kinds_.push_back(kind);
    }
    std::vector<std::vector<TableCell>> rows_;
    std::vector<RowKind> kinds_;
};

// Goes through the statement's lines once per section, so income comes before expenses even if the
// two are mixed in the input; within a section the input order stays. Sums and result are taken
// from the statement, not recomputed from the printed rows. A section without amounts still shows
// its heading and its total.
Table lines_table(const EurStatement& statement) {
    LineRows rows;
    rows.header();
    rows.section("Betriebseinnahmen");
    for (const EurLine& line : statement.lines) {
        if (line.section == EurSection::INCOME && line.amount_cents != 0) {
            rows.line(RowKind::AMOUNT, line);
        }
    }
    rows.line(RowKind::TOTAL, statement.income_total);
    rows.section("Betriebsausgaben");
    for (const EurLine& line : statement.lines) {
        if (line.section == EurSection::EXPENSE && line.amount_cents != 0) {
            rows.line(RowKind::AMOUNT, line);
        }
    }
    rows.line(RowKind::TOTAL, statement.expense_total);
    // Zero counts as a surplus: a result of -1 cent is labelled "Verlust", 0 and 1 cent
    // "Überschuss (Gewinn)". The signed amount is passed on unchanged in either case.
    rows.result(statement.result_cents < 0 ? "Verlust" : "Überschuss (Gewinn)",
                statement.result_cents);
    return std::move(rows).table();
}

// Appends to the story, so it has to run after the table has been added. The two private figures
// are printed even when they are zero, whereas the figures below them appear only when not zero,
// and the ten-day and unassigned sections only when they have entries.
void add_notes(std::vector<Flowable>& story, const EurStatement& statement) {
    story.emplace_back(Paragraph(EUR_HEADING, "Außerhalb des Gewinns"));
    story.emplace_back(
        Paragraph(EUR_NOTE, "Kz " + std::string(statement.private_withdrawals.code) + " " +
                                std::string(statement.private_withdrawals.label) + ": " +
                                money(statement.private_withdrawals.amount_cents)));
    story.emplace_back(Paragraph(EUR_NOTE, "Kz " + std::string(statement.private_deposits.code) +
                                               " " + std::string(statement.private_deposits.label) +
                                               ": " +
                                               money(statement.private_deposits.amount_cents)));
    if (statement.entertainment_non_deductible_cents != 0) {
        story.emplace_back(
            Paragraph(EUR_NOTE, "Kz 165 Bewirtungsaufwendungen, nicht abziehbarer Teil (30 %): " +
                                    money(statement.entertainment_non_deductible_cents)));
    }
    if (statement.asset_purchases_cents != 0) {
        story.emplace_back(
            Paragraph(EUR_NOTE,
                      "Bezahlte Anschaffungen von Anlagevermögen (nicht als Ausgabe, "
                      "sondern über die AfA laut Anlagenverzeichnis): " +
                          money(statement.asset_purchases_cents)));
    }
    if (!statement.ten_day_payments.empty()) {
        story.emplace_back(Paragraph(EUR_HEADING, "Zehn-Tage-Regel (§ 11 EStG)"));
        for (const EurTenDayPayment& payment : statement.ten_day_payments) {
            story.emplace_back(Paragraph(
                EUR_NOTE, "Umsatzsteuer-Vorauszahlung vom " +
                              format_german_date(payment.entry_date) + " (" + payment.reference +
                              "), " + money(payment.amount_cents) + ": dem Jahr " +
                              std::to_string(payment.assigned_year) + " zugerechnet."));
        }
    }
    if (!statement.unassigned.empty()) {
        story.emplace_back(Paragraph(EUR_HEADING, "Nicht zugeordnete Zahlungen"));
        for (const EurUnassigned& entry : statement.unassigned) {
            story.emplace_back(Paragraph(EUR_NOTE, "Konto " + entry.account_code + " " +
                                                       entry.account_name + ": " +
                                                       money(entry.amount_cents)));
        }
    }
    // Unlike the optional sections above, this heading is written even when there are no open
    // lines.
    story.emplace_back(Paragraph(EUR_HEADING, "Nicht aus der Buchführung ausgefüllt"));
    for (const EurOpenLine& line : statement.open_lines) {
        story.emplace_back(Paragraph(EUR_NOTE, "Zeile " + line_text(line.line) + " (Kz " +
                                                   std::string(line.code) + ") " +
                                                   std::string(line.label)));
    }
}

}  // namespace

std::string generate_eur_pdf(const EurStatement& statement, std::string_view company_name,
                             std::string_view creation_date) {
    std::string company = trim_unicode(company_name);
    // A name that is empty after trimming, such as one of spaces only, falls back to the default,
    // so heading, author and footer all have a name to show.
    if (company.empty()) company = std::string(DEFAULT_COMPANY);
    const std::string year = std::to_string(statement.year);

    std::vector<Flowable> story;
    story.emplace_back(Paragraph(EUR_COMPANY, company));
    story.emplace_back(Paragraph(EUR_TITLE, "Einnahmen-Überschuss-Rechnung " + year));
    story.emplace_back(
        Paragraph(EUR_META, "Gewinnermittlung nach § 4 Abs. 3 EStG | Zeilen und Kennzahlen der " +
                                std::string(statement.form_source) + " | Erstellt am " +
                                format_german_date(creation_date)));
    story.emplace_back(Spacer{mm(3)});
    story.emplace_back(lines_table(statement));
    add_notes(story, statement);

    DocumentTemplate document;
    document.page = PageSetup{PageOrientation::PORTRAIT, EUR_MARGINS};
    document.title = "Einnahmen-Überschuss-Rechnung " + year;
    document.author = company;
    // Cut by code points rather than bytes, so an umlaut at the limit is not split in the middle
    // of its UTF-8 sequence. Only the footer is shortened, as it shares its baseline with the page
    // number; the heading is a paragraph and can wrap.
    const std::string footer =
        first_code_points(company, FOOTER_COMPANY_MAX_CHARACTERS) + " - EÜR " + year;
    // Holds `footer` by reference, which works because the string outlives the render_pdf call
    // below. If the document were ever returned or stored, the text would have to be captured by
    // value.
    document.decorate_page = [&footer](PageCanvas& canvas, int page_number) {
        canvas.draw_text(footer, DECORATION_LEFT, FOOTER_BASELINE, FOOTER_TEXT);
        canvas.draw_text("Seite " + std::to_string(page_number), DECORATION_RIGHT, FOOTER_BASELINE,
                         FOOTER_TEXT, TextAlign::RIGHT);
    };
    return render_pdf(document, story);
}

// Spells the umlaut as "UE" so that the file name stays plain ASCII.
std::string eur_pdf_filename(int year) { return "EUER-" + std::to_string(year) + ".pdf"; }

}  // namespace kontavia
