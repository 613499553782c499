#include <gtest/gtest.h>

#include "kontavia/booking/account_catalogue.h"
#include "kontavia/storage/schema/tables.h"

namespace kontavia {
namespace {

// A new file's chart and the catalogue must never disagree about a seeded account: a booking
// that pulls an account from the catalogue would otherwise meet a different row in an old file.
TEST(AccountCatalogue, HoldsEverySeededAccountWithTheSeededFields) {
    for (const auto& seeded : schema::DEMO_ACCOUNTS) {
        const CatalogueAccount* account = find_catalogue_account(seeded.code);
        ASSERT_NE(account, nullptr) << seeded.code;
        EXPECT_EQ(account->name, seeded.name) << seeded.code;
        EXPECT_EQ(account->category, seeded.category) << seeded.code;
        EXPECT_EQ(account->selectable, seeded.selectable) << seeded.code;
        EXPECT_EQ(account->usage, seeded.usage) << seeded.code;
        EXPECT_EQ(account->allowed_tax_rate, seeded.allowed_tax_rate) << seeded.code;
    }
}

TEST(AccountCatalogue, FindsExactCodesOnly) {
    for (const auto code : {EXPORT_REVENUE_ACCOUNT, INTRA_EU_SUPPLY_REVENUE_ACCOUNT,
                            EU_SERVICE_REVENUE_ACCOUNT, REVERSE_CHARGE_REVENUE_ACCOUNT,
                            NON_TAXABLE_REVENUE_ACCOUNT, EXEMPT_REVENUE_ACCOUNT,
                            OPENING_BALANCE_ACCOUNT}) {
        ASSERT_NE(find_catalogue_account(code), nullptr) << code;
    }
    for (const auto code : {"", "812", "81250", " 8125", "0000", "9999"}) {
        EXPECT_EQ(find_catalogue_account(code), nullptr) << code;
    }
    EXPECT_EQ(find_catalogue_account("0027"), &account_catalogue().front());
}

}  // namespace
}  // namespace kontavia
