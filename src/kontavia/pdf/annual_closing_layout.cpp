// The annual closing layout on A4 landscape: title and meta lines, status table, key figure
// table, profit and loss table and review notes; after a page break the balance list. Data
// tables repeat their header row on every page they continue on; every page carries a rule and a
// footer with the page number.
#include "kontavia/pdf/annual_closing_layout.h"

#include <string>
#include <string_view>
#include <vector>

#include "kontavia/core/dates.h"
#include "kontavia/core/unicode.h"
#include "kontavia/pdf/display_format.h"
#include "kontavia/pdf/document.h"

namespace kontavia {

using namespace pdf;

namespace {

// The side margins of 14 mm leave 297 - 28 = 269 mm of the landscape width, the limit for the
// column sums below.
constexpr Padding CLOSING_MARGINS{mm(15), mm(14), mm(16), mm(14)};
constexpr Colour WARNING_BROWN = hex_colour(0x704C17);

constexpr ParagraphStyle CLOSING_TITLE{FontFace::HELVETICA_BOLD, 19, 23, GREEN_DARK,
                                       TextAlign::LEFT,          0,  3};
constexpr ParagraphStyle CLOSING_HEADING{FontFace::HELVETICA_BOLD, 12,    15,   GREEN_DARK,
                                         TextAlign::LEFT,          mm(3), mm(3)};
constexpr ParagraphStyle CLOSING_META{FontFace::HELVETICA, 8, 11, MUTED, TextAlign::LEFT, 6, 0};
constexpr ParagraphStyle CLOSING_WARNING{FontFace::HELVETICA, 8, 11, WARNING_BROWN,
                                         TextAlign::LEFT,     6, 0};
// Data cells use a 9 pt line height, tighter than the 12 pt of the header cells made by
// plain_cell(), which keeps long account lists compact.
constexpr ParagraphStyle CLOSING_CELL{FontFace::HELVETICA, 7, 9, INK, TextAlign::LEFT, 0, 0};
constexpr ParagraphStyle CLOSING_CELL_RIGHT{FontFace::HELVETICA, 7, 9, INK, TextAlign::RIGHT, 0, 0};

// Plain table cells keep the 12 pt line height of the engine's plain cells.
constexpr double PLAIN_CELL_LEADING = 12;
// Sets the text size of the status table as well as the key figure table.
constexpr double SUMMARY_FONT_SIZE = 8;
constexpr double DATA_HEADER_FONT_SIZE = 7;
// Also used for the grid of the key figure table, so a change shows in both.
constexpr double STATUS_GRID_WIDTH = 0.4;
constexpr double STATUS_PADDING = 6;
constexpr double SUMMARY_VERTICAL_PADDING = 7;
constexpr double SUMMARY_HORIZONTAL_PADDING = 6;
constexpr double DATA_GRID_WIDTH = 0.35;
// Applied on all four sides. A 20 mm account column is about 56.7 pt wide and keeps about 48.7 pt
// for its text.
constexpr double DATA_PADDING = 4;

// The widths add up to 186 mm, for two pairs of label and value per row.
const std::vector<double> STATUS_COLUMNS{mm(30), mm(75), mm(26), mm(55)};
const std::vector<double> SUMMARY_COLUMNS{mm(46), mm(46), mm(46), mm(46), mm(46)};
// Six widths, 232 mm in total, in the order of the headers in profit_loss_table(). A column added
// there needs a width here.
const std::vector<double> PROFIT_LOSS_COLUMNS{mm(20), mm(78), mm(28), mm(34), mm(34), mm(38)};
// Six widths, 251 mm in total, matching the headers in balance_table(). That leaves 18 mm of the
// 269 mm usable width.
const std::vector<double> BALANCE_COLUMNS{mm(20), mm(72), mm(45), mm(36), mm(36), mm(42)};

// Measured from the lower page edge, as the text baseline at 7 mm lies below the rule. Both stay
// inside the bottom margin, so the tables do not run into the footer.
constexpr double FOOTER_RULE_Y = mm(11);
constexpr double FOOTER_LEFT = mm(14);
// The page width of 297 mm less the 14 mm margin; it holds for A4 landscape and has to change with
// the page format or the side margins.
constexpr double FOOTER_RIGHT = mm(283);
constexpr double FOOTER_RULE_WIDTH = 1;
constexpr double FOOTER_BASELINE = mm(7);
constexpr TextStyle FOOTER_TEXT{FontFace::HELVETICA, 7, MUTED};

// The fixed wording in these layouts is plain ASCII, with umlauts and the paragraph sign spelled
// out.
constexpr std::string_view FINALIZED_LEGAL_NOTE =
    "Rechtsgrundlagen des Aufstellungsrahmens: Paragraphen 242, 243 und 246 HGB. Der systeminterne "
    "Abschluss und die Periodensperre ersetzen keine Inventur, Bewertung, Abschlussbuchung, "
    "steuerliche Beratung oder rechtliche Feststellung des Jahresabschlusses.";
constexpr std::string_view DRAFT_NOTE =
    "Dieser automatisch erzeugte Entwurf ersetzt keine Inventur, Bewertung, Abschlussbuchung, "
    "steuerliche Beratung oder Feststellung des Jahresabschlusses.";

// The fixed texts that differ between a finalized closing and a draft.
struct VariantTexts {
    // Serves as page title, as part of the document title and footer, and as the start of the file
    // name, so it must stay free of characters a file name cannot hold.
    std::string_view document_label;
    std::string_view status_label;
    std::string_view profit_loss_heading;
    std::string_view notes_heading;
    std::string_view closing_note;
    // Followed in the footer by " | Seite " and the page number.
    std::string_view footer_status;
};

// Filled by position, and all members have the same type: two swapped texts would compile without
// a warning. Keep the order of the struct.
constexpr VariantTexts FINALIZED_TEXTS{
    "Jahresabschluss",
    "SYSTEMINTERN ABGESCHLOSSEN - Zeitraum gesperrt",
    "Gewinn- und Verlustrechnung",
    "Pruef- und Dokumentationshinweise",
    FINALIZED_LEGAL_NOTE,
    "Systemintern abgeschlossen - nicht automatisch festgestellt"};
constexpr VariantTexts DRAFT_TEXTS{"Jahresabschlussentwurf",
                                   "ENTWURF - nicht festgestellt",
                                   "Vorlaeufige Gewinn- und Verlustrechnung",
                                   "Offene Abschlussarbeiten",
                                   DRAFT_NOTE,
                                   "Entwurf - nicht festgestellt"};

// The one place where the variant is chosen, so title, status, footer and file name agree. The
// reference points to a constant with static lifetime and may be kept.
const VariantTexts& variant_texts(const AnnualClosing& closing) {
    return closing.is_finalized() ? FINALIZED_TEXTS : DRAFT_TEXTS;
}

// Trimmed before the test, so a name made of blanks also falls back to "Unternehmen". The result
// is used in the meta lines, the footer and the document's author field.
std::string company_name(const ClosingProfile& profile) {
    std::string name = trim_unicode(profile.company_name);
    return name.empty() ? std::string("Unternehmen") : name;
}

// Contact name, address and VAT id of the profile, the empty ones left out.
std::string profile_line(const ClosingProfile& profile) {
    // Joined in two stages so that a missing part leaves no stray separator: street "Ring", number
    // "5", no postal code and city "Ulm" give "Ring 5, Ulm".
    const std::string address =
        join_non_empty({join_non_empty({profile.street, profile.house_number}, " "),
                        join_non_empty({profile.postal_code, profile.city}, " ")},
                       ", ");
    return join_non_empty(
        {contact_name(profile.first_name, profile.last_name), address, profile.vat_id}, " | ");
}

// The line height stays at 12 pt whatever the size, and the cell gets no extra space around its
// paragraph; the distance to the grid comes from the table's padding.
ParagraphStyle plain_cell(FontFace font, double size, Colour colour, TextAlign align) {
    return ParagraphStyle{font, size, PLAIN_CELL_LEADING, colour, align, 0, 0};
}

// Two rows of label, value, label, value, all in the same bold style. The period is the calendar
// year of the closing: 2024 gives "01.01.2024 bis 31.12.2024".
Table status_table(const AnnualClosing& closing) {
    const auto cell = [](std::string text) {
        return TableCell(Paragraph(
            plain_cell(FontFace::HELVETICA_BOLD, SUMMARY_FONT_SIZE, GREEN_DARK, TextAlign::LEFT),
            std::move(text)));
    };
    const std::string year = std::to_string(closing.year);
    Table table(STATUS_COLUMNS,
                {{cell("Dokumentstatus"), cell(std::string(variant_texts(closing).status_label)),
                  cell("Zeitraum"), cell("01.01." + year + " bis 31.12." + year)},
                 {cell("Buchungen"), cell(std::to_string(closing.entry_count)), cell("Belege"),
                  cell(std::to_string(closing.invoice_count))}});
    table.style.background({}, GREEN_SOFT)
        .grid({}, STATUS_GRID_WIDTH, LINE)
        .padding({}, Padding{STATUS_PADDING, STATUS_PADDING, STATUS_PADDING, STATUS_PADDING});
    return table;
}

// Headers and values are matched by position alone, so a figure that is added or moved must change
// in both rows and in SUMMARY_COLUMNS.
Table summary_table(const AnnualClosing& closing) {
    const auto head = [](const char* text) {
        return TableCell(Paragraph(
            plain_cell(FontFace::HELVETICA_BOLD, SUMMARY_FONT_SIZE, WHITE, TextAlign::LEFT), text));
    };
    const auto value = [](std::int64_t cents) {
        return TableCell(Paragraph(
            plain_cell(FontFace::HELVETICA_BOLD, SUMMARY_FONT_SIZE, INK, TextAlign::RIGHT),
            format_money(cents)));
    };
    Table table(SUMMARY_COLUMNS, {{head("Erloese"), head("Aufwendungen"), head("Ergebnis"),
                                   head("Summe Soll"), head("Summe Haben")},
                                  {value(closing.revenue_cents), value(closing.expense_cents),
                                   value(closing.result_cents), value(closing.total_debit_cents),
                                   value(closing.total_credit_cents)}});
    // A range reads first column, first row, last column, last row, with -1 for the last one. Row
    // 0 must stay dark because its text is white.
    table.style.background({0, 0, -1, 0}, GREEN)
        .background({0, 1, -1, 1}, WHITE)
        .grid({}, STATUS_GRID_WIDTH, LINE)
        .padding({}, Padding{SUMMARY_VERTICAL_PADDING, SUMMARY_HORIZONTAL_PADDING,
                             SUMMARY_VERTICAL_PADDING, SUMMARY_HORIZONTAL_PADDING});
    return table;
}

// A data table: a green header row repeated on continuation pages, then the rows alternating
// white and soft green; with no rows, one row with `placeholder` in its first cell and the other
// cells empty.
Table data_table(const std::vector<double>& columns, const std::vector<const char*>& headers,
                 std::vector<std::vector<TableCell>> rows, const char* placeholder) {
    const bool empty = rows.empty();
    // Has to happen before the header row is inserted, after which `rows` would never be empty.
    if (empty) rows.push_back({Paragraph(CLOSING_CELL, placeholder)});
    std::vector<TableCell> header_row;
    for (const char* header : headers) {
        header_row.emplace_back(Paragraph(
            plain_cell(FontFace::HELVETICA_BOLD, DATA_HEADER_FONT_SIZE, WHITE, TextAlign::LEFT),
            header));
    }
    // Puts the header at index 0, which the repeated header row and the green background below
    // both rely on.
    rows.insert(rows.begin(), std::move(header_row));
    Table table(columns, std::move(rows));
    table.header_rows = 1;
    // A long account name can wrap over several lines; aligned at the top, the amounts stay level
    // with its first line.
    table.style.vertical_align({}, VerticalAlign::TOP)
        .padding({}, Padding{DATA_PADDING, DATA_PADDING, DATA_PADDING, DATA_PADDING})
        .grid({}, DATA_GRID_WIDTH, LINE)
        .background({0, 0, -1, 0}, GREEN)
        .row_backgrounds({0, 1, -1, -1}, {WHITE, GREEN_SOFT});
    return table;
}

// One row per account of the profit and loss list, in the order the closing supplies. Nothing is
// sorted, summed or filtered here.
Table profit_loss_table(const AnnualClosing& closing) {
    std::vector<std::vector<TableCell>> rows;
    // Any category other than "REVENUE" is shown as "Aufwand", so a further category would need
    // its own case here.
    for (const ClosingProfitLossRow& row : closing.profit_loss_accounts) {
        rows.push_back({Paragraph(CLOSING_CELL, row.code), Paragraph(CLOSING_CELL, row.name),
                        Paragraph(CLOSING_CELL, row.category == "REVENUE" ? "Erloes" : "Aufwand"),
                        Paragraph(CLOSING_CELL_RIGHT, format_money(row.debit_cents)),
                        Paragraph(CLOSING_CELL_RIGHT, format_money(row.credit_cents)),
                        Paragraph(CLOSING_CELL_RIGHT, format_money(row.amount_cents))});
    }
    return data_table(PROFIT_LOSS_COLUMNS,
                      {"Konto", "Bezeichnung", "Bereich", "Soll", "Haben", "GuV-Beitrag"},
                      std::move(rows), "Keine GuV-wirksamen Buchungen im Geschaeftsjahr.");
}

// Same build as the profit and loss table, but over the full account list. The third cell holds
// the closing side and the group as one text split by a line break, and the last one appends the
// balance side to the amount.
Table balance_table(const AnnualClosing& closing) {
    std::vector<std::vector<TableCell>> rows;
    for (const ClosingBalanceRow& row : closing.accounts) {
        rows.push_back({Paragraph(CLOSING_CELL, row.code), Paragraph(CLOSING_CELL, row.name),
                        Paragraph(CLOSING_CELL, row.classification.closing_side_label + "\n" +
                                                    row.classification.closing_group),
                        Paragraph(CLOSING_CELL_RIGHT, format_money(row.debit_cents)),
                        Paragraph(CLOSING_CELL_RIGHT, format_money(row.credit_cents)),
                        Paragraph(CLOSING_CELL_RIGHT,
                                  format_money(row.balance_cents) + " " + row.balance_side)});
    }
    return data_table(BALANCE_COLUMNS,
                      {"Konto", "Bezeichnung", "Abschlussposition", "Soll", "Haben", "Saldo"},
                      std::move(rows), "Keine Kontenbewegungen bis zum Abschlussstichtag.");
}

// Returns the content in reading order; the order of the emplace_back() calls is the order on
// paper. The texts are copied into the paragraphs, so the result does not depend on the local
// strings.
std::vector<Flowable> closing_story(const AnnualClosing& closing, const ClosingProfile& profile,
                                    const std::string& creation_date) {
    const VariantTexts& texts = variant_texts(closing);
    const std::string company = company_name(profile);
    const std::string year = std::to_string(closing.year);
    std::vector<Flowable> story;
    story.emplace_back(Paragraph(CLOSING_TITLE, std::string(texts.document_label)));
    // The creation date comes from the caller and not from the clock, so equal input gives the
    // same line.
    story.emplace_back(Paragraph(CLOSING_META, company + " | Geschaeftsjahr " + year +
                                                   " | Erstellt am " +
                                                   format_german_date(creation_date)));
    // Added even when the profile has none of these details; the paragraph is then empty.
    story.emplace_back(Paragraph(CLOSING_META, profile_line(profile)));
    story.emplace_back(Spacer{mm(6)});
    story.emplace_back(status_table(closing));
    story.emplace_back(Spacer{mm(5)});
    story.emplace_back(summary_table(closing));
    story.emplace_back(Paragraph(CLOSING_HEADING, std::string(texts.profit_loss_heading)));
    story.emplace_back(profit_loss_table(closing));
    story.emplace_back(Spacer{mm(5)});
    story.emplace_back(Paragraph(CLOSING_HEADING, std::string(texts.notes_heading)));
    // With no review items the heading is followed directly by the closing note.
    for (const std::string& item : closing.manual_review_items) {
        story.emplace_back(Paragraph(CLOSING_WARNING, "- " + item));
    }
    story.emplace_back(Spacer{mm(3)});
    story.emplace_back(Paragraph(CLOSING_META, std::string(texts.closing_note)));
    // Starts the balance list on a fresh page. That is page 2 only when everything before it fits
    // on the first one, since the profit and loss table can continue over several pages.
    story.emplace_back(PageBreak{});
    // The day is fixed text and matches the end of the period in the status table; the year
    // follows in the meta line below.
    story.emplace_back(Paragraph(CLOSING_TITLE, "Summen- und Saldenliste zum 31.12."));
    story.emplace_back(
        Paragraph(CLOSING_META, company + " | Geschaeftsjahr " + year + " | Arbeitsgrundlage"));
    story.emplace_back(Spacer{mm(5)});
    story.emplace_back(balance_table(closing));
    return story;
}

}  // namespace

// A draft for 2024 gives "Jahresabschlussentwurf-2024.pdf", a finalized closing
// "Jahresabschluss-2024.pdf", so the two do not overwrite each other in one folder.
std::string annual_closing_file_name(const AnnualClosing& closing) {
    return std::string(variant_texts(closing).document_label) + "-" + std::to_string(closing.year) +
           ".pdf";
}

// Sets up page, metadata and footer first, then renders the story with them. Title, footer and
// file name draw on the same variant texts and therefore name the same state of the closing.
std::string generate_annual_closing_pdf(const AnnualClosing& closing, const ClosingProfile& profile,
                                        const std::string& creation_date) {
    const VariantTexts& texts = variant_texts(closing);
    const std::string company = company_name(profile);
    const std::string label_and_year =
        std::string(texts.document_label) + " " + std::to_string(closing.year);

    DocumentTemplate document;
    // The footer's fixed x positions assume this orientation and these margins.
    document.page = PageSetup{PageOrientation::LANDSCAPE, CLOSING_MARGINS};
    document.title = label_and_year;
    document.author = company;
    const std::string footer_left = company + " - " + label_and_year;
    const std::string footer_status = std::string(texts.footer_status) + " | Seite ";
    // Captures the footer strings by reference. They live until this function returns, which
    // covers the render_pdf() call; a document handed out of this function would be left with
    // dangling references.
    document.decorate_page = [&](PageCanvas& canvas, int page_number) {
        canvas.draw_line(FOOTER_LEFT, FOOTER_RULE_Y, FOOTER_RIGHT, FOOTER_RULE_Y, FOOTER_RULE_WIDTH,
                         LINE);
        canvas.draw_text(footer_left, FOOTER_LEFT, FOOTER_BASELINE, FOOTER_TEXT);
        // Anchored at its right end, so the text grows to the left when the page number goes from
        // 9 to 10 and stays flush with the rule.
        canvas.draw_text(footer_status + std::to_string(page_number), FOOTER_RIGHT, FOOTER_BASELINE,
                         FOOTER_TEXT, TextAlign::RIGHT);
    };
    return render_pdf(document, closing_story(closing, profile, creation_date));
}

}  // namespace kontavia
