// The offer layout: sender line, recipient with the offer data, subject lines, offer text, a grey
// position table with optional long descriptions, totals, the closing with signature; on every
// page the logo (or an initials badge), a three-column footer and "page/total".
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kontavia/core/dates.h"
#include "kontavia/core/unicode.h"
#include "kontavia/pdf/business_layouts.h"
#include "kontavia/pdf/display_format.h"
#include "kontavia/pdf/document.h"

namespace kontavia::pdf {
namespace {

// The bottom margin of 35 mm leaves room for what is drawn outside the text flow: the footer rule
// at 24 mm and the page number at 27 mm both lie below the last possible text line.
constexpr Padding OFFER_MARGINS{mm(43), mm(22), mm(35), mm(22)};

constexpr Colour OFFER_GREY = hex_colour(0xE9E9E9);
constexpr Colour OFFER_GREY_DARK = hex_colour(0xD9D9D9);
constexpr Colour ROW_LINE = hex_colour(0xEFEFEF);
constexpr Colour DETAILS_GREY = hex_colour(0x555555);
constexpr Colour LOGO_PLACEHOLDER = hex_colour(0xE5E5E5);
constexpr Colour FOOTER_RULE = hex_colour(0xD2D2D2);

// Fixes the colour and the last two ParagraphStyle values, so that the styles below differ just in
// font, size, leading and alignment.
constexpr ParagraphStyle offer_style(FontFace font, double size, double leading,
                                     TextAlign align = TextAlign::LEFT) {
    return ParagraphStyle{font, size, leading, BLACK, align, 6, 0};
}

constexpr ParagraphStyle OFFER_BODY = offer_style(FontFace::HELVETICA, 8, 11);
constexpr ParagraphStyle OFFER_SMALL = offer_style(FontFace::HELVETICA, 6.2, 8);
constexpr ParagraphStyle OFFER_SENDER = offer_style(FontFace::HELVETICA, 5.8, 7);
constexpr ParagraphStyle OFFER_RECIPIENT = offer_style(FontFace::HELVETICA, 7.4, 9.3);
constexpr ParagraphStyle OFFER_META_LABEL = offer_style(FontFace::HELVETICA, 6.2, 8);
constexpr ParagraphStyle OFFER_META_VALUE =
    offer_style(FontFace::HELVETICA_BOLD, 6.5, 8, TextAlign::RIGHT);
constexpr ParagraphStyle OFFER_SUBJECT = offer_style(FontFace::HELVETICA_BOLD, 10.2, 13);
constexpr ParagraphStyle OFFER_ITEM = offer_style(FontFace::HELVETICA, 7.2, 9);
constexpr ParagraphStyle OFFER_CLOSING = offer_style(FontFace::HELVETICA, 7.4, 10.5);

// Plain table cells: 7 pt text on a 12 pt line height.
constexpr double CELL_SIZE = 7;
constexpr double CELL_LEADING = 12;
// Applied to a single run, not to a paragraph: the long description keeps the 9 pt leading of
// OFFER_ITEM although its letters are smaller.
constexpr double DETAILS_SIZE = 6;

constexpr std::string_view SENDER_SEPARATOR = " \u00B7 ";
constexpr std::string_view SMALL_BUSINESS_NOTE =
    "Die Preisangaben enthalten gemäß § 19 UStG keine Umsatzsteuer.";
constexpr std::string_view CLOSING =
    "Für Rückfragen stehen wir Ihnen jederzeit gerne zur Verfügung.\n"
    "Wir bedanken uns sehr für Ihr Vertrauen.\n\nMit freundlichen Grüßen";

// Logo box and initials badge.
constexpr Rect LOGO_BOX{mm(166), mm(267), mm(24), mm(19)};
constexpr double BADGE_RADIUS = mm(1.5);
// The horizontal middle of LOGO_BOX: 166 mm + 24 mm / 2 = 178 mm. It has to move with the box.
constexpr double BADGE_CENTRE = mm(178);
constexpr double BADGE_INITIALS_BASELINE = mm(275.5);
constexpr double BADGE_NAME_BASELINE = mm(270.2);
constexpr TextStyle BADGE_INITIALS{FontFace::HELVETICA_BOLD, 15, GREEN_DARK};
constexpr TextStyle BADGE_NAME{FontFace::HELVETICA_BOLD, 5.2, BLACK};
constexpr std::size_t BADGE_NAME_MAX_CHARACTERS = 20;
// badge_initials collects two characters at most, so this limit takes effect just when
// upper-casing makes the text longer.
constexpr std::size_t BADGE_MAX_INITIALS = 3;
constexpr std::string_view NO_NAME_INITIALS = "UN";

// Footer.
constexpr double FOOTER_RULE_Y = mm(24);
constexpr double FOOTER_RULE_LEFT = mm(22);
constexpr double FOOTER_RULE_RIGHT = mm(188);
constexpr double FOOTER_RULE_WIDTH = 0.35;
constexpr TextStyle FOOTER_TEXT{FontFace::HELVETICA, 5.6, BLACK};
// Left edges, indexed by the column number in draw_footer. There must be at least as many entries
// as footer_columns returns columns, which is three.
constexpr double FOOTER_COLUMNS[] = {mm(22), mm(75), mm(126)};
constexpr double FOOTER_FIRST_BASELINE = mm(19.5);
// Subtracted per entry, so the baselines of a column run 19.5 mm, 16.8 mm, 14.1 mm and so on
// towards the page edge.
constexpr double FOOTER_LINE_STEP = mm(2.7);
// Counted in code points, not bytes, so an umlaut uses up one place. Longer entries are cut and do
// not wrap.
constexpr std::size_t FOOTER_MAX_CHARACTERS = 43;
constexpr TextStyle PAGE_NUMBER_TEXT{FontFace::HELVETICA, 6, BLACK};
constexpr double PAGE_NUMBER_RIGHT = mm(190);
constexpr double PAGE_NUMBER_BASELINE = mm(27);

// Address block: recipient left, offer data right.
const std::vector<double> ADDRESS_COLUMNS{mm(101), mm(65)};
// The sum of 34 mm and 31 mm is the 65 mm of the right address column. The inner table fills that
// column exactly, so a change to one of the widths needs a matching change in the other vector.
const std::vector<double> INFO_COLUMNS{mm(34), mm(31)};
constexpr Padding INFO_PADDING{mm(0.5), 0, mm(0.5), 0};

// Positions and totals share the columns.
const std::vector<double> POSITION_COLUMNS{mm(9), mm(75), mm(26), mm(28), mm(28)};
// The horizontal 1.5 mm also applies to the header row, which replaces just the vertical values.
// Header texts therefore stay aligned with the columns below them.
constexpr Padding BODY_PADDING{mm(1.4), mm(1.5), mm(1.4), mm(1.5)};
constexpr double HEADER_VERTICAL_PADDING = mm(1.6);
constexpr double ROW_LINE_WIDTH = 0.3;

// Unlike offer_style, this sets the last two style values to zero, since the distance between rows
// comes from the cell padding.
ParagraphStyle cell_style(FontFace font, TextAlign align) {
    return ParagraphStyle{font, CELL_SIZE, CELL_LEADING, BLACK, align, 0, 0};
}

// The texts the layout prints about the issuing company and the offer.
struct OfferTexts {
    std::string company;  // trimmed
    std::vector<std::string> address_lines;
    std::string contact;
    std::string vat_id;
    std::string number;
    std::string valid_until;

    // Prepares the texts once, so that the sender line, address block, closing and footer agree
    // with each other. Company and VAT number are trimmed before the emptiness tests further down
    // see them; the document number is taken over unchanged.
    explicit OfferTexts(const BusinessDocumentData& data)
        : company(trim_unicode(data.company_name)),
          address_lines(text_lines(data.company_address)),
          contact(contact_name(data.first_name, data.last_name)),
          vat_id(trim_unicode(data.vat_id)),
          number(data.document_number),
          valid_until(format_german_date(data.valid_until)) {}
};

// Joins in two steps: first the address lines, then the company with the result. With company "A"
// and the lines "B" and "C" this gives "A · B · C".
Paragraph sender_line(const OfferTexts& texts) {
    const std::string address = join_non_empty(texts.address_lines, SENDER_SEPARATOR);
    return Paragraph(OFFER_SENDER, join_non_empty({texts.company, address}, SENDER_SEPARATOR));
}

// Builds a table of one row with two cells: the recipient as a single paragraph on the left, and a
// nested four-row table of labels and values on the right.
Table address_block(const BusinessDocumentData& data, const OfferTexts& texts) {
    std::vector<TextRun> recipient{bold_run(data.recipient_name)};
    for (const std::string& line : text_lines(data.recipient_address)) {
        // The break stands before the line, not after it. A recipient without an address then
        // stays at one line, whereas a trailing break would add an empty one.
        recipient.push_back(plain_run("\n" + line));
    }
    const auto row = [](const char* label, std::string value) {
        return std::vector<TableCell>{Paragraph(OFFER_META_LABEL, label),
                                      Paragraph(OFFER_META_VALUE, std::move(value))};
    };
    Table info(INFO_COLUMNS, {row("Angebots-Nr.:", texts.number),
                              row("Datum", format_german_date(data.document_date)),
                              row("Ihre Kundennummer", data.recipient_number),
                              row("Ihr Ansprechpartner", texts.contact)});
    info.style.padding({}, INFO_PADDING).vertical_align({}, VerticalAlign::TOP);

    Table block(ADDRESS_COLUMNS,
                {{Paragraph(OFFER_RECIPIENT, std::move(recipient)), std::move(info)}});
    // Without these commands the table defaults would apply: the padding would indent the
    // recipient and make the right cell narrower than the nested table, and bottom alignment would
    // push the shorter side down.
    block.style.padding({}, Padding{}).vertical_align({}, VerticalAlign::TOP);
    return block;
}

// Puts short and long description into one paragraph, as two runs. The second run brings its own
// line break, so a position without details gets no empty line.
Paragraph description_cell(const PrintedPosition& position) {
    std::vector<TextRun> runs{plain_run(position.description)};
    if (!position.details.empty()) {
        // The empty font falls back to the paragraph's font when the runs are measured; size and
        // colour are overridden for this run alone.
        runs.push_back(TextRun{"\n" + position.details, {}, DETAILS_SIZE, DETAILS_GREY});
    }
    return Paragraph(OFFER_ITEM, std::move(runs));
}

// Row 0 holds the column titles, and each printed position adds one row below it. The cell order
// has to follow POSITION_COLUMNS, because cells are matched to columns by index.
Table position_table(const BusinessDocumentData& data) {
    const auto head = [](const char* text, TextAlign align) {
        return TableCell(Paragraph(cell_style(FontFace::HELVETICA_BOLD, align), text));
    };
    const auto plain = [](std::string text, TextAlign align) {
        return TableCell(Paragraph(cell_style(FontFace::HELVETICA, align), std::move(text)));
    };
    std::vector<std::vector<TableCell>> rows;
    rows.push_back({head("Pos.", TextAlign::LEFT), head("Beschreibung", TextAlign::LEFT),
                    head("Menge", TextAlign::RIGHT), head("Einzelpreis", TextAlign::RIGHT),
                    head("Gesamtpreis", TextAlign::RIGHT)});
    for (const PrintedPosition& position : printed_positions(data)) {
        rows.push_back({plain(position.number, TextAlign::LEFT), description_cell(position),
                        plain(position.quantity + " " + position.unit, TextAlign::RIGHT),
                        plain(format_money(position.unit_price_cents), TextAlign::RIGHT),
                        plain(format_money(position.line_total_cents), TextAlign::RIGHT)});
    }
    Table table(POSITION_COLUMNS, std::move(rows));
    // Keeps the titles out of the splittable body, so that they are drawn again at the top of each
    // continued part of the table.
    table.header_rows = 1;
    // Ranges read first column, first row, last column, last row, with -1 for the last one. Later
    // commands override earlier ones, so the header padding must follow BODY_PADDING; its empty
    // fields leave the horizontal values alone. The lines start at row 1, below the header, and
    // without positions that range is empty and draws nothing.
    table.style.padding({}, BODY_PADDING)
        .padding({0, 0, -1, 0},
                 PaddingChange{HEADER_VERTICAL_PADDING, {}, HEADER_VERTICAL_PADDING, {}})
        .vertical_align({}, VerticalAlign::TOP)
        .background({0, 0, -1, 0}, OFFER_GREY)
        .line_below({0, 1, -1, -1}, ROW_LINE_WIDTH, ROW_LINE);
    return table;
}

// Reuses the five position columns, so that the sums stand exactly under the "Gesamtpreis" column
// although this is a separate table.
Table totals_table(const BusinessDocumentData& data) {
    const auto row = [](std::string label, std::int64_t cents) {
        return std::vector<TableCell>{
            TableCell(),
            Paragraph(cell_style(FontFace::HELVETICA_BOLD, TextAlign::LEFT), std::move(label)),
            TableCell(), TableCell(),
            Paragraph(cell_style(FontFace::HELVETICA_BOLD, TextAlign::RIGHT), format_money(cents))};
    };
    Table table(POSITION_COLUMNS,
                {row("Gesamtbetrag netto", data.net_cents),
                 row("Umsatzsteuer " + std::to_string(data.tax_rate) + "%", data.tax_cents),
                 row("Gesamtbetrag brutto", data.gross_cents)});
    // Each label spans columns 1 to 3, giving it 75 + 26 + 28 = 129 mm. The empty cells 2 and 3
    // just keep the amount at index 4. The darker background for row 2 must come after the general
    // one, which would otherwise paint over it.
    table.style.padding({}, BODY_PADDING)
        .span({1, 0, 3, 0})
        .span({1, 1, 3, 1})
        .span({1, 2, 3, 2})
        .background({0, 0, -1, 0}, OFFER_GREY)
        .background({0, 2, -1, 2}, OFFER_GREY_DARK);
    return table;
}

Paragraph closing(const OfferTexts& texts) {
    std::string text(CLOSING);
    // The name goes on its own line right under the greeting; without a contact the text ends with
    // the greeting.
    if (!texts.contact.empty()) text += "\n" + texts.contact;
    return Paragraph(OFFER_CLOSING, std::move(text));
}

// The order of the entries is the order on the paper, and the spacers carry the vertical distances
// between the blocks.
std::vector<Flowable> offer_story(const BusinessDocumentData& data, const OfferTexts& texts) {
    std::vector<Flowable> story;
    story.emplace_back(sender_line(texts));
    story.emplace_back(Spacer{mm(7)});
    story.emplace_back(address_block(data, texts));
    story.emplace_back(Spacer{mm(18)});
    story.emplace_back(Paragraph(OFFER_SUBJECT, "Angebot " + texts.number));
    story.emplace_back(Spacer{mm(3)});
    story.emplace_back(Paragraph(OFFER_BODY, {bold_run(data.subject)}));
    story.emplace_back(Spacer{mm(4)});
    story.emplace_back(Paragraph(OFFER_BODY, data.offer_text));
    story.emplace_back(Spacer{mm(5)});
    // No spacer follows here: the totals are meant to join the last position row directly, as if
    // both were one table.
    story.emplace_back(position_table(data));
    // The three totals rows belong together; they are not torn apart by a page break.
    story.emplace_back(KeepTogether{{totals_table(data)}});
    story.emplace_back(Spacer{mm(9)});
    if (data.small_business) {
        story.emplace_back(Paragraph(OFFER_SMALL, std::string(SMALL_BUSINESS_NOTE)));
        story.emplace_back(Spacer{mm(4)});
    }
    story.emplace_back(closing(texts));
    return story;
}

// First characters of the first two blank-separated words, upper case, at most three.
std::string badge_initials(const std::string& company) {
    std::string initials;
    int words = 0;
    std::size_t position = 0;
    constexpr int INITIAL_WORDS = 2;
    // For "Nord Bau GmbH" the loop takes "N" at 0, finds the blank at 4, takes "B" at 5 and stops
    // after two words with "NB".
    while (words < INITIAL_WORDS && position < company.size()) {
        // Skips runs of several blanks, so that a double blank does not count as a word.
        position = company.find_first_not_of(' ', position);
        if (position == std::string::npos) break;
        // Takes a whole code point rather than a byte; a leading umlaut would otherwise leave half
        // a UTF-8 sequence.
        initials += first_code_points(std::string_view(company).substr(position), 1);
        ++words;
        // After the last word this yields npos, which is not below company.size() and so ends the
        // loop.
        position = company.find(' ', position);
    }
    if (initials.empty()) return std::string(NO_NAME_INITIALS);
    return first_code_points(to_upper_unicode(initials), BADGE_MAX_INITIALS);
}

// Fits the image into LOGO_BOX with its proportions kept, and centres it. An image of 480 x 190
// pixels gets min(24/480, 19/190) = 0.05 mm per pixel, so it is 24 x 9.5 mm large and sits 4.75 mm
// above the lower edge of the box. Smaller images are enlarged. The divisions rely on
// RasterImage::decode refusing sizes of zero.
void draw_logo(PageCanvas& canvas, const RasterImage& logo) {
    const double scale =
        std::min(LOGO_BOX.width / logo.pixel_width(), LOGO_BOX.height / logo.pixel_height());
    const double width = logo.pixel_width() * scale;
    const double height = logo.pixel_height() * scale;
    canvas.draw_image(logo, Rect{LOGO_BOX.x + (LOGO_BOX.width - width) / 2,
                                 LOGO_BOX.y + (LOGO_BOX.height - height) / 2, width, height});
}

void draw_badge(PageCanvas& canvas, const std::string& company) {
    // The filled box has to come first, since later drawing covers earlier drawing on a PDF page.
    canvas.fill_rounded_rect(LOGO_BOX, BADGE_RADIUS, LOGO_PLACEHOLDER);
    canvas.draw_text(badge_initials(company), BADGE_CENTRE, BADGE_INITIALS_BASELINE, BADGE_INITIALS,
                     TextAlign::CENTRE);
    canvas.draw_text(first_code_points(to_upper_unicode(company), BADGE_NAME_MAX_CHARACTERS),
                     BADGE_CENTRE, BADGE_NAME_BASELINE, BADGE_NAME, TextAlign::CENTRE);
}

// The footer's three columns; empty entries are left out without a gap.
std::vector<std::vector<std::string>> footer_columns(const OfferTexts& texts) {
    std::vector<std::string> company{texts.company, texts.contact};
    company.insert(company.end(), texts.address_lines.begin(), texts.address_lines.end());
    std::vector<std::string> tax;
    // The label is added together with its value only. An entry holding just the label would not
    // be empty and would survive the clean-up below.
    if (!texts.vat_id.empty()) tax.push_back("USt-IdNr.: " + texts.vat_id);
    tax.push_back("Angebot: " + texts.number);
    std::vector<std::string> validity{"Freibleibendes Angebot", "Gültig bis: " + texts.valid_until};
    std::vector<std::vector<std::string>> columns{company, tax, validity};
    for (auto& column : columns) {
        // Removing the empty entries here lets draw_footer step down by one line per entry without
        // testing for gaps.
        std::erase_if(column, [](const std::string& entry) { return entry.empty(); });
        for (std::string& entry : column) entry = first_code_points(entry, FOOTER_MAX_CHARACTERS);
    }
    return columns;
}

void draw_footer(PageCanvas& canvas, const std::vector<std::vector<std::string>>& columns) {
    canvas.draw_line(FOOTER_RULE_LEFT, FOOTER_RULE_Y, FOOTER_RULE_RIGHT, FOOTER_RULE_Y,
                     FOOTER_RULE_WIDTH, FOOTER_RULE);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        double baseline = FOOTER_FIRST_BASELINE;
        for (const std::string& entry : columns[c]) {
            canvas.draw_text(entry, FOOTER_COLUMNS[c], baseline, FOOTER_TEXT);
            // PDF coordinates grow upwards, so the next line has a smaller y. Each column starts
            // again at the first baseline.
            baseline -= FOOTER_LINE_STEP;
        }
    }
}

}  // namespace

// Prepares texts, logo and footer once, hands them to the page callbacks and then renders the
// story. The callbacks draw what repeats on the pages, while offer_story supplies what flows
// across them.
std::string render_offer(const BusinessDocumentData& data) {
    const OfferTexts texts(data);
    // Stays null both without logo bytes and when the bytes cannot be decoded; the badge is drawn
    // in either case.
    const std::shared_ptr<const RasterImage> logo =
        data.logo_content.empty() ? nullptr : RasterImage::decode(data.logo_content);
    const std::vector<std::vector<std::string>> footer = footer_columns(texts);

    DocumentTemplate document;
    document.page = PageSetup{PageOrientation::PORTRAIT, OFFER_MARGINS};
    document.title = "ANGEBOT " + data.document_number;
    document.author = texts.company;
    // Captures the locals by reference, so the callback may run only while render_offer is active.
    // The render_pdf call at the end meets this condition.
    document.decorate_page = [&](PageCanvas& canvas, int /*page_number*/) {
        if (logo) {
            draw_logo(canvas, *logo);
        } else {
            draw_badge(canvas, texts.company);
        }
        draw_footer(canvas, footer);
    };
    // Separate from decorate_page because that callback does not receive the page count, which a
    // text such as "2/5" needs.
    document.finish_page = [](PageCanvas& canvas, int page_number, int page_count) {
        canvas.draw_text(std::to_string(page_number) + "/" + std::to_string(page_count),
                         PAGE_NUMBER_RIGHT, PAGE_NUMBER_BASELINE, PAGE_NUMBER_TEXT,
                         TextAlign::RIGHT);
    };
    return render_pdf(document, offer_story(data, texts));
}

}  // namespace kontavia::pdf
