// The built-in depreciation catalogue: the entries of the ministry's general table ("BMF
// AfA-Tabelle AV") followed by those of the construction table ("BMF AfA-Tabelle Baugewerbe").
// Written into `afa_assets` with an upsert at every start. Immutable data; thread-safe.
#pragma once

#include <string>
#include <vector>

namespace kontavia {

struct AfaCatalogueEntry {
    std::string asset_key;
    std::string name;
    int useful_life_years;
    std::string reference;
    // Search aliases in stored order; stored joined by "|".
    std::vector<std::string> aliases;
    bool movable;
    std::string source_name;
    std::string source_url;
};

// All built-in entries: general table first, then the construction table, each in built-in order.
const std::vector<AfaCatalogueEntry>& afa_catalogue_entries();

}  // namespace kontavia
