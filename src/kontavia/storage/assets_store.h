// AssetsStore: the depreciation catalogue search, the acquisition register and the GWG pools.
// The calculations are in the pure assets/ area. A cheap view over the database owner; as safe
// for concurrent use as the owner.
//
//   AssetsStore assets(repository);
//   boost::json::array hits = assets.search_afa_assets("Laptop", "2025-03-01");
#pragma once

#include <boost/json.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kontavia/assets/afa_search.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

class AssetsStore {
  public:
    explicit AssetsStore(AccountingRepository& database) : database_(database) {}

    // The catalogue entries that match `query`, best first, at most `limit`: each row of
    // `afa_assets` with `match_score`, the straight-line and declining-balance rates of its useful
    // life and `degressive_allowed` for `acquisition_date` (false when absent or no date).
    boost::json::array search_afa_assets(std::string_view query,
                                         const std::optional<std::string>& acquisition_date,
                                         std::size_t limit = AFA_SEARCH_DEFAULT_LIMIT) const;

    // Registers an acquisition with its depreciation choice (none, after a catalogue entry, or
    // immediate write-off) and returns its record; `user_id` is the registering user, if any.
    boost::json::object create_acquisition(const boost::json::object& payload,
                                           const std::optional<std::string>& user_id) const;
    // The depreciation forecast of the entered values; stores nothing.
    boost::json::object preview_acquisition_depreciation(const boost::json::object& payload) const;
    // All acquisition records (or only the one with `acquisition_id`), newest acquisition date
    // first, then newest registration first.
    boost::json::array list_acquisitions(
        const std::optional<std::string>& acquisition_id = std::nullopt) const;

    // The five-year forecast of the submitted pool items alone, with `item_count`, `items` and
    // `fiscal_year`; stores nothing.
    boost::json::object preview_gwg_pool(const boost::json::object& payload) const;
    // Creates the pool of the items' fiscal year or adds the items to it; returns the pool record.
    boost::json::object create_gwg_pool(const boost::json::object& payload,
                                        const std::optional<std::string>& user_id) const;
    // All pool records (or only the one with `pool_id`) with their items, totals and forecast,
    // newest fiscal year first.
    boost::json::array list_gwg_pools(
        const std::optional<std::string>& pool_id = std::nullopt) const;

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
