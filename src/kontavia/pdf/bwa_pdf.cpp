// The BWA layout: letterhead table (logo or badge, company name), title and meta line, and the
// report table with its repeated header row; the note, disclaimer, company line and page number
// are page decoration.
#include "kontavia/pdf/bwa_pdf.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "kontavia/core/dates.h"
#include "kontavia/core/unicode.h"
#include "kontavia/pdf/display_format.h"
#include "kontavia/pdf/document.h"

namespace kontavia {
namespace {

using namespace pdf;

// The note and the disclaimer stand above the footer rule, on baselines 16 and 13 mm above the
// bottom edge; the bottom margin keeps the flowing content clear of them, so that a table that
// fills a page ends above the note instead of running through it.
constexpr Padding BWA_MARGINS{mm(10), mm(10), mm(17), mm(10)};

constexpr Colour RULE = hex_colour(0xCBD5CF);
constexpr Colour ROW_LINE = hex_colour(0xE7ECE9);
constexpr Colour TOTAL_COLUMN = hex_colour(0xF5F8F6);
constexpr Colour RESULT_ROW = hex_colour(0xF0F4F1);

constexpr ParagraphStyle BWA_COMPANY{FontFace::HELVETICA_BOLD, 16, 18, GREEN_DARK,
                                     TextAlign::LEFT,          0,  1};
constexpr ParagraphStyle BWA_BADGE{FontFace::HELVETICA_BOLD, 12, 14, WHITE,
                                   TextAlign::CENTRE,        0,  0};
constexpr ParagraphStyle BWA_TITLE{FontFace::HELVETICA_BOLD, 14, 17, INK, TextAlign::LEFT, 0, 2};
constexpr ParagraphStyle BWA_META{FontFace::HELVETICA, 7, 9, MUTED, TextAlign::LEFT, 6, 0};

// A month column of 15.2 mm is about 43.1 points wide and keeps about 37.1 after its side padding
// of 3 each. A larger size leaves less room for long amounts.
constexpr double CELL_SIZE = 5.8;
constexpr double CELL_LEADING = 7.2;
// Shared by all cells of the report table, so that they differ only in font, colour and alignment.
// Without extra spacing, a one-line row is 7.2 + 2.4 + 2.4 = 12 points tall.
constexpr ParagraphStyle cell_style(FontFace font, Colour colour, TextAlign align) {
    return ParagraphStyle{font, CELL_SIZE, CELL_LEADING, colour, align, 0, 0};
}
constexpr ParagraphStyle BWA_CELL = cell_style(FontFace::HELVETICA, INK, TextAlign::LEFT);
constexpr ParagraphStyle BWA_CELL_RIGHT = cell_style(FontFace::HELVETICA, INK, TextAlign::RIGHT);
constexpr ParagraphStyle BWA_CELL_BOLD = cell_style(FontFace::HELVETICA_BOLD, INK, TextAlign::LEFT);
constexpr ParagraphStyle BWA_CELL_BOLD_RIGHT =
    cell_style(FontFace::HELVETICA_BOLD, INK, TextAlign::RIGHT);
constexpr ParagraphStyle BWA_CELL_HEADER =
    cell_style(FontFace::HELVETICA_BOLD, WHITE, TextAlign::LEFT);
constexpr ParagraphStyle BWA_CELL_HEADER_RIGHT =
    cell_style(FontFace::HELVETICA_BOLD, WHITE, TextAlign::RIGHT);

// Letterhead: logo or badge beside the company name.
const std::vector<double> LETTERHEAD_COLUMNS{mm(30), mm(247)};
// The limits stay below the 30 mm letterhead column, leaving a gap of at least 6 mm between the
// logo and the company name.
constexpr double LOGO_MAX_WIDTH = mm(24);
constexpr double LOGO_MAX_HEIGHT = mm(16);
constexpr double BADGE_FRAME_WIDTH = 0.5;

// Report table: label, twelve months, year total.
constexpr double LABEL_COLUMN = mm(58);
// The columns add up to 58 + 12 * 15.2 + 20.6 = 261 mm, which is 16 mm less than the letterhead's
// 277 mm. Widening the months by 1 mm costs 12 mm of that reserve.
constexpr double MONTH_COLUMN = mm(15.2);
constexpr double TOTAL_COLUMN_WIDTH = mm(20.6);
constexpr Padding CELL_PADDING{2.4, 3, 2.4, 3};
constexpr double SECTION_PADDING_TOP = 4;
constexpr double SECTION_PADDING_BOTTOM = 3;
constexpr double HEADER_LINE_WIDTH = 0.7;
constexpr double ROW_LINE_WIDTH = 0.18;
constexpr double SECTION_LINE_WIDTH = 0.55;
constexpr double TOTAL_LINE_WIDTH = 0.55;
constexpr double RESULT_LINE_WIDTH = 0.8;

// Page decoration, measured from the lower-left corner.
constexpr double DECORATION_LEFT = mm(10);
// Together with the left edge this gives a rule of 277 mm, as wide as the two letterhead columns.
constexpr double DECORATION_RIGHT = mm(287);
constexpr double RULE_Y = mm(10);
constexpr double RULE_WIDTH = 1;
constexpr double NOTE_BASELINE = mm(16);
constexpr double DISCLAIMER_BASELINE = mm(13);
// Lies below the rule at 10 mm, while the note and disclaimer lie above it. All of them must stay
// inside the bottom margin of 17 mm.
constexpr double FOOTER_BASELINE = mm(6.5);
constexpr TextStyle NOTE_TEXT{FontFace::HELVETICA, 5.6, MUTED};
constexpr TextStyle FOOTER_TEXT{FontFace::HELVETICA, 6.5, MUTED};
// The company name in the footer is cut to this many characters, so that even a name of the
// widest letters ends well before the page number.
constexpr std::size_t FOOTER_COMPANY_MAX_CHARACTERS = 100;

constexpr std::string_view DEFAULT_COMPANY = "Unternehmen";
constexpr std::string_view DISCLAIMER =
    "Diese automatisch erzeugte BWA ist eine betriebswirtschaftliche Arbeitsgrundlage und ersetzt "
    "keine steuerliche Prüfung oder einen Jahresabschluss.";

std::string money(std::int64_t cents) { return format_money(cents, MONEY_EURO_SIGN); }

// A name of nothing but white space counts as missing. The result is used for the letterhead, the
// author and the footer, so they agree.
std::string company_text(const BwaPdfProfile& profile) {
    std::string company = trim_unicode(profile.company_name);
    return company.empty() ? std::string(DEFAULT_COMPANY) : company;
}

// Scales the logo by the tighter of the two limits and so keeps its proportions. 480 x 160 pixels
// are limited by the width and become 24 x 8 mm; a logo of 48 x 16 pixels is enlarged to the same
// size. `logo` must not be null.
TableCell logo_cell(const std::shared_ptr<const RasterImage>& logo) {
    const double scale =
        std::min(LOGO_MAX_WIDTH / logo->pixel_width(), LOGO_MAX_HEIGHT / logo->pixel_height());
    return Image{logo, logo->pixel_width() * scale, logo->pixel_height() * scale, TextAlign::LEFT};
}

Table letterhead(const std::string& company, const std::shared_ptr<const RasterImage>& logo) {
    TableCell mark = logo ? logo_cell(logo) : TableCell(Paragraph(BWA_BADGE, "BWA"));
    TableCell name(std::vector<Flowable>{Paragraph(BWA_COMPANY, company),
                                         Paragraph(BWA_META, "Finanzübersicht")});
    Table table(LETTERHEAD_COLUMNS, {{std::move(mark), std::move(name)}});
    table.style.padding({}, Padding{}).vertical_align({}, VerticalAlign::MIDDLE);
    // Only the badge needs the green box behind its white text; a logo is left on the plain page.
    if (!logo) {
        table.style.background({0, 0, 0, 0}, GREEN)
            .box({0, 0, 0, 0}, BADGE_FRAME_WIDTH, GREEN_DARK);
    }
    return table;
}

// Decides the look of a row in style_row; in amounts, every kind but AMOUNT also makes the text
// bold.
enum class RowKind { HEADER, SECTION, AMOUNT, TOTAL, RESULT };

// The report table's rows and, for each, what kind of row it is, so that the styling can be
// applied row by row.
class ReportRows {
  public:
    // Keeps a reference, so the report must outlive this object.
    explicit ReportRows(const BwaReport& report) : report_(report) {}

    // Must be called before the other row methods, because table() declares the first row to be
    // the header.
    void header() {
        std::vector<TableCell> cells{Paragraph(BWA_CELL_HEADER, "Umsätze und Kosten")};
        for (std::string_view month : MONTH_LABELS) {
            cells.emplace_back(Paragraph(BWA_CELL_HEADER_RIGHT, std::string(month)));
        }
        cells.emplace_back(Paragraph(BWA_CELL_HEADER_RIGHT, "Gesamt"));
        add(RowKind::HEADER, std::move(cells));
    }

    // Adds a single cell; the span set in style_row stretches it across the remaining columns.
    void section(std::string_view label) {
        add(RowKind::SECTION, {Paragraph(BWA_CELL_BOLD, std::string(label))});
    }

    // Looks up the monthly values and the annual total by the same `key`. The total comes from the
    // report and is not summed from the printed cells. The values of report_.line plus label and
    // total have to match the column list in table().
    void amounts(RowKind kind, std::string_view label, std::string_view key) {
        const bool bold = kind != RowKind::AMOUNT;
        std::vector<TableCell> cells{
            Paragraph(bold ? BWA_CELL_BOLD : BWA_CELL, std::string(label))};
        const ParagraphStyle& amount_style = bold ? BWA_CELL_BOLD_RIGHT : BWA_CELL_RIGHT;
        for (std::int64_t cents : report_.line(key)) {
            cells.emplace_back(Paragraph(amount_style, money(cents)));
        }
        cells.emplace_back(Paragraph(amount_style, money(report_.annual_total(key))));
        add(kind, std::move(cells));
    }

    // Callable only on an rvalue because it moves the rows out: add all rows first, then call it
    // once.
    Table table() && {
        Table table({LABEL_COLUMN, MONTH_COLUMN, MONTH_COLUMN, MONTH_COLUMN, MONTH_COLUMN,
                     MONTH_COLUMN, MONTH_COLUMN, MONTH_COLUMN, MONTH_COLUMN, MONTH_COLUMN,
                     MONTH_COLUMN, MONTH_COLUMN, MONTH_COLUMN, TOTAL_COLUMN_WIDTH},
                    std::move(rows_));
        table.header_rows = 1;
        TableStyle& style = table.style;
        // Settings for the whole table come first, so that style_row can then change the padding
        // of section rows.
        style.padding({}, CELL_PADDING).vertical_align({}, VerticalAlign::MIDDLE);
        for (int r = 0; r < static_cast<int>(kinds_.size()); ++r) style_row(style, r, kinds_[r]);
        return table;
    }

  private:
    // The only place that appends to either vector, which keeps kinds_[r] the kind of rows_[r].
    void add(RowKind kind, std::vector<TableCell> cells) {
        rows_.push_back(std::move(cells));
        kinds_.push_back(kind);
    }

    static void style_row(TableStyle& style, int r, RowKind kind) {
        // Ranges are given as first column, first row, last column, last row, with -1 for the last
        // column. This one covers the whole row, the next only its annual total.
        const CellRange row{0, r, -1, r};
        const CellRange total_cell{-1, r, -1, r};
        switch (kind) {
            case RowKind::HEADER:
                style.background(row, GREEN).line_below(row, HEADER_LINE_WIDTH, GREEN_DARK);
                break;
            case RowKind::SECTION:
                // The padding change sets only top and bottom; the sides keep the 3 points of the
                // other cells. A one-line section row is thus 4 + 7.2 + 3 = 14.2 points tall.
                style.span(row)
                    .background(row, GREEN_SOFT)
                    .padding(row,
                             PaddingChange{SECTION_PADDING_TOP, {}, SECTION_PADDING_BOTTOM, {}})
                    .line_below(row, SECTION_LINE_WIDTH, GREEN);
                break;
            case RowKind::AMOUNT:
                // Only the annual total is tinted, so that the shaded cells of successive rows
                // form a column.
                style.background(total_cell, TOTAL_COLUMN)
                    .line_below(row, ROW_LINE_WIDTH, ROW_LINE);
                break;
            case RowKind::TOTAL:
                style.background(total_cell, TOTAL_COLUMN)
                    .line_above(row, TOTAL_LINE_WIDTH, INK)
                    .line_below(row, ROW_LINE_WIDTH, ROW_LINE);
                break;
            case RowKind::RESULT:
                // Results are tinted across the full width and ruled on both sides, which sets
                // them apart from totals.
                style.background(row, RESULT_ROW)
                    .line_above(row, RESULT_LINE_WIDTH, GREEN_DARK)
                    .line_below(row, RESULT_LINE_WIDTH, GREEN_DARK);
                break;
        }
    }

    const BwaReport& report_;
    std::vector<std::vector<TableCell>> rows_;
    std::vector<RowKind> kinds_;
};

// Builds the rows in printing order: header, then each section with its lines and total, and last
// the period result.
Table report_table(const BwaReport& report) {
    ReportRows rows(report);
    rows.header();
    for (const BwaSection& section : BWA_SECTIONS) {
        rows.section(section.label);
        for (const BwaLine& line : section.lines) {
            rows.amounts(RowKind::AMOUNT, line.label, line.key);
        }
        rows.amounts(RowKind::TOTAL, section.total_label, section.total_key);
        // The EBIT row depends on this key: it follows the total of the section whose total is
        // "cost_total", and any later sections come between it and the period result. If that key
        // changes in BWA_SECTIONS, the row disappears without an error.
        if (section.total_key == "cost_total") {
            rows.amounts(RowKind::RESULT, BWA_EBIT.label, BWA_EBIT.key);
        }
    }
    rows.amounts(RowKind::RESULT, BWA_PERIOD_RESULT.label, BWA_PERIOD_RESULT.key);
    return std::move(rows).table();
}

}  // namespace

// Collects the content in reading order, sets up the page and its decoration, and renders both in
// one go.
std::string generate_bwa_pdf(const BwaReport& report, const BwaPdfProfile& profile,
                             std::string_view creation_date) {
    const std::string company = company_text(profile);
    const std::string year = std::to_string(report.year);
    // A null pointer makes letterhead print the badge, so a profile without a logo needs no
    // further handling.
    const std::shared_ptr<const RasterImage> logo =
        profile.logo_content.empty() ? nullptr : RasterImage::decode(profile.logo_content);

    std::vector<Flowable> story;
    story.emplace_back(letterhead(company, logo));
    story.emplace_back(Spacer{mm(4)});
    story.emplace_back(Paragraph(BWA_TITLE, "Betriebswirtschaftliche Auswertung (BWA)"));
    story.emplace_back(Paragraph(BWA_META, "Geschäftsjahr " + year + " | Erstellt am " +
                                               format_german_date(creation_date) +
                                               " | Werte in EUR"));
    story.emplace_back(Spacer{mm(3)});
    story.emplace_back(report_table(report));

    DocumentTemplate document;
    document.page = PageSetup{PageOrientation::LANDSCAPE, BWA_MARGINS};
    document.title = "Betriebswirtschaftliche Auswertung " + year;
    document.author = company;
    // Only the company name is cut, before the suffix is added, so the year is kept. Counting code
    // points instead of bytes keeps a UTF-8 umlaut from being cut in half.
    const std::string footer =
        first_code_points(company, FOOTER_COMPANY_MAX_CHARACTERS) + " - BWA " + year;
    // Captures `footer` by reference; this holds because render_pdf is called below, while the
    // string still exists.
    document.decorate_page = [&footer](PageCanvas& canvas, int page_number) {
        canvas.draw_line(DECORATION_LEFT, RULE_Y, DECORATION_RIGHT, RULE_Y, RULE_WIDTH, RULE);
        canvas.draw_text(BWA_NOTE, DECORATION_LEFT, NOTE_BASELINE, NOTE_TEXT);
        canvas.draw_text(DISCLAIMER, DECORATION_LEFT, DISCLAIMER_BASELINE, NOTE_TEXT);
        canvas.draw_text(footer, DECORATION_LEFT, FOOTER_BASELINE, FOOTER_TEXT);
        // Anchored at the right edge, so longer page numbers grow to the left and stay within the
        // rule.
        canvas.draw_text("Seite " + std::to_string(page_number), DECORATION_RIGHT, FOOTER_BASELINE,
                         FOOTER_TEXT, TextAlign::RIGHT);
    };
    return render_pdf(document, story);
}

std::string bwa_pdf_filename(int year) { return "BWA-" + std::to_string(year) + ".pdf"; }

}  // namespace kontavia
