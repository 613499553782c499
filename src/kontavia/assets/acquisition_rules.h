// The rules of the acquisition register that need no database: reading and checking a
// registration or preview payload, the low-value-asset limit, and the rate that a catalogue entry
// gives for the chosen method. Failures throw AccountingError with the German message the user
// sees. Pure functions; thread-safe.
//
//   AcquisitionInput input = read_acquisition_registration(payload);
//   if (input.gwg_immediate) check_gwg_limit(input.decisive_value_cents());
#pragma once

#include <boost/json.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kontavia/core/dates.h"

namespace kontavia {

inline constexpr std::size_t ACQUISITION_DESCRIPTION_MAX_LENGTH = 200;
inline constexpr std::size_t ISO_DATE_MAX_LENGTH = 10;
inline constexpr std::size_t ASSET_ACCOUNT_CODE_MAX_LENGTH = 20;
inline constexpr std::size_t INVOICE_ID_MAX_LENGTH = 100;

// The SKR03 accounts of fixed assets and their depreciation: the default asset account of an
// acquisition (immediate write-offs on 0480, every other one on 0500), the pool account, and the
// expense accounts of straight-line and declining-balance depreciation, immediate write-off and
// pool depreciation. Intangible assets (SKR03 0010-0049, e.g. 0027 EDV-Software) depreciate on
// 4822, everything else on 4830.
inline constexpr std::string_view DEFAULT_ASSET_ACCOUNT = "0500";
inline constexpr std::string_view GWG_ASSET_ACCOUNT = "0480";
inline constexpr std::string_view GWG_POOL_ACCOUNT = "0485";
inline constexpr std::string_view DEPRECIATION_EXPENSE_ACCOUNT = "4830";
inline constexpr std::string_view INTANGIBLE_DEPRECIATION_EXPENSE_ACCOUNT = "4822";
inline constexpr std::string_view GWG_WRITE_OFF_EXPENSE_ACCOUNT = "4855";
inline constexpr std::string_view GWG_POOL_EXPENSE_ACCOUNT = "4862";

// The expense account of the straight-line or declining-balance depreciation of an asset booked on
// `asset_account_code`: 4822 for the intangible assets 0010-0049, 4830 for every other account.
[[nodiscard]] inline std::string_view depreciation_expense_account(
    std::string_view asset_account_code) {
    const bool intangible = asset_account_code.size() == 4 && asset_account_code >= "0010" &&
                            asset_account_code <= "0049";
    return intangible ? INTANGIBLE_DEPRECIATION_EXPENSE_ACCOUNT : DEPRECIATION_EXPENSE_ACCOUNT;
}

struct AcquisitionInput {
    // Empty for a preview, which needs no description.
    std::string description;
    std::string acquisition_date;
    CalendarDate date;
    std::int64_t acquisition_costs_cents;
    std::int64_t ancillary_costs_cents;
    bool depreciation_enabled;
    // "linear" or "degressive".
    std::string depreciation_method;
    bool gwg_immediate;
    bool gwg_eligibility_confirmed;
    std::string afa_asset_key;
    // The fixed-asset account the acquisition is carried on: the chosen one, else the default by
    // method (0480 for immediate write-off, 0500 otherwise).
    std::string asset_account_code;
    // The incoming invoice that bought the asset, where the user links it; empty otherwise.
    std::string invoice_id;

    // The value compared with every low-value-asset limit: acquisition plus ancillary costs
    // (checked against overflow when the payload is read).
    std::int64_t decisive_value_cents() const {
        return acquisition_costs_cents + ancillary_costs_cents;
    }
};

// The checked payload of a registration: description, date, acquisition costs of at least one
// cent, ancillary costs, the flags and the method, then immediate write-off only with
// depreciation switched on and never with the declining-balance method; the optional
// `asset_account_code` ("Das Anlagekonto", at most 20 characters; default by method) and
// `invoice_id` ("Die Eingangsrechnung", at most 100).
AcquisitionInput read_acquisition_registration(const boost::json::object& payload);

// The checked payload of a depreciation preview: like a registration without the description
// and the two write-off rules; acquisition costs that round to 0 cents pass.
AcquisitionInput read_acquisition_preview(const boost::json::object& payload);

// Acquisition plus ancillary costs (both ≥ 0); fails when the sum leaves the 64-bit range.
std::int64_t checked_decisive_value(std::int64_t acquisition_costs_cents,
                                    std::int64_t ancillary_costs_cents);

// Fails when `decisive_value_cents` exceeds the immediate write-off limit of 800,00 €.
void check_gwg_limit(std::int64_t decisive_value_cents);

// The catalogue facts that a depreciation plan copies.
struct AfaEntryFacts {
    int useful_life_years;
    bool movable;
};

// The yearly rate of `method` for an entry: the straight-line rate, or the declining-balance
// rate for a movable asset acquired within 2025-07-01 … 2027-12-31.
int afa_rate_for(const std::string& method, const AfaEntryFacts& entry,
                 const CalendarDate& acquisition_date);

}  // namespace kontavia
