/*
 * Turns the costs of an asset or a pool into yearly rows whose amounts add up to the costs less
 * the residual value. build_depreciation_preview validates its input, then either writes
 * everything off in one row or lets schedule walk through the calendar segments, carrying the book
 * value and the months left from row to row. Pools use a simpler fixed loop in
 * build_gwg_pool_preview. In both loops the final row absorbs the rounding differences. The caller
 * supplies the yearly rate, and depreciation_preview_to_json renders the result of either builder.
 */
#include "kontavia/assets/depreciation.h"

#include <algorithm>

#include "kontavia/core/errors.h"

namespace kontavia {

namespace {

using Wide = __int128;

constexpr int MONTHS_PER_YEAR = 12;
constexpr int LAST_MONTH = 12;
// Months × basis points of a full year: the denominator of a monthly share of a yearly rate.
constexpr Wide RATE_MONTH_DENOMINATOR = Wide{MONTHS_PER_YEAR} * FULL_RATE_BASIS_POINTS;

constexpr std::string_view METHOD_LINEAR = "linear";
constexpr std::string_view METHOD_DEGRESSIVE = "degressive";

// One calendar year of a schedule with the months, 1 to 12, that fall into it.
struct Segment {
    int year;
    int months;
};

// n / d for n ≥ 0, d > 0, halves rounded up.
Wide round_ratio(Wide numerator, Wide denominator) {
    // 1000000 / 36 gives 27777 remainder 28, and 56 ≥ 36 rounds it up to 27778.
    const Wide quotient = numerator / denominator;
    const Wide remainder = numerator % denominator;
    return 2 * remainder >= denominator ? quotient + 1 : quotient;
}

// The calendar years covered by L × 12 months from the acquisition month, which counts in full.
std::vector<Segment> calendar_segments(const CalendarDate& acquisition_date,
                                       std::int64_t total_months) {
    std::vector<Segment> segments;
    int year = acquisition_date.year;
    std::int64_t uncovered = total_months;
    // 13 minus the month: March leaves 10 months, so a life of 36 months splits into 10, 12, 12
    // and 2. `total_months` must be above 0, since schedule reads the first segment.
    int months = static_cast<int>(
        std::min<std::int64_t>(LAST_MONTH + 1 - acquisition_date.month, uncovered));
    while (uncovered > 0) {
        segments.push_back(Segment{year, months});
        uncovered -= months;
        ++year;
        months = static_cast<int>(std::min<std::int64_t>(MONTHS_PER_YEAR, uncovered));
    }
    return segments;
}

// Names the plan as a whole, while row_label names what was applied in one year; a degressive plan
// can therefore hold rows labelled "Linear".
std::string_view preview_label(DepreciationMethod method) {
    switch (method) {
        case DepreciationMethod::linear:
            return "Linear";
        case DepreciationMethod::degressive:
            return "Degressiv mit Wechselprüfung";
        case DepreciationMethod::gwg:
            return "GWG-Sofortabschreibung";
        case DepreciationMethod::pool:
            return "GWG-Sammelposten";
    }
    return "";
}

std::string_view row_label(DepreciationMethod method) {
    switch (method) {
        case DepreciationMethod::linear:
            return "Linear";
        case DepreciationMethod::degressive:
            return "Degressiv";
        case DepreciationMethod::gwg:
            return "GWG 100 %";
        case DepreciationMethod::pool:
            return "Sammelposten 20 %";
    }
    return "";
}

// Takes the whole costs in the acquisition year. No memorial value stays on the books, and the row
// reports 12 months whatever the acquisition month.
DepreciationPreview immediate_write_off(std::int64_t total_costs_cents, int year) {
    return DepreciationPreview{DepreciationMethod::gwg,
                               total_costs_cents,
                               std::nullopt,
                               FULL_RATE_BASIS_POINTS,
                               MONTHS_PER_YEAR,
                               std::nullopt,
                               0,
                               {DepreciationRow{year, DepreciationMethod::gwg, MONTHS_PER_YEAR,
                                                total_costs_cents, 0, false}}};
}

// Expects costs, life and rate above 0, as build_depreciation_preview has checked. A degressive
// case: 100000 cents from July 2025, 5 years, 3000 basis points give 15000, 25500 and 17850. In
// 2028 straight-line yields 41550 × 12 / 30 = 16620 against 12495 declining, so the plan switches;
// 16620 and 8310 follow, leaving 100.
DepreciationPreview schedule(std::int64_t total_costs_cents, const CalendarDate& acquisition_date,
                             DepreciationMethod method, int useful_life_years,
                             int rate_basis_points) {
    const std::int64_t life_months = std::int64_t{useful_life_years} * MONTHS_PER_YEAR;
    const std::vector<Segment> segments = calendar_segments(acquisition_date, life_months);
    // Costs below the memorial value are kept whole as the residual, so 50 cents produce rows of
    // 0.
    const std::int64_t residual = std::min(MEMORIAL_VALUE_CENTS, total_costs_cents);

    DepreciationPreview preview{method,
                                total_costs_cents,
                                useful_life_years,
                                rate_basis_points,
                                segments.front().months,
                                std::nullopt,
                                residual,
                                {}};
    std::int64_t remaining = total_costs_cents;
    std::int64_t remaining_months = life_months;
    bool switched = false;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const auto [year, months] = segments[index];
        // The segments add up to the life, so this holds only in the final one, and the division
        // by `remaining_months` below never meets 0.
        const bool last = remaining_months == months;
        const std::int64_t depreciable = std::max<std::int64_t>(0, remaining - residual);
        // Taken from the book value including the residual, while the straight-line figure spreads
        // only the part above the residual over the months left.
        const Wide declining =
            round_ratio(Wide{remaining} * rate_basis_points * months, RATE_MONTH_DENOMINATOR);
        const Wide straight = round_ratio(Wide{depreciable} * months, remaining_months);
        bool switches_now = false;
        // The test starts in the second calendar year, and a tie already switches. `switched` is
        // never reset, so a plan does not return to declining amounts.
        if (method == DepreciationMethod::degressive && !switched && index > 0 &&
            straight >= declining) {
            switched = switches_now = true;
            preview.switch_year = year;
        }
        Wide amount = 0;
        if (method == DepreciationMethod::linear) {
            // Based on the full costs and the share of the life, not on the depreciable part. The
            // rate plays no part in linear amounts; it is only reported in the preview.
            amount = round_ratio(Wide{total_costs_cents} * months, life_months);
        } else {
            amount = switched ? straight : declining;
        }
        // The last year takes all that is left above the residual: 100000 cents over 3 years from
        // March leave 5556 here, so 5456 are taken.
        if (last) amount = depreciable;
        // Keeps the book value from dropping below the residual before the last year. With 20000
        // cents over 50 years from February, 433 are left before the last full year, so it takes
        // 333 instead of 400 and the final row is 0.
        const std::int64_t capped = static_cast<std::int64_t>(std::min<Wide>(amount, depreciable));
        remaining -= capped;
        remaining_months -= months;
        const DepreciationMethod applied = method == DepreciationMethod::linear || switched
                                               ? DepreciationMethod::linear
                                               : DepreciationMethod::degressive;
        preview.rows.push_back(
            DepreciationRow{year, applied, months, capped, remaining, switches_now});
    }
    return preview;
}

}  // namespace

std::string_view depreciation_method_text(DepreciationMethod method) {
    switch (method) {
        case DepreciationMethod::linear:
            return METHOD_LINEAR;
        case DepreciationMethod::degressive:
            return METHOD_DEGRESSIVE;
        case DepreciationMethod::gwg:
            return "gwg";
        case DepreciationMethod::pool:
            return "pool";
    }
    return "";
}

DepreciationPreview build_depreciation_preview(const DepreciationInput& input) {
    if (input.total_costs_cents <= 0) {
        throw AccountingError("Die Anschaffungskosten müssen größer als 0 sein.");
    }
    if (input.gwg_immediate) {
        return immediate_write_off(input.total_costs_cents, input.acquisition_date.year);
    }
    DepreciationMethod method = DepreciationMethod::linear;
    if (input.method == METHOD_DEGRESSIVE) {
        method = DepreciationMethod::degressive;
    } else if (input.method != METHOD_LINEAR) {
        throw AccountingError("Die Abschreibungsmethode ist ungültig.");
    }
    if (!input.useful_life_years || *input.useful_life_years <= 0) {
        throw AccountingError("Die Nutzungsdauer muss größer als 0 sein.");
    }
    if (!input.rate_basis_points || *input.rate_basis_points <= 0) {
        throw AccountingError("Der Abschreibungssatz muss größer als 0 sein.");
    }
    return schedule(input.total_costs_cents, input.acquisition_date, method,
                    *input.useful_life_years, *input.rate_basis_points);
}

DepreciationPreview build_gwg_pool_preview(std::int64_t total_cents, int fiscal_year) {
    if (total_cents <= 0) {
        throw AccountingError("Der Sammelposten muss einen positiven Gesamtwert haben.");
    }
    // 100003 cents give 20001 for each of four years and 19999 for the fifth.
    const std::int64_t annual = static_cast<std::int64_t>(round_ratio(total_cents, GWG_POOL_YEARS));
    DepreciationPreview preview{DepreciationMethod::pool,
                                total_cents,
                                GWG_POOL_YEARS,
                                GWG_POOL_RATE_BASIS_POINTS,
                                MONTHS_PER_YEAR,
                                std::nullopt,
                                0,
                                {}};
    std::int64_t remaining = total_cents;
    for (int offset = 0; offset < GWG_POOL_YEARS; ++offset) {
        const bool last = offset == GWG_POOL_YEARS - 1;
        // The minimum matters for tiny totals: 3 cents round to 1 a year and give 1, 1, 1, 0, 0,
        // where a fourth 1 would make the book value negative.
        const std::int64_t amount = last ? remaining : std::min(annual, remaining);
        remaining -= amount;
        preview.rows.push_back(DepreciationRow{fiscal_year + offset, DepreciationMethod::pool,
                                               MONTHS_PER_YEAR, amount, remaining, false});
    }
    return preview;
}

// Ties go to the even value, unlike in round_ratio: 32 years give 312.5 and stay at 312. For 7
// years the quotient 1428 leaves remainder 4, and 8 > 7 makes it 1429.
int linear_rate_basis_points(int useful_life_years) {
    if (useful_life_years <= 0) throw AccountingError("Die Nutzungsdauer muss größer als 0 sein.");
    const int quotient = FULL_RATE_BASIS_POINTS / useful_life_years;
    const int twice_remainder = 2 * (FULL_RATE_BASIS_POINTS % useful_life_years);
    int rate = quotient;
    if (twice_remainder > useful_life_years ||
        (twice_remainder == useful_life_years && quotient % 2 == 1)) {
        rate = quotient + 1;
    }
    // A life so long that the quotient rounds to 0 still gets 1, which passes the check for a rate
    // above 0.
    return std::max(1, rate);
}

// Multiplies the already rounded linear rate, so 12 years give 3 × 833 = 2499, not 2500. For lives
// up to 10 years the result is 3000.
int degressive_rate_basis_points(int useful_life_years) {
    return std::min(MAX_DEGRESSIVE_RATE_BASIS_POINTS,
                    DEGRESSIVE_RATE_FACTOR * linear_rate_basis_points(useful_life_years));
}

bool in_degressive_window(const CalendarDate& acquisition_date) {
    return acquisition_date >= DEGRESSIVE_FIRST_DATE && acquisition_date <= DEGRESSIVE_LAST_DATE;
}

bool degressive_allowed(bool movable, std::string_view acquisition_date) {
    if (!movable) return false;
    const std::optional<CalendarDate> date = parse_iso_date(acquisition_date);
    return date && in_degressive_window(*date);
}

// Rows carry their own method and label because these differ from the plan's after a switch. An
// absent life or switch year is written as null, so the keys are always present.
boost::json::object depreciation_preview_to_json(const DepreciationPreview& preview) {
    boost::json::array rows;
    for (const DepreciationRow& row : preview.rows) {
        rows.push_back(
            boost::json::object{{"year", row.year},
                                {"method", depreciation_method_text(row.method)},
                                {"method_label", row_label(row.method)},
                                {"months", row.months},
                                {"depreciation_cents", row.depreciation_cents},
                                {"remaining_book_value_cents", row.remaining_book_value_cents},
                                {"switched_to_linear", row.switched_to_linear}});
    }
    // boost::json::object keeps insertion order, so the order of these assignments is the order of
    // the output.
    boost::json::object record;
    record["method"] = depreciation_method_text(preview.method);
    record["method_label"] = preview_label(preview.method);
    record["total_costs_cents"] = preview.total_costs_cents;
    record["useful_life_years"] = preview.useful_life_years
                                      ? boost::json::value(*preview.useful_life_years)
                                      : boost::json::value(nullptr);
    record["rate_basis_points"] = preview.rate_basis_points;
    record["first_year_months"] = preview.first_year_months;
    record["switch_year"] = preview.switch_year ? boost::json::value(*preview.switch_year)
                                                : boost::json::value(nullptr);
    record["residual_value_cents"] = preview.residual_value_cents;
    record["rows"] = std::move(rows);
    return record;
}

}  // namespace kontavia
