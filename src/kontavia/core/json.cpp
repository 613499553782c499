/*
 * Reads JSON text into Boost.JSON values and writes JSON, either from such values or piece by
 * piece through JsonWriter. Reading checks the UTF-8, then drives a parser whose handler stacks up
 * the values and converts fractional numbers exactly; failures come back as a German reason. Both
 * writing paths meet in write_string, append_integer and shortest_double_text, so strings and
 * numbers look the same from either. JsonWriter tracks commas itself but relies on its caller to
 * pair begin and end calls and to follow each key with one value.
 */
#include "kontavia/core/json.h"

#include "kontavia/core/unicode.h"

#include <boost/json/basic_parser_impl.hpp>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <vector>

namespace kontavia {
namespace {

bool needs_escape(char c) {
    // The cast keeps bytes from 0x80 up, negative where char is signed, from passing as control
    // characters.
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

// True when none of the eight bytes at `at` needs a look of its own: no quote, no backslash, no
// control character and no byte of a multi-byte UTF-8 sequence. Each test leaves a high bit set
// when a byte of its kind is among the eight (the classic "has zero byte" trick); once the
// non-ASCII test has passed, every byte is below 0x80 and the other tests are exact.
bool plain_ascii_block(const char* at) {
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;
    std::uint64_t block = 0;
    // memcpy allows a load from any alignment. Byte order does not matter, as the result only says
    // whether some byte was hit.
    std::memcpy(&block, at, sizeof block);
    const auto zero_byte = [](std::uint64_t value) { return (value - ONES) & ~value & HIGH_BITS; };
    const std::uint64_t non_ascii = block & HIGH_BITS;
    // Subtracting 0x20 from a smaller byte wraps and sets its high bit: 0x0A becomes 0xEA. The
    // borrow may flag the neighbouring byte as well, but that takes a real control character to
    // start it, so the overall answer stays right.
    const std::uint64_t control = (block - 0x20 * ONES) & ~block & HIGH_BITS;
    // XOR with a block of quotes turns each quote into a zero byte, which zero_byte then finds: 0
    // - 1 sets the high bit that ~0 lets through.
    const std::uint64_t quote = zero_byte(block ^ ('"' * ONES));
    const std::uint64_t backslash = zero_byte(block ^ ('\\' * ONES));
    return (non_ascii | control | quote | backslash) == 0;
}

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// One line on standard error for a string whose invalid UTF-8 was replaced. It names the member
// the string belongs to where that name is plain ASCII, never the text itself.
void log_replaced_utf8(std::string_view member) {
    // The name can itself be the string that held the invalid bytes, or contain line breaks, so it
    // is printed only when short and made of visible ASCII.
    const bool printable = !member.empty() && member.size() <= 64 &&
                           std::all_of(member.begin(), member.end(), [](char c) {
                               return c > 0x20 && c < 0x7F;
                           });
    std::string line = "Warnung: ungültiges UTF-8 in einer JSON-Antwort durch U+FFFD ersetzt";
    if (printable) line.append(" (Feld ").append(member).append(")");
    line += "\n";
    std::cerr << line << std::flush;
}

// Writes `text` as a JSON string. Every byte sequence that is not well-formed UTF-8 becomes one
// U+FFFD per maximal invalid part (ICU's rule), and the replacement is logged, so that an answer
// is valid UTF-8 whatever bytes the stored data hold. `member`: the name of the member the string
// is the key or value of, for the log ("" when none).
void write_string(std::string& out, std::string_view text, std::string_view member) {
    static constexpr char HEX[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    bool replaced = false;
    out.push_back('"');
    // Bytes from run_start up to i are accepted but not yet copied. Ordinary text only moves i;
    // the run is appended when something must be replaced or escaped, and once more at the end.
    std::size_t run_start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // Skips eight harmless bytes at once. A block with anything special in it, and a tail
        // shorter than eight bytes, is examined character by character below.
        if (text.size() - i >= 8 && plain_ascii_block(text.data() + i)) {
            i += 8;
            continue;
        }
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            auto next = static_cast<std::int32_t>(i);
            UChar32 code_point = 0;
            // Moves `next` past one character or one invalid part and makes code_point negative
            // for the latter. A valid multi-byte character stays in the run and is copied
            // unchanged.
            U8_NEXT(bytes, next, length, code_point);
            if (code_point < 0) {
                out.append(text.data() + run_start, i - run_start);
                out.append(REPLACEMENT_CHARACTER);
                replaced = true;
                // The next run starts behind the invalid part: for the bytes 'a', 0xFF, 'b' the
                // output is "a", U+FFFD, "b".
                run_start = static_cast<std::size_t>(next);
            }
            i = static_cast<std::size_t>(next);
            continue;
        }
        if (!needs_escape(c)) {
            ++i;
            continue;
        }
        // Copy the plain run before this character in one piece.
        out.append(text.data() + run_start, i - run_start);
        // Steps over the special character itself, since its escape is written instead.
        run_start = ++i;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default: {
                const auto byte = static_cast<unsigned char>(c);
                out += "\\u00";
                out.push_back(HEX[byte >> 4]);
                out.push_back(HEX[byte & 0x0F]);
            }
        }
    }
    out.append(text.data() + run_start, text.size() - run_start);
    out.push_back('"');
    // Logged after the loop, so a string with several invalid parts gives one line.
    if (replaced) log_replaced_utf8(member);
}

void append_integer(std::string& out, auto number) {
    // The longest 64-bit values, signed or unsigned, take 20 characters, so to_chars cannot run
    // out of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

// Holds what differs between the two output forms. write_value hands it down unchanged, so
// separators and key order apply at each depth.
struct Style {
    const char* item_separator;
    const char* key_separator;
    bool sort_keys;
};

constexpr Style HOUSE_STYLE{", ", ": ", false};

// `member`: the name of the member `value` belongs to ("" at the top), for write_string's log.
void write_value(std::string& out, const boost::json::value& value, const Style& style,
                 std::string_view member = {}) {
    switch (value.kind()) {
        case boost::json::kind::null: out += "null"; break;
        case boost::json::kind::bool_: out += value.get_bool() ? "true" : "false"; break;
        case boost::json::kind::int64: append_integer(out, value.get_int64()); break;
        case boost::json::kind::uint64: append_integer(out, value.get_uint64()); break;
        case boost::json::kind::double_: out += shortest_double_text(value.get_double()); break;
        case boost::json::kind::string: write_string(out, value.get_string(), member); break;
        case boost::json::kind::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& item : value.get_array()) {
                if (!first) out += style.item_separator;
                first = false;
                // Array items have no name of their own and inherit that of the member holding the
                // array, so a replaced string in a list can still be traced in the log.
                write_value(out, item, style, member);
            }
            out.push_back(']');
            break;
        }
        case boost::json::kind::object: {
            const auto& object = value.get_object();
            auto write_member = [&](const boost::json::key_value_pair& member, bool first) {
                if (!first) out += style.item_separator;
                // A key is logged under its own name; one with invalid bytes is not plain ASCII,
                // so log_replaced_utf8 leaves it out.
                write_string(out, member.key(), member.key());
                out += style.key_separator;
                write_value(out, member.value(), style, member.key());
            };
            out.push_back('{');
            if (style.sort_keys) {
                // Sorts pointers, which avoids copying members and leaves the const object in its
                // own order.
                std::vector<const boost::json::key_value_pair*> members;
                members.reserve(object.size());
                for (const auto& member : object) members.push_back(&member);
                std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) {
                    // Compares bytes, not language rules: "Z" comes before "a", and umlauts follow
                    // the ASCII letters.
                    return std::string_view(a->key()) < std::string_view(b->key());
                });
                for (std::size_t k = 0; k < members.size(); ++k) write_member(*members[k], k == 0);
            } else {
                bool first = true;
                for (const auto& member : object) {
                    write_member(member, first);
                    first = false;
                }
            }
            out.push_back('}');
            break;
        }
    }
}

// Builds the value the way Boost.JSON's own parser does, except for numbers with a fraction or an
// exponent: those are converted from their text by std::from_chars, which gives the nearest
// double. Boost.JSON 1.81 only approximates numbers of 16 and more significant digits, so that
// "98700608.58081013" would read back as "98700608.58081011".
class ExactNumberHandler {
public:
    // basic_parser reads these four limits from its handler and refuses larger input.
    static constexpr std::size_t max_object_size = boost::json::object::max_size();
    static constexpr std::size_t max_array_size = boost::json::array::max_size();
    static constexpr std::size_t max_key_size = boost::json::string::max_size();
    static constexpr std::size_t max_string_size = boost::json::string::max_size();

    using string_view = boost::json::string_view;
    using error_code = boost::json::error_code;

    // A value_stack has to be reset before the first push.
    ExactNumberHandler() { stack_.reset(); }

    // Valid only after a complete parse, when exactly one finished value is left on the stack.
    boost::json::value release() { return stack_.release(); }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_object_begin(error_code&) { return true; }
    bool on_object_end(std::size_t size, error_code&) {
        // The members are already on the stack as keys and values; this folds the last `size`
        // pairs into one object. Arrays work the same way.
        stack_.push_object(size);
        return true;
    }
    bool on_array_begin(error_code&) { return true; }
    bool on_array_end(std::size_t size, error_code&) {
        stack_.push_array(size);
        return true;
    }
    bool on_key_part(string_view part, std::size_t, error_code&) {
        // Characters pushed here wait on the stack until push_key or push_string joins them with
        // the final piece.
        stack_.push_chars(part);
        return true;
    }
    bool on_key(string_view key, std::size_t, error_code&) {
        stack_.push_key(key);
        return true;
    }
    bool on_string_part(string_view part, std::size_t, error_code&) {
        stack_.push_chars(part);
        return true;
    }
    bool on_string(string_view text, std::size_t, error_code&) {
        stack_.push_string(text);
        return true;
    }
    bool on_number_part(string_view part, error_code&) {
        // Collects the text of a number delivered in pieces, because on_double needs it whole.
        number_text_.append(part.data(), part.size());
        return true;
    }
    bool on_int64(std::int64_t number, string_view, error_code&) {
        // Integers arrive exact from the parser. Collected text is dropped so that it cannot run
        // into the next fractional number.
        number_text_.clear();
        stack_.push_int64(number);
        return true;
    }
    bool on_uint64(std::uint64_t number, string_view, error_code&) {
        number_text_.clear();
        stack_.push_uint64(number);
        return true;
    }
    bool on_double(double approximate, string_view last_part, error_code& error) {
        number_text_.append(last_part.data(), last_part.size());
        // Starts from the parser's value because from_chars leaves its target untouched when the
        // result is out of range.
        double exact = approximate;
        const char* end = number_text_.data() + number_text_.size();
        const auto result = std::from_chars(number_text_.data(), end, exact);
        number_text_.clear();
        // Beyond the largest double: refused. Below the smallest one the number is as good as 0,
        // and Boost's value (0 or the nearest subnormal) is kept.
        const bool beyond_largest = result.ec == std::errc::result_out_of_range
                                        ? !(std::fabs(approximate) < 1.0)
                                        : !std::isfinite(exact);
        if (beyond_largest) {
            // read_json_text recognises this code and turns it into its own message about the
            // range.
            error = boost::json::error::exponent_overflow;
            return false;
        }
        // Uses the parser's value when the conversion failed or did not cover the whole text.
        if (result.ec != std::errc() || result.ptr != end) exact = approximate;
        stack_.push_double(exact);
        return true;
    }
    bool on_bool(bool value, error_code&) {
        stack_.push_bool(value);
        return true;
    }
    bool on_null(error_code&) {
        stack_.push_null();
        return true;
    }
    bool on_comment_part(string_view, error_code&) { return true; }
    bool on_comment(string_view, error_code&) { return true; }

private:
    boost::json::value_stack stack_;
    std::string number_text_;
};

}  // namespace

JsonReadResult read_json_text(std::string_view text) {
    if (!is_valid_utf8(text)) return {std::nullopt, "kein gültiges UTF-8"};
    boost::json::parse_options options;
    options.max_depth = MAX_JSON_DEPTH;
    boost::json::basic_parser<ExactNumberHandler> parser(options);
    boost::json::error_code error;
    // `false` says that no more text follows, so a value cut off at the end is an error instead of
    // a wait for more.
    const std::size_t used = parser.write_some(false, text.data(), text.size(), error);
    // Specific errors are tested before the general one at the end, which would otherwise report
    // them as syntax errors.
    if (error == boost::json::error::too_deep) {
        return {std::nullopt, "mehr als " + std::to_string(MAX_JSON_DEPTH) + " Ebenen verschachtelt"};
    }
    if (error == boost::json::error::incomplete || (!error && !parser.done())) {
        return {std::nullopt, "unvollständig"};
    }
    if (error == boost::json::error::exponent_overflow) {
        return {std::nullopt,
                "Zahl außerhalb des Wertebereichs bei Byte " + std::to_string(used + 1)};
    }
    // `used` counts the bytes consumed before the problem, so adding 1 gives a position counted
    // from 1: after 5 good bytes the message names byte 6.
    if (error) return {std::nullopt, "Syntaxfehler bei Byte " + std::to_string(used + 1)};
    // The parser stops after one complete value; text left behind it makes the input invalid as a
    // whole.
    if (used != text.size()) {
        return {std::nullopt, "überzählige Zeichen ab Byte " + std::to_string(used + 1)};
    }
    return {parser.handler().release(), ""};
}

// Drops the reason for a failure. The text "null" still gives a value, one holding JSON null, and
// is thus distinct from nullopt.
std::optional<boost::json::value> parse_json_text(std::string_view text) {
    return read_json_text(text).value;
}

std::string write_json(const boost::json::value& value) {
    std::string out;
    write_value(out, value, HOUSE_STYLE);
    return out;
}

// Objects with the same members give the same text whatever order they were added in: b = 1, a = 2
// becomes {"a":2,"b":1}, where write_json would give {"b": 1, "a": 2}.
std::string write_json_compact_sorted(const boost::json::value& value) {
    std::string out;
    write_value(out, value, Style{",", ":", true});
    return out;
}

// Runs before each key and value to place commas. `empty_` has one entry per open container, true
// until its first item. A value right after a key needs no comma, since the key has written it; at
// the top level there is no container and nothing to separate.
void JsonWriter::before_item() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (empty_.empty()) return;
    if (!empty_.back()) out_ += ", ";
    empty_.back() = false;
}

void JsonWriter::begin_array() {
    // Must come before the push, because the comma belongs to the enclosing container and not to
    // the new one.
    before_item();
    out_.push_back('[');
    empty_.push_back(true);
}

void JsonWriter::end_array() {
    out_.push_back(']');
    // Returns to the enclosing container's state. Needs a matching begin, as popping an empty
    // stack is undefined.
    empty_.pop_back();
}

void JsonWriter::begin_object() {
    before_item();
    out_.push_back('{');
    empty_.push_back(true);
}

void JsonWriter::end_object() {
    out_.push_back('}');
    empty_.pop_back();
}

void JsonWriter::key(std::string_view name) {
    // Separates this member from the previous one; setting after_key_ below then keeps the value
    // from adding a second comma. Key a, integer 1, key b gives "a": 1, "b": and waits for the
    // value.
    before_item();
    write_string(out_, name, name);
    out_ += ": ";
    // Copied, so the caller's name need not outlive the call; string() uses it for the log.
    last_key_.assign(name);
    after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
    before_item();
    write_string(out_, text, last_key_);
}

void JsonWriter::integer(std::int64_t number) {
    before_item();
    append_integer(out_, number);
}

void JsonWriter::boolean(bool value) {
    before_item();
    out_ += value ? "true" : "false";
}

void JsonWriter::null() {
    before_item();
    out_ += "null";
}

void JsonWriter::number(double value) {
    before_item();
    out_ += shortest_double_text(value);
}

void JsonWriter::value(const boost::json::value& value) {
    before_item();
    // Uses the same ", " and ": " as this class, so a prepared value blends into the surrounding
    // output.
    write_value(out_, value, HOUSE_STYLE);
}

// The text goes out as it stands, without escaping or a UTF-8 check, so it must be exactly one
// complete JSON value.
void JsonWriter::raw_value(std::string_view json_text) {
    before_item();
    out_.append(json_text);
}

std::string shortest_double_text(double value) {
    // NaN and the infinities are handled first because to_chars writes them without an exponent,
    // and the parsing below would fail on them.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Shortest round-trip digits in scientific form, then laid out the way Python's repr does:
    // plain notation for exponents from -4 to 15, otherwise "d.ddde+XX".
    char buffer[64];
    // 1234.5 becomes "1.2345e+03", which is split into the digits "12345" and the exponent 3.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string scientific(buffer, result.ptr);
    const std::size_t e_pos = scientific.find('e');
    std::string mantissa = scientific.substr(0, e_pos);
    const int exponent = std::stoi(scientific.substr(e_pos + 1));
    bool negative = false;
    // The sign is taken off so that only digits are counted later; negative zero keeps it and
    // comes out as "-0.0".
    if (!mantissa.empty() && mantissa[0] == '-') {
        negative = true;
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (char c : mantissa) {
        if (c != '.') digits.push_back(c);
    }
    std::string out = negative ? "-" : "";
    if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) {
            out += "0.";
            // One zero fewer than the exponent says, as the first digit fills that place: 0.00012
            // has exponent -4 and gets three zeros after the point.
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            const auto int_digits = static_cast<std::size_t>(exponent + 1);
            // No fraction is left: 1200 has the digits "12" and four integer places, giving
            // "1200.0". The ".0" makes it read back as a double and not as an integer.
            if (digits.size() <= int_digits) {
                out += digits;
                out.append(int_digits - digits.size(), '0');
                out += ".0";
            } else {
                // The point falls inside the digits: 1234.5 splits after four of them.
                out += digits.substr(0, int_digits);
                out += ".";
                out += digits.substr(int_digits);
            }
        }
    } else {
        // 1e16 is written "1e+16" without a point, 1.5e-7 as "1.5e-07"; the exponent has at least
        // two digits.
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += ".";
            out += digits.substr(1);
        }
        out += exponent < 0 ? "e-" : "e+";
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) out += "0";
        out += std::to_string(magnitude);
    }
    return out;
}

}  // namespace kontavia
