/*
 * Turns the account sums of a period into the lines and the payable amount of the German VAT
 * return. The sums are sorted into buckets by account, rate and tax case; the taxable bases are
 * then cut to whole euros and taxed, and input tax is deducted. compute_vat_return and
 * vat_prepayment_cents both go through this one computation, so their tax figures agree. For
 * cash-basis taxation, cash_basis_sums first converts payments into sums of the same shape, which
 * then take the same path. Amounts are in cents except the bases, and no state is kept between
 * calls.
 */
#include "kontavia/tax/vat_return.h"

#include <array>
#include <map>

#include "kontavia/booking/account_catalogue.h"
#include "kontavia/booking/account_rules.h"
#include "kontavia/booking/free_booking.h"
#include "kontavia/booking/invoice_model.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/money.h"

namespace kontavia {

namespace {

constexpr const char* PERIOD_INVALID =
    "Bitte einen Voranmeldungszeitraum im Format JJJJ-MM (Monat) oder JJJJ-Qn (Quartal) angeben.";
constexpr int MIN_YEAR = 2000;
constexpr int MONTHS_PER_QUARTER = 3;
constexpr std::int64_t CENTS_PER_EURO = 100;
constexpr int FULL_RATE = 19;
constexpr int REDUCED_RATE = 7;
// The Sondervorauszahlung is one eleventh of last year's prepayments.
constexpr std::int64_t SPECIAL_PREPAYMENT_DIVISOR = 11;

// Indexed by month number less one, so the calendar order matters.
constexpr std::array<std::string_view, 12> MONTH_NAMES = {
    "Januar", "Februar", "März",      "April",   "Mai",      "Juni",
    "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

// The SKR03 accounts the form reads besides the revenue accounts.
constexpr std::string_view IMPORT_VAT = "1588";
constexpr std::string_view EU_SERVICE_PURCHASE = "3123";
constexpr std::string_view FOREIGN_SERVICE_PURCHASE = "3125";

// The amounts the form's lines are filled from, in cents.
struct Buckets {
    // Signs are turned so that ordinary business gives positive amounts: revenue and output tax
    // are kept as credit less debit, purchases and input tax as debit less credit. The number
    // beside a field is the form's code for it.
    std::int64_t full_rate = 0;       // 81
    std::int64_t reduced_rate = 0;    // 86
    std::int64_t zero_rate = 0;       // 87
    std::int64_t intra_eu = 0;        // 41
    std::int64_t export_supply = 0;   // 43
    std::int64_t exempt = 0;          // 48
    std::int64_t eu_service_purchase = 0;       // 46
    std::int64_t foreign_service_purchase = 0;  // 84
    std::int64_t reverse_charge_revenue = 0;    // 60
    std::int64_t eu_service_revenue = 0;        // 21
    std::int64_t non_taxable = 0;               // 45
    std::int64_t input_tax = 0;                 // 66
    std::int64_t import_vat = 0;                // 62
    std::int64_t reverse_charge_input_tax = 0;  // 67
    // Serves only the comparison in the result's check; the payable amount rests on the tax
    // computed from the bases.
    std::int64_t booked_output_tax = 0;
    std::map<std::string, std::int64_t> unassigned;  // revenue accounts without a rate
    std::int64_t small_business_revenue = 0;
};

std::int64_t checked_add(std::int64_t a, std::int64_t b) {
    return (Money::from_cents(a) + Money::from_cents(b)).cents();
}

// Finds the one bucket a revenue sum belongs to. The accounts with a meaning of their own must be
// tested before the rate: cash_basis_sums enters them at rate 0, and testing the rate first would
// put an intra-EU supply among the exempt revenue.
void add_revenue(Buckets& buckets, const VatAccountSum& sum) {
    const std::int64_t amount = sum.credit_minus_debit_cents;
    const std::string_view code = sum.account_code;
    std::int64_t* target = nullptr;
    if (code == INTRA_EU_SUPPLY_REVENUE_ACCOUNT) {
        target = &buckets.intra_eu;
    } else if (code == EXPORT_REVENUE_ACCOUNT) {
        target = &buckets.export_supply;
    } else if (code == EU_SERVICE_REVENUE_ACCOUNT) {
        target = &buckets.eu_service_revenue;
    } else if (code == REVERSE_CHARGE_REVENUE_ACCOUNT) {
        target = &buckets.reverse_charge_revenue;
    } else if (code == NON_TAXABLE_REVENUE_ACCOUNT) {
        target = &buckets.non_taxable;
    } else if (sum.allowed_tax_rate == FULL_RATE) {
        target = &buckets.full_rate;
    } else if (sum.allowed_tax_rate == REDUCED_RATE) {
        target = &buckets.reduced_rate;
    } else if (sum.allowed_tax_rate == 0) {
        // 8100 holds the standard case at 0 % (§ 12 Abs. 3 UStG), the other exemptions and
        // the revenue of a § 19 business; the tax case of the invoice tells them apart.
        if (sum.tax_treatment == tax_treatment_name(TaxTreatment::STANDARD)) {
            target = &buckets.zero_rate;
        } else if (sum.tax_treatment == tax_treatment_name(TaxTreatment::SMALL_BUSINESS)) {
            target = &buckets.small_business_revenue;
        } else {
            target = &buckets.exempt;
        }
    } else {
        // Reached when the account has no rate or one other than 19, 7 and 0; an empty optional
        // doesn't compare equal to 0, so it can't slip into the zero-rate branch. The amount is
        // kept per account because each gets its own note.
        buckets.unassigned[sum.account_code] =
            checked_add(buckets.unassigned[sum.account_code], amount);
        return;
    }
    *target = checked_add(*target, amount);
}

// Accounts are matched by code first, and the category decides only for the rest. A sum that is
// neither one of the listed accounts nor revenue, such as a bank account, is passed over, so
// callers needn't filter their sums.
Buckets fill_buckets(const std::vector<VatAccountSum>& sums) {
    Buckets buckets;
    for (const VatAccountSum& sum : sums) {
        const std::string_view code = sum.account_code;
        const std::int64_t amount = sum.credit_minus_debit_cents;
        if (code == output_tax_account(FULL_RATE) || code == output_tax_account(REDUCED_RATE) ||
            code == REVERSE_CHARGE_OUTPUT_TAX_ACCOUNT) {
            buckets.booked_output_tax = checked_add(buckets.booked_output_tax, amount);
        } else if (code == input_tax_account(FULL_RATE) ||
                   code == input_tax_account(REDUCED_RATE)) {
            // Input tax is booked on the debit side, so credit less debit is negative: a sum of
            // -1900 adds 1900 here. The purchase and import accounts below are turned round for
            // the same reason.
            buckets.input_tax = checked_add(buckets.input_tax, -amount);
        } else if (code == REVERSE_CHARGE_INPUT_TAX_ACCOUNT) {
            buckets.reverse_charge_input_tax = checked_add(buckets.reverse_charge_input_tax, -amount);
        } else if (code == IMPORT_VAT) {
            buckets.import_vat = checked_add(buckets.import_vat, -amount);
        } else if (code == EU_SERVICE_PURCHASE) {
            buckets.eu_service_purchase = checked_add(buckets.eu_service_purchase, -amount);
        } else if (code == FOREIGN_SERVICE_PURCHASE) {
            buckets.foreign_service_purchase =
                checked_add(buckets.foreign_service_purchase, -amount);
        } else if (sum.category == "REVENUE") {
            add_revenue(buckets, sum);
        }
    }
    return buckets;
}

// Whole euros with the cents dropped, towards zero.
std::int64_t whole_euros(std::int64_t cents) { return cents / CENTS_PER_EURO; }

// The tax the form computes: the rate applied to the whole-euro base, in cents.
std::int64_t tax_on_base(std::int64_t base_euros, int rate) { return base_euros * rate; }

// `gross` must be positive; cash_basis_sums skips receipts where it isn't. With 10000 of net, 5950
// paid and 11900 gross the share is 5000.
std::int64_t rounded_share(std::int64_t amount, std::int64_t paid, std::int64_t gross) {
    // amount × paid ÷ gross, half away from zero, in 128 bits.
    const __int128 product = static_cast<__int128>(amount) * paid;
    // Doubling both sides allows half the divisor to be added without halving an odd `gross`. The
    // addition follows the sign because integer division cuts towards zero: 1 × 1 ÷ 2 becomes (2 +
    // 2) / 4 = 1, and -1 × 1 ÷ 2 becomes (-2 - 2) / 4 = -1.
    const __int128 doubled = product * 2;
    const __int128 divisor = static_cast<__int128>(gross) * 2;
    __int128 quotient = (doubled + (product >= 0 ? gross : -gross)) / divisor;
    return static_cast<std::int64_t>(quotient);
}

constexpr std::string_view SECTION_TAXABLE = "Steuerpflichtige Umsätze";
constexpr std::string_view SECTION_FREE_WITH = "Steuerfreie Umsätze mit Vorsteuerabzug";
constexpr std::string_view SECTION_FREE_WITHOUT = "Steuerfreie Umsätze ohne Vorsteuerabzug";
constexpr std::string_view SECTION_RECIPIENT =
    "Leistungsempfänger als Steuerschuldner (§ 13b UStG)";
constexpr std::string_view SECTION_SUPPLEMENT = "Ergänzende Angaben zu Umsätzen";
constexpr std::string_view SECTION_INPUT = "Abziehbare Vorsteuerbeträge";
constexpr std::string_view SECTION_RESULT = "Berechnung der Vorauszahlung";

// The suffix is the form's code of the base, also on the tax that belongs to it. Bases are in
// whole euros, while the taxes and both totals are in cents.
struct Computed {
    Buckets buckets;
    std::int64_t base_81, base_86, base_46, base_84;
    std::int64_t tax_81, tax_86, tax_46, tax_84;
    std::int64_t output_tax;
    std::int64_t input_tax;
};

Computed compute(const std::vector<VatAccountSum>& sums) {
    Computed c{fill_buckets(sums), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The tax must come from the cut base, as on the form, and not from the cents. Revenue of
    // 123456 cents gives a base of 1234 euros and a tax of 1234 × 19 = 23446 cents; no division by
    // 100 is needed, since one percent of a euro is one cent.
    c.base_81 = whole_euros(c.buckets.full_rate);
    c.base_86 = whole_euros(c.buckets.reduced_rate);
    c.base_46 = whole_euros(c.buckets.eu_service_purchase);
    c.base_84 = whole_euros(c.buckets.foreign_service_purchase);
    c.tax_81 = tax_on_base(c.base_81, FULL_RATE);
    c.tax_86 = tax_on_base(c.base_86, REDUCED_RATE);
    // For the purchased services under § 13b the business owes the tax itself, so it is computed
    // at the full rate and counted as output tax. The matching deduction comes from the
    // reverse-charge input tax account.
    c.tax_46 = tax_on_base(c.base_46, FULL_RATE);
    c.tax_84 = tax_on_base(c.base_84, FULL_RATE);
    c.output_tax = c.tax_81 + c.tax_86 + c.tax_46 + c.tax_84;
    // Input tax is taken to the cent as booked; unlike output tax it isn't worked out again from a
    // base.
    c.input_tax = c.buckets.input_tax + c.buckets.import_vat + c.buckets.reverse_charge_input_tax;
    return c;
}

// Formats an amount for the notes in German style: 123456789 cents become "1.234.567,89 €".
std::string euro_text(std::int64_t cents) {
    const bool negative = cents < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
    std::string euros = std::to_string(magnitude / CENTS_PER_EURO);
    // Dots are set from the right so that earlier insertions don't shift the later positions. The
    // condition i > 0 keeps a number of three or six digits from starting with a dot.
    for (int i = static_cast<int>(euros.size()) - 3; i > 0; i -= 3) euros.insert(i, ".");
    const auto rest = magnitude % CENTS_PER_EURO;
    return (negative ? "-" : "") + euros + "," + (rest < 10 ? "0" : "") + std::to_string(rest) +
           " €";
}

}  // namespace

std::string_view vat_basis_name(VatBasis basis) {
    return basis == VatBasis::CASH ? "cash" : "accrual";
}

// These are the names vat_basis_name writes, so a stored basis reads back unchanged. The
// comparison is exact; trimming and the choice between an error and a default are left to the
// caller.
std::optional<VatBasis> parse_vat_basis(std::string_view name) {
    if (name == "accrual") return VatBasis::ACCRUAL;
    if (name == "cash") return VatBasis::CASH;
    return std::nullopt;
}

std::string_view vat_return_interval_name(VatReturnInterval interval) {
    return interval == VatReturnInterval::QUARTERLY ? "quarterly" : "monthly";
}

// Counterpart of vat_return_interval_name; a new interval needs its name in both, or it would be
// written as "monthly".
std::optional<VatReturnInterval> parse_vat_return_interval(std::string_view name) {
    if (name == "monthly") return VatReturnInterval::MONTHLY;
    if (name == "quarterly") return VatReturnInterval::QUARTERLY;
    return std::nullopt;
}

VatPeriod read_vat_period(std::string_view text) {
    // An empty part is refused too, so number_of gets at least one digit. As the text has seven
    // characters, it handles at most four, which can't overflow an int.
    const auto digits = [](std::string_view part) {
        for (const char c : part) {
            if (c < '0' || c > '9') return false;
        }
        return !part.empty();
    };
    const auto number_of = [](std::string_view part) {
        int value = 0;
        for (const char c : part) value = value * 10 + (c - '0');
        return value;
    };
    // The length is tested first because text[4] and the fixed substrings below depend on it.
    if (text.size() != 7 || text[4] != '-' || !digits(text.substr(0, 4))) {
        throw AccountingError(PERIOD_INVALID);
    }
    VatPeriod period;
    period.year = number_of(text.substr(0, 4));
    if (period.year < MIN_YEAR) throw AccountingError(PERIOD_INVALID);
    const std::string_view rest = text.substr(5);
    // Two characters are left after the dash, so a quarter is the letter and exactly one digit.
    // The test comes before the month's, which would refuse the letter.
    if ((rest[0] == 'Q' || rest[0] == 'q') && digits(rest.substr(1))) {
        period.interval = VatReturnInterval::QUARTERLY;
        period.number = number_of(rest.substr(1));
        if (period.number < 1 || period.number > 4) throw AccountingError(PERIOD_INVALID);
        // The third quarter runs from month (3 - 1) × 3 + 1 = 7 to month 9.
        const int first_month = (period.number - 1) * MONTHS_PER_QUARTER + 1;
        const int last_month = first_month + MONTHS_PER_QUARTER - 1;
        period.from = {period.year, first_month, 1};
        period.to = {period.year, last_month, days_in_month(period.year, last_month)};
        // Built from the parsed number instead of the input, so "2026-q3" gets the same label as
        // "2026-Q3".
        period.label = std::string(text.substr(0, 5)) + "Q" + std::to_string(period.number);
    } else if (digits(rest)) {
        // The interval isn't set in this branch; a month relies on the default of VatPeriod.
        period.number = number_of(rest);
        if (period.number < 1 || period.number > 12) throw AccountingError(PERIOD_INVALID);
        period.from = {period.year, period.number, 1};
        period.to = {period.year, period.number, days_in_month(period.year, period.number)};
        period.label = std::string(text);
    } else {
        throw AccountingError(PERIOD_INVALID);
    }
    return period;
}

// Expects a month number from 1 to 12, which read_vat_period ensures; the array access has no
// bounds check of its own.
std::string vat_period_title(const VatPeriod& period) {
    if (period.interval == VatReturnInterval::QUARTERLY) {
        return std::to_string(period.number) + ". Quartal " + std::to_string(period.year);
    }
    return std::string(MONTH_NAMES[static_cast<std::size_t>(period.number - 1)]) + " " +
           std::to_string(period.year);
}

std::vector<VatAccountSum> cash_basis_sums(const std::vector<CashReceipt>& receipts) {
    // The tax case is part of the key because one revenue account can hold several cases at 0 %,
    // and add_revenue needs the case to tell them apart. The map also makes the order of the
    // result independent of the order of the receipts.
    std::map<std::pair<std::string, std::string>, VatAccountSum> by_account;
    const auto add = [&](std::string code, std::optional<int> rate, std::string_view category,
                         const std::string& treatment, std::int64_t cents) {
        // The key copies `code`, so this lookup has to stay ahead of the move in the next line.
        auto& sum = by_account[{code, treatment}];
        sum.account_code = std::move(code);
        sum.category = std::string(category);
        sum.allowed_tax_rate = rate;
        sum.tax_treatment = treatment;
        sum.credit_minus_debit_cents = checked_add(sum.credit_minus_debit_cents, cents);
    };
    for (const CashReceipt& receipt : receipts) {
        // The gross is the divisor of both shares, so zero must not get past this point.
        if (receipt.invoice_gross_cents <= 0) continue;
        const auto treatment =
            parse_tax_treatment(receipt.tax_treatment).value_or(TaxTreatment::STANDARD);
        // Net and tax are each rounded on their own. If 5950 of an invoice of 11900 gross is paid,
        // its net of 10000 counts with 5000 and its tax of 1900 with 950.
        const std::int64_t net =
            rounded_share(receipt.net_cents, receipt.paid_cents, receipt.invoice_gross_cents);
        const std::int64_t tax =
            rounded_share(receipt.tax_cents, receipt.paid_cents, receipt.invoice_gross_cents);
        const auto case_account = tax_treatment_revenue_account(treatment);
        // A tax case with its own revenue account takes precedence over the account of the rate,
        // and is entered at rate 0 below.
        const std::string revenue(case_account ? *case_account
                                               : default_revenue_account(receipt.tax_rate));
        add(revenue, case_account ? std::optional<int>(0) : std::optional<int>(receipt.tax_rate),
            "REVENUE", receipt.tax_treatment, net);
        // Stands in for the output tax booking, so that the check has something to compare on the
        // cash basis as well. It doesn't change the payable amount, which is computed from the
        // net.
        if (tax != 0) {
            if (const auto account = output_tax_account(receipt.tax_rate)) {
                add(std::string(*account), receipt.tax_rate, "LIABILITY", receipt.tax_treatment,
                    tax);
            }
        }
    }
    std::vector<VatAccountSum> sums;
    for (auto& [key, sum] : by_account) sums.push_back(std::move(sum));
    return sums;
}

// Positive when tax is owed, negative when input tax prevails. The special prepayment isn't
// deducted here, in contrast to the payable amount of compute_vat_return.
std::int64_t vat_prepayment_cents(const std::vector<VatAccountSum>& sums) {
    const Computed c = compute(sums);
    return c.output_tax - c.input_tax;
}

std::int64_t special_prepayment_cents(std::int64_t previous_year_prepayments_cents) {
    // A year that ended with a refund or with nothing to pay calls for no special prepayment.
    if (previous_year_prepayments_cents <= 0) return 0;
    // Rounds half up in whole numbers by adding half of the doubled divisor: 50 cents give (100 +
    // 11) / 22 = 5, where plain division by 11 would give 4.
    return (previous_year_prepayments_cents * 2 + SPECIAL_PREPAYMENT_DIVISOR) /
           (SPECIAL_PREPAYMENT_DIVISOR * 2);
}

VatReturn compute_vat_return(const VatReturnInput& input) {
    const Computed c = compute(input.sums);
    const Buckets& b = c.buckets;
    VatReturn result;
    result.period = input.period;
    result.basis = input.basis;
    result.permanent_extension = input.permanent_extension;
    result.output_tax_cents = c.output_tax;
    result.input_tax_cents = c.input_tax;

    const bool monthly = input.period.interval == VatReturnInterval::MONTHLY;
    // The special prepayment is credited in the last period of the year only, and only with the
    // permanent extension. If last year's total is missing it counts as zero.
    if (input.permanent_extension && input.period.last_of_year()) {
        if (monthly) {
            result.special_prepayment_cents =
                special_prepayment_cents(input.previous_year_prepayments_cents.value_or(0));
        } else {
            result.notes.emplace_back(
                "Vierteljahreszahler leisten für die Dauerfristverlängerung keine "
                "Sondervorauszahlung (§ 47 Abs. 1 UStDV); Kz 39 bleibt leer.");
        }
    }
    // Must follow the block above, which sets the special prepayment. With 500000 of output tax,
    // 200000 of input tax and 90909 prepaid, 209091 remains; a negative result is a surplus.
    result.payable_cents = c.output_tax - c.input_tax - result.special_prepayment_cents;

    // For lines where the form asks for a base alone. The tax stays an empty optional, which
    // differs from a tax of zero; tax_only does the reverse and keeps its amount in cents.
    const auto base_only = [](std::string_view section, std::string_view label,
                              std::string_view code, std::int64_t cents) {
        return VatField{section, label, code, whole_euros(cents), "", std::nullopt};
    };
    const auto tax_only = [](std::string_view section, std::string_view label,
                             std::string_view code, std::int64_t cents) {
        return VatField{section, label, "", std::nullopt, code, cents};
    };
    // The values in a row are section, label, code and euros of the base, then code and cents of
    // the tax. Codes 35, 36 and 61 are given as zero because no bucket feeds them.
    result.fields = {
        {SECTION_TAXABLE, "Umsätze zum Steuersatz von 19 %", "81", c.base_81, "", c.tax_81},
        {SECTION_TAXABLE, "Umsätze zum Steuersatz von 7 %", "86", c.base_86, "", c.tax_86},
        base_only(SECTION_TAXABLE, "Umsätze zum Steuersatz von 0 % (§ 12 Abs. 3 UStG)", "87",
                  b.zero_rate),
        {SECTION_TAXABLE, "Umsätze zu anderen Steuersätzen", "35", 0, "36", 0},
        base_only(SECTION_FREE_WITH,
                  "Innergemeinschaftliche Lieferungen (§ 4 Nr. 1 Buchst. b UStG) an Abnehmer "
                  "mit USt-IdNr.",
                  "41", b.intra_eu),
        base_only(SECTION_FREE_WITH,
                  "Weitere steuerfreie Umsätze mit Vorsteuerabzug (z. B. Ausfuhrlieferungen, "
                  "§ 4 Nr. 1 Buchst. a UStG)",
                  "43", b.export_supply),
        base_only(SECTION_FREE_WITHOUT, "Steuerfreie Umsätze ohne Vorsteuerabzug (§ 4 Nr. 8 bis "
                                        "29 UStG)",
                  "48", b.exempt),
        {SECTION_RECIPIENT,
         "Sonstige Leistungen eines im übrigen Gemeinschaftsgebiet ansässigen Unternehmers "
         "(§ 13b Abs. 1 UStG)",
         "46", c.base_46, "47", c.tax_46},
        {SECTION_RECIPIENT, "Andere Leistungen (§ 13b Abs. 2 Nr. 1, 2, 4 bis 12 UStG)", "84",
         c.base_84, "85", c.tax_84},
        base_only(SECTION_SUPPLEMENT,
                  "Steuerpflichtige Umsätze, für die der Leistungsempfänger die Steuer nach § 13b "
                  "Abs. 5 UStG schuldet",
                  "60", b.reverse_charge_revenue),
        base_only(SECTION_SUPPLEMENT,
                  "Nicht steuerbare sonstige Leistungen im übrigen Gemeinschaftsgebiet (§ 18b "
                  "Satz 1 Nr. 2 UStG)",
                  "21", b.eu_service_revenue),
        base_only(SECTION_SUPPLEMENT, "Übrige nicht steuerbare Umsätze (Leistungsort nicht im "
                                      "Inland)",
                  "45", b.non_taxable),
        tax_only(SECTION_INPUT, "Vorsteuerbeträge aus Rechnungen von anderen Unternehmern", "66",
                 b.input_tax),
        tax_only(SECTION_INPUT,
                 "Vorsteuerbeträge aus dem innergemeinschaftlichen Erwerb von Gegenständen", "61",
                 0),
        tax_only(SECTION_INPUT, "Entstandene Einfuhrumsatzsteuer", "62", b.import_vat),
        tax_only(SECTION_INPUT, "Vorsteuerbeträge aus Leistungen im Sinne des § 13b UStG", "67",
                 b.reverse_charge_input_tax),
        tax_only(SECTION_RESULT,
                 "Abzug der festgesetzten Sondervorauszahlung für Dauerfristverlängerung", "39",
                 result.special_prepayment_cents),
        tax_only(SECTION_RESULT,
                 "Verbleibende Umsatzsteuer-Vorauszahlung bzw. verbleibender Überschuss", "83",
                 result.payable_cents),
    };

    // A small difference is normal, because the booked tax rests on full amounts and the computed
    // tax on cut bases. For revenue of 1234.56 € with 234.57 € booked, the form arrives at 234.46
    // €, a difference of 11 cents. Cutting the base accounts for less than 19 cents per line at 19
    // %.
    result.check.booked_output_tax_cents = b.booked_output_tax;
    result.check.computed_output_tax_cents = c.output_tax;
    result.check.difference_cents = b.booked_output_tax - c.output_tax;

    for (const auto& [code, cents] : b.unassigned) {
        // An account whose bookings cancel out leaves an entry of zero, which needs no note.
        if (cents == 0) continue;
        result.notes.push_back("Das Erlöskonto " + code +
                               " hat keinen festen Steuersatz; seine Erlöse von " +
                               euro_text(cents) + " sind keiner Kennzahl zugeordnet.");
    }
    // This revenue is in none of the fields above, so the note is the one place where it shows.
    if (b.small_business_revenue != 0) {
        result.notes.push_back("Umsätze aus Rechnungen als Kleinunternehmer (§ 19 UStG) von " +
                               euro_text(b.small_business_revenue) +
                               " gehören in keine Kennzahl der Voranmeldung.");
    }
    if (input.basis == VatBasis::CASH) {
        result.notes.emplace_back(
            "Versteuerung nach vereinnahmten Entgelten (§ 20 UStG): Ausgangsrechnungen zählen "
            "mit ihrem bezahlten Anteil im Monat der Zahlung.");
    }
    return result;
}

}  // namespace kontavia
