// Splitting the one-line address of profiles stored before the address had separate fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kontavia/storage/schema/users.h"

namespace kontavia {
namespace {

// Feeds one-line addresses to split_legacy_address and compares street, house number, postal code
// and city. Commas and line breaks separate the parts, and text that fits no other field is kept
// in the city.
TEST(SchemaAddressSplit, SplitsStreetNumberPostalCodeAndCity) {
    struct Case {
        std::string address;
        LegacyAddress expected;
    };
    // A postal code needs exactly five digits. "1234 Wien" therefore leaves that field empty and
    // stays whole in the city, joined by a space to the part before it: "Haus B 1234 Wien". The 17
    // in "Straße des 17. Juni 5" stays in the street, as the number is taken from the end.
    const std::vector<Case> cases = {
        {"Hauptstraße 5, 12345 Berlin", {"Hauptstraße", "5", "12345", "Berlin"}},
        {"Straße des 17. Juni 5\n10623 Berlin", {"Straße des 17. Juni", "5", "10623", "Berlin"}},
        {"Hauptstr. 12a/b, D-12345 Berlin", {"Hauptstr.", "12a/b", "", "D-12345 Berlin"}},
        {"Weg 5, Haus B, 1234 Wien", {"Weg", "5", "", "Haus B 1234 Wien"}},
        // Runs of separators, blank parts and inner white space (no-break space included).
        {" Am\u00a0 Markt   3 ,, \r\n ,  80331\t München ", {"Am Markt", "3", "80331", "München"}},
        {"Hof 7-9, 123 Dorf", {"Hof", "7-9", "", "123 Dorf"}},
        {"Postfach", {"Postfach", "", "", ""}},
        {"", {"", "", "", ""}},
        {" , \n ", {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_legacy_address(c.address), c.expected) << c.address;
    }
}

// Overlong fields are cut at the end and not refused.
TEST(SchemaAddressSplit, CutsEachFieldToItsLength) {
    const std::string street(250, 'x');
    // 31 characters, still recognised as a house number and then cut to 20.
    const std::string number = "1" + std::string(30, 'a');
    const std::string city(150, 'y');
    const auto split = split_legacy_address(street + " " + number + ", 12345 " + city);
    EXPECT_EQ(split.street, std::string(200, 'x'));
    EXPECT_EQ(split.house_number, number.substr(0, 20));
    EXPECT_EQ(split.postal_code, "12345");
    EXPECT_EQ(split.city, std::string(100, 'y'));

    // Lengths count characters, not bytes.
    std::string umlauts;
    for (int i = 0; i < 120; ++i) umlauts += "ü";
    EXPECT_EQ(split_legacy_address("Weg 1, 1234 " + umlauts).city.size(),
              100 * std::string("ü").size());
}

}  // namespace
}  // namespace kontavia
