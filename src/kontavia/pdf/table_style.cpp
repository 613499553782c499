/*
 * Records table styling as a list of commands: a call appends one entry to commands_ and returns
 * the same object, so calls can be chained. Entries stay in call order, and nothing here merges,
 * replaces or range-checks them, so two calls for the same cells leave two entries. Colour and
 * line styles go through two shared helpers, while padding, alignment and spans build their
 * command directly.
 */
#include <utility>

#include "kontavia/pdf/flowables.h"

namespace kontavia::pdf {

TableStyle& TableStyle::padding(CellRange range, Padding padding) {
    // The parameter hides the method name, so this-> is needed to reach the other overload, which
    // receives all four sides.
    return this->padding(range,
                         PaddingChange{padding.top, padding.right, padding.bottom, padding.left});
}

TableStyle& TableStyle::padding(CellRange range, PaddingChange change) {
    Command command{Kind::PADDING, range};
    command.padding = change;
    commands_.push_back(std::move(command));
    return *this;
}

TableStyle& TableStyle::align(CellRange range, TextAlign align) {
    Command command{Kind::ALIGN, range};
    command.align = align;
    commands_.push_back(std::move(command));
    return *this;
}

TableStyle& TableStyle::vertical_align(CellRange range, VerticalAlign align) {
    Command command{Kind::VERTICAL_ALIGN, range};
    command.vertical_align = align;
    commands_.push_back(std::move(command));
    return *this;
}

TableStyle& TableStyle::background(CellRange range, Colour colour) {
    // The braces make a one-element list, so a single background is stored in the same field as
    // alternating row colours.
    return colour_command(Kind::BACKGROUND, range, {colour});
}

TableStyle& TableStyle::row_backgrounds(CellRange range, std::vector<Colour> colours) {
    return colour_command(Kind::ROW_BACKGROUNDS, range, std::move(colours));
}

TableStyle& TableStyle::line_above(CellRange range, double width, Colour colour) {
    return line_command(Kind::LINE_ABOVE, range, width, colour);
}

TableStyle& TableStyle::line_below(CellRange range, double width, Colour colour) {
    return line_command(Kind::LINE_BELOW, range, width, colour);
}

TableStyle& TableStyle::grid(CellRange range, double width, Colour colour) {
    return line_command(Kind::GRID, range, width, colour);
}

TableStyle& TableStyle::box(CellRange range, double width, Colour colour) {
    return line_command(Kind::BOX, range, width, colour);
}

TableStyle& TableStyle::span(CellRange range) {
    // A span needs only its kind and range; the other command fields keep their defaults.
    commands_.push_back(Command{Kind::SPAN, range});
    return *this;
}

TableStyle& TableStyle::colour_command(Kind kind, CellRange range, std::vector<Colour> colours) {
    Command command{kind, range};
    command.colours = std::move(colours);
    commands_.push_back(std::move(command));
    return *this;
}

TableStyle& TableStyle::line_command(Kind kind, CellRange range, double width, Colour colour) {
    Command command{kind, range};
    // The single line colour also goes into the colours list, so code reading a line command finds
    // it at index 0.
    command.colours = {colour};
    command.line_width = width;
    commands_.push_back(std::move(command));
    return *this;
}

}  // namespace kontavia::pdf
