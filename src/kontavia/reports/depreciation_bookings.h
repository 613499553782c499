// The depreciation bookings of a fiscal year: from the plans of the acquisition register and the
// GWG pools, one proposal per source with the year's amount, its accounts and booking text, less
// what is booked already. Straight-line and declining-balance depreciation is booked on 4830
// (4822 for intangible assets 0010-0049) against the asset's account, an immediate write-off on 4855, a pool's fifth on 4862 against the
// pool account 0485 (SKR03). Pure and thread-safe.
//
//   std::vector<DepreciationProposal> open = depreciation_proposals(2026, acquisitions, pools,
//                                                                    booked);
//   // each proposal is booked on 31 December of the year, once
#pragma once

#include <boost/json.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/reports/business_calculations.h"

namespace kontavia {

inline constexpr std::string_view ACQUISITION_SOURCE = "acquisition";
inline constexpr std::string_view GWG_POOL_SOURCE = "gwg_pool";

// A registered acquisition as its depreciation booking needs it.
struct DepreciationAcquisition {
    std::string id;
    std::string description;
    std::string asset_account_code;
    AcquisitionFigures figures;
};

// A GWG pool with the sum of its members' decisive values.
struct DepreciationPool {
    std::string id;
    int fiscal_year = 0;
    std::int64_t total_cents = 0;
};

// A source whose depreciation of the year is booked already.
struct BookedDepreciationSource {
    std::string source;  // ACQUISITION_SOURCE or GWG_POOL_SOURCE
    std::string source_id;
};

struct DepreciationProposal {
    std::string proposal_id;  // "{source}:{source_id}:{year}"
    std::string source;
    std::string source_id;
    std::string debit_account_code;
    std::string credit_account_code;
    std::int64_t amount_cents = 0;  // > 0
    std::string description;
};

// The proposal id of a source's depreciation in `year`.
[[nodiscard]] std::string depreciation_proposal_id(std::string_view source,
                                                   std::string_view source_id, int year);

// The year's open proposals: acquisitions first (in the order given), then pools; sources
// without a plan, without an amount in `year` or in `booked` have none. Stored data without a
// valid plan throws std::runtime_error.
[[nodiscard]] std::vector<DepreciationProposal> depreciation_proposals(
    int year, const std::vector<DepreciationAcquisition>& acquisitions,
    const std::vector<DepreciationPool>& pools,
    const std::vector<BookedDepreciationSource>& booked);

// More proposals than one business's register and pools ever hold in a year.
inline constexpr std::size_t MAX_DEPRECIATION_PROPOSALS_PER_REQUEST = 1000;

// The body of a booking request: the year and the chosen proposals.
struct DepreciationBookingRequest {
    std::int64_t year = 0;  // a whole number, not yet checked against the year range
    std::vector<std::string> proposal_ids;  // distinct, in the order first given
    std::string created_by_user_id;         // empty when not recorded
};

// Reads `year` (read_fiscal_year: "Bitte ein gültiges Geschäftsjahr angeben.") and
// `proposal_ids`, a list of 1 to 1000 texts ("Bitte mindestens einen Abschreibungsvorschlag
// auswählen.", "Es können höchstens 1000 Abschreibungsvorschläge auf einmal gebucht werden.",
// "Der Abschreibungsvorschlag {n} ist ungültig."); an id given twice counts once. Throws
// AccountingError.
[[nodiscard]] DepreciationBookingRequest read_depreciation_booking_request(
    const boost::json::object& body, std::string_view user_id);

}  // namespace kontavia
