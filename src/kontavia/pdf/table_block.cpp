// Table layout: resolves the style commands into per-cell styles and line edges, lays out the
// cell contents, computes row heights and draws row groups. Rows linked by a row span form one
// group that is never split between pages. A single row taller than a page is split: each cell's
// content continues in a continuation row on the next page.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kontavia/pdf/blocks.h"

namespace kontavia::pdf {
namespace {

// Holds for a cell until a PADDING command changes some of its sides.
constexpr Padding DEFAULT_PADDING{3, 6, 3, 6};
// Lower bound of the width handed to the cell layout; paddings wider than their column would
// otherwise give a negative width.
constexpr double MINIMUM_CONTENT_WIDTH = 1;
// Cell edges closer than this (in points) are one edge: column positions are sums of widths.
constexpr double EDGE_TOLERANCE = 1e-6;

// The defaults stand where no command reaches the cell. An unset background means that nothing is
// filled, which also ends a run of filled neighbours in draw_group.
struct CellStyle {
    Padding padding = DEFAULT_PADDING;
    TextAlign align = TextAlign::LEFT;
    VerticalAlign vertical_align = VerticalAlign::BOTTOM;
    std::optional<Colour> background;
};

// A cell that holds content: the first cell of a span or a cell outside any span.
struct CellFrame {
    // The position of the top left cell. Ranges are clamped before a frame is made, so row +
    // row_span never exceeds the number of rows.
    int row = 0;
    int column = 0;
    int row_span = 1;
    int column_span = 1;
    double x = 0;  // offset from the table's left edge
    double width = 0;
    CellStyle style;
};

enum class Side { ABOVE, BELOW, LEFT, RIGHT };

// A line along one side of one cell; horizontal lines may cover several columns.
struct Edge {
    Side side;
    // Both column indices are inclusive; a LEFT or RIGHT edge has the same column in both.
    int first_column;
    int last_column;
    double width;
    Colour colour;
};

// An outline around a block of rows, with inclusive indices. It is kept apart from the edges of
// single rows because its upper and lower line depend on which of its rows a part draws, and that
// is known only in draw_box.
struct BoxLine {
    int first_row;
    int last_row;
    int first_column;
    int last_column;
    double width;
    Colour colour;
};

// What all parts of a split table share.
struct TableFrame {
    std::vector<double> column_x;  // left edge of every column and the table's right edge
    std::vector<CellFrame> cells;
    // Indexed by source row and filled in command order, so that a later line is painted over an
    // earlier one. Repeated header rows and the pieces of a split row find their lines through
    // this index.
    std::vector<std::vector<Edge>> edges_by_row;
    std::vector<BoxLine> boxes;
};

// The index refers to the cells as sorted by resolve_spans, so they must not be reordered once
// layout_cells has run.
struct PlacedCell {
    std::size_t frame_index;  // into TableFrame::cells
    BlockStack content;
};

// Consecutive rows drawn together; `rows` are the source row indices.
struct RowGroup {
    std::vector<int> rows;
    // Parallel to `rows`. A split row keeps its source index but gets a height of its own, so
    // drawing has to take heights from here.
    std::vector<double> heights;
    std::vector<PlacedCell> cells;

    double height() const {
        double total = 0;
        for (double h : heights) total += h;
        return total;
    }
};

using GroupPtr = std::shared_ptr<const RowGroup>;

// A command's range with inclusive indices inside the table. resolve() returns no empty range, so
// loops over one run at least once.
struct ResolvedRange {
    int first_column;
    int first_row;
    int last_column;
    int last_row;
    bool contains(int row, int column) const {
        return row >= first_row && row <= last_row && column >= first_column &&
               column <= last_column;
    }
};

// Negative indices count from the end: with 5 rows, -1 becomes 4 and -5 becomes 0. The result may
// still lie outside the table; resolve() deals with that.
int resolve_index(int index, int count) { return index < 0 ? count + index : index; }

std::optional<ResolvedRange> resolve(const CellRange& range, int rows, int columns) {
    ResolvedRange resolved{
        resolve_index(range.first_column, columns), resolve_index(range.first_row, rows),
        resolve_index(range.last_column, columns), resolve_index(range.last_row, rows)};
    // First indices are only raised and last ones only lowered, so a range wholly outside the
    // table ends up reversed. With 5 rows, rows 3 to 9 become 3 to 4, while 7 to 9 become 7 to 4
    // and give nullopt.
    resolved.first_column = std::max(resolved.first_column, 0);
    resolved.first_row = std::max(resolved.first_row, 0);
    resolved.last_column = std::min(resolved.last_column, columns - 1);
    resolved.last_row = std::min(resolved.last_row, rows - 1);
    if (resolved.first_column > resolved.last_column || resolved.first_row > resolved.last_row) {
        return std::nullopt;
    }
    return resolved;
}

// Sides that the change leaves unset keep their value, so several PADDING commands can each set a
// different side of one cell.
void apply_padding(Padding& padding, const PaddingChange& change) {
    if (change.top) padding.top = *change.top;
    if (change.right) padding.right = *change.right;
    if (change.bottom) padding.bottom = *change.bottom;
    if (change.left) padding.left = *change.left;
}

// Resolves the table's commands: which cell anchors where, and each anchor's style and lines.
class TableResolver {
  public:
    // Keeps a reference to the table, which must outlive the resolver. The number of columns comes
    // from column_widths: cells beyond it are ignored, and cell_at fills up shorter rows. -1 marks
    // a position that no frame covers yet.
    explicit TableResolver(const Table& table)
        : table_(table),
          rows_(static_cast<int>(table.rows.size())),
          columns_(static_cast<int>(table.column_widths.size())),
          anchor_(static_cast<std::size_t>(rows_ * columns_), -1) {}

    // The order matters: styles are set on the frames that resolve_spans makes, and lines look up
    // spans through anchor(), which is final only after the sorting there. Call this once per
    // resolver: anchor_ stays filled, so a second call would find no free position and make no
    // cells.
    std::shared_ptr<TableFrame> resolve_frame() {
        auto frame = std::make_shared<TableFrame>();
        // Running sums with one entry more than there are columns: widths 100 and 50 give 0, 100,
        // 150. The extra entry allows the lookup of column + column_span for a cell that ends at
        // the last column.
        frame->column_x.push_back(0);
        for (double width : table_.column_widths) {
            frame->column_x.push_back(frame->column_x.back() + width);
        }
        resolve_spans(*frame);
        resolve_styles(*frame);
        resolve_lines(*frame);
        return frame;
    }

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // Index of the cell frame that covers (row, column).
    int anchor(int row, int column) const {
        return anchor_[static_cast<std::size_t>(row * columns_ + column)];
    }

  private:
    int& anchor_at(int row, int column) {
        return anchor_[static_cast<std::size_t>(row * columns_ + column)];
    }

    // Spans claim their positions first, in command order, and one that overlaps an earlier span
    // is dropped whole. The positions left over become single cells, so that in the end each
    // position belongs to exactly one frame.
    void resolve_spans(TableFrame& frame) {
        for (const auto& command : table_.style.commands()) {
            if (command.kind != TableStyle::Kind::SPAN) continue;
            const auto range = resolve(command.range, rows_, columns_);
            if (!range || !span_is_free(*range)) continue;
            add_cell(frame, range->first_row, range->first_column,
                     range->last_row - range->first_row + 1,
                     range->last_column - range->first_column + 1);
        }
        for (int row = 0; row < rows_; ++row) {
            for (int column = 0; column < columns_; ++column) {
                if (anchor(row, column) < 0) add_cell(frame, row, column, 1, 1);
            }
        }
        // Spans were added before single cells, so the list is not yet in reading order. Later
        // steps count on that order: draw_group joins the backgrounds of cells that follow one
        // another, and content_cells_by_row returns cells from left to right.
        std::sort(frame.cells.begin(), frame.cells.end(),
                  [](const CellFrame& a, const CellFrame& b) {
                      return a.row != b.row ? a.row < b.row : a.column < b.column;
                  });
        // The sorting moved the frames, so the indices that add_cell wrote no longer match and
        // each position is written anew.
        for (std::size_t i = 0; i < frame.cells.size(); ++i) {
            const CellFrame& cell = frame.cells[i];
            for (int r = cell.row; r < cell.row + cell.row_span; ++r) {
                for (int c = cell.column; c < cell.column + cell.column_span; ++c) {
                    anchor_at(r, c) = static_cast<int>(i);
                }
            }
        }
    }

    bool span_is_free(const ResolvedRange& range) const {
        for (int r = range.first_row; r <= range.last_row; ++r) {
            for (int c = range.first_column; c <= range.last_column; ++c) {
                if (anchor(r, c) >= 0) return false;
            }
        }
        return true;
    }

    void add_cell(TableFrame& frame, int row, int column, int row_span, int column_span) {
        CellFrame cell;
        cell.row = row;
        cell.column = column;
        cell.row_span = row_span;
        cell.column_span = column_span;
        cell.x = frame.column_x[static_cast<std::size_t>(column)];
        // With column_x 0, 100, 150, a cell over columns 0 and 1 gets x 0 and width 150.
        cell.width = frame.column_x[static_cast<std::size_t>(column + column_span)] - cell.x;
        const int index = static_cast<int>(frame.cells.size());
        frame.cells.push_back(cell);
        // The positions are marked at once, because span_is_free and the search for uncovered
        // cells read them. This index holds only until the sorting in resolve_spans.
        for (int r = row; r < row + row_span; ++r) {
            for (int c = column; c < column + column_span; ++c) anchor_at(r, c) = index;
        }
    }

    // Commands are applied in their order, so where two set the same property of a cell, the later
    // one wins.
    void resolve_styles(TableFrame& frame) {
        for (const auto& command : table_.style.commands()) {
            const auto range = resolve(command.range, rows_, columns_);
            if (!range) continue;
            for (CellFrame& cell : frame.cells) {
                // A span takes its style only through its top left cell: if it covers columns 0 to
                // 2, a command for column 1 alone does not change it.
                if (!range->contains(cell.row, cell.column)) continue;
                apply_style(cell, command, *range);
            }
        }
    }

    static void apply_style(CellFrame& cell, const TableStyle::Command& command,
                            const ResolvedRange& range) {
        switch (command.kind) {
            case TableStyle::Kind::PADDING:
                apply_padding(cell.style.padding, command.padding);
                break;
            case TableStyle::Kind::ALIGN:
                cell.style.align = command.align;
                break;
            case TableStyle::Kind::VERTICAL_ALIGN:
                cell.style.vertical_align = command.vertical_align;
                break;
            case TableStyle::Kind::BACKGROUND:
                if (!command.colours.empty()) cell.style.background = command.colours.front();
                break;
            case TableStyle::Kind::ROW_BACKGROUNDS:
                if (!command.colours.empty()) {
                    // Colours take turns from the first row of the range, not of the table: with
                    // two colours and a range starting at row 1, rows 1, 2 and 3 get colours 0, 1
                    // and 0. The difference is never negative, because contains() was checked
                    // before. A row span counts with its first row.
                    const auto turn = static_cast<std::size_t>(cell.row - range.first_row) %
                                      command.colours.size();
                    cell.style.background = command.colours[turn];
                }
                break;
            default:
                break;
        }
    }

    void resolve_lines(TableFrame& frame) {
        // Rows without lines need a list too, because draw_edges looks up each drawn row without a
        // check.
        frame.edges_by_row.resize(static_cast<std::size_t>(rows_));
        for (const auto& command : table_.style.commands()) {
            const auto range = resolve(command.range, rows_, columns_);
            if (!range || command.colours.empty()) continue;
            const Colour colour = command.colours.front();
            const double width = command.line_width;
            switch (command.kind) {
                case TableStyle::Kind::LINE_ABOVE:
                    add_horizontal(frame, *range, Side::ABOVE, width, colour);
                    break;
                case TableStyle::Kind::LINE_BELOW:
                    add_horizontal(frame, *range, Side::BELOW, width, colour);
                    break;
                case TableStyle::Kind::GRID:
                    // The line between two rows is stored twice, as BELOW of the upper and ABOVE
                    // of the lower row. If a page break falls between them, each part therefore
                    // still has its closing line.
                    for (int r = range->first_row; r <= range->last_row; ++r) {
                        add_row_edges(frame, r, range->first_column, range->last_column,
                                      Side::ABOVE, width, colour);
                        add_row_edges(frame, r, range->first_column, range->last_column,
                                      Side::BELOW, width, colour);
                        for (int c = range->first_column; c <= range->last_column; ++c) {
                            add_vertical(frame, r, c, Side::LEFT, width, colour);
                            add_vertical(frame, r, c, Side::RIGHT, width, colour);
                        }
                    }
                    break;
                case TableStyle::Kind::BOX:
                    frame.boxes.push_back(BoxLine{range->first_row, range->last_row,
                                                  range->first_column, range->last_column, width,
                                                  colour});
                    break;
                default:
                    break;
            }
        }
    }

    // A line above (or below) every row of `range`.
    void add_horizontal(TableFrame& frame, const ResolvedRange& range, Side side, double width,
                        const Colour& colour) {
        for (int r = range.first_row; r <= range.last_row; ++r) {
            add_row_edges(frame, r, range.first_column, range.last_column, side, width, colour);
        }
    }

    // Horizontal edges of row `row` over the columns, skipping parts inside a span and merging
    // neighbouring columns into one line.
    void add_row_edges(TableFrame& frame, int row, int first_column, int last_column, Side side,
                       double width, const Colour& colour) {
        auto& edges = frame.edges_by_row[static_cast<std::size_t>(row)];
        for (int c = first_column; c <= last_column; ++c) {
            const CellFrame& cell = frame.cells[static_cast<std::size_t>(anchor(row, c))];
            // For a cell over rows 2 and 3, only row 2 has an upper and only row 3 a lower border;
            // the boundary between them lies inside the cell and gets no line.
            const bool on_border =
                side == Side::ABOVE ? cell.row == row : cell.row + cell.row_span - 1 == row;
            if (!on_border) continue;
            // Extends the last edge if this column directly follows it with the same side, width
            // and colour. A line over columns 0 to 3 becomes one edge, but two, 0 to 0 and 2 to 3,
            // if column 1 lies inside a row span there.
            if (!edges.empty() && edges.back().side == side && edges.back().last_column == c - 1 &&
                edges.back().width == width && edges.back().colour == colour) {
                edges.back().last_column = c;
            } else {
                edges.push_back(Edge{side, c, c, width, colour});
            }
        }
    }

    void add_vertical(TableFrame& frame, int row, int column, Side side, double width,
                      const Colour& colour) {
        const CellFrame& cell = frame.cells[static_cast<std::size_t>(anchor(row, column))];
        // The same test as in add_row_edges, for columns: a cell over columns 1 and 2 has its left
        // line at column 1 and its right line at column 2.
        const bool on_border = side == Side::LEFT ? cell.column == column
                                                  : cell.column + cell.column_span - 1 == column;
        if (!on_border) return;
        frame.edges_by_row[static_cast<std::size_t>(row)].push_back(
            Edge{side, column, column, width, colour});
    }

    const Table& table_;
    int rows_;
    int columns_;
    // The index into TableFrame::cells for each position, row by row. Its size is computed from
    // rows_ and columns_, so it has to stay declared after them.
    std::vector<int> anchor_;
};

const TableCell& cell_at(const Table& table, int row, int column) {
    // Static, because content_cells_by_row keeps the address of the returned cell beyond this
    // call.
    static const TableCell EMPTY;
    const auto& cells = table.rows[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)]
                                                           : EMPTY;
}

double inner_width(const CellFrame& cell) {
    // A cell 10 wide with a padding of 6 on either side would have -2 left and gets 1 instead.
    return std::max(cell.width - cell.style.padding.left - cell.style.padding.right,
                    MINIMUM_CONTENT_WIDTH);
}

double vertical_padding(const CellFrame& cell) {
    return cell.style.padding.top + cell.style.padding.bottom;
}

// The body rows of a table in order, with the running sum of their heights, shared by the parts
// that page breaks cut from it: a part is a range of these rows, so cutting a page off the rest
// neither copies the remaining rows nor adds up their heights again.
struct BodyRows {
    std::vector<GroupPtr> groups;
    std::vector<double> height_before;  // height_before[i]: the height of groups [0, i)

    // Groups of height 10, 20 and 30 give height_before 0, 10, 30, 60, so that the height of [1,
    // 3) is 60 - 10 = 50 without a loop. The extra last entry serves ranges that reach the end.
    explicit BodyRows(std::vector<GroupPtr> rows) : groups(std::move(rows)) {
        height_before.reserve(groups.size() + 1);
        double total = 0;
        height_before.push_back(total);
        for (const GroupPtr& group : groups) {
            total += group->height();
            height_before.push_back(total);
        }
    }
};

// One part of a table: the header rows, which each part repeats, and a range of body rows. split()
// makes two new blocks and leaves this one unchanged, while the frame and the body rows are shared
// read-only. Vertical positions fall from top to bottom, so drawing subtracts heights.
class TableBlock : public Block {
  public:
    // The body rows [begin, end) of `body`; `front`, when set, stands in for the first of them
    // (the continuation of a row that was split at a page break).
    TableBlock(std::shared_ptr<const TableFrame> frame, std::vector<GroupPtr> header,
               std::shared_ptr<const BodyRows> body, std::size_t begin, std::size_t end,
               GroupPtr front, TextAlign position)
        : frame_(std::move(frame)),
          header_(std::move(header)),
          header_height_(groups_height(header_)),
          body_(std::move(body)),
          begin_(begin),
          end_(end),
          front_(std::move(front)),
          position_(position) {}

    double height() const override { return header_height_ + body_height(); }
    double width() const override { return frame_->column_x.back(); }
    TextAlign position() const override { return position_; }

    void draw(PageCanvas& canvas, double x, double top) const override {
        // Records where each row was drawn, header included, for draw_edges. The lines come after
        // all groups, so that the background of a following row cannot cover them.
        std::vector<RowPart> parts;
        double cursor = top;
        for (const GroupPtr& group : header_) {
            draw_group(canvas, *group, x, cursor, parts);
            cursor -= group->height();
        }
        for (std::size_t i = begin_; i < end_; ++i) {
            const RowGroup& group = body_group(i);
            draw_group(canvas, group, x, cursor, parts);
            cursor -= group.height();
        }
        draw_edges(canvas, x, parts);
    }

    BlockSplit split(double height, double page_height) const override {
        const double available = height - header_height_;
        // A header that takes up all the space leaves no room for body rows, and a table without
        // body rows has nothing to cut. An empty result means that no split was made.
        if (available <= 0 || begin_ == end_) return {};
        std::size_t cut = begin_;
        double used = 0;
        // Takes whole groups while they fit. With a height of 120, a header of 20 and rows of 40,
        // there are 100 available: two rows use 80 and the third opens the rest. The tolerance
        // keeps rounding in the sums from pushing out a row that fits exactly.
        while (cut < end_ && used + body_group(cut).height() <= available + HEIGHT_TOLERANCE) {
            used += body_group(cut).height();
            ++cut;
        }
        if (cut == end_) return {};
        std::vector<GroupPtr> head;
        head.reserve(cut - begin_ + 1);
        for (std::size_t i = begin_; i < cut; ++i) head.push_back(body_group_ptr(i));
        GroupPtr rest_front = cut == begin_ ? front_ : nullptr;
        // A row taller than a whole page starts in the space left on this page.
        const double page_capacity = page_height - header_height_;
        // Measured against a full page, not the space left, so that a row which fits on a page of
        // its own moves there whole. With a page of 700 and a header of 20, only groups higher
        // than 680 are considered for splitting.
        if (body_group(cut).height() > page_capacity + HEIGHT_TOLERANCE) {
            auto [part, remainder] = split_group(body_group(cut), available - used, page_capacity);
            if (part) {
                head.push_back(part);
                // The shared body still holds the whole row at `cut`, so the remainder has to
                // stand in for it in the second part.
                rest_front = remainder;
            }
        }
        // Not even a piece of the first row fits. A part with nothing but the header would bring
        // the table no further.
        if (head.empty()) return {};
        // Read here because the move in the next statement empties `head`.
        const std::size_t head_size = head.size();
        auto head_rows = std::make_shared<const BodyRows>(std::move(head));
        // The first part has its own list of rows, as it may end with a piece of a split row; only
        // pointers are copied for it. The second part goes on using body_ from `cut`.
        return {std::make_shared<TableBlock>(frame_, header_, std::move(head_rows), 0, head_size,
                                             nullptr, position_),
                std::make_shared<TableBlock>(frame_, header_, body_, cut, end_,
                                             std::move(rest_front), position_)};
    }

  private:
    // Body rows have to be read through this method: when front_ is set, body_->groups[begin_] is
    // still the row before its split.
    const GroupPtr& body_group_ptr(std::size_t index) const {
        return index == begin_ && front_ ? front_ : body_->groups[index];
    }
    const RowGroup& body_group(std::size_t index) const { return *body_group_ptr(index); }

    double body_height() const {
        if (begin_ == end_) return 0;
        if (!front_) return body_->height_before[end_] - body_->height_before[begin_];
        // front_ replaces the row at begin_, so the sums start one row later. With height_before
        // 0, 10, 30, 60, the range [1, 3) and a front of 5, the height is 5 + (60 - 30) = 35.
        return front_->height() + (body_->height_before[end_] - body_->height_before[begin_ + 1]);
    }

    // One drawn row, remembered for the lines drawn after all contents.
    struct RowPart {
        int row;
        double top;
        double height;
    };

    static double groups_height(const std::vector<GroupPtr>& groups) {
        double total = 0;
        for (const GroupPtr& group : groups) total += group->height();
        return total;
    }

    // Splits a row taller than a page: every cell keeps what fits into `height`, the rest
    // continues in a row of the same styles. Groups of several rows (row spans) are not split.
    std::pair<GroupPtr, GroupPtr> split_group(const RowGroup& group, double height,
                                              double page_capacity) const {
        // The empty pair tells split() to move the group on undivided.
        if (group.rows.size() != 1) return {};
        auto head = std::make_shared<RowGroup>();
        auto tail = std::make_shared<RowGroup>();
        // With the same source row index, both pieces draw the same edges.
        head->rows = tail->rows = group.rows;
        double head_height = 0;
        double tail_height = 0;
        bool progress = false;
        for (const PlacedCell& cell : group.cells) {
            const CellFrame& frame = frame_->cells[cell.frame_index];
            const double padding = vertical_padding(frame);
            // Padding is taken off before the split and added to both pieces again. With 3 above
            // and 3 below, a height of 20 leaves 14 for the content on this page, and the
            // continuation is padded like a full cell.
            auto [first, rest] = cell.content.split(height - padding, page_capacity - padding);
            progress = progress || !first.empty();
            // Each piece becomes as high as its tallest cell, which can be less than the space
            // offered.
            head_height = std::max(head_height, first.height() + padding);
            tail_height = std::max(tail_height, rest.height() + padding);
            head->cells.push_back(PlacedCell{cell.frame_index, std::move(first)});
            tail->cells.push_back(PlacedCell{cell.frame_index, std::move(rest)});
        }
        // If no cell could place anything, a split would leave an empty strip here and the full
        // row still to be set.
        if (!progress) return {};
        head->heights = {head_height};
        tail->heights = {tail_height};
        return {head, tail};
    }

    void draw_group(PageCanvas& canvas, const RowGroup& group, double x, double top,
                    std::vector<RowPart>& parts) const {
        std::vector<double> row_tops;
        double cursor = top;
        for (std::size_t i = 0; i < group.rows.size(); ++i) {
            row_tops.push_back(cursor);
            parts.push_back(RowPart{group.rows[i], cursor, group.heights[i]});
            cursor -= group.heights[i];
        }
        const int first_row = group.rows.front();
        std::vector<Rect> rects;
        rects.reserve(group.cells.size());
        for (const PlacedCell& placed : group.cells) {
            const CellFrame& cell = frame_->cells[placed.frame_index];
            // Frames count rows from the start of the table, the lists of the group from its own
            // first row.
            const auto offset = static_cast<std::size_t>(cell.row - first_row);
            double height = 0;
            // The second bound ends a span that reaches from the header into the body, because
            // group_rows closes the header group at header_rows. With one header row and a cell
            // over rows 0 and 1, only the height of row 0 is summed.
            for (std::size_t r = offset;
                 r < offset + static_cast<std::size_t>(cell.row_span) && r < group.heights.size();
                 ++r) {
                height += group.heights[r];
            }
            rects.push_back(Rect{x + cell.x, row_tops[offset] - height, cell.width, height});
        }
        // The backgrounds first, then the contents: cells never overlap and a cell's content
        // stays inside its cell, so the order changes nothing on the page, and the texts of
        // the whole row are set in one text object. Neighbouring cells of one colour and the
        // same height are filled as one rectangle: the same area, a quarter of the operators.
        std::optional<Rect> run;
        Colour run_colour;
        const auto fill_run = [&] {
            if (run) canvas.fill_rect(*run, run_colour);
            run.reset();
        };
        for (std::size_t i = 0; i < group.cells.size(); ++i) {
            const CellFrame& cell = frame_->cells[group.cells[i].frame_index];
            if (!cell.style.background) {
                fill_run();
                continue;
            }
            const Rect& rect = rects[i];
            // Cells from 0 to 50 and from 50 to 120 in one colour become one rectangle from 0 to
            // 120. A neighbour that spans more rows has another height and starts a new run.
            const bool continues = run && run_colour == *cell.style.background &&
                                   std::abs(run->y - rect.y) < EDGE_TOLERANCE &&
                                   std::abs(run->height - rect.height) < EDGE_TOLERANCE &&
                                   std::abs(run->right() - rect.x) < EDGE_TOLERANCE;
            if (continues) {
                run->width = rect.right() - run->x;
            } else {
                fill_run();
                run = rect;
                run_colour = *cell.style.background;
            }
        }
        // No further cell follows to end the last run, so it is filled here.
        fill_run();
        for (std::size_t i = 0; i < group.cells.size(); ++i) {
            const PlacedCell& placed = group.cells[i];
            draw_content(canvas, frame_->cells[placed.frame_index], placed.content, rects[i]);
        }
    }

    static void draw_content(PageCanvas& canvas, const CellFrame& cell, const BlockStack& content,
                             const Rect& rect) {
        if (content.empty()) return;
        const Padding& padding = cell.style.padding;
        const double inner_height = rect.height - padding.top - padding.bottom;
        const double content_height = content.height();
        const double left = rect.x + padding.left;
        const double width = inner_width(cell);
        const double inner_top = rect.top() - padding.top;
        if (content_height > inner_height + HEIGHT_TOLERANCE) {
            // Only an unsplittable content taller than a page gets here; it is cut at the cell.
            canvas.clipped(rect,
                           [&] { content.draw(canvas, left, inner_top, width, cell.style.align); });
            return;
        }
        // Example: a cell with its lower edge at 100, height 30, padding 3 above and below, and
        // content 12 high. Its content starts at 127 by default, at 100 + 3 + 12 = 115 for BOTTOM,
        // and at 127 - (24 - 12) / 2 = 121 for MIDDLE.
        double top = inner_top;
        if (cell.style.vertical_align == VerticalAlign::BOTTOM) {
            top = rect.y + padding.bottom + content_height;
        } else if (cell.style.vertical_align == VerticalAlign::MIDDLE) {
            top = inner_top - (inner_height - content_height) / 2;
        }
        content.draw(canvas, left, top, width, cell.style.align);
    }

    // The lines of each drawn row as one path per run of edges of the same width and colour
    // (usually one path for the whole row), in the order the edges were resolved.
    void draw_edges(PageCanvas& canvas, double x, const std::vector<RowPart>& parts) const {
        const auto& column_x = frame_->column_x;
        std::vector<PageCanvas::LineSegment> segments;
        for (const RowPart& part : parts) {
            const double bottom = part.top - part.height;
            const auto& edges = frame_->edges_by_row[static_cast<std::size_t>(part.row)];
            for (std::size_t i = 0; i < edges.size(); ++i) {
                const Edge& edge = edges[i];
                const double left = x + column_x[static_cast<std::size_t>(edge.first_column)];
                // last_column is inclusive, so the line ends at the next entry of column_x, which
                // for the last column is the table's right edge.
                const double right = x + column_x[static_cast<std::size_t>(edge.last_column) + 1];
                switch (edge.side) {
                    case Side::ABOVE:
                        segments.push_back({left, part.top, right, part.top});
                        break;
                    case Side::BELOW:
                        segments.push_back({left, bottom, right, bottom});
                        break;
                    case Side::LEFT:
                        segments.push_back({left, part.top, left, bottom});
                        break;
                    case Side::RIGHT:
                        segments.push_back({right, part.top, right, bottom});
                        break;
                }
                // Only edges that follow one another are joined. Collecting all edges of one
                // colour would change which line lies on top where different colours meet.
                const bool run_ends = i + 1 == edges.size() || edges[i + 1].width != edge.width ||
                                      !(edges[i + 1].colour == edge.colour);
                if (run_ends) {
                    canvas.draw_lines(segments, edge.width, edge.colour);
                    segments.clear();
                }
            }
        }
        for (const BoxLine& box : frame_->boxes) draw_box(canvas, x, box, parts);
    }

    // The outline of the rows of `box` drawn here (on a continuation page: of the part there).
    void draw_box(PageCanvas& canvas, double x, const BoxLine& box,
                  const std::vector<RowPart>& parts) const {
        const auto& column_x = frame_->column_x;
        const double left = x + column_x[static_cast<std::size_t>(box.first_column)];
        const double right = x + column_x[static_cast<std::size_t>(box.last_column) + 1];
        const RowPart* first = nullptr;
        const RowPart* last = nullptr;
        for (const RowPart& part : parts) {
            // The parts are in drawing order from top to bottom, so the first and the last match
            // give the upper and lower line. If a box covers rows 0 to 9 and only 5 to 9 are drawn
            // here, its upper line lies on top of row 5.
            if (part.row < box.first_row || part.row > box.last_row) continue;
            if (first == nullptr) first = &part;
            last = &part;
            const double bottom = part.top - part.height;
            canvas.draw_line(left, part.top, left, bottom, box.width, box.colour);
            canvas.draw_line(right, part.top, right, bottom, box.width, box.colour);
        }
        // None of the rows of the box are drawn in this part.
        if (first == nullptr) return;
        const double bottom = last->top - last->height;
        canvas.draw_line(left, first->top, right, first->top, box.width, box.colour);
        canvas.draw_line(left, bottom, right, bottom, box.width, box.colour);
    }

    std::shared_ptr<const TableFrame> frame_;
    std::vector<GroupPtr> header_;
    // Computed from header_ in the constructor, so it has to stay declared after it.
    double header_height_;
    std::shared_ptr<const BodyRows> body_;
    std::size_t begin_;
    std::size_t end_;
    // Null unless this part begins with the continuation of a split row.
    GroupPtr front_;
    TextAlign position_;
};

// Lays out the cell contents and computes the row heights.
std::vector<std::vector<PlacedCell>> layout_cells(const Table& table, const TableFrame& frame) {
    // A cell is filed under its first row only. The other rows of a span hold no entry for it, so
    // its content is measured and drawn once.
    std::vector<std::vector<PlacedCell>> by_row(table.rows.size());
    for (std::size_t i = 0; i < frame.cells.size(); ++i) {
        const CellFrame& cell = frame.cells[i];
        const TableCell& source = cell_at(table, cell.row, cell.column);
        by_row[static_cast<std::size_t>(cell.row)].push_back(PlacedCell{
            i, layout_stack(source.content, inner_width(cell),
                            HorizontalRoom{cell.style.padding.left, cell.style.padding.right})});
    }
    return by_row;
}

// Cells of a single row set the heights first. Then each row span that needs more than its rows
// offer adds the difference to its last row: rows of 20 and 20 under a cell that needs 50 become
// 20 and 30.
std::vector<double> row_heights(const TableFrame& frame,
                                const std::vector<std::vector<PlacedCell>>& cells) {
    std::vector<double> heights(cells.size(), 0);
    for (const auto& row : cells) {
        for (const PlacedCell& placed : row) {
            const CellFrame& cell = frame.cells[placed.frame_index];
            if (cell.row_span != 1) continue;
            auto& height = heights[static_cast<std::size_t>(cell.row)];
            height = std::max(height, placed.content.height() + vertical_padding(cell));
        }
    }
    // This needs a pass of its own, because the sums are usable only when all single-row cells
    // have been counted. Each span also sees what earlier spans have added, so the same space is
    // not added twice.
    for (const auto& row : cells) {
        for (const PlacedCell& placed : row) {
            const CellFrame& cell = frame.cells[placed.frame_index];
            if (cell.row_span == 1) continue;
            const auto first = static_cast<std::size_t>(cell.row);
            const auto last = first + static_cast<std::size_t>(cell.row_span) - 1;
            double have = 0;
            for (std::size_t r = first; r <= last; ++r) have += heights[r];
            const double need = placed.content.height() + vertical_padding(cell);
            if (need > have) heights[last] += need - have;
        }
    }
    return heights;
}

// Rows linked by row spans, from `begin` up to `end`, as groups.
std::vector<GroupPtr> group_rows(const TableFrame& frame,
                                 std::vector<std::vector<PlacedCell>>& cells,
                                 const std::vector<double>& heights, int begin, int end) {
    std::vector<GroupPtr> groups;
    int row = begin;
    while (row < end) {
        int last = row;
        // `last` grows while the loop runs, so that linked spans are followed: a cell over rows 0
        // and 1 and another over rows 1 and 2 make one group of rows 0 to 2. The limit of end - 1
        // keeps a header span from drawing body rows into the header.
        for (int r = row; r <= last; ++r) {
            for (const PlacedCell& placed : cells[static_cast<std::size_t>(r)]) {
                const CellFrame& cell = frame.cells[placed.frame_index];
                last = std::max(last, std::min(cell.row + cell.row_span - 1, end - 1));
            }
        }
        auto group = std::make_shared<RowGroup>();
        for (int r = row; r <= last; ++r) {
            group->rows.push_back(r);
            group->heights.push_back(heights[static_cast<std::size_t>(r)]);
            auto& row_cells = cells[static_cast<std::size_t>(r)];
            // This moves the contents out of `cells`, so a row may be grouped only once, and
            // row_heights has to run before.
            for (PlacedCell& placed : row_cells) group->cells.push_back(std::move(placed));
        }
        groups.push_back(group);
        row = last + 1;
    }
    return groups;
}

}  // namespace

// Resolves spans with the same code as the layout, so that both leave out the same hidden cells.
// The pointers refer into `table`, which must outlive them, or to the shared empty cell for
// positions that a short row lacks.
std::vector<std::vector<const TableCell*>> content_cells_by_row(const Table& table) {
    TableResolver resolver(table);
    std::vector<std::vector<const TableCell*>> by_row(static_cast<std::size_t>(resolver.rows()));
    if (resolver.columns() == 0) return by_row;
    const std::shared_ptr<TableFrame> frame = resolver.resolve_frame();
    for (const CellFrame& cell : frame->cells) {  // sorted by row, then column
        by_row[static_cast<std::size_t>(cell.row)].push_back(&cell_at(table, cell.row, cell.column));
    }
    return by_row;
}

// Resolves the frame, lays out the contents at the cell widths, derives the row heights from them
// and only then forms the groups. A table without rows or columns gives nullptr, so callers have
// to expect it.
BlockPtr layout_table(const Table& table) {
    TableResolver resolver(table);
    if (resolver.rows() == 0 || resolver.columns() == 0) return nullptr;
    std::shared_ptr<TableFrame> frame = resolver.resolve_frame();
    auto cells = layout_cells(table, *frame);
    const std::vector<double> heights = row_heights(*frame, cells);
    // A negative count gives no header, and one beyond the table makes all rows header rows;
    // split() then has no body rows to cut and returns an empty result.
    const int header_rows = std::clamp(table.header_rows, 0, resolver.rows());
    std::vector<GroupPtr> header = group_rows(*frame, cells, heights, 0, header_rows);
    auto body = std::make_shared<const BodyRows>(
        group_rows(*frame, cells, heights, header_rows, resolver.rows()));
    const std::size_t body_size = body->groups.size();
    return std::make_shared<TableBlock>(std::move(frame), std::move(header), std::move(body), 0,
                                        body_size, nullptr, table.position);
}

}  // namespace kontavia::pdf
