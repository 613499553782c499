// Depreciation schedules: the year-by-year forecast of one fixed asset by straight-line
// ("linear") or declining-balance ("degressive", with a yearly test for switching to
// straight-line) depreciation over whole calendar months, the immediate write-off of a low-value
// asset ("gwg"), and the five-year forecast of a low-value-asset pool ("pool"). Also the rule that
// turns a useful life into the two yearly rates, and the low-value-asset constants.
//
// Money is integer cents, rates are basis points per year (10000 = 100 %). Every division rounds
// halves up; products are formed in 128-bit integers. Pure functions; thread-safe.
//
//   DepreciationInput input{100000, {2025, 3, 15}, "linear", 3, 3333};
//   DepreciationPreview preview = build_depreciation_preview(input);
//   // rows 2025/27778, 2026/33333, 2027/33333, 2028/5456; 100 cents stay on the books
//   boost::json::object record = depreciation_preview_to_json(preview);
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/core/dates.h"

namespace kontavia {

// Memorial value (one euro) that straight-line and declining-balance schedules leave on the books.
inline constexpr std::int64_t MEMORIAL_VALUE_CENTS = 100;
// Largest decisive value (inclusive) of an asset that may be written off immediately.
inline constexpr std::int64_t GWG_LIMIT_CENTS = 80000;
// A pool member must be worth more than this; above it, immediate write-off and a pool of the same
// fiscal year exclude each other.
inline constexpr std::int64_t GWG_POOL_MIN_EXCLUSIVE_CENTS = 25000;
// Largest value (inclusive) of a pool member.
inline constexpr std::int64_t GWG_POOL_MAX_CENTS = 80000;
// Life of a pool in years and its yearly rate.
inline constexpr int GWG_POOL_YEARS = 5;
inline constexpr int GWG_POOL_RATE_BASIS_POINTS = 2000;
// The full rate of an immediate write-off.
inline constexpr int FULL_RATE_BASIS_POINTS = 10000;
// The published text of § 6 EStG, the legal source of immediate write-off and pools.
inline constexpr const char* GWG_SOURCE_URL = "https://www.gesetze-im-internet.de/estg/__6.html";
// Reference stored with an immediate write-off.
inline constexpr const char* GWG_REFERENCE = "§ 6 Abs. 2 EStG";
// Largest declining-balance rate (30 %) and its multiple of the straight-line rate.
inline constexpr int MAX_DEGRESSIVE_RATE_BASIS_POINTS = 3000;
inline constexpr int DEGRESSIVE_RATE_FACTOR = 3;
// Acquisition dates for which declining-balance depreciation is allowed, both ends included.
inline constexpr CalendarDate DEGRESSIVE_FIRST_DATE{2025, 7, 1};
inline constexpr CalendarDate DEGRESSIVE_LAST_DATE{2027, 12, 31};

enum class DepreciationMethod { linear, degressive, gwg, pool };

// "linear", "degressive", "gwg", "pool".
std::string_view depreciation_method_text(DepreciationMethod method);

struct DepreciationRow {
    int year;
    // The method applied in that year.
    DepreciationMethod method;
    int months;
    std::int64_t depreciation_cents;
    std::int64_t remaining_book_value_cents;
    // True only in the year a declining-balance schedule switched to straight-line.
    bool switched_to_linear;
};

struct DepreciationPreview {
    DepreciationMethod method;
    std::int64_t total_costs_cents;
    // Absent for immediate write-off.
    std::optional<int> useful_life_years;
    int rate_basis_points;
    int first_year_months;
    std::optional<int> switch_year;
    std::int64_t residual_value_cents;
    std::vector<DepreciationRow> rows;
};

struct DepreciationInput {
    // Acquisition plus ancillary costs.
    std::int64_t total_costs_cents;
    CalendarDate acquisition_date;
    // "linear" or "degressive"; ignored for immediate write-off.
    std::string method;
    std::optional<int> useful_life_years;
    // The yearly rate of the chosen method.
    std::optional<int> rate_basis_points;
    bool gwg_immediate = false;
};

// The schedule of one asset. Checks, in order, each failing with AccountingError: total costs
// above 0; (immediate write-off returns its one-row record here); a known method; a useful life
// above 0; a rate above 0 (straight-line schedules too).
DepreciationPreview build_depreciation_preview(const DepreciationInput& input);

// The five-year forecast of a pool with `total_cents` for `fiscal_year`: a fifth of the total
// each year (halves up), the fifth year takes what is left. Fails with AccountingError when the
// total is not positive.
DepreciationPreview build_gwg_pool_preview(std::int64_t total_cents, int fiscal_year);

// 10000 / L basis points, halves to even, at least 1. Fails with AccountingError for L ≤ 0.
int linear_rate_basis_points(int useful_life_years);
// The smaller of 3000 and three times the straight-line rate.
int degressive_rate_basis_points(int useful_life_years);
// True when `acquisition_date` lies in the declining-balance window 2025-07-01 … 2027-12-31.
bool in_degressive_window(const CalendarDate& acquisition_date);
// True when a movable asset acquired on `acquisition_date` (a "YYYY-MM-DD" text) may be
// depreciated by the declining-balance method; false for an unparseable date.
bool degressive_allowed(bool movable, std::string_view acquisition_date);

// The preview record as JSON, members in their fixed order.
boost::json::object depreciation_preview_to_json(const DepreciationPreview& preview);

}  // namespace kontavia
