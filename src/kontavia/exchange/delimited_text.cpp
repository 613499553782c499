#include "kontavia/exchange/delimited_text.h"

#include <algorithm>
#include <array>
#include <map>

#include "kontavia/core/errors.h"

namespace kontavia::exchange {
namespace {

// In order of preference when several qualify by frequency.
constexpr std::array<char, 4> CANDIDATES{',', '\t', ';', '|'};
constexpr std::array<char, 2> QUOTES{'"', '\''};
// Share of the sample's lines on which a delimiter must occur equally often.
constexpr std::size_t CONSISTENT_PERCENT = 90;
constexpr std::size_t PERCENT = 100;

bool is_candidate(char c) {
    return std::find(CANDIDATES.begin(), CANDIDATES.end(), c) != CANDIDATES.end();
}

bool is_line_break(char c) { return c == '\n' || c == '\r'; }

std::size_t candidate_index(char c) {
    return static_cast<std::size_t>(std::find(CANDIDATES.begin(), CANDIDATES.end(), c) -
                                    CANDIDATES.begin());
}

// The first DIALECT_SAMPLE_CHARACTERS code points of UTF-8 `text`, and whether it was cut.
std::string_view sample_of(std::string_view text, bool& cut) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;  // continuation byte
        if (characters == DIALECT_SAMPLE_CHARACTERS) {
            cut = true;
            return text.substr(0, i);
        }
        ++characters;
    }
    cut = false;
    return text;
}

// The sample's non-blank lines; a line cut off by the end of the sample is left out.
std::vector<std::string_view> sample_lines(std::string_view sample, bool cut) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= sample.size(); ++i) {
        if (i < sample.size() && !is_line_break(sample[i])) continue;
        if (i > start) lines.push_back(sample.substr(start, i - start));
        if (i + 1 < sample.size() && sample[i] == '\r' && sample[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (cut && lines.size() > 1 && !is_line_break(sample.back())) lines.pop_back();
    return lines;
}

// What the quoted fields of the sample show for one quote character.
struct QuoteEvidence {
    std::size_t fields = 0;
    std::array<std::size_t, CANDIDATES.size()> adjacent{};  // delimiter next to a quoted field
    bool lone_inner_quote = false;                          // "a "b" c": quotes are not doubled
};

// A quoted field closes at a quote that is followed by a delimiter candidate, a line break or
// the end of the sample (a blank may stand in between).
bool closes_field(std::string_view sample, std::size_t after) {
    if (after < sample.size() && sample[after] == ' ') ++after;
    return after >= sample.size() || is_candidate(sample[after]) || is_line_break(sample[after]);
}

QuoteEvidence quote_evidence(std::string_view sample, char quote) {
    QuoteEvidence evidence;
    std::size_t i = 0;
    while (i < sample.size()) {
        if (sample[i] != quote) {
            ++i;
            continue;
        }
        // A quoted field opens at the start of a line or after a delimiter (and an optional blank).
        std::size_t before = i;
        if (before > 0 && sample[before - 1] == ' ') --before;
        const bool at_field_start =
            before == 0 || is_line_break(sample[before - 1]) || is_candidate(sample[before - 1]);
        if (!at_field_start) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool closed = false;
        while (j < sample.size()) {
            if (sample[j] != quote) {
                ++j;
                continue;
            }
            if (j + 1 < sample.size() && sample[j + 1] == quote) {
                j += 2;
                continue;
            }
            if (closes_field(sample, j + 1)) {
                closed = true;
                break;
            }
            evidence.lone_inner_quote = true;
            ++j;
        }
        if (!closed) break;  // runs past the sample: no evidence
        ++evidence.fields;
        if (before > 0 && is_candidate(sample[before - 1])) {
            ++evidence.adjacent[candidate_index(sample[before - 1])];
        }
        std::size_t after = j + 1;
        if (after < sample.size() && sample[after] == ' ') ++after;
        if (after < sample.size() && is_candidate(sample[after])) {
            ++evidence.adjacent[candidate_index(sample[after])];
        }
        i = j + 1;
    }
    return evidence;
}

// The candidate that occurs in the first line and equally often on at least 90 % of the lines,
// the most preferred of several; 0 when there is none.
char consistent_delimiter(const std::vector<std::string_view>& lines) {
    if (lines.empty()) return 0;
    for (const char candidate : CANDIDATES) {
        if (std::count(lines.front().begin(), lines.front().end(), candidate) == 0) continue;
        std::map<std::ptrdiff_t, std::size_t> lines_per_count;
        for (const std::string_view line : lines) {
            ++lines_per_count[std::count(line.begin(), line.end(), candidate)];
        }
        const auto mode = std::max_element(
            lines_per_count.begin(), lines_per_count.end(),
            [](const auto& left, const auto& right) { return left.second < right.second; });
        if (mode->first > 0 && mode->second * PERCENT >= lines.size() * CONSISTENT_PERCENT) {
            return candidate;
        }
    }
    return 0;
}

}  // namespace

Dialect sniff_dialect(std::string_view text) {
    bool cut = false;
    const std::string_view sample = sample_of(text, cut);
    Dialect dialect;

    QuoteEvidence best;
    for (const char quote : QUOTES) {
        QuoteEvidence evidence = quote_evidence(sample, quote);
        if (evidence.fields > best.fields) {
            best = evidence;
            dialect.quote = quote;
        }
    }
    if (best.fields > 0) {
        dialect.doubled_quotes = !best.lone_inner_quote;
        const auto most = std::max_element(best.adjacent.begin(), best.adjacent.end());
        if (*most > 0) {
            dialect.delimiter = CANDIDATES[static_cast<std::size_t>(most - best.adjacent.begin())];
            return dialect;
        }
    }
    if (const char delimiter = consistent_delimiter(sample_lines(sample, cut))) {
        dialect.delimiter = delimiter;
        return dialect;
    }
    // Without a delimiter the quotes seen say nothing either: the default dialect.
    return Dialect{};
}

std::string delimiter_note(const Dialect& dialect) {
    const std::string shown = dialect.delimiter == '\t' ? "\\t" : std::string(1, dialect.delimiter);
    return "Trennzeichen '" + shown + "'";
}

bool DelimitedReader::at_line_end() const {
    return position_ >= text_.size() || is_line_break(text_[position_]);
}

void DelimitedReader::skip_line_end() {
    if (position_ >= text_.size()) return;
    if (text_[position_] == '\r' && position_ + 1 < text_.size() && text_[position_ + 1] == '\n') {
        ++position_;
    }
    ++position_;
    ++line_;
}

void DelimitedReader::read_quoted(std::string& field) {
    const std::size_t opened_on = line_;
    ++position_;  // the opening quote
    while (position_ < text_.size()) {
        const char c = text_[position_];
        if (c == dialect_.quote) {
            const bool next_is_quote =
                position_ + 1 < text_.size() && text_[position_ + 1] == dialect_.quote;
            if (dialect_.doubled_quotes) {
                if (!next_is_quote) {
                    ++position_;
                    return;
                }
                field.push_back(c);
                position_ += 2;
                continue;
            }
            const std::size_t after = position_ + 1;
            if (after >= text_.size() || text_[after] == dialect_.delimiter ||
                is_line_break(text_[after])) {
                ++position_;
                return;
            }
            field.push_back(c);
            ++position_;
            continue;
        }
        if (c == '\r' || c == '\n') {
            const std::size_t start = position_;
            skip_line_end();
            field.append(text_.substr(start, position_ - start));
            continue;
        }
        field.push_back(c);
        ++position_;
    }
    throw AccountingError(
        "Die CSV-Datei enthält ein Anführungszeichen, das nicht geschlossen wird (ab Zeile " +
        std::to_string(opened_on) + ").");
}

bool DelimitedReader::next(std::vector<std::string>& fields) {
    fields.clear();
    while (position_ < text_.size() && is_line_break(text_[position_])) skip_line_end();
    if (position_ >= text_.size()) return false;
    record_line_ = line_;
    std::string field;
    bool field_start = true;
    while (true) {
        if (field_start && position_ < text_.size() && text_[position_] == dialect_.quote) {
            read_quoted(field);
        }
        field_start = false;
        if (at_line_end()) {
            fields.push_back(std::move(field));
            skip_line_end();
            return true;
        }
        const char c = text_[position_++];
        if (c == dialect_.delimiter) {
            fields.push_back(std::move(field));
            field.clear();
            field_start = true;
        } else {
            field.push_back(c);
        }
    }
}

}  // namespace kontavia::exchange
