// The fiscal year values of the annual closing requests: what counts as a whole year, the order
// of the finalization checks, and the year range.
#include "kontavia/reports/annual_closing_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"

namespace kontavia {
namespace {

// Whole numbers count, as a JSON integer or as text with a sign and surrounding white space,
// including the no-break space. 2025.0 is refused although it is whole, and true is not read as 1.
// Numbers too large for the type become 1'000'000'000 instead of an error, a value that the range
// check below refuses.
TEST(AnnualClosingRequest, FiscalYearValues) {
    struct Case {
        boost::json::value value;
        std::optional<std::int64_t> year;  // nullopt: "Bitte ein gültiges Geschäftsjahr angeben."
    };
    const std::vector<Case> cases = {
        {2025, 2025},
        {"2025", 2025},
        {" 2025 ", 2025},
        {"\u00a02025\t", 2025},
        {"+2025", 2025},
        {"-5", -5},
        {1999, 1999},
        {"99999999999999999999", 1'000'000'000},
        {boost::json::value(18446744073709551615ull), 1'000'000'000},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"20 25", std::nullopt},
        {"2025.0", std::nullopt},
        {2025.5, std::nullopt},
        {2025.0, std::nullopt},
        {true, std::nullopt},
        {nullptr, std::nullopt},
        {boost::json::array{2025}, std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.year) {
            EXPECT_EQ(read_fiscal_year(c.value), *c.year) << write_json(c.value);
        } else {
            // The message is compared as well, so the exception is caught by hand. A call that
            // returns normally reaches ADD_FAILURE, and the loop goes on with the next value.
            try {
                (void)read_fiscal_year(c.value);
                ADD_FAILURE() << "accepted " << write_json(c.value);
            } catch (const AccountingError& error) {
                EXPECT_STREQ(error.what(), "Bitte ein gültiges Geschäftsjahr angeben.");
            }
        }
    }
}

// A request with both faults, year "abc" and no confirmation, gets the confirmation message; the
// year is looked at only once the confirmation holds. true, 1 and " TRUE " confirm, while "yes"
// and 2 do not.
TEST(AnnualClosingRequest, FinalizeRequestAsksForConfirmationFirst) {
    // Turns success and refusal into one string, so that a single comparison covers both.
    const auto message = [](const boost::json::object& body) -> std::string {
        try {
            return "year " + std::to_string(read_finalize_closing_request(body).year);
        } catch (const AccountingError& error) {
            return error.what();
        }
    };
    const std::string unconfirmed =
        "Bitte das endgültige Sperren des Geschäftsjahres ausdrücklich bestätigen.";
    const std::string invalid_year = "Bitte ein gültiges Geschäftsjahr angeben.";
    EXPECT_EQ(message({{"year", "abc"}}), unconfirmed);
    EXPECT_EQ(message({{"year", 2025}, {"confirmed", "yes"}}), unconfirmed);
    EXPECT_EQ(message({{"year", 2025}, {"confirmed", 2}}), unconfirmed);
    EXPECT_EQ(message({{"year", "abc"}, {"confirmed", true}}), invalid_year);
    EXPECT_EQ(message({{"confirmed", true}}), invalid_year);
    EXPECT_EQ(message({{"year", " 2025 "}, {"confirmed", " TRUE "}}), "year 2025");
    EXPECT_EQ(message({{"year", 2024}, {"confirmed", 1}}), "year 2024");
}

// The range runs from 2000 to one year after the current one: with 2026 as the current year, 2027
// passes and 2028 is refused.
TEST(AnnualClosingRequest, YearRangeAndFuture) {
    EXPECT_NO_THROW(check_closing_year_range(2000, 2026));
    EXPECT_NO_THROW(check_closing_year_range(2027, 2026));
    for (std::int64_t year : {1999LL, 2028LL, -5LL, 1'000'000'000LL}) {
        try {
            check_closing_year_range(year, 2026);
            ADD_FAILURE() << year;
        } catch (const AccountingError& error) {
            EXPECT_STREQ(error.what(),
                         "Das Geschäftsjahr liegt außerhalb des zulässigen Bereichs.");
        }
    }
    // This check is stricter than the range: 2027 was within the range above but is refused here,
    // while the current year itself passes.
    EXPECT_NO_THROW(check_year_not_future(2026, 2026));
    EXPECT_THROW(check_year_not_future(2027, 2026), AccountingError);
}

}  // namespace
}  // namespace kontavia
