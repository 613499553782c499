// The BWA PDF read back as its reader sees it: letterhead with badge or logo, the report table
// with every line and column, amounts, the note, disclaimer and page footer on every page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kontavia/pdf/bwa_pdf.h"
#include "kontavia/pdf/document.h"
#include "pdf_test_reader.h"

namespace kontavia {
namespace {

using pdf::mm;
using pdf::testing::appear_in_order;
using pdf::testing::occurrences;
using pdf::testing::PdfWord;
using pdf::testing::read_pdf;
using pdf::testing::ReadPdf;

constexpr const char* DISCLAIMER =
    "Diese automatisch erzeugte BWA ist eine betriebswirtschaftliche Arbeitsgrundlage und ersetzt "
    "keine steuerliche Prüfung oder einen Jahresabschluss.";

// The text area of the BWA pages.
const pdf::Rect BWA_AREA =
    pdf::PageSetup{pdf::PageOrientation::LANDSCAPE, {mm(10), mm(10), mm(17), mm(10)}}.text_area();

std::string generate(const BwaReport& report, const BwaPdfProfile& profile = {}) {
    return generate_bwa_pdf(report, profile, "2025-03-05");
}

// The word `text` standing on the same line as the first word `row_label`, or null.
const PdfWord* word_in_row(const ReadPdf& pdf, const std::string& row_label,
                           const std::string& text) {
    const PdfWord* label = pdf.find_word(0, row_label);
    if (!label) return nullptr;
    for (const PdfWord& word : pdf.pages[0].words) {
        if (word.text == text && std::abs(word.top - label->top) < 1) return &word;
    }
    return nullptr;
}

// The badge: the word "BWA" set in the 12 pt badge style.
const PdfWord* badge_word(const ReadPdf& pdf) {
    for (const PdfWord& word : pdf.pages[0].words) {
        if (word.text == "BWA" && std::abs(word.font_size - 12) < 0.1) return &word;
    }
    return nullptr;
}

TEST(PdfBwa, PrintsAYearWithoutBookingsAsZeroAmountsInTheLandscapeLayout) {
    const std::string bytes = generate(build_bwa_report({}, 2025));
    const ReadPdf pdf = read_pdf(bytes);
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_NEAR(pdf.pages[0].width, mm(297), 1);
    EXPECT_NEAR(pdf.pages[0].height, mm(210), 1);
    EXPECT_EQ(pdf.title, "Betriebswirtschaftliche Auswertung 2025");
    EXPECT_EQ(pdf.author, "Unternehmen");
    for (const auto& font : pdf.fonts) {
        EXPECT_TRUE(font.name == "Helvetica" || font.name == "Helvetica-Bold") << font.name;
        EXPECT_FALSE(font.embedded);
    }

    const std::string& text = pdf.pages[0].text;
    EXPECT_TRUE(appear_in_order(text, {"BWA",
                                       "Unternehmen",
                                       "Finanzübersicht",
                                       "Betriebswirtschaftliche Auswertung (BWA)",
                                       "Geschäftsjahr 2025 | Erstellt am 05.03.2025 | Werte in EUR",
                                       "Umsätze und Kosten",
                                       "Jan",
                                       "Feb",
                                       "Mrz",
                                       "Apr",
                                       "Mai",
                                       "Jun",
                                       "Jul",
                                       "Aug",
                                       "Sep",
                                       "Okt",
                                       "Nov",
                                       "Dez",
                                       "Gesamt",
                                       "1. Betrieblicher Rohertrag",
                                       "Umsatzerlöse",
                                       "Bestandsveränderungen",
                                       "Aktivierte Eigenleistungen",
                                       "Sonstige betriebliche Erlöse",
                                       "Summe: Betrieblicher Rohertrag",
                                       "2. Kostenarten",
                                       "Personalkosten",
                                       "Material / Wareneinkauf",
                                       "Raumkosten",
                                       "Werbekosten",
                                       "Reisekosten",
                                       "Betriebliche Steuern",
                                       "Versicherungen / Beiträge",
                                       "Kfz-Kosten",
                                       "Kosten der Warenabgabe",
                                       "Abschreibungen",
                                       "Reparatur / Wartung",
                                       "Besondere Kosten",
                                       "Sonstige Kosten",
                                       "Summe: Kostenarten",
                                       "Betriebsergebnis (EBIT)",
                                       "3. Zinsaufwand",
                                       "Zinsaufwand",
                                       "Sonstiger neutraler Aufwand",
                                       "Summe: Neutraler Aufwand",
                                       "4. Zinserträge",
                                       "Zinserträge",
                                       "Sonstige neutrale Erträge",
                                       "Summe: Neutrale Erträge",
                                       "Vorläufiges Ergebnis",
                                       BWA_NOTE.data(),
                                       DISCLAIMER,
                                       "Unternehmen - BWA 2025",
                                       "Seite 1"}));
    // 27 amount, total and result rows of 12 months and the year total each.
    EXPECT_EQ(occurrences(text, "0,00 €"), 27u * 13u);
    EXPECT_EQ(occurrences(text, "€"), 27u * 13u);
    ASSERT_TRUE(badge_word(pdf));

    // Table columns: label 58 mm, months 15.2 mm, total 20.6 mm, centred in the text area, with
    // 3 pt side padding; the year total of the result row stands right in the last column.
    const pdf::Rect& area = BWA_AREA;
    const double table_left = area.x + (area.width - mm(58 + 12 * 15.2 + 20.6)) / 2;
    const PdfWord* label = pdf.find_word(0, "Umsatzerlöse");
    const PdfWord* january = pdf.find_word(0, "Jan");
    const PdfWord* total = pdf.find_word(0, "Gesamt");
    ASSERT_TRUE(label && january && total);
    EXPECT_NEAR(label->x, table_left + 3, 0.75);
    EXPECT_NEAR(january->x + january->width, table_left + mm(58 + 15.2) - 3, 0.75);
    EXPECT_NEAR(total->x + total->width, table_left + mm(58 + 12 * 15.2 + 20.6) - 3, 0.75);
    EXPECT_NEAR(label->font_size, 5.8, 0.05);

    // Page decoration: note and disclaimer above the footer rule, company line and page number
    // below it, at their baselines.
    const PdfWord* seite = pdf.find_word(0, "Seite");
    const PdfWord* note = pdf.find_word(0, "basiert");
    ASSERT_TRUE(seite && note);
    EXPECT_NEAR(seite->font_size, 6.5, 0.05);
    EXPECT_NEAR(note->font_size, 5.6, 0.05);
    EXPECT_GT(seite->top, mm(210 - 10));
    EXPECT_LT(note->top + note->height, mm(210 - 13));

    // Backgrounds: header green, section row soft green, the total column of a line, result row.
    const pdf::testing::RenderedPage rendered(bytes, 0);
    const auto colour_beside = [&](const char* word, double x) {
        const PdfWord* found = pdf.find_word(0, word);
        return found ? rendered.pixel(x, found->top + found->height / 2) : 0u;
    };
    EXPECT_EQ(colour_beside("Umsätze", table_left + 1), 0x155F49u);
    EXPECT_EQ(colour_beside("2.", table_left + 1), 0xE4F3ECu);
    EXPECT_EQ(colour_beside("Raumkosten", table_left + 1), 0xFFFFFFu);
    EXPECT_EQ(colour_beside("Raumkosten", table_left + mm(58 + 12 * 15.2) + 1), 0xF5F8F6u);
    EXPECT_EQ(colour_beside("Vorläufiges", table_left + 1), 0xF0F4F1u);
}

TEST(PdfBwa, PrintsNegativeMonthsWithALeadingMinusInTheirColumn) {
    const BwaReport report = build_bwa_report({{3, "8400", "Erlöse", "REVENUE", -1234567},
                                               {3, "8100", "Steuerfreie Umsätze", "REVENUE", 1000},
                                               {5, "4930", "Bürobedarf", "EXPENSE", 8000}},
                                              2025);
    const ReadPdf pdf = read_pdf(generate(report, {"Muster GmbH", ""}));
    ASSERT_EQ(pdf.pages.size(), 1u);
    const std::string& text = pdf.pages[0].text;
    EXPECT_TRUE(appear_in_order(
        text, {"Umsatzerlöse", "-12.335,67 €", "-12.335,67 €", "Sonstige Kosten", "80,00 €",
               "80,00 €", "Betriebsergebnis (EBIT)", "-12.335,67 €", "-80,00 €", "-12.415,67 €",
               "Vorläufiges Ergebnis", "-12.335,67 €", "-80,00 €", "-12.415,67 €"}));
    // March is the third month column.
    const PdfWord* march = word_in_row(pdf, "Umsatzerlöse", "-12.335,67");
    const PdfWord* header = pdf.find_word(0, "Mrz");
    ASSERT_TRUE(march && header);
    const PdfWord* euro = nullptr;
    for (const PdfWord& word : pdf.pages[0].words) {
        if (word.text == "€" && std::abs(word.top - march->top) < 1 && word.x > march->x &&
            (!euro || word.x < euro->x)) {
            euro = &word;
        }
    }
    ASSERT_TRUE(euro);
    EXPECT_NEAR(euro->x + euro->width, header->x + header->width, 0.75);
    EXPECT_EQ(pdf.author, "Muster GmbH");
    EXPECT_TRUE(
        appear_in_order(text, {"Muster GmbH", "Finanzübersicht", "Muster GmbH - BWA 2025"}));
}

TEST(PdfBwa, ShowsTheScaledLogoOrTheGreenBadge) {
    const std::string wide_png = pdf::testing::make_png(300, 100, 0xFF0000, 255);
    const std::string tall_jpeg = pdf::testing::make_jpeg(100, 200, 0x0000FF);
    const struct {
        const char* name;
        std::string logo;
        bool badge;
        double width_mm;  // of the logo
        unsigned colour;  // inside the letterhead's left cell
    } cases[] = {
        {"wide png", wide_png, false, 24, 0xFF0000},
        {"tall jpeg", tall_jpeg, false, 8, 0x0000FF},
        {"broken image", wide_png.substr(0, 40), true, 0, 0x155F49},
        {"no logo", "", true, 0, 0x155F49},
    };
    const pdf::Rect& area = BWA_AREA;
    const double letterhead_left = area.x + (area.width - mm(277)) / 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = generate(build_bwa_report({}, 2025), {"Logo AG", c.logo});
        const ReadPdf pdf = read_pdf(bytes);
        ASSERT_EQ(pdf.pages.size(), 1u);
        EXPECT_EQ(badge_word(pdf) != nullptr, c.badge);
        const PdfWord* company = pdf.find_word(0, "Logo");
        ASSERT_TRUE(company);
        EXPECT_NEAR(company->x, letterhead_left + mm(30), 0.75);
        const double middle = company->top + company->height;
        const unsigned inside =
            pdf::testing::rendered_pixel(bytes, 0, letterhead_left + mm(2), middle);
        for (int shift : {16, 8, 0}) {
            EXPECT_NEAR(static_cast<int>((inside >> shift) & 0xFF),
                        static_cast<int>((c.colour >> shift) & 0xFF), 8)
                << std::hex << inside;
        }
        if (!c.badge) {
            // The logo keeps its proportions inside 24 × 16 mm: the cell is white beyond it.
            EXPECT_EQ(pdf::testing::rendered_pixel(bytes, 0, letterhead_left + mm(c.width_mm) + 2,
                                                   middle),
                      0xFFFFFFu);
        }
    }
}

TEST(PdfBwa, KeepsALongOrUnusualCompanyNameInsideThePage) {
    const std::string long_name =
        "Ærger & Söhne <b>Bau</b> 🏗 \"Nord\" " + std::string(170, 'W');
    const std::string bytes = generate(build_bwa_report({}, 2025), {long_name, ""});
    const ReadPdf pdf = read_pdf(bytes);
    // The name wraps over several lines of the letterhead, which pushes the end of the table onto
    // a second page, where the header row is repeated.
    ASSERT_EQ(pdf.pages.size(), 2u);
    EXPECT_NE(pdf.pages[0].text.find("Ærger & Söhne <b>Bau</b> ? \"Nord\""), std::string::npos);
    EXPECT_TRUE(appear_in_order(pdf.pages[1].text,
                                {"Umsätze und Kosten", "Jan", "Gesamt", "Vorläufiges Ergebnis"}));
    for (std::size_t p = 0; p < pdf.pages.size(); ++p) {
        SCOPED_TRACE(p);
        const std::string& text = pdf.pages[p].text;
        EXPECT_TRUE(appear_in_order(
            text, {BWA_NOTE.data(), DISCLAIMER, "BWA 2025", "Seite " + std::to_string(p + 1)}));
        for (const PdfWord& word : pdf.pages[p].words) {
            EXPECT_GE(word.x, mm(10) - 1) << word.text;
            EXPECT_LE(word.x + word.width, mm(287) + 1) << word.text;
        }
        // The table rows end above the note, also on a page the table fills: the text of a row
        // is centred in it, and no row is taller than 14.2 pt (a section row).
        const PdfWord* note = pdf.find_word(p, "basiert");
        ASSERT_TRUE(note);
        constexpr double HALF_ROW = 7.1;
        for (const PdfWord& word : pdf.pages[p].words) {
            if (word.top < note->top - 1) {
                EXPECT_LT(word.top + word.height / 2 + HALF_ROW, note->top) << word.text;
            }
        }
        // The footer's company part ends before the page number.
        const PdfWord* seite = pdf.find_word(p, "Seite");
        ASSERT_TRUE(seite);
        for (const PdfWord& word : pdf.pages[p].words) {
            if (std::abs(word.top - seite->top) < 1 && &word != seite && word.x < seite->x) {
                EXPECT_LT(word.x + word.width, seite->x) << word.text;
            }
        }
    }
}

}  // namespace
}  // namespace kontavia
