/*
 * Reads members of a JSON request payload as text, as flags or for mere presence. Text goes from
 * the member through value_to_text, is trimmed and then checked; the payload overloads only fetch
 * the text and leave the checks to the overloads taking raw text. An absent key and null both
 * arrive there as empty text. A failed check throws AccountingError with a German message built
 * from the label.
 */
#include "kontavia/core/request_values.h"

#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

std::string value_to_text(const boost::json::value& value) {
    switch (value.kind()) {
        case boost::json::kind::null: return "";
        case boost::json::kind::string: return std::string(value.get_string());
        case boost::json::kind::int64: return std::to_string(value.get_int64());
        case boost::json::kind::uint64: return std::to_string(value.get_uint64());
        case boost::json::kind::double_: return shortest_double_text(value.get_double());
        case boost::json::kind::bool_: return value.get_bool() ? "true" : "false";
        // Arrays and objects are not refused but become one line of JSON.
        default: return write_json(value);
    }
}

std::string read_text(const boost::json::object& payload, std::string_view key) {
    const auto* value = payload.if_contains(key);
    return value ? value_to_text(*value) : std::string();
}

// Only an absent key and null count as no value; "", 0 and false are values.
bool has_value(const boost::json::object& payload, std::string_view key) {
    const auto* value = payload.if_contains(key);
    return value != nullptr && !value->is_null();
}

void check_max_length(const std::string& text, std::string_view label, std::size_t max_length) {
    // The limit is inclusive and counts code points, not bytes: "Müller" counts as 6 although it
    // takes 7 bytes.
    if (code_point_count(text) > max_length) {
        throw AccountingError(std::string(label) + " darf höchstens " + std::to_string(max_length) +
                              " Zeichen enthalten.");
    }
}

std::string optional_text(std::string_view raw, std::string_view label, std::size_t max_length) {
    // Trimmed before the length check, so surrounding whitespace does not use up the limit.
    std::string text = trim_unicode(raw);
    check_max_length(text, label, max_length);
    return text;
}

std::string required_text(std::string_view raw, std::string_view label, std::size_t max_length) {
    std::string text = trim_unicode(raw);
    // Tested after trimming, so a text of nothing but whitespace counts as missing.
    if (text.empty()) throw AccountingError(std::string(label) + " ist erforderlich.");
    check_max_length(text, label, max_length);
    return text;
}

std::string optional_text(const boost::json::object& payload, std::string_view key,
                          std::string_view label, std::size_t max_length) {
    return optional_text(read_text(payload, key), label, max_length);
}

std::string required_text(const boost::json::object& payload, std::string_view key,
                          std::string_view label, std::size_t max_length) {
    return required_text(read_text(payload, key), label, max_length);
}

// Numbers are true only when equal to 1, so 2 gives false, as do null, arrays and objects.
bool boolean_flag(const boost::json::value& value) {
    switch (value.kind()) {
        case boost::json::kind::bool_: return value.get_bool();
        case boost::json::kind::int64: return value.get_int64() == 1;
        case boost::json::kind::uint64: return value.get_uint64() == 1;
        case boost::json::kind::double_: return value.get_double() == 1.0;
        case boost::json::kind::string: {
            // Makes " TRUE " count as true; other texts, "1.0" and "yes" among them, give false.
            const std::string text = to_lower_unicode(trim_unicode(value.get_string()));
            return text == "1" || text == "true";
        }
        default: return false;
    }
}

bool boolean_flag(const boost::json::object& payload, std::string_view key) {
    const auto* value = payload.if_contains(key);
    return value != nullptr && boolean_flag(*value);
}

}  // namespace kontavia
