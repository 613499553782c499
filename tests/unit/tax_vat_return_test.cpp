// The VAT return figures: each tax case on its Kennzahl, the whole-euro bases and the tax the form
// computes from them, credit notes, the check against the booked tax, the Sondervorauszahlung and
// the cash basis.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kontavia/core/errors.h"
#include "kontavia/tax/tax_settings.h"
#include "kontavia/tax/vat_return.h"

namespace kontavia {
namespace {

// Amounts are credit minus debit, so revenue and output tax come in positive, while expenses and
// input tax come in negative. `rate` is empty for an account without a fixed rate, and an empty
// `treatment` stands for a booking that names no tax case.
VatAccountSum sum(std::string code, std::string category, std::optional<int> rate,
                  std::int64_t credit_minus_debit, std::string treatment = "") {
    return {std::move(code), std::move(category), rate, std::move(treatment), credit_minus_debit};
}

// "base/tax" of every Kennzahl that is filled ("-" for the part a line lacks).
std::map<std::string, std::string> filled(const VatReturn& figures) {
    std::map<std::string, std::string> result;
    for (const VatField& field : figures.fields) {
        // A part counts as filled when it is present and not zero. A field with a base but no tax
        // is therefore kept, while a field whose parts are zero or absent is dropped.
        const bool base = field.base_euros && *field.base_euros != 0;
        const bool tax = field.tax_cents && *field.tax_cents != 0;
        if (!base && !tax) continue;
        // The base's Kennzahl is the key where a line has one. Lines with tax alone, such as 83 or
        // 66, go under their tax code.
        const std::string code(field.base_code.empty() ? field.tax_code : field.base_code);
        result[code] = (field.base_euros ? std::to_string(*field.base_euros) : "-") + "/" +
                       (field.tax_cents ? std::to_string(*field.tax_cents) : "-");
    }
    return result;
}

// Sets the period and the sums and leaves everything else at the defaults of `VatReturnInput`.
// Tests that need the cash basis or the permanent extension build the input themselves.
VatReturn figures_of(std::vector<VatAccountSum> sums, std::string_view period = "2027-01") {
    VatReturnInput input;
    input.period = read_vat_period(period);
    input.sums = std::move(sums);
    return compute_vat_return(input);
}

TEST(VatReturn, EachTaxCaseFillsItsKennzahl) {
    struct Case {
        const char* what;
        std::vector<VatAccountSum> sums;
        std::map<std::string, std::string> expected;
    };
    // Base lines are checked in whole euros and their tax in cents. For 100.99 € at 19 % the base
    // is 100 and the tax 19.00 €, not the booked 19.19 €. Kennzahl 83 is that computed tax less
    // the input tax: the EU purchase owes 190.00 € on 1,000 €, deducts the booked 190.10 € and
    // ends at -0.10 €. Where the two cancel out, as with 95.00 € for the purchase from abroad, 83
    // is zero and `filled` leaves it out.
    const std::vector<Case> cases = {
        {"19 %: cents dropped from the base, tax from the whole euros",
         {sum("8400", "REVENUE", 19, 10099), sum("1776", "LIABILITY", 19, 1919)},
         {{"81", "100/1900"}, {"83", "-/1900"}}},
        {"7 %", {sum("8300", "REVENUE", 7, 123456), sum("1771", "LIABILITY", 7, 8642)},
         {{"86", "1234/8638"}, {"83", "-/8638"}}},
        {"0 % in the standard case (§ 12 Abs. 3)", {sum("8100", "REVENUE", 0, 50000, "standard")},
         {{"87", "500/-"}}},
        {"exempt invoice and exempt free booking",
         {sum("8100", "REVENUE", 0, 30000, "exempt"), sum("8100", "REVENUE", 0, 2099, "")},
         {{"48", "320/-"}}},
        {"intra-EU supply", {sum("8125", "REVENUE", 0, 99999, "intra_eu_supply")},
         {{"41", "999/-"}}},
        {"export", {sum("8120", "REVENUE", 0, 100000, "export")}, {{"43", "1000/-"}}},
        {"EU service", {sum("8336", "REVENUE", 0, 70000, "eu_service")}, {{"21", "700/-"}}},
        {"§ 13b revenue", {sum("8337", "REVENUE", 0, 40050, "reverse_charge")},
         {{"60", "400/-"}}},
        {"not taxable here", {sum("8338", "REVENUE", 0, 1000)}, {{"45", "10/-"}}},
        {"§ 13b purchase from an EU company: tax owed and deducted",
         {sum("3123", "EXPENSE", 19, -100050), sum("1787", "LIABILITY", 19, 19010),
          sum("1577", "ASSET", 19, -19010)},
         {{"46", "1000/19000"}, {"67", "-/19010"}, {"83", "-/-10"}}},
        {"§ 13b purchase from abroad",
         {sum("3125", "EXPENSE", 19, -50000), sum("1787", "LIABILITY", 19, 9500),
          sum("1577", "ASSET", 19, -9500)},
         {{"84", "500/9500"}, {"67", "-/9500"}}},
        {"input tax and import VAT",
         {sum("1576", "ASSET", 19, -1900), sum("1571", "ASSET", 7, -70),
          sum("1588", "ASSET", std::nullopt, -500)},
         {{"66", "-/1970"}, {"62", "-/500"}, {"83", "-/-2470"}}},
        {"a credit note larger than the month's revenue: the base stays negative",
         {sum("8400", "REVENUE", 19, -15050), sum("1776", "LIABILITY", 19, -2860)},
         {{"81", "-150/-2850"}, {"83", "-/-2850"}}},
    };
    for (const Case& c : cases) {
        // All cases share one expectation, so the trace is what tells a failing tax case from the
        // others.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(filled(figures_of(c.sums)), c.expected);
    }
}

TEST(VatReturn, TheCheckShowsTheDifferenceBetweenBookedAndComputedTax) {
    // Three invoices of 33.33 € net: 6.33 € tax each, booked 18.99 €; the form: 99 € → 18.81 €.
    const VatReturn figures = figures_of(
        {sum("8400", "REVENUE", 19, 9999), sum("1776", "LIABILITY", 19, 1899),
         sum("1576", "ASSET", 19, -1000)});
    // The difference is booked minus computed output tax: 18.99 € - 18.81 € = 0.18 €. The input
    // tax of 10.00 € stays out of this check and lowers only the amount payable, to 8.81 €.
    EXPECT_EQ(figures.check.booked_output_tax_cents, 1899);
    EXPECT_EQ(figures.check.computed_output_tax_cents, 1881);
    EXPECT_EQ(figures.check.difference_cents, 18);
    EXPECT_EQ(figures.payable_cents, 1881 - 1000);
}

TEST(VatReturn, RevenueWithoutAFixedRateIsNamedNotGuessed) {
    const VatReturn figures = figures_of({sum("8200", "REVENUE", std::nullopt, 123456)});
    EXPECT_TRUE(filled(figures).empty());
    // The assertion ends the test if the note is absent, so `notes[0]` is not read from an empty
    // list. The note is what keeps the amount visible, as no Kennzahl carries it.
    ASSERT_EQ(figures.notes.size(), 1u);
    EXPECT_EQ(figures.notes[0],
              "Das Erlöskonto 8200 hat keinen festen Steuersatz; seine Erlöse von 1.234,56 € "
              "sind keiner Kennzahl zugeordnet.");
}

TEST(VatReturn, SpecialPrepaymentInTheLastMonthOfAMonthlyFiler) {
    VatReturnInput input;
    // No sum for the tax account is given. The 190.00 € still arise, because the form's tax comes
    // from the base of 1,000 € and not from the booking.
    input.sums = {sum("8400", "REVENUE", 19, 100000)};
    input.permanent_extension = true;
    input.previous_year_prepayments_cents = 110006;  // ÷ 11 = 10000.5 → 10001
    input.period = read_vat_period("2027-12");
    VatReturn december = compute_vat_return(input);
    EXPECT_EQ(december.special_prepayment_cents, 10001);
    // The prepayment lowers what is payable in the last month: 190.00 € - 100.01 € = 89.99 €.
    EXPECT_EQ(december.payable_cents, 19000 - 10001);
    EXPECT_EQ(filled(december).at("39"), "-/10001");

    // The same input one month earlier gives no deduction, so the period decides and not just the
    // extension flag.
    input.period = read_vat_period("2027-11");
    EXPECT_EQ(compute_vat_return(input).special_prepayment_cents, 0);
    // Quarterly filers pay none (§ 47 Abs. 1 UStDV), and say so.
    input.period = read_vat_period("2027-Q4");
    const VatReturn fourth = compute_vat_return(input);
    EXPECT_EQ(fourth.special_prepayment_cents, 0);
    EXPECT_EQ(fourth.notes.size(), 1u);
    // A negative total for the previous year gives zero, not a negative prepayment.
    EXPECT_EQ(special_prepayment_cents(-500), 0);
}

TEST(VatReturn, PeriodsAreMonthsOrQuarters) {
    const VatPeriod january = read_vat_period("2027-01");
    EXPECT_EQ(format_iso_date(january.to), "2027-01-31");
    EXPECT_EQ(vat_period_title(january), "Januar 2027");
    // A small q is accepted, and the label is brought to the capital form. 2028 is a leap year, so
    // the February check further down must end on the 29th.
    const VatPeriod first = read_vat_period("2028-q1");
    EXPECT_EQ(first.label, "2028-Q1");
    EXPECT_EQ(format_iso_date(first.to), "2028-03-31");
    EXPECT_EQ(vat_period_title(first), "1. Quartal 2028");
    EXPECT_EQ(format_iso_date(read_vat_period("2028-02").to), "2028-02-29");
    // The list covers months and quarters just outside their range, years and months with too few
    // digits, a wrong separator and a quarter that is no digit. "1999-01" is well formed and is
    // refused for its year.
    for (const char* bad : {"", "2027", "2027-13", "2027-00", "2027-Q5", "2027-Q0", "1999-01",
                            "27-01", "2027-1", "2027/01", "2027-Qx"}) {
        EXPECT_THROW((void)read_vat_period(bad), AccountingError) << bad;
    }
}

TEST(VatReturn, CashBasisCountsThePaidShareOfEachRate) {
    // 100 € at 19 % and 50 € at 7 %: gross 172.50 €; 86.25 € paid = half of each.
    const std::vector<CashReceipt> receipts = {{"standard", 19, 10000, 1900, 17250, 8625},
                                               {"standard", 7, 5000, 350, 17250, 8625}};
    VatReturnInput input;
    input.period = read_vat_period("2027-01");
    input.basis = VatBasis::CASH;
    input.sums = cash_basis_sums(receipts);
    const VatReturn figures = compute_vat_return(input);
    EXPECT_EQ(filled(figures),
              (std::map<std::string, std::string>{
                  {"81", "50/950"}, {"86", "25/175"}, {"83", "-/1125"}}));
    EXPECT_EQ(figures.check.booked_output_tax_cents, 950 + 175);
    // `rfind` with position 0 tests for a prefix. The cash basis note has to be the last one in
    // the list.
    EXPECT_EQ(figures.notes.back().rfind("Versteuerung nach vereinnahmten Entgelten", 0), 0u);

    // A third of 0.10 € rounds half away from zero per payment and rate.
    const auto shares = cash_basis_sums({{"intra_eu_supply", 0, 10, 0, 10, 5}});
    // The receipt has no tax, and the result holds the revenue sum alone, without a tax sum of
    // zero.
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].account_code, "8125");
    EXPECT_EQ(shares[0].credit_minus_debit_cents, 5);
}

TEST(TaxSettings, MembersAreCheckedWithGermanMessages) {
    const TaxSettings defaults;
    // The two DATEV numbers come once as a JSON number and once as a string of digits; both forms
    // must be read.
    const TaxSettings set = read_tax_settings(
        {{"vat_return_period", "quarterly"},
         {"vat_permanent_extension", true},
         {"vat_basis", "cash"},
         {"datev_consultant_number", 1001},
         {"datev_client_number", "99999"}},
        defaults);
    EXPECT_EQ(set.vat_return_period, VatReturnInterval::QUARTERLY);
    EXPECT_TRUE(set.vat_permanent_extension);
    EXPECT_EQ(set.vat_basis, VatBasis::CASH);
    EXPECT_EQ(set.datev_consultant_number, 1001);
    EXPECT_EQ(set.datev_client_number, 99999);
    // `set` serves as the base here and already holds 99999, so an empty result shows that null
    // clears a number instead of keeping it.
    EXPECT_FALSE(read_tax_settings({{"datev_client_number", nullptr}}, set).datev_client_number);

    struct Case {
        boost::json::object request;
        const char* message;
    };
    // The numbers lie one step outside their limits, 1000 and 10000000 for the consultant and 0
    // for the client, or are not whole numbers at all. The message must be the same for a bad
    // value and a bad type.
    const std::vector<Case> cases = {
        {{{"vat_return_period", "yearly"}},
         "Der Voranmeldungszeitraum muss „monthly“ oder „quarterly“ sein."},
        {{{"vat_basis", 1}}, "Die Versteuerungsart muss „accrual“ (Soll) oder „cash“ (Ist) sein."},
        {{{"datev_consultant_number", 1000}},
         "Die DATEV-Beraternummer muss eine ganze Zahl von 1001 bis 9999999 sein."},
        {{{"datev_consultant_number", "10000000"}},
         "Die DATEV-Beraternummer muss eine ganze Zahl von 1001 bis 9999999 sein."},
        {{{"datev_client_number", 0}},
         "Die DATEV-Mandantennummer muss eine ganze Zahl von 1 bis 99999 sein."},
        {{{"datev_client_number", "12a"}},
         "Die DATEV-Mandantennummer muss eine ganze Zahl von 1 bis 99999 sein."},
        {{{"datev_client_number", 1.5}},
         "Die DATEV-Mandantennummer muss eine ganze Zahl von 1 bis 99999 sein."},
    };
    for (const Case& c : cases) {
        try {
            (void)read_tax_settings(c.request, defaults);
            // Reached only when nothing was thrown. An exception of another type leaves the loop
            // and fails the test through GoogleTest.
            ADD_FAILURE() << c.message;
        } catch (const AccountingError& error) {
            // Both sides are C strings, so `EXPECT_EQ` would compare addresses instead of the
            // text.
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace kontavia
