/*
 * Checks how yearly depreciation proposals are derived from fixed assets and pools, and how a
 * booking request is read. The proposal tests vary one sample asset and pass it with a year, the
 * pools and the keys of what is already booked; results are compared by amount first, then by the
 * id, accounts or text built for them. The last test covers the request side, where the year and
 * the chosen proposal ids are normalised and limited in number.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "kontavia/core/errors.h"
#include "kontavia/reports/depreciation_bookings.h"

namespace kontavia {
namespace {

// 500000 cents acquired 2025-09-20, 5 years, declining at 30 %: 50000 (4 months), 135000,
// 94500, then straight-line from 2028 with 82650, 82650 and 55100 in 2030.
DepreciationAcquisition press() {
    // The rate is in basis points, so 3000 means 30 %. The plan adds up to 499900 cents, as 100
    // cents stay on the books: from 2028 the remaining 220500 - 100 = 220400 is spread over the 32
    // months left, 82650 for twelve of them and 55100 for the last eight.
    return {"a-1", "Presse", "0500",
            AcquisitionFigures{true, 500000, "2025-09-20", false, "degressive", 5, 3000}};
}

std::vector<std::int64_t> amounts(const std::vector<DepreciationProposal>& proposals) {
    std::vector<std::int64_t> result;
    for (const auto& proposal : proposals) result.push_back(proposal.amount_cents);
    return result;
}

TEST(DepreciationProposals, FollowThePlanYearByYearAndOnlyInsideIt) {
    // 2024 lies before the acquisition and 2031 after the plan's last month, August 2030; both
    // must give an empty list, not a proposal of zero.
    const struct {
        int year;
        std::vector<std::int64_t> amounts;
        std::string description;
    } cases[] = {
        {2024, {}, ""},
        {2025, {50000}, "AfA 2025 (degressiv): Presse"},
        {2027, {94500}, "AfA 2027 (degressiv): Presse"},
        {2028, {82650}, "AfA 2028 (linear): Presse"},
        {2030, {55100}, "AfA 2030 (linear): Presse"},
        {2031, {}, ""},
    };
    for (const auto& c : cases) {
        const auto proposals = depreciation_proposals(c.year, {press()}, {}, {});
        EXPECT_EQ(amounts(proposals), c.amounts) << c.year;
        if (proposals.empty()) continue;
        EXPECT_EQ(proposals[0].proposal_id, "acquisition:a-1:" + std::to_string(c.year));
        EXPECT_EQ(proposals[0].debit_account_code, "4830");
        EXPECT_EQ(proposals[0].credit_account_code, "0500");
        EXPECT_EQ(proposals[0].description, c.description);
    }
}

TEST(DepreciationProposals, IntangibleAssetsDepreciateOnTheirOwnExpenseAccount) {
    // 0049 and 0050 pin the border between the two expense accounts.
    const struct {
        const char* asset_account;
        const char* expense_account;
    } cases[] = {{"0027", "4822"}, {"0010", "4822"}, {"0049", "4822"},
                 {"0050", "4830"}, {"0500", "4830"}, {"0650", "4830"}};
    for (const auto& c : cases) {
        DepreciationAcquisition asset = press();
        asset.asset_account_code = c.asset_account;
        const auto proposals = depreciation_proposals(2026, {asset}, {}, {});
        ASSERT_EQ(proposals.size(), 1U) << c.asset_account;
        EXPECT_EQ(proposals[0].debit_account_code, c.expense_account) << c.asset_account;
        EXPECT_EQ(proposals[0].credit_account_code, c.asset_account);
    }
}

TEST(DepreciationProposals, LeaveOutWhatIsBookedOrHasNoPlan) {
    DepreciationAcquisition disabled = press();
    disabled.id = "a-2";
    disabled.figures.depreciation_enabled = false;
    DepreciationAcquisition without_rate = press();
    without_rate.id = "a-3";
    without_rate.figures.depreciation_rate_basis_points = std::nullopt;
    // p-1 does not divide evenly: 100003 / 5 = 20000.6 is rounded to 20001, and four such years
    // make 80004, which leaves 19999 for 2028. p-2 holds nothing and gives no proposal even in its
    // own year.
    const std::vector<DepreciationPool> pools = {{"p-1", 2024, 100003}, {"p-2", 2026, 0}};

    const auto open = depreciation_proposals(2026, {press(), disabled, without_rate}, pools, {});
    EXPECT_EQ(amounts(open), (std::vector<std::int64_t>{135000, 20001}));
    EXPECT_EQ(open[1].description, "AfA 2026: Sammelposten GWG 2024, Jahr 3 von 5");
    EXPECT_EQ(open[1].proposal_id, "gwg_pool:p-1:2026");

    // The key of a booked item is its kind and id, without a year; it removes the asset's 135000
    // and leaves the pool's share alone.
    const auto rest = depreciation_proposals(2026, {press()}, pools, {{"acquisition", "a-1"}});
    EXPECT_EQ(amounts(rest), (std::vector<std::int64_t>{20001}));
    // The pool's fifth year takes what is left; after it nothing remains.
    EXPECT_EQ(amounts(depreciation_proposals(2028, {}, pools, {})),
              (std::vector<std::int64_t>{19999}));
    EXPECT_TRUE(depreciation_proposals(2029, {}, pools, {}).empty());

    DepreciationAcquisition broken = press();
    broken.figures.acquisition_date = "kein Datum";
    EXPECT_THROW((void)depreciation_proposals(2026, {broken}, {}, {}), std::runtime_error);
}

TEST(DepreciationBookingRequest, ReadsTheYearAndDistinctIds) {
    const auto request = read_depreciation_booking_request(
        {{"year", " 2026 "}, {"proposal_ids", boost::json::array{"b", "a", "b"}}}, "u-1");
    EXPECT_EQ(request.year, 2026);
    EXPECT_EQ(request.proposal_ids, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(request.created_by_user_id, "u-1");

    // 1001 equal ids are refused although only one distinct id is among them, so the limit counts
    // entries before duplicates are dropped.
    boost::json::array many(1001, boost::json::value("x"));
    try {
        (void)read_depreciation_booking_request({{"year", 2026}, {"proposal_ids", many}}, "");
        FAIL();
    } catch (const AccountingError& error) {
        EXPECT_STREQ(error.what(),
                     "Es können höchstens 1000 Abschreibungsvorschläge auf einmal gebucht werden.");
    }
}

}  // namespace
}  // namespace kontavia
