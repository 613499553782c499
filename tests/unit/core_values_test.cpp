// The request-value readers and the Unicode helpers under them: reading JSON values as text,
// trimming with the Unicode white-space set, lengths in code points, the required/optional text
// messages and the flag rule.
#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

namespace kontavia::testing {
namespace {

// The parsed payload of a table row. A fixture that is not a JSON object records a failure and
// yields an empty object, so the calling test runs on without touching an empty optional.
boost::json::object payload_of(const std::string& json_text) {
    const auto value = parse_json_text(json_text);
    // EXPECT, not ASSERT: ASSERT returns without a value, which a function returning an object
    // cannot do.
    EXPECT_TRUE(value && value->is_object()) << json_text;
    return value && value->is_object() ? value->get_object() : boost::json::object();
}

struct TextCase {
    const char* json_value;  // the member "v" of the payload, as JSON text
    const char* expected;
};

TEST(RequestValues, ReadsEveryJsonValueAsText) {
    // Integers keep their digits up to the largest unsigned 64-bit value; one more is read as a
    // double and comes out as 1.8446744073709552e+19. Doubles lose their spelling and take the
    // shortest form that reads back the same, so 12.50 gives "12.5", 1E2 gives "100.0" and a
    // needless 17th digit is rounded away.
    const TextCase cases[] = {
        {R"("  Müller  ")", "  Müller  "},  // strings stay unchanged, blanks included
        {"null", ""},
        {"42", "42"},
        {"-7", "-7"},
        {"18446744073709551615", "18446744073709551615"},
        {"10.005", "10.005"},
        {"12.50", "12.5"},
        {"1.0", "1.0"},
        {"1E2", "100.0"},
        {"0.30000000000000004", "0.30000000000000004"},
        {"98700608.58081013", "98700608.58081013"},
        {"996992.72001434374", "996992.7200143437"},
        {"1e16", "1e+16"},
        {"2.5e-7", "2.5e-07"},
        {"18446744073709551616", "1.8446744073709552e+19"},
    };
    for (const auto& c : cases) {
        // The value is spliced in as raw JSON, so 42 makes {"v": 42} and a string row has to bring
        // its own quotes.
        const auto payload = payload_of(std::string(R"({"v": )") + c.json_value + "}");
        EXPECT_EQ(read_text(payload, "v"), c.expected) << c.json_value;
    }
    EXPECT_EQ(read_text(payload_of("{}"), "v"), "");
}

TEST(RequestValues, HasValueIsFalseForAbsentAndNull) {
    // read_text gives "" for an absent member, for null and for an empty string alike; has_value
    // is what tells the empty string from the other two.
    const auto payload = payload_of(R"({"null": null, "empty": "", "zero": 0})");
    EXPECT_FALSE(has_value(payload, "missing"));
    EXPECT_FALSE(has_value(payload, "null"));
    EXPECT_TRUE(has_value(payload, "empty"));
    EXPECT_TRUE(has_value(payload, "zero"));
}

// One row for expect_reader_results. Exactly one of the two expectations is nullptr, and that
// choice says whether the reader has to return or to throw.
struct ReaderCase {
    const char* payload;
    std::size_t max_length;
    const char* expected_text;   // nullptr when the reader fails
    const char* expected_error;  // nullptr when the reader succeeds
};

// Runs a text reader on each case's payload and compares its text or its failure message.
void expect_reader_results(const auto& cases, const auto& read) {
    for (const ReaderCase& c : cases) {
        const auto payload = payload_of(c.payload);
        try {
            const std::string text = read(payload, c.max_length);
            // Stops before a null expectation is compared with a string. ASSERT leaves only this
            // helper, so the remaining rows are skipped while the calling test goes on.
            ASSERT_NE(c.expected_text, nullptr) << c.payload << " gave " << text;
            EXPECT_EQ(text, c.expected_text) << c.payload;
        } catch (const AccountingError& error) {
            ASSERT_NE(c.expected_error, nullptr) << c.payload << " failed: " << error.what();
            // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
            EXPECT_STREQ(error.what(), c.expected_error) << c.payload;
        }
    }
}

TEST(RequestValues, RequiredTextTrimsAndChecksEmptinessAndLengthInCodePoints) {
    // Lengths are code points after trimming: "Ölmühle" has 9 bytes but fits a limit of 7, while
    // "ÄÖÜäöß" has 6 code points and fails at 5. Text of nothing but white space fails with the
    // same message as null or an absent member.
    const ReaderCase cases[] = {
        {R"({"name": "\u00a0 Müller\t\n"})", 20, "Müller", nullptr},
        {R"({"name": "\u3000Ölmühle\u2003"})", 7, "Ölmühle", nullptr},
        {R"({"name": "  Ärger  "})", 5, "Ärger", nullptr},  // length counted after trimming
        {R"({"name": 4711})", 4, "4711", nullptr},
        {R"({"name": "ÄÖÜäöß"})", 5, nullptr, "Name darf höchstens 5 Zeichen enthalten."},
        {R"({"name": " \u00a0 "})", 5, nullptr, "Name ist erforderlich."},
        {R"({"name": null})", 5, nullptr, "Name ist erforderlich."},
        {R"({})", 5, nullptr, "Name ist erforderlich."},
    };
    expect_reader_results(cases, [](const boost::json::object& payload, std::size_t max_length) {
        return required_text(payload, "name", "Name", max_length);
    });
}

TEST(RequestValues, OptionalTextMayBeEmptyButNotTooLong) {
    // White space alone becomes "" without an error. " äöü " has five code points, but the three
    // left after trimming fit the limit of 3.
    const ReaderCase cases[] = {
        {R"({})", 3, "", nullptr},
        {R"({"note": "  "})", 3, "", nullptr},
        {R"({"note": " äöü "})", 3, "äöü", nullptr},
        {R"({"note": "äöüß"})", 3, nullptr, "Notiz darf höchstens 3 Zeichen enthalten."},
    };
    expect_reader_results(cases, [](const boost::json::object& payload, std::size_t max_length) {
        return optional_text(payload, "note", "Notiz", max_length);
    });
}

TEST(RequestValues, BooleanFlagAcceptsOnlyTrueOneAndTheirTexts) {
    // Numbers count by value, so 1.0 is true like 1. Strings are trimmed and matched in any case
    // against "1" and "true" only, so the text "1.0" is false. Arrays and objects give false
    // instead of an error.
    const std::pair<const char*, bool> cases[] = {
        {"true", true},
        {"false", false},
        {"1", true},
        {"1.0", true},
        {"2", false},
        {"0", false},
        {"-1", false},
        {"1.5", false},
        {"null", false},
        {R"("1")", true},
        {R"(" TRUE ")", true},
        {R"("\u00a0True\u00a0")", true},
        {R"("1.0")", false},
        {R"("yes")", false},
        {R"("on")", false},
        {R"("0")", false},
        {R"("")", false},
        {"[1]", false},
        {R"({"a": true})", false},
    };
    for (const auto& [json_value, expected] : cases) {
        const auto payload = payload_of(std::string(R"({"flag": )") + json_value + "}");
        EXPECT_EQ(boolean_flag(payload, "flag"), expected) << json_value;
    }
    EXPECT_FALSE(boolean_flag(payload_of("{}"), "flag"));
}

TEST(Unicode, TrimsExactlyTheWhiteSpaceSet) {
    // The separators U+001C to U+001F are trimmed too, although the Unicode White_Space property
    // does not list them.
    const std::pair<const char*, const char*> cases[] = {
        {"\u00a0 Müller \t", "Müller"},
        {"\r\n\v\f x \x1c\x1d\x1e\x1f", "x"},
        {"\u0085\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000x\u3000", "x"},
        {"  a \u00a0 b  ", "a \u00a0 b"},    // inner white space stays
        {"\u200bx\u200b", "\u200bx\u200b"},  // the zero-width space is no white space
        {"\u00ad x", "\u00ad x"},            // neither is the soft hyphen
        {" \t\u00a0 ", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(trim_unicode(text), expected) << text;
}

TEST(Unicode, CountsAndCutsCodePoints) {
    // Counts are neither bytes nor UTF-16 units: "€ 😀" takes 8 bytes and counts as 3. A cut falls
    // between whole characters, and asking for more than there is returns the whole text.
    EXPECT_EQ(code_point_count(""), 0u);
    EXPECT_EQ(code_point_count("Müller"), 6u);
    EXPECT_EQ(code_point_count("€ 😀"), 3u);
    EXPECT_EQ(first_code_points("Müller", 2), "Mü");
    EXPECT_EQ(first_code_points("😀€x", 2), "😀€");
    EXPECT_EQ(first_code_points("ab", 5), "ab");
}

TEST(Unicode, ValidatesUtf8Strictly) {
    // Rows are C strings and end at the first zero byte, so U+0000 cannot be tested in this table.
    const std::pair<const char*, bool> cases[] = {
        {"Müller € 😀", true},
        {"\xC0\xAF", false},          // overlong "/"
        {"\xE0\x80\xAF", false},      // overlong, three bytes
        {"\xED\xA0\x80", false},      // surrogate U+D800
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE2\x82", false},          // cut-off sequence
        {"\x80", false},              // lone continuation byte
        {"\xFF", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_utf8(text), valid) << text;
}

TEST(Unicode, FoldsCaseAndDecomposes) {
    EXPECT_EQ(casefold_full("Straße"), "strasse");
    EXPECT_EQ(casefold_full("STRASSE"), "strasse");
    // Case mapping can change the length: İ becomes i followed by the combining dot U+0307, and ß
    // becomes SS in upper case.
    EXPECT_EQ(to_lower_unicode("ÄÖÜ İ"), "äöü i̇");
    EXPECT_EQ(to_upper_unicode("straße"), "STRASSE");
    EXPECT_EQ(to_lower_ascii("ÄBC"), "Äbc");
    // Only A to Z are folded, so bytes of Ä and ä must match exactly. "[" and "{" differ by the
    // same bit 0x20 as "A" and "a"; ignoring that bit without checking for a letter would make
    // them equal.
    const std::tuple<std::string_view, std::string_view, bool> comparisons[] = {
        {"Content-Length", "content-length", true}, {"COOKIE", "cookie", true},
        {"", "", true},                              {"Host", "Hos", false},
        {"Host", "Hosts", false},                    {"ÄBC", "äbc", false},
        {"ÄBC", "Äbc", true},                        {"a-b", "a_b", false},
        {"[", "{", false},
    };
    for (const auto& [a, b, equal] : comparisons) {
        EXPECT_EQ(equals_ignoring_ascii_case(a, b), equal) << a << " / " << b;
        // Ties the comparison to to_lower_ascii, so the two cannot drift apart on these rows.
        EXPECT_EQ(equals_ignoring_ascii_case(a, b), to_lower_ascii(a) == to_lower_ascii(b));
    }
    // The decomposition has to come first: it splits ü into u and a combining mark, which can then
    // be removed. It also spells out Ⅻ and the ligature ﬁ as plain letters.
    EXPECT_EQ(remove_combining_marks(nfkd("Müller Ⅻ ﬁ")), "Muller XII fi");
}

}  // namespace
}  // namespace kontavia::testing
