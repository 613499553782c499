/*
 * Checks the account catalogue from three sides: against the seeded demo accounts, by exact lookup
 * of codes, and against a hand-kept table of report places. The first two tests go through
 * find_catalogue_account, which answers with a pointer or nullptr. The third walks
 * account_catalogue() itself and passes code, name and category to the closing and BWA
 * classifiers. A new or removed catalogue account therefore needs a matching change in the table,
 * or the last test fails.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kontavia/booking/account_catalogue.h"
#include "kontavia/reports/bwa.h"
#include "kontavia/reports/closing_structure.h"
#include "kontavia/storage/schema/tables.h"

namespace kontavia {
namespace {

// A new file's chart and the catalogue must never disagree about a seeded account: a booking
// that pulls an account from the catalogue would otherwise meet a different row in an old file.
TEST(AccountCatalogue, HoldsEverySeededAccountWithTheSeededFields) {
    // The comparison runs from the seed to the catalogue only. The catalogue may hold accounts
    // that are not seeded, but a seeded account without a catalogue entry ends the test.
    for (const auto& seeded : schema::DEMO_ACCOUNTS) {
        const CatalogueAccount* account = find_catalogue_account(seeded.code);
        // ASSERT leaves the test here, because the lines below dereference the pointer. They use
        // EXPECT instead, so one run reports every differing field of an account and then goes on
        // to the next one.
        ASSERT_NE(account, nullptr) << seeded.code;
        EXPECT_EQ(account->name, seeded.name) << seeded.code;
        EXPECT_EQ(account->category, seeded.category) << seeded.code;
        EXPECT_EQ(account->selectable, seeded.selectable) << seeded.code;
        EXPECT_EQ(account->usage, seeded.usage) << seeded.code;
        EXPECT_EQ(account->allowed_tax_rate, seeded.allowed_tax_rate) << seeded.code;
    }
}

// Codes are text that has to match in full. Leading zeros count, and neither a shortened nor a
// lengthened code finds an account.
TEST(AccountCatalogue, FindsExactCodesOnly) {
    // These codes are referred to by constant instead of being picked from a list, so each of them
    // needs a catalogue row. Dropping or renumbering such a row fails here with the code in the
    // message.
    for (const auto code : {EXPORT_REVENUE_ACCOUNT, INTRA_EU_SUPPLY_REVENUE_ACCOUNT,
                            EU_SERVICE_REVENUE_ACCOUNT, REVERSE_CHARGE_REVENUE_ACCOUNT,
                            NON_TAXABLE_REVENUE_ACCOUNT, EXEMPT_REVENUE_ACCOUNT,
                            OPENING_BALANCE_ACCOUNT}) {
        ASSERT_NE(find_catalogue_account(code), nullptr) << code;
    }
    // The near misses surround real codes: 812 is the beginning of 8120 and 8125, 81250 has one
    // digit too many, and " 8125" has a leading blank that the lookup does not trim. 0000 sorts
    // before the first account 0027 and 9999 after 9000, so both ends of the range must yield
    // nullptr and not a neighbour.
    for (const auto code : {"", "812", "81250", " 8125", "0000", "9999"}) {
        EXPECT_EQ(find_catalogue_account(code), nullptr) << code;
    }
    // Compares addresses, not contents: the lookup must return the catalogue's own element, not a
    // copy. It also pins 0027 as the first entry, so an account placed before it breaks this line.
    EXPECT_EQ(find_catalogue_account("0027"), &account_catalogue().front());
}


// Where a German tax adviser looks for each catalogue account: its group in the annual closing
// (HGB § 266 and § 275, total cost method) and its BWA line ("-" for balance-sheet accounts).
TEST(AccountCatalogue, EveryAccountHasItsPlaceInTheClosingAndTheBwa) {
    // The number range alone does not decide the place. 3000 and 3200 are inventories while 3100
    // between them is cost of materials, 0960 is a liability among fixed assets and equity, and
    // 1800, 1890 and 9000 all belong to equity. The texts are compared byte for byte, including
    // the middle dot and the umlauts. A key entered twice would be dropped silently by std::map,
    // which keeps the first entry.
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"0027", {"A. Anlagevermögen", "-"}},
        {"0400", {"A. Anlagevermögen", "-"}},
        {"0480", {"A. Anlagevermögen", "-"}},
        {"0485", {"A. Anlagevermögen", "-"}},
        {"0500", {"A. Anlagevermögen", "-"}},
        {"0650", {"A. Anlagevermögen", "-"}},
        {"0860", {"A. Eigenkapital", "-"}},
        {"0880", {"A. Eigenkapital", "-"}},
        {"0960", {"C. Verbindlichkeiten · gegenüber Kreditinstituten", "-"}},
        {"1000", {"B. Umlaufvermögen · IV. Kassenbestand und Guthaben bei Kreditinstituten", "-"}},
        {"1200", {"B. Umlaufvermögen · IV. Kassenbestand und Guthaben bei Kreditinstituten", "-"}},
        {"1210", {"B. Umlaufvermögen · IV. Kassenbestand und Guthaben bei Kreditinstituten", "-"}},
        {"1360", {"B. Umlaufvermögen · II. Forderungen und sonstige Vermögensgegenstände", "-"}},
        {"1400", {"B. Umlaufvermögen · II. Forderungen und sonstige Vermögensgegenstände", "-"}},
        {"1548", {"B. Umlaufvermögen · II. Forderungen und sonstige Vermögensgegenstände", "-"}},
        {"1571", {"B. Umlaufvermögen · II. Forderungen und sonstige Vermögensgegenstände", "-"}},
        {"1576", {"B. Umlaufvermögen · II. Forderungen und sonstige Vermögensgegenstände", "-"}},
        {"1577", {"B. Umlaufvermögen · II. Forderungen und sonstige Vermögensgegenstände", "-"}},
        {"1588", {"B. Umlaufvermögen · II. Forderungen und sonstige Vermögensgegenstände", "-"}},
        {"1590", {"B. Umlaufvermögen · II. Forderungen und sonstige Vermögensgegenstände", "-"}},
        {"1600", {"C. Verbindlichkeiten · aus Lieferungen und Leistungen", "-"}},
        {"1740", {"C. Verbindlichkeiten · sonstige Verbindlichkeiten und Steuern", "-"}},
        {"1742", {"C. Verbindlichkeiten · sonstige Verbindlichkeiten und Steuern", "-"}},
        {"1771", {"C. Verbindlichkeiten · sonstige Verbindlichkeiten und Steuern", "-"}},
        {"1776", {"C. Verbindlichkeiten · sonstige Verbindlichkeiten und Steuern", "-"}},
        {"1780", {"C. Verbindlichkeiten · sonstige Verbindlichkeiten und Steuern", "-"}},
        {"1787", {"C. Verbindlichkeiten · sonstige Verbindlichkeiten und Steuern", "-"}},
        {"1790", {"C. Verbindlichkeiten · sonstige Verbindlichkeiten und Steuern", "-"}},
        {"1800", {"A. Eigenkapital", "-"}},
        {"1890", {"A. Eigenkapital", "-"}},
        {"2100", {"13. Zinsen und ähnliche Aufwendungen", "interest_expense"}},
        {"3000", {"B. Umlaufvermögen · I. Vorräte", "-"}},
        {"3100", {"5. Materialaufwand", "materials"}},
        {"3123", {"5. Materialaufwand", "materials"}},
        {"3125", {"5. Materialaufwand", "materials"}},
        {"3200", {"B. Umlaufvermögen · I. Vorräte", "-"}},
        {"3730", {"5. Materialaufwand", "materials"}},
        {"3731", {"5. Materialaufwand", "materials"}},
        {"3736", {"5. Materialaufwand", "materials"}},
        {"4120", {"6. Personalaufwand", "personnel"}},
        {"4130", {"6. Personalaufwand", "personnel"}},
        {"4210", {"8. Sonstige betriebliche Aufwendungen", "premises"}},
        {"4240", {"8. Sonstige betriebliche Aufwendungen", "premises"}},
        {"4360", {"8. Sonstige betriebliche Aufwendungen", "insurance"}},
        {"4500", {"8. Sonstige betriebliche Aufwendungen", "vehicles"}},
        {"4530", {"8. Sonstige betriebliche Aufwendungen", "vehicles"}},
        {"4600", {"8. Sonstige betriebliche Aufwendungen", "advertising"}},
        {"4650", {"8. Sonstige betriebliche Aufwendungen", "advertising"}},
        {"4670", {"8. Sonstige betriebliche Aufwendungen", "travel"}},
        {"4806", {"8. Sonstige betriebliche Aufwendungen", "repairs"}},
        {"4822", {"7. Abschreibungen", "depreciation"}},
        {"4830", {"7. Abschreibungen", "depreciation"}},
        {"4855", {"7. Abschreibungen", "depreciation"}},
        {"4862", {"7. Abschreibungen", "depreciation"}},
        {"4910", {"8. Sonstige betriebliche Aufwendungen", "other_costs"}},
        {"4920", {"8. Sonstige betriebliche Aufwendungen", "other_costs"}},
        {"4925", {"8. Sonstige betriebliche Aufwendungen", "other_costs"}},
        {"4930", {"8. Sonstige betriebliche Aufwendungen", "other_costs"}},
        {"4940", {"8. Sonstige betriebliche Aufwendungen", "other_costs"}},
        {"4950", {"8. Sonstige betriebliche Aufwendungen", "other_costs"}},
        {"4955", {"8. Sonstige betriebliche Aufwendungen", "other_costs"}},
        {"4970", {"8. Sonstige betriebliche Aufwendungen", "other_costs"}},
        {"5000", {"5. Materialaufwand", "materials"}},
        {"8100", {"1. Umsatzerlöse", "revenue"}},
        {"8120", {"1. Umsatzerlöse", "revenue"}},
        {"8125", {"1. Umsatzerlöse", "revenue"}},
        {"8300", {"1. Umsatzerlöse", "revenue"}},
        {"8336", {"1. Umsatzerlöse", "revenue"}},
        {"8337", {"1. Umsatzerlöse", "revenue"}},
        {"8338", {"1. Umsatzerlöse", "revenue"}},
        {"8400", {"1. Umsatzerlöse", "revenue"}},
        {"8730", {"1. Umsatzerlöse", "revenue"}},
        {"8731", {"1. Umsatzerlöse", "revenue"}},
        {"8736", {"1. Umsatzerlöse", "revenue"}},
        {"9000", {"A. Eigenkapital", "-"}},
    };
    // Counts the catalogue accounts that found their place, for the comparison with the table size
    // after the loop.
    std::size_t checked = 0;
    for (const CatalogueAccount& account : account_catalogue()) {
        const auto place = expected.find(std::string(account.code));
        // Catches a catalogue account that is missing from the table, and stops before the end
        // iterator would be dereferenced.
        ASSERT_NE(place, expected.end()) << account.code << " has no expected place";
        EXPECT_EQ(classify_closing_account(account.code, account.category).closing_group,
                  place->second.first)
            << account.code << " " << account.name;
        // Only revenue and expense accounts have a BWA line. The category decides this, so an
        // expense account recategorised as an asset would give "-" here and fail against its
        // expected line.
        const bool result_account = account.category == "REVENUE" || account.category == "EXPENSE";
        // The conditional evaluates just one branch, so classify_bwa_account is not called for
        // balance-sheet accounts and the "-" comes from this test. For 4930 the classifier must
        // answer other_costs, while for 1200 it is not asked. Both branches are wrapped in
        // std::string to give the conditional one common type.
        EXPECT_EQ(result_account
                      ? std::string(classify_bwa_account(account.code, account.name,
                                                         account.category))
                      : std::string("-"),
                  place->second.second)
            << account.code << " " << account.name;
        ++checked;
    }
    // Covers the opposite direction of the lookup above: a table entry whose account has left the
    // catalogue makes the count too small. A code listed twice in the catalogue makes it too
    // large.
    EXPECT_EQ(checked, expected.size());
}

}  // namespace
}  // namespace kontavia
