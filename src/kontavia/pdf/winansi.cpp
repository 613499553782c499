/*
 * Maps code points to code page 1252 bytes and back, using one range test and one table. Both
 * directions first try the ranges where byte and code point are equal, then search the 27 pairs,
 * so an edit to the table changes encoding and decoding together. Text is decoded from UTF-8 and
 * mapped one code point at a time.
 */
#include "kontavia/pdf/winansi.h"

#include <array>
#include <utility>

#include "kontavia/core/unicode.h"

namespace kontavia::pdf {
namespace {

constexpr char32_t ASCII_FIRST_PRINTABLE = 0x20;
constexpr char32_t ASCII_LAST_PRINTABLE = 0x7E;
constexpr char32_t LATIN1_FIRST_PRINTABLE = 0xA0;
constexpr char32_t LATIN1_LAST = 0xFF;
constexpr char32_t TAB = 0x09;

// The code points that code page 1252 places in the bytes 0x80 to 0x9F.
constexpr std::array<std::pair<char32_t, unsigned char>, 27> WINANSI_HIGH_CONTROLS = {{
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
}};

// Leaves out 0x7F to 0x9F, where the table decides instead.
bool is_shared_with_latin1(char32_t code_point) {
    return (code_point >= ASCII_FIRST_PRINTABLE && code_point <= ASCII_LAST_PRINTABLE) ||
           (code_point >= LATIN1_FIRST_PRINTABLE && code_point <= LATIN1_LAST);
}

}  // namespace

char winansi_byte(char32_t code_point) {
    if (is_shared_with_latin1(code_point)) return static_cast<char>(code_point);
    if (code_point == TAB) return ' ';
    for (const auto& [mapped, byte] : WINANSI_HIGH_CONTROLS) {
        if (mapped == code_point) return static_cast<char>(byte);
    }
    return UNPRINTABLE_CHARACTER;
}

std::string encode_winansi(std::string_view text) {
    std::string out;
    // The UTF-8 length is an upper bound, since a code point takes at least one byte: "€5" has
    // four bytes and gives two.
    out.reserve(text.size());
    for (char32_t code_point : decode_utf8(text)) out.push_back(winansi_byte(code_point));
    return out;
}

char32_t winansi_code_point(unsigned char byte) {
    if (is_shared_with_latin1(byte)) return byte;
    for (const auto& [mapped, high_byte] : WINANSI_HIGH_CONTROLS) {
        if (high_byte == byte) return mapped;
    }
    return 0;
}

}  // namespace kontavia::pdf
