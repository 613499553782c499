/*
 * Checks how a single amount with a tax rate becomes balanced journal lines, how those lines are
 * reversed, and how opening balances guard their sum. The shared accounts and the request helper
 * feed free_booking_lines, whose result is flattened to short texts so that accounts, sides,
 * amounts and order are compared together. The reversal test takes the lines of a fresh booking as
 * its input.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "kontavia/booking/free_booking.h"
#include "kontavia/core/errors.h"

namespace kontavia {
namespace {

namespace json = boost::json;

const BookingAccount BANK{"1200", "ASSET", false, std::nullopt};
const BookingAccount REVENUE_19{"8400", "REVENUE", true, 19};
// Has no tax rate of its own, yet is booked below with 7 and with 19 percent: the rate of the
// request counts.
const BookingAccount OFFICE{"4930", "EXPENSE", true, std::nullopt};
// The amount for this account is net. 10000 cents at 19 percent put 1900 on 1787 and 1900 on 1577,
// and the bank moves only the 10000.
const BookingAccount FOREIGN_SERVICES{"3125", "EXPENSE", true, 19};

FreeBookingRequest request(std::int64_t cents, int rate) {
    FreeBookingRequest r;
    r.booking_date = "2025-01-02";
    r.amount_cents = cents;
    r.tax_rate = rate;
    r.description = "Text";
    return r;
}

// Writes each line as "account debit/credit" in cents. The order is kept, so a test also fails
// when the right lines come in another order; descriptions are left out.
std::vector<std::string> texts(const std::vector<BookingLine>& lines) {
    std::vector<std::string> result;
    for (const auto& line : lines) {
        result.push_back(line.account_code + " " + std::to_string(line.debit_cents) + "/" +
                         std::to_string(line.credit_cents));
    }
    return result;
}

// The mirrored cases of the API tests: the tax stays on the side of the revenue or expense
// account, whichever side that is.
TEST(FreeBookingLines, TaxFollowsTheResultAccountToEitherSide) {
    struct Case {
        BookingAccount debit;
        BookingAccount credit;
        std::int64_t cents;
        int rate;
        std::vector<std::string> lines;
    };
    // For REVENUE_19 and OFFICE the tax is contained in the amount: 11900 × 19 / 119 = 1900,
    // leaving 10000 net. When the tax rounds to zero, as with 5 cents, no tax line is written at
    // all.
    const std::vector<Case> cases = {
        // a credit note to a customer reduces revenue and output tax on the debit side
        {REVENUE_19, BANK, 11900, 19, {"8400 10000/0", "1776 1900/0", "1200 0/11900"}},
        // a § 13b refund mirrors the purchase
        {BANK,
         FOREIGN_SERVICES,
         10000,
         19,
         {"1200 10000/0", "1787 1900/0", "3125 0/10000", "1577 0/1900"}},
        // halves of a cent round away from zero: 0.05 at 7 % is 0.327 cents of tax
        {OFFICE, BANK, 5, 7, {"4930 5/0", "1200 0/5"}},
        {OFFICE, BANK, 107, 7, {"4930 100/0", "1571 7/0", "1200 0/107"}},
    };
    for (const Case& c : cases) {
        const auto booked = free_booking_lines(request(c.cents, c.rate), c.debit, c.credit);
        EXPECT_EQ(texts(booked.lines), c.lines) << c.debit.code << " " << c.credit.code;
        std::int64_t debit = 0;
        std::int64_t credit = 0;
        for (const auto& line : booked.lines) {
            debit += line.debit_cents;
            credit += line.credit_cents;
        }
        EXPECT_EQ(debit, credit);
    }
}

TEST(FreeBookingLines, ReversalExchangesTheSidesLineByLine) {
    const auto booked = free_booking_lines(request(11900, 19), OFFICE, BANK);
    const auto reversed = reversal_lines(booked.lines);
    // The reversal keeps the order and swaps the two amounts of each line. The extra parentheses
    // keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(texts(reversed),
              (std::vector<std::string>{"4930 0/10000", "1576 0/1900", "1200 11900/0"}));
    EXPECT_EQ(reversed.front().description, "Storno: Text");
}

TEST(OpeningBalanceRequest, SumsBeyondSixtyFourBitsAreRefused) {
    // The amount is in whole euros, 92233720368547758. As cents it ends in 800 and still fits
    // below the 64-bit maximum ending in 807, so one balance passes and only adding the second
    // overflows.
    const std::string huge = std::to_string(std::numeric_limits<std::int64_t>::max() / 100);
    json::object body{
        {"opening_date", "2025-01-01"},
        {"balances",
         json::array{json::object{{"account_code", "1200"}, {"amount", huge}, {"side", "debit"}},
                     json::object{{"account_code", "1210"}, {"amount", huge}, {"side", "debit"}}}}};
    try {
        (void)read_opening_balance_request(body, "");
        FAIL() << "accepted";
    } catch (const AccountingError& error) {
        // The message counts balances from 1 and names the one at which the sum breaks. Any other
        // exception type would escape the catch and fail the test.
        EXPECT_STREQ(error.what(), "Saldo 2: Der Betrag ist ungültig.");
    }
}

}  // namespace
}  // namespace kontavia
