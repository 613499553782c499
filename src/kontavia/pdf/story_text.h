// The plain text of a story of flowables (flowables.h) in reading order, as the layout engine
// sets it: for a document whose text is already at hand there is no need to read it back from
// the rendered PDF.
//
//   std::string text = story_text(story);
//
// Paragraphs give their runs joined, their own line breaks kept, each paragraph on its own lines;
// a table gives one line per row with its cells' texts separated by a blank (a cell whose
// paragraphs take several lines keeps them, and a nested table starts its rows on new lines); the contents
// of cells that a span hides are left out, as the table leaves them out; nested tables and
// KeepTogether groups give their contents in place; spacers, images and page breaks give nothing.
// Page decorations (headers, footers) are no part of the story. Lines are joined by "\n"; empty
// lines are dropped.
//
// Pure: safe for concurrent use.
#pragma once

#include <string>
#include <vector>

#include "kontavia/pdf/flowables.h"

namespace kontavia::pdf {

std::string story_text(const std::vector<Flowable>& story);

}  // namespace kontavia::pdf
