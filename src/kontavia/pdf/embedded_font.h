// The font programs embedded in archival (PDF/A) documents in place of Helvetica: Liberation Sans
// from Debian's fonts-liberation2, cut down in memory to the glyphs that the WinAnsi bytes stand
// for, and deflated. The cut keeps the outlines, names and metrics, drops the hinting, renumbers
// the glyphs and gives each the advance width the layout measures its character with; its cmap
// maps the Unicode code points of the WinAnsi bytes, so a PDF reader finds each glyph by its
// character name as for any non-symbolic TrueType font.
//
// Every document embeds the same program per face, built once per process on first use
// (thread-safe) and shared read-only afterwards, so that writing an archival document costs no
// font work. Nothing derived from the font file is stored on disk.
//
//   const EmbeddedFont& font = embedded_font(FontFace::HELVETICA_BOLD);
//   // font.name "QWZKTB+LiberationSans-Bold", font.deflated_program, font.widths[0xE4] ...
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "kontavia/pdf/fonts.h"

namespace kontavia::pdf {

inline constexpr int FIRST_EMBEDDED_BYTE = 0x20;
inline constexpr int LAST_EMBEDDED_BYTE = 0xFF;

// One face ready to embed: its font program and the entries of the font dictionary and font
// descriptor. Lengths in 1/1000 em (rounded), the unit of PDF glyph space.
struct EmbeddedFont {
    std::string name;              // PostScript name with a subset tag: "ABCDEF+LiberationSans"
    std::string deflated_program;  // the TrueType program, zlib-compressed (FlateDecode)
    std::size_t program_length = 0;  // its size before compression (the stream's /Length1)
    // Advance width of every WinAnsi byte, those of the layout (fonts.h); 0 for bytes without a
    // character.
    std::array<int, 256> widths{};
    std::array<int, 4> bounding_box{};  // x min, y min, x max, y max
    int ascent = 0;
    int descent = 0;  // negative
    int cap_height = 0;
    int x_height = 0;
    int stem_v = 0;  // estimated from the weight class
    double italic_angle = 0;
};

// Cuts the TrueType font `font_file` down to the glyphs of the WinAnsi bytes 0x20 to 0xFF, each
// with the advance width of `metrics` (the layout's), and names it `postscript_name` with a
// subset tag derived from the result. Pure; throws PdfError when `font_file` is not a TrueType
// font with outlines and a Unicode cmap.
[[nodiscard]] EmbeddedFont cut_winansi_font(std::string_view font_file,
                                            std::string_view postscript_name,
                                            const FontMetrics& metrics);

// The embedded Liberation Sans of `face`, built on first use. Throws PdfError naming the Debian
// package when the font file is missing (and again on every later call).
[[nodiscard]] const EmbeddedFont& embedded_font(FontFace face);

}  // namespace kontavia::pdf
