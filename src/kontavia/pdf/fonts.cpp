/*
 * Measures text from per-byte width tables, which are read through a temporary libharu document
 * because libharu offers metrics only for a document's font.
 */
#include "kontavia/pdf/fonts.h"

#include "kontavia/pdf/hpdf_document.h"

namespace kontavia::pdf {
namespace {

constexpr int FIRST_PRINTABLE_BYTE = 0x20;
constexpr int BYTE_COUNT = 256;

FontMetrics read_metrics(FontFace face) {
    HpdfDocument document;
    HPDF_Font font = document.font(face);
    std::array<double, BYTE_COUNT> widths{};
    // Bytes below the first printable one keep the width 0.
    for (int byte = FIRST_PRINTABLE_BYTE; byte < BYTE_COUNT; ++byte) {
        const auto value = static_cast<HPDF_BYTE>(byte);
        widths[static_cast<std::size_t>(byte)] = HPDF_Font_TextWidth(font, &value, 1).width;
    }
    const double ascent = HPDF_Font_GetAscent(font);
    const double descent = HPDF_Font_GetDescent(font);
    document.throw_if_failed("Schriftmetrik lesen");
    return FontMetrics(widths, ascent, descent);
}

}  // namespace

const char* font_name(FontFace face) {
    return face == FontFace::HELVETICA ? "Helvetica" : "Helvetica-Bold";
}

double FontMetrics::text_width(std::string_view encoded, double size) const {
    double units = 0;
    // The cast matters where char is signed: byte 0xE4 would otherwise index at -28.
    for (char byte : encoded) units += widths_[static_cast<unsigned char>(byte)];
    // For example, 2500 units at size 12 are 30 pt.
    return units * size / UNITS_PER_EM;
}

const FontMetrics& font_metrics(FontFace face) {
    // The first call reads both faces; if reading throws, the next call tries again.
    static const FontMetrics regular = read_metrics(FontFace::HELVETICA);
    static const FontMetrics bold = read_metrics(FontFace::HELVETICA_BOLD);
    return face == FontFace::HELVETICA ? regular : bold;
}

}  // namespace kontavia::pdf
