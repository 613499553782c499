// German hyphenation for the line breaking of the PDF layout engine: where a word may be divided
// at the end of a line, from the German patterns of libhyphen (Debian packages libhyphen-dev and
// hyphen-de), so that a word too wide for a narrow table cell is divided as a typesetter would
// ("Kontenbewe-gungen", "Versand-kosten") and not at any letter.
//
//   std::vector<std::size_t> points = hyphenation_points(winansi("Versandkosten"));
//   // {3, 7, 10}: "Ver-sand-kos-ten"
//
// The patterns are loaded once, on first use; when they cannot be loaded, no word has a
// hyphenation point (the caller then breaks between characters). Safe for concurrent use.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace kontavia::pdf {

// The positions k (ascending, 0 < k < word.size()) before which `word` (WinAnsi bytes, as the
// layout engine sets them) may be divided with a hyphen added at the end of the line. Letters are
// hyphenated by the patterns, in runs of letters at least MIN_HYPHENATED_LETTERS long, leaving at
// least two letters on each side; non-letters (digits, punctuation) are never divided.
std::vector<std::size_t> hyphenation_points(std::string_view word);

inline constexpr std::size_t MIN_HYPHENATED_LETTERS = 4;

// True when the German patterns could be loaded.
bool hyphenation_available();

}  // namespace kontavia::pdf
