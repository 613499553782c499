// Drawing on one page of a PDF document, by coordinates measured in points from the page's
// lower-left corner. Texts are UTF-8 and printed literally in WinAnsi (characters outside it print
// as "?"). Every operation sets the colours, line width and font it needs, so a page can be
// drawn on again at any time (the final pass stamps page numbers onto finished pages). A canvas
// refers to its document and page without owning them. The canvas writes the operators itself,
// one piece per drawing call, and keeps libharu's graphics state of the page in step with them;
// it is the only writer of its page's content. Not thread-safe.
//
//   canvas.draw_line(mm(20), mm(14), mm(190), mm(14), 1, LINE);
//   canvas.draw_text("Seite 1", mm(190), mm(9.5), {FontFace::HELVETICA, 7, MUTED},
//                    TextAlign::RIGHT);
#pragma once

#include <hpdf.h>

#include <span>
#include <string>
#include <string_view>

#include "kontavia/pdf/content_stream.h"
#include "kontavia/pdf/fonts.h"
#include "kontavia/pdf/geometry.h"
#include "kontavia/pdf/hpdf_document.h"
#include "kontavia/pdf/raster_image.h"

namespace kontavia::pdf {

class PageCanvas {
  public:
    struct LineSegment {
        double x1, y1, x2, y2;
    };

    PageCanvas(HpdfDocument& document, HPDF_Page page, double width, double height)
        : document_(&document), page_(page), width_(width), height_(height) {}

    double width() const { return width_; }
    double height() const { return height_; }

    void fill_rect(const Rect& rect, const Colour& colour);
    void fill_rounded_rect(const Rect& rect, double radius, const Colour& colour);
    void stroke_rect(const Rect& rect, double line_width, const Colour& colour);
    void draw_line(double x1, double y1, double x2, double y2, double line_width,
                   const Colour& colour);
    // The segments as one path, stroked once: what draw_line does for each, in fewer operators.
    void draw_lines(std::span<const LineSegment> segments, double line_width,
                    const Colour& colour);

    // UTF-8 `text` on the baseline `y`; `x` is its left end, centre or right end by `anchor`.
    void draw_text(std::string_view text, double x, double y, const TextStyle& style,
                   TextAlign anchor = TextAlign::LEFT);
    // Already WinAnsi-encoded `text` with its left end at `x`.
    void draw_encoded_text(std::string_view encoded, double x, double y, const TextStyle& style);

    // Closes the text object that consecutive texts share. Every other drawing operation closes
    // it first; the page flow calls it when it leaves a page, so that each page's content ends
    // outside a text object.
    void end_text();
    // `image` stretched into `box`, with its transparency.
    void draw_image(const RasterImage& image, const Rect& box);

    // Restricts the drawing of `draw` to `clip`.
    template <typename Draw>
    void clipped(const Rect& clip, Draw&& draw) {
        begin_clip(clip);
        draw();
        end_clip();
    }

  private:
    void begin_clip(const Rect& clip);
    void end_clip();
    // The setters add an operator to `out` only where the graphics state changes.
    void set_fill(ContentOperators& out, const Colour& colour);
    void set_stroke(ContentOperators& out, const Colour& colour, double line_width);
    void set_font(ContentOperators& out, FontFace face, double size);
    // Appends the operators of `out` to the page content.
    void write(const ContentOperators& out);
    void check(std::string_view operation);

    HpdfDocument* document_;
    HPDF_Page page_;
    double width_;
    double height_;
    std::string operators_;  // reused for every drawing call
};

}  // namespace kontavia::pdf
