// The raw rows of the two built-in depreciation tables, transcribed from the ministry's
// publications. Data only: afa_catalogue.cpp turns them into catalogue entries, so adding rows of
// a table means appending them to its data source (afa_general_table.cpp,
// afa_construction_table.cpp) in published order and nothing else. Immutable; thread-safe.
#pragma once

#include <span>
#include <string_view>

namespace kontavia {

// One entry of the general table ("BMF AfA-Tabelle AV") with its search aliases.
struct AfaGeneralRow {
    std::string_view asset_key;
    std::string_view name;
    int useful_life_years;
    std::string_view reference;
    // The aliases in stored order, joined by "|".
    std::string_view aliases;
};

// One row of the construction table ("BMF AfA-Tabelle Baugewerbe") as published: the item number,
// the item text, the variant text (empty when the item has no variants) and the useful life.
struct AfaConstructionRow {
    std::string_view reference;
    std::string_view item;
    std::string_view variant;
    int useful_life_years;
};

// The rows of each table in built-in (published) order.
std::span<const AfaGeneralRow> afa_general_table_rows();
std::span<const AfaConstructionRow> afa_construction_table_rows();

}  // namespace kontavia
