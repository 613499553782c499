// Units, colours and small geometric values of the PDF layout engine. All lengths are PDF points
// (1/72 inch); mm() converts millimetres. Plain values, safe for concurrent use.
//
//   const double left_margin = mm(20);
//   const Colour green = hex_colour(0x155F49);
#pragma once

#include <cstdint>

namespace kontavia::pdf {

inline constexpr double POINTS_PER_MM = 72.0 / 25.4;

constexpr double mm(double millimetres) { return millimetres * POINTS_PER_MM; }

// An RGB colour with components from 0 to 1.
struct Colour {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const Colour&) const = default;
};

constexpr Colour hex_colour(std::uint32_t rgb) {
    constexpr double CHANNEL_MAX = 255.0;
    return Colour{static_cast<double>((rgb >> 16) & 0xFF) / CHANNEL_MAX,
                  static_cast<double>((rgb >> 8) & 0xFF) / CHANNEL_MAX,
                  static_cast<double>(rgb & 0xFF) / CHANNEL_MAX};
}

// The colours shared by the generated documents.
inline constexpr Colour BLACK = hex_colour(0x000000);
inline constexpr Colour WHITE = hex_colour(0xFFFFFF);
inline constexpr Colour GREEN = hex_colour(0x155F49);
inline constexpr Colour GREEN_DARK = hex_colour(0x0E4636);
inline constexpr Colour GREEN_SOFT = hex_colour(0xE4F3EC);
inline constexpr Colour INK = hex_colour(0x15221E);
inline constexpr Colour MUTED = hex_colour(0x63706B);
inline constexpr Colour LINE = hex_colour(0xDFE5DF);

enum class TextAlign { LEFT, CENTRE, RIGHT };
enum class VerticalAlign { TOP, MIDDLE, BOTTOM };

// Space inside a box, clockwise from the top.
struct Padding {
    double top = 0;
    double right = 0;
    double bottom = 0;
    double left = 0;
};

// A rectangle by its lower-left corner, in page coordinates (origin at the lower-left corner).
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double top() const { return y + height; }
    double right() const { return x + width; }
};

}  // namespace kontavia::pdf
