// The content model of the PDF layout engine: a document is a list of flowables that the engine
// sets from the top of the text area downwards, continuing on new pages (see document.h).
//
//   Paragraph    wrapping text in one style, with runs of bold or smaller coloured text; user
//                text is literal (no character is markup) and each line break starts a new line
//   Spacer       vertical gap
//   Image        a raster image of a given size
//   Table        fixed column widths, spans, paddings, alignment, backgrounds, lines and grids,
//                repeated header rows; rows are never split between pages (except a row taller
//                than a whole page, whose cell contents continue on the next page)
//   KeepTogether flowables moved to the next page as a whole when they do not fit
//   PageBreak    continues on a new page
//
// Plain values without shared state; safe to use from several threads on separate documents.
//
//   Table table({mm(45), mm(34)}, {{Paragraph(label_style, "Nettobetrag"),
//                                   Paragraph(amount_style, "1.234,56 EUR")}});
//   table.style.padding({}, Padding{mm(2.5), mm(3), mm(2.5), mm(3)})
//              .background({0, -1, -1, -1}, GREEN_SOFT);
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kontavia/pdf/fonts.h"
#include "kontavia/pdf/geometry.h"
#include "kontavia/pdf/raster_image.h"

namespace kontavia::pdf {

struct ParagraphStyle {
    FontFace font = FontFace::HELVETICA;
    double size = 10;
    double leading = 12;  // line height
    Colour colour = BLACK;
    TextAlign align = TextAlign::LEFT;
    double space_before = 0;  // dropped at the top of a page and at the top of a table cell
    double space_after = 0;
};

// A piece of paragraph text; font, size and colour that are not set follow the paragraph style.
struct TextRun {
    std::string text;
    std::optional<FontFace> font;
    std::optional<double> size;
    std::optional<Colour> colour;
};

inline TextRun plain_run(std::string text) { return TextRun{std::move(text), {}, {}, {}}; }
inline TextRun bold_run(std::string text) {
    return TextRun{std::move(text), FontFace::HELVETICA_BOLD, {}, {}};
}

struct Paragraph {
    ParagraphStyle style;
    std::vector<TextRun> runs;

    Paragraph(ParagraphStyle paragraph_style, std::vector<TextRun> text_runs)
        : style(paragraph_style), runs(std::move(text_runs)) {}
    Paragraph(ParagraphStyle paragraph_style, std::string text)
        : style(paragraph_style), runs{plain_run(std::move(text))} {}
};

struct Spacer {
    double height = 0;
};

struct PageBreak {};

struct Image {
    std::shared_ptr<const RasterImage> image;  // nullptr draws nothing
    double width = 0;
    double height = 0;
    TextAlign align =
        TextAlign::LEFT;  // position in the text area (in a cell: the cell's alignment)
};

struct Table;
struct KeepTogether;
using Flowable = std::variant<Paragraph, Spacer, Image, PageBreak, Table, KeepTogether>;

// A rectangle of table cells by column and row, both ends included. Negative indices count from
// the end (-1 is the last column or row); the default range is the whole table.
struct CellRange {
    int first_column = 0;
    int first_row = 0;
    int last_column = -1;
    int last_row = -1;
};

// Cell padding changes; sides that are not set keep their value.
struct PaddingChange {
    std::optional<double> top;
    std::optional<double> right;
    std::optional<double> bottom;
    std::optional<double> left;
};

// Styling commands applied in order to ranges of cells; a later command overrides an earlier one
// where both set the same property. Without commands a cell has 3 pt top and bottom and 6 pt left
// and right padding, left alignment, alignment to the bottom and no background or lines.
class TableStyle {
  public:
    enum class Kind {
        PADDING,
        ALIGN,
        VERTICAL_ALIGN,
        BACKGROUND,
        ROW_BACKGROUNDS,
        LINE_ABOVE,
        LINE_BELOW,
        GRID,
        BOX,
        SPAN,
    };
    struct Command {
        Kind kind = Kind::PADDING;
        CellRange range;
        PaddingChange padding{};
        TextAlign align = TextAlign::LEFT;
        VerticalAlign vertical_align = VerticalAlign::BOTTOM;
        std::vector<Colour> colours{};  // one for backgrounds and lines, the cycle for rows
        double line_width = 0;
    };

    TableStyle& padding(CellRange range, Padding padding);
    TableStyle& padding(CellRange range, PaddingChange change);
    // Horizontal position of images and nested tables in their cells; paragraphs keep the
    // alignment of their own style.
    TableStyle& align(CellRange range, TextAlign align);
    TableStyle& vertical_align(CellRange range, VerticalAlign align);
    TableStyle& background(CellRange range, Colour colour);
    // Rows of `range` take the colours in turn, starting with the first.
    TableStyle& row_backgrounds(CellRange range, std::vector<Colour> colours);
    TableStyle& line_above(CellRange range, double width, Colour colour);
    TableStyle& line_below(CellRange range, double width, Colour colour);
    // Lines around every cell of `range`.
    TableStyle& grid(CellRange range, double width, Colour colour);
    // A line around `range` as a whole (around its part on each page).
    TableStyle& box(CellRange range, double width, Colour colour);
    // Merges the cells of `range` into its first cell; the other cells' contents are ignored.
    TableStyle& span(CellRange range);

    const std::vector<Command>& commands() const { return commands_; }

  private:
    TableStyle& colour_command(Kind kind, CellRange range, std::vector<Colour> colours);
    TableStyle& line_command(Kind kind, CellRange range, double width, Colour colour);

    std::vector<Command> commands_;
};

// The flowables of one table cell, stacked from top to bottom. Empty for an empty cell.
struct TableCell {
    std::vector<Flowable> content;

    TableCell() = default;
    // Implicit on purpose, so that rows can be written as lists of paragraphs, images and tables.
    TableCell(Paragraph paragraph);
    TableCell(Image image);
    TableCell(Table table);
    explicit TableCell(std::vector<Flowable> flowables);
};

struct Table {
    std::vector<double> column_widths;
    std::vector<std::vector<TableCell>> rows;  // missing cells are empty, extra cells ignored
    TableStyle style;
    int header_rows = 0;  // repeated at the top of every page the table continues on
    TextAlign position = TextAlign::CENTRE;  // horizontal place in the text area

    Table(std::vector<double> widths, std::vector<std::vector<TableCell>> table_rows)
        : column_widths(std::move(widths)), rows(std::move(table_rows)) {}
};

struct KeepTogether {
    std::vector<Flowable> content;
};

inline TableCell::TableCell(Paragraph paragraph) { content.emplace_back(std::move(paragraph)); }
inline TableCell::TableCell(Image image) { content.emplace_back(std::move(image)); }
inline TableCell::TableCell(Table table) { content.emplace_back(std::move(table)); }
inline TableCell::TableCell(std::vector<Flowable> flowables) : content(std::move(flowables)) {}

}  // namespace kontavia::pdf
