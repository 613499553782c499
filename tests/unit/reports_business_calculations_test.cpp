// Business calculations from plain input records: balance-sheet figures, loans by contract date,
// planned depreciation, captured wage costs and the hourly rate, the ratios with their rounding,
// and the result record.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"
#include "kontavia/reports/business_calculations.h"

namespace kontavia {
namespace {

// The smallest input a test can start from: a closing date of 31 December and a BWA report without
// rows for the same year. Balances, loans, employees, time entries and acquisitions stay as the
// default constructor leaves them, so each test sets just the figures it is about.
CalculationInputs inputs_for(int year) {
    CalculationInputs inputs;
    inputs.closing.year = year;
    inputs.closing.period_end = std::to_string(year) + "-12-31";
    inputs.bwa = build_bwa_report({}, year);
    return inputs;
}

// Amounts are in cents, debit before credit. Leaving out `group` gives a balance without a group
// order, a case the calculation has to classify by other means.
ClosingBalance account(const char* code, const char* category, std::int64_t debit,
                       std::int64_t credit, std::optional<int> group = std::nullopt) {
    return ClosingBalance{code, category, debit, credit, group};
}

// Returns a reference into `result`, so the result must outlive it. Calling it on a temporary
// works as long as the value is read within the same expression, as some tests below do. An
// unknown key throws, which fails the test instead of comparing against a wrong indicator.
const Indicator& find_indicator(const BusinessCalculations& result, std::string_view key) {
    for (const Indicator& indicator : result.indicators) {
        if (indicator.key == key) return indicator;
    }
    throw std::out_of_range(std::string(key));
}

// Pins the two rounding rules apart from the rest of the calculation, because they differ exactly
// at the half. A ratio is numerator × 10000 ÷ denominator: 3 ÷ 20000 gives 1.5 and goes up to 2,
// while 5 ÷ 20000 gives 2.5 and goes down to 2. A zero denominator yields no value, even for 0 ÷
// 0.
TEST(BusinessRatios, RoundBasisPointsToTheEvenNeighbourAndDaysHalfAway) {
    const struct {
        std::int64_t numerator;
        std::int64_t denominator;
        std::optional<std::int64_t> basis_points;
    } ratios[] = {
        {1, 20000, 0},    // 0.5
        {3, 20000, 2},    // 1.5
        {5, 20000, 2},    // 2.5
        {7, 20000, 4},    // 3.5
        {-3, 20000, -2},  // -1.5
        {-5, 20000, -2},  // -2.5
        {500000, 119000, 42017}, {119000, 738000, 1612}, {-50000, 100000, -5000},
        {1, 0, std::nullopt},    {0, 0, std::nullopt},
    };
    for (const auto& c : ratios) {
        EXPECT_EQ(ratio_basis_points(c.numerator, c.denominator), c.basis_points)
            << c.numerator << "/" << c.denominator;
    }
    // Days are numerator × 360 ÷ denominator held in tenths, so the factor is 3600. 1 × 3600 ÷
    // 7200 is exactly 0.5 and goes away from zero to 1, its negative goes to -1, and ÷ 7201 falls
    // just short of the half and gives 0.
    const struct {
        std::int64_t numerator;
        std::int64_t denominator;
        std::optional<std::int64_t> tenths;
    } days[] = {
        {100000, 300000, 1200},  // 120.0 days
        {1, 7200, 1},            // 0.05 days -> 0.1
        {1, 7201, 0},           {-1, 7200, -1}, {100000, 0, std::nullopt},
    };
    for (const auto& c : days) {
        EXPECT_EQ(receivables_days_tenths(c.numerator, c.denominator), c.tenths)
            << c.numerator << "/" << c.denominator;
    }
}

// Walks the written record instead of naming fields, so a component or indicator added later is
// covered too. It must then follow the same rule: a sum is 0 when nothing was booked, a quotient
// without a denominator is null.
TEST(BusinessCalculations, AnEmptyYearHasZeroComponentsAndNoRatios) {
    const BusinessCalculations result = compute_business_calculations(inputs_for(2025));
    const boost::json::object record = business_calculations_to_json(result);
    for (const auto& member : record.at("components").as_object()) {
        // The rate divides by the productive minutes, and without time entries there are none;
        // null keeps "not computable" apart from a rate of 0.
        if (member.key() == "hourly_billing_rate_cents") {
            EXPECT_TRUE(member.value().is_null());
        } else {
            // Numbers in the record can be integers or doubles, productive_hours being a fraction
            // such as 1.5, so both kinds are brought to double before the comparison.
            EXPECT_EQ(member.value().is_double() ? member.value().as_double()
                                                 : member.value().to_number<double>(),
                      0)
                << member.key();
        }
    }
    for (const auto& value : record.at("indicators").as_array()) {
        const auto& indicator = value.as_object();
        // The cash flow is a sum of result and booked depreciation, not a quotient, so it has the
        // value 0 where the other indicators have none.
        if (indicator.at("key") == "cashflow") {
            EXPECT_EQ(indicator.at("value_cents"), 0);
            continue;
        }
        // The name of the value member depends on the value type: basis points for percentages,
        // days for the receivables, cents for money and the hourly rate. The loop tries each name
        // and checks the one that is there.
        for (const char* field : {"value_basis_points", "value_days", "value_cents"}) {
            if (indicator.contains(field)) {
                EXPECT_TRUE(indicator.at(field).is_null()) << field;
            }
        }
    }
    // Without equity accounts the equity is worked out as assets minus debt, and the note has to
    // tell the reader which basis was used.
    EXPECT_EQ(find_indicator(result, "equity_ratio").note,
              "Eigenkapitalbasis: rechnerisch aus Gesamtvermögen abzüglich Fremdkapital.");
}

// Follows four balances through to the ratios. There is no equity account here, so equity comes
// out as the remainder.
TEST(BusinessCalculations, DerivesLiquidityAndCapitalStructureFromTheBalances) {
    CalculationInputs inputs = inputs_for(2025);
    // Asset balances count as debit minus credit, liabilities as credit minus debit: 600000 −
    // 100000 = 500000 for the bank, 300000 − 62000 = 238000 for the receivables, 129000 − 10000 =
    // 119000 for the payables. The revenue account must not reach any of the sums.
    inputs.closing.accounts = {
        account("1200", "ASSET", 600000, 100000, 24),     // bank 5000.00
        account("1400", "ASSET", 300000, 62000, 22),      // receivables 2380.00
        account("1600", "LIABILITY", 10000, 129000, 31),  // trade payables 1190.00
        account("8400", "REVENUE", 0, 999999, 40),        // not a balance-sheet account
    };
    const BusinessCalculations result = compute_business_calculations(inputs);
    const CalculationComponents& c = result.components;
    EXPECT_EQ(c.current_assets_cents, 738000);
    // Total capital is set equal to the total assets, here 500000 + 238000, and serves as the
    // denominator of the capital ratios.
    EXPECT_EQ(c.total_capital_cents, 738000);
    EXPECT_EQ(c.fixed_assets_cents, 0);
    EXPECT_EQ(c.payment_funds_cents, 500000);
    EXPECT_EQ(c.receivables_cents, 238000);
    EXPECT_EQ(c.trade_payables_cents, 119000);
    EXPECT_EQ(c.debt_cents, 119000);
    // 738000 assets − 119000 debt = 619000.
    EXPECT_EQ(c.equity_cents, 619000);
    // Values are basis points: 500000 ÷ 119000 = 4.20168 gives 42017, and 619000 ÷ 738000 =
    // 0.83875 gives 8388. The second and third liquidity ratios agree because the current assets
    // consist of bank and receivables alone. With no fixed assets, asset_intensity is a true 0,
    // since they are its numerator, but asset_coverage_1 has no value, since they are its
    // denominator.
    const struct {
        const char* key;
        std::optional<std::int64_t> basis_points;
    } expected[] = {
        {"liquidity_1", 42017}, {"liquidity_2", 62017},
        {"liquidity_3", 62017}, {"debt_ratio", 1612},
        {"equity_ratio", 8388}, {"current_asset_intensity", 10000},
        {"asset_intensity", 0}, {"asset_coverage_1", std::nullopt},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(find_indicator(result, e.key).value, e.basis_points) << e.key;
    }
    // An indicator also carries the two amounts it was divided from, so that its value can be
    // retraced.
    EXPECT_EQ(find_indicator(result, "liquidity_2").numerator_cents, 738000);
    EXPECT_EQ(find_indicator(result, "liquidity_2").denominator_cents, 119000);
}

// The balances deliberately do not add up: assets minus debt would be 350000 − 181000 = 169000.
// The expected equity of 95000 therefore proves that equity accounts, once present, replace the
// remainder used in the test above.
TEST(BusinessCalculations, SplitsAssetsAndDebtAndTakesEquityFromItsAccounts) {
    CalculationInputs inputs = inputs_for(2025);
    // The result of the year is not yet on an equity account, so it is added on top of those
    // balances.
    inputs.closing.result_cents = 20000;
    inputs.closing.accounts = {
        account("0400", "ASSET", 300000, 0, 10),    // fixed
        account("0500", "ASSET", 0, 5000, 10),      // credit balance counts 0
        account("1000", "ASSET", 40000, 0, 24),     // cash: payment funds
        account("1576", "ASSET", 10000, 0),         // no group order: current
        account("1776", "LIABILITY", 0, 30000),     // short-term
        account("0630", "LIABILITY", 0, 150000),    // long-term loan account
        account("Darlehen", "LIABILITY", 0, 1000),  // code no number: long-term
        account("0800", "EQUITY", 0, 100000),
        account("0880", "EQUITY", 25000, 0),  // withdrawals lower equity, not clipped
    };
    const BusinessCalculations result = compute_business_calculations(inputs);
    const CalculationComponents& c = result.components;
    // The credit balance of 0500 is clipped for that account alone; netting it within the group
    // would give 295000.
    EXPECT_EQ(c.fixed_assets_cents, 300000);
    EXPECT_EQ(c.current_assets_cents, 50000);
    EXPECT_EQ(c.total_assets_cents, 350000);
    EXPECT_EQ(c.payment_funds_cents, 40000);
    // 150000 from 0630 plus 1000 from the account whose code is not a number. The 30000 on 1776
    // are short-term and join only in the total debt of 181000.
    EXPECT_EQ(c.long_term_debt_cents, 151000);
    EXPECT_EQ(c.debt_cents, 181000);
    // 100000 − 25000 withdrawals + 20000 result of the year. Asset and liability balances are
    // clipped at 0 one by one, whereas equity accounts keep their sign.
    EXPECT_EQ(c.equity_cents, 95000);
    EXPECT_EQ(find_indicator(result, "equity_ratio").note,
              "Eigenkapitalbasis: Eigenkapitalkonten zuzüglich Jahresergebnis.");
    EXPECT_EQ(find_indicator(result, "asset_coverage_2").numerator_cents, 95000 + 151000);
    // (95000 + 151000) ÷ 300000 = 0.82, that is 8200 basis points.
    EXPECT_EQ(find_indicator(result, "asset_coverage_2").value, 8200);
}

// Loan contracts and booked loan accounts can describe the same debt, so the larger of the two
// sums is taken and they are never added: 2000000 documented against 500000 booked gives 2000000,
// not 2500000. A loan of 100000 leaves the booked 500000 in place.
TEST(BusinessCalculations, CountsLoansSignedByTheYearEndAgainstBookedLongTermDebt) {
    // `documented` is the sum of the contracts that count, `long_term` the figure after the
    // comparison with the booked balance. A contract dated on the closing day or without a date
    // counts, one dated later does not, and one without an amount adds nothing to the others.
    const struct {
        const char* name;
        std::vector<LoanContractFigures> loans;
        std::int64_t documented;
        std::int64_t long_term;
    } cases[] = {
        {"dated after the year end", {{2000000, "2026-01-02"}}, 0, 500000},
        {"without contract date", {{2000000, ""}}, 2000000, 2000000},
        {"dated on the year end", {{2000000, "2025-12-31"}}, 2000000, 2000000},
        {"small loan", {{100000, "2025-06-01"}}, 100000, 500000},
        {"amount missing", {{std::nullopt, ""}, {300000, "2024-01-01"}}, 300000, 500000},
    };
    for (const auto& c : cases) {
        CalculationInputs inputs = inputs_for(2025);
        // The booked side is the same in each case, so differences in the outcome come from the
        // loans.
        inputs.closing.accounts = {account("0630", "LIABILITY", 0, 500000)};
        inputs.loans = c.loans;
        const CalculationComponents components = compute_business_calculations(inputs).components;
        EXPECT_EQ(components.documented_long_term_debt_cents, c.documented) << c.name;
        EXPECT_EQ(components.long_term_debt_cents, c.long_term) << c.name;
        // There is no short-term liability here, so the total debt has to equal the long-term
        // part.
        EXPECT_EQ(components.debt_cents, c.long_term) << c.name;
    }
}

// Traces the hourly rate: (personnel cost basis + overhead + profit component) × 60 ÷ productive
// minutes. The first half has a loss and no booked personnel costs, the second a profit and booked
// salaries above the captured wages.
TEST(BusinessCalculations, ValuesTimeEntriesAtHourlyWagesForTheBillingRate) {
    CalculationInputs inputs = inputs_for(2025);
    inputs.closing.result_cents = -10000;  // a loss adds no profit component
    inputs.closing.expense_cents = 30000;
    inputs.bwa = build_bwa_report({{4, "5000", "Material", "EXPENSE", 30000}}, 2025);
    // Id and hourly wage in cents. A missing wage and a negative one are both here because they
    // must behave alike: the time counts, the cost is 0.
    inputs.employees = {{"e1", 2000}, {"e2", std::nullopt}, {"e3", -500}};
    inputs.time_entries = {
        {"2025-03-01", 90, "e1"},           {"2024-12-31", 600, "e1"},  // other year
        {"20255-01-01", 600, "e1"},  // not the year followed by "-"
        {"2025-04-01", -30, "e1"},   // negative duration counts 0
        {"2025-04-02", std::nullopt, "e1"},
    };
    const CalculationComponents c = compute_business_calculations(inputs).components;
    // Just the first entry survives: the others have another year, a date that merely begins with
    // the same digits, a negative duration or none.
    EXPECT_EQ(c.productive_minutes, 90);
    // 90 minutes × 2000 ÷ 60 = 3000. With no personnel costs booked, this captured value becomes
    // the cost basis.
    EXPECT_EQ(c.captured_wage_costs_cents, 3000);
    EXPECT_EQ(c.personnel_cost_basis_cents, 3000);
    // The whole expense of 30000 is material, so nothing remains as overhead.
    EXPECT_EQ(c.operating_overhead_cents, 0);
    EXPECT_EQ(c.hourly_profit_component_cents, 0);
    // 3000 × 60 ÷ 90 = 2000, the plain wage, since neither overhead nor profit is added.
    EXPECT_EQ(c.hourly_billing_rate_cents, 2000);
    EXPECT_EQ(c.productive_hours_hundredths, 150);

    // Minutes of unknown employees and employees without wage count as time but cost nothing;
    // the booked personnel costs win when they are higher, and the overhead is what the expense
    // leaves after personnel and material.
    inputs.time_entries = {{"2025-01-10", 100, "e1"},
                           {"2025-01-11", 20, "e2"},
                           {"2025-01-12", 10, "e3"},
                           {"2025-01-13", 1, "unbekannt"}};
    // Unlike the loss above, a profit enters the rate in full.
    inputs.closing.result_cents = 12345;
    inputs.closing.expense_cents = 100000;
    inputs.bwa = build_bwa_report({{4, "5000", "Material", "EXPENSE", 30000},
                                   {4, "4120", "Gehalt Angestellte", "EXPENSE", 50000}},
                                  2025);
    const CalculationComponents d = compute_business_calculations(inputs).components;
    // 100 + 20 + 10 + 1 minutes. The unknown employee and the two without a usable wage stay in
    // the divisor and so lower the hourly rate.
    EXPECT_EQ(d.productive_minutes, 131);
    // Had the wage of -500 been applied to the 10 minutes of e3, the sum would be about 83 cents
    // lower.
    EXPECT_EQ(d.captured_wage_costs_cents, 3333);  // 100 × 2000 ÷ 60 = 3333.33
    EXPECT_EQ(d.personnel_cost_basis_cents, 50000);
    // 100000 expense − 50000 personnel − 30000 material.
    EXPECT_EQ(d.operating_overhead_cents, 20000);
    EXPECT_EQ(d.hourly_profit_component_cents, 12345);
    // The amount divided is 50000 + 20000 + 12345 = 82345.
    EXPECT_EQ(d.hourly_billing_rate_cents, 37715);  // 82345 × 60 ÷ 131 = 37715.27
    EXPECT_EQ(d.productive_hours_hundredths, 218);  // 2.1833 h
}

// The plan of the year is summed; the cash flow adds only what is booked, and says in its note
// when planned depreciation is not booked yet.
TEST(BusinessCalculations, AddsTheBookedDepreciationOfTheYearToTheCashFlow) {
    CalculationInputs inputs = inputs_for(2025);
    inputs.closing.result_cents = 100000;
    // This is the one acquisition spread over several years; 100000 over 3 years is 33333.33 a
    // year, and the ten months from March to December make 27777.78, rounded to 27778.
    AcquisitionFigures linear{true, 100000, "2025-03-15", false, "linear", 3, 3333};
    AcquisitionFigures immediate{true, 70000, "2025-08-01", true, "", std::nullopt, std::nullopt};
    // Differs from `immediate` in its first flag, which takes it out of the plan although it falls
    // in the year.
    AcquisitionFigures disabled{false, 90000, "2025-01-01", true, "", std::nullopt, std::nullopt};
    // A rate of 0 means there is nothing to depreciate and is passed over quietly, in contrast to
    // the broken records at the end of this test, which throw.
    AcquisitionFigures no_rate{true, 90000, "2025-01-01", false, "linear", 3, 0};
    // Written off in full in the year of purchase, 2024, so nothing is left of it for 2025.
    AcquisitionFigures earlier_year{true, 50000,        "2024-05-01", true,
                                    "",   std::nullopt, std::nullopt};
    inputs.acquisitions = {linear, immediate, disabled, no_rate, earlier_year};
    // One pool spread over three years and one without instalments. Just the 2025 instalment of
    // 20000 belongs in the sum; the empty plan must do no harm.
    inputs.gwg_pool_plans = {{{2024, 20000}, {2025, 20000}, {2026, 20000}}, {}};
    const BusinessCalculations result = compute_business_calculations(inputs);
    EXPECT_EQ(result.components.planned_depreciation_cents, 27778 + 70000 + 20000);
    // The plan comes to 117778, but nothing is booked yet, so the cash flow is the bare result of
    // the year.
    EXPECT_EQ(result.components.cash_flow_cents, 100000);
    const Indicator& unbooked = find_indicator(result, "cashflow");
    EXPECT_EQ(unbooked.value, 100000);
    EXPECT_EQ(unbooked.denominator_cents, 0);
    EXPECT_TRUE(unbooked.note.find("noch nicht vollständig gebucht") != std::string::npos);

    // The plan of 117778 is the threshold for the note: 50000 booked lies below it and names the
    // gap, the exact amount and the higher 120000 do not. The cash flow adds whatever is booked,
    // even beyond the plan.
    const struct {
        std::int64_t booked;
        std::int64_t cash_flow;
        bool names_the_gap;
    } cases[] = {{50000, 150000, true}, {117778, 217778, false}, {120000, 220000, false}};
    for (const auto& c : cases) {
        inputs.booked_depreciation_cents = c.booked;
        const BusinessCalculations booked = compute_business_calculations(inputs);
        EXPECT_EQ(booked.components.booked_depreciation_cents, c.booked);
        EXPECT_EQ(booked.components.cash_flow_cents, c.cash_flow);
        const Indicator& cashflow = find_indicator(booked, "cashflow");
        EXPECT_EQ(cashflow.value, c.cash_flow);
        EXPECT_EQ(cashflow.numerator_cents, 100000);
        // The cash flow is no quotient; its numerator field holds the result and its denominator
        // field the booked depreciation, the two amounts being summed.
        EXPECT_EQ(cashflow.denominator_cents, c.booked);
        EXPECT_EQ(cashflow.note.find("noch nicht vollständig gebucht") != std::string::npos,
                  c.names_the_gap)
            << c.booked;
    }
    // Nothing planned and nothing booked: the note of before.
    CalculationInputs empty = inputs_for(2025);
    EXPECT_EQ(find_indicator(compute_business_calculations(empty), "cashflow").note,
              "Vereinfachter Cashflow auf Basis des vorläufigen Jahresergebnisses und der "
              "geplanten AfA.");
    // `inputs` still carries the 120000 of the last case and would take it into the checks below.
    inputs.booked_depreciation_cents = 0;

    // Stored data without a valid plan is a fault of the data, not a user's mistake.
    for (const AcquisitionFigures& broken :
         {AcquisitionFigures{true, 100000, "kaputt", false, "linear", 3, 3333},
          AcquisitionFigures{true, 0, "2025-01-01", false, "linear", 3, 3333},
          AcquisitionFigures{true, 100000, "2025-01-01", false, "unbekannt", 3, 3333}}) {
        // Replaces the whole list, so the one broken record is the sole acquisition that can cause
        // the exception.
        inputs.acquisitions = {broken};
        // The handler for AccountingError stands first so that a user error cannot slip into the
        // std::runtime_error handler below, which is the expected outcome and stays empty.
        try {
            (void)compute_business_calculations(inputs);
            ADD_FAILURE() << "accepted " << broken.acquisition_date;
        } catch (const AccountingError&) {
            ADD_FAILURE() << "reported as a user error";
        } catch (const std::runtime_error&) {
        }
    }
}

// Uses negative rows to show which totals are clipped. The stock change of -350000 would push the
// performance to -50000 and the wage row would give -1000; both become 0, while the revenue of
// 300000 is untouched by the stock change.
TEST(BusinessCalculations, TakesRevenueAndCostsFromTheBwaTotals) {
    CalculationInputs inputs = inputs_for(2025);
    inputs.closing.result_cents = 30000;
    inputs.closing.accounts = {account("1400", "ASSET", 100000, 0, 22)};
    inputs.bwa = build_bwa_report({{1, "8400", "Erlöse", "REVENUE", 300000},
                                   {2, "8960", "Bestandsveränderungen", "REVENUE", -350000},
                                   {3, "2100", "Zinsen für Darlehen", "EXPENSE", 5000},
                                   {3, "4120", "Lohnkosten", "EXPENSE", -1000}},
                                  2025);
    const BusinessCalculations result = compute_business_calculations(inputs);
    const CalculationComponents& c = result.components;
    EXPECT_EQ(c.operating_revenue_cents, 300000);
    EXPECT_EQ(c.business_performance_cents, 0);  // clipped at 0
    EXPECT_EQ(c.interest_expense_cents, 5000);
    EXPECT_EQ(c.personnel_costs_cents, 0);
    // 100000 × 3600 ÷ 300000 = 1200 tenths, that is 120.0 days.
    EXPECT_EQ(find_indicator(result, "receivables_days").value, 1200);
    EXPECT_EQ(find_indicator(result, "return_on_sales").value, 1000);
    // (30000 result + 5000 interest) ÷ 100000 total capital = 35 %. Leaving out the interest would
    // give 3000.
    EXPECT_EQ(find_indicator(result, "return_on_total_capital").value, 3500);
    // The clipped performance of 0 is the denominator here, so there is no ratio, rather than one
    // of 0.
    EXPECT_EQ(find_indicator(result, "wage_intensity").value, std::nullopt);

    // Without revenue the same receivables have nothing to be divided by.
    inputs.bwa = build_bwa_report({}, 2025);
    EXPECT_EQ(find_indicator(compute_business_calculations(inputs), "receivables_days").value,
              std::nullopt);
}

// Readers of the record may rely on names, order and number formats, so this test fixes them in
// the written form. A new member has to be added here at its exact place.
TEST(BusinessCalculations, WritesTheRecordInItsOrder) {
    CalculationInputs inputs = inputs_for(2025);
    inputs.closing.accounts = {account("1400", "ASSET", 100000, 0, 22)};
    inputs.bwa = build_bwa_report({{1, "8400", "Erlöse", "REVENUE", 300000}}, 2025);
    inputs.employees = {{"e1", 2000}};
    inputs.time_entries = {{"2025-03-01", 90, "e1"}};
    const boost::json::object record =
        business_calculations_to_json(compute_business_calculations(inputs));

    // boost::json::object iterates in the order of insertion, so the collected keys show the order
    // in which the members were written.
    std::vector<std::string> keys;
    for (const auto& member : record) keys.emplace_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"year", "as_of_date", "document_status", "indicators",
                                              "components"}));
    EXPECT_EQ(record.at("as_of_date"), "2025-12-31");
    EXPECT_EQ(record.at("document_status"), "preliminary");

    std::vector<std::string> indicator_keys;
    for (const auto& value : record.at("indicators").as_array()) {
        indicator_keys.emplace_back(value.at("key").as_string());
    }
    EXPECT_EQ(
        indicator_keys,
        (std::vector<std::string>{
            "asset_intensity", "current_asset_intensity", "equity_ratio", "debt_ratio",
            "asset_coverage_1", "asset_coverage_2", "cashflow", "liquidity_1", "liquidity_2",
            "liquidity_3", "return_on_equity", "return_on_total_capital", "return_on_sales",
            "wage_intensity", "material_intensity", "receivables_days", "hourly_billing_rate"}));

    const auto& indicators = record.at("indicators").as_array();
    // Compares the whole text of one indicator, number format included: the 1200 tenths held
    // internally appear as 120.0. Index 15 follows from the key list checked above.
    EXPECT_EQ(write_json(indicators[15]),
              R"({"key": "receivables_days", "label": "Forderungslaufzeit", )"
              R"("formula": "Forderungen / Umsatzerlöse × 360", "value_type": "days", )"
              R"("value_days": 120.0, "numerator_cents": 100000, "denominator_cents": 300000, )"
              R"("note": "Verwendet den Forderungsbestand zum Bilanzstichtag; unterjährige )"
              R"(Schwankungen sind nicht berücksichtigt.", )"
              R"("answer_template": "Die rechnerische Forderungslaufzeit beträgt {value}."})");
    // The hourly rate has three cost parts and a divisor, so it lists these four members in place
    // of numerator_cents and denominator_cents.
    std::vector<std::string> hourly_members;
    for (const auto& member : indicators[16].as_object()) hourly_members.emplace_back(member.key());
    EXPECT_EQ(hourly_members,
              (std::vector<std::string>{"key", "label", "formula", "value_type", "value_cents",
                                        "personnel_cost_basis_cents", "operating_overhead_cents",
                                        "profit_component_cents", "productive_minutes", "note",
                                        "answer_template"}));
    EXPECT_EQ(indicators[16].at("value_type"), "hourly_rate");
    EXPECT_EQ(indicators[0].at("value_type"), "percent");
    EXPECT_EQ(indicators[6].at("value_type"), "money");

    std::vector<std::string> components;
    for (const auto& member : record.at("components").as_object()) {
        components.emplace_back(member.key());
    }
    // Size, both ends and two positions near the end are checked instead of all 25 names; a member
    // inserted or dropped in front of productive_hours shifts the indexes and is noticed.
    EXPECT_EQ(components.size(), 25u);
    EXPECT_EQ(components.front(), "fixed_assets_cents");
    EXPECT_EQ(components[22], "productive_hours");
    EXPECT_EQ(components[23], "hourly_billing_rate_cents");
    EXPECT_EQ(components.back(), "booked_depreciation_cents");
    // 90 minutes are 150 hundredths of an hour and are written as the number 1.5.
    EXPECT_EQ(write_json(record.at("components").at("productive_hours")), "1.5");
}

// Compares the German texts word for word against a year without any bookings. That choice matters
// for two notes: equity_ratio and cashflow change theirs with the data, and the table holds the
// variants for no equity accounts and for nothing planned or booked. {value} is expected as it
// stands, since the record carries the template unfilled.
TEST(BusinessCalculations, SendsTheTextsOfEveryIndicatorInItsOrder) {
    const struct {
        const char* key;
        const char* label;
        const char* formula;
        const char* value_type;
        const char* note;
        const char* answer_template;
    } expected[] = {
        {"asset_intensity", "Anlagenintensität", "Anlagevermögen / Gesamtvermögen × 100", "percent",
         "Anteil des langfristig gebundenen Vermögens am Gesamtvermögen.",
         "Das Gesamtvermögen besteht zu {value} aus Anlagevermögen."},
        {"current_asset_intensity", "Umlaufintensität", "Umlaufvermögen / Gesamtkapital × 100",
         "percent", "Gesamtkapital wird in der Auswertung mit der Bilanzsumme angesetzt.",
         "Das Gesamtvermögen besteht zu {value} aus Umlaufvermögen."},
        {"equity_ratio", "Eigenkapitalquote", "Eigenkapital / Gesamtkapital × 100", "percent",
         "Eigenkapitalbasis: rechnerisch aus Gesamtvermögen abzüglich Fremdkapital.",
         "Das Gesamtkapital ist zu {value} durch Eigenkapital finanziert."},
        {"debt_ratio", "Fremdkapitalquote", "Fremdkapital / Gesamtkapital × 100", "percent",
         "Bezieht kurzfristige Verbindlichkeiten und hinterlegte langfristige Darlehen ein.",
         "Das Gesamtkapital ist zu {value} durch Fremdkapital finanziert."},
        {"asset_coverage_1", "Anlagendeckung I", "Eigenkapital / Anlagevermögen × 100", "percent",
         "Zeigt den rechnerischen Eigenkapitalanteil an der Finanzierung des Anlagevermögens.",
         "Das Anlagevermögen ist zu {value} durch Eigenkapital gedeckt."},
        {"asset_coverage_2", "Anlagendeckung II",
         "(Eigenkapital + langfristiges Fremdkapital) / Anlagevermögen × 100", "percent",
         "Langfristiges Fremdkapital wird aus Darlehenskonten oder dem dokumentierten "
         "Darlehensvolumen abgeleitet.",
         "Das Anlagevermögen ist zu {value} durch langfristiges Kapital gedeckt."},
        {"cashflow", "Cashflow", "Jahresüberschuss + Abschreibungen", "money",
         "Vereinfachter Cashflow auf Basis des vorläufigen Jahresergebnisses und der geplanten "
         "AfA.",
         "Der vereinfachte Cashflow des Geschäftsjahres beträgt {value}."},
        {"liquidity_1", "Liquidität 1. Grades",
         "Zahlungsmittel / offene Lieferverbindlichkeiten × 100", "percent",
         "Zahlungsmittel sind Bank und Kasse; Darlehen und Ratenkäufe bleiben im Nenner "
         "unberücksichtigt.",
         "Die offenen Lieferverbindlichkeiten sind zu {value} durch Zahlungsmittel gedeckt."},
        {"liquidity_2", "Liquidität 2. Grades",
         "(Zahlungsmittel + Forderungen) / offene Lieferverbindlichkeiten × 100", "percent",
         "Bezieht Zahlungsmittel sowie offene Kundenforderungen ein; Darlehen und Ratenkäufe "
         "bleiben im Nenner unberücksichtigt.",
         "Die offenen Lieferverbindlichkeiten sind zu {value} durch Zahlungsmittel und Forderungen "
         "gedeckt."},
        {"liquidity_3", "Liquidität 3. Grades",
         "Umlaufvermögen / offene Lieferverbindlichkeiten × 100", "percent",
         "Stellt das gesamte Umlaufvermögen den offenen Lieferverbindlichkeiten gegenüber.",
         "Die offenen Lieferverbindlichkeiten sind zu {value} durch Umlaufvermögen gedeckt."},
        {"return_on_equity", "Eigenkapitalrentabilität", "Gewinn / Eigenkapital × 100", "percent",
         "Verwendet den vorläufigen Jahresüberschuss und das rechnerische Eigenkapital.",
         "Das eingesetzte Eigenkapital verzinst sich rechnerisch mit {value}."},
        {"return_on_total_capital", "Gesamtkapitalrentabilität",
         "(Gewinn + Zinsen) / Gesamtkapital × 100", "percent",
         "Die Fremdkapitalzinsen werden dem vorläufigen Jahresüberschuss hinzugerechnet.",
         "Das gesamte eingesetzte Kapital verzinst sich rechnerisch mit {value}."},
        {"return_on_sales", "Umsatzrentabilität", "Gewinn / Umsatzerlöse × 100", "percent",
         "Zeigt den Anteil des vorläufigen Jahresüberschusses an den Umsatzerlösen.",
         "Die Umsatzrentabilität beträgt {value}; dieser Anteil des Umsatzes verbleibt als "
         "Gewinn."},
        {"wage_intensity", "Lohnintensität", "Personalkosten / Betriebsleistung × 100", "percent",
         "Betriebsleistung umfasst Umsatzerlöse, Bestandsveränderungen und aktivierte "
         "Eigenleistungen.",
         "Die Personalkosten entsprechen {value} der Betriebsleistung."},
        {"material_intensity", "Materialintensität", "Materialaufwand / Betriebsleistung × 100",
         "percent",
         "Betriebsleistung umfasst Umsatzerlöse, Bestandsveränderungen und aktivierte "
         "Eigenleistungen.",
         "Der Materialaufwand entspricht {value} der Betriebsleistung."},
        {"receivables_days", "Forderungslaufzeit", "Forderungen / Umsatzerlöse × 360", "days",
         "Verwendet den Forderungsbestand zum Bilanzstichtag; unterjährige Schwankungen sind nicht "
         "berücksichtigt.",
         "Die rechnerische Forderungslaufzeit beträgt {value}."},
        {"hourly_billing_rate", "Stundenverrechnungssatz",
         "(Personalkosten + Gemeinkosten + Ergebnisanteil) / produktive Stunden", "hourly_rate",
         "Die Personalkostenbasis ist der höhere Wert aus gebuchten Personalkosten und den mit "
         "Stundenlohn bewerteten Zeitbuchungen. Materialaufwand wird gesondert kalkuliert.",
         "Der rechnerische Stundenverrechnungssatz beträgt {value}."},
    };
    const boost::json::object record =
        business_calculations_to_json(compute_business_calculations(inputs_for(2025)));
    const boost::json::array& indicators = record.at("indicators").as_array();
    // Has to stop the test on a mismatch, because the loop uses the same index for both lists and
    // would otherwise read past the end of `expected`.
    ASSERT_EQ(indicators.size(), std::size(expected));
    for (std::size_t i = 0; i < indicators.size(); ++i) {
        const boost::json::object& indicator = indicators[i].as_object();
        const auto& e = expected[i];
        // A wrong key is reported by position, since the key itself is in doubt; the checks after
        // it name the expected key.
        EXPECT_EQ(indicator.at("key"), e.key) << i;
        EXPECT_EQ(indicator.at("label"), e.label) << e.key;
        EXPECT_EQ(indicator.at("formula"), e.formula) << e.key;
        EXPECT_EQ(indicator.at("value_type"), e.value_type) << e.key;
        EXPECT_EQ(indicator.at("note"), e.note) << e.key;
        EXPECT_EQ(indicator.at("answer_template"), e.answer_template) << e.key;
    }
}

}  // namespace
}  // namespace kontavia
