// The page-content operators the canvas writes itself: numbers with libharu's digits, escaped
// strings, and whole pages that come out byte for byte as libharu's own drawing calls write them.
#include <gtest/gtest.h>
#include <hpdf.h>
#include <hpdf_utils.h>

#include <cstring>
#include <string>
#include <vector>

#include "kontavia/pdf/canvas.h"
#include "kontavia/pdf/content_stream.h"
#include "kontavia/pdf/document.h"
#include "kontavia/pdf/hpdf_document.h"
#include "kontavia/pdf/winansi.h"
#include "unit/pdf_test_reader.h"

namespace kontavia::pdf {
namespace {

// Starts from an empty string, so the result is exactly what append_pdf_number adds for one value,
// with no separator around it.
std::string number(float value) {
    std::string out;
    append_pdf_number(out, value);
    return out;
}

// The buffer is zero-filled and the end pointer is its last byte, so the digits read back as a
// terminated C string.
std::string libharu_number(float value) {
    char buffer[64] = {};
    HPDF_FToA(buffer, value, buffer + sizeof buffer - 1);
    return buffer;
}

TEST(PdfContentStream, NumbersAreWrittenInPlainNotationWithFiveDecimals) {
    // The rows cover rounding to the fifth decimal (0.299999 becomes 0.3, 0.000015 becomes
    // 0.00002), a sign dropped when the rounded value is zero, and magnitudes above 32767 held at
    // that limit. 595.2756 shows the digits of the nearest float, which is why it ends in 57.
    const struct {
        float value;
        const char* written;
    } cases[] = {
        {0.0F, "0"},           {-0.0F, "0"},           {7.0F, "7"},
        {100.25F, "100.25"},   {-12.5F, "-12.5"},      {0.299999F, "0.3"},
        {0.000015F, "0.00002"}, {-0.000004F, "0"},     {595.2756F, "595.27557"},
        {1e-9F, "0"},          {40000.0F, "32767"},    {-40000.0F, "-32767"},
        {1e30F, "32767"},
    };
    for (const auto& c : cases) EXPECT_EQ(number(c.value), c.written) << c.value;
}

// Positions on the page stay where libharu put them: the same digits for every coordinate of an
// A4 page in steps of 1/1000 pt and for fractions of a point in steps of 1/64.
TEST(PdfContentStream, NumbersHaveTheDigitsLibharuWrites) {
    // Counts every mismatch, but only the first five are reported one by one: the increment sits
    // in the condition and runs for each differing value. The final check then prints the total
    // instead of flooding the log.
    int differences = 0;
    const auto compare = [&](float value) {
        std::string expected = libharu_number(value);
        if (expected == "-0") expected = "0";  // libharu's sign of a value that rounds to zero
        if (number(value) != expected && ++differences <= 5) {
            ADD_FAILURE() << value << ": " << number(value) << " instead of " << expected;
        }
    };
    // Runs from -900 to 900 pt, which takes in the A4 height of about 842 pt in both signs.
    for (int k = -900000; k <= 900000; ++k) compare(static_cast<float>(k) / 1000.0F);
    // Multiples of 1/64 are exact in a float, and the odd ones have six decimals ending in 5, such
    // as 1/64 = 0.015625. They lie exactly halfway between two five-decimal results, so they test
    // how ties are rounded.
    for (int k = -64 * 64; k <= 64 * 64; ++k) compare(static_cast<float>(k) / 64.0F);
    EXPECT_EQ(differences, 0);
}

TEST(PdfContentStream, StringsEscapeDelimitersAndBytesOutsidePrintableAscii) {
    // Escapes always have three octal digits, so a digit that follows cannot be read as part of
    // the code: "#1" becomes \043 and then a plain 1.
    const struct {
        std::string bytes;
        const char* written;
    } cases[] = {
        {"", "()"},
        {"Seite 1 von 2", "(Seite 1 von 2)"},
        {"(a) \\ b", "(\\050a\\051 \\134 b)"},
        {"100% #1 /x <y> [z] {w}", "(100\\045 \\0431 \\057x \\074y\\076 \\133z\\135 \\173w\\175)"},
        {encode_winansi("Müller €"), "(M\\374ller \\200)"},
        {std::string("\x01\x7F\xFF", 3), "(\\001\\177\\377)"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_pdf_string(out, c.bytes);
        EXPECT_EQ(out, c.written) << c.bytes;
    }
}

TEST(PdfContentStream, OperatorsFollowTheirOperands) {
    // The buffer starts with old content to show that none of it reaches bytes(): the expected
    // result begins directly with /F1.
    std::string buffer = "left over";
    ContentOperators out(buffer);
    out.name("F1").number(7).op("Tf").number(10.5F).number(-3).op("Td").string("a(b)").op("Tj");
    EXPECT_EQ(out.bytes(), "/F1 7 Tf\n10.5 -3 Td\n(a\\050b\\051) Tj\n");
}

// The same drawing, once through the canvas and once through libharu's own calls, gives the
// same file: every operator, number and glyph subset agrees.
struct Drawing {
    // UTF-8 text. The canvas takes it as it is, while the libharu side encodes it to WinAnsi
    // first.
    std::string text;
    // Position in points with y counted upwards from the bottom of the page, handed to libharu
    // unchanged.
    double x;
    double y;
    TextStyle style;
};

// Both drawing functions pick entries by index: 0 to 3 come before the lines, 4 goes inside the
// clip and 5 after it. Neighbours differ on purpose: entry 2 repeats the font, size and colour of
// entry 1, and entry 3 changes only the colour. An added entry is drawn only if both functions are
// extended.
const std::vector<Drawing> DRAWINGS = {
    {"RECHNUNG", 56.69, 760.3, {FontFace::HELVETICA_BOLD, 22, Colour{0.1, 0.3, 0.2}}},
    {"Position 1: Fliesen legen", 62.36, 700.125, {FontFace::HELVETICA, 9, BLACK}},
    {"1.234,56 €", 480.333, 700.125, {FontFace::HELVETICA, 9, BLACK}},
    {"Müller & Söhne (Bau) 100%", 62.36, 688.9, {FontFace::HELVETICA, 9, Colour{0.4, 0.4, 0.4}}},
    {"Summe", 420.1, 650.77, {FontFace::HELVETICA_BOLD, 10, BLACK}},
    {"Seite 1/2", 538.58, 26.93, {FontFace::HELVETICA, 7, Colour{0.4, 0.4, 0.4}}},
};

std::string through_canvas(bool embed_fonts) {
    HpdfDocument document(false, embed_fonts);
    HPDF_Page page = document.add_page(595.28, 841.89);
    PageCanvas canvas(document, page, 595.28, 841.89);
    canvas.fill_rect(Rect{56.69, 690, 481.89, 14.2}, Colour{0.9, 0.95, 0.9});
    for (std::size_t i = 0; i < 4; ++i) {
        canvas.draw_text(DRAWINGS[i].text, DRAWINGS[i].x, DRAWINGS[i].y, DRAWINGS[i].style);
    }
    // Both segments go into one call, which has to give a single path with one stroke, as on the
    // libharu side.
    const PageCanvas::LineSegment lines[] = {{56.69, 686.5, 538.58, 686.5},
                                             {56.69, 670.25, 538.58, 670.25}};
    canvas.draw_lines(lines, 0.35, Colour{0.8, 0.8, 0.8});
    canvas.draw_line(56.69, 660, 538.58, 660, 1, BLACK);
    canvas.stroke_rect(Rect{400, 640, 138.58, 24}, 0.5, Colour{0.1, 0.3, 0.2});
    canvas.clipped(Rect{400, 640, 138.58, 24}, [&] {
        canvas.draw_text(DRAWINGS[4].text, DRAWINGS[4].x, DRAWINGS[4].y, DRAWINGS[4].style);
    });
    canvas.draw_text(DRAWINGS[5].text, DRAWINGS[5].x, DRAWINGS[5].y, DRAWINGS[5].style);
    // The last text leaves its text object open, so it is closed here before saving, matching the
    // final HPDF_Page_EndText of the other drawing.
    canvas.end_text();
    return document.save();
}

// Repeats the canvas drawing step by step. It keeps the current fill, font and size itself and
// writes an operator only when one of them changes, because a redundant operator would already
// make the files differ.
std::string through_libharu(bool embed_fonts) {
    HpdfDocument document(false, embed_fonts);
    HPDF_Page page = document.add_page(595.28, 841.89);
    // Narrows to libharu's float type before anything is compared. A double 0.1 never equals 0.1F,
    // so unconverted colours would look changed for each text.
    const auto real = [](double value) { return static_cast<HPDF_REAL>(value); };
    // Black is the fill colour a PDF page starts with. The null font and zero size make the first
    // text set its font.
    HPDF_RGBColor fill{0, 0, 0};
    HPDF_Font font = nullptr;
    HPDF_REAL size = 0;
    const auto text = [&](const Drawing& drawing) {
        const HPDF_RGBColor colour{real(drawing.style.colour.red), real(drawing.style.colour.green),
                                   real(drawing.style.colour.blue)};
        // Consecutive texts share one text object; a new one is opened only after a path or
        // restore has closed the last.
        if (HPDF_Page_GetGMode(page) != HPDF_GMODE_TEXT_OBJECT) HPDF_Page_BeginText(page);
        if (colour.r != fill.r || colour.g != fill.g || colour.b != fill.b) {
            HPDF_Page_SetRGBFill(page, colour.r, colour.g, colour.b);
            fill = colour;
        }
        // One operator sets font and size together, so a change in either writes both.
        if (document.font(drawing.style.font) != font || real(drawing.style.size) != size) {
            font = document.font(drawing.style.font);
            size = real(drawing.style.size);
            HPDF_Page_SetFontAndSize(page, font, size);
        }
        HPDF_Page_TextOut(page, real(drawing.x), real(drawing.y),
                          encode_winansi(drawing.text).c_str());
    };
    HPDF_Page_SetRGBFill(page, 0.9F, 0.95F, 0.9F);
    // The rectangle set its colour without the lambda, so it is recorded here. Otherwise a first
    // text in black would be taken as unchanged and come out in the light green.
    fill = HPDF_RGBColor{0.9F, 0.95F, 0.9F};
    HPDF_Page_Rectangle(page, real(56.69), 690, real(481.89), real(14.2));
    HPDF_Page_Fill(page);
    for (std::size_t i = 0; i < 4; ++i) text(DRAWINGS[i]);
    // Path operators are not allowed inside a text object, so it ends before the lines begin.
    HPDF_Page_EndText(page);
    HPDF_Page_SetRGBStroke(page, 0.8F, 0.8F, 0.8F);
    HPDF_Page_SetLineWidth(page, 0.35F);
    HPDF_Page_MoveTo(page, real(56.69), 686.5F);
    HPDF_Page_LineTo(page, real(538.58), 686.5F);
    HPDF_Page_MoveTo(page, real(56.69), 670.25F);
    HPDF_Page_LineTo(page, real(538.58), 670.25F);
    HPDF_Page_Stroke(page);
    HPDF_Page_SetRGBStroke(page, 0, 0, 0);
    HPDF_Page_SetLineWidth(page, 1);
    HPDF_Page_MoveTo(page, real(56.69), 660);
    HPDF_Page_LineTo(page, real(538.58), 660);
    HPDF_Page_Stroke(page);
    HPDF_Page_SetRGBStroke(page, 0.1F, 0.3F, 0.2F);
    HPDF_Page_SetLineWidth(page, 0.5F);
    HPDF_Page_Rectangle(page, 400, 640, real(138.58), 24);
    HPDF_Page_Stroke(page);
    HPDF_Page_GSave(page);
    HPDF_Page_Rectangle(page, 400, 640, real(138.58), 24);
    HPDF_Page_Clip(page);
    // The clip takes effect when the path ends, and ending it this way paints nothing.
    HPDF_Page_EndPath(page);
    text(DRAWINGS[4]);
    // The text object opened inside the clip must close before the graphics state is restored.
    HPDF_Page_EndText(page);
    HPDF_Page_GRestore(page);
    // The restore brings back the colour and font from before the save.
    fill = HPDF_Page_GetRGBFill(page);
    // The state is again that of entry 3, grey 0.4 at 9 pt, not the black bold 10 pt of the
    // clipped text. Entry 5 has the same grey, so it writes only its new size of 7.
    font = HPDF_Page_GetCurrentFont(page);
    size = HPDF_Page_GetCurrentFontSize(page);
    text(DRAWINGS[5]);
    HPDF_Page_EndText(page);
    document.throw_if_failed("Vergleichsseite");
    return document.save();
}

TEST(PdfContentStream, CanvasPagesMatchLibharusOwnOperators) {
    for (const bool embed_fonts : {false, true}) {
        const std::string canvas = through_canvas(embed_fonts);
        const std::string libharu = through_libharu(embed_fonts);
        EXPECT_EQ(canvas.size(), libharu.size()) << "embedded fonts: " << embed_fonts;
        // Compared as a bool so that a failure does not print two whole PDF files; the size check
        // above gives a first hint instead.
        EXPECT_TRUE(canvas == libharu) << "embedded fonts: " << embed_fonts;
    }
}

// A table row paints its cell backgrounds first and then sets all its texts in one text object,
// instead of opening one per cell between the backgrounds; neighbouring cells of one colour are
// filled as one rectangle, a cell of another colour gets its own.
TEST(PdfContentStream, ATableRowSetsItsTextsInOneTextObject) {
    constexpr ParagraphStyle CELL{FontFace::HELVETICA, 8, 10, BLACK, TextAlign::LEFT, 0, 0};
    std::vector<std::vector<TableCell>> rows;
    for (int row = 0; row < 3; ++row) {
        rows.push_back({Paragraph(CELL, "Datum"), Paragraph(CELL, "Nummer"),
                        Paragraph(CELL, "Betrag")});
    }
    Table table({mm(30), mm(30), mm(30)}, std::move(rows));
    table.style.row_backgrounds({}, {WHITE, Colour{0.9, 0.95, 0.9}}).grid({}, 0.35, BLACK);
    DocumentTemplate document;
    document.page = PageSetup{PageOrientation::PORTRAIT, Padding{mm(20), mm(20), mm(20), mm(20)}};
    const std::string pdf = render_pdf(document, {std::move(table)});
    // The counts search the raw file bytes, so they rely on page content being written
    // uncompressed. Three rows give three text objects, three fills, as each row has one colour
    // and white is painted too, and 3 × 3 = 9 texts.
    EXPECT_EQ(testing::occurrences(pdf, "\nBT\n"), 3u);
    EXPECT_EQ(testing::occurrences(pdf, " re\nf\n"), 3u);
    EXPECT_EQ(testing::occurrences(pdf, ") Tj\n"), 9u);

    std::vector<std::vector<TableCell>> marked;
    for (int row = 0; row < 2; ++row) {
        marked.push_back({Paragraph(CELL, "A"), Paragraph(CELL, "B"), Paragraph(CELL, "C")});
    }
    Table middle({mm(30), mm(30), mm(30)}, std::move(marked));
    // The second background covers column 1 from the first row to the last, -1 counting from the
    // end, and replaces the white there. No two neighbouring cells then share a colour, so nothing
    // merges: 2 rows × 3 cells = 6 fills.
    middle.style.background({}, WHITE).background({1, 0, 1, -1}, Colour{0.9, 0.95, 0.9});
    const std::string split = render_pdf(document, {std::move(middle)});
    EXPECT_EQ(testing::occurrences(split, " re\nf\n"), 6u);  // white, green, white per row
}

}  // namespace
}  // namespace kontavia::pdf
