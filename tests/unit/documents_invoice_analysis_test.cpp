/*
 * Free invoice text goes through analyze_invoice_text, and the suggestions that come back are
 * checked as one JSON string or field by field. The first table runs without partners and covers
 * labels, dates, tax rates and amounts. The second passes a partner list and checks which entry is
 * chosen when several names could match. The last test covers the formatting of integer cents, the
 * form in which amounts appear as text. The cases share no state, so rows can be added or
 * reordered freely within the text table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kontavia/core/json.h"
#include "kontavia/documents/invoice_analysis.h"

namespace kontavia {
namespace {

// Comparing the whole serialized object makes the order of the keys and the absence of a field
// part of each expectation: a suggestion that was not found must be left out, not written as null
// or as an empty string.
std::string suggestions_of(const std::string& text, const std::vector<PartnerName>& partners = {}) {
    return write_json(suggestions_to_json(analyze_invoice_text(text, partners)));
}

TEST(DocumentsInvoiceAnalysis, SuggestionsFromInvoiceTexts) {
    struct Case {
        std::string name;
        std::string text;
        std::string expected;
    };
    // Missing values are derived where the others allow it. Gross 1190.00 at 19 % gives 1190.00 /
    // 1.19 = 1000.00 net, and 1.00 at 7 % gives 0.9346, rounded to 0.93. The rate itself can come
    // from net and tax: 14.00 / 200.00 is 7 %, while 30.00 / 200.00 is 15 % and is dropped. For
    // dates the first labelled one decides: if it cannot be read, a later valid one is not tried.
    const std::vector<Case> cases = {
        {"complete German invoice",
         "Rechnungsnr.: RE-2024-17\nDatum: 03.02.24\nNettobetrag 100,00 EUR\nMwSt 19 % 19,00\n"
         "Gesamtbetrag 119,00",
         R"({"invoice_number": "RE-2024-17", "invoice_date": "2024-02-03", "tax_rate": 19, )"
         R"("net_amount": "100.00", "gross_amount": "119.00"})"},
        {"net derived from gross and rate", "Gesamtbetrag: 1.190,00 €\nenthält 19 % Umsatzsteuer",
         R"({"tax_rate": 19, "net_amount": "1000.00", "gross_amount": "1190.00"})"},
        {"net derived and rounded to cents", "Zahlbetrag EUR 1,00\n7%",
         R"({"tax_rate": 7, "net_amount": "0.93", "gross_amount": "1.00"})"},
        {"rate 7 inferred from net and tax", "Netto 200,00\nUSt 14,00",
         R"({"tax_rate": 7, "net_amount": "200.00"})"},
        {"inferred rate 15 is not suggested", "Netto 200,00\nUSt 30,00",
         R"({"net_amount": "200.00"})"},
        {"labels and values in other letter case", "RECHNUNGSNUMMER: re-1\ngesamtbetrag 10,00",
         R"({"invoice_number": "re-1", "gross_amount": "10.00"})"},
        {"trailing dot of the number dropped", "Rechnungsnummer 2024/001.",
         R"({"invoice_number": "2024/001"})"},
        {"English labels", "Invoice No. INV-77\nInvoice Date: 2024-02-29\nTotal: 1,234.56",
         R"({"invoice_number": "INV-77", "invoice_date": "2024-02-29", )"
         R"("gross_amount": "1.23"})"},
        {"number token too short", "Belegnummer #AB", "{}"},
        {"first labelled date, inside a longer word",
         "Lieferdatum 01.02.2024\nRechnungsdatum 05.02.2024", R"({"invoice_date": "2024-02-01"})"},
        {"mixed separators: no date and no later one", "Datum: 03.02-24\nRechnungsdatum 04.02.2024",
         "{}"},
        {"impossible date", "Datum 30.02.2024", "{}"},
        {"no leap day in 1900", "Datum 29.02.1900", "{}"},
        {"year first with slashes", "Rechnungsdatum: 2024/12/31",
         R"({"invoice_date": "2024-12-31"})"},
        {"day first with hyphens", "Datum 29-02-2024", R"({"invoice_date": "2024-02-29"})"},
        {"two-digit year 00", "Invoice Date 29/02/00", R"({"invoice_date": "2000-02-29"})"},
        {"Invoice Number label", "Invoice Number: X1234", R"({"invoice_number": "X1234"})"},
        {"short year below 1000 padded", "Belegdatum 1.2.024", R"({"invoice_date": "0024-02-01"})"},
        {"rate digits inside a longer number", "Rabatt 17 %", R"({"tax_rate": 7})"},
        {"rate 19 inside 119", "Zuschlag 119%", R"({"tax_rate": 19})"},
        {"Total also inside Subtotal, last amount wins", "Subtotal 100.00\nTotal 119.00",
         R"({"net_amount": "100.00", "gross_amount": "119.00"})"},
        {"zero amounts are skipped", "Gesamtbetrag 0,00\nGesamtbetrag 50,00\nGesamtbetrag 0,00",
         R"({"gross_amount": "50.00"})"},
        {"blanks inside an amount", "Bruttobetrag:   1 234,50", R"({"gross_amount": "1234.50"})"},
        {"tabs and blank runs compacted", "Rechnungsnummer\t\t  R-100",
         R"({"invoice_number": "R-100"})"},
        {"amount too large to hold", "Gesamtbetrag 999999999999999999999,00", "{}"},
        {"empty text", "", "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(suggestions_of(c.text), c.expected);
    }
}

TEST(DocumentsInvoiceAnalysis, PartnerWithTheLongestNameInTheTextWins) {
    // The order matters for one pair: "Alpha" and "ALPHA" are equal once letter case is ignored
    // and have the same length, so the earlier entry wins. "AB" is too short to be matched even
    // where the text repeats it, "ß" has to match "SS", and the blanks around "Süd" must not take
    // part in the comparison.
    const std::vector<PartnerName> partners = {
        {"p-meyer", "Meyer", "supplier"},
        {"p-meyer-co", "Meyer & Co. KG", "customer"},
        {"p-ab", "AB", "supplier"},
        {"p-alpha-1", "Alpha", "supplier"},
        {"p-alpha-2", "ALPHA", "service_provider"},
        {"p-strasse", "Straßenbau Nord", "supplier"},
        {"p-padded", "  Süd  ", "customer"},
    };
    struct Case {
        std::string text;
        std::string expected_id;  // empty: no partner
    };
    const std::vector<Case> cases = {
        {"Rechnung von MEYER & CO. KG, Meyer-Str. 1", "p-meyer-co"},
        {"Herr Meyer", "p-meyer"},
        {"AB AB AB", ""},
        {"alpha liefert", "p-alpha-1"},
        {"STRASSENBAU NORD GMBH", "p-strasse"},
        {"Filiale süd", "p-padded"},
        {"Niemand", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The first text contains both "Meyer" and "Meyer & Co. KG", so it fails if the first hit
        // in list order is taken instead of the longest name.
        const InvoiceSuggestions found = analyze_invoice_text(c.text, partners);
        // The partner is optional, so it is tested before its id is read; no match then compares
        // as the empty string.
        EXPECT_EQ(found.partner ? found.partner->id : "", c.expected_id);
    }
    // The name and type in the output are those of the partner record, next to its id, and no
    // invoice field appears because the text has none.
    EXPECT_EQ(suggestions_of("Meyer & Co. KG", partners),
              R"({"partner_id": "p-meyer-co", "partner_name": "Meyer & Co. KG", )"
              R"("partner_type": "customer"})");
}

TEST(DocumentsInvoiceAnalysis, CentsAsDecimalText) {
    // The fraction has two digits even below ten cents, so 5 becomes 0.05 and not 0.5.
    EXPECT_EQ(cents_to_decimal_text(119000), "1190.00");
    EXPECT_EQ(cents_to_decimal_text(5), "0.05");
    EXPECT_EQ(cents_to_decimal_text(-1234), "-12.34");
    // The smallest 64-bit value has no positive counterpart in the same type, so simply negating
    // it to print the digits would overflow.
    EXPECT_EQ(cents_to_decimal_text(INT64_MIN), "-92233720368547758.08");
}

}  // namespace
}  // namespace kontavia
