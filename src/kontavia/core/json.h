// JSON reading and writing with the house rules.
//
// Reading: strict UTF-8, no byte-order mark, nesting deeper than 64 refused, a repeated member
// keeps its last value, numbers with a fraction or an exponent read as the nearest double.
// Writing: one line with ", " and ": " between items, non-ASCII written as UTF-8 (not escaped),
// members in insertion order, doubles in their shortest round-trip form (12.5 -> "12.5",
// 1.0 -> "1.0", 1e16 -> "1e+16"). The compact mode writes "," and ":" with object members sorted
// by key; the annual-closing snapshot is hashed in that form.
//
//   std::optional<boost::json::value> v = parse_json_text(R"({"a": 1})");
//   std::string text = write_json(*v);           // {"a": 1}
//   std::string key = write_json_compact_sorted(*v);
//
// All functions are pure and thread-safe.
#pragma once

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kontavia {

inline constexpr int MAX_JSON_DEPTH = 64;

// The parsed value, or nullopt when `text` is not valid UTF-8 JSON under the rules above.
std::optional<boost::json::value> parse_json_text(std::string_view text);

// The outcome of reading JSON text: the value, or a short German reason why the text was refused
// ("kein gültiges UTF-8", "mehr als 64 Ebenen verschachtelt", "unvollständig",
// "Syntaxfehler bei Byte 17", "überzählige Zeichen ab Byte 5"), for logs.
struct JsonReadResult {
    std::optional<boost::json::value> value;
    std::string failure;
};

// Reads `text` under the same rules as parse_json_text and says why it failed.
JsonReadResult read_json_text(std::string_view text);

// `value` as one line of JSON text in the house style.
std::string write_json(const boost::json::value& value);

// `value` with "," and ":" separators and object members sorted by key (byte order of UTF-8,
// which is code point order).
std::string write_json_compact_sorted(const boost::json::value& value);

// The shortest decimal text that reads back as `value`, in the form used by write_json
// ("10.005", "12.5", "1.0", "1e-05", "1e+16"). Non-finite values give "NaN", "Infinity",
// "-Infinity".
std::string shortest_double_text(double value);

}  // namespace kontavia
