#include "kontavia/pdf/canvas.h"

#include <algorithm>
#include <string>

#include "kontavia/pdf/winansi.h"

namespace kontavia::pdf {
namespace {

// Distance of the Bézier control points from a corner for a quarter circle of radius 1.
constexpr double QUARTER_CIRCLE_KAPPA = 0.5522847498;

HPDF_REAL real(double value) { return static_cast<HPDF_REAL>(value); }

}  // namespace

void PageCanvas::check(std::string_view operation) { document_->throw_if_failed(operation); }

// The setters skip values that libharu's graphics state already holds, which keeps the page
// content short; libharu keeps that state across saves and restores of the graphics state.
void PageCanvas::set_fill(const Colour& colour) {
    const HPDF_RGBColor current = HPDF_Page_GetRGBFill(page_);
    if (current.r == real(colour.red) && current.g == real(colour.green) &&
        current.b == real(colour.blue)) {
        return;
    }
    HPDF_Page_SetRGBFill(page_, real(colour.red), real(colour.green), real(colour.blue));
}

void PageCanvas::set_stroke(const Colour& colour, double line_width) {
    const HPDF_RGBColor current = HPDF_Page_GetRGBStroke(page_);
    if (current.r != real(colour.red) || current.g != real(colour.green) ||
        current.b != real(colour.blue)) {
        HPDF_Page_SetRGBStroke(page_, real(colour.red), real(colour.green), real(colour.blue));
    }
    if (HPDF_Page_GetLineWidth(page_) != real(line_width)) {
        HPDF_Page_SetLineWidth(page_, real(line_width));
    }
}

void PageCanvas::set_font(FontFace face, double size) {
    HPDF_Font font = document_->font(face);
    if (HPDF_Page_GetCurrentFont(page_) == font &&
        HPDF_Page_GetCurrentFontSize(page_) == real(size)) {
        return;
    }
    HPDF_Page_SetFontAndSize(page_, font, real(size));
}

void PageCanvas::fill_rect(const Rect& rect, const Colour& colour) {
    end_text();
    set_fill(colour);
    HPDF_Page_Rectangle(page_, real(rect.x), real(rect.y), real(rect.width), real(rect.height));
    HPDF_Page_Fill(page_);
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
    set_fill(colour);
    HPDF_Page_MoveTo(page_, real(left + r), real(bottom));
    HPDF_Page_LineTo(page_, real(right - r), real(bottom));
    HPDF_Page_CurveTo(page_, real(right - r + k), real(bottom), real(right), real(bottom + r - k),
                      real(right), real(bottom + r));
    HPDF_Page_LineTo(page_, real(right), real(top - r));
    HPDF_Page_CurveTo(page_, real(right), real(top - r + k), real(right - r + k), real(top),
                      real(right - r), real(top));
    HPDF_Page_LineTo(page_, real(left + r), real(top));
    HPDF_Page_CurveTo(page_, real(left + r - k), real(top), real(left), real(top - r + k),
                      real(left), real(top - r));
    HPDF_Page_LineTo(page_, real(left), real(bottom + r));
    HPDF_Page_CurveTo(page_, real(left), real(bottom + r - k), real(left + r - k), real(bottom),
                      real(left + r), real(bottom));
    HPDF_Page_ClosePath(page_);
    HPDF_Page_Fill(page_);
    check("Fläche zeichnen");
}

void PageCanvas::stroke_rect(const Rect& rect, double line_width, const Colour& colour) {
    end_text();
    set_stroke(colour, line_width);
    HPDF_Page_Rectangle(page_, real(rect.x), real(rect.y), real(rect.width), real(rect.height));
    HPDF_Page_Stroke(page_);
    check("Rahmen zeichnen");
}

void PageCanvas::draw_line(double x1, double y1, double x2, double y2, double line_width,
                           const Colour& colour) {
    end_text();
    set_stroke(colour, line_width);
    HPDF_Page_MoveTo(page_, real(x1), real(y1));
    HPDF_Page_LineTo(page_, real(x2), real(y2));
    HPDF_Page_Stroke(page_);
    check("Linie zeichnen");
}

void PageCanvas::draw_lines(std::span<const LineSegment> segments, double line_width,
                            const Colour& colour) {
    if (segments.empty()) return;
    end_text();
    set_stroke(colour, line_width);
    for (const LineSegment& segment : segments) {
        HPDF_Page_MoveTo(page_, real(segment.x1), real(segment.y1));
        HPDF_Page_LineTo(page_, real(segment.x2), real(segment.y2));
    }
    HPDF_Page_Stroke(page_);
    check("Linie zeichnen");
}

void PageCanvas::draw_encoded_text(std::string_view encoded, double x, double y,
                                   const TextStyle& style) {
    if (encoded.empty()) return;
    const std::string text(encoded);  // libharu expects a terminated string
    // Consecutive texts share one text object (a table row is one BT ... ET with Td moves);
    // the colour and font operators are valid inside it and are written only on a change.
    if (HPDF_Page_GetGMode(page_) != HPDF_GMODE_TEXT_OBJECT) HPDF_Page_BeginText(page_);
    set_fill(style.colour);
    set_font(style.font, style.size);
    HPDF_Page_TextOut(page_, real(x), real(y), text.c_str());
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
    HPDF_Page_GSave(page_);
    HPDF_Page_Rectangle(page_, real(clip.x), real(clip.y), real(clip.width), real(clip.height));
    HPDF_Page_Clip(page_);
    HPDF_Page_EndPath(page_);
    check("Ausschnitt setzen");
}

void PageCanvas::end_clip() {
    end_text();
    HPDF_Page_GRestore(page_);
    check("Ausschnitt beenden");
}

}  // namespace kontavia::pdf
