// The JSON reader and the two writer forms: strict UTF-8 without byte-order mark, the nesting
// limit, the last of repeated members, numbers read exactly; one-line house style with shortest
// doubles, and the compact key-sorted form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "kontavia/core/json.h"

namespace kontavia::testing {
namespace {

// A depth of 2 gives [[]], so the depth equals the number of arrays open at once.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Everything here must yield nullopt, including extensions some readers allow: comments, trailing
// commas, single quotes and NaN. The last case is exactly one level too deep; the limit itself is
// accepted in a later test.
TEST(JsonReader, RefusesWhatIsNotStrictJson) {
    const std::string cases[] = {
        "",
        "\xEF\xBB\xBF{}",                // byte-order mark
        "{\"name\": \"M\xFCller\"}",     // Latin-1 byte inside a string
        "{\"name\": \"\xC0\xAF\"}",      // overlong form
        "{\"name\": \"\xED\xA0\x80\"}",  // encoded surrogate
        "{\"a\": 1,}",
        "[1, 2,]",
        "// note\n{}",
        "{'a': 1}",
        "{\"a\": NaN}",
        "{} {}",
        "{\"a\": 1",
        "{\"a\": \"\\x41\"}",
        nested_arrays(MAX_JSON_DEPTH + 1),
    };
    for (const auto& text : cases) EXPECT_EQ(parse_json_text(text), std::nullopt) << text;
}

TEST(JsonReader, NamesWhyTextIsRefused) {
    const std::pair<std::string, std::string> cases[] = {
        {"{\"name\": \"M\xFCller\"}", "kein gültiges UTF-8"},
        {nested_arrays(100000), "mehr als 64 Ebenen verschachtelt"},
        {"", "unvollständig"},
        {"{\"a\": 1", "unvollständig"},
        {"{'a': 1}", "Syntaxfehler bei Byte 2"},
        {"[1, 2,]", "Syntaxfehler bei Byte 7"},
        {"{} {}", "überzählige Zeichen ab Byte 4"},
        {"[1e380]", "Zahl außerhalb des Wertebereichs bei Byte 7"},
    };
    for (const auto& [text, failure] : cases) {
        const JsonReadResult read = read_json_text(text);
        EXPECT_EQ(read.value, std::nullopt) << text.substr(0, 40);
        EXPECT_EQ(read.failure, failure) << text.substr(0, 40);
    }
    const JsonReadResult good = read_json_text(" {\"a\": [1]} ");
    ASSERT_TRUE(good.value.has_value());
    EXPECT_EQ(good.failure, "");
}

TEST(JsonReader, AcceptsTheDeepestAllowedNestingAndEscapes) {
    EXPECT_TRUE(parse_json_text(nested_arrays(MAX_JSON_DEPTH)).has_value());

    const auto value = parse_json_text(R"( {"a": "\u00fc\ud83d\ude00\n", "b": [true, null, -0]} )");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->at("a").as_string(), "ü😀\n");
    EXPECT_EQ(write_json(*value), "{\"a\": \"ü😀\\n\", \"b\": [true, null, 0]}");
}

TEST(JsonReader, RepeatedMemberKeepsTheLastValueAtItsFirstPlace) {
    const auto value = parse_json_text(R"({"a": 1, "b": 2, "a": {"x": 3}})");
    ASSERT_TRUE(value.has_value());
    const auto& object = value->as_object();
    EXPECT_EQ(object.size(), 2u);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(object.at("a"), (boost::json::object{{"x", 3}}));
    EXPECT_EQ(object.at("b"), 2);
}

TEST(JsonReader, ReadsDecimalNumbersToTheNearestDouble) {
    // Numbers with 16 and 17 significant digits are where an approximating reader goes wrong.
    const char* cases[] = {
        "98700608.58081013",       "90251237.25106565",      "996992.72001434374",
        "928834.99590280338",      "0.30000000000000004",    "10.005",
        "2.2250738585072014e-308", "1.7976931348623157e308", "5e-324",
    };
    for (const char* text : cases) {
        const auto value = parse_json_text(text);
        ASSERT_TRUE(value.has_value()) << text;
        // `get_double` does not check the kind, so this has to hold first.
        ASSERT_TRUE(value->is_double()) << text;
        // Exact equality on purpose: EXPECT_DOUBLE_EQ would let a result that is a few units off
        // in the last place pass.
        EXPECT_EQ(value->get_double(), std::strtod(text, nullptr)) << text;
    }
}

// A number beyond the largest double could only be written back as "Infinity", which is no
// JSON; one below the smallest is as good as zero and stays readable.
TEST(JsonReader, RefusesNumbersBeyondTheRangeOfADouble) {
    const std::string refused[] = {"1e380", "-1e380", "1.8e308", "{\"a\": [2E+400]}",
                                   "1" + std::string(400, '0'), "1e99999999999999999999"};
    for (const auto& text : refused) {
        EXPECT_EQ(parse_json_text(text), std::nullopt) << text.substr(0, 40);
    }
    for (const char* text : {"1e-400", "-1e-400", "0.0000000000000000000000000000000000001e-300"}) {
        const auto value = parse_json_text(text);
        ASSERT_TRUE(value.has_value()) << text;
        EXPECT_EQ(std::fabs(value->as_double()), 0.0) << text;
        EXPECT_EQ(write_json(*value).find("Infinity"), std::string::npos);
    }
}

// A double has 53 significant bits and would turn the first value into 9223372036854775808. Whole
// numbers above the signed range are held as uint64; `as_int64` and `as_uint64` throw on another
// kind, so the storage kind is checked too.
TEST(JsonReader, KeepsIntegersExact) {
    EXPECT_EQ(parse_json_text("9223372036854775807")->as_int64(), 9223372036854775807);
    EXPECT_EQ(parse_json_text("-9223372036854775808")->as_int64(), INT64_MIN);
    EXPECT_EQ(parse_json_text("18446744073709551615")->as_uint64(), 18446744073709551615u);
}

// Members come out in the order they were added, so zeta stays before alpha. The form has one
// blank after each colon and comma, and none inside empty containers.
TEST(JsonWriter, WritesOneLineInBuildOrderWithRawUtf8) {
    boost::json::object inner;
    inner["z"] = "Bürostuhl €";
    inner["a"] = boost::json::array{1, 2.5, nullptr, false};
    boost::json::object payload;
    payload["zeta"] = inner;
    payload["alpha"] = boost::json::object();
    payload["list"] = boost::json::array();
    payload["count"] = -3;
    EXPECT_EQ(write_json(payload),
              R"({"zeta": {"z": "Bürostuhl €", "a": [1, 2.5, null, false]}, "alpha": {}, )"
              R"("list": [], "count": -3})");
}

TEST(JsonWriter, EscapesQuotesBackslashesAndControlCharacters) {
    const std::string text = std::string("\"\\/\b\f\n\r\t\x01\x1f\x7f") + "\u2028";
    EXPECT_EQ(write_json(boost::json::value(text)),
              "\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\u2028\"");
}

// Long plain runs are passed over eight bytes at a time; a character that needs its own look
// must be found at every place of such a run, the bytes at its edges included: each special
// character at each position of a 20-byte text.
TEST(JsonWriter, FindsEverySpecialCharacterAtEveryPlaceOfALongText) {
    const std::pair<std::string, std::string> specials[] = {
        {"\"", "\\\""}, {"\\", "\\\\"}, {"\n", "\\n"},   {std::string(1, '\0'), "\\u0000"},
        {"\x1f", "\\u001f"}, {"\x7f", "\x7f"}, {"\xC3\xBC", "\xC3\xBC"}, {"\xFC", "\xEF\xBF\xBD"},
        {" ", " "}, {"!", "!"}, {"#", "#"}, {"[", "["}, {"]", "]"}, {"~", "~"},
    };
    const std::string plain = "abcdefghijklmnopqrst";
    for (const auto& [special, written] : specials) {
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            const std::string text = plain.substr(0, at) + special + plain.substr(at);
            const std::string expected = "\"" + plain.substr(0, at) + written + plain.substr(at) + "\"";
            EXPECT_EQ(write_json(boost::json::value(text)), expected) << written << " at " << at;
        }
    }
}

// Whatever bytes a string holds, the text written is valid UTF-8: each invalid part becomes one
// U+FFFD (the maximal-subpart rule), valid neighbours stay as they are, and keys are treated alike.
TEST(JsonWriter, NeverWritesInvalidUtf8) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"M\xFCller", "M" + fffd + "ller"},                // Latin-1 byte
        {"\xFE\xFFRe", fffd + fffd + "Re"},               // UTF-16 byte-order mark
        {"\xC0\xAF", fffd + fffd},                        // overlong form
        {"\xED\xA0\x80", fffd + fffd + fffd},            // encoded surrogate
        {"ab\xE2\x82", "ab" + fffd},                      // cut-off sequence at the end
        {"\xE2\x82\"x", fffd + "\\\"x"},               // cut off before an escaped quote
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // beyond U+10FFFF
        {"ü€😀", "ü€😀"},
    };
    for (const auto& [text, written] : cases) {
        EXPECT_EQ(write_json(boost::json::value(text)), "\"" + written + "\"") << written;
        std::string item_by_item;
        JsonWriter out(item_by_item);
        out.begin_object();
        out.key("name");
        out.string(text);
        out.end_object();
        EXPECT_EQ(item_by_item, "{\"name\": \"" + written + "\"}");
        EXPECT_TRUE(parse_json_text(item_by_item).has_value()) << written;
    }
    boost::json::object keyed;
    keyed["Gr\xF6\xDF" "e"] = 1;
    EXPECT_EQ(write_json(keyed), "{\"Gr" + fffd + fffd + "e\": 1}");
    EXPECT_EQ(write_json_compact_sorted(keyed), "{\"Gr" + fffd + fffd + "e\":1}");
}

// Plain notation holds from 0.0001 up to below 1e16; outside it the exponent has a sign and at
// least two digits, so 0.00001 becomes 1e-05. A whole number keeps ".0", which lets it read back
// as a double instead of an integer.
TEST(JsonWriter, WritesDoublesInShortestRoundTripForm) {
    const std::pair<double, const char*> cases[] = {
        {12.5, "12.5"},
        {10.005, "10.005"},
        {1.0, "1.0"},
        {-0.0, "-0.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789.0, "123456789.0"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.5e22, "1.5e+22"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-2.5e-7, "-2.5e-07"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {1.2345678901234568e17, "1.2345678901234568e+17"},
    };
    for (const auto& [number, expected] : cases) {
        EXPECT_EQ(shortest_double_text(number), expected) << expected;
        EXPECT_EQ(write_json(boost::json::value(number)), expected) << expected;
    }
}

// Item by item, the writer gives the text that write_json gives for the same value.
TEST(JsonWriter, ItemByItemEqualsTheWholeValue) {
    const boost::json::value nested = {{"x", 1}, {"y", {1.5, nullptr, "ä\n"}}};
    std::string text;
    JsonWriter out(text);
    out.begin_object();
    out.key("empty_list");
    out.begin_array();
    out.end_array();
    out.key("empty_object");
    out.begin_object();
    out.end_object();
    out.key("list");
    out.begin_array();
    out.integer(-9223372036854775807 - 1);
    out.boolean(false);
    out.null();
    out.number(1e16);
    out.string("\"q\" \x01");
    out.value(nested);
    out.raw_value(R"({"raw": [1, 2]})");
    out.end_array();
    out.end_object();

    const boost::json::value whole = {{"empty_list", boost::json::array()},
                                      {"empty_object", boost::json::object()},
                                      {"list",
                                       {-9223372036854775807 - 1,
                                        false,
                                        nullptr,
                                        1e16,
                                        "\"q\" \x01",
                                        nested,
                                        {{"raw", {1, 2}}}}}};
    EXPECT_EQ(text, write_json(whole));
}

// Sorting goes by code point, not by alphabet: Z (U+005A) comes before a, and ä (U+00E4) after b.
// Only members are sorted; array elements keep their order, though objects inside arrays are
// sorted themselves.
TEST(JsonWriter, CompactFormSortsMembersByCodePointAtEveryLevel) {
    const auto value = parse_json_text(
        R"({"b": {"d": 1, "c": "x\u0001"}, "a": [3, {"z": 0, "y": 1.5}], "ä": 1, "Z": true})");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(write_json_compact_sorted(*value),
              R"({"Z":true,"a":[3,{"y":1.5,"z":0}],"b":{"c":"x\u0001","d":1},"ä":1})");

    // Keys beyond the two-byte range sort after it (U+20AC, then U+1F600), as code points do;
    // escapes use lower-case hex digits; DEL and non-ASCII stay raw.
    boost::json::object wide{{"\U0001F600", 1}, {"\u20AC", 2}, {"\u00FF", 3}, {"~", 4}};
    // Added last but written first, since s (U+0073) is below ~ (U+007E).
    wide["s"] = "\x1b\x7f\u00e9\b\f\r";
    EXPECT_EQ(write_json_compact_sorted(wide),
              "{\"s\":\"\\u001b\x7f\u00e9\\b\\f\\r\",\"~\":4,\"\u00FF\":3,\"\u20AC\":2,"
              "\"\U0001F600\":1}");
}

}  // namespace
}  // namespace kontavia::testing
