// The parties an outgoing invoice was issued with: kept at posting, so that the e-invoice files
// and the checklist of missing data stay the same after the company profile and the customer
// change; invoices posted before they were kept still use the current data.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kontavia/core/base64.h"
#include "kontavia/einvoice/embedded_invoice.h"
#include "support/invoice_items.h"
#include "support/test_server.h"
#include "unit/pdf_test_reader.h"

namespace kontavia {
namespace {

namespace json = boost::json;
using testing::HttpResult;
using testing::invoice_item;
using testing::TestServer;

// What the e-invoice routes answer for one invoice.
struct EInvoiceAnswers {
    // The body of e-invoice.xml with syntax=cii, kept byte for byte so that a later answer can be
    // compared as a whole.
    std::string cii;
    std::string ubl;
    // The unparsed JSON text of the checklist route, so a change in key order or spacing counts as
    // a difference too.
    std::string checklist;
    // The XML pulled back out of the e-invoice PDF; stays empty when none is found in it.
    std::string embedded_xml;
    // The text of the e-invoice PDF as a reader sees it.
    std::string pdf_text;
};

// Each test gets its own fixture object and with it its own server, owner and customer, so row
// counts and "first invoice" assumptions hold only for what that test posted itself. The usual
// pattern is to take a snapshot with answers(), change the master data, then take another and
// compare.
class InvoicePartiesApi : public ::testing::Test {
  protected:
    void SetUp() override {
        cookie = server.setup_owner("inhaber", {{"vat_id", "DE123456789"},
                                                {"tax_number", "27/123/45678"},
                                                {"email", "rechnung@muster-bau.de"},
                                                {"phone", "+49 30 1234567"},
                                                {"iban", "DE89 3704 0044 0532 0130 00"},
                                                {"bic", "COBADEFFXXX"},
                                                {"bank_name", "Commerzbank"}});
        // The customer starts with every field that clear_contact_data() later empties, so an
        // invoice posted first is issued with a street, house number and e-mail.
        const HttpResult answer = server.post("/api/partners",
                                              json::object{{"partner_type", "customer"},
                                                           {"name", "Kunde GmbH"},
                                                           {"email", "einkauf@kunde.de"},
                                                           {"vat_id", "DE987654321"},
                                                           {"street", "Weg"},
                                                           {"house_number", "2"},
                                                           {"postal_code", "12345"},
                                                           {"city", "Ort"}},
                                              cookie);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
        // empty customer id.
        ASSERT_EQ(answer.status, 201) << answer.body;
        customer = std::string(answer.json().at("id").as_string());
    }

    // Takes the body by value because it adds the invoice type to its own copy. Returns the new
    // invoice's id, or an empty string if posting failed; the failure is recorded with EXPECT
    // since ASSERT cannot be used in a function that returns a value, so the calling test carries
    // on.
    std::string posted(json::object body) {
        body["invoice_type"] = "outgoing";
        const HttpResult answer = server.post("/api/invoices", body, cookie);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return answer.status == 201 ? std::string(answer.json().at("id").as_string()) : "";
    }
    std::string posted_invoice() {
        return posted({{"invoice_date", "2025-03-05"},
                       {"partner_id", customer},
                       {"items", json::array{invoice_item("Beratung", "3", "120")}}});
    }
    // Returns the body even when the status is not 200. The target is part of the failure message
    // because answers() calls this for several routes in a row.
    std::string body_of(const std::string& target) {
        const HttpResult answer = server.get(target, cookie);
        EXPECT_EQ(answer.status, 200) << target << ": " << answer.body;
        return answer.body;
    }
    // Reads the four e-invoice routes of one invoice as they answer at this moment. Nothing is
    // cached, so a snapshot meant as "before" has to be taken before the data are changed.
    EInvoiceAnswers answers(const std::string& id) {
        const std::string base = "/api/invoices/" + id + "/e-invoice";
        EInvoiceAnswers result{body_of(base + ".xml?syntax=cii"), body_of(base + ".xml?syntax=ubl"),
                               body_of(base), "", ""};
        // The PDF is compared through its embedded XML and its page text, not its raw bytes, so
        // two renderings that differ only in their encoding still count as equal.
        const std::string pdf = body_of(base + ".pdf");
        const auto embedded = einvoice::find_embedded_e_invoice(pdf);
        EXPECT_TRUE(embedded.has_value());
        // The check above does not stop the function, so the optional is tested again before it is
        // dereferenced.
        if (embedded) result.embedded_xml = embedded->xml;
        for (const auto& page : pdf::testing::read_pdf(pdf).pages) result.pdf_text += page.text;
        return result;
    }
    // Compares field by field instead of as one value, so a failure shows which of the answers
    // moved; all five are checked even if the first differs.
    void expect_same(const EInvoiceAnswers& before, const EInvoiceAnswers& after) {
        EXPECT_EQ(after.cii, before.cii);
        EXPECT_EQ(after.ubl, before.ubl);
        EXPECT_EQ(after.checklist, before.checklist);
        EXPECT_EQ(after.embedded_xml, before.embedded_xml);
        EXPECT_EQ(after.pdf_text, before.pdf_text);
    }
    // Sends only the given fields to both records, the profile first. ASSERT leaves just this
    // function: if the profile update fails, the customer is not touched and the test continues
    // with the failure recorded.
    void change(const json::object& profile, const json::object& partner) {
        const HttpResult changed_profile = server.put("/api/profile", profile, cookie);
        ASSERT_EQ(changed_profile.status, 200) << changed_profile.body;
        const HttpResult changed_partner = server.put("/api/partners/" + customer, partner, cookie);
        ASSERT_EQ(changed_partner.status, 200) << changed_partner.body;
    }
    // New company and customer data throughout: name, address, VAT id, e-mail, bank.
    void change_profile_and_customer() {
        change({{"company_name", "Neue Firma AG"},
                {"street", "Ring"},
                {"house_number", "9"},
                {"postal_code", "80331"},
                {"city", "München"},
                {"vat_id", "DE111111111"},
                {"email", "neu@firma.de"},
                {"phone", "+49 89 7654321"},
                {"iban", "DE02 1203 0000 0000 2020 51"},
                {"bic", "BYLADEM1001"}},
               {{"name", "Umbenannt KG"},
                {"street", "Allee"},
                {"house_number", "7"},
                {"postal_code", "99999"},
                {"city", "Anderswo"},
                {"vat_id", "DE222222222"},
                {"email", "neu@umbenannt.de"}});
    }
    // Without the company phone and the customer's street and e-mail, an e-invoice written from
    // the current data misses items.
    void clear_contact_data() {
        // The expected checklist names nothing but these fields, so it depends on the fields left
        // out of the two requests keeping their values.
        change({{"phone", ""}}, {{"street", ""}, {"house_number", ""}, {"email", ""}});
    }
    // The XRechnung part of the checklist after clear_contact_data().
    static json::value xrechnung_missing() {
        // Compared for equality, so the order of the entries matters and no further item may be
        // missing. Four emptied fields give three entries, because street and house number are
        // reported together.
        return json::object{{"ready", false},
                            {"missing", json::array{"Telefonnummer Ihres Unternehmens (Profil)",
                                                    "Straße und Hausnummer des Kunden",
                                                    "E-Mail-Adresse des Kunden (elektronische "
                                                    "Adresse der XRechnung)"}}};
    }
    // Opens its own connection beside the running server's, waiting up to 5000 ms if the file is
    // locked. Without the create flag a wrong path throws instead of producing an empty database.
    // Several statements separated by semicolons run in order.
    void exec_sql(const std::string& sql) {
        SQLite::Database db(server.database_path().string(), SQLite::OPEN_READWRITE, 5000);
        db.exec(sql);
    }

    TestServer server;
    // The owner's session from SetUp, sent with every request the tests make.
    std::string cookie;
    std::string customer;
};

TEST_F(InvoicePartiesApi, EInvoicesKeepThePartiesOfThePostingAfterProfileAndCustomerChange) {
    const std::string invoice = posted_invoice();
    // The credit note names no partner itself; it is tied to the customer only through the invoice
    // it corrects.
    const std::string credit_note =
        posted({{"invoice_date", "2025-03-10"},
                {"document_kind", "credit_note"},
                {"corrects_invoice_id", invoice},
                {"items", json::array{invoice_item("Beratung zurück", "1", "120")}}});
    const EInvoiceAnswers invoice_before = answers(invoice);
    const EInvoiceAnswers credit_before = answers(credit_note);
    // Shows that the snapshots really contain the parties; without this, two equally empty answers
    // would pass the comparison below.
    EXPECT_NE(invoice_before.cii.find("Muster Bau GmbH"), std::string::npos);
    EXPECT_NE(invoice_before.ubl.find("einkauf@kunde.de"), std::string::npos);

    change_profile_and_customer();
    {
        // Both comparisons fail at the same lines inside expect_same(), so the trace tells which
        // document was meant.
        SCOPED_TRACE("invoice");
        expect_same(invoice_before, answers(invoice));
    }
    {
        SCOPED_TRACE("credit note");
        expect_same(credit_before, answers(credit_note));
    }

    // An invoice posted now is issued by and to the changed records.
    const std::string later = posted_invoice();
    const std::string cii = body_of("/api/invoices/" + later + "/e-invoice.xml?syntax=cii");
    for (const char* changed :
         {"Neue Firma AG", "Ring 9", "DE111111111", "neu@firma.de", "DE02120300000000202051",
          "Allee 7", "DE222222222", "neu@umbenannt.de"}) {
        // The strings are looked up as the file writes them: street "Ring" and number "9" become
        // "Ring 9", and the IBAN entered in groups appears without spaces.
        EXPECT_NE(cii.find(changed), std::string::npos) << changed;
        // The same strings must be absent from the first invoice's file, otherwise finding them in
        // the later one would prove nothing.
        EXPECT_EQ(invoice_before.cii.find(changed), std::string::npos) << changed;
    }

    // Data missing now does not make the issued invoice incomplete.
    clear_contact_data();
    // Includes the checklist, which must still read as it did before the contact data were
    // emptied.
    expect_same(invoice_before, answers(invoice));
    const json::value checklist =
        json::parse(body_of("/api/invoices/" + posted_invoice() + "/e-invoice"));
    // The counterpart: an invoice posted after the emptying does report the gaps, so the unchanged
    // checklist above is not due to clear_contact_data() having no effect.
    EXPECT_EQ(checklist.at("xrechnung"), xrechnung_missing());
}

TEST_F(InvoicePartiesApi, InvoiceWithoutKeptPartiesUsesTheCurrentProfileAndCustomer) {
    const std::string id = posted_invoice();
    const EInvoiceAnswers kept = answers(id);
    // An invoice posted before the parties were kept has no record: take this one's away.
    exec_sql("DROP TRIGGER guard_invoice_parties_delete; DELETE FROM invoice_parties");
    // With unchanged data, the current data give exactly the answers of the kept parties.
    expect_same(kept, answers(id));

    change_profile_and_customer();
    const EInvoiceAnswers current = answers(id);
    // The buyer VAT id is the one the invoice row itself names; the rest is current.
    for (const auto* xml : {&current.cii, &current.ubl, &current.embedded_xml}) {
        // The customer now has DE222222222, yet DE987654321 from SetUp is expected here.
        for (const char* now :
             {"Neue Firma AG", "DE111111111", "Allee 7", "neu@umbenannt.de", "DE987654321"}) {
            EXPECT_NE(xml->find(now), std::string::npos) << now;
        }
        // Rules out a mixture in which the new seller appears while the old name is still left
        // somewhere.
        EXPECT_EQ(xml->find("Muster Bau GmbH"), std::string::npos);
    }
    // The printed letterhead too; the PDF's recipient address is the invoice's own.
    EXPECT_NE(current.pdf_text.find("Neue Firma AG"), std::string::npos);
    EXPECT_EQ(current.pdf_text.find("Muster Bau GmbH"), std::string::npos);
    clear_contact_data();
    const json::value checklist = json::parse(body_of("/api/invoices/" + id + "/e-invoice"));
    // The same invoice that was complete when posted now lists the gaps, unlike in the test above,
    // where the kept record shields it.
    EXPECT_EQ(checklist.at("xrechnung"), xrechnung_missing());
}

TEST_F(InvoicePartiesApi, OnlyOutgoingInvoicesKeepPartiesAndTheRecordHoldsWhatTheInvoiceNames) {
    const std::string id = posted({{"invoice_date", "2025-03-05"},
                                   {"partner_id", customer},
                                   {"buyer_reference", "04011000-1-23"},
                                   {"items", json::array{invoice_item("Beratung", "1", "100")}}});
    const HttpResult supplier = server.post(
        "/api/partners", json::object{{"partner_type", "supplier"}, {"name", "Lieferant"}}, cookie);
    ASSERT_EQ(supplier.status, 201);
    json::object material = invoice_item("Material", "1", "100");
    // Set on the item itself, as invoice_item() is called here with the same arguments as for
    // outgoing invoices.
    material["counter_account_code"] = "4930";
    const HttpResult incoming = server.post("/api/invoices",
                                            json::object{{"invoice_type", "incoming"},
                                                         {"invoice_number", "L-1"},
                                                         {"invoice_date", "2025-03-05"},
                                                         {"partner_id", supplier.json().at("id")},
                                                         {"items", json::array{material}}},
                                            cookie);
    ASSERT_EQ(incoming.status, 201) << incoming.body;

    SQLite::Database db(server.database_path().string(), SQLite::OPEN_READONLY, 5000);
    // Two invoices were posted, one outgoing and one incoming, so a single row means the incoming
    // one left none.
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM invoice_parties").getInt(), 1);
    SQLite::Statement row(db,
                          "SELECT seller_name, seller_street_line, seller_contact_name, "
                          "seller_iban, seller_small_business, buyer_name, buyer_street_line, "
                          "buyer_vat_id, buyer_email, buyer_reference FROM invoice_parties "
                          "WHERE invoice_id = ?");
    // Parameters are counted from 1, while the columns read below are counted from 0.
    row.bind(1, id);
    // Without a row there are no columns to read, so the test must stop here.
    ASSERT_TRUE(row.executeStep());
    std::vector<std::string> values;
    for (int column = 0; column < row.getColumnCount(); ++column) {
        // Every column is read as text, so the integer flag seller_small_business compares as "0".
        values.push_back(row.getColumn(column).getString());
    }
    // The order follows the SELECT list. Values are stored in the form the e-invoice needs: "Weg"
    // and "2" joined to "Weg 2", the IBAN without its spaces.
    EXPECT_EQ(values,
              (std::vector<std::string>{"Muster Bau GmbH", "Hauptstraße 5", "Erika Muster",
                                        "DE89370400440532013000", "0", "Kunde GmbH", "Weg 2",
                                        "DE987654321", "einkauf@kunde.de", "04011000-1-23"}));
}

TEST_F(InvoicePartiesApi, ImportedOutgoingInvoicesKeepTheirPartiesToo) {
    // One header and one data row, so index 0 is used for both the preview row and the commit
    // result. The customer column repeats the name of the customer created in SetUp.
    const std::string csv =
        "Typ;Rechnungsnummer;Datum;Kunde;Netto;Steuersatz;Konto\n"
        "Ausgang;AR-2025-1;05.03.2025;Kunde GmbH;100,00;19 %;8400\n";
    const HttpResult preview = server.post(
        "/api/data-import/preview",
        json::object{{"filename", "a.csv"}, {"content_base64", encode_base64(csv)}}, cookie);
    ASSERT_EQ(preview.status, 200) << preview.body;
    // The previewed payload is handed to the commit unchanged, as the import takes its rows from
    // the preview rather than from the file.
    const json::value payload = preview.json().at("rows").as_array().at(0).at("payload");
    const HttpResult committed = server.post("/api/data-import/commit",
                                             json::object{{"rows", json::array{payload}}}, cookie);
    ASSERT_EQ(committed.status, 201) << committed.body;
    const std::string id(
        committed.json().at("results").as_array().at(0).at("invoice_id").as_string());

    const EInvoiceAnswers before = answers(id);
    change_profile_and_customer();
    // Import reaches posting by another route than posted(), so it needs its own proof that later
    // changes leave the answers alone.
    expect_same(before, answers(id));
}

}  // namespace
}  // namespace kontavia
