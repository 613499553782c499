// The pure parts of the bank matching: invoice number keys and the candidates of a remittance
// text, the ranking of open invoices with its reasons, the rules, and the Skonto booking with
// its tax correction split over the invoice's rates.
#include <gtest/gtest.h>

#include <algorithm>

#include "kontavia/bank/payment_matching.h"
#include "kontavia/booking/cash_discount.h"

namespace kontavia {
namespace {

using bank::InvoiceCandidate;

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

TEST(BankMatching, KeysIgnoreBlanksDashesAndCaseAndFindNumbersSplitOverWords) {
    EXPECT_EQ(bank::invoice_number_key("re-2025 0001"), "RE20250001");
    EXPECT_EQ(bank::invoice_number_key("05-03-2025-0001"), "050320250001");
    const auto keys = bank::reference_candidates("Rg.Nr.: RE 2025-0001, Kd 12 (L-4711).");
    EXPECT_TRUE(contains(keys, "RE20250001"));  // three words joined
    EXPECT_TRUE(contains(keys, "L4711"));       // brackets and the full stop stripped
    EXPECT_FALSE(contains(keys, "12"));         // too short to prove anything
    EXPECT_TRUE(bank::reference_candidates("").empty());
    // A long text stays bounded.
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "W" + std::to_string(i) + " ";
    EXPECT_EQ(bank::reference_candidates(text).size(), bank::MAX_REFERENCE_CANDIDATES);
}

TEST(BankMatching, RankingByNumberAmountSkontoIbanAndNameInTheRightDirection) {
    bank::BankTransaction received;
    received.booking_date = "2025-03-10";
    received.amount_cents = 116620;
    received.remittance_text = "Rechnung RE-1";
    received.counterparty_iban = "DE02120300000000202051";
    received.counterparty_name = "KUNDE GMBH";

    InvoiceCandidate skonto{"a", false, "RE-1", "2025-03-05", "Kunde GmbH", "DE02120300000000202051",
                            119000, 119000, "2025-04-04", "2", 2380, "2025-03-15"};
    InvoiceCandidate late = skonto;  // the same, but the Skonto period is over
    late.invoice_id = "b";
    late.invoice_number = "RE-2";
    late.cash_discount_until = "2025-03-09";
    InvoiceCandidate exact{"c", false, "RE-3", "2025-02-01", "Andere KG", "", 116620, 116620,
                           "", "", 0, ""};
    InvoiceCandidate incoming = exact;  // an incoming invoice never fits money received
    incoming.invoice_id = "d";
    incoming.incoming = true;
    InvoiceCandidate unrelated{"e", false, "RE-9", "2025-01-01", "Fremd", "", 5000, 5000,
                               "", "", 0, ""};

    const auto ranked =
        bank::rank_suggestions(received, {unrelated, incoming, exact, late, skonto});
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].invoice.invoice_id, "a");  // number + Skonto amount + IBAN + name
    EXPECT_EQ(ranked[0].cash_discount_cents, 2380);
    EXPECT_EQ(ranked[0].reasons.size(), 4u);
    EXPECT_NE(ranked[0].reasons[1].find("2 % Skonto"), std::string::npos);
    EXPECT_EQ(ranked[1].invoice.invoice_id, "c");  // the exact open amount
    EXPECT_EQ(ranked[2].invoice.invoice_id, "b");  // IBAN and name only: Skonto period over
    EXPECT_EQ(ranked[2].cash_discount_cents, 0);

    bank::BankTransaction zero = received;
    zero.amount_cents = 0;
    EXPECT_TRUE(bank::rank_suggestions(zero, {skonto}).empty());
}

TEST(BankMatching, TheLongestFittingRuleWinsWithCaseIgnored) {
    const std::vector<bank::BankRule> rules = {
        {"1", "Gebühr", "4970", "", 0, "", ""},
        {"2", "kontoführungsgebühr", "4970", "", 0, "Kontoführung", ""},
        {"3", "Miete", "4210", "", 0, "", ""},
    };
    bank::BankTransaction fee;
    fee.remittance_text = "KONTOFÜHRUNGSGEBÜHR 03/2025";
    ASSERT_NE(bank::matching_rule(rules, fee), nullptr);
    EXPECT_EQ(bank::matching_rule(rules, fee)->id, "2");
    bank::BankTransaction other;
    other.counterparty_name = "Stadtwerke";
    EXPECT_EQ(bank::matching_rule(rules, other), nullptr);
}

TEST(CashDiscount, SplitsOverTheRatesWithTheTaxCorrectionOnBothSides) {
    const PaidInvoice sale{false, "RE-1", "Kunde GmbH"};
    const auto single = cash_discount_booking(sale, {{19, 100000, 19000}}, 2380);
    ASSERT_EQ(single.lines.size(), 3u);
    EXPECT_EQ(single.lines[0].account_code, "8736");
    EXPECT_EQ(single.lines[0].debit_cents, 2000);
    EXPECT_EQ(single.lines[1].account_code, "1776");
    EXPECT_EQ(single.lines[1].debit_cents, 380);
    EXPECT_EQ(single.lines[2].account_code, "1400");
    EXPECT_EQ(single.lines[2].credit_cents, 2380);
    EXPECT_EQ(single.reference, "SK-RE-1");

    // 1.190,00 at 19 % and 107,00 at 7 %: 2 % of 1.297,00 = 25,94 split 23,80 / 2,14.
    const PaidInvoice purchase{true, "L-1", "Lieferant AG"};
    const auto mixed =
        cash_discount_booking(purchase, {{19, 100000, 19000}, {7, 10000, 700}}, 2594);
    std::int64_t debit = 0, credit = 0;
    for (const auto& line : mixed.lines) {
        debit += line.debit_cents;
        credit += line.credit_cents;
    }
    EXPECT_EQ(debit, 2594);
    EXPECT_EQ(credit, 2594);
    EXPECT_EQ(mixed.lines[0].account_code, "1600");
    EXPECT_EQ(mixed.tax_cents, 380 + 14);
    EXPECT_EQ(mixed.net_cents, 2000 + 200);
    const auto input_tax = std::find_if(mixed.lines.begin(), mixed.lines.end(),
                                        [](const BookingLine& l) { return l.account_code == "1571"; });
    ASSERT_NE(input_tax, mixed.lines.end());
    EXPECT_EQ(input_tax->credit_cents, 14);

    // Tax-free: no tax line at all.
    const auto free = cash_discount_booking(sale, {{0, 50000, 0}}, 1000);
    EXPECT_EQ(free.lines.size(), 2u);
    EXPECT_EQ(free.tax_cents, 0);
}

// Each rate books on its own Skonto account: DATEV takes the tax of an automatic account from the
// account, so a 7 % or tax-free Skonto on the 19 % account would correct the wrong tax.
TEST(CashDiscount, EachRateBooksOnItsOwnSkontoAccount) {
    const std::vector<CashDiscountGroup> groups = {
        {19, 100000, 19000}, {7, 10000, 700}, {0, 5000, 0}};
    const struct {
        bool incoming;
        std::vector<std::string> skonto_accounts;
    } cases[] = {{false, {"8736", "8731", "8730"}}, {true, {"3736", "3731", "3730"}}};
    for (const auto& c : cases) {
        const auto booking =
            cash_discount_booking({c.incoming, "R-1", "Partner"}, groups, 2694);
        std::vector<std::string> accounts;
        for (const auto& line : booking.lines) {
            if (line.description.starts_with("Skonto ")) accounts.push_back(line.account_code);
        }
        EXPECT_EQ(accounts, c.skonto_accounts) << c.incoming;
    }
}

}  // namespace
}  // namespace kontavia
