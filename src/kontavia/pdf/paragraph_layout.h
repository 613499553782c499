// Line breaking of paragraphs: a Paragraph's runs become lines no wider than a given width, broken
// at blanks, with a new line at every line break of the text and a word wider than the width
// divided by German hyphenation (pdf/hyphenation.h) or after a hyphen it holds, and only where no
// such point fits, between its characters (so no text is ever set beyond the width). Texts are measured with
// the real Helvetica metrics in their WinAnsi encoding. Pure and thread-safe.
//
//   std::vector<TextLine> lines = break_lines(paragraph, mm(64));
#pragma once

#include <string>
#include <vector>

#include "kontavia/pdf/flowables.h"

namespace kontavia::pdf {

// A piece of one line in one font, size and colour; `text` is WinAnsi-encoded, `x` its offset
// from the start of the line.
struct LineFragment {
    TextStyle style;
    std::string text;
    double x = 0;
};

struct TextLine {
    std::vector<LineFragment> fragments;  // empty for an empty line
    double width = 0;
};

// The lines of `paragraph` set into `width` points. A paragraph without text has no lines; every
// line break adds a line (so "a\n\nb" has three lines, the second empty). Blanks at a soft line
// break are dropped, other blanks are kept as typed. A single word wider than `width` may use up to
// `overhang` points more (the padding of a table cell) before it is divided; a hyphenated line
// ends in an added "-" that fits within `width`.
std::vector<TextLine> break_lines(const Paragraph& paragraph, double width, double overhang = 0);

// Distance from the top of a line box of `style` to its baseline: the glyphs of the style's font
// and size are centred vertically in the line height.
double first_baseline_offset(const ParagraphStyle& style);

}  // namespace kontavia::pdf
