/*
 * Checks money parsing and exact decimal arithmetic through tables of input and expected result.
 * The money tests feed JSON values to the conversions into cents and compare either the amount or
 * the full German failure text. The decimal tests go one layer lower, to the parsing, scaling and
 * printing of numbers and to the rounded integer quotients. Both layers are expected to round
 * halves away from zero and to refuse results outside the signed 64-bit range. The tests share
 * constants and small helpers but no changing state, so their order does not matter.
 */
#include "kontavia/core/money.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "kontavia/core/decimal.h"
#include "kontavia/core/json.h"
#include "unit/booking_test_support.h"

namespace kontavia {
namespace {

// Dereferences the parse result unchecked, so `text` must be valid JSON. A string case therefore
// needs its own quotes inside the raw literal, as in R"("0")".
boost::json::value json_value(const std::string& text) { return *parse_json_text(text); }

using testing::failure_of;

constexpr const char* INVALID = "Der Nettobetrag ist ungültig.";
constexpr const char* NOT_POSITIVE = "Der Nettobetrag muss größer als 0 sein.";

// An empty `failure` means that the conversion must succeed, and only then is `cents` compared.
// The 0 in the refused rows is a filler.
struct MoneyCase {
    const char* json;  // the value as JSON text
    std::int64_t cents;
    const char* failure;
};

// Rounding comes before the sign check: "0,004" is 0.4 cents, becomes 0 and is refused as not
// positive, while "0,005" is 0.5 cents and becomes 1. The upper limit is the largest 64-bit number
// of cents, so one cent more turns a valid amount into an invalid one.
TEST(MoneyRequired, ReadsAndRoundsOrRefuses) {
    const MoneyCase cases[] = {
        {R"("12,50")", 1250, ""},
        {R"(" 12.50 ")", 1250, ""},
        {"12.5", 1250, ""},
        {R"("1.25e1")", 1250, ""},
        {R"("1.25E+1")", 1250, ""},
        {R"("12,505")", 1251, ""},
        {R"("10,005")", 1001, ""},
        {"10.005", 1001, ""},  // a JSON number reads as its shortest text, not as the binary double
        {R"("0,125")", 13, ""},
        {R"(".5")", 50, ""},
        {R"("5.")", 500, ""},
        {R"("+7")", 700, ""},
        {R"("0,005")", 1, ""},
        {R"("\u00a012\u00a0")", 1200, ""},
        {"119", 11900, ""},
        {R"("92233720368547758.07")", std::numeric_limits<std::int64_t>::max(), ""},
        {R"("-5")", 0, NOT_POSITIVE},
        {R"("0")", 0, NOT_POSITIVE},
        {R"("0,004")", 0, NOT_POSITIVE},
        {R"("NaN")", 0, NOT_POSITIVE},
        {R"("Infinity")", 0, NOT_POSITIVE},
        {R"("1e-99999999999999999999")", 0, NOT_POSITIVE},
        {R"("abc")", 0, INVALID},
        {R"("")", 0, INVALID},
        {"null", 0, INVALID},
        {"true", 0, INVALID},
        {"[1]", 0, INVALID},
        {R"(".")", 0, INVALID},
        {R"("1.234,56")", 0, INVALID},
        {R"("1e")", 0, INVALID},
        {R"("1 000")", 0, INVALID},
        {R"("92233720368547758.08")", 0, INVALID},
        {R"("1e99999999999999999999")", 0, INVALID},
        {R"("1.000000000000000000000000001")", 100, ""},      // 28 significant digits
        {R"("1.0000000000000000000000000001")", 0, INVALID},  // 29
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto value = json_value(c.json);
        std::int64_t cents = 0;
        // The lambda carries the result out through `cents`, because the return value of
        // `failure_of` is already taken by the failure text.
        EXPECT_EQ(failure_of([&] { cents = money_to_cents(value); }), c.failure);
        if (std::string(c.failure).empty()) {
            EXPECT_EQ(cents, c.cents);
        }
    }
}

// A missing key must give the same message as a JSON null in the table above.
TEST(MoneyRequired, AbsentKeyIsInvalid) {
    EXPECT_EQ(failure_of([] { (void)money_to_cents(boost::json::object{}, "net_amount"); }),
              INVALID);
}

// Unlike a required amount, null, false, blank text and zero count as 0 here. The label begins
// each failure text, so it has to fit the plural verbs "dürfen" and "sind".
TEST(MoneyOptional, ZeroForEmptyValuesAndLabelledFailures) {
    const std::string label = "Die Anschaffungsnebenkosten";
    const MoneyCase cases[] = {
        {"null", 0, ""},
        {"false", 0, ""},
        {"0", 0, ""},
        {"0.0", 0, ""},
        {R"("")", 0, ""},
        {R"("  ")", 0, ""},
        {R"("0")", 0, ""},
        {R"("12,345")", 1235, ""},
        {R"("0,004")", 0, ""},
        {R"("-1")", 0, "Die Anschaffungsnebenkosten dürfen nicht negativ sein."},
        {R"("NaN")", 0, "Die Anschaffungsnebenkosten dürfen nicht negativ sein."},
        {R"("x")", 0, "Die Anschaffungsnebenkosten sind ungültig."},
        {"true", 0, "Die Anschaffungsnebenkosten sind ungültig."},
        {R"("1e30")", 0, "Die Anschaffungsnebenkosten sind ungültig."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto value = json_value(c.json);
        // Starts at -1, which no row expects, so a row expecting 0 passes only if the call really
        // delivered 0.
        std::int64_t cents = -1;
        EXPECT_EQ(failure_of([&] { cents = optional_money_to_cents(value, label); }), c.failure);
        if (std::string(c.failure).empty()) {
            EXPECT_EQ(cents, c.cents);
        }
    }
    EXPECT_EQ(optional_money_to_cents(boost::json::object{}, "costs", label), 0);
}

// The product is formed before the division: 1500 × 333 ÷ 1000 is 499.5 and gives 500, and the
// negative twin gives -500. A quotient beyond 64 bits or a zero denominator gives no value.
TEST(MoneyRounding, QuotientsRoundHalvesAwayFromZero) {
    struct Case {
        std::int64_t factor, multiplier, denominator;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {1500, 333, 1000, 500},    // 499.5
        {-1500, 333, 1000, -500},  // -499.5
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {std::numeric_limits<std::int64_t>::max(), 19, 100,
         1752440687002407403},  // exact despite the 128-bit intermediate
        {std::numeric_limits<std::int64_t>::max(), 2, 1, std::nullopt},
        {1, 1, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rounded_product_quotient(c.factor, c.multiplier, c.denominator), c.expected)
            << c.factor << " × " << c.multiplier << " ÷ " << c.denominator;
    }
    // -3.5 becomes -4; plain integer division would cut it to -3.
    EXPECT_EQ(rounded_quotient(-7, 2), -4);
}

// `scaled` is the number times ten to the power of `places`, rounded: "0.0005" with 3 places is
// 0.5 and gives 1. `integer` describes the unrounded value, so "9.5" scales to 10 but is no
// integer.
TEST(MoneyDecimal, ScalesAndClassifiesExactly) {
    struct Case {
        const char* text;
        int places;
        std::optional<std::int64_t> scaled;
        bool integer;
    };
    const Case cases[] = {
        {"1.5", 3, 1500, false},
        {"0.0005", 3, 1, false},
        {"-0.0005", 3, -1, false},
        {"0.00049999999999999999999", 3, 0, false},
        {"19.000", 0, 19, true},
        {"1.9e1", 0, 19, true},
        {"1900e-2", 0, 19, true},
        {"9.5", 0, 10, false},
        {"-0", 2, 0, true},
        {"9223372036854775807", 0, std::numeric_limits<std::int64_t>::max(), true},
        {"-9223372036854775807", 0, -std::numeric_limits<std::int64_t>::max(), true},
        {"9223372036854775808", 0, std::nullopt, true},
        {"inf", 0, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto number = Decimal::parse(c.text);
        // Infinity parses successfully and fails only when it is scaled, so it passes this check
        // like the finite rows.
        ASSERT_TRUE(number.has_value());
        EXPECT_EQ(number->to_scaled_integer(c.places), c.scaled);
        EXPECT_EQ(number->is_integer(), c.integer);
    }
    // 1250 with two places is 12.50, which is 125 tenths.
    EXPECT_EQ(Decimal::from_scaled(1250, 2).to_scaled_integer(1), 125);
    // The smallest 64-bit value has no positive counterpart in its type, so its sign has to
    // survive without a plain negation.
    EXPECT_EQ(Decimal::from_scaled(std::numeric_limits<std::int64_t>::min(), 0).sign(), -1);
    // "1,5" is refused here although money amounts accept a decimal comma, so the comma belongs to
    // the money layer and not to the decimal parser.
    for (const char* text : {"", ".", "+", "1..2", "1.2.3", "e5", "1e+", "0x10", "--1", "1,5"}) {
        EXPECT_FALSE(Decimal::parse(text).has_value()) << text;
    }
}

TEST(MoneyDecimal, WritesPlainTextWithoutSuperfluousZeros) {
    const std::pair<const char*, const char*> cases[] = {
        {"7.00", "7"},          {"0.5000", "0.5"}, {"-0.05", "-0.05"},  {"1.2e3", "1200"},
        {"00012.340", "12.34"}, {"-0", "0"},       {".0001", "0.0001"}, {"-Inf", "-Infinity"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Decimal::parse(text)->to_plain_text(), expected) << text;
    }
}

}  // namespace
}  // namespace kontavia
