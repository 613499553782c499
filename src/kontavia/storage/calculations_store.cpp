/*
 * Collects the figures of one fiscal year from several stores, reshapes them into the plain
 * structs of the ratio computation and passes them on as one set of inputs. The stores for loans,
 * assets and personnel deliver JSON, which the helpers read leniently: a number that is absent or
 * no integer stays empty or counts as 0 instead of stopping the calculation. The annual closing
 * has to come first, because the year it returns selects the BWA and the depreciation bookings.
 * Only the booked depreciation is queried here directly.
 */
#include "kontavia/storage/calculations_store.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kontavia/assets/acquisition_rules.h"
#include "kontavia/core/request_values.h"
#include "kontavia/storage/assets_store.h"
#include "kontavia/storage/bwa_store.h"
#include "kontavia/storage/loan_documents_store.h"
#include "kontavia/storage/personnel_store.h"
#include "kontavia/storage/year_end_store.h"

namespace kontavia {
namespace {

namespace json = boost::json;

// The integer of record[key]; nullopt when it is absent, null or no integer.
std::optional<std::int64_t> optional_integer(const json::object& record, std::string_view key) {
    const json::value* value = record.if_contains(key);
    if (value == nullptr) return std::nullopt;
    if (value->is_int64()) return value->get_int64();
    // Boost.JSON can hold a non-negative integer as unsigned. One up to INT64_MAX converts without
    // changing its value; a larger one falls through to nullopt, as do texts and floating-point
    // numbers such as 12.0.
    if (value->is_uint64() && value->get_uint64() <= INT64_MAX) {
        return static_cast<std::int64_t>(value->get_uint64());
    }
    return std::nullopt;
}

// Narrows the result of optional_integer() to int. A value outside the int range counts as absent
// instead of being cut to a wrong number: 3000000000 gives nullopt.
std::optional<int> optional_int(const json::object& record, std::string_view key) {
    const std::optional<std::int64_t> value = optional_integer(record, key);
    if (!value || *value < INT_MIN || *value > INT_MAX) return std::nullopt;
    return static_cast<int>(*value);
}

// Copies only what the ratios take from a closing. Debit and credit stay separate per account, and
// of the classification only the group order is kept.
ClosingFigures closing_figures(const AnnualClosing& closing) {
    ClosingFigures figures{static_cast<int>(closing.year),
                           closing.period_end,
                           closing.result_cents,
                           closing.expense_cents,
                           {}};
    for (const ClosingBalanceRow& row : closing.accounts) {
        figures.accounts.push_back(ClosingBalance{row.code, row.category, row.debit_cents,
                                                  row.credit_cents,
                                                  row.classification.closing_group_order});
    }
    return figures;
}

// The original amount stays optional, so a contract without an amount remains distinguishable from
// one over 0 cents.
std::vector<LoanContractFigures> loan_figures(const json::array& documents) {
    std::vector<LoanContractFigures> loans;
    for (const json::value& entry : documents) {
        const json::object& document = entry.as_object();
        loans.push_back({optional_integer(document, "original_amount_cents"),
                         read_text(document, "contract_date")});
    }
    return loans;
}

std::vector<AcquisitionFigures> acquisition_figures(const json::array& acquisitions) {
    std::vector<AcquisitionFigures> figures;
    for (const json::value& entry : acquisitions) {
        const json::object& acquisition = entry.as_object();
        // The braces fill AcquisitionFigures by position. Useful life and rate have the same type,
        // so swapping them would still compile and silently change the plan. Missing costs count
        // as 0, while a missing life or rate stays empty.
        figures.push_back(
            {boolean_flag(acquisition, "depreciation_enabled"),
             optional_integer(acquisition, "total_acquisition_costs_cents").value_or(0),
             read_text(acquisition, "acquisition_date"), boolean_flag(acquisition, "gwg_immediate"),
             read_text(acquisition, "depreciation_method"),
             optional_int(acquisition, "afa_useful_life_years"),
             optional_int(acquisition, "depreciation_rate_basis_points")});
    }
    return figures;
}

// The plan rows of every pool that has a plan.
std::vector<std::vector<PlannedDepreciation>> pool_plans(const json::array& pools) {
    std::vector<std::vector<PlannedDepreciation>> plans;
    for (const json::value& entry : pools) {
        const json::value* preview = entry.as_object().if_contains("depreciation_preview");
        // Pools without a preview or without a row list are skipped, so the result can be shorter
        // than the list of pools and an index does not lead back to a pool. An empty row list
        // still yields an empty plan.
        if (preview == nullptr || !preview->is_object()) continue;
        const json::value* rows = preview->as_object().if_contains("rows");
        if (rows == nullptr || !rows->is_array()) continue;
        std::vector<PlannedDepreciation> plan;
        for (const json::value& row : rows->as_array()) {
            // A row without a usable year or amount is kept with 0 in that place; it is not
            // dropped.
            plan.push_back({optional_int(row.as_object(), "year").value_or(0),
                            optional_integer(row.as_object(), "depreciation_cents").value_or(0)});
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

// The duration stays optional, which keeps an entry without a stored number of minutes apart from
// one of 0 minutes.
std::vector<TimeEntryFigures> time_entry_figures(const json::array& entries) {
    std::vector<TimeEntryFigures> figures;
    for (const json::value& value : entries) {
        const json::object& entry = value.as_object();
        figures.push_back({read_text(entry, "work_date"),
                           optional_integer(entry, "duration_minutes"),
                           read_text(entry, "employee_id")});
    }
    return figures;
}

// An employee without an hourly wage keeps an empty wage instead of 0, so unpaid and unknown do
// not merge.
std::vector<EmployeeWage> employee_wages(const json::array& employees) {
    std::vector<EmployeeWage> wages;
    for (const json::value& value : employees) {
        const json::object& employee = value.as_object();
        wages.push_back(
            {read_text(employee, "id"), optional_integer(employee, "hourly_wage_cents")});
    }
    return wages;
}

// Depreciation booked in the year on the depreciation accounts (debits less credits, so a
// reversal takes it back out).
std::int64_t booked_depreciation(AccountingRepository& database, int year) {
    // SUM over no rows is NULL in SQL, and COALESCE turns that into 0. A depreciation of 50000
    // cents on the debit side and its reversal of 50000 on the credit side also add up to 0.
    static constexpr const char* SQL =
        "SELECT COALESCE(SUM(l.debit_cents - l.credit_cents), 0) FROM journal_entries e "
        "JOIN journal_lines l ON l.journal_entry_id = e.id "
        "WHERE e.entry_date BETWEEN ?1 AND ?2 AND l.account_code IN (?3, ?4, ?5, ?6)";
    Connection db = database.connect();
    SQLite::Statement query(db, SQL);
    // Dates in the form YYYY-MM-DD sort as text in calendar order, and BETWEEN includes both ends,
    // so 1 January and 31 December count.
    query.bind(1, std::to_string(year) + "-01-01");
    query.bind(2, std::to_string(year) + "-12-31");
    query.bind(3, std::string(DEPRECIATION_EXPENSE_ACCOUNT));
    query.bind(4, std::string(GWG_WRITE_OFF_EXPENSE_ACCOUNT));
    query.bind(5, std::string(GWG_POOL_EXPENSE_ACCOUNT));
    query.bind(6, std::string(INTANGIBLE_DEPRECIATION_EXPENSE_ACCOUNT));
    // An aggregate without GROUP BY returns exactly one row, even for a year without bookings, so
    // the result of the step needs no check.
    query.executeStep();
    return query.getColumn(0).getInt64();
}

}  // namespace

BusinessCalculations CalculationsStore::business_calculations(std::int64_t year) const {
    CalculationInputs inputs;
    // The closing rejects a year outside the permitted range by throwing, before any other input
    // is read. The later steps use its year, already narrowed to int.
    inputs.closing = closing_figures(YearEndStore(database_).annual_closing(year));
    inputs.bwa = BwaStore(database_).business_management_report(inputs.closing.year);
    inputs.loans = loan_figures(LoanDocumentsStore(database_).list_loan_documents());
    const AssetsStore assets(database_);
    inputs.acquisitions = acquisition_figures(assets.list_acquisitions());
    inputs.gwg_pool_plans = pool_plans(assets.list_gwg_pools());
    const PersonnelStore personnel(database_);
    inputs.time_entries = time_entry_figures(personnel.list_time_entries());
    inputs.employees = employee_wages(personnel.list_employees());
    // This is what the journal really holds, read separately from the planned amounts in the
    // acquisitions and pool plans.
    inputs.booked_depreciation_cents = booked_depreciation(database_, inputs.closing.year);
    return compute_business_calculations(inputs);
}

}  // namespace kontavia
