// Invoice and offer PDFs, read back as their reader sees them: texts in reading order on the right
// page, table columns and backgrounds, page numbers, fonts, document information, logo and badge,
// and long contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "fixtures/pdf/sample_business_documents.h"
#include "kontavia/core/unicode.h"
#include "kontavia/pdf/business_document.h"
#include "kontavia/pdf/document.h"
#include "pdf_test_reader.h"

namespace kontavia {
namespace {

using pdf::mm;
using pdf::testing::appear_in_order;
using pdf::testing::occurrences;
using pdf::testing::PdfPage;
using pdf::testing::PdfWord;
using pdf::testing::read_pdf;
using pdf::testing::ReadPdf;
using pdf::testing::sample_invoice;
using pdf::testing::sample_offer;

// Generates invoice and offer PDFs from sample data and checks them through a reader, which gives
// texts, word boxes and fonts, and through a renderer, which gives pixel colours. A test usually
// takes a sample, changes the fields it is about, and passes it to `generate`; tests that look at
// colours keep the bytes as well, because rendering needs them. Word positions are points from the
// upper-left corner, while the layout's rectangles count upwards from the page's bottom edge, so
// the helpers convert between the two. The expected millimetres repeat the layout's margins and
// column widths, and a change to those must be made here too.
ReadPdf generate(const BusinessDocumentData& data) {
    return read_pdf(generate_business_document(data));
}

// The words of `page` whose top lies between `from` and `to` points below the page's top edge,
// joined by blanks in reading order.
std::string words_between(const PdfPage& page, double from, double to) {
    std::string text;
    for (const PdfWord& word : page.words) {
        // A word is judged by its top edge alone, and both limits are included. A word that starts
        // inside the band counts even when it reaches beyond it.
        if (word.top < from || word.top > to) continue;
        if (!text.empty()) text += " ";
        text += word.text;
    }
    return text;
}

// Fails when a word of `page` lies outside the rectangle [left, right] × [top, bottom] (points
// from the upper-left corner) unless it lies below `decoration_from` or above `decoration_to`.
void expect_content_inside(const PdfPage& page, const pdf::Rect& area, double decoration_top,
                           double decoration_bottom) {
    // `area` is measured from the bottom of the page and the words from its top, so both edges are
    // turned over before they are compared.
    const double area_top = page.height - area.top();
    const double area_bottom = page.height - area.y;
    for (const PdfWord& word : page.words) {
        // Header and footer texts stand outside the text area by design. Words that end at or
        // above `decoration_top`, or begin at or below `decoration_bottom`, are therefore left
        // out.
        if (word.top + word.height <= decoration_top || word.top >= decoration_bottom) continue;
        EXPECT_GE(word.x, area.x - mm(6)) << word.text;  // tables may reach into the padding
        EXPECT_LE(word.x + word.width, area.right() + mm(6)) << word.text;
        EXPECT_GE(word.top, area_top - 1) << word.text;
        EXPECT_LE(word.top + word.height, area_bottom + 1) << word.text;
    }
}

// The right end of the line that `word` stands on: the right edge of the last word whose top lies
// within a point of the word's top.
double right_end_of_line(const PdfPage& page, const PdfWord& word) {
    // Starting with the word's own right edge gives a result even when nothing follows it on the
    // line.
    double right = word.x + word.width;
    for (const PdfWord& other : page.words) {
        if (std::abs(other.top - word.top) < 1) right = std::max(right, other.x + other.width);
    }
    return right;
}

// LINE_END measures a right-aligned last column through the first word of its row. The last word
// is often an amount or "EUR", which occurs several times on a page and could not be looked up by
// its text.
enum class Edge { LEFT, RIGHT, LINE_END };

// Where a word of a layout must stand: its left or right edge, or the right end of its line,
// in points from the page's left edge.
struct WordPlace {
    const char* word;
    Edge edge;
    double at;
};

void expect_places(const ReadPdf& pdf, const std::vector<WordPlace>& places) {
    // Only the first page is searched. A missing word ends this helper but not the test that
    // called it, so the places after it stay unchecked in that run.
    for (const WordPlace& place : places) {
        const PdfWord* word = pdf.find_word(0, place.word);
        ASSERT_TRUE(word) << place.word;
        const double got = place.edge == Edge::LEFT    ? word->x
                           : place.edge == Edge::RIGHT ? word->x + word->width
                                                       : right_end_of_line(pdf.pages[0], *word);
        // The tolerance of 0.75 points is about a quarter of a millimetre, far below the 1.5 mm
        // side padding of the narrowest cells. Text that starts at the cell's edge instead of
        // after its padding therefore fails.
        EXPECT_NEAR(got, place.at, 0.75) << place.word << " edge " << static_cast<int>(place.edge);
    }
}

// Background colours beside words: the colour at `x` points from the left edge, in the middle
// of the height of the word's line.
struct FillPlace {
    const char* beside;
    double x;
    unsigned colour;  // 0xRRGGBB
};

// Both forms of the document are needed: the words in `pdf` say at which height to look, and the
// page rendered from `bytes` says which colour is there.
void expect_fills(const std::string& bytes, const ReadPdf& pdf,
                  const std::vector<FillPlace>& fills) {
    // The page is rendered once for all the fills of a call.
    const pdf::testing::RenderedPage rendered(bytes, 0);
    for (const FillPlace& fill : fills) {
        const PdfWord* word = pdf.find_word(0, fill.beside);
        ASSERT_TRUE(word) << fill.beside;
        // `fill.x` has to lie clear of letters, normally in a cell's padding or in an empty cell;
        // otherwise the pixel shows the text colour instead of the background.
        const unsigned colour = rendered.pixel(fill.x, word->top + word->height / 2);
        EXPECT_EQ(colour, fill.colour) << fill.beside << " " << std::hex << colour;
    }
}

// The margins are written out here, but the area comes from `PageSetup` itself. The checks thus
// follow a change in how `text_area()` is worked out, and fail when a layout uses other margins.
const pdf::Rect INVOICE_AREA =
    pdf::PageSetup{pdf::PageOrientation::PORTRAIT, {mm(18), mm(20), mm(20), mm(20)}}.text_area();
const pdf::Rect OFFER_AREA =
    pdf::PageSetup{pdf::PageOrientation::PORTRAIT, {mm(43), mm(22), mm(35), mm(22)}}.text_area();

// ---- invoice

TEST(PdfInvoice, PrintsTheLayoutInReadingOrder) {
    const auto pdf = generate(sample_invoice());
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_EQ(pdf.title, "RECHNUNG 05-03-2025-0001");
    EXPECT_EQ(pdf.author, "Müller Bau GmbH");
    // Regular and bold are the only two fonts. They are among the standard PDF fonts, which a
    // viewer supplies, so nothing is embedded.
    ASSERT_EQ(pdf.fonts.size(), 2u);
    for (const auto& font : pdf.fonts) {
        EXPECT_TRUE(font.name == "Helvetica" || font.name == "Helvetica-Bold") << font.name;
        EXPECT_FALSE(font.embedded);
    }
    const std::string& text = pdf.pages[0].text;
    // The reader goes across the page line by line, so the address on the left alternates with the
    // invoice data on the right: "Kunde Nord AG" comes between the invoice number and the label of
    // the invoice date.
    EXPECT_TRUE(appear_in_order(
        text, {"Müller Bau GmbH",
               "Hauptstraße 12",
               "10115 Berlin",
               "Anna Müller",
               "USt-IdNr.: DE123456789",
               "Rechnungsnummer",
               "05-03-2025-0001",
               "Kunde Nord AG",
               "Rechnungsdatum",
               "05.03.2025",
               "Am Hafen 3",
               "20457 Hamburg",
               "Leistungsdatum",
               "05.03.2025",
               "Rechnung 05-03-2025-0001",
               "Vielen Dank für Ihren Auftrag. Wir berechnen Ihnen die folgende Leistung.",
               "Pos.",
               "Beschreibung",
               "Menge",
               "Einheit",
               "Einzelpreis",
               "Gesamt",
               "1",
               "Dachsanierung inklusive Material",
               "1",
               "Stck",
               "1.234,56 EUR",
               "1.234,56 EUR",
               "Nettobetrag",
               "1.234,56 EUR",
               "Umsatzsteuer 19 %",
               "234,57 EUR",
               "Gesamtbetrag",
               "1.469,13 EUR",
               "Seite 1"}));
    EXPECT_EQ(occurrences(text, "§ 19"), 0u);

    // The title stands right-aligned at the right margin, above the invoice data.
    const PdfWord* title = pdf.find_word(0, "RECHNUNG");
    const PdfWord* number_label = pdf.find_word(0, "Rechnungsnummer");
    ASSERT_TRUE(title && number_label);
    // The page is 210 mm wide and the margin 20 mm, so right-aligned text ends at 190 mm. The
    // invoice data begin after the 92 mm wide address column, at 112 mm.
    EXPECT_NEAR(title->x + title->width, mm(190), 1);
    EXPECT_GT(number_label->top, title->top + title->height);
    EXPECT_NEAR(number_label->x, mm(20 + 92), 1);
}

TEST(PdfInvoice, SetsTheTablesOnTheirColumnsInTheirColours) {
    const std::string bytes = generate_business_document(sample_invoice());
    const auto pdf = read_pdf(bytes);
    ASSERT_EQ(pdf.pages.size(), 1u);
    // Header and position table run from margin to margin (20 to 190 mm); the position columns
    // are 10, 69, 17, 18, 28 and 28 mm with 2.5 mm side padding; the totals (45 + 34 mm, 3 mm
    // padding) end at the right edge of the text area.
    const double totals_left = INVOICE_AREA.right() - mm(45 + 34);
    // Added up from the left margin, the columns begin at 20, 30, 99, 116, 134 and 162 mm and end
    // at 190 mm. "Menge" is right-aligned, so it ends 2.5 mm before 116; "Einheit" is left-aligned
    // and starts 2.5 mm after it.
    expect_places(pdf, {{"Hauptstraße", Edge::LEFT, mm(20)},
                        {"Rechnungsdatum", Edge::LEFT, mm(20 + 92)},
                        {"05.03.2025", Edge::RIGHT, mm(190)},
                        {"Kunde", Edge::LEFT, INVOICE_AREA.x},
                        {"Pos.", Edge::LEFT, mm(20 + 2.5)},
                        {"Beschreibung", Edge::LEFT, mm(30 + 2.5)},
                        {"Menge", Edge::RIGHT, mm(116 - 2.5)},
                        {"Einheit", Edge::LEFT, mm(116 + 2.5)},
                        {"Stck", Edge::LEFT, mm(116 + 2.5)},
                        {"Einzelpreis", Edge::RIGHT, mm(162 - 2.5)},
                        {"Pos.", Edge::LINE_END, mm(190 - 2.5)},
                        {"Nettobetrag", Edge::LEFT, totals_left + mm(3)},
                        {"Gesamtbetrag", Edge::LINE_END, INVOICE_AREA.right() - mm(3)}});
    // The probes lie in the left padding: text of the first column starts at 22.5 mm, so 21 mm
    // shows only the background. In the totals the padding is 3 mm and the probe sits in its
    // middle.
    expect_fills(bytes, pdf,
                 {{"Pos.", mm(21), 0x155F49},                           // header row: GREEN
                  {"Dachsanierung", mm(21), 0xFFFFFF},                  // body row: none
                  {"Nettobetrag", totals_left + mm(1.5), 0xFFFFFF},     // first totals rows: none
                  {"Gesamtbetrag", totals_left + mm(1.5), 0xE4F3EC}});  // gross: GREEN_SOFT
}

TEST(PdfInvoice, PrintsTheTaxLineAndTheSmallBusinessNote) {
    const struct {
        bool small_business;
        int tax_rate;
        std::int64_t tax_cents;
        const char* tax_line;
        const char* tax_amount;
    } cases[] = {
        {true, 0, 0, "Umsatzsteuer 0 %", "0,00 EUR"},
        {false, 19, 23457, "Umsatzsteuer 19 %", "234,57 EUR"},
        {false, 7, 8642, "Umsatzsteuer 7 %", "86,42 EUR"},
    };
    // Only the tax fields change, while net and gross stay those of the sample. The document
    // prints the amounts it is given: the small business case still shows 1.469,13 EUR as gross
    // with a tax of 0,00 EUR.
    for (const auto& c : cases) {
        BusinessDocumentData data = sample_invoice();
        data.small_business = c.small_business;
        data.tax_rate = c.tax_rate;
        data.tax_cents = c.tax_cents;
        const auto pdf = generate(data);
        ASSERT_EQ(pdf.pages.size(), 1u);
        const std::string& text = pdf.pages[0].text;
        EXPECT_TRUE(
            appear_in_order(text, {"Nettobetrag", c.tax_line, c.tax_amount, "Gesamtbetrag"}));
        const std::string note = "Gemäß § 19 UStG wird keine Umsatzsteuer berechnet.";
        // The note depends on `small_business` and has to follow the totals. The other two cases
        // make sure that it stays away at ordinary tax rates.
        if (c.small_business) {
            EXPECT_TRUE(appear_in_order(text, {"Gesamtbetrag", "1.469,13 EUR", note, "Seite 1"}));
        } else {
            EXPECT_EQ(occurrences(text, note), 0u) << c.tax_line;
        }
    }
}

TEST(PdfInvoice, LeavesOutEmptyLetterheadAndAddressLines) {
    BusinessDocumentData bare = sample_invoice();
    // A single blank stands for a field that was filled in without content; it must drop the line
    // just as an empty text does.
    bare.vat_id = " ";
    bare.first_name = "";
    bare.last_name = "";
    bare.recipient_address = "";
    const auto pdf = generate(bare);
    ASSERT_EQ(pdf.pages.size(), 1u);
    const std::string& text = pdf.pages[0].text;
    EXPECT_EQ(occurrences(text, "USt-IdNr."), 0u);
    EXPECT_EQ(occurrences(text, "Anna"), 0u);
    // The recipient block holds only the bold name, in the address field beside the invoice
    // data; the subject follows the invoice data after the gap.
    const PdfWord* recipient = pdf.find_word(0, "Kunde");
    // The subject line is meant here, not the title, which is printed in capitals as "RECHNUNG".
    const PdfWord* subject = pdf.find_word(0, "Rechnung");
    const PdfWord* last_data = pdf.find_word(0, "Leistungsdatum");
    ASSERT_TRUE(recipient && subject && last_data);
    // The recipient starts between 50 and 58 mm from the top although the letterhead has become
    // shorter. The block keeps its place and does not move up into the freed space.
    EXPECT_GT(recipient->top, mm(50));
    EXPECT_LT(recipient->top, mm(58));
    EXPECT_GT(subject->top, last_data->top + mm(12));
    EXPECT_EQ(occurrences(text, "Kunde Nord AG"), 1u);
}

// DIN 5008 form B: the window of the envelope shows 45 to 90 mm from the top; every invoice puts
// its recipient there, whatever the letterhead holds.
TEST(PdfInvoice, PutsTheRecipientIntoTheWindowOfAFormBEnvelope) {
    struct Case {
        const char* name;
        std::string company_address;
        std::string recipient_address;
    };
    // The second case has six letterhead lines against two in the usual one, and four address
    // lines under the recipient's name. The letterhead must not push the block down, and the
    // longer block must still end inside the window.
    const std::vector<Case> cases = {
        {"usual", "Hauptstraße 12\n10115 Berlin", "Am Hafen 3\n20457 Hamburg"},
        {"long letterhead", "Hof 1\nHaus 2\nEtage 3\nZimmer 4\n10115 Berlin\nDeutschland",
         "Am Hafen 3\nHaus B\n2. OG\n20457 Hamburg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BusinessDocumentData data = sample_invoice();
        data.company_address = c.company_address;
        data.recipient_address = c.recipient_address;
        const auto pdf = generate(data);
        ASSERT_EQ(pdf.pages.size(), 1u);
        const PdfWord* name = pdf.find_word(0, "Kunde");
        const PdfWord* city = pdf.find_word(0, "20457");
        ASSERT_TRUE(name && city);
        // The name is the first line of the block and the city its last. With the top of one and
        // the bottom of the other inside the limits, the lines between them are inside as well.
        EXPECT_GE(name->top, mm(45));
        EXPECT_LE(city->top + city->height, mm(90));
        EXPECT_GE(name->x, mm(20));
        EXPECT_LE(name->x, mm(30));
    }
}

TEST(PdfInvoice, PrintsEveryLineOfAMultiLineAddress) {
    BusinessDocumentData data = sample_invoice();
    // The two line breaks differ, CR LF and plain LF. Both must end a line, and the CR must leave
    // neither an extra line nor a visible character.
    data.recipient_address = "Am Hafen 3\r\nHaus B, 2. OG\n20457 Hamburg";
    const auto pdf = generate(data);
    ASSERT_EQ(pdf.pages.size(), 1u);
    const std::vector<std::string> first_words{"Kunde", "Am", "Haus", "20457"};
    // Zero means that there is no line above yet, so the distance is checked from the second line
    // on.
    double previous_top = 0;
    for (const std::string& word_text : first_words) {
        const PdfWord* word = pdf.find_word(0, word_text);
        ASSERT_TRUE(word) << word_text;
        EXPECT_NEAR(word->x, INVOICE_AREA.x, 1) << word_text;
        if (previous_top > 0) {
            // Equal steps of 14 points show that no blank line slipped in between and that name
            // and address share one line spacing.
            EXPECT_NEAR(word->top - previous_top, 14, 0.5) << word_text;
        }
        previous_top = word->top;
    }
}

TEST(PdfInvoice, PrintsMarkupCharactersLiterally) {
    BusinessDocumentData data = sample_invoice();
    data.recipient_name = "Müller & Söhne <Nord>";
    // The description holds a tag, a bare ampersand and a finished entity. All must print as
    // typed: "&amp;" stays five characters and `<b>` does not switch to bold.
    data.description = "Material <b>fett</b> & mehr &amp;";
    data.company_name = "A&B <GmbH>";
    const auto pdf = generate(data);
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_TRUE(appear_in_order(pdf.pages[0].text, {"A&B <GmbH>", "Müller & Söhne <Nord>",
                                                    "Material <b>fett</b> & mehr &amp;"}));
    // The company name also goes into the document information, where it must be neither escaped
    // nor stripped.
    EXPECT_EQ(pdf.author, "A&B <GmbH>");
}

TEST(PdfInvoice, CutsTheFooterAfter115Characters) {
    BusinessDocumentData data = sample_invoice();
    // "Müller " has 7 code points but 8 bytes in UTF-8. The loop stops at 18 repeats, 126 code
    // points, and trimming leaves 125, so the name alone is longer than the limit.
    std::string name;
    while (code_point_count(name) < 120) name += "Müller ";
    data.company_name = trim_unicode(name);
    const auto pdf = generate(data);
    ASSERT_EQ(pdf.pages.size(), 1u);
    const PdfPage& page = pdf.pages[0];
    const std::string footer = words_between(page, page.height - mm(14), page.height);
    // The cut counts code points, not bytes, and falls inside the name: 115 = 16 * 7 + 3 ends the
    // text with "Mül", and the invoice number disappears completely. Counting bytes would cut
    // earlier and could split the "ü".
    const std::string expected =
        first_code_points(data.company_name + "  |  Rechnungsnummer: 05-03-2025-0001", 115);
    EXPECT_EQ(footer, trim_unicode(expected) + " Seite 1");
    const PdfWord* page_word = pdf.find_word(0, "Seite");
    ASSERT_TRUE(page_word);
    // The bottom edge of the page number is expected 9.5 mm above the page's lower edge; the
    // tolerance of 2.5 is in points and covers the part of the word box below the baseline.
    EXPECT_NEAR(page.height - page_word->top - page_word->height, mm(9.5), 2.5);
}

TEST(PdfInvoice, MovesTheTotalsGroupToTheNextPageWhenTheTableEndsLow) {
    // Lengthen the description line by line until the totals no longer fit under the table.
    BusinessDocumentData data = sample_invoice();
    // With the small business rule on, the note belongs to the group as well, so the test also
    // shows that it moves together with the totals.
    data.small_business = true;
    data.tax_rate = 0;
    data.tax_cents = 0;
    std::string description;
    ReadPdf pdf;
    int lines = 0;
    // One line is added per round, so the loop stops at the first length that needs a second page.
    // The limit of 60 ends it when that never happens, and the page count below then fails.
    while (lines < 60) {
        description += "Arbeitsschritt" + std::to_string(++lines) + "\n";
        data.description = description;
        pdf = generate(data);
        if (pdf.pages.size() > 1) break;
    }
    ASSERT_EQ(pdf.pages.size(), 2u);
    const std::string& first = pdf.pages[0].text;
    const std::string& second = pdf.pages[1].text;
    // `lines` still holds the number of the step added last. That step must be on the first page,
    // which proves that the table itself still fitted and only the totals moved.
    EXPECT_TRUE(
        appear_in_order(first, {"Pos.", "Arbeitsschritt" + std::to_string(lines), "Seite 1"}));
    EXPECT_EQ(occurrences(first, "Nettobetrag"), 0u);
    EXPECT_TRUE(
        appear_in_order(second, {"Nettobetrag", "Umsatzsteuer 0 %", "Gesamtbetrag",
                                 "Gemäß § 19 UStG wird keine Umsatzsteuer berechnet.", "Seite 2"}));
    // The second page holds no part of the position table, so its header row must not be repeated
    // there.
    EXPECT_EQ(occurrences(second, "Pos."), 0u);
    const PdfWord* net = pdf.find_word(1, "Nettobetrag");
    ASSERT_TRUE(net);
    // The group starts at the top of the text area; the tolerance leaves room for the 3 mm cell
    // padding and one point more.
    EXPECT_NEAR(net->top, pdf.pages[1].height - INVOICE_AREA.top(), mm(3) + 1);
}

// ---- long contents

struct OversizedCase {
    const char* name;
    BusinessDocumentData data;
    // How many numbered words the text holds; each of them must turn up exactly once in the
    // document.
    int words;
};

// Numbering makes each word unique, so a lost or repeated one can be named. The separator also
// follows the last word.
std::string numbered_words(int count, const char* separator) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "Wort" + std::to_string(i) + separator;
    return text;
}

TEST(PdfBusinessDocument, PrintsARowTallerThanAPageAcrossPages) {
    std::vector<OversizedCase> cases;
    {
        BusinessDocumentData data = sample_invoice();
        data.description = numbered_words(250, " ");  // about 2000 characters
        cases.push_back({"invoice description", data, 250});
    }
    {
        BusinessDocumentData data = sample_invoice();
        // With blanks the text fills lines by wrapping; with line breaks each word takes a line of
        // its own. Together the cases test splitting a row in both kinds of text.
        data.description = numbered_words(250, "\n");
        cases.push_back({"invoice description with line breaks", data, 250});
    }
    {
        BusinessDocumentData data = sample_offer(3);
        // The long details go into the second of three positions, so ordinary rows stand before
        // and after the row that is split.
        data.items[1].details = numbered_words(500, "\n");  // about 4000 characters
        cases.push_back({"offer details", data, 500});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool offer = c.data.kind == "offer";
        const auto pdf = generate(c.data);
        ASSERT_GE(pdf.pages.size(), 2u);
        std::map<std::string, int> seen;
        std::string all;
        for (const PdfPage& page : pdf.pages) {
            // A page that continues the tall row needs the table header above it. A last page that
            // holds only totals and closing texts has no table and is left out.
            if (occurrences(page.text, "Wort") > 0) {
                EXPECT_TRUE(appear_in_order(page.text, {"Pos.", "Beschreibung", "Wort"}));
            }
            all += page.text + "\n";
            // In the offer the top 30 mm (297 - 267) and the bottom 30 mm hold page decoration.
            // The invoice has a decorated strip only at the bottom, 16 mm high, so with 0 as the
            // upper limit its letterhead is checked too.
            if (offer) {
                expect_content_inside(page, OFFER_AREA, mm(297 - 267), page.height - mm(30));
            } else {
                expect_content_inside(page, INVOICE_AREA, 0, page.height - mm(16));
            }
            for (const PdfWord& word : page.words) ++seen[word.text];
        }
        for (int i = 1; i <= c.words; ++i) {
            // The map counts whole words, so "Wort1" is not found in "Wort10". A word that was
            // never printed reads as 0 and fails.
            EXPECT_EQ(seen["Wort" + std::to_string(i)], 1) << i;
        }
        // The line break after the last word shows that it ends its line, and the totals must come
        // after the whole row.
        EXPECT_TRUE(appear_in_order(
            all, {"Wort1", "Wort" + std::to_string(c.words) + "\n", "Gesamtbetrag"}));
    }
}

// ---- offer

TEST(PdfOffer, PrintsTheLayoutInReadingOrder) {
    BusinessDocumentData data = sample_offer(2);
    // The blanks around the details are there to be trimmed; the position check on "Inklusive"
    // below would notice an indent.
    data.items[0].details = "  Inklusive Anfahrt und Kleinmaterial  ";
    const auto pdf = generate(data);
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_EQ(pdf.title, "ANGEBOT 05-03-2025-0001");
    // The document information keeps the company name as it was entered; only the badge prints it
    // in capitals.
    EXPECT_EQ(pdf.author, "müller bau gmbh");
    const std::string& text = pdf.pages[0].text;
    // The footer, too, is read across its columns, so company, VAT number and "Freibleibendes
    // Angebot" come in one line before the second line begins.
    EXPECT_TRUE(
        appear_in_order(text, {"MB",
                               "MÜLLER BAU GMBH",
                               "müller bau gmbh · Hauptstraße 12 · 10115 Berlin",
                               "Kunde Nord AG",
                               "Angebots-Nr.:",
                               "05-03-2025-0001",
                               "Am Hafen 3",
                               "Datum",
                               "05.03.2025",
                               "20457 Hamburg",
                               "Ihre Kundennummer",
                               "K-0007",
                               "Ihr Ansprechpartner",
                               "Anna Müller",
                               "Angebot 05-03-2025-0001",
                               "Sanierung Dachgeschoss",
                               "Sehr geehrte Damen und Herren,",
                               "gerne bieten wir Ihnen an:",
                               "Pos.",
                               "Beschreibung",
                               "Menge",
                               "Einzelpreis",
                               "Gesamtpreis",
                               "1",
                               "Leistung1",
                               "2 Stck",
                               "10,00 EUR",
                               "20,00 EUR",
                               "Inklusive Anfahrt und Kleinmaterial",
                               "2",
                               "Leistung2",
                               "1,5 m²",
                               "15,00 EUR",
                               "Gesamtbetrag netto",
                               "1.234,56 EUR",
                               "Umsatzsteuer 19%",
                               "234,57 EUR",
                               "Gesamtbetrag brutto",
                               "1.469,13 EUR",
                               "Für Rückfragen stehen wir Ihnen jederzeit gerne zur Verfügung.",
                               "Wir bedanken uns sehr für Ihr Vertrauen.",
                               "Mit freundlichen Grüßen",
                               "Anna Müller",
                               "1/1",
                               "müller bau gmbh",
                               "USt-IdNr.: DE123456789",
                               "Freibleibendes Angebot",
                               "Anna Müller",
                               "Angebot: 05-03-2025-0001",
                               "Gültig bis: 04.04.2025",
                               "Hauptstraße 12",
                               "10115 Berlin"}));
    EXPECT_EQ(occurrences(text, "§ 19"), 0u);

    // The details stand directly under the description, smaller.
    const PdfWord* description = pdf.find_word(0, "Leistung1");
    const PdfWord* details = pdf.find_word(0, "Inklusive");
    ASSERT_TRUE(description && details);
    EXPECT_NEAR(description->font_size, 7.2, 0.05);
    EXPECT_NEAR(details->font_size, 6, 0.05);
    EXPECT_NEAR(details->x, description->x, 0.5);
    // The tops of description and details are one line apart, about 9 points, so no empty line or
    // row border comes between them.
    EXPECT_NEAR(details->top - description->top, 9, 1.5);
}

TEST(PdfOffer, SetsTheTablesOnTheirColumnsInTheirColours) {
    const std::string bytes = generate_business_document(sample_offer(2));
    const auto pdf = read_pdf(bytes);
    ASSERT_EQ(pdf.pages.size(), 1u);
    // Address block (101 + 65 mm), position and totals tables (9, 75, 26, 28 and 28 mm, 1.5 mm
    // side padding) run from margin to margin, 22 to 188 mm; the texts between them stand in
    // the text area.
    expect_places(pdf, {{"Kunde", Edge::LEFT, mm(22)},
                        {"Angebots-Nr.:", Edge::LEFT, mm(22 + 101)},
                        {"Angebots-Nr.:", Edge::LINE_END, mm(188)},
                        {"Sanierung", Edge::LEFT, OFFER_AREA.x},
                        {"Pos.", Edge::LEFT, mm(22 + 1.5)},
                        {"Beschreibung", Edge::LEFT, mm(31 + 1.5)},
                        {"Menge", Edge::RIGHT, mm(132 - 1.5)},
                        {"Einzelpreis", Edge::RIGHT, mm(160 - 1.5)},
                        {"Pos.", Edge::LINE_END, mm(188 - 1.5)},
                        {"Leistung1", Edge::LEFT, mm(31 + 1.5)},
                        {"Gesamtbetrag", Edge::LEFT, mm(31 + 1.5)},
                        {"Gesamtbetrag", Edge::LINE_END, mm(188 - 1.5)}});
    // Column 1 is empty in the totals rows, so their backgrounds show there.
    expect_fills(bytes, pdf,
                 {{"Pos.", mm(30), 0xE9E9E9},          // header row: OFFER_GREY
                  {"Leistung1", mm(28), 0xFFFFFF},     // body row: none
                  {"netto", mm(25), 0xE9E9E9},         // net row: OFFER_GREY
                  {"Umsatzsteuer", mm(25), 0xFFFFFF},  // tax row: none
                  {"brutto", mm(25), 0xD9D9D9}});      // gross row: OFFER_GREY_DARK
}

TEST(PdfOffer, ContinuesSixtyPositionsWithHeaderRowsAndPageNumbers) {
    const auto pdf = generate(sample_offer(60));
    const std::size_t count = pdf.pages.size();
    ASSERT_GE(count, 2u);
    std::string all;
    for (std::size_t i = 0; i < count; ++i) {
        const PdfPage& page = pdf.pages[i];
        SCOPED_TRACE("page " + std::to_string(i + 1));
        // The header row must appear exactly once on each page, at the top of the part of the
        // table printed there.
        EXPECT_EQ(occurrences(page.text, "Beschreibung"), 1u);
        EXPECT_TRUE(
            appear_in_order(page.text, {"Pos.", "Beschreibung", "Gesamtpreis", "Leistung"}));
        // The stamp names the page and the total, such as 2/3, so even the first page needs the
        // final page count.
        const std::string number = std::to_string(i + 1) + "/" + std::to_string(count);
        const PdfWord* stamp = pdf.find_word(i, number);
        ASSERT_TRUE(stamp) << number;
        // The stamp ends at 190 mm, 2 mm to the right of the table's edge at 188 mm.
        EXPECT_NEAR(stamp->x + stamp->width, mm(190), 1);
        EXPECT_TRUE(
            appear_in_order(page.text, {"Freibleibendes Angebot", "Gültig bis: 04.04.2025"}));
        // The badge, like the footer, belongs to each page and not just to the first.
        EXPECT_TRUE(appear_in_order(page.text, {"MB"}));
        all += page.text + "\n";
    }
    std::vector<std::string> positions;
    for (int i = 1; i <= 60; ++i) {
        // The blank at the end keeps "Leistung1" from matching "Leistung10" to "Leistung19". The
        // same text serves for the count and for the order over all pages.
        positions.push_back("Leistung" + std::to_string(i) + " ");
        EXPECT_EQ(occurrences(all, "Leistung" + std::to_string(i) + " "), 1u) << i;
    }
    EXPECT_TRUE(appear_in_order(all, positions));
    // The totals are printed once, and the next check places them on the last page together with
    // the closing formula.
    EXPECT_EQ(occurrences(all, "Gesamtbetrag brutto"), 1u);
    EXPECT_TRUE(
        appear_in_order(pdf.pages.back().text, {"Gesamtbetrag brutto", "Mit freundlichen Grüßen"}));
}

TEST(PdfOffer, PrintsTheSmallBusinessNoteAboveTheClosing) {
    BusinessDocumentData data = sample_offer(1);
    data.small_business = true;
    data.tax_rate = 0;
    data.tax_cents = 0;
    const auto pdf = generate(data);
    ASSERT_EQ(pdf.pages.size(), 1u);
    // The note has to stand between the totals and the closing texts. The offer writes the rate
    // without a blank, "0%", unlike the invoice with "0 %".
    EXPECT_TRUE(appear_in_order(
        pdf.pages[0].text,
        {"Umsatzsteuer 0%", "0,00 EUR", "Gesamtbetrag brutto",
         "Die Preisangaben enthalten gemäß § 19 UStG keine Umsatzsteuer.", "Für Rückfragen"}));
}

TEST(PdfOffer, PrintsTheSinglePositionOfAnOfferWithoutItems) {
    // Without items the offer makes one position from the general description: quantity "1 Stck",
    // with the net amount as both unit price and total. That is why 1.234,56 EUR is expected twice
    // in the row.
    BusinessDocumentData data = sample_offer(0);
    const struct {
        const char* description;
        // The first description only loses its outer blanks. The second is nothing but white
        // space, counts as empty and is replaced by the standard text.
        const char* printed;
    } cases[] = {{"  Gerüst stellen ", "Gerüst stellen"}, {" \n ", "Leistung gemäß Vereinbarung"}};
    for (const auto& c : cases) {
        data.description = c.description;
        const auto pdf = generate(data);
        ASSERT_EQ(pdf.pages.size(), 1u);
        EXPECT_TRUE(appear_in_order(pdf.pages[0].text,
                                    {"Gesamtpreis", "1", c.printed, "1 Stck", "1.234,56 EUR",
                                     "1.234,56 EUR", "Gesamtbetrag netto"}));
    }
}

TEST(PdfOffer, StacksTheFooterColumnsWithoutGaps) {
    const double first_baseline = mm(19.5);
    // One line step is 2.7 mm, about 7.7 points. The tolerance of 1.5 points below is much
    // smaller, so a text on the wrong line cannot pass.
    const double step = mm(2.7);
    const struct {
        const char* vat_id;
        const char* first_in_column;
        const char* second_in_column;
    } cases[] = {{"DE123456789", "USt-IdNr.:", "Angebot:"}, {"", "Angebot:", nullptr}};
    // With a VAT number "Angebot:" stands on the second line; without one it must move up to the
    // first instead of leaving a gap.
    for (const auto& c : cases) {
        BusinessDocumentData data = sample_offer(1);
        data.vat_id = c.vat_id;
        const auto pdf = generate(data);
        ASSERT_EQ(pdf.pages.size(), 1u);
        const PdfPage& page = pdf.pages[0];
        const auto baseline_of = [&](const char* text) {
            for (const PdfWord& word : page.words) {
                // Only the lowest 24 mm are searched, so a word with the same text further up the
                // page is not taken for the footer's.
                if (word.text == text && word.top > page.height - mm(24)) {
                    EXPECT_NEAR(word.x, mm(75), 0.5) << text;
                    // Gives the distance from the page's lower edge to the bottom of the word box,
                    // to be compared with a baseline measured from the same edge.
                    return page.height - word.top - word.height;
                }
            }
            // A lambda that returns a value cannot use ASSERT, so a missing word is recorded as a
            // failure and 0 is returned, which fails the comparison as well.
            ADD_FAILURE() << text << " missing in the footer";
            return 0.0;
        };
        // poppler's word box reaches about a fifth of the size below the baseline
        EXPECT_NEAR(baseline_of(c.first_in_column), first_baseline, 1.5) << c.vat_id;
        if (c.second_in_column) {
            EXPECT_NEAR(baseline_of(c.second_in_column), first_baseline - step, 1.5);
        }
    }
}

TEST(PdfOffer, CutsFooterLinesAndTheBadgeName) {
    BusinessDocumentData data = sample_offer(1);
    data.company_name = "Sehr lange Firmenbezeichnung für Bauleistungen aller Art GmbH";
    // Without address and contact names the company name is the only text left in the first footer
    // column, so the joined words can be compared as a whole.
    data.company_address = "";
    data.first_name = "";
    data.last_name = "";
    const auto pdf = generate(data);
    ASSERT_EQ(pdf.pages.size(), 1u);
    const PdfPage& page = pdf.pages[0];
    std::string footer_first_column;
    std::string badge;
    for (const PdfWord& word : page.words) {
        // The second footer column starts at 75 mm, so words that begin left of 70 mm belong to
        // the first.
        if (word.top > page.height - mm(24) && word.x < mm(70)) {
            footer_first_column += (footer_first_column.empty() ? "" : " ") + word.text;
        }
        // The band lies 24 to 30 mm below the top edge and catches the company name under the
        // initials, but not the initials themselves.
        if (word.top < page.height - mm(267) && word.top > page.height - mm(273)) {
            badge += (badge.empty() ? "" : " ") + word.text;
        }
    }
    // The footer keeps 43 characters of the name and the badge 20. Both cut inside a word and add
    // no dots.
    EXPECT_EQ(footer_first_column, "Sehr lange Firmenbezeichnung für Bauleistun");
    EXPECT_EQ(badge, "SEHR LANGE FIRMENBEZ");
}

TEST(PdfOffer, DrawsTheInitialsBadgeWithoutALogo) {
    // At most two words give an initial, so "gmbh" adds none, and a single word gives one letter.
    // A leading "ß" becomes "SS" in capitals, which makes three letters, and an empty name gives
    // "UN".
    const struct {
        const char* company;
        const char* initials;
    } cases[] = {
        {"müller bau gmbh", "MB"},
        {"  Einzelunternehmen  ", "E"},
        {"ßauer Bau", "SSB"},
        {"", "UN"},
    };
    for (const auto& c : cases) {
        BusinessDocumentData data = sample_offer(1);
        data.company_name = c.company;
        const auto pdf = generate(data);
        ASSERT_EQ(pdf.pages.size(), 1u);
        const PdfWord* initials = pdf.find_word(0, c.initials);
        ASSERT_TRUE(initials) << c.company;
        // The middle of the word is compared, not its edge, because the initials differ in width;
        // each must be centred on 178 mm.
        EXPECT_NEAR(initials->x + initials->width / 2, mm(178), 0.5) << c.company;
        EXPECT_NEAR(initials->font_size, 15, 0.05);
    }
}

TEST(PdfOffer, ScalesTheLogoIntoItsBoxOrFallsBackToTheBadge) {
    const std::string red_png = pdf::testing::make_png(200, 100, 0xFF0000, 255);
    const std::string translucent_png = pdf::testing::make_png(200, 100, 0xFF0000, 128);
    const std::string blue_jpeg = pdf::testing::make_jpeg(200, 100, 0x0000FF);
    // Each case names the colour expected inside the box. Red with alpha 128 over white leaves 255
    // - 128 = 127 in green and blue, hence FF7F7F. The cut-off PNG and the text behind a PNG
    // signature must show the grey badge instead of failing the whole document.
    const struct {
        const char* name;
        std::string logo;
        bool badge;
        unsigned centre_colour;
    } cases[] = {
        {"opaque png", red_png, false, 0xFF0000},
        {"png with alpha", translucent_png, false, 0xFF7F7F},
        {"jpeg", blue_jpeg, false, 0x0000FF},
        {"broken png", red_png.substr(0, red_png.size() - 30), true, 0xE5E5E5},
        {"not an image", "\x89PNG\r\n\x1a\n kaputt", true, 0xE5E5E5},
        {"no logo", "", true, 0xE5E5E5},
    };
    const double page_height = mm(297);
    const double box_centre_x = mm(178);
    // Counted from the page's lower edge the centre is at 276.5 mm; the renderer counts from the
    // top, which gives 20.5 mm.
    const double box_centre_y = page_height - mm(267 + 9.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BusinessDocumentData data = sample_offer(1);
        data.logo_content = c.logo;
        // The declared type stays image/png even for the JPEG, so that case passes only when the
        // format is taken from the content.
        data.logo_mime_type = "image/png";
        const std::string bytes = generate_business_document(data);
        const auto pdf = read_pdf(bytes);
        ASSERT_EQ(pdf.pages.size(), 1u);
        // Logo and badge exclude each other: the initials must be found exactly when the image
        // could not be used.
        EXPECT_EQ(pdf.find_word(0, "MB") != nullptr, c.badge);
        // Near the centre of the box, but clear of the badge's texts.
        const unsigned colour =
            pdf::testing::rendered_pixel(bytes, 0, box_centre_x + mm(9), box_centre_y);
        // Red, green and blue are compared one by one with a margin of 8, since JPEG compression
        // and blending can shift a channel slightly.
        for (int shift : {16, 8, 0}) {
            const int got = static_cast<int>((colour >> shift) & 0xFF);
            const int want = static_cast<int>((c.centre_colour >> shift) & 0xFF);
            EXPECT_NEAR(got, want, 8) << std::hex << colour;
        }
        if (!c.badge) {
            // 200 × 100 pixels scale to the full 24 mm width and 12 mm height, centred: the box
            // stays white above and below the image.
            EXPECT_EQ(pdf::testing::rendered_pixel(bytes, 0, box_centre_x, box_centre_y - mm(8)),
                      0xFFFFFFu);
            EXPECT_NE(pdf::testing::rendered_pixel(bytes, 0, box_centre_x, box_centre_y - mm(5)),
                      0xFFFFFFu);
        }
    }
}

TEST(PdfBusinessDocument, ChoosesTheLayoutByKind) {
    // Only the exact text "offer" selects the offer. An empty kind and "Offer" with a capital
    // letter both give the invoice, even though the data come from an offer sample.
    const struct {
        const char* kind;
        const char* title_word;
    } cases[] = {
        {"offer", "ANGEBOT"}, {"invoice", "RECHNUNG"}, {"", "RECHNUNG"}, {"Offer", "RECHNUNG"}};
    for (const auto& c : cases) {
        BusinessDocumentData data = sample_offer(1);
        data.kind = c.kind;
        const auto pdf = generate(data);
        EXPECT_EQ(pdf.title, std::string(c.title_word) + " 05-03-2025-0001") << c.kind;
    }
}

}  // namespace
}  // namespace kontavia
