// The invoice model through the API: the new profile and partner members with their checks,
// PUT /api/partners/<id>, invoices with positions, per-rate tax, tax cases, dates and terms,
// credit notes against what remains of an invoice, offer -> invoice, and the old shape answered
// as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kontavia/core/json.h"
#include "support/invoice_items.h"
#include "support/test_server.h"
#include "unit/pdf_test_reader.h"

namespace kontavia {
namespace {

namespace json = boost::json;
using testing::HttpResult;
using testing::TestServer;

using testing::invoice_item;

// Fixture for the tests below. GoogleTest builds a new fixture for each test, so each one starts
// with its own server, one signed-in owner and one customer. The tests lean on that fresh state:
// the customer holds K-0001, the next one gets K-0002, and the first invoice of a date ends in
// -0001. The helpers send requests with the owner's cookie and check the status on the way, so
// that a test body can go on to the members it cares about.
class InvoiceModelApi : public ::testing::Test {
  protected:
    // The owner comes first because create_partner sends the cookie that setup_owner returns.
    // Neither payment terms nor a country are set here, so later expectations see the defaults: 14
    // days and DE.
    void SetUp() override {
        // The IBAN is written in groups of four on purpose; the profile test reads it back without
        // the spaces. The two tax ids and the IBAN are also looked for in the printed invoice.
        cookie = server.setup_owner("inhaber", {{"vat_id", "DE123456789"},
                                                {"tax_number", "27/123/45678"},
                                                {"iban", "DE89 3704 0044 0532 0130 00"},
                                                {"bic", "COBADEFFXXX"},
                                                {"bank_name", "Commerzbank"}});
        // This customer has a full address, so invoices to it may exceed the 250 € limit for a
        // buyer without one. It has no payment terms of its own, so its invoices take the 14 days
        // of the profile.
        customer = create_partner({{"partner_type", "customer"},
                                   {"name", "Kunde GmbH"},
                                   {"street", "Weg"},
                                   {"house_number", "2"},
                                   {"postal_code", "12345"},
                                   {"city", "Ort"}});
    }

    // Returns the id of the stored partner. The check is EXPECT and not ASSERT because a fatal
    // GoogleTest assertion needs a function returning void. If the request is refused, the failure
    // shows the body and at("id") then throws, which ends the test.
    std::string create_partner(const json::object& body) {
        const HttpResult answer = server.post("/api/partners", body, cookie);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return std::string(answer.json().at("id").as_string());
    }
    // Builds a request body for an outgoing invoice without sending it; tests add members to the
    // result before they post it. An empty partner_id stands for the fixture's customer. The fixed
    // date drives many expected values: numbers begin with 05-03-2025, and 14 days of terms end on
    // 2025-03-19.
    json::object invoice(json::array items, const std::string& partner_id = "") {
        return {{"invoice_type", "outgoing"},
                {"invoice_date", "2025-03-05"},
                {"partner_id", partner_id.empty() ? customer : partner_id},
                {"items", std::move(items)}};
    }
    HttpResult post(const std::string& target, const json::object& body) {
        return server.post(target, body, cookie);
    }
    // Stores an invoice and returns the answer. When the status is not 201, the failure is
    // recorded and an empty object comes back, so the caller's next at() throws instead of
    // comparing against an error body.
    json::object posted(const json::object& body) {
        const HttpResult answer = post("/api/invoices", body);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return answer.status == 201 ? answer.json().as_object() : json::object();
    }
    // Posts a request that must be refused and returns its message for comparison. If the answer
    // is not an object with an error member, the raw body is returned, so a failed comparison
    // shows what the server really sent.
    std::string error(const std::string& target, const json::object& body, int status = 400) {
        const HttpResult answer = post(target, body);
        EXPECT_EQ(answer.status, status) << answer.body;
        const auto parsed = answer.json();
        return parsed.is_object() && parsed.as_object().contains("error")
                   ? std::string(parsed.at("error").as_string())
                   : answer.body;
    }
    // Finds one invoice in the list by its id. The list is fetched anew on each call, so the entry
    // reflects credit notes and payments posted just before; reuse of an earlier result would show
    // old remaining amounts.
    json::object listed(const std::string& id) {
        // The parsed answer needs a name here: a range-for over as_array() of a temporary would
        // run over an array that is already destroyed. The entry is returned as a copy for the
        // same reason, since this value ends with the function.
        const json::value invoices = server.get("/api/invoices", cookie).json();
        for (const auto& entry : invoices.as_array()) {
            if (entry.at("id") == id.c_str()) return entry.as_object();
        }
        // Recorded as a non-fatal failure, because the function must still return an object. The
        // caller's at() on the empty result then throws and stops the test.
        ADD_FAILURE() << "not listed: " << id;
        return {};
    }

    // Lives as long as the fixture, thus for one test, so stored partners, invoices and counters
    // never carry over to the next.
    TestServer server;
    std::string cookie;
    // Id of the partner made in SetUp, not its number K-0001; invoice() falls back to it.
    std::string customer;
};

// Reads the values from SetUp, then sends one bad change at a time, then a good one. The last step
// also proves the refusals left no trace, because the IBAN from SetUp must still be there.
TEST_F(InvoiceModelApi, ProfileTakesTheNewMembersAndRefusesBadIdsNamingTheField) {
    const HttpResult profile = server.get("/api/profile", cookie);
    const auto user = profile.json();
    // Stored in compact form: the spaces of the input are gone.
    EXPECT_EQ(user.at("iban"), "DE89370400440532013000");
    EXPECT_EQ(user.at("bic"), "COBADEFFXXX");
    // Country and terms were not sent by SetUp, so these two lines fix the defaults. The due dates
    // expected in other tests rest on the 14.
    EXPECT_EQ(user.at("country_code"), "DE");
    EXPECT_EQ(user.at("payment_terms_days"), 14);

    struct Case {
        json::object change;
        std::string message;
    };
    // Each case breaks one rule. DE88 differs from the valid IBAN in its check digits alone, while
    // DE89 by itself is too short. COBADEFFX has 9 characters, neither 8 nor 11; C0BADEFF has 8
    // but a zero in place of a letter. The German USt-IdNr. has 8 digits instead of 9. DEU fails
    // on length and 1A on its digit, with different messages. The terms "14,5" are not a whole
    // number.
    const std::vector<Case> cases = {
        {{{"iban", "DE88 3704 0044 0532 0130 00"}},
         "IBAN ist ungültig: Bitte Länderkennung, Prüfziffer und Kontonummer prüfen."},
        {{{"iban", "DE89"}},
         "IBAN ist ungültig: Bitte Länderkennung, Prüfziffer und Kontonummer prüfen."},
        {{{"bic", "COBADEFFX"}},
         "BIC ist ungültig: Sie muss 8 oder 11 Buchstaben und Ziffern haben."},
        {{{"bic", "C0BADEFF"}},
         "BIC ist ungültig: Sie muss 8 oder 11 Buchstaben und Ziffern haben."},
        {{{"vat_id", "DE12345678"}},
         "Umsatzsteuer-ID ist ungültig: Eine deutsche USt-IdNr. besteht aus DE und 9 Ziffern."},
        {{{"country_code", "DEU"}}, "Ländercode darf höchstens 2 Zeichen enthalten."},
        {{{"country_code", "1A"}},
         "Ländercode ist ungültig: Bitte den zweistelligen Ländercode angeben (z. B. DE, AT, FR)."},
        {{{"payment_terms_days", "14,5"}},
         "Zahlungsziel in Tagen ist ungültig: Bitte eine ganze Zahl von 0 bis 365 Tagen angeben."},
    };
    for (const auto& c : cases) {
        // The body holds just the faulty member, so the message can come from no other field, and
        // the member's name in the message is part of the check.
        const HttpResult answer = server.put("/api/profile", c.change, cookie);
        EXPECT_EQ(answer.status, 400) << write_json(c.change);
        EXPECT_EQ(answer.json().at("error"), c.message.c_str()) << write_json(c.change);
    }
    // Nothing of a refused change is stored; an accepted one keeps the other members.
    const HttpResult changed =
        server.put("/api/profile",
                   json::object{{"vat_id", "at u12345678"},
                                {"payment_terms_days", 30},
                                {"register_court", "Amtsgericht Berlin-Charlottenburg"},
                                {"register_number", "HRB 12345"},
                                {"managing_directors", "Erika Muster"}},
                   cookie);
    // Fatal, since the lines below read members that an error answer would not have.
    ASSERT_EQ(changed.status, 200) << changed.body;
    const auto after = changed.json();
    // The input was "at u12345678": the space is dropped and the letters are raised to capitals
    // before the id is checked and stored.
    EXPECT_EQ(after.at("vat_id"), "ATU12345678");
    EXPECT_EQ(after.at("payment_terms_days"), 30);
    // Not part of the accepted request, so it must survive unchanged; the two refused IBANs above
    // must not have replaced it either.
    EXPECT_EQ(after.at("iban"), "DE89370400440532013000");
    EXPECT_EQ(after.at("register_number"), "HRB 12345");
}

// Covers what a partner answers by default, what a PUT may change and what it must leave alone,
// and the refusals for an unknown id and a name already taken.
TEST_F(InvoiceModelApi, PartnersGetTheNewMembersAndCanBeChanged) {
    const auto list = server.get("/api/partners", cookie).json().as_array();
    ASSERT_EQ(list.size(), 1u);
    // The address is put together from the separate members: street and house number on one line,
    // postal code and city on the next. For a partner in DE no country line follows.
    EXPECT_EQ(list[0].at("address"), "Weg 2\n12345 Ort");
    EXPECT_EQ(list[0].at("country_code"), "DE");
    // Null means that the partner has no terms of its own, which is different from 0 days; the
    // profile's terms then apply to its invoices.
    EXPECT_TRUE(list[0].at("payment_terms_days").is_null());

    // DE00 is refused with the same message as in the profile.
    EXPECT_EQ(
        error("/api/partners", {{"partner_type", "customer"}, {"name", "X"}, {"iban", "DE00"}}),
        "IBAN ist ungültig: Bitte Länderkennung, Prüfziffer und Kontonummer prüfen.");

    // A posted invoice keeps the address it was written with.
    const auto first = posted({{"invoice_type", "outgoing"},
                               {"invoice_date", "2025-03-05"},
                               {"partner_id", customer},
                               {"counter_account_code", "8400"},
                               {"net_amount", "100"}});
    // A partial change: house_number is not sent and must stay 2. The country comes in small
    // letters and the terms as a string, and both are normalised. partner_type and partner_number
    // are sent to show that they have no effect.
    const HttpResult changed = server.put("/api/partners/" + customer,
                                          json::object{{"street", "Neue Straße"},
                                                       {"city", "Wien"},
                                                       {"postal_code", "1010"},
                                                       {"country_code", "at"},
                                                       {"vat_id", "ATU12345678"},
                                                       {"partner_type", "supplier"},
                                                       {"partner_number", "X-1"},
                                                       {"payment_terms_days", "30"}},
                                          cookie);
    ASSERT_EQ(changed.status, 200) << changed.body;
    const auto partner = changed.json();
    // Type and number are fixed once the partner exists. The request that tried to change them
    // still answers 200; the two members are passed over, not refused.
    EXPECT_EQ(partner.at("partner_type"), "customer");
    EXPECT_EQ(partner.at("partner_number"), "K-0001");
    // The new street is joined with the old house number, and the country code now makes a third
    // line because it is no longer DE.
    EXPECT_EQ(partner.at("address"), "Neue Straße 2\n1010 Wien\nAT");
    EXPECT_EQ(partner.at("country_code"), "AT");
    EXPECT_EQ(partner.at("payment_terms_days"), 30);
    EXPECT_EQ(listed(std::string(first.at("id").as_string())).at("partner_name"), "Kunde GmbH");

    EXPECT_EQ(server.put("/api/partners/nix", json::object{{"name", "A"}}, cookie).status, 404);
    const std::string other = create_partner({{"partner_type", "customer"}, {"name", "Zweite AG"}});
    // The name differs from "Kunde GmbH" in capitals alone, so the check for duplicates ignores
    // case. Both partners are customers, and the message limits the rule to one partner type.
    const HttpResult duplicate =
        server.put("/api/partners/" + other, json::object{{"name", "KUNDE GMBH"}}, cookie);
    EXPECT_EQ(duplicate.status, 400);
    EXPECT_EQ(duplicate.json().at("error"),
              "Partnernummer oder Name ist für diese Partnerart bereits vorhanden.");
}

// Per-rate rounding, four-place quantities and prices, the breakdown and the lines.
TEST_F(InvoiceModelApi, TaxIsRoundedOncePerRateOnTheSumOfTheLineNets) {
    // The expected breakdown is compared as text, so the order of the groups and of the members
    // within a group counts as well as the amounts.
    struct Case {
        std::string name;
        json::array items;
        std::string breakdown;
        std::int64_t gross;
    };
    // In "four places", 1.2345 × 10.0001 is 12.3451…, rounded to 12.35 €; 19 % of it is 2.3465,
    // rounded to 2.35 €. The book gives 3 × 0.3333 = 0.9999, thus 1.00 € and 0.07 € tax, and 1235
    // + 235 + 100 + 7 = 1577 cents. In "zero rate" the 19 % group stands first although its
    // position is second: groups run from the highest rate down. The 0 % group has the category Z
    // and adds no tax.
    const std::vector<Case> cases = {
        // Per line 3 × 0,0057 € would round to 0,03 €; once on 0,09 € it is 0,02 €.
        {"three small lines",
         {invoice_item("A", "1", "0.03"), invoice_item("B", "1", "0.03"),
          invoice_item("C", "1", "0.03")},
         R"([{"tax_rate": 19, "tax_category": "S", "net_cents": 9, "tax_cents": 2}])",
         11},
        {"four places",
         {invoice_item("Kabel", "1,2345", "10,0001", 19, "MTR"),
          invoice_item("Buch", "3", "0.3333", 7)},
         R"([{"tax_rate": 19, "tax_category": "S", "net_cents": 1235, "tax_cents": 235}, )"
         R"({"tax_rate": 7, "tax_category": "S", "net_cents": 100, "tax_cents": 7}])",
         1577},
        {"zero rate",
         {invoice_item("Solarmodul", "2", "100", 0), invoice_item("Montage", "1", "50", 19)},
         R"([{"tax_rate": 19, "tax_category": "S", "net_cents": 5000, "tax_cents": 950}, )"
         R"({"tax_rate": 0, "tax_category": "Z", "net_cents": 20000, "tax_cents": 0}])",
         25950},
    };
    for (const auto& c : cases) {
        // Puts the case name into failure messages, as the checks in the loop look the same for
        // each case.
        SCOPED_TRACE(c.name);
        const HttpResult preview = post("/api/invoices/preview", invoice(c.items));
        ASSERT_EQ(preview.status, 200) << preview.body;
        EXPECT_EQ(write_json(preview.json().at("tax_breakdown")), c.breakdown);
        EXPECT_EQ(preview.json().at("gross_cents"), c.gross);
    }

    // The "four places" case is now stored for real, to check the positions, the posting and the
    // list entry that follow from it.
    const auto result = posted(invoice(cases[1].items));
    // The quantity was sent as "1,2345" and comes back with a point and all four places. No
    // account was given, so the rate chose it: 8400 for 19 %, and 8300 for the 7 % position below.
    // corrects_position_number is null because this is no credit note.
    EXPECT_EQ(write_json(result.at("items").as_array()[0]),
              R"({"position_number": 1, "description": "Kabel", "quantity": "1.2345", )"
              R"("unit": "MTR", "unit_label": "Meter", "unit_price": "10.0001", "tax_rate": 19, )"
              R"("counter_account_code": "8400", "net_cents": 1235, )"
              R"("corrects_position_number": null})");
    std::vector<std::string> lines;
    for (const auto& line : result.at("lines").as_array()) {
        lines.push_back(std::string(line.at("account_code").as_string()) + " " +
                        std::to_string(line.at("debit_cents").as_int64()) + "/" +
                        std::to_string(line.at("credit_cents").as_int64()));
    }
    // The receivable is debited with the gross amount, then follow the revenue accounts and after
    // them the tax accounts. Both sides must agree: 1235 + 100 + 235 + 7 = 1577.
    EXPECT_EQ(lines, (std::vector<std::string>{"1400 1577/0", "8400 0/1235", "8300 0/100",
                                               "1776 0/235", "1771 0/7"}));
    const auto entry = listed(std::string(result.at("id").as_string()));
    EXPECT_EQ(entry.at("items").as_array().size(), 2u);
    EXPECT_EQ(write_json(entry.at("tax_breakdown")), cases[1].breakdown);
    // 5 March plus the 14 days of the profile.
    EXPECT_EQ(entry.at("due_date"), "2025-03-19");
    // With neither a delivery date nor a service period in the request, the invoice date is taken
    // as the delivery date.
    EXPECT_EQ(entry.at("delivery_date"), "2025-03-05");
}

// First the upper limit itself, then one faulty request per rule. Messages count positions from 1,
// so a user can find the line that was refused.
TEST_F(InvoiceModelApi, PositionsAreCheckedWithTheirNumber) {
    json::array many;
    // Exactly 200 positions must still pass; 200 × 1.00 € gives the 20000 cents below.
    for (int i = 0; i < 200; ++i) many.push_back(invoice_item("P" + std::to_string(i), "1", "1"));
    const HttpResult full = post("/api/invoices/preview", invoice(many));
    EXPECT_EQ(full.status, 200) << full.body;
    EXPECT_EQ(full.json().at("net_cents"), 20000);
    // Position 201 goes in before the table is built, because the table takes a copy of the array.
    many.push_back(invoice_item("zu viel", "1", "1"));

    struct Case {
        json::array items;
        std::string message;
    };
    // In the third case position 1 is valid and the bare number 5 is not an object, so the message
    // must say 2. A description of one blank counts as missing. 1.00001 has five decimal places,
    // one too many. 0.0001 × 0.0001 obeys the limits for quantity and price, yet the product
    // rounds to 0.00 €, which has a check of its own.
    const std::vector<Case> cases = {
        {{}, "Bitte mindestens eine Rechnungsposition angeben."},
        {many, "Eine Rechnung darf höchstens 200 Positionen enthalten."},
        {{invoice_item("A", "1", "1"), 5}, "Position 2 ist ungültig."},
        {{invoice_item(" ", "1", "1")}, "Beschreibung in Position 1 ist erforderlich."},
        {{invoice_item("A", "0", "1")},
         "Position 1: Die Menge muss größer als 0 sein und darf höchstens 4 Nachkommastellen "
         "haben."},
        {{invoice_item("A", "1.00001", "1")},
         "Position 1: Die Menge muss größer als 0 sein und darf höchstens 4 Nachkommastellen "
         "haben."},
        {{invoice_item("A", "1", "1", 19, "XYZ")},
         "Position 1: Die Einheit \"XYZ\" ist nicht bekannt."},
        {{invoice_item("A", "1", "-1")},
         "Position 1: Der Netto-Einzelpreis muss größer als 0 sein und darf höchstens 4 "
         "Nachkommastellen haben."},
        {{invoice_item("A", "0.0001", "0.0001")}, "Position 1: Der Nettobetrag ergibt 0,00 €."},
        {{invoice_item("A", "1", "1", 16)},
         "Position 1: Unterstützt werden aktuell 0 %, 7 % und 19 %."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error("/api/invoices/preview", invoice(c.items)), c.message)
            << write_json(c.items);
    }
    // Both the rate and the account are valid by themselves; the pair is refused because 8400
    // belongs to 19 % and this position has 7 %.
    json::object wrong_account = invoice_item("A", "1", "1", 7);
    wrong_account["counter_account_code"] = "8400";
    EXPECT_EQ(error("/api/invoices/preview", invoice({wrong_account})),
              "Position 1: Das Konto 8400 ist nur für 19 % vorgesehen.");
}

// The mirror image of an outgoing invoice: costs and input tax are debited, the supplier account
// 1600 is credited with the gross amount. The supplier is given by name and not by id, and each
// position names its own cost account.
TEST_F(InvoiceModelApi, IncomingInvoiceBooksTwoRatesOnTheirAccounts) {
    json::object food = invoice_item("Kaffee", "2", "10", 7);
    food["counter_account_code"] = "5000";
    json::object paper = invoice_item("Papier", "1", "100", 19);
    paper["counter_account_code"] = "4930";
    const auto result = posted({{"invoice_type", "incoming"},
                                {"invoice_number", "L-77"},
                                {"invoice_date", "2025-03-05"},
                                {"partner_name", "Lieferant AG"},
                                {"items", json::array{food, paper}}});
    std::vector<std::string> lines;
    for (const auto& line : result.at("lines").as_array()) {
        lines.push_back(std::string(line.at("account_code").as_string()) + " " +
                        std::to_string(line.at("debit_cents").as_int64()) + "/" +
                        std::to_string(line.at("credit_cents").as_int64()));
    }
    // Net lines keep the order of the positions, while tax lines run from the higher rate to the
    // lower: 19 % of 10000 is 1900, 7 % of 2000 is 140. The debits add up to 2000 + 10000 + 1900 +
    // 140 = 14040, the credit on 1600.
    EXPECT_EQ(lines, (std::vector<std::string>{"5000 2000/0", "4930 10000/0", "1576 1900/0",
                                               "1571 140/0", "1600 0/14040"}));
    EXPECT_EQ(result.at("gross_cents"), 14040);
}

// Runs each tax case with a buyer who has a USt-IdNr. or with one who has no tax id, and expects
// either a posting without tax or the message naming what is absent.
TEST_F(InvoiceModelApi, EachTaxCaseNeedsItsIdsAndBooksOnItsOwnAccount) {
    const std::string eu_customer = create_partner({{"partner_type", "customer"},
                                                    {"name", "Client SARL"},
                                                    {"address", "Rue 1\n75001 Paris\nFR"},
                                                    {"country_code", "FR"},
                                                    {"vat_id", "FR12345678901"}});
    // Has an address but no tax id, so a refusal below is due to the id and not to the address
    // rule for amounts over 250 €.
    const std::string plain = create_partner(
        {{"partner_type", "customer"}, {"name", "Ohne IdNr"}, {"address", "Weg 1\n1 Ort"}});
    struct Case {
        std::string treatment;
        std::string partner;
        std::string reason;
        // Holds one of two things: an account code of four characters when the invoice must be
        // accepted, otherwise the whole error message. The loop tells them apart by length, so a
        // new case needs a four-character code or a message of another length.
        std::string account_or_error;
    };
    // The ids needed differ by case: the message for reverse_charge accepts a USt-IdNr. or a
    // Steuernummer, the one for intra_eu_supply asks for the USt-IdNr. An export passes without
    // either. For exempt the same buyer is refused and then accepted, the given reason being the
    // sole difference.
    const std::vector<Case> cases = {
        {"reverse_charge", plain, "",
         "USt-IdNr. oder Steuernummer des Kunden fehlt: Sie ist bei Steuerschuldnerschaft des "
         "Leistungsempfängers erforderlich."},
        {"reverse_charge", eu_customer, "", "8337"},
        {"intra_eu_supply", plain, "",
         "USt-IdNr. des Kunden fehlt: Sie ist für diesen Steuerfall erforderlich (Stammdaten des "
         "Geschäftspartners)."},
        {"intra_eu_supply", eu_customer, "", "8125"},
        {"eu_service", eu_customer, "", "8336"},
        {"export", plain, "", "8120"},
        {"exempt", plain, "",
         "Befreiungsgrund ist erforderlich: Bitte die Vorschrift der Steuerbefreiung angeben "
         "(z. B. § 4 Nr. 14 UStG)."},
        {"exempt", plain, "§ 4 Nr. 14 UStG", "8100"},
        {"sonstwas", plain, "",
         "Steuerfall ist unbekannt. Zulässig sind standard, small_business, reverse_charge, "
         "intra_eu_supply, eu_service, export und exempt."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.treatment);
        // The position states no rate. Under the standard treatment such a position is taxed at 19
        // %, so tax_cents 0 below shows that the tax case decides.
        json::object body = invoice({invoice_item("Leistung", "1", "1000")}, c.partner);
        body["tax_treatment"] = c.treatment;
        // Sent in each case, mostly as an empty string; for exempt, empty must be treated like a
        // reason that was not given.
        body["exemption_reason"] = c.reason;
        const HttpResult answer = post("/api/invoices", body);
        if (c.account_or_error.size() == 4) {
            ASSERT_EQ(answer.status, 201) << answer.body;
            const auto result = answer.json();
            EXPECT_EQ(result.at("tax_cents"), 0);
            EXPECT_EQ(result.at("items").at(0).at("counter_account_code"),
                      c.account_or_error.c_str());
            EXPECT_EQ(result.at("lines").at(1).at("account_code"), c.account_or_error.c_str());
            // Checks that some note is there; the wording for an intra-EU supply is checked in the
            // PDF test.
            EXPECT_FALSE(result.at("tax_note").as_string().empty());
        } else {
            EXPECT_EQ(answer.status, 400);
            EXPECT_EQ(answer.json().at("error"), c.account_or_error.c_str());
        }
    }
    // The tax-case accounts joined the chart when first used.
    std::vector<std::string> codes;
    const json::value accounts = server.get("/api/accounts", cookie).json();
    for (const auto& account : accounts.as_array()) {
        codes.emplace_back(account.at("code").as_string());
    }
    // Each of these was used by an accepted invoice above. The next check is the counterpart: 8338
    // was not used by any, so it must not be in the chart. Together they show that accounts are
    // added on demand and not all at once.
    for (const char* code : {"8120", "8125", "8336", "8337"}) {
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
    }
    EXPECT_EQ(std::find(codes.begin(), codes.end(), "8338"), codes.end());
}

// One invoice with explicit terms first, then the refusals, and last the border of the rule for
// small amounts.
TEST_F(InvoiceModelApi, DatesTermsSkontoAndTheSmallAmountRule) {
    json::object body = invoice({invoice_item("Wartung", "1", "200")});
    body["service_period_start"] = "2025-02-01";
    body["service_period_end"] = "2025-02-28";
    // Replaces the 14 days of the profile for this invoice: 5 March plus 30 days is 4 April. The
    // discount period counts from the invoice date too, so 10 days end on 15 March.
    body["payment_terms_days"] = 30;
    body["cash_discount_percent"] = "2";
    body["cash_discount_days"] = 10;
    body["buyer_reference"] = "04011000-12345-67";
    const auto result = posted(body);
    EXPECT_EQ(result.at("due_date"), "2025-04-04");
    EXPECT_EQ(result.at("cash_discount_until"), "2025-03-15");
    EXPECT_EQ(result.at("cash_discount_cents"), 476);  // 2 % of 238,00 €
    // A service period takes the place of the delivery date, so the invoice date is not filled in
    // here.
    EXPECT_TRUE(result.at("delivery_date").is_null());

    struct Case {
        json::object change;
        std::string message;
    };
    // The base request has no terms of its own, so it falls due on 19 March. That is why 20
    // discount days are refused: they would end on 25 March. The due date of 4 March is one day
    // before the invoice date. 2025-02-30 has the right form but is no calendar day, and 100 % is
    // just outside the open range from 0 to 100.
    const std::vector<Case> cases = {
        {{{"service_period_start", "2025-02-01"}},
         "Leistungszeitraum: Bitte Beginn und Ende angeben."},
        {{{"service_period_start", "2025-02-10"}, {"service_period_end", "2025-02-01"}},
         "Leistungszeitraum: Das Ende liegt vor dem Beginn."},
        {{{"delivery_date", "2025-02-30"}}, "Das Lieferdatum muss ein gültiges ISO-Datum sein."},
        {{{"due_date", "2025-03-04"}},
         "Das Fälligkeitsdatum darf nicht vor dem Rechnungsdatum liegen."},
        {{{"cash_discount_percent", "100"}, {"cash_discount_days", 5}},
         "Skonto in Prozent: Bitte einen Wert über 0 und unter 100 mit höchstens zwei "
         "Nachkommastellen angeben."},
        {{{"cash_discount_percent", "2"}, {"cash_discount_days", 20}},
         "Die Skontofrist darf nicht nach dem Fälligkeitsdatum enden."},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so that members of one change do not leak into the next and
        // cause a different message.
        json::object request = invoice({invoice_item("Wartung", "1", "200")});
        for (const auto& member : c.change) request[member.key()] = member.value();
        EXPECT_EQ(error("/api/invoices/preview", request), c.message) << write_json(c.change);
    }

    // § 33 UStDV: without the buyer's address only up to 250 € gross.
    const std::string nameless = create_partner({{"partner_type", "customer"}, {"name", "Bar"}});
    // The border falls between two neighbouring cents. 210.08 net gives 39.92 tax and exactly
    // 250.00 gross, which is still accepted; 210.09 also gives 39.92 tax but 250.01 gross and is
    // refused below. The limit is therefore inclusive and applies to the gross amount.
    EXPECT_EQ(
        post("/api/invoices/preview", invoice({invoice_item("Kleinkram", "1", "210.08")}, nameless))
            .status,
        200);
    EXPECT_EQ(
        error("/api/invoices/preview", invoice({invoice_item("Mehr", "1", "210.09")}, nameless)),
        "Anschrift des Kunden fehlt: Nur Kleinbetragsrechnungen bis 250 € brutto dürfen "
        "ohne Anschrift ausgestellt werden.");
}

// Follows one invoice through a partial credit note, a payment and the credit of the rest. The
// steps build on one another: each expected remainder counts in what was posted before, so they
// can't be reordered without new numbers.
TEST_F(InvoiceModelApi, CreditNotesReverseWhatRemainsAndReduceTheOpenAmount) {
    const auto original =
        posted(invoice({invoice_item("Fliesen", "10", "10"), invoice_item("Buch", "1", "50", 7)}));
    const std::string original_id(original.at("id").as_string());
    // 100 € at 19 % make 119.00 € and 50 € at 7 % make 53.50 €, together 172.50 €.
    EXPECT_EQ(original.at("gross_cents"), 11900 + 5350);

    // Changed and sent again throughout the test. It names no partner, so the credit note takes
    // that of the invoice it corrects.
    json::object partial = {{"invoice_type", "outgoing"},
                            {"invoice_date", "2025-03-10"},
                            {"document_kind", "credit_note"},
                            {"corrects_invoice_id", original_id},
                            {"items", json::array{invoice_item("Fliesen zurück", "2", "10")}}};
    const auto credit = posted(partial);
    // The number is built from the credit note's own date, and the count starts at 0001 for that
    // day although an invoice of 5 March exists.
    EXPECT_EQ(credit.at("invoice_number"), "10-03-2025-0001");
    EXPECT_EQ(credit.at("partner_name"), "Kunde GmbH");
    EXPECT_EQ(credit.at("gross_cents"), 2380);
    EXPECT_EQ(credit.at("corrects_invoice_number"), original.at("invoice_number"));
    std::vector<std::string> lines;
    for (const auto& line : credit.at("lines").as_array()) {
        lines.push_back(std::string(line.at("account_code").as_string()) + " " +
                        std::to_string(line.at("debit_cents").as_int64()) + "/" +
                        std::to_string(line.at("credit_cents").as_int64()));
    }
    // The accounts are those of the invoice with debit and credit swapped: 20 € net and 3.80 € tax
    // are taken back, and the receivable falls by 23.80 €.
    EXPECT_EQ(lines, (std::vector<std::string>{"1400 0/2380", "8400 2000/0", "1776 380/0"}));
    EXPECT_EQ(listed(original_id).at("remaining_cents"), 17250 - 2380);
    // No payment has been made yet; the credit note alone moves the invoice to partial.
    EXPECT_EQ(listed(original_id).at("status"), "partial");
    const json::value journal = server.get("/api/journal", cookie).json();
    // Without this flag the test would pass if no journal entry carried the credit note's number,
    // since the loop would then check nothing.
    bool entry_found = false;
    for (const auto& entry : journal.as_array()) {
        if (entry.at("reference") != credit.at("invoice_number")) continue;
        entry_found = true;
        EXPECT_EQ(std::string(entry.at("description").as_string()),
                  "Rechnungskorrektur zu " +
                      std::string(original.at("invoice_number").as_string()) +
                      " \u2013 Kunde GmbH");
    }
    EXPECT_TRUE(entry_found);
    // A credit note has no open amount of its own because it is set off against the invoice. The
    // refusal of a payment on it, further down, follows from that.
    EXPECT_EQ(listed(std::string(credit.at("id").as_string())).at("remaining_cents"), 0);

    // More than remains of a rate, a rate the invoice lacks, and a payment on a credit note.
    partial["items"] = json::array{invoice_item("Zu viel", "81", "1")};
    EXPECT_EQ(error("/api/invoices", partial),
              "Die Rechnungskorrektur übersteigt den noch nicht korrigierten Betrag der Rechnung " +
                  std::string(original.at("invoice_number").as_string()) + ".");
    // The invoice has positions at 19 % and 7 % alone, so a position at 0 % has nothing it could
    // reduce.
    partial["items"] = json::array{invoice_item("Null", "1", "1", 0)};
    EXPECT_EQ(error("/api/invoices", partial),
              "Die Rechnung " + std::string(original.at("invoice_number").as_string()) +
                  " enthält keinen Betrag zu 0 %.");
    EXPECT_EQ(error("/api/invoices/" + std::string(credit.at("id").as_string()) + "/pay",
                    {{"payment_date", "2025-03-12"}, {"payment_account_code", "1200"}}),
              "Eine Rechnungskorrektur wird mit der korrigierten Rechnung verrechnet und erhält "
              "keine eigene Zahlung.");

    // A payment of part, then the rest credited in full: exactly what remains per rate.
    const HttpResult paid =
        post("/api/invoices/" + original_id + "/pay", {{"payment_date", "2025-03-11"},
                                                       {"payment_account_code", "1200"},
                                                       {"payment_amount", "100"}});
    ASSERT_EQ(paid.status, 201) << paid.body;
    // 172.50 − 23.80 − 100.00 leaves 48.70 €.
    EXPECT_EQ(paid.json().at("remaining_cents"), 17250 - 2380 - 10000);
    // Without items a credit note takes everything not yet corrected, rate by rate. The same body
    // sent once more below must fail, as nothing is left.
    partial.erase("items");
    const auto rest = posted(partial);
    // The payment does not reduce what can be credited: 80 € at 19 % and 50 € at 7 % give 95.20 +
    // 53.50 = 148.70 €. The open amount therefore drops below zero by the 100 € already paid.
    EXPECT_EQ(rest.at("gross_cents"), 17250 - 2380);
    EXPECT_EQ(rest.at("tax_cents"), 1900 + 350 - 380);
    EXPECT_EQ(listed(original_id).at("remaining_cents"), -10000);  // to be refunded
    EXPECT_EQ(error("/api/invoices", partial),
              "Die Rechnung " + std::string(original.at("invoice_number").as_string()) +
                  " ist bereits vollständig korrigiert.");

    // Other partner, unknown invoice, a credit note of a credit note.
    const std::string other = create_partner(
        {{"partner_type", "customer"}, {"name", "Andere"}, {"address", "Weg 1\n1 Ort"}});
    // The invoice is fully corrected by now, and still the message is about the partner. The
    // partner is thus compared before the remainder is looked at.
    partial["partner_id"] = other;
    EXPECT_EQ(error("/api/invoices", partial),
              "Die Rechnungskorrektur muss an denselben Geschäftspartner gehen wie die "
              "korrigierte Rechnung.");
    // Removed so that the next two requests do not fail on the partner again.
    partial.erase("partner_id");
    partial["corrects_invoice_id"] = "nix";
    EXPECT_EQ(error("/api/invoices", partial),
              "Die zu korrigierende Rechnung wurde nicht gefunden.");
    partial["corrects_invoice_id"] = credit.at("id");
    EXPECT_EQ(error("/api/invoices", partial),
              "Eine Rechnungskorrektur kann nicht erneut korrigiert werden.");
}

// Turns an offer into an invoice and then tries it a second time. The offer must remember its
// invoice, so that the same work can't be billed twice.
TEST_F(InvoiceModelApi, OfferBecomesAnInvoiceOnce) {
    const HttpResult offer =
        post("/api/offers", {{"offer_date", "2025-03-01"},
                             {"valid_until", "2025-04-01"},
                             {"customer_id", customer},
                             {"subject", "Fliesen"},
                             {"items", json::array{json::object{{"description", "Fliesen legen"},
                                                                {"quantity", "1,5"},
                                                                {"unit", "m²"},
                                                                {"unit_price", "10,00"}}}}});
    ASSERT_EQ(offer.status, 201) << offer.body;
    const std::string offer_id(offer.json().at("id").as_string());
    // The invoice date is all that is sent; customer and positions come from the offer.
    const HttpResult invoiced =
        post("/api/offers/" + offer_id + "/invoice", {{"invoice_date", "2025-03-20"}});
    ASSERT_EQ(invoiced.status, 201) << invoiced.body;
    const auto result = invoiced.json();
    EXPECT_EQ(result.at("invoice_number"), "20-03-2025-0001");
    // 1.5 × 10.00 € is 15.00 €, plus 2.85 € tax at 19 %.
    EXPECT_EQ(result.at("gross_cents"), 1785);
    // The offer holds the free text "m²", whereas invoice positions use unit codes, so the unit is
    // translated on the way. The quantity "1,5" likewise comes out with a point.
    EXPECT_EQ(result.at("items").at(0).at("unit"), "MTK");
    EXPECT_EQ(result.at("items").at(0).at("quantity"), "1.5");
    EXPECT_EQ(result.at("generated_pdf_available"), true);

    const auto offers = server.get("/api/offers", cookie).json().as_array();
    // The link is stored with the offer, and the refusal below quotes the number of that first
    // invoice.
    EXPECT_EQ(offers.at(0).at("invoice_id"), result.at("id"));
    EXPECT_EQ(offers.at(0).at("invoice_number"), "20-03-2025-0001");
    EXPECT_EQ(error("/api/offers/" + offer_id + "/invoice", {}),
              "Aus diesem Angebot wurde bereits die Rechnung 20-03-2025-0001 erstellt.");
    // An unknown offer answers 404, unlike the 400 for an offer that already has its invoice.
    EXPECT_EQ(error("/api/offers/nix/invoice", {}, 404), "Das Angebot wurde nicht gefunden.");
}

// The profile setting overrides the rates of the request. The positions ask for 19 % and 7 %, yet
// both end up in one group at 0 % with the category E, and the gross amount equals the net sum of
// 150 €.
TEST_F(InvoiceModelApi, SmallBusinessProfileBooksEveryPositionWithoutTax) {
    const HttpResult change =
        server.put("/api/profile", json::object{{"small_business", true}}, cookie);
    ASSERT_EQ(change.status, 200) << change.body;
    const auto result =
        posted(invoice({invoice_item("A", "1", "100", 19), invoice_item("B", "1", "50", 7)}));
    EXPECT_EQ(result.at("tax_cents"), 0);
    EXPECT_EQ(result.at("gross_cents"), 15000);
    EXPECT_EQ(result.at("tax_treatment"), "small_business");
    EXPECT_EQ(write_json(result.at("tax_breakdown")),
              R"([{"tax_rate": 0, "tax_category": "E", "net_cents": 15000, "tax_cents": 0}])");
}

// The PDF of an invoice with positions carries every § 14 item; read back with poppler.
TEST_F(InvoiceModelApi, PdfCarriesPositionsRatesDatesTermsIdsAndRegisterData) {
    // SetUp leaves these members out, so they are set before the invoice is posted; the end of the
    // expected text looks for them.
    const HttpResult profile = server.put("/api/profile",
                                          json::object{{"register_court", "Amtsgericht Berlin"},
                                                       {"register_number", "HRB 12345"},
                                                       {"managing_directors", "Erika Muster"}},
                                          cookie);
    ASSERT_EQ(profile.status, 200) << profile.body;
    // 12.5 × 42.50 € is 531.25 € with 100.94 € tax (100.9375 rounded), and the book is 20.00 €
    // with 1.40 €, in total 653.59 €. Two per cent of that is 13.07 €, and 7 days after 5 March is
    // 12 March; both are expected in the PDF.
    json::object body = invoice({invoice_item("Fliesen legen", "12,5", "42,5", 19, "MTK"),
                                 invoice_item("Fachbuch", "1", "20", 7)});
    body["service_period_start"] = "2025-02-01";
    body["service_period_end"] = "2025-02-28";
    body["cash_discount_percent"] = "2";
    body["cash_discount_days"] = 7;
    body["notes"] = "Vielen Dank!";
    const auto result = posted(body);
    const HttpResult pdf =
        server.get("/api/invoices/" + std::string(result.at("id").as_string()) + "/pdf", cookie);
    // Fatal, because an error answer can't be read as a PDF. The page count is fatal too, as
    // pages[0] must exist.
    ASSERT_EQ(pdf.status, 200);
    const auto read = pdf::testing::read_pdf(pdf.body);
    ASSERT_EQ(read.pages.size(), 1u);
    const std::string& text = read.pages[0].text;
    // The strings must appear in this order, so the check covers the layout from the sender's ids
    // down to the register data. Values are expected in German form: decimal comma, dates as
    // day.month.year, and the code MTK written out as Quadratmeter.
    EXPECT_TRUE(
        pdf::testing::appear_in_order(text, {"USt-IdNr.: DE123456789",
                                             "Steuernummer: 27/123/45678",
                                             "Rechnungsnummer",
                                             "Kunde GmbH",
                                             "Leistungszeitraum",
                                             "01.02.2025 \u2013 28.02.2025",
                                             "Fällig am",
                                             "19.03.2025",
                                             "Fliesen legen",
                                             "12,5",
                                             "Quadratmeter",
                                             "42,50 EUR",
                                             "19 %",
                                             "531,25 EUR",
                                             "Fachbuch",
                                             "Umsatzsteuer 19 % auf 531,25 EUR",
                                             "100,94 EUR",
                                             "Umsatzsteuer 7 % auf 20,00 EUR",
                                             "1,40 EUR",
                                             "Gesamtbetrag",
                                             "653,59 EUR",
                                             "bis zum 19.03.2025 ohne Abzug",
                                             "12.03.2025 gewähren wir 2 % Skonto (13,07 EUR)",
                                             "Vielen Dank!",
                                             "IBAN DE89370400440532013000",
                                             "Amtsgericht Berlin",
                                             "HRB 12345",
                                             "Geschäftsführung: Erika Muster"}));

    // Intra-EU supply: the tax-case sentence and the buyer's USt-IdNr.
    const std::string eu_customer = create_partner({{"partner_type", "customer"},
                                                    {"name", "Client SARL"},
                                                    {"address", "Rue 1\n75001 Paris\nFR"},
                                                    {"vat_id", "FR12345678901"}});
    // Posted after the first invoice of the same day, which keeps 05-03-2025-0001; the credit note
    // below refers to that number.
    json::object eu = invoice({invoice_item("Maschine", "1", "5000")}, eu_customer);
    eu["tax_treatment"] = "intra_eu_supply";
    const auto eu_result = posted(eu);
    const auto eu_pdf = pdf::testing::read_pdf(
        server.get("/api/invoices/" + std::string(eu_result.at("id").as_string()) + "/pdf", cookie)
            .body);
    EXPECT_TRUE(pdf::testing::appear_in_order(
        eu_pdf.pages.at(0).text,
        {"Client SARL", "USt-IdNr.: FR12345678901", "Umsatzsteuer 0 % auf 5.000,00 EUR",
         "Steuerfreie innergemeinschaftliche Lieferung"}));

    // A credit note is titled Rechnungskorrektur and names the original with its date.
    const auto credit = posted({{"invoice_type", "outgoing"},
                                {"invoice_date", "2025-03-10"},
                                {"document_kind", "credit_note"},
                                {"corrects_invoice_id", result.at("id")}});
    // The kind of document sets the beginning of the file name; an ordinary invoice has
    // "Rechnung-" there.
    EXPECT_EQ(credit.at("generated_pdf_filename"), "Rechnungskorrektur-10-03-2025-0001.pdf");
    const auto credit_pdf = pdf::testing::read_pdf(
        server.get("/api/invoices/" + std::string(credit.at("id").as_string()) + "/pdf", cookie)
            .body);
    // The request had no items, so the whole invoice is credited: the first position and the total
    // of 653.59 € show up again.
    EXPECT_TRUE(pdf::testing::appear_in_order(
        credit_pdf.pages.at(0).text,
        {"RECHNUNGSKORREKTUR", "Zur Rechnung", "05-03-2025-0001", "vom", "05.03.2025",
         "Rechnungskorrektur 10-03-2025-0001 zur Rechnung 05-03-2025-0001", "Fliesen legen",
         "Gutschriftbetrag", "653,59 EUR", "§ 31 Abs. 5 UStDV"}));
}

// A request without the new members is the invoice of one amount and one rate: the answer has
// exactly the members and bytes it always had.
TEST_F(InvoiceModelApi, OldShapeRequestIsAnsweredAsBefore) {
    // No items, no tax case, no terms: the request has the earlier form. The number it brings is
    // ignored, since outgoing invoices get theirs from the server. The partner is given by a name
    // that is not stored yet, and 119 € gross is below the limit for a buyer without an address.
    const json::object old_shape = {{"invoice_type", "outgoing"},
                                    {"invoice_number", "vom Client"},
                                    {"invoice_date", "2025-03-05"},
                                    {"partner_name", "Muster GmbH"},
                                    {"counter_account_code", "8400"},
                                    {"net_amount", "100"},
                                    {"tax_rate", 19}};
    // The part that preview and stored invoice have in common, kept as one text so that both must
    // match it byte for byte. A new member, another order or other spacing makes the comparison
    // fail, which is the point of this test.
    const std::string proposal =
        R"("invoice_type": "outgoing", "invoice_number": "05-03-2025-0001", )"
        R"("invoice_date": "2025-03-05", "partner_name": "Muster GmbH", )"
        R"("counter_account_code": "8400", "net_cents": 10000, "tax_rate": 19, "tax_cents": 1900, )"
        R"("gross_cents": 11900, "small_business": false, "debit_total_cents": 11900, )"
        R"("credit_total_cents": 11900, "lines": [{"account_code": "1400", "debit_cents": 11900, )"
        R"("credit_cents": 0, "description": "Forderung aus Lieferung/Leistung", "account_name": )"
        R"("Forderungen aus Lieferungen und Leistungen"}, {"account_code": "8400", )"
        R"("debit_cents": 0, "credit_cents": 10000, "description": "Nettobetrag Ausgangsrechnung", )"
        R"("account_name": "Erlöse 19 %"}, {"account_code": "1776", "debit_cents": 0, )"
        R"("credit_cents": 1900, "description": "Umsatzsteuer 19 %", "account_name": )"
        R"("Umsatzsteuer 19 %"}], )";
    // The preview shows the number 05-03-2025-0001 without using it up, since the invoice posted
    // next receives the same one. It does not create the partner either, hence the null ids.
    const HttpResult preview = post("/api/invoices/preview", old_shape);
    EXPECT_EQ(preview.body,
              "{" + proposal +
                  R"("partner_id": null, "partner_number": null, "partner_type": null, )"
                  R"("project_id": null, "project_number": null, "project_name": null, )"
                  R"("document_id": null, "document_filename": null})");
    const auto result = posted(old_shape);
    const std::string id(result.at("id").as_string());
    const std::string partner_id(result.at("partner_id").as_string());
    // Ids differ from run to run and are taken from the answer itself; everything else is literal.
    // The creation time is a constant too, so the test server has to run on a fixed clock. The
    // partner was created while posting and gets K-0002, after the K-0001 of the fixture.
    EXPECT_EQ(
        write_json(result),
        R"({"id": ")" + id + R"(", "journal_entry_id": ")" +
            std::string(result.at("journal_entry_id").as_string()) +
            R"(", "created_at": "2025-01-15T10:00:00+00:00", )" + proposal + R"("partner_id": ")" +
            partner_id +
            R"(", "partner_number": "K-0002", "partner_type": "customer", )"
            R"("project_id": null, "project_number": null, "project_name": null, )"
            R"("document_id": null, "document_filename": null, )"
            R"("description": "Leistung gemäß Vereinbarung", "generated_pdf_available": true, )"
            R"("generated_pdf_filename": "Rechnung-05-03-2025-0001.pdf"})");
    // The list shows it with its one position, as it was printed.
    const auto entry = listed(id);
    // The list uses the new form for old requests too: the single amount appears as one position
    // with quantity 1, the unit C62 and the net amount as its price, so a reader of the list needs
    // no special case.
    EXPECT_EQ(write_json(entry.at("items")),
              R"([{"position_number": 1, "description": "Leistung gemäß Vereinbarung", )"
              R"("quantity": "1", "unit": "C62", "unit_label": "Stück", "unit_price": "100", )"
              R"("tax_rate": 19, "counter_account_code": "8400", "net_cents": 10000, )"
              R"("corrects_position_number": null}])");
    EXPECT_EQ(entry.at("document_kind"), "invoice");
}

}  // namespace
}  // namespace kontavia
