// Free-text search over the depreciation catalogue: the search normal form of a text and the
// scoring ranking of catalogue rows. Pure functions; thread-safe.
//
//   normalize_afa_text("Reißwolf")          -> "rei wolf"
//   rank_afa_assets(rows, "laptop")         -> [{..., "name": "Laptops", ..., "match_score": 121}]
#pragma once

#include <boost/json.hpp>
#include <cstddef>
#include <string>
#include <string_view>

#include "kontavia/assets/afa_catalogue.h"

namespace kontavia {

inline constexpr std::size_t AFA_SEARCH_DEFAULT_LIMIT = 8;

// NFKD with combining marks dropped, lower case, every run of characters other than a–z and 0–9
// turned into one blank, trimmed. "ß" has no decomposition and becomes a word break.
std::string normalize_afa_text(std::string_view text);

// The rows (catalogue records with at least `name`, `aliases` and `source_name`, in catalogue
// order) that match `query`, best first, at most `limit` of them, each a copy of its row with
// `match_score` appended. A query whose normal form has fewer than 2 characters matches nothing.
//
// Base score: 120 when the query equals the name or an alias, 95 when one starts with the other,
// 80 when the query occurs inside one, else 45 + 10 per shared word (no shared word: no match).
// Construction-table rows get 10 more, and every shared word adds 1. Ties are ordered by the
// normal form of the name, then by catalogue order.
boost::json::array rank_afa_assets(const boost::json::array& rows, std::string_view query,
                                   std::size_t limit = AFA_SEARCH_DEFAULT_LIMIT);

// `entry` as a catalogue record with the columns of `afa_assets` in table order (aliases joined,
// `movable` as a boolean).
boost::json::object afa_catalogue_record(const AfaCatalogueEntry& entry);

}  // namespace kontavia
