// The PDF layout engine: text encoding, line breaking, page flow, tables, images and the libharu
// error handling, checked on what a reader of the generated PDF sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kontavia/pdf/document.h"
#include "kontavia/pdf/hpdf_document.h"
#include "kontavia/pdf/hyphenation.h"
#include "kontavia/pdf/paragraph_layout.h"
#include "kontavia/pdf/raster_image.h"
#include "kontavia/pdf/story_text.h"
#include "kontavia/pdf/winansi.h"
#include "pdf_test_reader.h"

namespace kontavia::pdf {
namespace {

using testing::appear_in_order;
using testing::occurrences;
using testing::PdfWord;
using testing::read_pdf;

// The expected positions below are computed from the leading of 12 points, and the expected line
// breaks hold only for Helvetica at 10 points. Changing either moves them.
constexpr ParagraphStyle BODY{FontFace::HELVETICA, 10, 12, BLACK, TextAlign::LEFT, 6, 0};
// Text starts further in than these margins: tests add TEXT_AREA_PADDING to get the edge of the
// text area.
constexpr Padding MARGINS{mm(20), mm(20), mm(20), mm(20)};

// Each call returns a new template, so a test can change the title or set page callbacks without
// affecting others.
DocumentTemplate plain_template(PageOrientation orientation = PageOrientation::PORTRAIT) {
    DocumentTemplate document;
    document.page = PageSetup{orientation, MARGINS};
    document.title = "Testdokument";
    document.author = "Kontavia";
    return document;
}

// Joins the fragments of a line without a separator, so a blank shows up only if a fragment holds
// it. An empty line stays in the result as an empty string.
std::vector<std::string> line_texts(const std::vector<TextLine>& lines) {
    std::vector<std::string> texts;
    for (const TextLine& line : lines) {
        std::string text;
        for (const LineFragment& fragment : line.fragments) text += fragment.text;
        texts.push_back(text);
    }
    return texts;
}

TEST(PdfWinAnsi, EncodesEveryCodePointAsOneByte) {
    const struct {
        std::string utf8;
        std::string expected;
    } cases[] = {
        {"Müller & Söhne <Nord>", "M\xFCller & S\xF6hne <Nord>"},
        {"Straße 5 €",
         "Stra\xDF"
         "e 5 \x80"},
        {"„Zitat“ – fertig…", "\x84Zitat\x93 \x96 fertig\x85"},
        {"m² · 1½", "m\xB2 \xB7 1\xBD"},
        {"Ωmega 日本", "?mega ??"},
        {"a\tb", "a b"},
        {"\x01", "?"},
        {"ab\xFF", "ab?"},
    };
    for (const auto& c : cases) EXPECT_EQ(encode_winansi(c.utf8), c.expected) << c.utf8;
}

// The blank at which a line breaks disappears, but blanks inside a line are kept, as in "a  b". A
// line break at the end of the text opens a last empty line, while an empty text has no line at
// all.
TEST(PdfLineBreaking, BreaksAtBlanksAndLineBreaksAndNeverBeyondTheWidth) {
    const double width = 60;  // about eleven characters of 10 pt Helvetica
    const struct {
        std::string text;
        // Extra width that a line may use beyond the given one: with 12, "Donaudampfsc" stays
        // whole because it may take up to 72 points instead of 60.
        double overhang;
        std::vector<std::string> lines;
    } cases[] = {
        {"", 0, {}},
        {"kurz", 0, {"kurz"}},
        {"eins zwei drei vier", 0, {"eins zwei", "drei vier"}},
        {"eins\nzwei", 0, {"eins", "zwei"}},
        {"eins\r\n\r\nzwei", 0, {"eins", "", "zwei"}},
        {"zeile\n", 0, {"zeile", ""}},
        {"a  b", 0, {"a  b"}},
        // Divided by German hyphenation, the added hyphen within the width.
        {"Donaudampfschifffahrt", 0, {"Donau-", "dampfschiff-", "fahrt"}},
        {"Versandkosten Kontenbewegungen", 0, {"Versandkos-", "ten", "Kontenbewe-", "gungen"}},
        // A hyphen of the word is a place to divide it, without another one.
        {"Rechnungs-Nr.", 0, {"Rechnungs-", "Nr."}},
        // Without a hyphenation point that fits, between characters.
        {"WWWWWWWWWWWWWW", 0, {"WWWWWW", "WWWWWW", "WW"}},
        {"Donaudampf", 0, {"Donaudampf"}},
        {"Donaudampfsc", 12, {"Donaudampfsc"}},
    };
    for (const auto& c : cases) {
        const auto lines = break_lines(Paragraph(BODY, c.text), width, c.overhang);
        EXPECT_EQ(line_texts(lines), c.lines) << c.text;
        // Comparing the texts alone would miss a line that is divided as expected but measured too
        // wide.
        for (const TextLine& line : lines) EXPECT_LE(line.width, width + c.overhang) << c.text;
    }
}

TEST(PdfHyphenation, GermanPointsInRunsOfLetters) {
    // Without hyphenation the cases below have nothing to compare, so the test ends here.
    ASSERT_TRUE(hyphenation_available());
    const struct {
        std::string word;  // UTF-8, set in WinAnsi as the layout engine does
        std::string divided;
    } cases[] = {
        {"Versandkosten", "Ver-sand-kos-ten"},
        {"Kontenbewegungen", "Kon-ten-be-we-gun-gen"},
        {"ÜBERWEISUNG", "ÜBER-WEI-SUNG"},
        {"Straße", "Stra-ße"},
        // Digits and punctuation are never divided; short runs of letters neither.
        {"RE-2025-0001", "RE-2025-0001"},
        {"Rechnungs-Nr.", "Rech-nungs-Nr."},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The points are byte offsets into the WinAnsi text, where an umlaut is one byte. In UTF-8
        // it takes two, and every later offset would be wrong.
        const std::string word = encode_winansi(c.word);
        std::string divided;
        std::size_t last = 0;
        // Rebuilds the word with a hyphen at each point, which needs the points in ascending
        // order. For "Versandkosten" the points 3, 7 and 10 give "Ver-", "sand-" and "kos-", and
        // the rest "ten" is added after the loop. In "Rechnungs-Nr." the word's own hyphen is not
        // among the points, so dividing there is up to the line breaking.
        for (const std::size_t point : hyphenation_points(word)) {
            divided += word.substr(last, point - last) + "-";
            last = point;
        }
        // With no points at all, this is the whole word.
        divided += word.substr(last);
        EXPECT_EQ(divided, encode_winansi(c.divided)) << c.word;
    }
}

// Three runs with different looks on one line: a bold one, one in the paragraph's own style and
// one with its own size and colour. Each must remain a separate fragment, since a fragment has a
// single style.
TEST(PdfLineBreaking, KeepsTheStyleOfEveryRun) {
    const Paragraph paragraph(
        BODY, {bold_run("Fett"), plain_run(" und "), TextRun{"klein", {}, 6.0, GREEN}});
    // Wide enough that nothing breaks and the fragments can be compared within one line.
    const auto lines = break_lines(paragraph, 500);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].fragments.size(), 3u);
    EXPECT_EQ(lines[0].fragments[0].style.font, FontFace::HELVETICA_BOLD);
    EXPECT_EQ(lines[0].fragments[1].style.font, FontFace::HELVETICA);
    EXPECT_EQ(lines[0].fragments[2].style.size, 6.0);
    EXPECT_EQ(lines[0].fragments[2].style.colour, GREEN);
    // A fragment starts where the one before it ends, so the offset has to come from the bold
    // widths of "Fett". Measuring it with the regular face would misplace the text that follows.
    EXPECT_DOUBLE_EQ(lines[0].fragments[1].x,
                     font_metrics(FontFace::HELVETICA_BOLD).text_width("Fett", 10));
}

TEST(PdfDocument, WritesPagesFontsAndDocumentInformation) {
    DocumentTemplate document = plain_template(PageOrientation::LANDSCAPE);
    // The Ω has no WinAnsi byte and would be printed as a question mark on a page. The document
    // information must give it back unchanged, so it can't go through the page text encoding.
    document.title = "Jahresübersicht 2025 € Ω";
    document.author = "Müller & Söhne";
    // Uses the bold and the regular face, which accounts for the two fonts expected below, and
    // forces a second page.
    const std::vector<Flowable> story{Paragraph(BODY, {bold_run("Fett"), plain_run(" normal")}),
                                      PageBreak{}, Paragraph(BODY, "Zweite Seite")};
    const auto pdf = read_pdf(render_pdf(document, story));

    ASSERT_EQ(pdf.pages.size(), 2u);
    // In landscape the long side of the page is its width.
    EXPECT_NEAR(pdf.pages[0].width, A4_LONG_SIDE, 0.01);
    EXPECT_NEAR(pdf.pages[0].height, A4_SHORT_SIDE, 0.01);
    EXPECT_EQ(pdf.title, "Jahresübersicht 2025 € Ω");
    EXPECT_EQ(pdf.author, "Müller & Söhne");
    ASSERT_EQ(pdf.fonts.size(), 2u);
    for (const auto& font : pdf.fonts) {
        EXPECT_TRUE(font.name == "Helvetica" || font.name == "Helvetica-Bold") << font.name;
        // An ordinary document only names the standard fonts, unlike the archival ones, which
        // carry their font programs.
        EXPECT_FALSE(font.embedded) << font.name;
    }
    EXPECT_TRUE(appear_in_order(pdf.pages[0].text, {"Fett normal"}));
    EXPECT_TRUE(appear_in_order(pdf.pages[1].text, {"Zweite Seite"}));
}

TEST(PdfDocument, PrintsUserTextLiterally) {
    // Holds markup, an entity, a percent sign and a backslash followed by n, which are two
    // characters here and no line break. A layer that interpreted one of them would change the
    // printed text.
    const std::string text = "Müller & Söhne <Nord> &amp; <b>fett</b> 100 % \\n";
    const auto pdf = read_pdf(render_pdf(plain_template(), {Paragraph(BODY, text)}));
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_TRUE(appear_in_order(pdf.pages[0].text, {text}));
}

TEST(PdfDocument, SetsTheFirstParagraphOfAPageAtTheTopOfTheTextArea) {
    // A large space before is dropped at the top of the first and of every following page.
    ParagraphStyle spaced = BODY;
    // Far more than the tolerance of 3 points below, so a space that was wrongly kept can't pass
    // unnoticed.
    spaced.space_before = 200;
    const double area_top = MARGINS.top + TEXT_AREA_PADDING;
    const auto pdf = read_pdf(
        render_pdf(plain_template(), {Paragraph(spaced, "Oben"), PageBreak{},
                                      Paragraph(spaced, "Weiter"), Paragraph(spaced, "Abstand")}));
    ASSERT_EQ(pdf.pages.size(), 2u);
    const auto* first = pdf.find_word(0, "Oben");
    const auto* second = pdf.find_word(1, "Weiter");
    const auto* spaced_word = pdf.find_word(1, "Abstand");
    ASSERT_TRUE(first && second && spaced_word);
    EXPECT_NEAR(first->top, area_top, 3);
    EXPECT_NEAR(second->top, area_top, 3);
    // Away from the top of the page the space counts in full: one line of 12 points plus 200 makes
    // 212.
    EXPECT_NEAR(spaced_word->top - second->top, 200 + BODY.leading, 1);
}

TEST(PdfDocument, ContinuesParagraphsOnNewPagesBetweenLines) {
    std::string text;
    // A hundred lines of 12 points need 1200 points, while an A4 page has about 728 between these
    // margins. The text therefore takes two pages.
    for (int i = 1; i <= 100; ++i) text += "Zeile " + std::to_string(i) + "\n";
    const auto pdf = read_pdf(render_pdf(plain_template(), {Paragraph(BODY, text)}));
    ASSERT_EQ(pdf.pages.size(), 2u);
    // The line break after each page lets the loop search for the number together with its line
    // end. Otherwise "Zeile 1" would also be found in "Zeile 10" and "Zeile 100".
    const std::string all = pdf.pages[0].text + "\n" + pdf.pages[1].text + "\n";
    for (int i = 1; i <= 100; ++i)
        EXPECT_EQ(occurrences(all, "Zeile " + std::to_string(i) + "\n"), 1u);
    // The reader measures a word's top downwards from the upper edge of the page, so the limit is
    // taken from the page height.
    const double bottom_limit = A4_LONG_SIDE - MARGINS.bottom - TEXT_AREA_PADDING;
    for (const auto& page : pdf.pages) {
        for (const auto& word : page.words) EXPECT_LE(word.top + word.height, bottom_limit + 1);
    }
}

// Body rows are numbered from 1 whatever the number of header rows, so a test can tell from the
// printed text which row it found. The "Wert" in the second column shows whether the row's other
// cell is on the same page.
Table numbered_table(int rows, int header_rows) {
    std::vector<std::vector<TableCell>> cells;
    for (int r = 0; r < header_rows; ++r) {
        cells.push_back({Paragraph(BODY, "Kopf"), Paragraph(BODY, "Spalte")});
    }
    for (int r = 1; r <= rows; ++r) {
        cells.push_back({Paragraph(BODY, "Zeile " + std::to_string(r)), Paragraph(BODY, "Wert")});
    }
    Table table({mm(40), mm(60)}, std::move(cells));
    // Must match the number of header rows put in first, or body rows would be repeated or header
    // rows would not be.
    table.header_rows = header_rows;
    return table;
}

TEST(PdfTable, RepeatsHeaderRowsOnEveryPageAndKeepsRowsWhole) {
    const int rows = 90;
    const auto pdf = read_pdf(render_pdf(plain_template(), {numbered_table(rows, 1)}));
    ASSERT_GE(pdf.pages.size(), 2u);
    std::string all;
    for (const auto& page : pdf.pages) {
        const std::string& text = page.text;
        // Exactly one header per page part: none missing after a page break and none printed
        // twice.
        EXPECT_EQ(occurrences(text, "Kopf"), 1u);
        EXPECT_TRUE(appear_in_order(text, {"Kopf", "Zeile"}));
        // A row divided by the page break would leave one page with more of one column than of the
        // other.
        EXPECT_EQ(occurrences(text, "Zeile"), occurrences(text, "Wert"));
        all += text;
    }
    for (int r = 1; r <= rows; ++r) {
        // The blank between the two cells ends the number, so row 1 isn't also found in row 10.
        EXPECT_EQ(occurrences(all, "Zeile " + std::to_string(r) + " "), 1u) << r;
    }
}

TEST(PdfTable, PlacesSpansBackgroundsAndAlignment) {
    // Row 0: a cell spanning both columns, right-aligned text; row 1: two cells.
    ParagraphStyle right = BODY;
    right.align = TextAlign::RIGHT;
    // The second cell of row 0 lies under the span and must not be printed, but it still has to be
    // given to keep the columns in place.
    Table table({mm(50), mm(50)}, {{Paragraph(right, "Breit"), Paragraph(BODY, "versteckt")},
                                   {Paragraph(BODY, "Links"), Paragraph(BODY, "Rechts")}});
    table.position = TextAlign::LEFT;
    // A range is first column, first row, last column, last row, and negative numbers count from
    // the end. {0, 0, 1, 0} joins both columns of row 0, and {0, 1, -1, 1} is the whole of row 1.
    table.style.span({0, 0, 1, 0}).background({0, 1, -1, 1}, GREEN).grid({}, 0.5, BLACK);
    const std::string bytes = render_pdf(plain_template(), {table});
    const auto pdf = read_pdf(bytes);
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_EQ(occurrences(pdf.pages[0].text, "versteckt"), 0u);
    const auto* wide = pdf.find_word(0, "Breit");
    const auto* left = pdf.find_word(0, "Links");
    ASSERT_TRUE(wide && left);
    const double table_left = MARGINS.left + TEXT_AREA_PADDING;
    // The right edge is that of the joined cell: both columns, 100 mm, less the padding. Aligned
    // within its own column only, the word would end 50 mm further left.
    EXPECT_NEAR(wide->x + wide->width, table_left + mm(100) - 6, 1);  // default padding 6 pt
    EXPECT_NEAR(left->x, table_left + 6, 1);
    // The second row's background is green, the first row's white.
    EXPECT_EQ(testing::rendered_pixel(bytes, 0, table_left + mm(75), left->top + 1), 0x155F49u);
    // At 75 mm the point lies in the second column, clear of the short words in both rows, so the
    // pixel shows the background and not a letter.
    EXPECT_EQ(testing::rendered_pixel(bytes, 0, table_left + mm(75), wide->top + 1), 0xFFFFFFu);
}

TEST(PdfTable, StretchesRowsForRowSpansAndAlignsCellsVertically) {
    // Row 0 is three lines high (column 1); column 0 spans rows 0 and 1 with six lines.
    Table table({mm(30), mm(30), mm(30), mm(30), mm(30)},
                {{Paragraph(BODY, "A\nB\nC\nD\nE\nF"), Paragraph(BODY, "x\ny\nz"),
                  Paragraph(BODY, "Oben"), Paragraph(BODY, "Mitte"), Paragraph(BODY, "Unten")},
                 {TableCell(), Paragraph(BODY, "zwei")},
                 {Paragraph(BODY, "Danach")}});
    // Joins rows 0 and 1 of column 0. The empty cell in row 1 holds the place under the span;
    // cells missing at the end of a row need no such filler.
    table.style.span({0, 0, 0, 1})
        .vertical_align({0, 0, 2, -1}, VerticalAlign::TOP)
        .vertical_align({3, 0, 3, 0}, VerticalAlign::MIDDLE)
        .vertical_align({4, 0, 4, 0}, VerticalAlign::BOTTOM);
    const auto pdf = read_pdf(render_pdf(plain_template(), {table}));
    ASSERT_EQ(pdf.pages.size(), 1u);
    const auto* a = pdf.find_word(0, "A");
    const auto* top = pdf.find_word(0, "Oben");
    const auto* middle = pdf.find_word(0, "Mitte");
    const auto* bottom = pdf.find_word(0, "Unten");
    const auto* second = pdf.find_word(0, "zwei");
    const auto* after = pdf.find_word(0, "Danach");
    ASSERT_TRUE(a && top && middle && bottom && second && after);
    // The first line of the spanning cell is the reference for all positions. Row 0 has 3 × 12 =
    // 36 points for text, so a single line has 24 to spare: centred it moves down by 12, at the
    // bottom by 24.
    const double line = BODY.leading;
    EXPECT_NEAR(top->top, a->top, 0.5);
    EXPECT_NEAR(middle->top - a->top, line, 0.5);
    EXPECT_NEAR(bottom->top - a->top, 2 * line, 0.5);
    EXPECT_NEAR(second->top - a->top, 3 * line + 6, 0.5);  // below row 0 and its padding
    // Six lines and the padding make 78 points, 42 of them in row 0, so row 1 grows to 36 although
    // its own line needs only 18. Without that stretching "Danach" would stand at 60, beside the
    // spanning text.
    EXPECT_NEAR(after->top - a->top, 6 * line + 6, 0.5);   // below the spanning cell
}

TEST(PdfTable, AlternatesRowBackgroundsAndBoxesEveryPagePart) {
    const int rows = 90;
    Table table = numbered_table(rows, 1);
    table.position = TextAlign::LEFT;
    const Colour soft = GREEN_SOFT;
    // The range starts at row 1 to leave out the header, and its first row takes the first colour
    // of the list. The box gets the empty range and has to surround the whole table, on each page
    // anew.
    table.style.row_backgrounds({0, 1, -1, -1}, {WHITE, soft}).box({}, 2, GREEN);
    const std::string bytes = render_pdf(plain_template(), {table});
    const auto pdf = read_pdf(bytes);
    ASSERT_GE(pdf.pages.size(), 2u);
    const double left = MARGINS.left + TEXT_AREA_PADDING;
    int checked = 0;
    for (std::size_t p = 0; p < pdf.pages.size(); ++p) {
        // Rendered once per page, since several pixels are read for every row.
        const testing::RenderedPage rendered(bytes, static_cast<int>(p));
        const auto& words = pdf.pages[p].words;
        // Stops one word early because the row number is read from the word after "Zeile".
        for (std::size_t w = 0; w + 1 < words.size(); ++w) {
            if (words[w].text != "Zeile") continue;
            const int row = std::stoi(words[w + 1].text);
            // One point above the word is still inside the row, in its padding, where no letter
            // covers the background.
            const double y = words[w].top - 1;
            // Rows alternate from the first body row on, across the page break.
            EXPECT_EQ(rendered.pixel(left + mm(30), y), row % 2 == 1 ? 0xFFFFFFu : 0xE4F3ECu)
                << row;
            EXPECT_EQ(rendered.pixel(left, y), 0x155F49u) << row;  // the box's left side
            // Counted so that the test can't pass by finding too few rows: the sum over all pages
            // must be 90.
            ++checked;
        }
        // The box closes below the last row of every page part.
        const PdfWord* last = nullptr;
        // Leaves the lowest body row of the page, as the words come in reading order.
        for (const auto& word : words) {
            if (word.text == "Wert") last = &word;
        }
        ASSERT_TRUE(last);
        bool closed = false;
        // Looks for the line from the bottom of the text downwards instead of at a computed
        // position. The box is 2 points thick, so steps of one point can't jump over it.
        for (double y = last->top + last->height; y < last->top + 2 * BODY.leading; ++y) {
            closed = closed || rendered.pixel(left + mm(10), y) == 0x155F49u;
        }
        EXPECT_TRUE(closed) << "page " << p + 1;
    }
    EXPECT_EQ(checked, rows);
}

TEST(PdfTable, SplitsARowTallerThanAPageAcrossPages) {
    std::string text;
    // 150 lines of 12 points are 1800, more than two pages can hold, so the row has to be divided
    // at least twice.
    for (int i = 1; i <= 150; ++i) text += "Zeile " + std::to_string(i) + "\n";
    Table table({mm(20), mm(100)}, {{Paragraph(BODY, "Nr."), Paragraph(BODY, "Text")},
                                    {Paragraph(BODY, "1"), Paragraph(BODY, text)},
                                    {Paragraph(BODY, "2"), Paragraph(BODY, "danach")}});
    // The header must also reappear above the continued parts of the divided row, which the loop
    // over the pages checks.
    table.header_rows = 1;
    const auto pdf = read_pdf(render_pdf(plain_template(), {Paragraph(BODY, "Einleitung"), table}));
    ASSERT_GE(pdf.pages.size(), 3u);
    std::string all;
    const double top_limit = MARGINS.top + TEXT_AREA_PADDING;
    const double bottom_limit = A4_LONG_SIDE - MARGINS.bottom - TEXT_AREA_PADDING;
    for (const auto& page : pdf.pages) {
        EXPECT_TRUE(appear_in_order(page.text, {"Nr.", "Text"}));
        for (const auto& word : page.words) {
            // Both limits apply to every word: a divided row must neither run into the bottom
            // margin nor start above the text area on the next page.
            EXPECT_GE(word.top, top_limit - 1) << word.text;
            EXPECT_LE(word.top + word.height, bottom_limit + 1) << word.text;
        }
        all += page.text + "\n";
    }
    for (int i = 1; i <= 150; ++i) {
        // Finding each line exactly once shows that none is lost or repeated where the row is
        // divided.
        EXPECT_EQ(occurrences(all, "Zeile " + std::to_string(i) + "\n"), 1u) << i;
    }
    EXPECT_TRUE(appear_in_order(all, {"Einleitung", "Zeile 1\n", "Zeile 150", "danach"}));
}

TEST(PdfDocument, MovesAKeepTogetherGroupToTheNextPageAsAWhole) {
    std::string filler;
    for (int i = 0; i < 60; ++i) filler += "Fülltext\n";
    // The group needs two lines of 12 points and a gap of about 28, some 52 points, in one piece.
    const KeepTogether group{
        {Paragraph(BODY, "Gruppe oben"), Spacer{mm(10)}, Paragraph(BODY, "Gruppe unten")}};
    const auto pdf = read_pdf(render_pdf(plain_template(), {Paragraph(BODY, filler), group}));
    ASSERT_EQ(pdf.pages.size(), 2u);
    // Not even the first line of the group may stay behind on the first page.
    EXPECT_EQ(occurrences(pdf.pages[0].text, "Gruppe"), 0u);
    EXPECT_TRUE(appear_in_order(pdf.pages[1].text, {"Gruppe oben", "Gruppe unten"}));
}

TEST(PdfDocument, DecoratesEveryPageAndStampsThePageCountAfterLayout) {
    DocumentTemplate document = plain_template();
    // The callback captures this by reference and fills it while render_pdf runs, so it has to be
    // declared before that call and outlive it.
    std::vector<int> decorated;
    document.decorate_page = [&](PageCanvas& canvas, int page) {
        decorated.push_back(page);
        // The canvas counts upwards from the lower edge: 290 mm is near the top of a page of 297
        // mm, and the 10 mm below is near its foot.
        canvas.draw_text("Kopfzeile " + std::to_string(page), mm(20), mm(290),
                         {FontFace::HELVETICA, 7, MUTED});
    };
    // Gets the number of pages as well, which is known only once the whole story has been laid
    // out. It therefore can't be part of decorate_page, which gets the page number alone.
    document.finish_page = [](PageCanvas& canvas, int page, int count) {
        canvas.draw_text(std::to_string(page) + "/" + std::to_string(count), mm(190), mm(10),
                         {FontFace::HELVETICA, 6, BLACK}, TextAlign::RIGHT);
    };
    const auto pdf = read_pdf(
        render_pdf(document, {Paragraph(BODY, "eins"), PageBreak{}, Paragraph(BODY, "zwei"),
                              PageBreak{}, Paragraph(BODY, "drei")}));
    ASSERT_EQ(pdf.pages.size(), 3u);
    // One call per page and in page order; a second call for a page would show up as an extra
    // entry.
    EXPECT_EQ(decorated, (std::vector<int>{1, 2, 3}));
    for (int page = 1; page <= 3; ++page) {
        const std::string& text = pdf.pages[static_cast<std::size_t>(page - 1)].text;
        EXPECT_TRUE(appear_in_order(text, {"Kopfzeile " + std::to_string(page)}));
        EXPECT_TRUE(appear_in_order(text, {std::to_string(page) + "/3"}));
    }
}

TEST(PdfImage, DecodesOnlyCompletePngAndJpegFiles) {
    // The four arguments are width, height, colour and opacity. 128 is half transparent, so the
    // decoded image must keep an alpha channel.
    const std::string png = testing::make_png(4, 3, 0xFF0000, 128);
    const std::string jpeg = testing::make_jpeg(5, 2, 0x0000FF);
    const struct {
        const char* name;
        std::string bytes;
        bool decodes;
    } cases[] = {
        {"png", png, true},
        {"jpeg", jpeg, true},
        {"truncated png", png.substr(0, png.size() / 2), false},
        {"png with corrupt data", png.substr(0, 40) + std::string(20, '\x55') + png.substr(60),
         false},
        {"truncated jpeg", jpeg.substr(0, 30), false},
        {"gif", "GIF89a\x01\x00\x01\x00", false},
        {"text", "kein Bild", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        // Data that can't be decoded gives a null pointer, not an exception. The damaged PNG has
        // 20 bytes replaced from position 40 on and keeps its length, so a check of the size alone
        // wouldn't notice it.
        const auto image = RasterImage::decode(c.bytes);
        EXPECT_EQ(image != nullptr, c.decodes) << c.name;
    }
    const auto decoded = RasterImage::decode(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixel_width(), 4);
    EXPECT_EQ(decoded->pixel_height(), 3);
    EXPECT_FALSE(decoded->alpha().empty());
    // A PNG whose pixels are all opaque reports no alpha, although its file has the channel.
    EXPECT_TRUE(RasterImage::decode(testing::make_png(2, 2, 0, 255))->alpha().empty());
}

TEST(PdfImage, DrawsPngWithTransparencyAndJpeg) {
    const auto translucent = RasterImage::decode(testing::make_png(10, 10, 0xFF0000, 0));
    const auto opaque = RasterImage::decode(testing::make_png(10, 10, 0xFF0000, 255));
    const auto jpeg = RasterImage::decode(testing::make_jpeg(10, 10, 0x0000FF));
    // The callback below dereferences all three images, so the test must end here if one is
    // missing.
    ASSERT_TRUE(translucent && opaque && jpeg);
    DocumentTemplate document = plain_template();
    document.decorate_page = [&](PageCanvas& canvas, int /*page*/) {
        // A green ground, so that the transparent image can be told apart from a white page.
        canvas.fill_rect(Rect{0, 0, 300, 100}, GREEN);
        canvas.draw_image(*translucent, Rect{10, 10, 80, 80});
        canvas.draw_image(*opaque, Rect{110, 10, 80, 80});
        canvas.draw_image(*jpeg, Rect{210, 10, 80, 80});
    };
    // Even an empty story gives one page, and the callback draws on it.
    const std::string bytes = render_pdf(document, {});
    // Converts the middle of the images, 50 points above the lower edge on the canvas, to the
    // distance from the top that rendered_pixel takes.
    const double row = A4_LONG_SIDE - 50;
    EXPECT_EQ(testing::rendered_pixel(bytes, 0, 50, row), 0x155F49u);  // fully transparent
    EXPECT_EQ(testing::rendered_pixel(bytes, 0, 150, row), 0xFF0000u);
    const unsigned blue = testing::rendered_pixel(bytes, 0, 250, row);
    // JPEG is lossy and doesn't return the exact colour, so the blue is tested by limits and not
    // for equality as with the PNG.
    EXPECT_LT(blue >> 16, 0x10u);
    EXPECT_GT(blue & 0xFF, 0xF0u);
}

TEST(PdfDocumentErrors, TurnLibharuErrorsIntoExceptions) {
    HpdfDocument document;
    EXPECT_THROW(document.add_page(0, 0), PdfError);  // libharu refuses a page without size
    DocumentTemplate broken = plain_template();
    // The error arises inside a page callback and must still reach the caller of render_pdf as a
    // PdfError.
    broken.decorate_page = [](PageCanvas& canvas, int /*page*/) {
        canvas.draw_line(0, 0, 10, 10, -5, BLACK);  // a negative line width is refused
    };
    EXPECT_THROW(render_pdf(broken, {Paragraph(BODY, "Text")}), PdfError);
}

// The story's text: paragraphs on their own lines, one line per table row with the cells apart
// by a blank, cells a span hides left out, nested tables and groups in place, no empty lines.
TEST(PdfStoryText, GivesTheTextInReadingOrderOneLinePerRow) {
    // Becomes a cell of the outer table below, where its row has to appear on a line of its own.
    Table inner({mm(20), mm(20)}, {{Paragraph(BODY, "innen"), Paragraph(BODY, "1,00 EUR")}});
    Table table({mm(30), mm(30), mm(30)},
                {{Paragraph(BODY, "Menge"), Paragraph(BODY, "Preis"), Paragraph(BODY, "Betrag")},
                 {Paragraph(BODY, "über zwei"), Paragraph(BODY, "versteckt"),
                  Paragraph(BODY, "3,00 EUR")},
                 {TableCell(), Paragraph(BODY, "Zeile 1\nZeile 2"), TableCell(std::move(inner))},
                 {}});
    // Joins columns 0 and 1 of row 1, which hides "versteckt" but not the amount in the third
    // column.
    table.style.span({0, 1, 1, 1});
    KeepTogether group;
    group.content.emplace_back(Paragraph(BODY, "Summe"));
    group.content.emplace_back(Paragraph(BODY, {bold_run("Gesamt: "), plain_run("9,00 EUR")}));
    // Holds what must leave no trace in the text: an empty line in a paragraph, a spacer and a
    // page break. The empty last row of the table gives no line either.
    const std::vector<Flowable> story{Paragraph(BODY, "Titel\n\nUntertitel"), Spacer{10},
                                      std::move(table), PageBreak{}, std::move(group)};
    // The third row shows the exceptions to one line per row: its first cell is empty and adds no
    // blank, its second keeps its line break, and the nested table starts a new line.
    EXPECT_EQ(story_text(story),
              "Titel\nUntertitel\nMenge Preis Betrag\nüber zwei 3,00 EUR\nZeile 1\n"
              "Zeile 2\ninnen 1,00 EUR\nSumme\nGesamt: 9,00 EUR");
    // No content gives an empty text, without a stray line break.
    EXPECT_EQ(story_text({}), "");
}

}  // namespace
}  // namespace kontavia::pdf
