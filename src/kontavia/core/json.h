// JSON reading and writing with the house rules.
//
// Reading: strict UTF-8, no byte-order mark, nesting deeper than 64 refused, a repeated member
// keeps its last value, numbers with a fraction or an exponent read as the nearest double.
// A number beyond the range of a double (1e380) is refused: it could only be written back as
// "Infinity", which no JSON reader takes.
// Writing: always valid UTF-8: whatever bytes a string holds, each sequence that is not
// well-formed UTF-8 is written as U+FFFD and one warning line goes to standard error (naming the
// member, never the text). One line with ", " and ": " between items, non-ASCII written as
// UTF-8 (not escaped), members in insertion order, doubles in their shortest round-trip form
// (12.5 -> "12.5", 1.0 -> "1.0", 1e16 -> "1e+16"). The compact mode writes "," and ":" with
// object members sorted by key; the annual-closing snapshot is hashed in that form.
//
//   std::optional<boost::json::value> v = parse_json_text(R"({"a": 1})");
//   std::string text = write_json(*v);           // {"a": 1}
//   std::string key = write_json_compact_sorted(*v);
//
// JsonWriter writes the same house style item by item into a caller's string, for long answers
// that go from the rows straight into the text without a tree in between:
//
//   std::string body;
//   JsonWriter out(body);
//   out.begin_array();
//   out.begin_object(); out.key("id"); out.string("a"); out.end_object();
//   out.end_array();                              // [{"id": "a"}]
//
// The free functions are pure and thread-safe; a JsonWriter belongs to one thread.
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia {

inline constexpr int MAX_JSON_DEPTH = 64;

// The parsed value, or nullopt when `text` is not valid UTF-8 JSON under the rules above.
std::optional<boost::json::value> parse_json_text(std::string_view text);

// The outcome of reading JSON text: the value, or a short German reason why the text was refused
// ("kein gültiges UTF-8", "mehr als 64 Ebenen verschachtelt", "unvollständig",
// "Zahl außerhalb des Wertebereichs bei Byte 9",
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

// Appends JSON text in the house style (the style of write_json) to a string it does not own.
// Items are written in the order of the calls; the writer puts the ", " between items and the
// ": " after keys. The caller nests begin/end calls correctly and calls key() before every
// member value; the text is complete once the outermost container is closed.
class JsonWriter {
  public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void begin_array();
    void end_array();
    void begin_object();
    void end_object();
    void key(std::string_view name);

    void string(std::string_view text);
    void integer(std::int64_t number);
    void boolean(bool value);
    void null();
    void number(double value);
    // A whole value, containers included.
    void value(const boost::json::value& value);
    // A value that is already complete JSON text in the house style (written by another
    // JsonWriter), copied unchanged.
    void raw_value(std::string_view json_text);

  private:
    void before_item();

    std::string& out_;
    // For each open container: whether it still has no item.
    // (Bytes rather than std::vector<bool>: every item reads and writes the last one, and a plain
    // byte is cheaper to reach than a packed bit.)
    std::vector<char> empty_;
    bool after_key_ = false;
    // The latest key, for the log of a replaced invalid string (json.cpp).
    std::string last_key_;
};

// The shortest decimal text that reads back as `value`, in the form used by write_json
// ("10.005", "12.5", "1.0", "1e-05", "1e+16"). Non-finite values give "NaN", "Infinity",
// "-Infinity".
std::string shortest_double_text(double value);

}  // namespace kontavia
