/*
 * Pins the depreciation arithmetic to the cent. An input of total, acquisition date, method,
 * useful life, rate and write-off flag goes into build_depreciation_preview, and the resulting
 * yearly rows are compared one by one or as JSON text. The GWG pool has its own builder but yields
 * the same preview type, so both share the row comparison and the JSON conversion. Rates are in
 * basis points, where 10000 is 100 %, and money is in whole cents. The tests share no state.
 */
#include <gtest/gtest.h>

#include <limits>

#include "kontavia/assets/depreciation.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"

namespace kontavia {
namespace {

using M = DepreciationMethod;

// book_value is what remains at the end of the year. switched marks just the year of the change to
// straight-line, not the linear years after it.
struct ExpectedRow {
    int year;
    M method;
    int months;
    std::int64_t amount;
    std::int64_t book_value;
    bool switched;
};

// Rows stand for calendar years, so a life that does not begin in January has one row more than it
// has years.
struct ScheduleCase {
    const char* name;
    DepreciationInput input;
    int first_year_months;
    std::optional<int> switch_year;
    std::int64_t residual;
    std::vector<ExpectedRow> rows;
};

// A failed ASSERT leaves this helper but not the calling test. It has to precede the loop, which
// indexes preview.rows by the expected length.
void expect_rows(const DepreciationPreview& preview, const std::vector<ExpectedRow>& expected) {
    ASSERT_EQ(preview.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].year);
        const DepreciationRow& row = preview.rows[i];
        EXPECT_EQ(row.year, expected[i].year);
        EXPECT_EQ(row.method, expected[i].method);
        EXPECT_EQ(row.months, expected[i].months);
        EXPECT_EQ(row.depreciation_cents, expected[i].amount);
        EXPECT_EQ(row.remaining_book_value_cents, expected[i].book_value);
        EXPECT_EQ(row.switched_to_linear, expected[i].switched);
    }
}

const M L = M::linear;
const M D = M::degressive;

// The month of acquisition counts in full: 15 March gives ten months in 2025 and leaves two for
// 2028. Straight-line amounts come from months, not from the rounded rate: 100000 × 10 / 36 is
// 27778, while 33.33 % would give 27775. The last year stops at the memorial value of 100 cents,
// so 5556 left becomes 5456 written off.
TEST(AssetsDepreciation, SchedulesRowByRow) {
    // Declining balance takes the rate of the remaining value until straight-line over the months
    // left gives at least as much. In the second case 2033 begins with 7000 and 30 months: 30 % is
    // 2100, but (7000 − 100) × 12 / 30 is 2760, so it switches. Half a cent rounds up: 30 % of
    // 29155 is 8746.5 and becomes 8747.
    const std::vector<ScheduleCase> cases = {
        {"straight-line from mid-March over three years",
         {100000, {2025, 3, 15}, "linear", 3, 3333},
         10,
         std::nullopt,
         100,
         {{2025, L, 10, 27778, 72222, false},
          {2026, L, 12, 33333, 38889, false},
          {2027, L, 12, 33333, 5556, false},
          {2028, L, 2, 5456, 100, false}}},
        {"declining balance over ten years switching in 2033",
         {100000, {2025, 7, 1}, "degressive", 10, 3000},
         6,
         2033,
         100,
         {{2025, D, 6, 15000, 85000, false},
          {2026, D, 12, 25500, 59500, false},
          {2027, D, 12, 17850, 41650, false},
          {2028, D, 12, 12495, 29155, false},
          {2029, D, 12, 8747, 20408, false},
          {2030, D, 12, 6122, 14286, false},
          {2031, D, 12, 4286, 10000, false},
          {2032, D, 12, 3000, 7000, false},
          {2033, L, 12, 2760, 4240, true},
          {2034, L, 12, 2760, 1480, false},
          {2035, L, 6, 1380, 100, false}}},
        {"declining balance from September switching in 2028",
         {500000, {2025, 9, 20}, "degressive", 5, 3000},
         4,
         2028,
         100,
         {{2025, D, 4, 50000, 450000, false},
          {2026, D, 12, 135000, 315000, false},
          {2027, D, 12, 94500, 220500, false},
          {2028, L, 12, 82650, 137850, true},
          {2029, L, 12, 82650, 55200, false},
          {2030, L, 8, 55100, 100, false}}},
        {"199 cents stop at the memorial value",
         {199, {2025, 3, 1}, "linear", 3, 3333},
         10,
         std::nullopt,
         100,
         {{2025, L, 10, 55, 144, false},
          {2026, L, 12, 44, 100, false},
          {2027, L, 12, 0, 100, false},
          {2028, L, 2, 0, 100, false}}},
        {"100 cents are all memorial value",
         {100, {2025, 5, 2}, "degressive", 2, 3000},
         8,
         std::nullopt,
         100,
         {{2025, D, 8, 0, 100, false}, {2026, D, 12, 0, 100, false}, {2027, D, 4, 0, 100, false}}},
        {"below the memorial value the residual is the total",
         {40, {2025, 1, 1}, "linear", 2, 5000},
         12,
         std::nullopt,
         40,
         {{2025, L, 12, 0, 40, false}, {2026, L, 12, 0, 40, false}}},
        {"January acquisition: the memorial value comes off the last year",
         {120000, {2025, 1, 31}, "linear", 3, 3333},
         12,
         std::nullopt,
         100,
         {{2025, L, 12, 40000, 80000, false},
          {2026, L, 12, 40000, 40000, false},
          {2027, L, 12, 39900, 100, false}}},
        {"December acquisition: one month first, eleven last",
         {120000, {2025, 12, 31}, "linear", 2, 5000},
         1,
         std::nullopt,
         100,
         {{2025, L, 1, 5000, 115000, false},
          {2026, L, 12, 60000, 55000, false},
          {2027, L, 11, 54900, 100, false}}},
        {"one-year declining life in January",
         {50000, {2026, 1, 1}, "degressive", 1, 3000},
         12,
         std::nullopt,
         100,
         {{2026, D, 12, 49900, 100, false}}},
        // In 2026 both candidates are 300: 1000 × 30 % and (1000 − 100) × 12 / 36.
        {"equal candidates switch",
         {1428, {2025, 1, 1}, "degressive", 4, 3000},
         12,
         2026,
         100,
         {{2025, D, 12, 428, 1000, false},
          {2026, L, 12, 300, 700, true},
          {2027, L, 12, 300, 400, false},
          {2028, L, 12, 300, 100, false}}},
    };
    // The small totals show the lower bound: of 199 cents, 2026 would take 66 but may take just
    // 44, and later years stay in the schedule with 0. The one-year case takes all 49900 in its
    // final year, not 30 %, and reports no switch.
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DepreciationPreview preview = build_depreciation_preview(c.input);
        EXPECT_EQ(preview.first_year_months, c.first_year_months);
        EXPECT_EQ(preview.switch_year, c.switch_year);
        EXPECT_EQ(preview.residual_value_cents, c.residual);
        expect_rows(preview, c.rows);
    }
}

TEST(AssetsDepreciation, RecordMembersInOrder) {
    const boost::json::object record = depreciation_preview_to_json(
        build_depreciation_preview({100000, {2025, 7, 1}, "degressive", 10, 3000}));
    std::vector<std::string> keys;
    // boost::json::object iterates in insertion order, so this pins the order of the members in
    // the output.
    for (const auto& member : record) keys.emplace_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"method", "method_label", "total_costs_cents",
                                              "useful_life_years", "rate_basis_points",
                                              "first_year_months", "switch_year",
                                              "residual_value_cents", "rows"}));
    EXPECT_EQ(record.at("method_label"), "Degressiv mit Wechselprüfung");
    EXPECT_EQ(record.at("switch_year"), 2033);
    // Index 8 is 2033, the year of the switch. Its row names the method used that year, while the
    // record keeps the declining method as a whole.
    EXPECT_EQ(write_json(record.at("rows").as_array().at(8)),
              R"({"year": 2033, "method": "linear", "method_label": "Linear", "months": 12, )"
              R"("depreciation_cents": 2760, "remaining_book_value_cents": 4240, )"
              R"("switched_to_linear": true})");
}

TEST(AssetsDepreciation, ImmediateWriteOffTakesEverythingInTheAcquisitionYear) {
    // Method, life and rate are ignored, even when they would be refused.
    const DepreciationPreview preview =
        build_depreciation_preview({80000, {2025, 12, 31}, "unbekannt", std::nullopt, 0, true});
    // A purchase on 31 December still counts twelve months. No memorial value is kept, and the
    // rate becomes 10000 although 0 was passed in.
    EXPECT_EQ(write_json(depreciation_preview_to_json(preview)),
              R"({"method": "gwg", "method_label": "GWG-Sofortabschreibung", )"
              R"("total_costs_cents": 80000, "useful_life_years": null, )"
              R"("rate_basis_points": 10000, "first_year_months": 12, "switch_year": null, )"
              R"("residual_value_cents": 0, "rows": [{"year": 2025, "method": "gwg", )"
              R"("method_label": "GWG 100 %", "months": 12, "depreciation_cents": 80000, )"
              R"("remaining_book_value_cents": 0, "switched_to_linear": false}]})");
}

TEST(AssetsDepreciation, HugeTotalsDoNotOverflow) {
    // total × rate × months is far beyond 64 bits here.
    constexpr std::int64_t total = std::numeric_limits<std::int64_t>::max() / 2;
    const DepreciationPreview preview =
        build_depreciation_preview({total, {2025, 7, 1}, "degressive", 10, 3000});
    // Six months at 30 %: 15 % of 4611686018427387903 is 691752902764108185.45.
    EXPECT_EQ(preview.rows.front().depreciation_cents, 691752902764108185);
    EXPECT_EQ(preview.rows.back().remaining_book_value_cents, MEMORIAL_VALUE_CENTS);
    // The rounded yearly amounts have to add up exactly to the total less the memorial value, so
    // no cent is lost or written off twice.
    std::int64_t sum = 0;
    for (const DepreciationRow& row : preview.rows) sum += row.depreciation_cents;
    EXPECT_EQ(sum, total - MEMORIAL_VALUE_CENTS);
}

// Several inputs break more than one rule, and the message shows which check comes first: total,
// method, life, rate. The total is checked even for an immediate write-off, the method name is
// case-sensitive, and a missing life or rate is refused like 0.
TEST(AssetsDepreciation, InputChecksInOrder) {
    const struct {
        DepreciationInput input;
        const char* message;
    } cases[] = {
        {{0, {2025, 1, 1}, "unbekannt", 0, 0, true},
         "Die Anschaffungskosten müssen größer als 0 sein."},
        {{-5, {2025, 1, 1}, "linear", 3, 3333}, "Die Anschaffungskosten müssen größer als 0 sein."},
        {{100, {2025, 1, 1}, "Linear", 0, 0}, "Die Abschreibungsmethode ist ungültig."},
        {{100, {2025, 1, 1}, "linear", std::nullopt, 0},
         "Die Nutzungsdauer muss größer als 0 sein."},
        {{100, {2025, 1, 1}, "degressive", -1, 3000}, "Die Nutzungsdauer muss größer als 0 sein."},
        {{100, {2025, 1, 1}, "linear", 3, 0}, "Der Abschreibungssatz muss größer als 0 sein."},
        {{100, {2025, 1, 1}, "linear", 3, std::nullopt},
         "Der Abschreibungssatz muss größer als 0 sein."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The text is compared too, which EXPECT_THROW alone would not do. Without ADD_FAILURE an
        // accepted input would pass unnoticed.
        try {
            build_depreciation_preview(c.input);
            ADD_FAILURE() << "no error";
        } catch (const AccountingError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// The declining rate is three times the already rounded linear rate, capped at 3000: 15 years give
// 667 and thus 2001, not 2000. The linear rate does not fall below 1, although 10000 / 20001 would
// round to 0.
TEST(AssetsDepreciation, RatesFromUsefulLife) {
    const struct {
        int years;
        int linear;
        int degressive;
    } cases[] = {{1, 10000, 3000},
                 {3, 3333, 3000},
                 {6, 1667, 3000},
                 {10, 1000, 3000},
                 {11, 909, 2727},
                 {15, 667, 2001},
                 {20, 500, 1500},
                 {16, 625, 1875},
                 // 10000 / 32 = 312.5 and 10000 / 160 = 62.5 round to the even neighbour.
                 {32, 312, 936},
                 {160, 62, 186},
                 {20001, 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.years);
        EXPECT_EQ(linear_rate_basis_points(c.years), c.linear);
        EXPECT_EQ(degressive_rate_basis_points(c.years), c.degressive);
    }
    EXPECT_THROW(linear_rate_basis_points(0), AccountingError);
}

// Both ends of the window belong to it. 30 February lies between them as text but is no date, and
// like an empty string it yields false instead of an error.
TEST(AssetsDepreciation, DegressiveWindow) {
    const struct {
        bool movable;
        const char* date;
        bool allowed;
    } cases[] = {{true, "2025-06-30", false},
                 {true, "2025-07-01", true},
                 {true, "2027-12-31", true},
                 {true, "2028-01-01", false},
                 {false, "2026-01-01", false},
                 {true, "2026-02-30", false},
                 {true, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(degressive_allowed(c.movable, c.date), c.allowed);
    }
}

TEST(AssetsGwgPoolPreview, SpreadsTheTotalOverFiveYears) {
    // A fifth of 100003 is 20000.6, so four years take 20001 and the fifth takes the remaining
    // 19999. The builder receives just a year, each row counts twelve months, and the value runs
    // down to 0 without a memorial value.
    const DepreciationPreview preview = build_gwg_pool_preview(100003, 2025);
    expect_rows(preview, {{2025, M::pool, 12, 20001, 80002, false},
                          {2026, M::pool, 12, 20001, 60001, false},
                          {2027, M::pool, 12, 20001, 40000, false},
                          {2028, M::pool, 12, 20001, 19999, false},
                          {2029, M::pool, 12, 19999, 0, false}});
    const boost::json::object record = depreciation_preview_to_json(preview);
    EXPECT_EQ(record.at("method"), "pool");
    EXPECT_EQ(record.at("method_label"), "GWG-Sammelposten");
    EXPECT_EQ(record.at("useful_life_years"), 5);
    EXPECT_EQ(record.at("rate_basis_points"), 2000);
    EXPECT_EQ(record.at("residual_value_cents"), 0);
    EXPECT_EQ(record.at("rows").as_array().at(0).at("method_label"), "Sammelposten 20 %");

    // Three cents: an annual amount of 1 (0.6 rounded up); the fifth year takes no more than is
    // left.
    expect_rows(build_gwg_pool_preview(3, 2030), {{2030, M::pool, 12, 1, 2, false},
                                                  {2031, M::pool, 12, 1, 1, false},
                                                  {2032, M::pool, 12, 1, 0, false},
                                                  {2033, M::pool, 12, 0, 0, false},
                                                  {2034, M::pool, 12, 0, 0, false}});
    EXPECT_THROW(build_gwg_pool_preview(0, 2025), AccountingError);
}

}  // namespace
}  // namespace kontavia
