// Writing e-invoices through the API: XRechnung CII and UBL and the ZUGFeRD / Factur-X PDF of a
// table of invoices (every tax case, one and several rates, four-place quantities, a credit
// note, a Leitweg-ID buyer, a small business, Skonto, a foreign buyer, a partial payment), each
// read back with our reader and checked by the official rules in one validator run; the
// missing-data list and the refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kontavia/einvoice/e_invoice_reader.h"
#include "kontavia/einvoice/embedded_invoice.h"
#include "support/einvoice_validator.h"
#include "support/invoice_items.h"
#include "support/test_server.h"

namespace kontavia {
namespace {

namespace json = boost::json;
using testing::HttpResult;
using testing::TestServer;

using testing::invoice_item;

// Fixture with a seller and a customer whose data are complete enough for an XRechnung, so a test
// that wants gaps has to create them itself. Helpers return ids, and an empty string stands for a
// refused request.
class EInvoiceWriterApi : public ::testing::Test {
  protected:
    // The owner comes first, because creating the partner already needs the cookie. The phone
    // number and the IBAN are not decoration: the missing-data test clears them and the XRechnung
    // is then no longer ready.
    void SetUp() override {
        cookie = server.setup_owner("inhaber", {{"vat_id", "DE123456789"},
                                                {"tax_number", "27/123/45678"},
                                                {"email", "rechnung@muster-bau.de"},
                                                {"phone", "+49 30 1234567"},
                                                {"iban", "DE89 3704 0044 0532 0130 00"},
                                                {"bic", "COBADEFFXXX"},
                                                {"bank_name", "Commerzbank"}});
        customer = partner({{"name", "Kunde GmbH"},
                            {"email", "einkauf@kunde.de"},
                            {"vat_id", "DE987654321"},
                            {"street", "Weg"},
                            {"house_number", "2"},
                            {"postal_code", "12345"},
                            {"city", "Ort"}});
    }

    // Takes the body by value, so that adding partner_type leaves the caller's object alone. The
    // type is always overwritten with "customer"; a supplier has to be created by a direct
    // request.
    std::string partner(json::object body) {
        body["partner_type"] = "customer";
        const HttpResult answer = server.post("/api/partners", body, cookie);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return answer.status == 201 ? std::string(answer.json().at("id").as_string()) : "";
    }
    // Only the common core of an outgoing invoice. Tests add or overwrite fields on the returned
    // object before handing it to posted().
    json::object invoice(json::array items, const std::string& partner_id) {
        return {{"invoice_type", "outgoing"},
                {"invoice_date", "2025-03-05"},
                {"partner_id", partner_id},
                {"items", std::move(items)}};
    }
    // Reports a refusal and returns an empty id instead of stopping, as ASSERT cannot be used in a
    // function with a return value. The loop over the cases then stops at the empty id, with the
    // case name in the trace.
    std::string posted(const json::object& body) {
        const HttpResult answer = server.post("/api/invoices", body, cookie);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return answer.status == 201 ? std::string(answer.json().at("id").as_string()) : "";
    }
    HttpResult get(const std::string& target) { return server.get(target, cookie); }

    TestServer server;
    std::string cookie;
    std::string customer;
};

// The name also becomes the stem of the files written for the validator, so it must be unique and
// usable in a path.
struct WrittenCase {
    std::string name;
    std::string invoice_id;
};

// Works in three stages: post all invoices, fetch each as CII, UBL and PDF and read it back, then
// validate the collected files together. The order of posting matters, since the credit note needs
// an earlier invoice and the small-business case changes the profile for a while.
TEST_F(EInvoiceWriterApi, EveryCaseIsReadBackAndPassesTheOfficialRulesInCiiUblAndPdf) {
    const std::string public_buyer = partner({{"name", "Stadt Musterhausen"},
                                              {"email", "rechnungseingang@musterhausen.de"},
                                              {"buyer_reference", "04011000-12345-67"},
                                              {"street", "Rathausplatz"},
                                              {"house_number", "1"},
                                              {"postal_code", "54321"},
                                              {"city", "Musterhausen"}});
    // Has a VAT id in another EU country, as the two EU treatments below need a buyer of that
    // kind.
    const std::string french = partner({{"name", "Client SARL"},
                                        {"email", "compta@client.fr"},
                                        {"country_code", "FR"},
                                        {"vat_id", "FR12345678901"},
                                        {"street", "Rue de la Paix"},
                                        {"house_number", "1"},
                                        {"postal_code", "75001"},
                                        {"city", "Paris"}});
    // A buyer outside the EU and without a VAT id, used for the export case.
    const std::string swiss = partner({{"name", "Kunde AG"},
                                       {"email", "buchhaltung@kunde.ch"},
                                       {"country_code", "CH"},
                                       {"street", "Bahnhofstrasse"},
                                       {"house_number", "10"},
                                       {"postal_code", "8001"},
                                       {"city", "Zürich"}});

    std::vector<WrittenCase> cases;
    cases.push_back(
        {"standard", posted(invoice({invoice_item("Beratung", "3", "120", 19, "HUR")}, customer))});
    // 12.3456 times 19.9999 is 246.91076544, so the first line has to be rounded to cents, and
    // three tax rates meet in one invoice. The id is kept because the credit note refers to it.
    const std::string several = posted(
        invoice({invoice_item("Fliesen", "12.3456", "19.9999", 19, "MTK"),
                 invoice_item("Fachbuch", "2", "24.95", 7), invoice_item("Porto", "1", "1.55", 0)},
                customer));
    cases.push_back({"several-rates", several});
    // Built by hand and not with invoice(): it names no partner, only the invoice it corrects. The
    // quantity is positive, as the document kind alone marks it as a credit.
    cases.push_back(
        {"credit-note", posted({{"invoice_type", "outgoing"},
                                {"invoice_date", "2025-03-10"},
                                {"document_kind", "credit_note"},
                                {"corrects_invoice_id", several},
                                {"items", json::array{invoice_item("Fliesen zurück", "2", "19.9999",
                                                                   19, "MTK")}}})});
    // Puts a service period and a cash discount of 2 % within 10 days on the invoice to the buyer
    // with a reference, so that these optional parts are validated together.
    json::object leitweg = invoice({invoice_item("Wartung", "1", "850")}, public_buyer);
    leitweg["service_period_start"] = "2025-02-01";
    leitweg["service_period_end"] = "2025-02-28";
    leitweg["cash_discount_percent"] = "2";
    leitweg["cash_discount_days"] = 10;
    cases.push_back({"leitweg-skonto", posted(leitweg)});
    // Posts the same single item under different tax treatments, so the cases differ in treatment,
    // buyer and reason only. The reason stays empty except for the exempt case, which states its
    // own.
    const auto tax_case = [&](const char* treatment, const std::string& buyer,
                              const char* reason = "") {
        json::object body = invoice({invoice_item("Leistung", "1", "1000")}, buyer);
        body["tax_treatment"] = treatment;
        body["exemption_reason"] = reason;
        return posted(body);
    };
    cases.push_back({"reverse-charge", tax_case("reverse_charge", customer)});
    cases.push_back({"intra-eu-supply", tax_case("intra_eu_supply", french)});
    cases.push_back({"eu-service", tax_case("eu_service", french)});
    cases.push_back({"export", tax_case("export", swiss)});
    cases.push_back({"exempt", tax_case("exempt", customer, "§ 4 Nr. 14 UStG")});
    // 4 times 65.5 is 262.00 before any tax, so the payment of 100.00 leaves an open balance that
    // the written files have to cope with.
    const std::string paid = posted(invoice({invoice_item("Montage", "4", "65.5")}, customer));
    ASSERT_EQ(server
                  .post("/api/invoices/" + paid + "/pay",
                        json::object{{"payment_date", "2025-03-07"},
                                     {"payment_account_code", "1200"},
                                     {"payment_amount", "100.00"}},
                        cookie)
                  .status,
              201);
    cases.push_back({"partial-payment", paid});
    // Sends a single field, relying on the rest of the profile staying as SetUp left it. The
    // setting is on just while one invoice is posted. The files are fetched after it is off again,
    // so that invoice is written while the profile no longer says small business.
    ASSERT_EQ(server.put("/api/profile", json::object{{"small_business", true}}, cookie).status,
              200);
    cases.push_back(
        {"small-business", posted(invoice({invoice_item("Reparatur", "1", "80")}, customer))});
    ASSERT_EQ(server.put("/api/profile", json::object{{"small_business", false}}, cookie).status,
              200);

    // The process id keeps test processes that run at the same time out of each other's files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("kontavia-e-invoices-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<std::filesystem::path> xml_files;
    std::vector<std::filesystem::path> pdf_files;
    for (const WrittenCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.invoice_id.empty());
        for (const char* syntax : {"cii", "ubl"}) {
            const HttpResult answer =
                get("/api/invoices/" + c.invoice_id + "/e-invoice.xml?syntax=" + syntax);
            ASSERT_EQ(answer.status, 200) << answer.body;
            // rfind with position 0 is a prefix test, so a charset parameter after the type is
            // allowed.
            EXPECT_EQ(answer.headers.at("content-type").rfind("application/xml", 0), 0u);
            EXPECT_NE(answer.headers.at("content-disposition").find("XRechnung-"),
                      std::string::npos);
            const einvoice::EInvoice read = einvoice::read_e_invoice(answer.body);
            // Compares two truth values, so one line covers both directions: UBL must be
            // recognised when it was asked for, and must not be when CII was.
            EXPECT_EQ(read.syntax == einvoice::InvoiceSyntax::UBL, std::string(syntax) == "ubl");
            xml_files.push_back(folder / (c.name + "-" + syntax + ".xml"));
            // The stream is a temporary and closes at the end of the statement, so the file is
            // complete before the validator opens it.
            std::ofstream(xml_files.back(), std::ios::binary) << answer.body;
        }
        const HttpResult pdf = get("/api/invoices/" + c.invoice_id + "/e-invoice.pdf");
        ASSERT_EQ(pdf.status, 200) << pdf.body;
        EXPECT_EQ(pdf.headers.at("content-type"), "application/pdf");
        // Extracts the XML from the finished PDF, which checks the embedding and the reader in one
        // step. The profile expected here is plain EN 16931, not that of an XRechnung.
        const auto embedded = einvoice::find_embedded_e_invoice(pdf.body);
        ASSERT_TRUE(embedded.has_value());
        EXPECT_EQ(embedded->filename, "factur-x.xml");
        EXPECT_EQ(embedded->invoice.profile, "urn:cen.eu:en16931:2017");
        pdf_files.push_back(folder / (c.name + ".pdf"));
        std::ofstream(pdf_files.back(), std::ios::binary) << pdf.body;
    }

    // Without the validator the read-back checks above have still run; only the official rules are
    // skipped. The folder is removed first because GTEST_SKIP returns from the test.
    if (testing::e_invoice_validator_path().empty()) {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "einvoice-validate oder java fehlt (scripts/install-deps.sh installiert "
                        "default-jre-headless und libsaxonhe-java)";
    }
    // Two runs for all files: the XML checks, and the PDF checks with --pdfa.
    for (const auto& [files, pdfa] : {std::pair{xml_files, false}, std::pair{pdf_files, true}}) {
        const testing::ValidationRun run = testing::validate_e_invoices(files, pdfa);
        std::cout << run.output;
        EXPECT_EQ(run.exit_status, 0) << run.output;
        for (const auto& file : files) {
            // Results are keyed by the file name without its folder. A file absent from the
            // results fails the test, so a file the validator passed over cannot count as valid.
            const auto found = run.per_file.find(file.filename().string());
            ASSERT_NE(found, run.per_file.end()) << file << "\n" << run.output;
            EXPECT_EQ(found->second.fatal, 0) << file;
        }
    }
    std::filesystem::remove_all(folder);
}

// Posting succeeds for a buyer with nothing but a name; completeness is demanded only when an
// e-invoice is requested. Both the readiness answer and the refusals are checked for the buyer's
// side, then readiness for the seller's.
TEST_F(EInvoiceWriterApi, MissingDataIsListedAndNoFileIsWritten) {
    const std::string bare = partner({{"name", "Nur Name KG"}});
    const std::string id = posted(invoice({invoice_item("Leistung", "1", "100")}, bare));
    const HttpResult readiness = get("/api/invoices/" + id + "/e-invoice");
    ASSERT_EQ(readiness.status, 200) << readiness.body;
    const json::value answer = readiness.json();
    const auto& xrechnung = answer.at("xrechnung").as_object();
    EXPECT_EQ(xrechnung.at("ready"), false);
    // JSON arrays compare in order, so the sequence of the missing items is part of the
    // expectation.
    const json::array expected_missing{
        "Straße und Hausnummer des Kunden", "Postleitzahl des Kunden", "Ort des Kunden",
        "E-Mail-Adresse des Kunden (elektronische Adresse der XRechnung)"};
    EXPECT_EQ(xrechnung.at("missing"), expected_missing);
    // The Factur-X profile needs no electronic addresses.
    EXPECT_EQ(answer.at("zugferd").at("missing").as_array().size(), 3u);

    // The refusal repeats the list from the readiness answer as one sentence, joined with
    // semicolons.
    const HttpResult refused = get("/api/invoices/" + id + "/e-invoice.xml?syntax=ubl");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.json().at("error"),
              "Für eine gültige E-Rechnung fehlen: Straße und Hausnummer des Kunden; Postleitzahl "
              "des Kunden; Ort des Kunden; E-Mail-Adresse des Kunden (elektronische Adresse der "
              "XRechnung).");
    // The PDF is refused as well: it can do without the e-mail address, but the three address
    // items are still missing.
    EXPECT_EQ(get("/api/invoices/" + id + "/e-invoice.pdf").status, 400);

    // The seller's side: without phone and IBAN no XRechnung, the ZUGFeRD PDF is fine.
    ASSERT_EQ(
        server.put("/api/profile", json::object{{"phone", ""}, {"iban", ""}, {"bic", ""}}, cookie)
            .status,
        200);
    const std::string ok_buyer = posted(invoice({invoice_item("Leistung", "1", "100")}, customer));
    const auto seller = get("/api/invoices/" + ok_buyer + "/e-invoice").json();
    // The BIC was cleared too but is not listed, so it is not required. The parentheses around the
    // array keep its comma from splitting the macro's arguments.
    EXPECT_EQ(seller.at("xrechnung").at("missing"),
              (json::array{"Telefonnummer Ihres Unternehmens (Profil)",
                           "IBAN Ihres Bankkontos (Profil)"}));
    EXPECT_EQ(seller.at("zugferd").at("ready"), true);
    EXPECT_EQ(get("/api/invoices/" + ok_buyer + "/e-invoice.pdf").status, 200);
}

TEST_F(EInvoiceWriterApi, RefusesIncomingInvoicesUnknownIdsAndSyntaxes) {
    const std::string id = posted(invoice({invoice_item("Leistung", "1", "100")}, customer));
    // The invoice itself is fit for an e-invoice, so the 400 can only come from the unknown
    // syntax.
    const HttpResult syntax = get("/api/invoices/" + id + "/e-invoice.xml?syntax=edifact");
    EXPECT_EQ(syntax.status, 400);
    EXPECT_EQ(syntax.json().at("error"),
              "Die Syntax der E-Rechnung muss \"cii\" oder \"ubl\" sein.");
    // With no syntax given the answer is CII, recognised by its root element.
    const HttpResult plain = get("/api/invoices/" + id + "/e-invoice.xml");
    ASSERT_EQ(plain.status, 200);
    EXPECT_NE(plain.body.find("rsm:CrossIndustryInvoice"), std::string::npos);

    EXPECT_EQ(get("/api/invoices/nix/e-invoice.xml").status, 404);
    // Created directly because partner() would overwrite the type with "customer".
    const std::string supplier = [&] {
        const HttpResult answer =
            server.post("/api/partners",
                        json::object{{"partner_type", "supplier"}, {"name", "Lieferant"}}, cookie);
        return std::string(answer.json().at("id").as_string());
    }();
    // The item of the incoming invoice names its own counter account, which the outgoing items in
    // these tests do without.
    json::object material = invoice_item("Material", "1", "100");
    material["counter_account_code"] = "4930";
    // Starts from the outgoing template and overwrites the type. The number is set here because it
    // is the supplier's own; the outgoing invoices above are posted without one.
    json::object incoming = invoice({material}, supplier);
    incoming["invoice_type"] = "incoming";
    incoming["invoice_number"] = "L-1";
    const std::string incoming_id = posted(incoming);
    const HttpResult refused = get("/api/invoices/" + incoming_id + "/e-invoice.pdf");
    // The invoice exists and was posted, so the answer is a 400 that gives the reason, unlike the
    // 404 for an unknown id.
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.json().at("error"), "E-Rechnungen gibt es nur für Ausgangsrechnungen.");
}

}  // namespace
}  // namespace kontavia
