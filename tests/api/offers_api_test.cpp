/*
 * Drives the offer endpoints of a test server over HTTP and checks amounts, numbering, refusals,
 * previews and PDFs. The fixture first sets up an owner and a customer, whose cookie and id the
 * later requests need. Tests build a valid payload from small helpers, change the fields they care
 * about and post it. Results are read back through the API, through text taken from the PDF and,
 * in one test, straight from the database. A derived fixture repeats the setup with a
 * small-business owner to show that the tax follows the profile, not the request.
 */
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kontavia/core/crypto.h"
#include "kontavia/documents/pdf_text.h"
#include "support/test_server.h"

namespace kontavia {
namespace {

namespace json = boost::json;
using testing::HttpResult;
using testing::TestServer;

// Quantity and price are plain JSON values because the API takes both forms used here: numbers
// such as 5 and German decimals in text such as "1,5".
json::object position(const std::string& description, const json::value& quantity,
                      const std::string& unit, const json::value& unit_price) {
    return {{"description", description},
            {"quantity", quantity},
            {"unit", unit},
            {"unit_price", unit_price}};
}

// Throws when the answer has no error field, so a request that unexpectedly succeeds ends the test
// here.
std::string error_of(const HttpResult& answer) {
    return std::string(answer.json().at("error").as_string());
}

std::string pdf_text(const std::string& pdf) { return extract_pdf_text(pdf).text; }

// Boost.JSON objects keep the order of insertion, so comparing these lists pins down the order of
// the fields as well as their names.
std::vector<std::string> keys_of(const json::object& object) {
    std::vector<std::string> keys;
    for (const auto& member : object) keys.emplace_back(member.key());
    return keys;
}

// GoogleTest builds a new fixture for each test, and with it a new server. Numbers therefore start
// at 0001 again and no test sees the offers of another.
class OffersApi : public ::testing::Test {
  protected:
    // The owner comes first, since creating the customer needs the cookie. The call to
    // owner_profile reaches the override of a derived fixture because SetUp runs on the finished
    // object; from a constructor it would not.
    void SetUp() override {
        cookie = server.setup_owner("inhaber", owner_profile());
        customer = partner("customer", "Kunde GmbH");
    }
    // Empty by default, which leaves the owner subject to tax: the tests expect 19 percent.
    virtual json::object owner_profile() const { return {}; }

    // Returns the id of the new partner. The status check is not fatal, as the function returns a
    // value; without an id in the answer the next line throws.
    std::string partner(const std::string& type, const std::string& name) {
        const HttpResult answer = server.post(
            "/api/partners",
            json::object{{"partner_type", type}, {"name", name}, {"address", "Weg 2\n12345 Ort"}},
            cookie);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return std::string(answer.json().at("id").as_string());
    }
    // The path ties the project to its partner. Its name is made from the number, so "P-1" becomes
    // "Umbau P-1", which the list test expects.
    std::string project(const std::string& partner_id, const std::string& number) {
        const HttpResult answer = server.post(
            "/api/partners/" + partner_id + "/projects",
            json::object{{"project_number", number}, {"name", "Umbau " + number}}, cookie);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return std::string(answer.json().at("id").as_string());
    }
    // The expiry date stays fixed, so an offer date after 2025-04-05 would be refused unless the
    // test changes valid_until too.
    json::object offer(json::array items, const std::string& date = "2025-03-05") {
        return {{"offer_date", date},
                {"valid_until", "2025-04-05"},
                {"customer_id", customer},
                {"subject", "Fliesenarbeiten"},
                {"items", std::move(items)}};
    }
    // The standard valid offer: 1.5 m² at 10.00 EUR make 1500 cents net, 285 cents tax at 19
    // percent and 1785 cents gross.
    json::object tiles() { return offer({position("Fliesen legen", "1,5", "m²", "10,00")}); }
    std::size_t stored_offers() {
        return server.get("/api/offers", cookie).json().as_array().size();
    }

    TestServer server;
    std::string cookie;
    // Id of the customer made in SetUp, which offer() puts into its payloads.
    std::string customer;
};

TEST_F(OffersApi, CreateStoresTheOfferWithItsPositionsAndPdf) {
    json::object payload = tiles();
    payload["small_business"] = true;  // overwritten from the profile
    // Ignored like the flag above: the database check at the end expects the id of the logged-in
    // owner.
    payload["created_by_user_id"] = "jemand-anders";
    const HttpResult created = server.post("/api/offers", payload, cookie);
    ASSERT_EQ(created.status, 201) << created.body;
    const json::value parsed = created.json();
    const json::object& record = parsed.as_object();
    // The full field list in order, so adding, dropping or moving a field of the answer fails
    // here.
    EXPECT_EQ(keys_of(record), (std::vector<std::string>{
                                   "id",          "offer_number",  "pdf_filename", "pdf_available",
                                   "created_at",  "offer_date",    "valid_until",  "subject",
                                   "offer_text",  "description",   "items",        "net_cents",
                                   "tax_rate",    "tax_cents",     "gross_cents",  "small_business",
                                   "customer_id", "customer_name", "project_id",   "project_number",
                                   "project_name"}));
    // Day, month and year of the offer date, followed by a four-digit count for that day.
    EXPECT_EQ(record.at("offer_number"), "05-03-2025-0001");
    EXPECT_EQ(record.at("pdf_filename"), "Angebot-05-03-2025-0001.pdf");
    // An exact time can be expected only because the test server's clock does not follow real
    // time. It also differs from the offer date, so the two are not mixed up.
    EXPECT_EQ(record.at("created_at"), "2025-01-15T10:00:00+00:00");
    // "1,5" is kept as 1500 thousandths and comes back as "1.5" with a point. The line total is
    // 1500 × 1000 / 1000 = 1500 cents. The request had no details, and the answer gives them as
    // empty text.
    EXPECT_EQ(record.at("items"),
              json::parse(R"([{"position_number": 1, "description": "Fliesen legen",
                  "details": "", "quantity_millis": 1500, "quantity": "1.5", "unit": "m²",
                  "unit_price_cents": 1000, "line_total_cents": 1500}])"));
    EXPECT_EQ(record.at("net_cents"), 1500);
    EXPECT_EQ(record.at("tax_rate"), 19);
    EXPECT_EQ(record.at("tax_cents"), 285);
    EXPECT_EQ(record.at("gross_cents"), 1785);
    EXPECT_EQ(record.at("small_business"), false);
    EXPECT_EQ(record.at("customer_name"), "Kunde GmbH");
    EXPECT_TRUE(record.at("project_id").is_null());

    const std::string id(record.at("id").as_string());
    const HttpResult pdf = server.get("/api/offers/" + id + "/pdf", cookie);
    ASSERT_EQ(pdf.status, 200);
    EXPECT_EQ(pdf.header("Content-Type"), "application/pdf");
    EXPECT_EQ(pdf.header("Content-Disposition"),
              "inline; filename=\"Angebot-05-03-2025-0001.pdf\"");
    // The PDF shows the quantity with a decimal comma, unlike the JSON answer.
    EXPECT_NE(pdf_text(pdf.body).find("1,5 m²"), std::string::npos);

    // The answer is the stored PDF byte for byte, and its checksum is stored with it.
    SQLite::Database db(server.database_path().string(), SQLite::OPEN_READONLY, 5000);
    SQLite::Statement row(
        db, "SELECT pdf_content, pdf_sha256, created_by_user_id FROM offers WHERE id = ?");
    row.bind(1, id);
    // Fatal, because reading a column without a row would throw.
    ASSERT_TRUE(row.executeStep());
    // SQLiteCpp's getString uses the stored length, so zero bytes inside the PDF do not cut the
    // comparison short.
    EXPECT_EQ(row.getColumn(0).getString(), pdf.body);
    EXPECT_EQ(row.getColumn(1).getString(), sha256_hex(pdf.body));
    const std::string owner_id(server.get("/api/profile", cookie).json().at("id").as_string());
    EXPECT_EQ(row.getColumn(2).getString(), owner_id);
}

TEST_F(OffersApi, NumbersPerDayAndListOrder) {
    const std::string other = partner("customer", "Andere AG");
    ASSERT_EQ(server.post("/api/offers", tiles(), cookie).status, 201);
    json::object second = tiles();
    second["customer_id"] = other;
    // The project has to belong to the customer set one line above; one of another customer is
    // refused, as the next test shows.
    second["project_id"] = project(other, "P-1");
    const HttpResult two = server.post("/api/offers", second, cookie);
    ASSERT_EQ(two.status, 201) << two.body;
    // The count runs per day across customers: this offer is for another customer and still gets
    // 0002.
    EXPECT_EQ(two.json().at("offer_number"), "05-03-2025-0002");
    EXPECT_EQ(two.json().at("project_number"), "P-1");
    const HttpResult earlier =
        server.post("/api/offers", offer({position("A", 1, "Stck", 5)}, "2025-03-04"), cookie);
    // A different offer date starts its own count, even though this offer is created last.
    EXPECT_EQ(earlier.json().at("offer_number"), "04-03-2025-0001");

    EXPECT_EQ(server.get("/api/offers/next-number?date=2025-03-05", cookie).json(),
              json::parse(R"({"offer_number": "05-03-2025-0003"})"));
    // 30 February has the right form but is no real date, so it must be refused rather than moved
    // into March.
    const HttpResult invalid = server.get("/api/offers/next-number?date=2025-02-30", cookie);
    EXPECT_EQ(invalid.status, 400);
    EXPECT_EQ(error_of(invalid), "Das Angebotsdatum ist ungültig.");

    const json::value list = server.get("/api/offers", cookie).json();
    std::vector<std::string> numbers;
    for (const auto& entry : list.as_array())
        numbers.emplace_back(entry.at("offer_number").as_string());
    // Later offer dates come first, and within a day the higher number. The offer created last
    // stands at the end, so the list does not follow the order of creation.
    EXPECT_EQ(numbers,
              (std::vector<std::string>{"05-03-2025-0002", "05-03-2025-0001", "04-03-2025-0001"}));
    const json::object& newest = list.as_array().front().as_object();
    // List entries have their own set of fields: a position count in place of the items, plus the
    // partner number, the creator and the invoice fields.
    EXPECT_EQ(keys_of(newest), (std::vector<std::string>{"id",
                                                         "offer_number",
                                                         "offer_date",
                                                         "valid_until",
                                                         "customer_id",
                                                         "customer_name",
                                                         "partner_number",
                                                         "project_id",
                                                         "project_number",
                                                         "project_name",
                                                         "subject",
                                                         "offer_text",
                                                         "description",
                                                         "net_cents",
                                                         "tax_rate",
                                                         "tax_cents",
                                                         "gross_cents",
                                                         "small_business",
                                                         "position_count",
                                                         "pdf_filename",
                                                         "pdf_available",
                                                         "created_by_user_id",
                                                         "created_by_name",
                                                         "created_at",
                                                         "invoice_id",
                                                         "invoice_number"}));
    EXPECT_EQ(newest.at("customer_name"), "Andere AG");
    // The customer from SetUp was created before this one, which makes it the second.
    EXPECT_EQ(newest.at("partner_number"), "K-0002");
    EXPECT_EQ(newest.at("project_name"), "Umbau P-1");
    EXPECT_EQ(newest.at("position_count"), 1);
    EXPECT_EQ(newest.at("pdf_available"), true);
    EXPECT_EQ(newest.at("small_business"), false);
    EXPECT_EQ(newest.at("created_by_name"), "Erika Muster");
}

TEST_F(OffersApi, RefusedOffersStoreNothing) {
    const std::string supplier = partner("supplier", "Lieferant KG");
    // Belongs to a third customer, so it is a real project but the wrong one for the offers below.
    const std::string foreign_project = project(partner("customer", "Dritte GmbH"), "X-1");
    const json::array hundred(100, position("Teil", 1, "Stck", "1,00"));
    json::array too_many = hundred;
    too_many.push_back(position("Teil", 1, "Stck", "1,00"));

    struct Case {
        std::string name;
        json::object payload;
        std::string error;
    };
    // The order matters, as some payloads are changed by index afterwards. A quantity of 0.001 at
    // one cent gives 0.001 cents and rounds to 0. In the overflow case the price of 9 × 10^16 EUR
    // is 9 × 10^18 cents and still fits 64 bits; the product with the quantity does not.
    std::vector<Case> cases = {
        {"unit in lower case", offer({position("Fliesen", 2, "stck", 10)}),
         "Die Einheit in Position 1 muss Stck, m², m oder lfm. sein."},
        {"101 positions", offer(too_many), "Ein Angebot darf höchstens 100 Positionen enthalten."},
        {"expires a day early", tiles(), "Das Angebot kann nicht vor dem Angebotsdatum ablaufen."},
        {"supplier as customer", tiles(), "Bitte einen Kunden aus den Stammdaten auswählen."},
        {"project of another customer", tiles(), "Das gewählte Projekt gehört nicht zum Kunden."},
        {"line total rounds to 0 cents", offer({position("Schraube", "0,001", "Stck", "0,01")}),
         "Der Gesamtpreis von Position 1 ergibt gerundet 0,00 EUR. Bitte Menge oder Einzelpreis "
         "erhöhen."},
        {"amounts beyond 64 bits", offer({position("Alles", 1000000, "Stck", "90000000000000000")}),
         "Die Beträge des Angebots sind zu groß, um gespeichert zu werden."},
        {"customer checked before the positions", offer({}),
         "Bitte einen Kunden aus den Stammdaten auswählen."},
    };
    cases[2].payload["valid_until"] = "2025-03-04";
    cases[3].payload["customer_id"] = supplier;
    cases[4].payload["project_id"] = foreign_project;
    // This payload now has two faults, no positions and a supplier as customer. The expected
    // message shows which one is reported first.
    cases[7].payload["customer_id"] = supplier;
    for (const Case& c : cases) {
        // Adds the name of the case to a failure message, since all cases share the same checks.
        SCOPED_TRACE(c.name);
        const HttpResult answer = server.post("/api/offers", c.payload, cookie);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(error_of(answer), c.error);
    }
    // Counted after all refusals, so a single offer stored by mistake would show.
    EXPECT_EQ(stored_offers(), 0u);

    // The allowed side of the limit: exactly 100 positions at 1.00 EUR pass and make 10000 cents
    // net.
    const HttpResult accepted = server.post("/api/offers", offer(hundred), cookie);
    ASSERT_EQ(accepted.status, 201);
    EXPECT_EQ(accepted.json().at("items").as_array().size(), 100u);
    EXPECT_EQ(accepted.json().at("net_cents"), 10000);
    json::object same_day = tiles();
    // Expiring on the offer date itself is allowed; the day before was refused above.
    same_day["valid_until"] = "2025-03-05";
    EXPECT_EQ(server.post("/api/offers", same_day, cookie).status, 201);
}

TEST_F(OffersApi, PreviewRendersWithoutStoring) {
    // Takes the same payload as creating an offer but answers 200 with the PDF itself instead of
    // 201 with a record.
    const HttpResult preview = server.post("/api/offers/preview", tiles(), cookie);
    ASSERT_EQ(preview.status, 200) << preview.body;
    // The file name carries the number the offer would get if it were stored now.
    EXPECT_EQ(preview.header("Content-Disposition"),
              "inline; filename=\"Angebot-05-03-2025-0001.pdf\"");
    EXPECT_NE(pdf_text(preview.body).find("Angebot 05-03-2025-0001"), std::string::npos);

    // A position that cannot be stored can still be looked at.
    const HttpResult tiny = server.post(
        "/api/offers/preview", offer({position("Schraube", "0,001", "Stck", "0,01")}), cookie);
    EXPECT_EQ(tiny.status, 200);
    EXPECT_EQ(stored_offers(), 0u);
    // Still the first number of the day, so neither preview used one up.
    EXPECT_EQ(
        server.get("/api/offers/next-number?date=2025-03-05", cookie).json().at("offer_number"),
        "05-03-2025-0001");
}

TEST_F(OffersApi, UnknownOfferPdf) {
    const HttpResult missing = server.get("/api/offers/unbekannt/pdf", cookie);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(error_of(missing), "Das Angebot wurde nicht gefunden.");
    // The extra slash makes the path match no endpoint. The status is 404 in both cases, so only
    // the message tells a missing offer from an unknown path.
    const HttpResult wrong_path = server.get("/api/offers/a/b/pdf", cookie);
    EXPECT_EQ(wrong_path.status, 404);
    EXPECT_EQ(error_of(wrong_path), "API-Endpunkt nicht gefunden.");
    // Sent without the cookie, so the list must ask for a login.
    EXPECT_EQ(server.get("/api/offers").status, 401);
}

// Inherits setup and helpers and changes nothing but the profile with which the owner is
// registered.
class SmallBusinessOffersApi : public OffersApi {
  protected:
    json::object owner_profile() const override { return {{"small_business", true}}; }
};

TEST_F(SmallBusinessOffersApi, NoTaxWhateverTheRequestSays) {
    json::object payload = tiles();
    // Both fields contradict the profile on purpose: the answer must show a rate of 0 and the
    // small-business flag set.
    payload["tax_rate"] = 19;
    payload["small_business"] = false;
    const HttpResult created = server.post("/api/offers", payload, cookie);
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(created.json().at("tax_rate"), 0);
    EXPECT_EQ(created.json().at("tax_cents"), 0);
    // Without tax the gross amount equals the net amount of 1500 cents.
    EXPECT_EQ(created.json().at("gross_cents"), 1500);
    EXPECT_EQ(created.json().at("small_business"), true);
    const std::string id(created.json().at("id").as_string());
    const std::string text = pdf_text(server.get("/api/offers/" + id + "/pdf", cookie).body);
    // The PDF has to name the German small-business rule as the ground for charging no tax.
    EXPECT_NE(text.find("§ 19 UStG"), std::string::npos);
}

}  // namespace
}  // namespace kontavia
