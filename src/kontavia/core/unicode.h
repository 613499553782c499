// Unicode helpers on UTF-8 text, built on ICU. All functions are pure and thread-safe.
//
//   trim_unicode("\u00a0 Müller \t")  -> "Müller"
//   code_point_count("Müller")        -> 6
//   casefold_full("Straße")           -> "strasse"
#pragma once

#include <string>
#include <string_view>

namespace kontavia {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool is_valid_utf8(std::string_view text);

// True for the white-space code points that trimming removes: the ASCII controls \t \n \v \f \r,
// the separators U+001C…U+001F, the blank, U+0085, the no-break space U+00A0 and the other Unicode
// space separators (U+1680, U+2000…U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_unicode_space(char32_t code_point);

// `text` without leading and trailing white space in the sense of is_unicode_space.
std::string trim_unicode(std::string_view text);

// Number of code points (not bytes) of UTF-8 `text`.
std::size_t code_point_count(std::string_view text);

// The first `count` code points of `text`.
std::string first_code_points(std::string_view text, std::size_t count);

// Full Unicode case folding ("ß" -> "ss").
std::string casefold_full(std::string_view text);

// Unicode lower and upper case (locale independent, full mappings: "ß" upper is "SS").
std::string to_lower_unicode(std::string_view text);
std::string to_upper_unicode(std::string_view text);

// ASCII-only case mapping: letters A–Z / a–z change, every other byte stays.
std::string to_lower_ascii(std::string_view text);
std::string to_upper_ascii(std::string_view text);
// True when to_lower_ascii(a) == to_lower_ascii(b), without building either text.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// Compatibility decomposition (NFKD).
std::string nfkd(std::string_view text);

// `text` without combining marks (code points with a non-zero canonical combining class).
std::string remove_combining_marks(std::string_view text);

// Appends the UTF-8 encoding of `code_point` to `out`.
void append_utf8(std::string& out, char32_t code_point);

// Decodes UTF-8 into code points; invalid sequences become U+FFFD.
std::u32string decode_utf8(std::string_view text);

// `text` with every part that is not well-formed UTF-8 replaced by U+FFFD (one per maximal
// invalid part, as decode_utf8 does); valid text comes back unchanged.
std::string to_valid_utf8(std::string_view text);

}  // namespace kontavia
