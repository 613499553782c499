// Readers for the values of JSON request bodies. Every route reads its input through these, so
// the rules hold everywhere:
//   - read_text: a string unchanged; absent or null -> ""; a number as its decimal text
//     (integers exactly, fractions as the shortest text of the double: 10.005 -> "10.005");
//     true/false -> "true"/"false"; arrays and objects as their JSON text.
//   - required_text: trimmed (Unicode white space, no-break space included); empty fails with
//     "{label} ist erforderlich."; more than max_length code points fails with
//     "{label} darf höchstens {max_length} Zeichen enthalten.".
//   - optional_text: like required_text without the emptiness test.
//   - boolean_flag: true for JSON true, a number equal to 1, or a text whose trimmed lower-case
//     form is "1" or "true"; everything else is false.
// Failures throw AccountingError. All functions are pure and thread-safe.
#pragma once

#include <boost/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace kontavia {

// The text form of a JSON value under the reading rule (null -> "").
std::string value_to_text(const boost::json::value& value);

// The text form of payload[key] (absent -> "").
std::string read_text(const boost::json::object& payload, std::string_view key);

// True when payload has `key` with a value other than null.
bool has_value(const boost::json::object& payload, std::string_view key);

std::string required_text(const boost::json::object& payload, std::string_view key,
                          std::string_view label, std::size_t max_length);

std::string optional_text(const boost::json::object& payload, std::string_view key,
                          std::string_view label, std::size_t max_length);

// required_text and optional_text of a value already read as text (trimmed here).
std::string required_text(std::string_view text, std::string_view label, std::size_t max_length);
std::string optional_text(std::string_view text, std::string_view label, std::size_t max_length);

// Fails with the length message when `text` (already trimmed) is longer than max_length.
void check_max_length(const std::string& text, std::string_view label, std::size_t max_length);

bool boolean_flag(const boost::json::value& value);

// boolean_flag of payload[key]; absent is false.
bool boolean_flag(const boost::json::object& payload, std::string_view key);

}  // namespace kontavia
