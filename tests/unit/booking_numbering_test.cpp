/*
 * Checks how a number is read from the start of a text, how dated document numbers and PDF file
 * names are formed, and how a contact name is joined from its parts.
 */
#include <gtest/gtest.h>

#include <limits>

#include "kontavia/storage/letterhead.h"
#include "kontavia/storage/numbering.h"

namespace kontavia {
namespace {

// Reading stops at the first character that cannot continue an integer, so "1e5" gives 1; a value
// too large is clamped to the maximum.
TEST(BookingNumbering, ReadsTheLeadingIntegerLikeSqlite) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"0007", 7},   {"0007-B", 7},
        {"A7", 0},     {"", 0},
        {"  12x", 12}, {"\t+5", 5},
        {"-3", -3},    {"+-3", 0},
        {"1e5", 1},    {"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(leading_integer(text), value) << text;
}

TEST(BookingNumbering, FormatsDatedNumbersAndFileNames) {
    EXPECT_EQ(dated_document_prefix({2025, 3, 5}), "05-03-2025-");
    EXPECT_EQ(format_dated_number("05-03-2025-", 3), "05-03-2025-0003");
    // Four digits are a minimum width, so 10000 is not cut.
    EXPECT_EQ(format_dated_number("05-03-2025-", 10000), "05-03-2025-10000");

    // A run of other characters becomes one hyphen, so the two bytes of "ü" give a single one; if
    // nothing usable remains, "Dokument" stands in.
    const std::pair<const char*, const char*> names[] = {
        {"05-03-2025-0003", "Rechnung-05-03-2025-0003.pdf"},
        {"RE 2024/07", "Rechnung-RE-2024-07.pdf"},
        {"_Büro_", "Rechnung-_B-ro_.pdf"},
        {"///", "Rechnung-Dokument.pdf"},
        {"", "Rechnung-Dokument.pdf"},
    };
    for (const auto& [number, file] : names) {
        EXPECT_EQ(document_file_name("Rechnung", number), file) << number;
    }
}

TEST(BookingNumbering, ContactNameLeavesOutEmptyParts) {
    LetterheadData letterhead;
    EXPECT_EQ(letterhead.company_name, "Ausführendes Unternehmen");
    EXPECT_EQ(letterhead.contact_name(), "");
    // The padding must go, and the missing first name must leave no leading space.
    letterhead.last_name = " Muster ";
    EXPECT_EQ(letterhead.contact_name(), "Muster");
    letterhead.first_name = "Erika";
    EXPECT_EQ(letterhead.contact_name(), "Erika Muster");
}

}  // namespace
}  // namespace kontavia
