// The rules of low-value-asset pools that need no database: reading and checking the items
// submitted for a pool (one fiscal year, each worth more than 250,00 € and at most 800,00 €), the
// member record and the pool forecast record. Failures throw AccountingError with the German
// message the user sees, naming the item's position counted from 1. Pure functions; thread-safe.
//
//   GwgPoolSubmission submission = read_gwg_pool_submission(payload);
//   boost::json::value forecast = gwg_pool_forecast_json(submission.total_cents,
//                                                        submission.fiscal_year);
#pragma once

#include <boost/json.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kontavia {

// Most items one request may add to a pool.
inline constexpr std::size_t GWG_POOL_MAX_ITEMS_PER_REQUEST = 100;
// First fiscal year a pool can be kept for.
inline constexpr int GWG_POOL_FIRST_YEAR = 2000;

struct GwgPoolItemInput {
    std::string description;
    std::string acquisition_date;
    std::int64_t acquisition_costs_cents;
    std::int64_t ancillary_costs_cents;
    std::int64_t total_costs_cents;
};

struct GwgPoolSubmission {
    int fiscal_year;
    std::vector<GwgPoolItemInput> items;
    // Sum of the items' decisive values.
    std::int64_t total_cents;
};

// The checked items of a pool payload (`items`, `eligibility_confirmed`).
GwgPoolSubmission read_gwg_pool_submission(const boost::json::object& payload);

// `description`, `acquisition_date`, `acquisition_costs_cents`, `ancillary_costs_cents`,
// `total_costs_cents`.
boost::json::object gwg_pool_item_record(const GwgPoolItemInput& item);

// The pool forecast as a preview record, or null when the pool is empty (total 0).
boost::json::value gwg_pool_forecast_json(std::int64_t total_cents, int fiscal_year);

}  // namespace kontavia
