/*
 * Checks what is derived from an invoice once it has been read: the arithmetic warnings of
 * check_e_invoice and the booking proposed by suggest_booking. Each test starts from the same
 * consistent fixture, changes fields in memory where needed and compares the outcome with literal
 * rule numbers, amounts or German texts. Those literals are worked out from the fixture's amounts,
 * so a changed fixture moves nearly every expectation here. A suggestion holds either an entry or
 * a reason for refusing one, and its JSON form is checked along with it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kontavia/einvoice/booking_suggestion.h"
#include "kontavia/einvoice/consistency_checks.h"
#include "kontavia/einvoice/e_invoice_reader.h"
#include "unit/einvoice_test_support.h"

namespace kontavia::einvoice {
namespace {

// The ZUGFeRD 1.0 fixture adds up: 2 × 100.00 - 5.00 = 195.00, 19 % = 37.05, 232.05.
EInvoice consistent_invoice() { return read_e_invoice(testing::fixture("zugferd1-comfort.xml")); }

// Order and duplicates are kept, so the comparison also fixes the sequence in which
// check_e_invoice reports its rules and that no rule is reported twice.
std::vector<std::string> rules_of(const std::vector<ConsistencyWarning>& warnings) {
    std::vector<std::string> rules;
    for (const ConsistencyWarning& warning : warnings) rules.push_back(warning.rule);
    return rules;
}

TEST(EInvoiceChecks, WarnsOfEachSumThatDoesNotAddUp) {
    struct Case {
        const char* what;
        // A plain function pointer suffices because the lambdas capture nothing; a change can
        // touch only the invoice handed to it.
        void (*change)(EInvoice&);
        std::vector<std::string> rules;
    };
    // One wrong amount breaks two rules when it is the result of one sum and an operand of the
    // next: a gross of 232.04 misses 195.00 + 37.05 = 232.05 and also disagrees with the amount
    // due, still 232.05. Cases meant to isolate one rule therefore move the dependent totals
    // along.
    const Case cases[] = {
        {"unverändert", [](EInvoice&) {}, {}},
        {"Position", [](EInvoice& i) { i.lines[1].net_cents = 9999; }, {"BR-CO-10"}},
        {"Nachlass", [](EInvoice& i) { i.totals.allowance_total_cents = 0; }, {"BR-CO-13"}},
        {"Zuschlag", [](EInvoice& i) { i.totals.charge_total_cents = 1; }, {"BR-CO-13"}},
        {"Steuer gesamt",
         [](EInvoice& i) {
             // Gross and amount due follow the raised tax, 195.00 + 37.06 = 232.06, so both later
             // sums hold. Only the breakdown, whose single tax is 37.05, contradicts the total of
             // 37.06.
             i.totals.tax_total_cents = 3706;
             i.totals.grand_total_cents = 23206;
             i.totals.amount_due_cents = 23206;
         },
         {"BR-CO-14"}},
        {"Brutto",
         [](EInvoice& i) { i.totals.grand_total_cents = 23204; },
         {"BR-CO-15", "BR-CO-16"}},
        {"Vorauszahlung", [](EInvoice& i) { i.totals.prepaid_cents = 5; }, {"BR-CO-16"}},
        {"Rundung",
         [](EInvoice& i) {
             // The rounding amount is added with its sign: 232.05 - 0.05 = 232.00, which is the
             // amount due set next, so nothing is reported.
             i.totals.rounding_cents = -5;
             i.totals.amount_due_cents = 23200;
         },
         {}},
        // 195.00 × 19 % = 37.05 exactly; one cent off is reported, not tolerated.
        {"Steuer je Satz",
         [](EInvoice& i) {
             // All totals repeat the 37.04 and 195.00 + 37.04 = 232.04 adds up, so only the rule
             // that multiplies basis by rate can notice the cent.
             i.tax_breakdown[0].tax_cents = 3704;
             i.totals.tax_total_cents = 3704;
             i.totals.grand_total_cents = 23204;
             i.totals.amount_due_cents = 23204;
         },
         {"BR-CO-17"}},
        {"fehlende Summen",
         [](EInvoice& i) {
             // A rule with an absent operand is skipped. Counting the absent line total as 0 would
             // report the line sum of 200.00 against it.
             i.totals.line_total_cents.reset();
             i.totals.grand_total_cents.reset();
         },
         {}},
        {"Überlauf",
         [](EInvoice& i) {
             // The sum of these two nets does not fit into 64 bits. No warning is expected, so a
             // sum that cannot be represented counts as not checkable instead of as a mismatch.
             i.lines[0].net_cents = INT64_MAX;
             i.lines[1].net_cents = INT64_MAX;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read anew for each case, because the changes would otherwise pile up and later cases
        // would report the rules of earlier ones.
        EInvoice invoice = consistent_invoice();
        c.change(invoice);
        EXPECT_EQ(rules_of(check_e_invoice(invoice)), c.rules);
    }
}

TEST(EInvoiceChecks, NamesBothAmountsInGerman) {
    EInvoice invoice = consistent_invoice();
    invoice.totals.grand_total_cents = 123456;
    // Kept equal to the gross so that BR-CO-16 still holds and exactly one warning remains.
    invoice.totals.amount_due_cents = 123456;
    const auto warnings = check_e_invoice(invoice);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message,
              "Der Gesamtbetrag einschließlich Umsatzsteuer (1.234,56 EUR) weicht von dem "
              "Nettobetrag zuzüglich Umsatzsteuer (232,05 EUR) ab.");
    invoice = consistent_invoice();
    // 195.00 × 7.5 % = 14.625, which is expected as 14,63, so half a cent rounds up. The stated
    // tax of 37.05 is left alone, so the totals still agree with each other. The rate is stored
    // with a point and printed with a comma.
    invoice.tax_breakdown[0].rate = "7.5";
    EXPECT_EQ(check_e_invoice(invoice)[0].message,
              "Die Umsatzsteuer der Kategorie S zu 7,5 % (37,05 EUR) weicht von der "
              "Bemessungsgrundlage 195,00 EUR mal Steuersatz (14,63 EUR) ab.");
}

TEST(EInvoiceBookingSuggestion, SuggestsAnIncomingInvoiceAtOneRate) {
    // The customer carries exactly the seller's name, "Schäfer" is merely contained in it, and the
    // upper-case supplier matches only if case is ignored for umlauts too.
    const std::vector<PartnerName> partners = {
        {"p-kunde", "Bürobedarf Schäfer GmbH", "customer"},
        {"p-kurz", "Schäfer", "supplier"},
        {"p-lang", "BÜROBEDARF SCHÄFER", "supplier"},
    };
    const BookingSuggestion suggestion = suggest_booking(consistent_invoice(), partners);
    ASSERT_TRUE(suggestion.entry.has_value()) << suggestion.reason;
    const SuggestedEntry& entry = *suggestion.entry;
    EXPECT_EQ(entry.invoice_number, "ZF1-2019-0042");
    EXPECT_EQ(entry.invoice_date, "2019-03-15");
    // A customer is never the partner of an incoming invoice; the longest supplier name wins.
    ASSERT_TRUE(entry.partner.has_value());
    EXPECT_EQ(entry.partner->id, "p-lang");
    EXPECT_EQ(entry.net_cents, 19500);
    EXPECT_EQ(entry.tax_rate, 19);
    EXPECT_EQ(entry.tax_cents, 3705);
    EXPECT_EQ(entry.gross_cents, 23205);
    // The fixture has two lines, but an entry at one rate is described by the name of the first
    // alone.
    EXPECT_EQ(entry.description, "Kopierpapier A4, 500 Blatt");

    const boost::json::value json = booking_suggestion_to_json(suggestion);
    EXPECT_EQ(json.at("invoice_type"), "incoming");
    EXPECT_EQ(json.at("partner_id"), "p-lang");
    EXPECT_EQ(json.at("partner_name"), "BÜROBEDARF SCHÄFER");
    // JSON amounts are text with a decimal point, made from cents: 19500 becomes "195.00", unlike
    // the German format of the messages.
    EXPECT_EQ(json.at("net_amount"), "195.00");
    EXPECT_EQ(json.at("gross_amount"), "232.05");

    // An unknown seller does not prevent the entry. The JSON then carries the name the invoice
    // states, with a null id.
    const BookingSuggestion unmatched = suggest_booking(consistent_invoice(), {});
    EXPECT_FALSE(unmatched.entry->partner.has_value());
    EXPECT_EQ(booking_suggestion_to_json(unmatched).at("partner_name"), "Bürobedarf Schäfer GmbH");
    EXPECT_TRUE(booking_suggestion_to_json(unmatched).at("partner_id").is_null());
}

// Two rates: one invoice with one position per rate, booked at the rate of the larger net.
TEST(EInvoiceBookingSuggestion, SeveralRatesBecomeOnePositionPerRate) {
    EInvoice invoice = consistent_invoice();
    // 1000.00 net at 7 % outweighs 195.00 at 19 %, so the entry's rate becomes 7 although this row
    // comes second; the items keep the order of the breakdown. The totals stay at 195.00, so the
    // 1000.00 of the second item can come only from this row.
    invoice.tax_breakdown.push_back({"S", "7", 100000, 7000, "", ""});
    const BookingSuggestion suggestion = suggest_booking(invoice, {});
    ASSERT_TRUE(suggestion.entry.has_value()) << suggestion.reason;
    ASSERT_EQ(suggestion.entry->positions.size(), 2u);
    EXPECT_EQ(suggestion.entry->tax_rate, 7);
    const auto json = booking_suggestion_to_json(suggestion);
    const auto& items = json.at("items").as_array();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].at("unit_price"), "1000.00");
    EXPECT_EQ(items[1].at("tax_rate"), 7);
    EXPECT_EQ(items[1].at("unit"), "LS");
    // Each position is described by the lines of its rate; a rate without lines says so.
    EXPECT_EQ(items[0].at("description"), "Kopierpapier A4, 500 Blatt, Kugelschreiber blau");
    EXPECT_EQ(items[1].at("description"), "Leistungen zu 7 %");
    // "7.00" has to match the "7" of the breakdown, so rates are compared by value and not as
    // text. The pen thereby leaves the 19 % description.
    invoice.lines[1].tax_rate = "7.00";
    // Together with the pen this makes five lines at 7 %. The repeated "Ordner" is named once, and
    // after three distinct names "Tacker" is covered by "und weitere".
    for (const char* name : {"Ordner", "Ordner", "Locher", "Tacker"}) {
        InvoiceLine line = invoice.lines[1];
        line.name = name;
        invoice.lines.push_back(line);
    }
    const auto named = booking_suggestion_to_json(suggest_booking(invoice, {}));
    EXPECT_EQ(named.at("items").at(0).at("description"), "Kopierpapier A4, 500 Blatt");
    EXPECT_EQ(named.at("items").at(1).at("description"),
              "Kugelschreiber blau, Ordner, Locher und weitere");
    // One rate keeps the suggestion of one amount, without items.
    EXPECT_FALSE(booking_suggestion_to_json(suggest_booking(consistent_invoice(), {}))
                     .as_object()
                     .contains("items"));
}

TEST(EInvoiceBookingSuggestion, GivesAReasonInsteadOfAWrongBooking) {
    struct Case {
        const char* what;
        void (*change)(EInvoice&);
        std::string reason;
    };
    const Case cases[] = {
        {"zwei Sätze ohne Nettobetrag je Satz",
         [](EInvoice& i) {
             // The tax is given but the net is not, and no net is calculated back from the tax.
             i.tax_breakdown.push_back({"S", "7", std::nullopt, 7, "", ""});
         },
         "Die E-Rechnung enthält mehrere Steuersätze ohne Nettobetrag je Satz und muss von Hand "
         "gebucht werden."},
        {"zwei Sätze, einer nicht buchbar",
         [](EInvoice& i) {
             // One rate that cannot be booked refuses the whole invoice; the 19 % share is not
             // booked by itself.
             i.tax_breakdown.push_back({"S", "16", 100, 16, "", ""});
         },
         "Der Steuersatz von 16 % der E-Rechnung kann nicht gebucht werden (möglich sind 0, 7 und "
         "19 %)."},
        {"16 %", [](EInvoice& i) { i.tax_breakdown[0].rate = "16"; },
         "Der Steuersatz von 16 % der E-Rechnung kann nicht gebucht werden (möglich sind 0, 7 und "
         "19 %)."},
        {"7,5 %", [](EInvoice& i) { i.tax_breakdown[0].rate = "7.5"; },
         "Der Steuersatz von 7,5 % der E-Rechnung kann nicht gebucht werden (möglich sind 0, 7 "
         "und 19 %)."},
        {"Gutschrift", [](EInvoice& i) { i.type_code = "381"; },
         "Gutschriften können nicht als Eingangsrechnung gebucht werden."},
        {"Fremdwährung", [](EInvoice& i) { i.currency = "CHF"; },
         "Nur E-Rechnungen in Euro können gebucht werden."},
        {"kein Satz",
         [](EInvoice& i) {
             // Both have to go, because the rate of the lines stands in for an empty breakdown.
             i.tax_breakdown.clear();
             i.lines.clear();
         },
         "Die E-Rechnung nennt keinen Steuersatz."},
        {"Null netto", [](EInvoice& i) { i.totals.tax_basis_cents = 0; },
         "Die E-Rechnung nennt keinen Nettobetrag größer als 0."},
        {"kein Datum", [](EInvoice& i) { i.issue_date.clear(); },
         "Die E-Rechnung nennt kein Rechnungsdatum."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EInvoice invoice = consistent_invoice();
        c.change(invoice);
        const BookingSuggestion suggestion = suggest_booking(invoice, {});
        EXPECT_FALSE(suggestion.entry.has_value());
        EXPECT_EQ(suggestion.reason, c.reason);
        // A refusal becomes JSON null, so the reason has to be taken from the suggestion itself.
        EXPECT_TRUE(booking_suggestion_to_json(suggestion).is_null());
    }
    // Without a breakdown the lines' rate counts; a category without rate books at 0 %.
    EInvoice exempt = consistent_invoice();
    exempt.tax_breakdown = {{"O", "", 19500, 0, "", ""}};
    ASSERT_TRUE(suggest_booking(exempt, {}).entry.has_value());
    EXPECT_EQ(suggest_booking(exempt, {}).entry->tax_rate, 0);
    EInvoice without_breakdown = consistent_invoice();
    without_breakdown.tax_breakdown.clear();
    EXPECT_EQ(suggest_booking(without_breakdown, {}).entry->tax_rate, 19);
}

}  // namespace
}  // namespace kontavia::einvoice
