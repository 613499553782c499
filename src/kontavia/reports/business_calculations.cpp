/*
 * Turns the year's closing balances, loans, acquisitions, wages, time entries and report totals
 * into business indicators and writes them as JSON. compute_business_calculations first condenses
 * the inputs into one set of components and then derives the indicators from those components
 * alone, so figures and ratios cannot drift apart. Amounts stay whole cents and ratios whole basis
 * points; floating point appears in the rounding of ratios and in the decimal numbers of the
 * output. An indicator without a computable value stays in the list and becomes null in the JSON.
 * A calculation helper that yields no value where one is required, or a total beyond 64 bits at
 * the checked conversions, ends the calculation with an exception. The functions keep no state
 * between calls.
 */
#include "kontavia/reports/business_calculations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "kontavia/assets/depreciation.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/money.h"
#include "kontavia/core/unicode.h"

namespace kontavia {
namespace {

// One whole is 10000 basis points, so 2500 stands for 25 percent.
constexpr std::int64_t BASIS_POINTS = 10000;
constexpr std::int64_t DAYS_PER_YEAR_IN_TENTHS = 3600;  // 360 days of ten tenths
constexpr std::int64_t MINUTES_PER_HOUR = 60;
// Used both to turn minutes into hundredths of an hour and to turn these back into a decimal
// number, so the two places must change together.
constexpr std::int64_t HUNDREDTHS = 100;
constexpr int FIXED_ASSETS_GROUP_ORDER = 10;
// Cash in hand and bank balances (every cash and bank account, the second bank included).
constexpr int CASH_GROUP_ORDER = 24;

// These texts are compared exactly with the category of an account. An account of another category
// does not enter the balance sheet figures.
constexpr std::string_view ASSET = "ASSET";
constexpr std::string_view LIABILITY = "LIABILITY";
constexpr std::string_view EQUITY = "EQUITY";
constexpr std::string_view RECEIVABLES_CODE = "1400";
constexpr std::string_view TRADE_PAYABLES_CODE = "1600";
// Liability codes from here up to (excluding) the end are short-term.
constexpr std::int64_t SHORT_TERM_FIRST_CODE = 1600;
constexpr std::int64_t SHORT_TERM_END_CODE = 1800;
// Twelve digits always fit into 64 bits, so the conversion in code_number cannot run out of range.
constexpr std::size_t MAX_CODE_DIGITS = 12;

// These two texts complete the note of the equity ratio in indicators_of and tell the reader which
// of the two equity calculations was used.
constexpr std::string_view EQUITY_FROM_ACCOUNTS = "Eigenkapitalkonten zuzüglich Jahresergebnis";
constexpr std::string_view EQUITY_DERIVED = "rechnerisch aus Gesamtvermögen abzüglich Fremdkapital";

// Cuts negative amounts to zero, for figures where the opposite sign must not reduce a total.
std::int64_t positive(std::int64_t value) { return std::max<std::int64_t>(0, value); }

// Positive when the debit side outweighs the credit side, the normal case for asset accounts.
// credit_balance is the mirror image for liabilities and equity.
std::int64_t debit_balance(const ClosingBalance& account) {
    return account.debit_cents - account.credit_cents;
}
std::int64_t credit_balance(const ClosingBalance& account) {
    return account.credit_cents - account.debit_cents;
}

// The code read as a whole number after trimming; 0 when it is none.
std::int64_t code_number(std::string_view code) {
    const std::string trimmed = trim_unicode(code);
    // Signs, inner blanks and letters are refused as well as overlong codes. A liability whose
    // code reads as 0 lies outside the short-term range and therefore counts as long-term debt in
    // balance_sheet.
    if (trimmed.empty() || trimmed.size() > MAX_CODE_DIGITS ||
        !std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    return std::stoll(trimmed);
}

// Sums and products are built in 128 bits and narrowed here, so a total that is too large raises
// an exception instead of wrapping around to a wrong amount.
std::int64_t to_int64(__int128 value) {
    if (value > std::numeric_limits<std::int64_t>::max() ||
        value < std::numeric_limits<std::int64_t>::min()) {
        throw std::overflow_error("business calculation beyond 64 bits");
    }
    return static_cast<std::int64_t>(value);
}

// Unwraps the result of a rounding helper whose divisor is known not to be zero: callers pass
// either a constant or a count tested beforehand.
std::int64_t checked(std::optional<std::int64_t> value) {
    if (!value) throw std::overflow_error("business calculation beyond 64 bits");
    return *value;
}

// Sums over the closing accounts in cents. Some fields are parts of others and must not be added
// to them: payment_funds and receivables are already contained in the asset sums, trade_payables
// in short_term_debt. The flag has_equity_accounts separates "no equity account" from "equity
// accounts that add up to zero".
struct BalanceSheet {
    std::int64_t fixed_assets = 0;
    std::int64_t current_assets = 0;
    std::int64_t payment_funds = 0;
    std::int64_t receivables = 0;
    std::int64_t trade_payables = 0;
    std::int64_t short_term_debt = 0;
    std::int64_t booked_long_term_debt = 0;
    bool has_equity_accounts = false;
    std::int64_t equity_accounts = 0;
};

BalanceSheet balance_sheet(const std::vector<ClosingBalance>& accounts) {
    BalanceSheet sheet;
    for (const ClosingBalance& account : accounts) {
        if (account.category == ASSET) {
            // An asset account with a credit balance counts as 0 and does not lower the assets.
            // With 200 debit and 500 credit the account adds nothing, and the 300 are not moved to
            // the debt either.
            const std::int64_t balance = positive(debit_balance(account));
            if (account.closing_group_order == FIXED_ASSETS_GROUP_ORDER) {
                sheet.fixed_assets += balance;
            } else {
                sheet.current_assets += balance;
            }
            // Checked in addition to the split above, not instead of it: the cash group differs
            // from the fixed assets group, so its balance has already gone into current_assets.
            if (account.closing_group_order == CASH_GROUP_ORDER) {
                sheet.payment_funds += balance;
            }
            if (account.code == RECEIVABLES_CODE) sheet.receivables += balance;
        } else if (account.category == LIABILITY) {
            // Likewise, a liability with a debit balance counts as 0. Account 1600 with 500 credit
            // and 200 debit adds 300 to trade_payables and the same 300 to short_term_debt, since
            // its code opens the short-term range.
            const std::int64_t balance = positive(credit_balance(account));
            if (account.code == TRADE_PAYABLES_CODE) sheet.trade_payables += balance;
            const std::int64_t code = code_number(account.code);
            if (code >= SHORT_TERM_FIRST_CODE && code < SHORT_TERM_END_CODE) {
                sheet.short_term_debt += balance;
            } else {
                sheet.booked_long_term_debt += balance;
            }
        } else if (account.category == EQUITY) {
            sheet.has_equity_accounts = true;
            // Equity keeps its sign, unlike assets and liabilities, so an account with a debit
            // balance lowers the sum and the total may be negative.
            sheet.equity_accounts += credit_balance(account);
        }
    }
    return sheet;
}

// Loans count for the year when they have no contract date or were signed by its end.
std::int64_t documented_loans(const std::vector<LoanContractFigures>& loans,
                              const std::string& period_end) {
    std::int64_t sum = 0;
    for (const LoanContractFigures& loan : loans) {
        // The dates are compared as text, which gives the calendar order only while both are
        // written as YYYY-MM-DD: "2025-03-01" sorts before "2025-12-31". A loan dated exactly on
        // the last day still counts, and a missing amount adds 0. The sum uses original amounts,
        // so repayments do not reduce it.
        if (loan.contract_date.empty() || loan.contract_date <= period_end) {
            sum += loan.original_amount_cents.value_or(0);
        }
    }
    return sum;
}

// Gives 0 when the plan has no row for the year, for example before the acquisition or after the
// end of its useful life.
std::int64_t plan_amount_of_year(const std::vector<DepreciationRow>& rows, int year) {
    std::int64_t sum = 0;
    for (const DepreciationRow& row : rows) {
        if (row.year == year) sum += row.depreciation_cents;
    }
    return sum;
}

}  // namespace

// Builds the depreciation plan of one acquisition from its stored figures. There is no plan when
// depreciation is switched off, or when an asset not written off at once lacks its useful life or
// its rate; zero counts as lacking for both. An unreadable date or rejected figures raise a
// runtime_error, which planned_depreciation does not catch, so a single broken record stops the
// whole calculation.
std::optional<DepreciationPreview> acquisition_plan(const AcquisitionFigures& acquisition) {
    if (!acquisition.depreciation_enabled) return std::nullopt;
    const bool has_life = acquisition.afa_useful_life_years.value_or(0) != 0;
    const bool has_rate = acquisition.depreciation_rate_basis_points.value_or(0) != 0;
    if (!acquisition.gwg_immediate && !(has_life && has_rate)) return std::nullopt;
    const std::optional<CalendarDate> date = parse_iso_date(acquisition.acquisition_date);
    if (!date) {
        throw std::runtime_error("stored acquisition date is no date: " +
                                 acquisition.acquisition_date);
    }
    // The input for the immediate write-off, marked by the last value. It carries neither life nor
    // rate, which is why the check above does not ask for them in this case; the stored method is
    // ignored too.
    DepreciationInput input{acquisition.total_acquisition_costs_cents,
                            *date,
                            "linear",
                            std::nullopt,
                            std::nullopt,
                            true};
    if (!acquisition.gwg_immediate) {
        input = DepreciationInput{acquisition.total_acquisition_costs_cents,
                                  *date,
                                  acquisition.depreciation_method,
                                  acquisition.afa_useful_life_years,
                                  acquisition.depreciation_rate_basis_points,
                                  false};
    }
    // AccountingError carries messages meant for users, so it is turned into a runtime_error here,
    // with the original text kept at the end.
    try {
        return build_depreciation_preview(input);
    } catch (const AccountingError& error) {
        // The data was checked when it was stored; a plan that fails now is a fault, not a
        // user's mistake.
        throw std::runtime_error(std::string("stored acquisition has no valid plan: ") +
                                 error.what());
    }
}

namespace {

// Adds the year's share from two sources: plans built here for each acquisition, and pool plans
// that arrive with their rows already calculated. An asset must therefore not appear in both
// inputs, or its depreciation is counted twice.
std::int64_t planned_depreciation(const CalculationInputs& inputs, int year) {
    std::int64_t sum = 0;
    for (const AcquisitionFigures& acquisition : inputs.acquisitions) {
        if (const auto plan = acquisition_plan(acquisition)) {
            sum += plan_amount_of_year(plan->rows, year);
        }
    }
    for (const std::vector<PlannedDepreciation>& plan : inputs.gwg_pool_plans) {
        for (const PlannedDepreciation& row : plan) {
            if (row.year == year) sum += row.depreciation_cents;
        }
    }
    return sum;
}

struct CapturedTime {
    std::int64_t minutes = 0;
    std::int64_t wage_costs_cents = 0;
};

// Productive minutes of the year and their value at the employees' hourly wages.
CapturedTime captured_time(const CalculationInputs& inputs, int year) {
    std::unordered_map<std::string, std::int64_t> wages;
    for (const EmployeeWage& employee : inputs.employees) {
        // A missing or negative wage becomes 0. If an employee id occurs twice, the later entry
        // replaces the earlier one.
        wages[employee.id] = positive(employee.hourly_wage_cents.value_or(0));
    }
    const std::string year_prefix = std::to_string(year) + "-";
    __int128 minutes = 0;
    __int128 wage_minutes = 0;  // minutes × hourly wage in cents
    for (const TimeEntryFigures& entry : inputs.time_entries) {
        // The work date must begin with the four-digit year and a hyphen, such as "2025-"; entries
        // of other years are skipped.
        if (!entry.work_date.starts_with(year_prefix)) continue;
        const std::int64_t entry_minutes = positive(entry.duration_minutes.value_or(0));
        const auto wage = wages.find(entry.employee_id);
        // Minutes count even when the employee is unknown, while the wage value then stays
        // unchanged. Such time raises the productive hours without raising the captured wage
        // costs.
        minutes += entry_minutes;
        if (wage != wages.end())
            wage_minutes += static_cast<__int128>(entry_minutes) * wage->second;
    }
    // The division by 60 comes once, after summing, so rounding errors of single entries cannot
    // pile up. An entry of 90 minutes at 2000 cents gives 180000 wage minutes, and 180000 / 60 is
    // 3000 cents.
    return CapturedTime{to_int64(minutes),
                        checked(rounded_quotient(to_int64(wage_minutes), MINUTES_PER_HOUR))};
}

// Derives the figures in dependency order: assets before derived equity, debt before equity,
// personnel and material costs before overhead, and captured time before the hourly rate. Moving a
// step up can make it read a component that is not yet set.
CalculationComponents components_of(const CalculationInputs& inputs) {
    const ClosingFigures& closing = inputs.closing;
    const BalanceSheet sheet = balance_sheet(closing.accounts);
    CalculationComponents c;
    c.fixed_assets_cents = sheet.fixed_assets;
    c.current_assets_cents = sheet.current_assets;
    c.total_assets_cents = c.fixed_assets_cents + c.current_assets_cents;
    // Total capital equals the balance sheet total by definition here. It is not summed from
    // equity and debt, so the equity and debt ratios need not add up to 100 percent when equity
    // comes from accounts.
    c.total_capital_cents = c.total_assets_cents;
    c.payment_funds_cents = sheet.payment_funds;
    c.receivables_cents = sheet.receivables;
    c.trade_payables_cents = sheet.trade_payables;
    c.documented_long_term_debt_cents = documented_loans(inputs.loans, closing.period_end);
    // The same loan can appear both as a booked balance and as a contract, so the larger sum is
    // taken rather than adding the two. With 50000 booked and 80000 documented, long-term debt is
    // 80000.
    c.long_term_debt_cents =
        std::max(sheet.booked_long_term_debt, c.documented_long_term_debt_cents);
    c.debt_cents = sheet.short_term_debt + c.long_term_debt_cents;
    c.equity_from_accounts = sheet.has_equity_accounts;
    // With equity accounts, the result of the year is added to their balances. Without them equity
    // is what remains of the assets after debt: assets of 100000 and debt of 70000 give 30000. It
    // becomes negative when debt exceeds the assets.
    c.equity_cents = sheet.has_equity_accounts ? sheet.equity_accounts + closing.result_cents
                                               : c.total_assets_cents - c.debt_cents;
    c.planned_depreciation_cents = planned_depreciation(inputs, closing.year);
    c.annual_result_cents = closing.result_cents;

    const BwaReport& bwa = inputs.bwa;
    // The report totals are cut at zero, but changes in inventory enter the business performance
    // with their sign and can reduce it. Revenue of 1000 and an inventory change of -200 give 800.
    c.operating_revenue_cents = positive(bwa.annual_total("revenue"));
    c.business_performance_cents =
        positive(c.operating_revenue_cents + bwa.annual_total("inventory_changes") +
                 bwa.annual_total("capitalized_work"));
    c.interest_expense_cents = positive(bwa.annual_total("interest_expense"));
    c.personnel_costs_cents = positive(bwa.annual_total("personnel"));
    c.material_costs_cents = positive(bwa.annual_total("materials"));

    const CapturedTime time = captured_time(inputs, closing.year);
    c.productive_minutes = time.minutes;
    c.captured_wage_costs_cents = time.wage_costs_cents;
    // The higher of booked personnel costs and captured wages is the basis of the hourly rate
    // only. The overhead below subtracts the booked costs, because only these are part of the
    // closing's expenses.
    c.personnel_cost_basis_cents = std::max(c.personnel_costs_cents, c.captured_wage_costs_cents);
    c.operating_overhead_cents = positive(positive(closing.expense_cents) -
                                          c.personnel_costs_cents - c.material_costs_cents);
    // A loss counts as 0 here, so it does not push the hourly rate below the costs. The cash flow
    // further down uses the signed result.
    c.hourly_profit_component_cents = positive(c.annual_result_cents);
    // Guards the division: without productive minutes the rate is not calculated. Costs are
    // multiplied by 60 before dividing by the minutes, so 450000 cents over 6000 minutes give
    // 450000 × 60 / 6000 = 4500 cents per hour.
    if (c.productive_minutes > 0) {
        const std::int64_t hourly_costs =
            to_int64(static_cast<__int128>(c.personnel_cost_basis_cents) +
                     c.operating_overhead_cents + c.hourly_profit_component_cents);
        c.hourly_billing_rate_cents =
            checked(rounded_product_quotient(hourly_costs, MINUTES_PER_HOUR, c.productive_minutes));
    }
    // Hours are kept as a whole number of hundredths: 90 minutes give 90 × 100 / 60 = 150, which
    // components_json writes as 1.5.
    c.productive_hours_hundredths =
        checked(rounded_product_quotient(c.productive_minutes, HUNDREDTHS, MINUTES_PER_HOUR));
    // Only depreciation that reached the journal was deducted from the result; only that is
    // added back.
    c.booked_depreciation_cents = inputs.booked_depreciation_cents;
    c.cash_flow_cents = c.annual_result_cents + c.booked_depreciation_cents;
    return c;
}

// The fixed texts of one indicator. The mark {value} in answer_template is passed on unreplaced to
// the JSON, so every template must keep it. The key identifies the indicator in the output and
// should stay stable when a label is reworded.
struct IndicatorText {
    std::string_view key;
    std::string_view label;
    std::string_view formula;
    std::string_view note;
    std::string_view answer_template;
};

constexpr std::string_view BUSINESS_PERFORMANCE_NOTE =
    "Betriebsleistung umfasst Umsatzerlöse, Bestandsveränderungen und aktivierte Eigenleistungen.";

constexpr IndicatorText ASSET_INTENSITY{
    "asset_intensity", "Anlagenintensität", "Anlagevermögen / Gesamtvermögen × 100",
    "Anteil des langfristig gebundenen Vermögens am Gesamtvermögen.",
    "Das Gesamtvermögen besteht zu {value} aus Anlagevermögen."};
constexpr IndicatorText CURRENT_ASSET_INTENSITY{
    "current_asset_intensity", "Umlaufintensität", "Umlaufvermögen / Gesamtkapital × 100",
    "Gesamtkapital wird in der Auswertung mit der Bilanzsumme angesetzt.",
    "Das Gesamtvermögen besteht zu {value} aus Umlaufvermögen."};
// The note is empty because indicators_of always fills it with the basis of the equity figure.
constexpr IndicatorText EQUITY_RATIO{
    "equity_ratio", "Eigenkapitalquote", "Eigenkapital / Gesamtkapital × 100", "",
    "Das Gesamtkapital ist zu {value} durch Eigenkapital finanziert."};
constexpr IndicatorText DEBT_RATIO{
    "debt_ratio", "Fremdkapitalquote", "Fremdkapital / Gesamtkapital × 100",
    "Bezieht kurzfristige Verbindlichkeiten und hinterlegte langfristige Darlehen ein.",
    "Das Gesamtkapital ist zu {value} durch Fremdkapital finanziert."};
constexpr IndicatorText ASSET_COVERAGE_1{
    "asset_coverage_1", "Anlagendeckung I", "Eigenkapital / Anlagevermögen × 100",
    "Zeigt den rechnerischen Eigenkapitalanteil an der Finanzierung des Anlagevermögens.",
    "Das Anlagevermögen ist zu {value} durch Eigenkapital gedeckt."};
constexpr IndicatorText ASSET_COVERAGE_2{
    "asset_coverage_2", "Anlagendeckung II",
    "(Eigenkapital + langfristiges Fremdkapital) / Anlagevermögen × 100",
    "Langfristiges Fremdkapital wird aus Darlehenskonten oder dem dokumentierten "
    "Darlehensvolumen abgeleitet.",
    "Das Anlagevermögen ist zu {value} durch langfristiges Kapital gedeckt."};
// These two notes replace the default note of CASHFLOW, depending on how booked and planned
// depreciation compare in indicators_of.
constexpr const char* CASHFLOW_DEPRECIATION_BOOKED =
    "Vereinfachter Cashflow auf Basis des vorläufigen Jahresergebnisses und der gebuchten "
    "Abschreibungen.";
constexpr const char* CASHFLOW_DEPRECIATION_NOT_BOOKED =
    "Vereinfachter Cashflow auf Basis des vorläufigen Jahresergebnisses und der gebuchten "
    "Abschreibungen. Die geplante AfA des Jahres ist noch nicht vollständig gebucht und deshalb "
    "nicht enthalten; sie wird mit den Abschreibungsbuchungen im Jahresabschluss gebucht.";
constexpr IndicatorText CASHFLOW{
    "cashflow", "Cashflow", "Jahresüberschuss + Abschreibungen",
    "Vereinfachter Cashflow auf Basis des vorläufigen Jahresergebnisses und der geplanten AfA.",
    "Der vereinfachte Cashflow des Geschäftsjahres beträgt {value}."};
constexpr IndicatorText LIQUIDITY_1{
    "liquidity_1", "Liquidität 1. Grades", "Zahlungsmittel / offene Lieferverbindlichkeiten × 100",
    "Zahlungsmittel sind Bank und Kasse; Darlehen und Ratenkäufe bleiben im Nenner "
    "unberücksichtigt.",
    "Die offenen Lieferverbindlichkeiten sind zu {value} durch Zahlungsmittel gedeckt."};
constexpr IndicatorText LIQUIDITY_2{
    "liquidity_2", "Liquidität 2. Grades",
    "(Zahlungsmittel + Forderungen) / offene Lieferverbindlichkeiten × 100",
    "Bezieht Zahlungsmittel sowie offene Kundenforderungen ein; Darlehen und Ratenkäufe bleiben "
    "im Nenner unberücksichtigt.",
    "Die offenen Lieferverbindlichkeiten sind zu {value} durch Zahlungsmittel und Forderungen "
    "gedeckt."};
constexpr IndicatorText LIQUIDITY_3{
    "liquidity_3", "Liquidität 3. Grades", "Umlaufvermögen / offene Lieferverbindlichkeiten × 100",
    "Stellt das gesamte Umlaufvermögen den offenen Lieferverbindlichkeiten gegenüber.",
    "Die offenen Lieferverbindlichkeiten sind zu {value} durch Umlaufvermögen gedeckt."};
constexpr IndicatorText RETURN_ON_EQUITY{
    "return_on_equity", "Eigenkapitalrentabilität", "Gewinn / Eigenkapital × 100",
    "Verwendet den vorläufigen Jahresüberschuss und das rechnerische Eigenkapital.",
    "Das eingesetzte Eigenkapital verzinst sich rechnerisch mit {value}."};
constexpr IndicatorText RETURN_ON_TOTAL_CAPITAL{
    "return_on_total_capital", "Gesamtkapitalrentabilität",
    "(Gewinn + Zinsen) / Gesamtkapital × 100",
    "Die Fremdkapitalzinsen werden dem vorläufigen Jahresüberschuss hinzugerechnet.",
    "Das gesamte eingesetzte Kapital verzinst sich rechnerisch mit {value}."};
constexpr IndicatorText RETURN_ON_SALES{
    "return_on_sales", "Umsatzrentabilität", "Gewinn / Umsatzerlöse × 100",
    "Zeigt den Anteil des vorläufigen Jahresüberschusses an den Umsatzerlösen.",
    "Die Umsatzrentabilität beträgt {value}; dieser Anteil des Umsatzes verbleibt als Gewinn."};
constexpr IndicatorText WAGE_INTENSITY{
    "wage_intensity", "Lohnintensität", "Personalkosten / Betriebsleistung × 100",
    BUSINESS_PERFORMANCE_NOTE, "Die Personalkosten entsprechen {value} der Betriebsleistung."};
constexpr IndicatorText MATERIAL_INTENSITY{
    "material_intensity", "Materialintensität", "Materialaufwand / Betriebsleistung × 100",
    BUSINESS_PERFORMANCE_NOTE, "Der Materialaufwand entspricht {value} der Betriebsleistung."};
constexpr IndicatorText RECEIVABLES_DAYS{
    "receivables_days", "Forderungslaufzeit", "Forderungen / Umsatzerlöse × 360",
    "Verwendet den Forderungsbestand zum Bilanzstichtag; unterjährige Schwankungen sind nicht "
    "berücksichtigt.",
    "Die rechnerische Forderungslaufzeit beträgt {value}."};
constexpr IndicatorText HOURLY_BILLING_RATE{
    "hourly_billing_rate", "Stundenverrechnungssatz",
    "(Personalkosten + Gemeinkosten + Ergebnisanteil) / produktive Stunden",
    "Die Personalkostenbasis ist der höhere Wert aus gebuchten Personalkosten und den mit "
    "Stundenlohn bewerteten Zeitbuchungen. Materialaufwand wird gesondert kalkuliert.",
    "Der rechnerische Stundenverrechnungssatz beträgt {value}."};

// Joins the fixed texts with the calculated value. The note is copied into its own string because
// indicators_of replaces it for the equity ratio and the cash flow.
Indicator indicator(const IndicatorText& text, IndicatorValueType type,
                    std::optional<std::int64_t> value, std::int64_t numerator,
                    std::int64_t denominator) {
    return Indicator{text.key,
                     text.label,
                     text.formula,
                     type,
                     value,
                     numerator,
                     denominator,
                     std::string(text.note),
                     text.answer_template};
}

// Keeps both amounts beside the ratio, so the output can show how it came about. For 30000 of
// 120000 the value is 2500, that is 25 percent; with a denominator of 0 the value is empty but the
// amounts remain.
Indicator percent(const IndicatorText& text, std::int64_t numerator, std::int64_t denominator) {
    return indicator(text, IndicatorValueType::PERCENT, ratio_basis_points(numerator, denominator),
                     numerator, denominator);
}

// Builds the list in the order in which it is later written to the JSON. The equity ratio and the
// cash flow are prepared first, because their notes depend on the components and must be set
// before they are moved into the list.
std::vector<Indicator> indicators_of(const CalculationComponents& c) {
    Indicator equity_ratio = percent(EQUITY_RATIO, c.equity_cents, c.total_capital_cents);
    // The cash flow is a sum, not a ratio: the fields for numerator and denominator carry its two
    // summands, the annual result and the booked depreciation.
    Indicator cash_flow = indicator(CASHFLOW, IndicatorValueType::MONEY, c.cash_flow_cents,
                                    c.annual_result_cents, c.booked_depreciation_cents);
    // With 1200 planned and 0 or 500 booked, the note says that planned depreciation is still
    // missing. With 1200 booked as well, it names the booked amount. When both are 0, the default
    // note stays.
    if (c.planned_depreciation_cents > c.booked_depreciation_cents) {
        cash_flow.note = CASHFLOW_DEPRECIATION_NOT_BOOKED;
    } else if (c.booked_depreciation_cents != 0) {
        cash_flow.note = CASHFLOW_DEPRECIATION_BOOKED;
    }
    equity_ratio.note =
        "Eigenkapitalbasis: " +
        std::string(c.equity_from_accounts ? EQUITY_FROM_ACCOUNTS : EQUITY_DERIVED) + ".";
    // Trade payables, not the whole short-term debt, are the denominator of all three liquidity
    // ratios, as their notes state.
    return {
        percent(ASSET_INTENSITY, c.fixed_assets_cents, c.total_assets_cents),
        percent(CURRENT_ASSET_INTENSITY, c.current_assets_cents, c.total_capital_cents),
        std::move(equity_ratio),
        percent(DEBT_RATIO, c.debt_cents, c.total_capital_cents),
        percent(ASSET_COVERAGE_1, c.equity_cents, c.fixed_assets_cents),
        percent(ASSET_COVERAGE_2, c.equity_cents + c.long_term_debt_cents, c.fixed_assets_cents),
        std::move(cash_flow),
        percent(LIQUIDITY_1, c.payment_funds_cents, c.trade_payables_cents),
        percent(LIQUIDITY_2, c.payment_funds_cents + c.receivables_cents, c.trade_payables_cents),
        percent(LIQUIDITY_3, c.current_assets_cents, c.trade_payables_cents),
        percent(RETURN_ON_EQUITY, c.annual_result_cents, c.equity_cents),
        percent(RETURN_ON_TOTAL_CAPITAL, c.annual_result_cents + c.interest_expense_cents,
                c.total_capital_cents),
        percent(RETURN_ON_SALES, c.annual_result_cents, c.operating_revenue_cents),
        percent(WAGE_INTENSITY, c.personnel_costs_cents, c.business_performance_cents),
        percent(MATERIAL_INTENSITY, c.material_costs_cents, c.business_performance_cents),
        indicator(RECEIVABLES_DAYS, IndicatorValueType::DAYS,
                  receivables_days_tenths(c.receivables_cents, c.operating_revenue_cents),
                  c.receivables_cents, c.operating_revenue_cents),
        indicator(HOURLY_BILLING_RATE, IndicatorValueType::HOURLY_RATE, c.hourly_billing_rate_cents,
                  0, 0),
    };
}

// Writes a missing value as null, so the key is present in any case and a reader can tell "not
// computable" from 0.
boost::json::value optional_json(const std::optional<std::int64_t>& value) {
    return value ? boost::json::value(*value) : boost::json::value(nullptr);
}

// A decimal number from a count of tenths or hundredths; the JSON writer prints it in its
// shortest form (120.0, 12.5, 0.07).
double decimal_value(std::int64_t units, double per_one) {
    return static_cast<double>(units) / per_one;
}

constexpr std::string_view value_type_text(IndicatorValueType type) {
    switch (type) {
        case IndicatorValueType::PERCENT:
            return "percent";
        case IndicatorValueType::MONEY:
            return "money";
        case IndicatorValueType::DAYS:
            return "days";
        case IndicatorValueType::HOURLY_RATE:
            return "hourly_rate";
    }
    // Reached only by a value outside the listed enumerators. A new value type needs its own case
    // here and in indicator_json, otherwise it is reported as a percentage.
    return "percent";
}

// The value type decides under which key the value appears, and thereby its unit: basis points,
// cents or days. Days are held in tenths, so 305 is written as 30.5.
boost::json::object indicator_json(const Indicator& indicator, const CalculationComponents& c) {
    boost::json::object record;
    record["key"] = indicator.key;
    record["label"] = indicator.label;
    record["formula"] = indicator.formula;
    record["value_type"] = value_type_text(indicator.value_type);
    switch (indicator.value_type) {
        case IndicatorValueType::PERCENT:
            record["value_basis_points"] = optional_json(indicator.value);
            break;
        case IndicatorValueType::MONEY:
        case IndicatorValueType::HOURLY_RATE:
            record["value_cents"] = optional_json(indicator.value);
            break;
        case IndicatorValueType::DAYS:
            record["value_days"] = indicator.value
                                       ? boost::json::value(decimal_value(*indicator.value, 10))
                                       : boost::json::value(nullptr);
            break;
    }
    // The components are needed only for this branch, which breaks the hourly rate down into its
    // cost basis, overhead, profit share and minutes.
    if (indicator.value_type == IndicatorValueType::HOURLY_RATE) {
        record["personnel_cost_basis_cents"] = c.personnel_cost_basis_cents;
        record["operating_overhead_cents"] = c.operating_overhead_cents;
        record["profit_component_cents"] = c.hourly_profit_component_cents;
        record["productive_minutes"] = c.productive_minutes;
    } else {
        record["numerator_cents"] = indicator.numerator_cents;
        record["denominator_cents"] = indicator.denominator_cents;
    }
    record["note"] = indicator.note;
    record["answer_template"] = indicator.answer_template;
    return record;
}

// Writes the components under their own names in cents, except for the productive hours, which
// become a decimal number. The productive minutes appear only in the record of the hourly rate,
// and the origin of the equity only in the note of its ratio.
boost::json::object components_json(const CalculationComponents& c) {
    return boost::json::object{
        {"fixed_assets_cents", c.fixed_assets_cents},
        {"current_assets_cents", c.current_assets_cents},
        {"total_assets_cents", c.total_assets_cents},
        {"total_capital_cents", c.total_capital_cents},
        {"equity_cents", c.equity_cents},
        {"debt_cents", c.debt_cents},
        {"long_term_debt_cents", c.long_term_debt_cents},
        {"documented_long_term_debt_cents", c.documented_long_term_debt_cents},
        {"payment_funds_cents", c.payment_funds_cents},
        {"receivables_cents", c.receivables_cents},
        {"trade_payables_cents", c.trade_payables_cents},
        {"annual_result_cents", c.annual_result_cents},
        {"planned_depreciation_cents", c.planned_depreciation_cents},
        {"operating_revenue_cents", c.operating_revenue_cents},
        {"business_performance_cents", c.business_performance_cents},
        {"interest_expense_cents", c.interest_expense_cents},
        {"personnel_costs_cents", c.personnel_costs_cents},
        {"material_costs_cents", c.material_costs_cents},
        {"captured_wage_costs_cents", c.captured_wage_costs_cents},
        {"personnel_cost_basis_cents", c.personnel_cost_basis_cents},
        {"operating_overhead_cents", c.operating_overhead_cents},
        {"hourly_profit_component_cents", c.hourly_profit_component_cents},
        {"productive_hours", decimal_value(c.productive_hours_hundredths, HUNDREDTHS)},
        {"hourly_billing_rate_cents", optional_json(c.hourly_billing_rate_cents)},
        {"booked_depreciation_cents", c.booked_depreciation_cents},
    };
}

}  // namespace

// Gives no value for a denominator of 0. Otherwise the numerator is scaled in 128 bits, where the
// product cannot overflow, and the quotient is rounded: 1 / 3 gives 3333. Exact halves go to the
// even side, so 1 / 20000 (0.5) gives 0 and 3 / 20000 (1.5) gives 2.
std::optional<std::int64_t> ratio_basis_points(std::int64_t numerator_cents,
                                               std::int64_t denominator_cents) {
    if (denominator_cents == 0) return std::nullopt;
    const double quotient =
        static_cast<double>(static_cast<__int128>(numerator_cents) * BASIS_POINTS) /
        static_cast<double>(denominator_cents);
    // The default rounding mode rounds halves to the even neighbour.
    const double rounded = std::nearbyint(quotient);
    // Lies just below the largest 64-bit integer. Converting a double outside the integer range is
    // undefined in C++, so extreme ratios are held at this limit first.
    constexpr double LIMIT = 9.2e18;
    return static_cast<std::int64_t>(std::clamp(rounded, -LIMIT, LIMIT));
}

// Multiplies by 3600 to get tenths of a day on a year of 360 days. Receivables of 100000 and
// revenue of 1200000 give 100000 × 3600 / 1200000 = 300, that is 30.0 days.
std::optional<std::int64_t> receivables_days_tenths(std::int64_t numerator_cents,
                                                    std::int64_t denominator_cents) {
    return rounded_product_quotient(numerator_cents, DAYS_PER_YEAR_IN_TENTHS, denominator_cents);
}

BusinessCalculations compute_business_calculations(const CalculationInputs& inputs) {
    BusinessCalculations result;
    result.year = inputs.closing.year;
    result.as_of_date = inputs.closing.period_end;
    // The components must be complete before the next step, since the indicators are calculated
    // from nothing else.
    result.components = components_of(inputs);
    result.indicators = indicators_of(result.components);
    return result;
}

boost::json::object business_calculations_to_json(const BusinessCalculations& result) {
    boost::json::array indicators;
    for (const Indicator& indicator : result.indicators) {
        indicators.push_back(indicator_json(indicator, result.components));
    }
    boost::json::object record;
    record["year"] = result.year;
    record["as_of_date"] = result.as_of_date;
    // A fixed value: the result is reported as preliminary whatever the state of the closing.
    record["document_status"] = "preliminary";
    record["indicators"] = std::move(indicators);
    record["components"] = components_json(result.components);
    return record;
}

}  // namespace kontavia
