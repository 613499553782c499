// The two standard PDF fonts of the generated documents and their metrics. Widths come from the
// base-14 font metrics that libharu carries, read once per process for every WinAnsi byte, so that
// text can be measured without a PDF document. The metric tables are immutable after their
// thread-safe first use: safe for concurrent use.
//
//   const FontMetrics& bold = font_metrics(FontFace::HELVETICA_BOLD);
//   double width = bold.text_width(encode_winansi("RECHNUNG"), 22);
#pragma once

#include <array>
#include <string_view>

#include "kontavia/pdf/geometry.h"

namespace kontavia::pdf {

enum class FontFace { HELVETICA, HELVETICA_BOLD };

// The PostScript name of `face` ("Helvetica", "Helvetica-Bold").
const char* font_name(FontFace face);

class FontMetrics {
  public:
    static constexpr double UNITS_PER_EM = 1000.0;

    FontMetrics(const std::array<double, 256>& widths, double ascent, double descent)
        : widths_(widths), ascent_(ascent), descent_(descent) {}

    // Advance width of one WinAnsi byte at `size` points.
    double char_width(unsigned char byte, double size) const {
        return widths_[byte] * size / UNITS_PER_EM;
    }
    // Advance width of WinAnsi-encoded `text` at `size` points.
    double text_width(std::string_view encoded, double size) const;
    // Height above and depth below the baseline (negative) at `size` points.
    double ascent(double size) const { return ascent_ * size / UNITS_PER_EM; }
    double descent(double size) const { return descent_ * size / UNITS_PER_EM; }

  private:
    std::array<double, 256> widths_;  // in 1/1000 em
    double ascent_;
    double descent_;
};

const FontMetrics& font_metrics(FontFace face);

// Font, size and colour of a piece of text.
struct TextStyle {
    FontFace font = FontFace::HELVETICA;
    double size = 10;
    Colour colour = BLACK;
};

}  // namespace kontavia::pdf
