// A new account for the chart: a catalogue account by its code, or an own account with its code,
// name and category. Read once at the boundary; the store checks that the code is not in the
// chart yet and inserts the row. Pure and thread-safe.
//
//   ChartAccount account = read_account_request(body);   // throws AccountingError
//
// An own account must lie within the SKR03 classes of its category: assets in 0, 1, 3 and 7;
// liabilities in 0 and 1; equity in 0, 1 and 9; revenue in 2 and 8; expenses in 2, 3, 4 and 5.
#pragma once

#include <boost/json.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kontavia {

inline constexpr std::size_t MAX_ACCOUNT_NAME_LENGTH = 120;
inline constexpr std::size_t ACCOUNT_CODE_DIGITS = 4;

// A row of the chart of accounts.
struct ChartAccount {
    std::string code;
    std::string name;
    std::string category;  // ASSET, LIABILITY, EQUITY, REVENUE or EXPENSE
    bool selectable = false;
    std::string usage;  // INCOMING, OUTGOING, BOTH or SYSTEM
    std::optional<int> allowed_tax_rate;
    bool from_catalogue = false;

    // {code, name, category, selectable, usage, allowed_tax_rate}: the record of the chart.
    boost::json::object to_json() const;
};

// The chart row of the catalogue account `code`; nullopt when the catalogue has none.
[[nodiscard]] std::optional<ChartAccount> catalogue_chart_account(std::string_view code);

// Checks in this order: code ("Die Kontonummer muss aus vier Ziffern bestehen."); a catalogue
// code gives the catalogue account, with an own `name` when one is given ("Die
// Kontobezeichnung", at most 120 characters). Otherwise name (required), category ("Die
// Kategorie muss ASSET, LIABILITY, EQUITY, REVENUE oder EXPENSE sein."), the class of the code
// ("Die Kontonummer {code} passt nicht zur Kategorie {label}: im SKR03 liegen {label} in den
// Kontenklassen {classes}."), usage (optional; "Die Verwendung muss INCOMING, OUTGOING, BOTH
// oder SYSTEM sein."; by default INCOMING for expenses and assets of class 0, OUTGOING for
// revenue, else SYSTEM; every usage but SYSTEM makes the account selectable), allowed_tax_rate
// (optional; parse_tax_rate). Throws AccountingError.
[[nodiscard]] ChartAccount read_account_request(const boost::json::object& body);

}  // namespace kontavia
