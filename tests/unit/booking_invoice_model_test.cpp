// The pure rules of the invoice model: IBAN/BIC/USt-IdNr. checks, line nets to four places, the
// tax applied once per rate, and the journal lines of several positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kontavia/booking/invoice_model.h"
#include "kontavia/booking/master_data_rules.h"
#include "kontavia/core/errors.h"

namespace kontavia {
namespace {

// The checkers return the normalised value, without blanks and in capitals, and throw
// AccountingError for bad input. An empty IBAN is accepted and stays empty.
TEST(MasterDataRules, IbanCheckDigitsBicAndVatIds) {
    EXPECT_EQ(checked_iban(" de89 3704 0044 0532 0130 00 ", "IBAN"), "DE89370400440532013000");
    EXPECT_EQ(checked_iban("GB82 WEST 1234 5698 7654 32", "IBAN"), "GB82WEST12345698765432");
    EXPECT_EQ(checked_iban("", "IBAN"), "");
    // In order: a wrong check digit, one character too few, digits in place of the country code,
    // and a letter outside ASCII.
    for (const char* bad : {"DE88370400440532013000", "DE8937040044053201300", "1289370400440532",
                            "DE89 3704 0044 0532 0130 0Ä"}) {
        EXPECT_THROW((void)checked_iban(bad, "IBAN"), AccountingError) << bad;
    }
    EXPECT_EQ(checked_bic("cobadeff", "BIC"), "COBADEFF");
    EXPECT_EQ(checked_bic("COBADEFFXXX", "BIC"), "COBADEFFXXX");
    // A BIC has 8 or 11 characters, so 7, 9 and 12 fail. The last one has the right length but a
    // zero among its leading letters.
    for (const char* bad : {"COBADEF", "COBADEFFX", "COBADEFFXXXX", "C0BADEFF"}) {
        EXPECT_THROW((void)checked_bic(bad, "BIC"), AccountingError) << bad;
    }
    EXPECT_EQ(checked_vat_id("de 123 456 789", "USt-IdNr."), "DE123456789");
    EXPECT_EQ(checked_vat_id("ATU12345678", "USt-IdNr."), "ATU12345678");
    // The rule of exactly nine digits belongs to the DE prefix; ATU12345678 above passes with a
    // letter and eight digits.
    for (const char* bad : {"DE12345678", "DE1234567890", "DE12345678X", "123456789", "D"}) {
        EXPECT_THROW((void)checked_vat_id(bad, "USt-IdNr."), AccountingError) << bad;
    }
    // The label passed by the caller opens the message, so the user sees which field is wrong.
    try {
        (void)checked_vat_id("DE1", "USt-IdNr. des Kunden");
        ADD_FAILURE();
    } catch (const AccountingError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "USt-IdNr. des Kunden ist ungültig: Eine deutsche USt-IdNr. besteht aus DE und 9 "
                  "Ziffern.");
    }
}

TEST(InvoiceModel, LineNetsRoundOnceToTheCent) {
    struct Case {
        const char* quantity;
        const char* price;
        std::int64_t cents;
    };
    // Quantity and price keep their four places until the product is rounded: 1.2345 × 10.0001 =
    // 12.34512345 becomes 12.35, and 2,5 × 19,99 = 49.975 becomes 49.98. Half a cent goes up, and
    // a decimal comma is read like a point.
    const std::vector<Case> cases = {
        {"1", "0.005", 1},       {"3", "0.3333", 100},   {"1.2345", "10.0001", 1235},
        {"0.0001", "0.0001", 0}, {"2,5", "19,99", 4998}, {"1000000", "9999.9999", 999999990000},
    };
    for (const auto& c : cases) {
        const auto quantity = read_four_place_decimal(c.quantity);
        const auto price = read_four_place_decimal(c.price);
        ASSERT_TRUE(quantity && price) << c.quantity << " × " << c.price;
        EXPECT_EQ(line_net(*quantity, *price).cents(), c.cents) << c.quantity << " × " << c.price;
    }
    // The reader reports bad input with an empty result instead of an exception. Zero, negative
    // numbers and a fifth decimal place are refused as well, not rounded.
    for (const char* bad : {"0", "-1", "1.00001", "abc", "", "NaN", "1e20"}) {
        EXPECT_FALSE(read_four_place_decimal(bad)) << bad;
    }
    // The integer form counts ten-thousandths, and trailing zeros are dropped from the text.
    EXPECT_EQ(four_place_text(15000), "1.5");
}

// Sets the net directly, without quantity and price, so the tests below depend on the grouping and
// not on line_net.
InvoicePosition position(int number, std::int64_t net_cents, int rate, const std::string& account) {
    InvoicePosition p;
    p.position_number = number;
    p.net = Money::from_cents(net_cents);
    p.tax_rate = rate;
    p.counter_account_code = account;
    return p;
}

TEST(InvoiceModel, TaxPerRateOnTheSumAndLinesOfSeveralPositions) {
    // Per line, 7 × 0,0057 € rounds to 0,07 €; once on 0,21 € it is 0,04 €.
    std::vector<InvoicePosition> positions;
    for (int i = 1; i <= 7; ++i) positions.push_back(position(i, 3, 19, "8400"));
    positions.push_back(position(8, 250, 7, "8300"));
    const auto groups = tax_breakdown(positions, TaxTreatment::STANDARD);
    // Stops the test before the indexed accesses below if a group is missing.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].tax_rate, 19);
    EXPECT_EQ(groups[0].net.cents(), 21);
    EXPECT_EQ(groups[0].tax.cents(), 4);
    EXPECT_EQ(groups[1].tax.cents(), 18);  // 17,5 cents, half away from zero
    EXPECT_EQ(invoice_totals(groups).gross.cents(), 21 + 4 + 250 + 18);

    // A credit note turns the sides round: 1400 is credited with the gross 293, while revenue and
    // tax are debited with 21 + 250 + 4 + 18 = 293. The seven positions on 8400 merge into one
    // line of 21.
    const auto lines = invoice_booking_lines(InvoiceType::OUTGOING, DocumentKind::CREDIT_NOTE,
                                             positions, groups, false);
    std::vector<std::string> booked;
    for (const auto& line : lines) {
        booked.push_back(line.account_code + " " + std::to_string(line.debit_cents) + "/" +
                         std::to_string(line.credit_cents));
    }
    EXPECT_EQ(booked, (std::vector<std::string>{"1400 0/293", "8400 21/0", "8300 250/0", "1776 4/0",
                                                "1771 18/0"}));

    // The positions still carry 19 and 7 percent, but the treatment overrides their rates and
    // leaves no tax.
    const auto exempt = tax_breakdown(positions, TaxTreatment::INTRA_EU_SUPPLY);
    for (const auto& group : exempt) {
        EXPECT_EQ(group.tax.cents(), 0);
        EXPECT_EQ(group.tax_category, "K");
    }
    // A small business's incoming invoice books the tax with the cost of its rate's first account.
    const auto incoming = invoice_booking_lines(InvoiceType::INCOMING, DocumentKind::INVOICE,
                                                positions, groups, true);
    // 21 net plus 4 tax at 19 percent make 25 on the first line. The last line credits the whole
    // gross of 293.
    EXPECT_EQ(incoming.front().debit_cents, 25);
    EXPECT_EQ(incoming.back().credit_cents, 293);
}

}  // namespace
}  // namespace kontavia
