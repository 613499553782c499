// Conversion of UTF-8 text into the single-byte WinAnsi encoding (Windows code page 1252) that the
// standard PDF fonts Helvetica and Helvetica-Bold are set in. Pure and thread-safe.
//
//   encode_winansi("Müller & Söhne €5") -> "M\xFCller & S\xF6hne \x80" "5"
//   encode_winansi("Ωmega")              -> "?mega"
#pragma once

#include <string>
#include <string_view>

namespace kontavia::pdf {

inline constexpr char UNPRINTABLE_CHARACTER = '?';

// The WinAnsi byte of `code_point`, or UNPRINTABLE_CHARACTER when WinAnsi has no glyph for it.
// A tab counts as a blank; other control characters are unprintable.
char winansi_byte(char32_t code_point);

// `text` with every code point replaced by its WinAnsi byte; one byte per code point, so
// positions in the result correspond to code points of the input. Invalid UTF-8 prints as "?".
std::string encode_winansi(std::string_view text);

// The code point that WinAnsi byte `byte` stands for; 0 for the bytes that code page 1252 leaves
// undefined (the controls, 0x7F, 0x81, 0x8D, 0x8F, 0x90 and 0x9D).
char32_t winansi_code_point(unsigned char byte);

}  // namespace kontavia::pdf
