/*
 * Turns a list of flowables into text in two passes over one string. The append functions call one
 * another: paragraphs add their runs, tables go through the cells that content_cells_by_row gives,
 * and cells and groups lead back into append_flowables. They share nothing but the string, so its
 * last character decides whether a blank or a line break is due. story_text then drops the blank
 * lines and joins the rest.
 */
#include "kontavia/pdf/story_text.h"

#include <string_view>
#include <type_traits>
#include <variant>

#include "kontavia/pdf/blocks.h"

namespace kontavia::pdf {
namespace {

void append_flowables(std::string& out, const std::vector<Flowable>& flowables);

// Ends the current line, unless it is empty (so that no empty lines arise), without the blank
// that separated a cell from the table nested in it.
void end_line(std::string& out) {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (!out.empty() && out.back() != '\n') out.push_back('\n');
}

void append_paragraph(std::string& out, const Paragraph& paragraph) {
    for (const TextRun& run : paragraph.runs) out += run.text;
}

void append_table(std::string& out, const Table& table) {
    for (const auto& row : content_cells_by_row(table)) {
        end_line(out);
        for (const TableCell* cell : row) {
            const std::size_t before = out.size();
            if (before > 0 && out.back() != '\n') out.push_back(' ');
            // The size after the blank shows whether the cell adds anything. With "A" set and an
            // empty second cell, `before` is 1 and `start` is 2, and the text goes back to "A".
            const std::size_t start = out.size();
            append_flowables(out, cell->content);
            if (out.size() == start) out.resize(before);  // an empty cell adds no blank
        }
    }
    end_line(out);
}

void append_flowables(std::string& out, const std::vector<Flowable>& flowables) {
    bool first = true;
    for (const Flowable& flowable : flowables) {
        std::visit(
            [&](const auto& item) {
                using Item = std::decay_t<decltype(item)>;
                if constexpr (std::is_same_v<Item, Paragraph>) {
                    // The first item stays on the current line, because in a table cell it has to
                    // follow the blank after the previous cell.
                    if (!first) end_line(out);
                    append_paragraph(out, item);
                    first = false;
                } else if constexpr (std::is_same_v<Item, Table>) {
                    append_table(out, item);
                    first = false;
                } else if constexpr (std::is_same_v<Item, KeepTogether>) {
                    if (!first) end_line(out);
                    append_flowables(out, item.content);
                    first = false;
                }
            },
            flowable);
    }
}

}  // namespace

std::string story_text(const std::vector<Flowable>& story) {
    std::string text;
    append_flowables(text, story);
    // Paragraph texts may carry their own empty lines; the text has none.
    std::string joined;
    joined.reserve(text.size());
    std::size_t start = 0;
    // An empty text passes once with an empty line and gives an empty result.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            if (!joined.empty()) joined.push_back('\n');
            joined += line;
        }
        start = end + 1;
    }
    return joined;
}

}  // namespace kontavia::pdf
