#include "kontavia/core/json.h"

#include "kontavia/core/unicode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace kontavia {
namespace {

void write_string(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out.push_back('"');
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out.push_back(HEX[byte >> 4]);
                    out.push_back(HEX[byte & 0x0F]);
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

struct Style {
    const char* item_separator;
    const char* key_separator;
    bool sort_keys;
};

void write_value(std::string& out, const boost::json::value& value, const Style& style) {
    switch (value.kind()) {
        case boost::json::kind::null: out += "null"; break;
        case boost::json::kind::bool_: out += value.get_bool() ? "true" : "false"; break;
        case boost::json::kind::int64: out += std::to_string(value.get_int64()); break;
        case boost::json::kind::uint64: out += std::to_string(value.get_uint64()); break;
        case boost::json::kind::double_: out += shortest_double_text(value.get_double()); break;
        case boost::json::kind::string: write_string(out, value.get_string()); break;
        case boost::json::kind::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& item : value.get_array()) {
                if (!first) out += style.item_separator;
                first = false;
                write_value(out, item, style);
            }
            out.push_back(']');
            break;
        }
        case boost::json::kind::object: {
            const auto& object = value.get_object();
            std::vector<const boost::json::key_value_pair*> members;
            members.reserve(object.size());
            for (const auto& member : object) members.push_back(&member);
            if (style.sort_keys) {
                std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) {
                    return std::string_view(a->key()) < std::string_view(b->key());
                });
            }
            out.push_back('{');
            bool first = true;
            for (const auto* member : members) {
                if (!first) out += style.item_separator;
                first = false;
                write_string(out, member->key());
                out += style.key_separator;
                write_value(out, member->value(), style);
            }
            out.push_back('}');
            break;
        }
    }
}

}  // namespace

std::optional<boost::json::value> parse_json_text(std::string_view text) {
    if (!is_valid_utf8(text)) return std::nullopt;
    boost::json::parse_options options;
    options.max_depth = MAX_JSON_DEPTH;
    boost::json::error_code error;
    boost::json::value value = boost::json::parse(text, error, {}, options);
    if (error) return std::nullopt;
    return value;
}

std::string write_json(const boost::json::value& value) {
    std::string out;
    write_value(out, value, Style{", ", ": ", false});
    return out;
}

std::string write_json_compact_sorted(const boost::json::value& value) {
    std::string out;
    write_value(out, value, Style{",", ":", true});
    return out;
}

std::string shortest_double_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Shortest round-trip digits in scientific form, then laid out the way Python's repr does:
    // plain notation for exponents from -4 to 15, otherwise "d.ddde+XX".
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string scientific(buffer, result.ptr);
    const std::size_t e_pos = scientific.find('e');
    std::string mantissa = scientific.substr(0, e_pos);
    const int exponent = std::stoi(scientific.substr(e_pos + 1));
    bool negative = false;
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
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            const auto int_digits = static_cast<std::size_t>(exponent + 1);
            if (digits.size() <= int_digits) {
                out += digits;
                out.append(int_digits - digits.size(), '0');
                out += ".0";
            } else {
                out += digits.substr(0, int_digits);
                out += ".";
                out += digits.substr(int_digits);
            }
        }
    } else {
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
