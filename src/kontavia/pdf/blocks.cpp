/*
 * Turns flowables into measured blocks, then stacks, draws and splits them. layout_block picks the
 * block type for one flowable, and layout_stack gathers a list of them into a BlockStack. The
 * stack's height, draw and split all take the space between neighbours from gap_between, so what
 * is measured, drawn and cut stays in step. Drawing runs from the top down by subtracting heights.
 * A split builds new parts and shares untouched blocks, leaving the original unchanged, and an
 * empty split means the block must stay whole.
 */
#include "kontavia/pdf/blocks.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kontavia::pdf {
namespace {

// Holds lines that are already broken for `width_`, so a split only deals them out and never
// breaks text again.
class ParagraphBlock : public Block {
  public:
    ParagraphBlock(const ParagraphStyle& style, std::vector<TextLine> lines, double width)
        : style_(style), lines_(std::move(lines)), width_(width) {}

    double height() const override { return static_cast<double>(lines_.size()) * style_.leading; }
    double width() const override { return width_; }
    double space_before() const override { return style_.space_before; }
    double space_after() const override { return style_.space_after; }

    void draw(PageCanvas& canvas, double x, double top) const override {
        double baseline = top - first_baseline_offset(style_);
        for (const TextLine& line : lines_) {
            // Each line is aligned by its own width inside the full column. The block reports that
            // column as its width, so a stack as wide adds no offset of its own.
            const double start = x + aligned_offset(width_, line.width, style_.align);
            for (const LineFragment& fragment : line.fragments) {
                canvas.draw_encoded_text(fragment.text, start + fragment.x, baseline,
                                         fragment.style);
            }
            baseline -= style_.leading;
        }
    }

    BlockSplit split(double height, double /*page_height*/) const override {
        // Guards the division below against a leading of zero.
        if (style_.leading <= 0) return {};
        // With a leading of 10, a height of 35 gives 3 lines. The tolerance keeps a height of
        // 29.9999999 at 3 lines instead of dropping to 2.
        const auto fitting =
            static_cast<std::size_t>(std::floor((height + HEIGHT_TOLERANCE) / style_.leading));
        // Both parts of a split hold at least one line: no fitting line, or all of them fitting,
        // counts as no split.
        if (fitting == 0 || fitting >= lines_.size()) return {};
        const auto cut = lines_.begin() + static_cast<std::ptrdiff_t>(fitting);
        ParagraphStyle first_style = style_;
        // The spaces at the cut are removed, while the outer ones stay: the first part keeps its
        // space before, the rest its space after.
        first_style.space_after = 0;
        ParagraphStyle rest_style = style_;
        rest_style.space_before = 0;
        return {std::make_shared<ParagraphBlock>(
                    first_style, std::vector<TextLine>(lines_.begin(), cut), width_),
                std::make_shared<ParagraphBlock>(rest_style,
                                                 std::vector<TextLine>(cut, lines_.end()), width_)};
    }

  private:
    ParagraphStyle style_;
    std::vector<TextLine> lines_;
    double width_;
};

class SpacerBlock : public Block {
  public:
    explicit SpacerBlock(double height) : height_(height) {}
    double height() const override { return height_; }
    double width() const override { return 0; }
    void draw(PageCanvas& /*canvas*/, double /*x*/, double /*top*/) const override {}

  private:
    double height_;
};

class ImageBlock : public Block {
  public:
    explicit ImageBlock(const Image& image) : image_(image) {}
    double height() const override { return image_.height; }
    double width() const override { return image_.width; }
    TextAlign position() const override { return image_.align; }
    void draw(PageCanvas& canvas, double x, double top) const override {
        // A missing image still takes up its height and width in the layout; only the drawing is
        // left out.
        if (!image_.image) return;
        // The rectangle starts at the lower edge, hence the height is taken off `top`.
        canvas.draw_image(*image_.image, Rect{x, top - image_.height, image_.width, image_.height});
    }

  private:
    Image image_;
};

// A KeepTogether group: its blocks stacked, split only when the group is taller than a page.
class KeepTogetherBlock : public Block {
  public:
    KeepTogetherBlock(BlockStack stack, double width) : stack_(std::move(stack)), width_(width) {}

    double height() const override { return stack_.height(); }
    double width() const override { return width_; }
    double space_before() const override {
        // BlockStack::height leaves out the outer spaces of the stack, so the group passes on
        // those of its first and last block for the gaps to its neighbours.
        return stack_.empty() ? 0 : stack_.blocks.front()->space_before();
    }
    double space_after() const override {
        return stack_.empty() ? 0 : stack_.blocks.back()->space_after();
    }
    void draw(PageCanvas& canvas, double x, double top) const override {
        stack_.draw(canvas, x, top, width_, std::nullopt);
    }
    BlockSplit split(double height, double page_height) const override {
        // A group that fits on an empty page refuses to split, whatever height is left on the
        // current one.
        if (stack_.height() <= page_height + HEIGHT_TOLERANCE) return {};
        auto [first, rest] = stack_.split(height, page_height);
        // An empty first stack must not become a block of its own, since a non-null first part
        // would look like progress to the caller.
        if (first.empty()) return {};
        return {std::make_shared<KeepTogetherBlock>(std::move(first), width_),
                std::make_shared<KeepTogetherBlock>(std::move(rest), width_)};
    }

  private:
    BlockStack stack_;
    double width_;
};

// Spaces collapse instead of adding up: 6 after the upper block and 4 before the lower one give 6,
// not 10.
double gap_between(const Block& above, const Block& below) {
    return std::max(above.space_after(), below.space_before());
}

}  // namespace

BlockSplit Block::split(double /*height*/, double /*page_height*/) const { return {}; }

// The offset is negative for a block wider than its container: 120 in 100 gives -10 centred and
// -20 right-aligned.
double aligned_offset(double width, double block_width, TextAlign align) {
    switch (align) {
        case TextAlign::LEFT:
            return 0;
        case TextAlign::CENTRE:
            return (width - block_width) / 2;
        case TextAlign::RIGHT:
            return width - block_width;
    }
    return 0;
}

double BlockStack::height() const {
    double total = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0) total += gap_between(*blocks[i - 1], *blocks[i]);
        total += blocks[i]->height();
    }
    return total;
}

void BlockStack::draw(PageCanvas& canvas, double x, double top, double width,
                      std::optional<TextAlign> align) const {
    double cursor = top;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& block = *blocks[i];
        if (i > 0) cursor -= gap_between(*blocks[i - 1], block);
        // A given `align` overrides the position of every block in the stack.
        const TextAlign place = align.value_or(block.position());
        block.draw(canvas, x + aligned_offset(width, block.width(), place), cursor);
        cursor -= block.height();
    }
}

// Takes whole blocks while they fit, then offers what is left to the next one. Three blocks of 30
// with gaps of 5 and a height of 80 use 65 after two; the third would reach 100, so it is asked to
// split at 80 - 65 - 5 = 10.
std::pair<BlockStack, BlockStack> BlockStack::split(double height, double page_height) const {
    BlockStack first;
    BlockStack rest;
    double used = 0;
    std::size_t i = 0;
    for (; i < blocks.size(); ++i) {
        const double gap = i > 0 ? gap_between(*blocks[i - 1], *blocks[i]) : 0;
        if (used + gap + blocks[i]->height() > height + HEIGHT_TOLERANCE) break;
        used += gap + blocks[i]->height();
        first.blocks.push_back(blocks[i]);
    }
    if (i == blocks.size()) return {std::move(first), std::move(rest)};
    const double gap = i > 0 ? gap_between(*blocks[i - 1], *blocks[i]) : 0;
    BlockSplit parts = blocks[i]->split(height - used - gap, page_height);
    if (parts.first) {
        first.blocks.push_back(parts.first);
        rest.blocks.push_back(parts.rest);
    } else {
        // A block that refuses to split moves on whole; if it is the first one, the first stack
        // stays empty.
        rest.blocks.push_back(blocks[i]);
    }
    // Starts after block i, which is already in the rest, whole or as its second part.
    rest.blocks.insert(rest.blocks.end(), blocks.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                       blocks.end());
    return {std::move(first), std::move(rest)};
}

BlockPtr layout_block(const Flowable& flowable, double width, HorizontalRoom room) {
    struct Visitor {
        double width;
        HorizontalRoom room;
        BlockPtr operator()(const Paragraph& paragraph) const {
            // Text grows away from its aligned edge, so only the room on that side counts. Centred
            // text grows both ways equally, so room of 4 and 6 allows 2 * 4 = 8.
            const double overhang = paragraph.style.align == TextAlign::LEFT ? room.right
                                    : paragraph.style.align == TextAlign::RIGHT
                                        ? room.left
                                        : 2 * std::min(room.left, room.right);
            return std::make_shared<ParagraphBlock>(paragraph.style,
                                                    break_lines(paragraph, width, overhang), width);
        }
        BlockPtr operator()(const Spacer& spacer) const {
            return std::make_shared<SpacerBlock>(spacer.height);
        }
        BlockPtr operator()(const Image& image) const {
            return std::make_shared<ImageBlock>(image);
        }
        BlockPtr operator()(const PageBreak& /*page_break*/) const { return nullptr; }
        BlockPtr operator()(const Table& table) const { return layout_table(table); }
        BlockPtr operator()(const KeepTogether& group) const {
            return std::make_shared<KeepTogetherBlock>(layout_stack(group.content, width, room),
                                                       width);
        }
    };
    return std::visit(Visitor{width, room}, flowable);
}

BlockStack layout_stack(const std::vector<Flowable>& flowables, double width, HorizontalRoom room) {
    BlockStack stack;
    for (const Flowable& flowable : flowables) {
        // Groups are dissolved here, at any depth, before layout_block could wrap them, so their
        // blocks may be separated when the stack is split.
        if (const auto* group = std::get_if<KeepTogether>(&flowable)) {
            BlockStack inner = layout_stack(group->content, width, room);
            stack.blocks.insert(stack.blocks.end(), inner.blocks.begin(), inner.blocks.end());
            continue;
        }
        if (BlockPtr block = layout_block(flowable, width, room)) stack.blocks.push_back(block);
    }
    return stack;
}

}  // namespace kontavia::pdf
