// The built-in SKR03 catalogue: the accounts a small German business books on, with the fields of
// a chart-of-accounts row. The chart of a new file holds only the seeded accounts; a catalogue
// account joins the chart when the user adds it or when a booking needs it (a tax case's revenue
// account, a bank's ledger account, a depreciation account). Pure data; thread-safe.
//
//   const CatalogueAccount* account = find_catalogue_account("8125");
//   if (account != nullptr) insert_into_chart(*account);   // the store's job, not this unit's
//
// Names follow the DATEV SKR03 chart (Kontenrahmen 03, edition 2025) in short form. `category`
// is one of ASSET, LIABILITY, EQUITY, REVENUE, EXPENSE; `usage` is INCOMING, OUTGOING, BOTH or
// SYSTEM (SYSTEM accounts are not offered as the counter account of an invoice); and
// `allowed_tax_rate` is the one rate the account carries, or nullopt for every rate.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kontavia {

struct CatalogueAccount {
    std::string_view code;
    std::string_view name;
    std::string_view category;
    bool selectable = false;
    std::string_view usage;
    std::optional<int> allowed_tax_rate;
};

// Every catalogue account, ordered by code (the seeded accounts included, with their seeded
// names, so the catalogue never contradicts the chart of a new file).
[[nodiscard]] std::span<const CatalogueAccount> account_catalogue();

// The catalogue account with exactly this code, or nullptr.
[[nodiscard]] const CatalogueAccount* find_catalogue_account(std::string_view code);

// Revenue accounts of the tax cases that owe no German output tax. Each is a catalogue account.
inline constexpr std::string_view EXPORT_REVENUE_ACCOUNT = "8120";          // § 4 Nr. 1a UStG
inline constexpr std::string_view INTRA_EU_SUPPLY_REVENUE_ACCOUNT = "8125";  // § 4 Nr. 1b UStG
inline constexpr std::string_view EU_SERVICE_REVENUE_ACCOUNT = "8336";       // § 3a Abs. 2 UStG
inline constexpr std::string_view REVERSE_CHARGE_REVENUE_ACCOUNT = "8337";   // § 13b UStG
inline constexpr std::string_view NON_TAXABLE_REVENUE_ACCOUNT = "8338";      // abroad, third country
// Other exempt revenue (§ 4 Nr. 8 ff. UStG): the seeded account.
inline constexpr std::string_view EXEMPT_REVENUE_ACCOUNT = "8100";
// The opening-balance account of the general ledger accounts.
inline constexpr std::string_view OPENING_BALANCE_ACCOUNT = "9000";

}  // namespace kontavia
