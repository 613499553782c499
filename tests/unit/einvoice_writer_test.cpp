// The e-invoice writers on their own: texts with XML's special characters come back as they
// were in both syntaxes, the read-back check names a difference instead of handing the file
// out, and the missing-data list follows the tax case and the profile.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "kontavia/einvoice/e_invoice_reader.h"
#include "kontavia/einvoice/e_invoice_writer.h"

namespace kontavia::einvoice {
namespace {

// A complete record that passes both the missing-data list and the read-back; the tests change
// single fields of a copy. Its amounts belong together, so changing one without the others makes
// the record inconsistent.
OutgoingEInvoice sample(std::string_view profile = XRECHNUNG_PROFILE) {
    OutgoingEInvoice out;
    EInvoice& record = out.record;
    record.profile = std::string(profile);
    record.type_code = "380";
    record.invoice_number = "RE-1";
    record.issue_date = "2025-03-05";
    record.currency = "EUR";
    record.buyer_reference = "n/a";
    // The values are assigned by position, so they must follow the declaration order of the
    // struct. The name carries & and < > to exercise the escaping.
    record.seller = {"Müller & Söhne <Nord>",
                     "DE123456789",
                     "",
                     {"Weg 1", "", "", "10115", "Berlin", "", "DE"},
                     {"Anna Müller", "+49 30 1", "a@b.de"},
                     "a@b.de",
                     "EM"};
    // The buyer has no VAT ID, which the standard tax case does not ask for; the intra-EU test
    // below counts on it being absent.
    record.buyer = {
        "Kunde \"Süd\" AG", "",  "", {"Am Hafen 3", "", "", "20457", "Hamburg", "", "DE"}, {},
        "k@s.de",           "EM"};
    record.payment = {"58", "DE89370400440532013000", "", "", "RE-1"};
    record.delivery.date = "2025-03-05";
    // 1.2345 × 12.3456 is 15.2406, rounded to 15.24, so the line amount fits its quantity and
    // price. The line break in the name is there to be read back.
    record.lines = {{"1", "Fliesen 30×30 cm\nverlegt", "1.2345", "MTK", "12.3456", "1", 1524,
                     "15.24", "S", "19"}};
    // 19 % of 1524 cents is 289.56, rounded to 290; 1524 + 290 gives the gross amount of 1814
    // below.
    record.tax_breakdown = {{"S", "19", 1524, 290, "", ""}};
    record.totals.line_total_cents = 1524;
    record.totals.tax_basis_cents = 1524;
    record.totals.tax_total_cents = 290;
    record.totals.grand_total_cents = 1814;
    record.totals.amount_due_cents = 1814;
    record.payment_terms = "#SKONTO#TAGE=7#PROZENT=2.00#\nZahlbar bis 19.03.2025.";
    return out;
}

TEST(EInvoiceWriter, TextsComeBackUnchangedInBothSyntaxes) {
    const OutgoingEInvoice invoice = sample();
    for (const auto syntax : {InvoiceSyntax::CII, InvoiceSyntax::UBL}) {
        SCOPED_TRACE(std::string(syntax_name(syntax)));
        const std::string xml = checked_e_invoice(invoice, syntax);
        // Looks at the written bytes, since reading back alone would not show how the special
        // characters were escaped.
        EXPECT_NE(xml.find("Müller &amp; Söhne &lt;Nord&gt;"), std::string::npos);
        const EInvoice read = read_e_invoice(xml);
        EXPECT_EQ(read.seller.name, "Müller & Söhne <Nord>");
        EXPECT_EQ(read.buyer.name, "Kunde \"Süd\" AG");
        EXPECT_EQ(read.lines.at(0).name, "Fliesen 30×30 cm\nverlegt");
        EXPECT_EQ(read.payment_terms, invoice.record.payment_terms);
        EXPECT_TRUE(compare_read_back(invoice.record, read).empty());
    }
}

TEST(EInvoiceWriter, ReadBackNamesEveryDifference) {
    const OutgoingEInvoice invoice = sample();
    // Uses the plain writer and changes the record that was read, which stands for a file that
    // says something else than intended.
    EInvoice read = read_e_invoice(write_e_invoice(invoice, InvoiceSyntax::CII));
    read.totals.grand_total_cents = 1815;
    read.lines.at(0).quantity = "1.234";
    const auto differences = compare_read_back(invoice.record, read);
    // Exactly two: the untouched fields must not be reported as well.
    ASSERT_EQ(differences.size(), 2u);
    EXPECT_EQ(differences[0], "Bruttobetrag (BT-112): geschrieben 1814 Cent, gelesen 1815 Cent");
    EXPECT_EQ(differences[1], "Position 1: Menge weicht ab");

    // A record whose sums do not add up is never handed out.
    OutgoingEInvoice broken = sample();
    // Gross and due amount agree with each other, but 1524 + 290 is 1814 and not 1815, so the
    // error lies only in the sum.
    broken.record.totals.grand_total_cents = 1815;
    broken.record.totals.amount_due_cents = 1815;
    EXPECT_THROW((void)checked_e_invoice(broken, InvoiceSyntax::UBL), std::logic_error);
}

TEST(EInvoiceWriter, MissingDataFollowsTheTaxCaseAndTheProfile) {
    EXPECT_TRUE(missing_e_invoice_data(sample()).empty());

    OutgoingEInvoice intra_eu = sample();
    // Category K, the intra-EU supply, needs the VAT IDs of both sides.
    intra_eu.record.tax_breakdown.at(0).category = "K";
    intra_eu.record.seller.vat_id.clear();
    // A tax number is no substitute for the seller's missing VAT ID in this case.
    intra_eu.record.seller.tax_number = "27/123/45678";
    EXPECT_EQ(missing_e_invoice_data(intra_eu),
              (std::vector<std::string>{
                  "USt-IdNr. Ihres Unternehmens (Profil), die dieser Steuerfall verlangt",
                  "USt-IdNr. des Kunden, die dieser Steuerfall verlangt"}));

    // Factur-X EN 16931 asks neither for the seller's contact nor for electronic addresses.
    OutgoingEInvoice factur_x = sample(FACTUR_X_EN16931_PROFILE);
    factur_x.record.seller.contact = {};
    factur_x.record.buyer.electronic_address.clear();
    factur_x.record.payment = {};
    EXPECT_TRUE(missing_e_invoice_data(factur_x).empty());
    // The same emptied record under the stricter profile now has five entries, so the profile
    // alone makes the difference.
    factur_x.record.profile = std::string(XRECHNUNG_PROFILE);
    EXPECT_EQ(missing_e_invoice_data(factur_x).size(), 5u);
}

}  // namespace
}  // namespace kontavia::einvoice
