#include "kontavia/pdf/paragraph_layout.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "kontavia/core/unicode.h"
#include "kontavia/pdf/hyphenation.h"
#include "kontavia/pdf/winansi.h"

namespace kontavia::pdf {
namespace {

constexpr char BLANK = ' ';
constexpr char HYPHEN = '-';
constexpr char32_t LINE_FEED = U'\n';
constexpr char32_t CARRIAGE_RETURN = U'\r';
constexpr char32_t LINE_SEPARATOR = U'\u2028';
constexpr char32_t PARAGRAPH_SEPARATOR = U'\u2029';
// Tolerance for rounding in width sums, far below anything visible.
constexpr double WIDTH_TOLERANCE = 1e-6;

// The paragraph as one sequence of WinAnsi characters, each with its run's style and width;
// line breaks are kept as positions where a new line starts.
struct SetText {
    std::string bytes;
    std::vector<std::size_t> style_of;  // index into `styles`, per byte
    std::vector<double> widths;         // per byte
    std::vector<TextStyle> styles;      // one per run
    // May hold the same position twice: "a\n\nb" gives the bytes "ab" and the breaks 1 and 1,
    // hence the segments "a", empty and "b".
    std::vector<std::size_t> breaks;    // byte positions where a forced new line starts
};

bool is_line_break(char32_t code_point) {
    return code_point == LINE_FEED || code_point == CARRIAGE_RETURN ||
           code_point == LINE_SEPARATOR || code_point == PARAGRAPH_SEPARATOR;
}

// Appends the code points of one run in `style` (its index `style_index`) to `text`.
template <typename CodePoints>
void add_run(SetText& text, const CodePoints& code_points, const TextStyle& style,
             std::size_t style_index) {
    const FontMetrics& metrics = font_metrics(style.font);
    for (std::size_t i = 0; i < code_points.size(); ++i) {
        const auto code_point = static_cast<char32_t>(code_points[i]);
        if (is_line_break(code_point)) {
            const bool crlf = code_point == CARRIAGE_RETURN && i + 1 < code_points.size() &&
                              static_cast<char32_t>(code_points[i + 1]) == LINE_FEED;
            if (crlf) ++i;
            text.breaks.push_back(text.bytes.size());
            continue;
        }
        const char byte = winansi_byte(code_point);
        text.bytes.push_back(byte);
        text.style_of.push_back(style_index);
        text.widths.push_back(metrics.char_width(static_cast<unsigned char>(byte), style.size));
    }
}

bool is_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

SetText set_text(const Paragraph& paragraph) {
    SetText text;
    std::size_t bytes = 0;
    for (const TextRun& run : paragraph.runs) bytes += run.text.size();
    // At most one character per byte of UTF-8.
    text.bytes.reserve(bytes);
    text.style_of.reserve(bytes);
    text.widths.reserve(bytes);
    text.styles.reserve(paragraph.runs.size());
    for (const TextRun& run : paragraph.runs) {
        const TextStyle style{run.font.value_or(paragraph.style.font),
                              run.size.value_or(paragraph.style.size),
                              run.colour.value_or(paragraph.style.colour)};
        const std::size_t style_index = text.styles.size();
        text.styles.push_back(style);
        // Most texts are ASCII, whose bytes are their code points: no decoding needed.
        if (is_ascii(run.text)) {
            add_run(text, std::string_view(run.text), style, style_index);
        } else {
            add_run(text, decode_utf8(run.text), style, style_index);
        }
    }
    return text;
}

class LineBreaker {
  public:
    LineBreaker(const SetText& text, double width, double overhang)
        : text_(text), width_(width), overhang_(overhang) {}

    std::vector<TextLine> run() {
        if (text_.bytes.empty() && text_.breaks.empty()) return {};
        std::size_t start = 0;
        for (std::size_t end : text_.breaks) {
            break_segment(start, end);
            start = end;
        }
        break_segment(start, text_.bytes.size());
        // Hands over the collected lines, so run() can be called once per breaker.
        return std::move(lines_);
    }

  private:
    bool is_blank(std::size_t i) const { return text_.bytes[i] == BLANK; }

    // Lines of the text between two forced breaks.
    void break_segment(std::size_t begin, std::size_t end) {
        std::size_t position = begin;
        bool first_line = true;
        while (true) {
            // Blanks after a soft break are dropped, but those at the start of a segment stay as
            // indentation.
            if (!first_line) {
                while (position < end && is_blank(position)) ++position;
            }
            if (position >= end) {
                // An empty segment still produces a line; this is what makes blank lines visible.
                if (first_line) emit(position, position);
                return;
            }
            position = break_one_line(position, end);
            first_line = false;
        }
    }

    // Sets one line starting at `start`; returns where the next line starts.
    std::size_t break_one_line(std::size_t start, std::size_t end) {
        double used = 0;
        std::size_t last_blank = start;  // a blank after some visible text, where a break may go
        bool seen_visible = false;
        for (std::size_t i = start; i < end; ++i) {
            const double width = text_.widths[i];
            if (is_blank(i)) {
                if (seen_visible) last_blank = i;
                used += width;
                continue;
            }
            if (used + width > width_ + WIDTH_TOLERANCE) {
                if (last_blank > start) {
                    emit(start, last_blank);
                    return last_blank;
                }
                if (!seen_visible && i > start) return i;  // drop the leading blanks
                const bool hangs = used + width <= width_ + overhang_ + WIDTH_TOLERANCE;
                if (!hangs) {
                    // A word wider than the line: divided where German hyphenation allows it
                    // (or after a hyphen it has), else between characters, at least one.
                    if (const auto division = fitting_division(start, i)) {
                        emit(start, division->position, division->adds_hyphen);
                        return division->position;
                    }
                    const std::size_t cut = i > start ? i : start + 1;
                    emit(start, cut);
                    return cut;
                }
            }
            seen_visible = true;
            used += width;
        }
        emit(start, end);
        return end;
    }

    struct Division {
        std::size_t position;  // where the next line starts
        bool adds_hyphen;
    };

    // The last place of the word that starts at `start` (the line holds no blank to break at)
    // where the line may end before `overflow`, the first character that does not fit: after a
    // hyphen of the word, or at a hyphenation point with the added hyphen still fitting.
    std::optional<Division> fitting_division(std::size_t start, std::size_t overflow) const {
        std::size_t word_end = overflow;
        while (word_end < text_.bytes.size() && !is_blank(word_end) &&
               !is_forced_break(word_end)) {
            ++word_end;
        }
        const std::string_view word(text_.bytes.data() + start, word_end - start);
        std::optional<Division> best;
        double used = 0;
        std::vector<std::size_t> points = hyphenation_points(word);
        std::size_t next_point = 0;
        for (std::size_t k = 1; start + k <= overflow; ++k) {
            used += text_.widths[start + k - 1];
            const std::size_t position = start + k;
            if (text_.bytes[position - 1] == HYPHEN && k < word.size()) {
                best = Division{position, false};
            }
            while (next_point < points.size() && points[next_point] < k) ++next_point;
            if (next_point < points.size() && points[next_point] == k) {
                const double hyphen = hyphen_width(position - 1);
                if (used + hyphen <= width_ + WIDTH_TOLERANCE) best = Division{position, true};
            }
        }
        return best;
    }

    bool is_forced_break(std::size_t position) const {
        for (const std::size_t forced : text_.breaks) {
            if (forced == position) return true;
        }
        return false;
    }

    // The width of a hyphen in the style of the character at `index`.
    double hyphen_width(std::size_t index) const {
        const TextStyle& style = text_.styles[text_.style_of[index]];
        return font_metrics(style.font).char_width(static_cast<unsigned char>(HYPHEN), style.size);
    }

    void emit(std::size_t begin, std::size_t end, bool adds_hyphen = false) {
        while (end > begin && is_blank(end - 1)) --end;
        TextLine line;
        double x = 0;
        // One fragment per stretch of characters in the same style.
        for (std::size_t i = begin; i < end;) {
            const std::size_t style_index = text_.style_of[i];
            LineFragment fragment{text_.styles[style_index], {}, x};
            std::size_t stretch_end = i;
            while (stretch_end < end && text_.style_of[stretch_end] == style_index) {
                x += text_.widths[stretch_end];
                ++stretch_end;
            }
            fragment.text.assign(text_.bytes, i, stretch_end - i);
            line.fragments.push_back(std::move(fragment));
            i = stretch_end;
        }
        if (adds_hyphen && end > begin) {
            line.fragments.back().text.push_back(HYPHEN);
            x += hyphen_width(end - 1);
        }
        line.width = x;
        lines_.push_back(std::move(line));
    }

    // A reference: the SetText must outlive the breaker, as the local in break_lines does.
    const SetText& text_;
    double width_;
    double overhang_;
    std::vector<TextLine> lines_;
};

}  // namespace

std::vector<TextLine> break_lines(const Paragraph& paragraph, double width, double overhang) {
    const SetText text = set_text(paragraph);
    return LineBreaker(text, width, overhang).run();
}

// The descent is expected as a negative number, so subtracting it adds to the height. With ascent
// 7, descent -2 and leading 12 the baseline lies (12 - 9) / 2 + 7 = 8.5 below the top of the line.
double first_baseline_offset(const ParagraphStyle& style) {
    const FontMetrics& metrics = font_metrics(style.font);
    const double ascent = metrics.ascent(style.size);
    const double glyph_height = ascent - metrics.descent(style.size);
    return (style.leading - glyph_height) / 2 + ascent;
}

}  // namespace kontavia::pdf
