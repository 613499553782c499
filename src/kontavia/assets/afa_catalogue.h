// The built-in depreciation catalogue: the entries of the ministry's general table ("BMF
// AfA-Tabelle AV") followed by those of the construction table ("BMF AfA-Tabelle Baugewerbe").
// Written into `afa_assets` with an upsert at every start. The rows themselves live in the data
// sources behind afa_tables.h; this unit adds the keys, names, aliases and sources. Immutable
// data; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kontavia {

inline constexpr const char* AFA_SOURCE_NAME = "BMF AfA-Tabelle AV";
inline constexpr const char* AFA_SOURCE_URL =
    "https://www.bundesfinanzministerium.de/Content/DE/Standardartikel/Themen/Steuern/"
    "Weitere_Steuerthemen/Betriebspruefung/AfA-Tabellen/Ergaenzende-AfA-Tabellen/"
    "AfA-Tabelle_AV.html";
inline constexpr const char* AFA_BAUGEWERBE_SOURCE_NAME = "BMF AfA-Tabelle Baugewerbe";
inline constexpr const char* AFA_BAUGEWERBE_SOURCE_URL =
    "https://www.bundesfinanzministerium.de/Content/DE/Standardartikel/Themen/Steuern/"
    "Weitere_Steuerthemen/Betriebspruefung/AfA-Tabellen/AfA-Tabelle_Baugewerbe.html";

// Key prefix of the construction-table entries ("baugewerbe-2-1-1" for item 2.1.1).
inline constexpr const char* AFA_BAUGEWERBE_KEY_PREFIX = "baugewerbe-";
// Separator of the aliases in their stored form.
inline constexpr char AFA_ALIAS_SEPARATOR = '|';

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

// The aliases of a stored aliases text, split at every "|" ("" gives one empty alias).
std::vector<std::string> split_aliases(std::string_view joined);

// The aliases of `entry` in their stored form, joined by "|".
std::string joined_aliases(const AfaCatalogueEntry& entry);

}  // namespace kontavia
