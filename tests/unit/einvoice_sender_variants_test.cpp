// E-invoices as real senders write them: every date format the syntaxes allow, values that are
// unreadable or more exact than cents, parties with only a trading name, UBL 2.0 without a
// document currency, credit notes by document and code, ZUGFeRD 1.0 vocabulary versions, and
// texts and attribute lists far beyond any real invoice.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kontavia/einvoice/booking_suggestion.h"
#include "kontavia/einvoice/e_invoice_reader.h"
#include "unit/einvoice_test_support.h"

namespace kontavia::einvoice {
namespace {

// A small CII invoice (ZUGFeRD 2.x vocabulary) with the given parts.
std::string cii(const std::string& delivery, const std::string& period,
                const std::string& lines = "", const std::string& type_code = "380",
                const std::string& number = "R-1") {
    // The fragments are pasted in unescaped, so delivery, period and lines must be well-formed XML
    // using the ram and udt prefixes declared here, and type_code and number must be plain text.
    // The issue date and the sums (100.00 + 19.00 = 119.00) are fixed, so a warning in a test
    // comes from the part the test passed in.
    return "<rsm:CrossIndustryInvoice"
           " xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\""
           " xmlns:ram=\"urn:un:unece:uncefact:data:standard:"
           "ReusableAggregateBusinessInformationEntity:100\""
           " xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\">"
           "<rsm:ExchangedDocument><ram:ID>" +
           number + "</ram:ID><ram:TypeCode>" + type_code +
           "</ram:TypeCode><ram:IssueDateTime><udt:DateTimeString format=\"102\">20250305"
           "</udt:DateTimeString></ram:IssueDateTime></rsm:ExchangedDocument>"
           "<rsm:SupplyChainTradeTransaction>" +
           lines +
           "<ram:ApplicableHeaderTradeAgreement><ram:SellerTradeParty><ram:Name>Verkäufer GmbH"
           "</ram:Name></ram:SellerTradeParty></ram:ApplicableHeaderTradeAgreement>"
           "<ram:ApplicableHeaderTradeDelivery>" +
           delivery +
           "</ram:ApplicableHeaderTradeDelivery><ram:ApplicableHeaderTradeSettlement>"
           "<ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>" +
           period +
           "<ram:SpecifiedTradeSettlementHeaderMonetarySummation>"
           "<ram:TaxBasisTotalAmount>100.00</ram:TaxBasisTotalAmount>"
           "<ram:TaxTotalAmount currencyID=\"EUR\">19.00</ram:TaxTotalAmount>"
           "<ram:GrandTotalAmount>119.00</ram:GrandTotalAmount>"
           "<ram:DuePayableAmount>119.00</ram:DuePayableAmount>"
           "</ram:SpecifiedTradeSettlementHeaderMonetarySummation>"
           "</ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction>"
           "</rsm:CrossIndustryInvoice>";
}

// Takes the element name without its prefix and adds ram: itself. An empty format is still
// written, as format="", which the reader is expected to treat like 102.
std::string cii_date(const std::string& element, const std::string& format,
                     const std::string& value) {
    return "<ram:" + element + "><udt:DateTimeString format=\"" + format + "\">" + value +
           "</udt:DateTimeString></ram:" + element + ">";
}

// The delivery date, reported by the reader under rule BT-72.
std::string delivered(const std::string& format, const std::string& value) {
    return "<ram:ActualDeliverySupplyChainEvent>" + cii_date("OccurrenceDateTime", format, value) +
           "</ram:ActualDeliverySupplyChainEvent>";
}

// Writes both ends even when a value is empty, so a test can break one end (BT-73 for the start,
// BT-74 for the end) and leave the other blank.
std::string period(const std::string& start_format, const std::string& start,
                   const std::string& end_format, const std::string& end) {
    return "<ram:BillingSpecifiedPeriod>" + cii_date("StartDateTime", start_format, start) +
           cii_date("EndDateTime", end_format, end) + "</ram:BillingSpecifiedPeriod>";
}

// A small UBL invoice or credit note: `root` "Invoice" or "CreditNote", `header` after the
// issue date, `seller` inside cac:Party.
std::string ubl(const std::string& root, const std::string& header, const std::string& seller) {
    // The root name goes into both the element and its default namespace, for example "Invoice"
    // into "...xsd:Invoice-2". Both must change together, or the document would be neither an
    // invoice nor a credit note.
    const std::string prefix = "urn:oasis:names:specification:ubl:schema:xsd:";
    return "<" + root + " xmlns=\"" + prefix + root + "-2\" xmlns:cac=\"" + prefix +
           "CommonAggregateComponents-2\" xmlns:cbc=\"" + prefix +
           "CommonBasicComponents-2\">"
           "<cbc:ID>G-7</cbc:ID><cbc:IssueDate>2025-03-05</cbc:IssueDate>" +
           header + "<cac:AccountingSupplierParty><cac:Party>" + seller +
           "</cac:Party></cac:AccountingSupplierParty>"
           "<cac:TaxTotal><cbc:TaxAmount currencyID=\"EUR\">19.00</cbc:TaxAmount></cac:TaxTotal>"
           "<cac:LegalMonetaryTotal>"
           "<cbc:TaxExclusiveAmount currencyID=\"EUR\">100.00</cbc:TaxExclusiveAmount>"
           "<cbc:TaxInclusiveAmount currencyID=\"EUR\">119.00</cbc:TaxInclusiveAmount>"
           "<cbc:PayableAmount currencyID=\"EUR\">119.00</cbc:PayableAmount>"
           "</cac:LegalMonetaryTotal></" +
           root + ">";
}

// A plain C string: joining it with another literal by + needs a std::string on one side first, as
// the test with both names does.
constexpr const char* TRADING_NAME =
    "<cac:PartyName><cbc:Name>Handelsname Nord</cbc:Name></cac:PartyName>";
constexpr const char* EURO = "<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>";

// Keeps the order and any duplicates of the warnings, so comparing the result with a list also
// checks the sequence in which the reader reports.
std::vector<std::string> rules_of(const EInvoice& invoice) {
    std::vector<std::string> rules;
    for (const auto& warning : invoice.reading_warnings) rules.push_back(warning.rule);
    return rules;
}

// Each case feeds one delivery date and one billing period through the reader, then compares the
// three resulting dates and the rules of the warnings.
TEST(EInvoiceSenderVariants, ReadsEveryCiiDateFormat) {
    struct Case {
        // Ready XML fragments made by delivered() and period().
        std::string delivery, period;
        // Expected ISO dates; an empty text means that the value was left out.
        std::string date, start, end;
        // Expected warnings in reading order. A month or week gives a warning although its date is
        // taken over, because the sender did not name a day.
        std::vector<std::string> rules;
    };
    // The unreadable values each fail for their own reason: hyphens do not belong in format 102,
    // 2025 has only 52 ISO weeks so 202553 does not exist, 202513 has month 13, and 30 February is
    // no day. 202053 is valid because 2020 had 53 weeks, and February 2024 ends on the 29th as a
    // leap year. In the last case the good end date survives the bad start.
    const Case cases[] = {
        // 610: a month, its first day, or its last for the end of a period.
        {delivered("610", "202502"),
         period("610", "202402", "610", "202402"),
         "2025-02-01",
         "2024-02-01",
         "2024-02-29",
         {"BT-72", "BT-73", "BT-74"}},
        // 616: an ISO week, its Monday or its Sunday; week 1 of 2025 begins in 2024.
        {delivered("616", "202501"),
         period("616", "202053", "616", "202501"),
         "2024-12-30",
         "2020-12-28",
         "2025-01-05",
         {"BT-72", "BT-73", "BT-74"}},
        // 203 and 204 carry a time of day; the day counts. A missing format means 102.
        {delivered("203", "202503051230"),
         period("204", "20250301000000", "", "20250331"),
         "2025-03-05",
         "2025-03-01",
         "2025-03-31",
         {}},
        // What is no date in its format is left out with a warning; the invoice is still read.
        {delivered("102", "2025-03-05"),
         period("102", "kein Datum", "616", "202553"),
         "",
         "",
         "",
         {"BT-72", "BT-73", "BT-74"}},
        {delivered("610", "202513"),
         period("102", "20250230", "102", "20250331"),
         "",
         "",
         "2025-03-31",
         {"BT-72", "BT-73"}},
    };
    for (const Case& c : cases) {
        // The cases have no names, so a failure prints the XML fragments that caused it.
        SCOPED_TRACE(c.delivery + c.period);
        const EInvoice invoice = read_e_invoice(cii(c.delivery, c.period));
        EXPECT_EQ(invoice.delivery.date, c.date);
        EXPECT_EQ(invoice.delivery.period_start, c.start);
        EXPECT_EQ(invoice.delivery.period_end, c.end);
        EXPECT_EQ(rules_of(invoice), c.rules);
    }
    // Without a period, the month given as delivery date is the only source of a warning, so its
    // full wording can be checked at index 0.
    const EInvoice month = read_e_invoice(cii(delivered("610", "202502"), ""));
    // ASSERT rather than EXPECT: the next check reads element 0, which must exist.
    ASSERT_EQ(month.reading_warnings.size(), 1u);
    EXPECT_EQ(month.reading_warnings[0].message,
              "Das Lieferdatum der E-Rechnung ist als Monat angegeben („202502“) und wurde als "
              "01.02.2025 übernommen.");
    // The delivery is missing and the end date is empty; neither may add a warning. Only the
    // start, which has text that is no date, is reported.
    const EInvoice broken = read_e_invoice(cii("", period("102", "kein Datum", "", "")));
    ASSERT_EQ(broken.reading_warnings.size(), 1u);
    EXPECT_EQ(broken.reading_warnings[0].message,
              "Der Beginn des Leistungszeitraums der E-Rechnung („kein Datum“) ist kein lesbares "
              "Datum und wurde nicht übernommen.");
}

TEST(EInvoiceSenderVariants, KeepsExactLineAmountsAndWarnsInsteadOfRefusing) {
    // One line with two different problems: a quantity that is a word, and a net amount with four
    // decimal places. The reader must drop the first, round the second and still return the line.
    const std::string line =
        "<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>1"
        "</ram:LineID></ram:AssociatedDocumentLineDocument><ram:SpecifiedLineTradeDelivery>"
        "<ram:BilledQuantity unitCode=\"C62\">acht</ram:BilledQuantity>"
        "</ram:SpecifiedLineTradeDelivery><ram:SpecifiedLineTradeSettlement>"
        "<ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>12.3456"
        "</ram:LineTotalAmount></ram:SpecifiedTradeSettlementLineMonetarySummation>"
        "</ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>";
    const EInvoice invoice = read_e_invoice(cii("", "", line));
    ASSERT_EQ(invoice.lines.size(), 1u);
    // The exact text is kept beside the rounded cents: 12.3456 is 1234.56 cents, which rounds up
    // to 1235.
    EXPECT_EQ(invoice.lines[0].net_amount, "12.3456");
    EXPECT_EQ(invoice.lines[0].net_cents, 1235);
    // An unreadable number becomes an empty text, not "0", so it cannot be mistaken for a real
    // quantity.
    EXPECT_EQ(invoice.lines[0].quantity, "");
    // The total comes from the header's GrandTotalAmount and is not recomputed from the lines,
    // whose only amount here is 12.35.
    EXPECT_EQ(invoice.totals.grand_total_cents, 11900);
    // Stops the test on a mismatch, because the message checks below index both warnings.
    ASSERT_EQ(rules_of(invoice), (std::vector<std::string>{"BT-129", "BT-131"}));
    EXPECT_EQ(invoice.reading_warnings[0].message,
              "Die E-Rechnung enthält für „Menge“ (Position 1) die ungültige Zahl „acht“; der "
              "Wert wurde nicht übernommen.");
    EXPECT_EQ(invoice.reading_warnings[1].message,
              "Der Betrag „12.3456“ für „Nettobetrag“ (Position 1) hat mehr als zwei "
              "Nachkommastellen und wurde auf 12,35 gerundet.");
    // The warnings come with the record, before the consistency findings.
    const boost::json::object json = e_invoice_to_json(invoice, {{"BR-CO-10", "Summe"}});
    // Two reading warnings plus the one finding passed in make three, with the finding at index 2.
    const auto& warnings = json.at("warnings").as_array();
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0].at("rule"), "BT-129");
    EXPECT_EQ(warnings[2].at("rule"), "BR-CO-10");
    // The JSON carries the amount as the sender wrote it, not the rounded 12.35.
    EXPECT_EQ(json.at("lines").as_array()[0].at("net_amount"), "12.3456");
}

TEST(EInvoiceSenderVariants, CutsOverlongTextsWithAWarning) {
    // 65536 characters for the invoice number, whose limit is 100. The text is ASCII, so
    // characters and bytes count the same here and a plain string comparison is enough.
    const EInvoice invoice = read_e_invoice(cii("", "", "", "380", std::string(65536, 'N')));
    EXPECT_EQ(invoice.invoice_number, std::string(100, 'N'));
    ASSERT_EQ(rules_of(invoice), std::vector<std::string>{"BT-1"});
    EXPECT_EQ(invoice.reading_warnings[0].message,
              "Der Text „Rechnungsnummer“ der E-Rechnung ist länger als 100 Zeichen und wurde "
              "nach 100 Zeichen gekürzt.");
    // A name has a larger limit than the invoice number: 5000 characters are cut to 1000. The
    // message names the XML element „Name“, where the one above names the field.
    const std::string long_name =
        "<cac:PartyName><cbc:Name>" + std::string(5000, 'x') + "</cbc:Name></cac:PartyName>";
    const EInvoice named = read_e_invoice(ubl("Invoice", EURO, long_name));
    EXPECT_EQ(named.seller.name.size(), 1000u);
    ASSERT_EQ(named.reading_warnings.size(), 1u);
    EXPECT_EQ(named.reading_warnings[0].message,
              "Der Text im Element „Name“ der E-Rechnung ist länger als 1000 Zeichen und wurde "
              "nach 1000 Zeichen gekürzt.");
}

TEST(EInvoiceSenderVariants, UblPartyWithOnlyATradingNameAndUbl20WithoutCurrency) {
    // With no legal entity in the party, the trading name is the only source for the seller's
    // name.
    const EInvoice trading = read_e_invoice(ubl("Invoice", EURO, TRADING_NAME));
    EXPECT_EQ(trading.seller.name, "Handelsname Nord");
    // The legal name wins where both are given.
    const EInvoice both = read_e_invoice(
        ubl("Invoice", EURO,
            std::string(TRADING_NAME) +
                "<cac:PartyLegalEntity><cbc:RegistrationName>Nord GmbH</cbc:RegistrationName>"
                "</cac:PartyLegalEntity>"));
    // The trading name comes first in this document, so taking the first name found would fail
    // here.
    EXPECT_EQ(both.seller.name, "Nord GmbH");
    // UBL 2.0 had no required DocumentCurrencyCode: the amounts' currency is the invoice's.
    const EInvoice old = read_e_invoice(ubl("Invoice", "", TRADING_NAME));
    // The empty header leaves out the currency element, so EUR can only come from the currencyID
    // attributes on the amounts.
    EXPECT_EQ(old.currency, "EUR");
    EXPECT_EQ(old.totals.tax_total_cents, 1900);
    // Taking the currency from the amounts is normal for such a file and must not produce a
    // warning.
    EXPECT_TRUE(old.reading_warnings.empty());
}

TEST(EInvoiceSenderVariants, CreditNotesByDocumentAndCode) {
    // No type code is given, so the CreditNote root element has to decide; the code itself stays
    // empty instead of being filled with a default.
    const EInvoice untyped = read_e_invoice(ubl("CreditNote", EURO, TRADING_NAME));
    EXPECT_TRUE(untyped.credit_note);
    EXPECT_EQ(untyped.type_code, "");
    // The booking suggestion must come back without an entry for this credit note.
    EXPECT_FALSE(suggest_booking(untyped, {}).entry.has_value());
    // The counterpart: the same content under the Invoice root, also without a code, is no credit
    // note.
    EXPECT_FALSE(read_e_invoice(ubl("Invoice", EURO, TRADING_NAME)).credit_note);
    // The loop variable is a std::string, so the comparisons below compare text and not the
    // addresses of the literals.
    for (const std::string code : {"81", "83", "261", "262", "381", "396", "532", "380", "384"}) {
        SCOPED_TRACE(code);
        // Only 380 and 384 in this list are ordinary invoices; the other seven codes mark credit
        // notes.
        const bool credit = code != "380" && code != "384";
        // CII has one root element for both kinds of document, so here the type code alone
        // decides.
        EXPECT_EQ(read_e_invoice(cii("", "", "", code)).credit_note, credit);
        const std::string typed = "<cbc:InvoiceTypeCode>" + code + "</cbc:InvoiceTypeCode>";
        // A credit code turns even a document with the Invoice root into a credit note.
        EXPECT_EQ(read_e_invoice(ubl("Invoice", typed + EURO, TRADING_NAME)).credit_note, credit);
        const std::string credit_typed =
            "<cbc:CreditNoteTypeCode>" + code + "</cbc:CreditNoteTypeCode>";
        // The document element alone makes a credit note.
        EXPECT_TRUE(
            read_e_invoice(ubl("CreditNote", credit_typed + EURO, TRADING_NAME)).credit_note);
    }
}

TEST(EInvoiceSenderVariants, ZugferdOneWithOtherVocabularyVersionsAndPrefixes) {
    const std::string original = testing::fixture("zugferd1-comfort.xml");
    // Works on its own copy of the text and goes on searching behind the inserted part, so a
    // replacement that contains the searched text would not loop forever.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
        return text;
    };
    // The ends of the namespace names up to the version number, so that only the version is
    // exchanged and no other 12 or 15 in the fixture.
    const std::string ram = "ReusableAggregateBusinessInformationEntity:";
    const std::string udt = "UnqualifiedDataType:";
    // A prefix needs two replacements: "rsm:" matches the element names, but the declaration reads
    // "xmlns:rsm=" without that colon. Changing only one of them would leave a prefix undeclared.
    const std::string variants[] = {
        // Other version numbers of the ram and udt vocabularies.
        replaced(replaced(original, ram + "12", ram + "13"), udt + "15", udt + "13"),
        // Other prefixes for the root's and the ram vocabulary.
        replaced(replaced(replaced(replaced(original, "rsm:", "zf:"), "xmlns:rsm=", "xmlns:zf="),
                          "ram:", "r:"),
                 "xmlns:ram=", "xmlns:r="),
    };
    for (const std::string& variant : variants) {
        // Both variants must give the same values as each other, so the reader may depend neither
        // on the vocabulary's version number nor on the prefix a sender chose.
        const EInvoice invoice = read_e_invoice(variant);
        EXPECT_EQ(invoice.syntax, InvoiceSyntax::ZUGFERD_1);
        EXPECT_EQ(invoice.invoice_number, "ZF1-2019-0042");
        EXPECT_EQ(invoice.issue_date, "2019-03-15");
        EXPECT_EQ(invoice.seller.name, "Bürobedarf Schäfer GmbH");
        EXPECT_EQ(invoice.totals.grand_total_cents, 23205);
        EXPECT_EQ(invoice.lines.size(), 2u);
    }
}

TEST(EInvoiceSenderVariants, RefusesTooManyAttributesBeforeParsing) {
    // Numbers the attributes (a0, a1, ...) because XML forbids the same name twice on one element;
    // otherwise the parser could refuse the text for that reason instead of the count.
    const auto element = [](std::size_t attributes) {
        std::string xml = "<a";
        for (std::size_t i = 0; i < attributes; ++i) xml += " a" + std::to_string(i) + "=\"1\"";
        return xml + "/>";
    };
    // Exactly the limit is still accepted; the loop below starts one above it.
    EXPECT_NO_THROW((void)XmlDocument::parse(element(MAX_XML_ATTRIBUTES)));
    const std::string message =
        "Ein Element der XML-Datei hat zu viele Attribute; die Datei wird nicht gelesen.";
    // A steady clock, so a change of the system time cannot disturb the measurement, which covers
    // both refusals.
    const auto start = std::chrono::steady_clock::now();
    for (const std::size_t count : {MAX_XML_ATTRIBUTES + 1, std::size_t{200000}}) {
        try {
            (void)XmlDocument::parse(element(count));
            // Reached only if parse() returned without throwing.
            ADD_FAILURE() << count;
        } catch (const EInvoiceError& error) {
            // The fixed wording shows that the limit refused the file, and not some other parsing
            // error.
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
    // 200,000 attributes (2.3 MB) took 49 s to parse; refused before, they cost milliseconds
    // (the bound leaves room for a busy machine).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // "=" in values, comments, CDATA, processing instructions and the DOCTYPE is no attribute.
    std::string many_signs(MAX_XML_ATTRIBUTES + 10, '=');
    EXPECT_NO_THROW((void)XmlDocument::parse("<?xml version=\"1.0\"?><?pi " + many_signs +
                                             "?><!DOCTYPE a [<!ELEMENT a ANY>]>"
                                             "<!-- " +
                                             many_signs + " --><a b=\"" + many_signs + "\" c='" +
                                             many_signs + "'><![CDATA[" + many_signs + "]]>" +
                                             many_signs + "</a>"));
    // The result is the highest count on one element, not the sum: a has two attributes and b has
    // one, which gives 2 and not 3. The quoted ">=" must neither end the tag nor count as another
    // attribute.
    EXPECT_EQ(most_attributes_on_one_element("<a x='1' y=\"2\"><b z='>='/></a>", 10), 2u);
}

}  // namespace
}  // namespace kontavia::einvoice
