/*
 * Checks how XML in the three syntaxes CII, UBL and ZUGFeRD 1 becomes one EInvoice record, and
 * what is refused on the way. Broad tests run over the whole test material, first for the fields
 * each file must yield and then for pairs of files that describe one business case in two
 * syntaxes. Narrower tests compare single files with values read by hand. The rest feeds
 * malformed, oversized or inexact input and compares the German message of the EInvoiceError,
 * which failure_of turns into a string.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kontavia/core/json.h"
#include "kontavia/einvoice/consistency_checks.h"
#include "kontavia/einvoice/e_invoice_reader.h"
#include "unit/einvoice_test_support.h"

namespace kontavia::einvoice {
namespace {

using testing::fixture;
using testing::material;
using testing::material_xml_files;

// Without a lower bound a missing or half-filled material folder would let the loop below pass
// with little or nothing read.
constexpr std::size_t MINIMUM_MATERIAL_FILES = 100;

// Catches EInvoiceError alone, so an exception of another type ends the test as a failure instead
// of passing for a refusal. The message is copied into the returned string before the exception
// object is gone.
std::string failure_of(std::string_view xml) {
    try {
        (void)read_e_invoice(xml);
    } catch (const EInvoiceError& error) {
        return error.what();
    }
    // Stands for input that was accepted. It equals none of the expected messages, so a wrongly
    // accepted file shows up in the comparison.
    return "(gelesen)";
}

TEST(EInvoiceReader, ReadsEveryFileOfTheTestMaterial) {
    const auto files = material_xml_files();
    ASSERT_GE(files.size(), MINIMUM_MATERIAL_FILES)
        << "Testmaterial fehlt unter " << testing::material_folder();
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        EInvoice invoice;
        // Declared outside and assigned inside the macro, so that the record can still be examined
        // afterwards. ASSERT stops at the first unreadable file, whose path the trace names.
        ASSERT_NO_THROW(invoice = read_e_invoice(testing::read_bytes(path)));
        const std::string name = path.filename().string();
        // The expected syntax comes from the file's name or folder and not from its content, so
        // the reader's own detection is what gets tested. ZUGFeRD 1 does not occur in this
        // material.
        const bool cii =
            name.find("uncefact") != std::string::npos || path.parent_path().filename() == "cii";
        EXPECT_EQ(invoice.syntax, cii ? InvoiceSyntax::CII : InvoiceSyntax::UBL);
        EXPECT_FALSE(invoice.invoice_number.empty());
        // Ten characters are the length of the normalised form, such as "2016-04-04"; a date
        // passed on as "20160404" would fail.
        EXPECT_EQ(invoice.issue_date.size(), 10u);
        EXPECT_FALSE(invoice.seller.name.empty());
        EXPECT_TRUE(invoice.totals.grand_total_cents.has_value());
        EXPECT_TRUE(invoice.totals.amount_due_cents.has_value());
    }
}

// The JSON pointers at which two records differ.
void collect_differences(const boost::json::value& left, const boost::json::value& right,
                         const std::string& pointer, std::set<std::string>& found) {
    // Objects are compared member by member and not as a whole, so that a difference is named at
    // its deepest point, for example "/seller/address/city" instead of "/seller".
    if (left.is_object() && right.is_object()) {
        for (const auto& member : left.as_object()) {
            const auto* other = right.as_object().if_contains(member.key());
            if (!other) {
                found.insert(pointer + "/" + std::string(member.key()));
                continue;
            }
            collect_differences(member.value(), *other, pointer + "/" + std::string(member.key()),
                                found);
        }
        return;
    }
    // Arrays are entered only if their lengths agree. With 2 and 3 lines, "/lines" itself is
    // recorded, since pairing entries by index would report follow-on differences.
    if (left.is_array() && right.is_array() && left.as_array().size() == right.as_array().size()) {
        for (std::size_t i = 0; i < left.as_array().size(); ++i) {
            collect_differences(left.as_array()[i], right.as_array()[i],
                                pointer + "/" + std::to_string(i), found);
        }
        return;
    }
    // Reached by plain values, by values of different kinds and by arrays of unequal length; the
    // pointer of the value itself is recorded.
    if (left != right) found.insert(pointer);
}

TEST(EInvoiceReader, CiiAndUblOfOneBusinessCaseGiveTheSameRecord) {
    // Where the two files of a case state different values themselves, checked by hand.
    const std::map<std::string, std::set<std::string>> stated_differently = {
        {"01.20a-INVOICE", {"/seller/address/line_one", "/seller/address/city"}},
        {"01.21a-INVOICE", {"/seller/vat_id", "/tax_breakdown/0/exemption_reason"}},
        {"03.06a-INVOICE",  // the UBL file swaps postcode and city
         {"/seller/address/postcode", "/seller/address/city", "/buyer/address/postcode",
          "/buyer/address/city"}},
        // The UBL files name the buyer's trading name as its registered name.
        {"01.01_comprehensive_test", {"/buyer/name"}},
        {"01.02_comprehensive_test", {"/buyer/name"}},
        // The CII files give only a department as the seller's contact.
        {"01.03_comprehensive_test", {"/buyer/name", "/seller/contact/name"}},
        {"01.04_comprehensive_test", {"/buyer/name", "/seller/contact/name"}},
    };
    // Counted because files without a partner are skipped; if the naming of the material changed,
    // every file could be skipped and the test would still pass.
    int pairs = 0;
    for (const auto& path : material_xml_files()) {
        const std::string name = path.filename().string();
        const std::string suffix = "_uncefact.xml";
        // The length is tested along with the ending, so a file named just like the suffix cannot
        // produce an empty stem.
        if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
        const std::string stem = name.substr(0, name.size() - suffix.size());
        // "01.01a-INVOICE_uncefact.xml" has the stem "01.01a-INVOICE" and is paired with
        // "01.01a-INVOICE_ubl.xml" in the same folder.
        const auto ubl_path = path.parent_path() / (stem + "_ubl.xml");
        if (!std::filesystem::exists(ubl_path)) continue;
        SCOPED_TRACE(stem);
        ++pairs;
        const EInvoice cii = read_e_invoice(testing::read_bytes(path));
        const EInvoice ubl = read_e_invoice(testing::read_bytes(ubl_path));
        // The warnings are part of the record, so both syntaxes must also lead to the same result
        // of the arithmetic checks.
        boost::json::object cii_json = e_invoice_to_json(cii, check_e_invoice(cii));
        boost::json::object ubl_json = e_invoice_to_json(ubl, check_e_invoice(ubl));
        EXPECT_EQ(cii_json.at("syntax"), "cii");
        EXPECT_EQ(ubl_json.at("syntax"), "ubl");
        // The syntax is the one member that has to differ. It is checked above and removed so that
        // it does not count as a difference.
        cii_json.erase("syntax");
        ubl_json.erase("syntax");
        std::set<std::string> differences;
        collect_differences(cii_json, ubl_json, "", differences);
        const auto known = stated_differently.find(stem);
        // The sets must be equal, not merely contained: a new difference fails, and so does a
        // listed one that no longer occurs. A case that is not listed must show none.
        EXPECT_EQ(differences,
                  known == stated_differently.end() ? std::set<std::string>{} : known->second);
    }
    EXPECT_GE(pairs, 40);
}

// Category and rate are text, as in the record: the rate is expected as "7", not as a number. Both
// amounts are in cents.
struct ExpectedTax {
    std::string category;
    std::string rate;
    std::int64_t basis_cents;
    std::int64_t tax_cents;
};

// The cases fill these members by position. Six strings and later four amounts stand in a row with
// equal types, so exchanging two values or members still compiles and shows only as a failed
// comparison.
struct ExpectedInvoice {
    const char* file;
    InvoiceSyntax syntax;
    std::string type_code;
    std::string number;
    std::string date;
    std::string seller;
    std::string vat_id;
    std::string iban;
    std::vector<ExpectedTax> taxes;
    std::int64_t allowance_total_cents;
    std::int64_t charge_total_cents;
    std::int64_t grand_total_cents;
    std::int64_t amount_due_cents;
};

// Values read off the XML files by hand.
TEST(EInvoiceReader, ReadsTheValuesTheFilesState) {
    // The amounts can be checked by hand. In the first case 314.86 + 22.04 = 336.90. In the third
    // 578.89 + 108.39 + 109.99 + 7.59 = 804.86, and an amount due of -225.14 corresponds to
    // 1030.00 already paid.
    const ExpectedInvoice cases[] = {
        {"xrechnung-testsuite/business-cases/standard/01.01a-INVOICE_uncefact.xml",
         InvoiceSyntax::CII,
         "380",
         "123456XX",
         "2016-04-04",
         "[Seller name]",
         "DE 123456789",
         "DE79000000001234567890",
         {{"S", "7", 31486, 2204}},
         0,
         0,
         33690,
         33690},
        // Credit note in UBL: the amounts keep the sign the document states.
        {"en16931/examples/ubl/ubl-tc434-creditnote1.xml",
         InvoiceSyntax::UBL,
         "381",
         "018304 / 28865",
         "2019-09-23",
         "My Supplier Company",
         "BE0000000196",
         "BE91000000143476",
         {{"E", "0", 10011, 0}},
         0,
         0,
         10011,
         10011},
        // Two rates, a prepayment larger than the invoice: a negative amount due. Paid by direct
        // debit: the account named is the buyer's, so the seller's payment details stay empty.
        {"xrechnung-testsuite/business-cases/standard/03.01a-INVOICE_uncefact.xml",
         InvoiceSyntax::CII,
         "380",
         "123456789",
         "2019-02-28",
         "[Seller name]",
         "ATU123456789",
         "",
         {{"S", "19", 57889, 10999}, {"S", "7", 10839, 759}},
         0,
         0,
         80486,
         -22514},
        // Document allowance and charge, an exempt category with its reason code.
        {"xrechnung-testsuite/business-cases/standard/02.05a-INVOICE_uncefact.xml",
         InvoiceSyntax::CII,
         "380",
         "1234567",
         "2019-08-20",
         "[Seller name]",
         "ATU123456789",
         "DE79000000001234567890",
         {{"S", "19", 139194, 26447}, {"E", "0", 92000, 0}},
         10029,
         92000,
         257641,
         257641},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const EInvoice invoice = read_e_invoice(material(c.file));
        EXPECT_EQ(invoice.syntax, c.syntax);
        EXPECT_EQ(invoice.type_code, c.type_code);
        EXPECT_EQ(invoice.invoice_number, c.number);
        EXPECT_EQ(invoice.issue_date, c.date);
        EXPECT_EQ(invoice.seller.name, c.seller);
        EXPECT_EQ(invoice.seller.vat_id, c.vat_id);
        EXPECT_EQ(invoice.payment.iban, c.iban);
        // Asserted, because the loop below indexes the breakdown by the expected count and would
        // run past its end if rows were absent.
        ASSERT_EQ(invoice.tax_breakdown.size(), c.taxes.size());
        for (std::size_t i = 0; i < c.taxes.size(); ++i) {
            EXPECT_EQ(invoice.tax_breakdown[i].category, c.taxes[i].category);
            EXPECT_EQ(invoice.tax_breakdown[i].rate, c.taxes[i].rate);
            EXPECT_EQ(invoice.tax_breakdown[i].basis_cents, c.taxes[i].basis_cents);
            EXPECT_EQ(invoice.tax_breakdown[i].tax_cents, c.taxes[i].tax_cents);
        }
        EXPECT_EQ(invoice.totals.allowance_total_cents, c.allowance_total_cents);
        EXPECT_EQ(invoice.totals.charge_total_cents, c.charge_total_cents);
        // An absent total does not compare equal to a number, so this also requires the total to
        // be stated.
        EXPECT_EQ(invoice.totals.grand_total_cents, c.grand_total_cents);
        EXPECT_EQ(invoice.totals.amount_due_cents, c.amount_due_cents);
        // Real invoices, among them one with a negative amount due and one with allowance and
        // charge, must not raise a warning.
        EXPECT_TRUE(check_e_invoice(invoice).empty());
    }
    const EInvoice allowances = read_e_invoice(
        material("xrechnung-testsuite/business-cases/standard/02.05a-INVOICE_uncefact.xml"));
    ASSERT_EQ(allowances.allowances_charges.size(), 2u);
    // The entries keep the order of the file, here the charge before the allowance. The amount is
    // positive in both; only is_charge tells whether it is added or deducted.
    const AllowanceCharge& charge = allowances.allowances_charges[0];
    EXPECT_TRUE(charge.is_charge);
    EXPECT_EQ(charge.amount_cents, 92000);
    EXPECT_EQ(charge.percentage, "100");
    EXPECT_EQ(charge.reason, "Fremdleistung Anbieter");
    EXPECT_EQ(charge.tax_category, "E");
    const AllowanceCharge& allowance = allowances.allowances_charges[1];
    EXPECT_FALSE(allowance.is_charge);
    EXPECT_EQ(allowance.amount_cents, 10029);
    EXPECT_EQ(allowance.reason_code, "103");
    // Row 1 is the exempt category E. Its basis of 920.00 equals the charge above, which carries
    // the same category.
    EXPECT_EQ(allowances.tax_breakdown[1].exemption_reason_code, "VATEX-EU-132-1A");
}

// The older syntax has to end in the same normalised record as the newer ones, so later code needs
// no case of its own for it. Its dates are written as 20190315 and come out as "2019-03-15".
TEST(EInvoiceReader, ReadsZugferdOneWithItsOwnVocabulary) {
    const EInvoice invoice = read_e_invoice(fixture("zugferd1-comfort.xml"));
    EXPECT_EQ(invoice.syntax, InvoiceSyntax::ZUGFERD_1);
    EXPECT_EQ(invoice.profile, "urn:ferd:CrossIndustryDocument:invoice:1p0:comfort");
    EXPECT_EQ(invoice.invoice_number, "ZF1-2019-0042");
    EXPECT_EQ(invoice.issue_date, "2019-03-15");
    EXPECT_EQ(invoice.due_date, "2019-03-29");
    EXPECT_EQ(invoice.delivery.date, "2019-03-12");
    EXPECT_EQ(invoice.seller.name, "Bürobedarf Schäfer GmbH");
    EXPECT_EQ(invoice.seller.vat_id, "DE811234567");
    EXPECT_EQ(invoice.seller.tax_number, "27/123/45678");
    EXPECT_EQ(invoice.seller.contact.email, "rechnung@schaefer.example");
    EXPECT_EQ(invoice.buyer.address.city, "München");
    EXPECT_EQ(invoice.payment.iban, "DE02120300000000202051");
    EXPECT_EQ(invoice.payment.bic, "BYLADEM1001");
    EXPECT_EQ(invoice.payment.account_holder, "Bürobedarf Schäfer GmbH");
    ASSERT_EQ(invoice.lines.size(), 2u);
    // Exact decimal text without the superfluous zeros of "8.0000" and "12.5000".
    EXPECT_EQ(invoice.lines[0].quantity, "8");
    // Prices stay decimal text and are not turned into cents, because they may need more than two
    // places. Here 8 × 12.5 gives the 100.00 of the first line.
    EXPECT_EQ(invoice.lines[0].net_price, "12.5");
    EXPECT_EQ(invoice.lines[0].unit_code, "C62");
    EXPECT_EQ(invoice.lines[1].net_price, "0.25");
    EXPECT_EQ(invoice.lines[1].tax_rate, "19");
    ASSERT_EQ(invoice.tax_breakdown.size(), 1u);
    EXPECT_EQ(invoice.tax_breakdown[0].rate, "19");
    EXPECT_EQ(invoice.totals.allowance_total_cents, 500);
    EXPECT_EQ(invoice.totals.tax_basis_cents, 19500);
    EXPECT_EQ(invoice.totals.grand_total_cents, 23205);
    EXPECT_EQ(invoice.payment_terms, "Zahlbar innerhalb von 14 Tagen ohne Abzug.");
    EXPECT_TRUE(check_e_invoice(invoice).empty());
}

// A profile without lines is a complete invoice for the reader. What the file does not state stays
// empty and must not become a 0 that the checks would then compare.
TEST(EInvoiceReader, ReadsAMinimumProfileWithoutLines) {
    const EInvoice invoice = read_e_invoice(fixture("facturx-minimum.xml"));
    EXPECT_EQ(invoice.profile, "urn:factur-x.eu:1p0:minimum");
    EXPECT_TRUE(invoice.lines.empty());
    EXPECT_FALSE(invoice.totals.line_total_cents.has_value());
    EXPECT_EQ(invoice.totals.tax_total_cents, 700);
    EXPECT_EQ(invoice.totals.grand_total_cents, 10700);
    // With neither lines nor a line total there is no line sum to check, while the stated amounts,
    // 7.00 tax in 107.00 gross, still raise no warning.
    EXPECT_TRUE(check_e_invoice(invoice).empty());
}

// Well-formed XML whose deepest element lies exactly depth levels down: a depth of 2 gives
// "<a><a></a></a>".
std::string nested_elements(int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<a>";
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml;
}

TEST(EInvoiceReader, RefusesHostileAndBrokenXmlWithAGermanMessage) {
    const std::filesystem::path secret =
        std::filesystem::temp_directory_path() / "kontavia-einvoice-secret.txt";
    // The temporary stream is destroyed at the end of this statement, so the text is on disk
    // before the parser sees the entities that point to it. If one were resolved, there would
    // really be something to read.
    std::ofstream(secret) << "GEHEIMNIS-4711";
    const std::string entity_message =
        "Die XML-Datei deklariert Entitäten und wird deshalb aus Sicherheitsgründen nicht gelesen.";
    // The expansion is small: lol3 is ten times lol2 and that is ten times "lol", 300 characters
    // in all. The refusal therefore has to come from the declaration itself and not from the size
    // of the result.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
        "<lolz>&lol3;</lolz>";
    const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" +
                                 secret.string() + "\">]><r>&x;</r>";
    // A parameter entity is referenced inside the DOCTYPE, so it would be loaded even though the
    // root element is empty and uses no entity.
    const std::string parameter = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY % p SYSTEM \"" +
                                  secret.string() + "\"> %p;]><r/>";
    // Well over the limit of 10 MB but otherwise well-formed, so size is the only ground for
    // refusal.
    const std::string oversized = "<a>" + std::string(20 * 1024 * 1024, 'x') + "</a>";

    const std::pair<std::string, std::string> cases[] = {
        {laughs, entity_message},
        {external, entity_message},
        {parameter, entity_message},
        {nested_elements(100000),
         "Die XML-Datei ist zu tief verschachtelt und wird nicht gelesen."},
        {oversized, "Die XML-Datei darf höchstens 10 MB groß sein."},
        {"", "Die XML-Datei ist leer."},
        {"<Invoice>\n<ID>1</Invoice>", "Die XML-Datei ist nicht wohlgeformt (Zeile 2)."},
        {"%PDF-1.7 kein XML", "Die XML-Datei ist nicht wohlgeformt (Zeile 1)."},
        {"<?xml version=\"1.0\"?><Order xmlns=\"urn:example:order\"><ID>1</ID></Order>",
         std::string(NOT_AN_E_INVOICE_MESSAGE)},
        // The right local name in the wrong namespace is no invoice either.
        {"<CrossIndustryInvoice xmlns=\"urn:example\"/>", std::string(NOT_AN_E_INVOICE_MESSAGE)},
    };
    for (const auto& [xml, message] : cases) {
        // Cut to 80 characters, since the trace would otherwise print the 20 MB input on a
        // failure.
        SCOPED_TRACE(xml.substr(0, 80));
        const std::string failure = failure_of(xml);
        EXPECT_EQ(failure, message);
        // Checked apart from the full message, so that a failure shows at once whether the content
        // of the referenced file got into the text.
        EXPECT_EQ(failure.find("GEHEIMNIS"), std::string::npos);
    }
    std::filesystem::remove(secret);
}

// Calls the parser directly, because these documents are no invoices and read_e_invoice would
// refuse even the ones within the limits. The limit itself is allowed and one level more is not.
TEST(EInvoiceReader, LimitsTheDepthExactly) {
    EXPECT_NO_THROW((void)XmlDocument::parse(nested_elements(MAX_XML_DEPTH)));
    EXPECT_THROW((void)XmlDocument::parse(nested_elements(MAX_XML_DEPTH + 1)), EInvoiceError);
    // "<a>" and "</a>" take 3 + 4 = 7 bytes, so the document is exactly MAX_XML_BYTES long and has
    // to be accepted.
    EXPECT_NO_THROW((void)XmlDocument::parse("<a>" + std::string(MAX_XML_BYTES - 7, ' ') + "</a>"));
}

TEST(EInvoiceReader, RefusesValuesItCannotReadExactly) {
    const std::string invoice = fixture("zugferd1-comfort.xml");
    // Replaces the first occurrence only. The searched text includes the closing tag where the
    // same number may stand in other elements, so that just the gross amount changes.
    const auto replaced = [&invoice](const std::string& from, const std::string& to) {
        std::string changed = invoice;
        const std::size_t at = changed.find(from);
        // EXPECT and not ASSERT, because ASSERT returns without a value and the lambda returns a
        // string. If the text is absent, replace throws on the invalid position, so no case runs
        // on an unchanged invoice.
        EXPECT_NE(at, std::string::npos) << from;
        return changed.replace(at, from.size(), to);
    };
    // Notation counts as well as value: 2.3205e2 would be exactly 232.05 but is refused. The
    // number of twenty nines exceeds what 64-bit cents can hold, and 20190230 has eight proper
    // digits but names 30 February, which does not exist.
    const std::pair<std::string, std::string> cases[] = {
        {replaced(">232.05</ram:GrandTotalAmount>", ">232,05</ram:GrandTotalAmount>"),
         "Die E-Rechnung enthält die ungültige Zahl „232,05“."},
        {replaced(">232.05</ram:GrandTotalAmount>", ">2.3205e2</ram:GrandTotalAmount>"),
         "Die E-Rechnung enthält die ungültige Zahl „2.3205e2“."},
        {replaced(">232.05</ram:GrandTotalAmount>", ">232.051</ram:GrandTotalAmount>"),
         "Der Betrag „232.051“ (GrandTotalAmount) der E-Rechnung hat mehr als zwei "
         "Nachkommastellen oder ist zu groß."},
        {replaced(">232.05</ram:GrandTotalAmount>", ">99999999999999999999</ram:GrandTotalAmount>"),
         "Der Betrag „99999999999999999999“ (GrandTotalAmount) der E-Rechnung hat mehr als zwei "
         "Nachkommastellen oder ist zu groß."},
        {replaced("20190315", "20190230"),
         "Das Rechnungsdatum der E-Rechnung („20190230“) ist kein gültiges Datum."},
    };
    for (const auto& [xml, message] : cases) EXPECT_EQ(failure_of(xml), message);
    // Trailing zeros beyond two places change nothing: "232.0500" is exactly 232.05.
    EXPECT_EQ(read_e_invoice(
                  replaced(">232.05</ram:GrandTotalAmount>", ">232.0500</ram:GrandTotalAmount>"))
                  .totals.grand_total_cents,
              23205);
}

}  // namespace
}  // namespace kontavia::einvoice
