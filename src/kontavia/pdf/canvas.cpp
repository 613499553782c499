#include "kontavia/pdf/canvas.h"

#include <hpdf_font.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>

#include <algorithm>
#include <string>

#include "kontavia/pdf/content_stream.h"
#include "kontavia/pdf/winansi.h"

namespace kontavia::pdf {
namespace {

// Distance of the Bézier control points from a corner for a quarter circle of radius 1.
constexpr double QUARTER_CIRCLE_KAPPA = 0.5522847498;

// libharu stores single-precision numbers. Values pass through here both when they are set and
// when the setters compare them, so equal settings are recognised; a double such as 0.1 would
// never equal its stored float.
HPDF_REAL real(double value) { return static_cast<HPDF_REAL>(value); }

// libharu's record of the page: its content stream, graphics state and text matrix.
HPDF_PageAttr attributes(HPDF_Page page) { return static_cast<HPDF_PageAttr>(page->attr); }

bool is_colour_component(double value) { return value >= 0 && value <= 1; }

bool is_colour(const Colour& colour) {
    return is_colour_component(colour.red) && is_colour_component(colour.green) &&
           is_colour_component(colour.blue);
}

}  // namespace

// The operators are written here and appended to the page's content stream in one piece per
// drawing call; libharu's own operator calls clear a 512-byte buffer for every operator, which
// made them the largest cost of a long table. libharu's graphics state (colours, line width,
// font, text matrix) is kept up to date with every operator written, so that its getters, its
// saves and restores and its remaining calls (text objects, clipping, images) stay correct.

void PageCanvas::write(const ContentOperators& out) {
    const std::string_view bytes = out.bytes();
    if (bytes.empty()) return;
    const HPDF_STATUS status =
        HPDF_Stream_Write(attributes(page_)->stream, reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
                          static_cast<HPDF_UINT>(bytes.size()));
    if (status != HPDF_OK) throw PdfError("PDF-Seiteninhalt konnte nicht geschrieben werden.");
}

void PageCanvas::check(std::string_view operation) { document_->throw_if_failed(operation); }

// The setters skip values that libharu's graphics state already holds, which keeps the page
// content short; libharu keeps that state across saves and restores of the graphics state.
// Values libharu would refuse go through libharu, which records the error.
void PageCanvas::set_fill(ContentOperators& out, const Colour& colour) {
    const HPDF_RGBColor current = HPDF_Page_GetRGBFill(page_);
    if (current.r == real(colour.red) && current.g == real(colour.green) &&
        current.b == real(colour.blue)) {
        return;
    }
    if (!is_colour(colour)) {
        HPDF_Page_SetRGBFill(page_, real(colour.red), real(colour.green), real(colour.blue));
        return;
    }
    out.number(real(colour.red)).number(real(colour.green)).number(real(colour.blue)).op("rg");
    HPDF_GState state = attributes(page_)->gstate;
    state->rgb_fill = HPDF_RGBColor{real(colour.red), real(colour.green), real(colour.blue)};
    state->cs_fill = HPDF_CS_DEVICE_RGB;
}

void PageCanvas::set_stroke(ContentOperators& out, const Colour& colour, double line_width) {
    HPDF_GState state = attributes(page_)->gstate;
    const HPDF_RGBColor current = HPDF_Page_GetRGBStroke(page_);
    if (current.r != real(colour.red) || current.g != real(colour.green) ||
        current.b != real(colour.blue)) {
        if (is_colour(colour)) {
            out.number(real(colour.red)).number(real(colour.green)).number(real(colour.blue)).op("RG");
            state->rgb_stroke = HPDF_RGBColor{real(colour.red), real(colour.green), real(colour.blue)};
            state->cs_stroke = HPDF_CS_DEVICE_RGB;
        } else {
            HPDF_Page_SetRGBStroke(page_, real(colour.red), real(colour.green), real(colour.blue));
        }
    }
    if (HPDF_Page_GetLineWidth(page_) != real(line_width)) {
        if (line_width >= 0) {
            out.number(real(line_width)).op("w");
            state->line_width = real(line_width);
        } else {
            HPDF_Page_SetLineWidth(page_, real(line_width));
        }
    }
}

void PageCanvas::set_font(ContentOperators& out, FontFace face, double size) {
    HPDF_Font font = document_->font(face);
    if (HPDF_Page_GetCurrentFont(page_) == font &&
        HPDF_Page_GetCurrentFontSize(page_) == real(size)) {
        return;
    }
    // The page's resource name of the font ("F1"), registered on first use.
    const char* local_name = size > 0 && size <= HPDF_MAX_FONTSIZE
                                 ? HPDF_Page_GetLocalFontName(page_, font)
                                 : nullptr;
    if (local_name == nullptr) {
        HPDF_Page_SetFontAndSize(page_, font, real(size));
        return;
    }
    out.name(local_name).number(real(size)).op("Tf");
    HPDF_GState state = attributes(page_)->gstate;
    state->font = font;
    state->font_size = real(size);
    state->writing_mode = static_cast<HPDF_FontAttr>(font->attr)->writing_mode;
}

void PageCanvas::fill_rect(const Rect& rect, const Colour& colour) {
    end_text();
    ContentOperators out(operators_);
    set_fill(out, colour);
    out.number(real(rect.x)).number(real(rect.y)).number(real(rect.width)).number(real(rect.height)).op("re").op("f");
    write(out);
    check("Fläche zeichnen");
}

void PageCanvas::fill_rounded_rect(const Rect& rect, double radius, const Colour& colour) {
    end_text();
    const double r = std::min({radius, rect.width / 2, rect.height / 2});
    const double k = r * QUARTER_CIRCLE_KAPPA;
    const double left = rect.x;
    const double bottom = rect.y;
    const double right = rect.right();
    const double top = rect.top();
    ContentOperators out(operators_);
    set_fill(out, colour);
    out.number(real(left + r)).number(real(bottom)).op("m");
    out.number(real(right - r)).number(real(bottom)).op("l");
    out.number(real(right - r + k)).number(real(bottom)).number(real(right)).number(real(bottom + r - k)).number(real(right))
        .number(real(bottom + r)).op("c");
    out.number(real(right)).number(real(top - r)).op("l");
    out.number(real(right)).number(real(top - r + k)).number(real(right - r + k)).number(real(top)).number(real(right - r))
        .number(real(top)).op("c");
    out.number(real(left + r)).number(real(top)).op("l");
    out.number(real(left + r - k)).number(real(top)).number(real(left)).number(real(top - r + k)).number(real(left))
        .number(real(top - r)).op("c");
    out.number(real(left)).number(real(bottom + r)).op("l");
    out.number(real(left)).number(real(bottom + r - k)).number(real(left + r - k)).number(real(bottom)).number(real(left + r))
        .number(real(bottom)).op("c");
    out.op("h").op("f");
    write(out);
    check("Fläche zeichnen");
}

void PageCanvas::stroke_rect(const Rect& rect, double line_width, const Colour& colour) {
    end_text();
    ContentOperators out(operators_);
    set_stroke(out, colour, line_width);
    out.number(real(rect.x)).number(real(rect.y)).number(real(rect.width)).number(real(rect.height)).op("re").op("S");
    write(out);
    check("Rahmen zeichnen");
}

void PageCanvas::draw_line(double x1, double y1, double x2, double y2, double line_width,
                           const Colour& colour) {
    const LineSegment segment{x1, y1, x2, y2};
    draw_lines(std::span<const LineSegment>(&segment, 1), line_width, colour);
}

void PageCanvas::draw_lines(std::span<const LineSegment> segments, double line_width,
                            const Colour& colour) {
    if (segments.empty()) return;
    end_text();
    ContentOperators out(operators_);
    set_stroke(out, colour, line_width);
    for (const LineSegment& segment : segments) {
        out.number(real(segment.x1)).number(real(segment.y1)).op("m");
        out.number(real(segment.x2)).number(real(segment.y2)).op("l");
    }
    out.op("S");
    write(out);
    check("Linie zeichnen");
}

void PageCanvas::draw_encoded_text(std::string_view encoded, double x, double y,
                                   const TextStyle& style) {
    if (encoded.empty()) return;
    // Consecutive texts share one text object (a table row is one BT ... ET with Td moves);
    // the colour and font operators are valid inside it and are written only on a change.
    if (HPDF_Page_GetGMode(page_) != HPDF_GMODE_TEXT_OBJECT) HPDF_Page_BeginText(page_);
    ContentOperators out(operators_);
    set_fill(out, style.colour);
    set_font(out, style.font, style.size);
    // Td moves relative to the start of the previous text; the difference is taken in single
    // precision from libharu's text matrix, as libharu's own text calls take it.
    HPDF_TransMatrix& matrix = attributes(page_)->text_matrix;
    const float dx = real(x) - matrix.x;
    const float dy = real(y) - matrix.y;
    out.number(dx).number(dy).op("Td");
    out.string(encoded).op("Tj");
    matrix.x += dx;
    matrix.y += dy;
    // libharu would also advance its text position by the width; nothing here reads it.
    attributes(page_)->text_pos = HPDF_Point{matrix.x, matrix.y};
    write(out);
    check("Text setzen");
}

void PageCanvas::end_text() {
    if (HPDF_Page_GetGMode(page_) != HPDF_GMODE_TEXT_OBJECT) return;
    HPDF_Page_EndText(page_);
    check("Text beenden");
}

void PageCanvas::draw_text(std::string_view text, double x, double y, const TextStyle& style,
                           TextAlign anchor) {
    const std::string encoded = encode_winansi(text);
    // Measured on the encoded bytes, since the width table has one entry per WinAnsi byte; a UTF-8
    // "ä" has two bytes and would count twice. With x = 500 and a width of 80, the text starts at
    // 420 for RIGHT and at 460 for CENTRE.
    const double width = font_metrics(style.font).text_width(encoded, style.size);
    double left = x;
    if (anchor == TextAlign::CENTRE) left -= width / 2;
    if (anchor == TextAlign::RIGHT) left -= width;
    draw_encoded_text(encoded, left, y, style);
}

void PageCanvas::draw_image(const RasterImage& image, const Rect& box) {
    end_text();
    HPDF_Image loaded = document_->image(image);
    HPDF_Page_DrawImage(page_, loaded, real(box.x), real(box.y), real(box.width), real(box.height));
    check("Bild zeichnen");
}

void PageCanvas::begin_clip(const Rect& clip) {
    end_text();
    HPDF_Page_GSave(page_);  // libharu saves its graphics state with it
    {
        ContentOperators out(operators_);
        out.number(real(clip.x)).number(real(clip.y)).number(real(clip.width)).number(real(clip.height)).op("re");
        out.op("W").op("n");
        write(out);
    }
    check("Ausschnitt setzen");
}

void PageCanvas::end_clip() {
    end_text();
    HPDF_Page_GRestore(page_);
    check("Ausschnitt beenden");
}

}  // namespace kontavia::pdf
