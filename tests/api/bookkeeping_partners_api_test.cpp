/*
 * Checks the master data behind the invoices through the HTTP routes: creating partners and
 * projects, proposing project numbers, and listing partners and accounts. Assigned numbers depend
 * on what is already stored, so the order of the requests in a test is part of its setup. Invoice
 * counts and open amounts in the partner list come from posted invoices and payments, which is why
 * the listing test books some first.
 */
#include <gtest/gtest.h>

#include "api/bookkeeping_test_support.h"
#include "kontavia/core/json.h"

namespace kontavia::testing {
namespace {

namespace json = boost::json;

using Partners = BookkeepingApiTest;

// An empty number, the default, leaves the numbering to the server; a given one is kept after
// trimming.
json::object partner(const char* type, const std::string& name, const char* number = "") {
    return {{"partner_type", type}, {"name", name}, {"partner_number", number}};
}

// The cases run in order on one server and build on each other. The refusal of MUSTER GMBH, for
// example, needs the customer from the first case.
TEST_F(Partners, NumbersAndUniquenessRules) {
    struct Case {
        json::object payload;
        const char* number_or_error;
        int status;
    };
    // The cases keep bare pointers into this text, so it has to outlive the table.
    const std::string duplicate =
        "Partnernummer oder Name ist für diese Partnerart bereits vorhanden.";
    // Names are unique within a partner type, so Muster GmbH can be both customer and supplier.
    // Numbers are compared exactly and across types: K-0001 for a supplier clashes with the
    // customer's, while k-0001, stripped of its spaces, is a different number. The long number and
    // the long phone text are each one character over their limit.
    const Case cases[] = {
        {partner("customer", "Muster GmbH"), "K-0001", 201},
        {partner("supplier", "Muster GmbH"), "L-0001", 201},
        {partner("service_provider", "Steuerbüro"), "D-0001", 201},
        {partner("customer", "MUSTER GMBH"), duplicate.c_str(), 400},
        {partner("customer", "Müller", "K-0003"), "K-0003", 201},
        {partner("customer", "MÜLLER"), "K-0004", 201},  // count 3 + 1; only ASCII is folded
        {partner("supplier", "Holz KG", "K-0001"), duplicate.c_str(), 400},
        {partner("supplier", "Holz KG", " k-0001 "), "k-0001", 201},
        {partner("Customer", "Neu"), "Bitte Kunden, Lieferanten oder Dienstleister auswählen.",
         400},
        {partner("customer", "Neu", std::string(51, '9').c_str()),
         "Die Partnernummer darf höchstens 50 Zeichen enthalten.", 400},
        {partner("customer", " "), "Name ist erforderlich.", 400},
        {with(partner("customer", "Neu"), "phone", json::string(std::string(101, '1'))),
         "Telefon darf höchstens 100 Zeichen enthalten.", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(write_json(c.payload));
        const auto answer = expect_post("/api/partners", c.payload, c.status);
        EXPECT_EQ(answer.at(c.status == 201 ? "partner_number" : "error"), c.number_or_error);
    }

    // The type is trimmed, though its case matters, as the refused Customer above shows. Two
    // suppliers exist by now, one of them under k-0001, so the next number follows their count, 2
    // + 1 = L-0003, and not the highest L number.
    const auto created = expect_post(
        "/api/partners", {{"partner_type", " supplier "}, {"name", "Z"}, {"address", "A\nB"}});
    // The id is generated and so taken from the answer; the rest is fixed. Fields that were not
    // sent come back as empty text, as DE for the country or as null for the payment terms.
    EXPECT_EQ(write_json(created),
              R"({"id": ")" + std::string(created.at("id").as_string()) +
                  R"(", "partner_number": "L-0003", "partner_type": "supplier", "name": "Z", )"
                  R"("email": "", "phone": "", "address": "A\nB", "created_at": )"
                  R"("2025-01-15T10:00:00+00:00", "street": "", "house_number": "", )"
                  R"("postal_code": "", "city": "", "country_code": "DE", "vat_id": "", )"
                  R"("tax_number": "", "iban": "", "bic": "", "buyer_reference": "", )"
                  R"("payment_terms_days": null, "projects": [], "invoice_count": 0, )"
                  R"("gross_cents": 0, "remaining_cents": 0})");
}

TEST_F(Partners, ProjectsAreUniquePerPartner) {
    const std::string first(
        expect_post("/api/partners", partner("customer", "A")).at("id").as_string());
    const std::string second(
        expect_post("/api/partners", partner("supplier", "B")).at("id").as_string());
    const auto project = expect_post("/api/partners/" + first + "/projects",
                                     {{"project_number", "P-1"}, {"name", "Umbau"}});
    EXPECT_EQ(project.at("partner_id"), first.c_str());
    EXPECT_EQ(project.at("invoice_count"), 0);
    // Case is ignored within a partner, so p-1 clashes with P-1. The supplier below may still use
    // the same number.
    EXPECT_EQ(post_error("/api/partners/" + first + "/projects",
                         {{"project_number", "p-1"}, {"name", "Anbau"}}),
              "Diese Projektnummer ist beim Geschäftspartner bereits vorhanden.");
    expect_post("/api/partners/" + second + "/projects",
                {{"project_number", "p-1"}, {"name", "Anbau"}});
    EXPECT_EQ(post_error("/api/partners/abc/projects", {{"project_number", "1"}, {"name", "X"}}),
              "Der Geschäftspartner wurde nicht gefunden.");
    EXPECT_EQ(post_error("/api/partners/" + first + "/projects", {{"project_number", "2"}}),
              "Projektname ist erforderlich.");
    // The extra path segment means that no route matches, so this is a 404 for the address and not
    // the message about an unknown partner.
    EXPECT_EQ(
        post_error("/api/partners/a/b/projects", {{"project_number", "1"}, {"name", "X"}}, 404),
        "API-Endpunkt nicht gefunden.");
}

TEST_F(Partners, NextProjectNumberContinuesTheNewestNumber) {
    EXPECT_EQ(expect_get("/api/projects/next-number"), json::parse(R"({"project_number": "P-001"})"));
    const std::string customer(
        expect_post("/api/partners", partner("customer", "A")).at("id").as_string());
    const std::string supplier(
        expect_post("/api/partners", partner("supplier", "B")).at("id").as_string());
    expect_post("/api/partners/" + customer + "/projects",
                {{"project_number", "2025-09"}, {"name", "Umbau"}});
    // Newer than 2025-09 but without digits at the end, so the proposal has to step past it: 09
    // becomes 10.
    expect_post("/api/partners/" + supplier + "/projects",
                {{"project_number", "Lager"}, {"name", "Lager"}});
    // The newest number ending in digits, counted up with its width, free for every partner.
    EXPECT_EQ(expect_get("/api/projects/next-number").at("project_number"), "2025-10");
    // Stored with the other partner, yet it moves the proposal on, because the search covers the
    // projects of all partners.
    expect_post("/api/partners/" + supplier + "/projects",
                {{"project_number", "2025-10"}, {"name", "Anbau"}});
    EXPECT_EQ(expect_get("/api/projects/next-number").at("project_number"), "2025-11");
}

TEST_F(Partners, ListIsOrderedByTypeAndCodesWithInvoiceTotals) {
    const std::string customer(
        expect_post("/api/partners", partner("customer", "b-Kunde")).at("id").as_string());
    expect_post("/api/partners", partner("customer", "Zeta"));
    expect_post("/api/partners", partner("service_provider", "Anwalt"));
    expect_post("/api/partners", partner("supplier", "Holz"));
    const std::string project(expect_post("/api/partners/" + customer + "/projects",
                                          {{"project_number", "b"}, {"name", "Zwei"}})
                                  .at("id")
                                  .as_string());
    // Created after project b but expected before it, so the list cannot simply follow the order
    // of creation.
    expect_post("/api/partners/" + customer + "/projects",
                {{"project_number", "A"}, {"name", "Eins"}});

    const auto in_project =
        with(with(outgoing_invoice("2025-03-05"), "partner_id", customer.c_str()), "project_id",
             project.c_str());
    const auto paid = post_invoice(in_project);
    post_invoice(with(outgoing_invoice("2025-03-06"), "partner_id", customer.c_str()));
    // Two invoices of 11900 go to this customer, 23800 in total. Only the first belongs to a
    // project, and it is paid in full here, so the partner keeps 11900 open and the project 0.
    pay(std::string(paid.at("id").as_string()),
        {{"payment_date", "2025-03-10"}, {"payment_account_code", "1200"}});

    const auto partners = expect_get("/api/partners").as_array();
    std::vector<std::string> names;
    for (const auto& entry : partners) names.emplace_back(entry.at("name").as_string());
    // Upper case before lower case: plain character codes.
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "b-Kunde", "Holz", "Anwalt"}));
    const auto& listed = partners[1].as_object();
    EXPECT_EQ(listed.at("invoice_count"), 2);
    EXPECT_EQ(listed.at("gross_cents"), 23800);
    EXPECT_EQ(listed.at("remaining_cents"), 11900);
    const auto& projects = listed.at("projects").as_array();
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[0].at("project_number"), "A");
    EXPECT_EQ(projects[0].at("invoice_count"), 0);
    EXPECT_EQ(projects[1].at("invoice_count"), 1);
    EXPECT_EQ(projects[1].at("gross_cents"), 11900);
    EXPECT_EQ(projects[1].at("remaining_cents"), 0);
    EXPECT_EQ(partners[0].at("invoice_count"), 0);
}

TEST_F(Partners, AccountsAreListedByCode) {
    const auto accounts = expect_get("/api/accounts").as_array();
    // The count and the two ends of the list pin down the accounts a new database starts with, so
    // a further default account needs a change here. Codes are text, which keeps the leading zero
    // of 0400.
    ASSERT_EQ(accounts.size(), 17u);
    EXPECT_EQ(write_json(accounts.front()),
              R"({"code": "0400", "name": "Maschinen und technische Anlagen", "category": )"
              R"("ASSET", "selectable": true, "usage": "INCOMING", "allowed_tax_rate": null})");
    EXPECT_EQ(accounts.back().at("code"), "8400");
    EXPECT_EQ(accounts.back().at("allowed_tax_rate"), 19);
    EXPECT_EQ(server.get("/api/accounts").status, 401);
}

}  // namespace
}  // namespace kontavia::testing
