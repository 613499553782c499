// Laid-out flowables, the engine's inner representation: a Block knows its size for the width it
// was laid out for, draws itself at a position, and may split so that its first part fits into a
// given height. Blocks are immutable and shared between the parts of a split. Used by the page
// flow (document.cpp) and by table cells; not part of the engine's public surface. Immutable
// after construction: safe for concurrent reading.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kontavia/pdf/canvas.h"
#include "kontavia/pdf/flowables.h"
#include "kontavia/pdf/paragraph_layout.h"

namespace kontavia::pdf {

class Block;
using BlockPtr = std::shared_ptr<const Block>;

// The two parts of a split block; `first` is null when no part of the block fits.
struct BlockSplit {
    BlockPtr first;
    BlockPtr rest;
};

// Heights below this are treated as equal, so that rounding never pushes content onto a new page.
inline constexpr double HEIGHT_TOLERANCE = 1e-6;

class Block {
  public:
    virtual ~Block() = default;

    virtual double height() const = 0;
    virtual double width() const = 0;
    virtual double space_before() const { return 0; }
    virtual double space_after() const { return 0; }
    // Horizontal place of the block when it is narrower than its container.
    virtual TextAlign position() const { return TextAlign::LEFT; }

    // Draws the block with its upper-left corner at (x, top).
    virtual void draw(PageCanvas& canvas, double x, double top) const = 0;

    // Splits the block so that the first part is at most `height` tall; `page_height` is the
    // height of an empty page's text area, where the rest will continue. Blocks that cannot be
    // split return an empty split.
    virtual BlockSplit split(double height, double page_height) const;
};

// Blocks stacked from top to bottom, as in a table cell: the first block's space before and the
// last block's space after are dropped; between two blocks the larger of the two spaces is used.
struct BlockStack {
    std::vector<BlockPtr> blocks;

    bool empty() const { return blocks.empty(); }
    double height() const;
    // Draws the stack into a column of `width` starting at (x, top); blocks narrower than the
    // column are placed by `align`, or by their own position when it is not given.
    void draw(PageCanvas& canvas, double x, double top, double width,
              std::optional<TextAlign> align) const;
    // The blocks that fit into `height` and the rest; a block at the border is split if it can
    // be. The first stack is empty when nothing fits.
    std::pair<BlockStack, BlockStack> split(double height, double page_height) const;
};

// Room beside a column that a single word too wide for the column may use (a cell's padding).
struct HorizontalRoom {
    double left = 0;
    double right = 0;
};

// Lays out `flowable` for `width`. Returns null for a page break. A KeepTogether becomes one block
// that refuses to split while it would fit on an empty page, so that the page flow moves it to
// the next page as a whole; only a group taller than a page is split.
BlockPtr layout_block(const Flowable& flowable, double width, HorizontalRoom room = {});

// The blocks of `flowables` for `width` (page breaks dropped, KeepTogether flattened).
BlockStack layout_stack(const std::vector<Flowable>& flowables, double width,
                        HorizontalRoom room = {});

// Offset that places a block of `block_width` in a container of `width` by `align`.
double aligned_offset(double width, double block_width, TextAlign align);

// The table layout (table_block.cpp).
BlockPtr layout_table(const Table& table);

// The cells of `table` that hold content (the first cell of a span, every cell outside spans),
// row by row in column order; a span belongs to its first row. The pointers point into `table`.
std::vector<std::vector<const TableCell*>> content_cells_by_row(const Table& table);

}  // namespace kontavia::pdf
