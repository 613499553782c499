#include "kontavia/assets/afa_catalogue.h"

#include <string_view>

#include "kontavia/assets/afa_tables.h"

namespace kontavia {

namespace {

// Every built-in asset type is movable.
constexpr bool BUILT_IN_MOVABLE = true;
// Joins an item and its variant in the entry name: "Turmkrane – mit Lastmoment bis 160 kNm".
constexpr std::string_view VARIANT_SEPARATOR = " \u2013 ";

AfaCatalogueEntry general_entry(const AfaGeneralRow& row) {
    return AfaCatalogueEntry{std::string(row.asset_key),
                             std::string(row.name),
                             row.useful_life_years,
                             std::string(row.reference),
                             split_aliases(row.aliases),
                             BUILT_IN_MOVABLE,
                             AFA_SOURCE_NAME,
                             AFA_SOURCE_URL};
}

// "baugewerbe-" followed by the reference with every "." replaced by "-".
std::string construction_key(std::string_view reference) {
    std::string key = AFA_BAUGEWERBE_KEY_PREFIX;
    for (const char c : reference) key.push_back(c == '.' ? '-' : c);
    return key;
}

// An item divided into variants is named "item – variant" and found by the variant and the item;
// any other item is found by its name.
AfaCatalogueEntry construction_entry(const AfaConstructionRow& row) {
    std::string name(row.item);
    std::vector<std::string> aliases;
    if (row.variant.empty()) {
        aliases.push_back(name);
    } else {
        name.append(VARIANT_SEPARATOR).append(row.variant);
        aliases = {std::string(row.variant), std::string(row.item)};
    }
    return AfaCatalogueEntry{
        construction_key(row.reference), std::move(name),          row.useful_life_years,
        std::string(row.reference),      std::move(aliases),       BUILT_IN_MOVABLE,
        AFA_BAUGEWERBE_SOURCE_NAME,      AFA_BAUGEWERBE_SOURCE_URL};
}

std::vector<AfaCatalogueEntry> build_entries() {
    std::vector<AfaCatalogueEntry> entries;
    for (const AfaGeneralRow& row : afa_general_table_rows()) entries.push_back(general_entry(row));
    for (const AfaConstructionRow& row : afa_construction_table_rows()) {
        entries.push_back(construction_entry(row));
    }
    return entries;
}

}  // namespace

const std::vector<AfaCatalogueEntry>& afa_catalogue_entries() {
    static const std::vector<AfaCatalogueEntry> entries = build_entries();
    return entries;
}

std::vector<std::string> split_aliases(std::string_view joined) {
    std::vector<std::string> aliases;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = joined.find(AFA_ALIAS_SEPARATOR, start);
        aliases.emplace_back(joined.substr(start, end - start));
        if (end == std::string_view::npos) return aliases;
        start = end + 1;
    }
}

std::string joined_aliases(const AfaCatalogueEntry& entry) {
    std::string joined;
    for (std::size_t i = 0; i < entry.aliases.size(); ++i) {
        if (i > 0) joined.push_back(AFA_ALIAS_SEPARATOR);
        joined += entry.aliases[i];
    }
    return joined;
}

}  // namespace kontavia
