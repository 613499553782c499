// CalculationsStore: the preliminary business ratios of one fiscal year. Nothing is stored; each
// request gathers its inputs through the operations of their areas, one after another and each on
// its own connection: the annual closing of the year (the stored snapshot of a finalized year),
// the BWA of the year, the loan contracts, the acquisitions and GWG pools, the time entries and
// the employees' hourly wages. The figures are computed in reports/business_calculations.h. So
// the inputs do not come from one common snapshot: a booking that lands in between may count in
// one input and not in another. A cheap view over the database owner; as safe for concurrent use
// as the owner.
//
//   CalculationsStore calculations(repository);
//   BusinessCalculations result = calculations.business_calculations(2025);
#pragma once

#include <cstdint>

#include "kontavia/reports/business_calculations.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

class CalculationsStore {
  public:
    explicit CalculationsStore(AccountingRepository& database) : database_(database) {}

    // The calculations of `year`; AccountingError with the range message of the annual closing
    // outside 2000 to the current local year + 1. A stored acquisition without a valid
    // depreciation plan is an internal error.
    BusinessCalculations business_calculations(std::int64_t year) const;

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
