// Preliminary business ratios of one fiscal year: balance-sheet structure, asset coverage,
// liquidity, profitability, cost intensities, receivables period, a simple cash flow and an hourly
// billing rate, each with its German label, formula, note and answer sentence (whose "{value}"
// the front-end fills in).
//
// This unit is pure: the storage gathers the inputs (the year's closing balances, the BWA, loan
// contracts, acquisitions, pool plans, time entries and hourly wages) into CalculationInputs;
// compute_business_calculations derives every figure from them. Money is signed 64-bit cents,
// ratios are basis points (2500 = 25.00 %); a ratio whose denominator is 0 is absent (null).
// Thread-safe.
//
//   BusinessCalculations result = compute_business_calculations(inputs);
//   boost::json::object record = business_calculations_to_json(result);
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/assets/depreciation.h"
#include "kontavia/reports/bwa.h"

namespace kontavia {

// numerator × 10000 ÷ denominator as a double quotient, rounded to the nearest whole basis
// point with halves to the even neighbour (0.5 → 0, 1.5 → 2, 2.5 → 2, −1.5 → −2); negative
// ratios stay negative. Absent when the denominator is 0.
[[nodiscard]] std::optional<std::int64_t> ratio_basis_points(std::int64_t numerator_cents,
                                                             std::int64_t denominator_cents);

// numerator × 360 ÷ denominator days, exact, in tenths of a day rounded with halves away from
// zero (1000.00 against 3000.00 gives 1200, i.e. 120.0 days). Absent when the denominator is 0.
[[nodiscard]] std::optional<std::int64_t> receivables_days_tenths(std::int64_t numerator_cents,
                                                                  std::int64_t denominator_cents);

// An account of the annual closing with its cumulative sums up to the year end.
struct ClosingBalance {
    std::string code;
    std::string category;  // "ASSET", "LIABILITY", "EQUITY"; other categories are not used
    std::int64_t debit_cents = 0;
    std::int64_t credit_cents = 0;
    std::optional<int> closing_group_order;  // 10 for fixed assets
};

// What the calculations take from the annual closing of the year.
struct ClosingFigures {
    int year = 0;
    std::string period_end;  // "YYYY-12-31"
    std::int64_t result_cents = 0;
    std::int64_t expense_cents = 0;
    std::vector<ClosingBalance> accounts;
};

struct LoanContractFigures {
    std::optional<std::int64_t> original_amount_cents;  // absent counts 0
    std::string contract_date;                          // empty: counted for every year
};

struct AcquisitionFigures {
    bool depreciation_enabled = false;
    std::int64_t total_acquisition_costs_cents = 0;
    std::string acquisition_date;  // "YYYY-MM-DD"
    bool gwg_immediate = false;
    std::string depreciation_method;
    std::optional<int> afa_useful_life_years;
    std::optional<int> depreciation_rate_basis_points;
};

// One year of a depreciation plan.
struct PlannedDepreciation {
    int year = 0;
    std::int64_t depreciation_cents = 0;
};

// The depreciation plan of a registered acquisition, or nullopt when it has none: immediate
// write-offs always have one, other acquisitions with depreciation enabled when both useful life
// and rate are set. Stored data for which no plan can be built throws std::runtime_error.
[[nodiscard]] std::optional<DepreciationPreview> acquisition_plan(
    const AcquisitionFigures& acquisition);

struct TimeEntryFigures {
    std::string work_date;  // "YYYY-MM-DD"
    std::optional<std::int64_t> duration_minutes;
    std::string employee_id;
};

struct EmployeeWage {
    std::string id;
    std::optional<std::int64_t> hourly_wage_cents;
};

struct CalculationInputs {
    ClosingFigures closing;
    BwaReport bwa;  // of the same year
    std::vector<LoanContractFigures> loans;
    std::vector<AcquisitionFigures> acquisitions;
    std::vector<std::vector<PlannedDepreciation>> gwg_pool_plans;  // one plan per pool
    std::vector<TimeEntryFigures> time_entries;
    std::vector<EmployeeWage> employees;
    // Depreciation booked in the year: debits less credits on 4822, 4830, 4855 and 4862.
    std::int64_t booked_depreciation_cents = 0;
};

struct CalculationComponents {
    std::int64_t fixed_assets_cents = 0;
    std::int64_t current_assets_cents = 0;
    std::int64_t total_assets_cents = 0;
    std::int64_t total_capital_cents = 0;
    std::int64_t equity_cents = 0;
    std::int64_t debt_cents = 0;
    std::int64_t long_term_debt_cents = 0;
    std::int64_t documented_long_term_debt_cents = 0;
    std::int64_t payment_funds_cents = 0;
    std::int64_t receivables_cents = 0;
    std::int64_t trade_payables_cents = 0;
    std::int64_t annual_result_cents = 0;
    std::int64_t planned_depreciation_cents = 0;
    std::int64_t operating_revenue_cents = 0;
    std::int64_t business_performance_cents = 0;
    std::int64_t interest_expense_cents = 0;
    std::int64_t personnel_costs_cents = 0;
    std::int64_t material_costs_cents = 0;
    std::int64_t captured_wage_costs_cents = 0;
    std::int64_t personnel_cost_basis_cents = 0;
    std::int64_t operating_overhead_cents = 0;
    std::int64_t hourly_profit_component_cents = 0;
    std::int64_t productive_minutes = 0;
    std::int64_t productive_hours_hundredths = 0;  // productive hours, two places, halves up
    std::optional<std::int64_t> hourly_billing_rate_cents;  // absent without productive time
    // Depreciation booked in the year; the cash flow adds this, not the plan.
    std::int64_t booked_depreciation_cents = 0;
    std::int64_t cash_flow_cents = 0;
    // Whether equity comes from equity accounts plus the year's result, or is derived as total
    // assets less debt.
    bool equity_from_accounts = false;
};

enum class IndicatorValueType { PERCENT, MONEY, DAYS, HOURLY_RATE };

struct Indicator {
    std::string_view key;
    std::string_view label;
    std::string_view formula;
    IndicatorValueType value_type = IndicatorValueType::PERCENT;
    // Basis points (percent), cents (money, hourly rate) or tenths of a day (days); absent when
    // it cannot be computed.
    std::optional<std::int64_t> value;
    std::int64_t numerator_cents = 0;  // not used by the hourly rate
    std::int64_t denominator_cents = 0;
    std::string note;
    std::string_view answer_template;
};

struct BusinessCalculations {
    int year = 0;
    std::string as_of_date;
    CalculationComponents components;
    std::vector<Indicator> indicators;  // the 17 indicators in their fixed order
};

// Every component and indicator of `inputs`. The depreciation plans of the acquisitions are built
// here; stored acquisition data for which no plan can be built is a fault of the stored data and
// throws std::runtime_error (an internal error), as does an amount beyond 64 bits.
[[nodiscard]] BusinessCalculations compute_business_calculations(const CalculationInputs& inputs);

// The result record: year, as_of_date, document_status "preliminary", indicators, components.
[[nodiscard]] boost::json::object business_calculations_to_json(const BusinessCalculations& result);

}  // namespace kontavia
