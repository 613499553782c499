/*
 * Checks the text that format_money, format_quantity and contact_name produce for display, mostly
 * by running tables of inputs and expected strings.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "kontavia/pdf/display_format.h"

namespace kontavia::pdf {
namespace {

// The two int64 limits guard the sign handling: the minimum has no positive counterpart in 64
// bits, so simply negating it would overflow. The 5 cent rows pin the padding, 5 becoming "0,05".
TEST(PdfDisplayFormat, FormatsMoneyFromCents) {
    const struct {
        std::int64_t cents;
        MoneyFormat format;
        std::string expected;
    } cases[] = {
        {0, MONEY_EUR, "0,00 EUR"},
        {5, MONEY_EUR, "0,05 EUR"},
        {100, MONEY_EUR, "1,00 EUR"},
        {99999, MONEY_EUR, "999,99 EUR"},
        {100000, MONEY_EUR, "1.000,00 EUR"},
        {123456, MONEY_EUR, "1.234,56 EUR"},
        {123456789, MONEY_EUR, "1.234.567,89 EUR"},
        {-5, MONEY_EUR, "-0,05 EUR"},
        {-123456, MONEY_EUR, "-1.234,56 EUR"},
        {-8000, MONEY_EURO_SIGN, "-80,00 €"},
        {123456, MONEY_PLAIN, "1234,56"},
        {-123456789, MONEY_PLAIN, "-1234567,89"},
        {std::numeric_limits<std::int64_t>::max(), MONEY_EUR, "92.233.720.368.547.758,07 EUR"},
        {std::numeric_limits<std::int64_t>::min(), MONEY_EUR, "-92.233.720.368.547.758,08 EUR"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_money(c.cents, c.format), c.expected) << c.cents;
}

// Quantities get a decimal comma but no thousands separators, unlike money in MONEY_EUR. Names
// lose outer white space, including the no-break space, and an empty part leaves no stray blank
// behind.
TEST(PdfDisplayFormat, FormatsQuantitiesAndContactNames) {
    EXPECT_EQ(format_quantity("1.5"), "1,5");
    EXPECT_EQ(format_quantity("1000000"), "1000000");
    EXPECT_EQ(format_quantity(""), "");
    const struct {
        const char* first;
        const char* last;
        const char* expected;
    } names[] = {
        {"Anna", "Müller", "Anna Müller"},
        {" Anna\u00a0", "", "Anna"},
        {"", " Müller ", "Müller"},
        {" ", "\t", ""},
    };
    for (const auto& n : names) EXPECT_EQ(contact_name(n.first, n.last), n.expected) << n.first;
}

}  // namespace
}  // namespace kontavia::pdf
