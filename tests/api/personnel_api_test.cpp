// The personnel routes over real HTTP: employees with their contract download, and time entries.

#include "kontavia/core/base64.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <string>

namespace kontavia::testing {
namespace {

// Each test starts its own TestServer, takes a session cookie from setup_owner() and sends it with
// the later requests. The tests count on an empty database: the first employee gets MA-0001 and a
// list holds one entry. Ids from created records lead to the updates, downloads and time entries
// that follow, and refusals are checked by status and by the sentence in the body.
const std::string CONTRACT_PDF = "%PDF-1.7\n%Arbeitsvertrag\n%%EOF\n";

// Carries no employee_number: a POST accepts that and assigns one, while a PUT refuses it. The
// wage is text with a decimal comma, and "12,50" comes back as 1250 cents.
boost::json::object employee_request() {
    return {{"first_name", "Erika"},      {"last_name", "Mustermann"},
            {"position", "Buchhaltung"},  {"employment_type", "full_time"},
            {"start_date", "2024-04-01"}, {"hourly_wage", "12,50"}};
}

std::string error_text(const HttpResult& result) {
    return std::string(result.json().at("error").as_string());
}

TEST(PersonnelApi, EmployeesAreCreatedListedUpdatedAndTheirContractServed) {
    TestServer server;
    EXPECT_EQ(server.get("/api/employees").status, 401);
    const std::string cookie = server.setup_owner();

    boost::json::object request = employee_request();
    // A Windows path with an upper-case ending: only "Vertrag.PDF" may remain in the download
    // header, with its case kept.
    request["contract_filename"] = "C:\\Verträge\\Vertrag.PDF";
    request["contract_content_base64"] = encode_base64(CONTRACT_PDF);
    const HttpResult created = server.post("/api/employees", request, cookie);
    ASSERT_EQ(created.status, 201) << created.body;
    const boost::json::object employee = created.json().as_object();
    const std::string id(employee.at("id").as_string());
    EXPECT_EQ(employee.at("employee_number"), "MA-0001");
    EXPECT_EQ(employee.at("hourly_wage_cents"), 1250);
    EXPECT_TRUE(employee.at("created_by_user_id").is_string());
    EXPECT_EQ(employee.at("contract_available"), true);
    // The record tells that a contract exists but must not carry its bytes.
    EXPECT_EQ(employee.find("contract_content"), employee.end());

    const HttpResult contract = server.get("/api/employees/" + id + "/contract", cookie);
    ASSERT_EQ(contract.status, 200);
    EXPECT_EQ(contract.header("Content-Type"), "application/pdf");
    EXPECT_EQ(contract.header("Content-Disposition"), "inline; filename=\"Vertrag.PDF\"");
    EXPECT_EQ(contract.body, CONTRACT_PDF);

    const HttpResult listed = server.get("/api/employees", cookie);
    ASSERT_EQ(listed.status, 200);
    ASSERT_EQ(listed.json().as_array().size(), 1u);
    EXPECT_EQ(listed.json().as_array().at(0), employee);

    boost::json::object update = employee_request();
    update["employee_number"] = "MA-0001";
    update["active"] = false;
    update["remove_contract"] = true;
    const HttpResult updated = server.put("/api/employees/" + id, update, cookie);
    ASSERT_EQ(updated.status, 200) << updated.body;
    EXPECT_EQ(updated.json().at("active"), false);
    EXPECT_EQ(updated.json().at("contract_available"), false);

    const HttpResult gone = server.get("/api/employees/" + id + "/contract", cookie);
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(error_text(gone), "Der Arbeitsvertrag wurde nicht gefunden.");

    // The body is the one just accepted, so only the id can be the cause of the 404.
    const HttpResult unknown = server.put("/api/employees/unbekannt", update, cookie);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(error_text(unknown), "Der Mitarbeiter wurde nicht gefunden.");
    // A wrong id and a missing number together give 400: the body is validated before the employee
    // is looked up.
    const HttpResult invalid = server.put("/api/employees/unbekannt", employee_request(), cookie);
    EXPECT_EQ(invalid.status, 400);
    EXPECT_EQ(error_text(invalid), "Personalnummer ist erforderlich.");

    // Well-formed, but February 2025 has 28 days, so the date must be checked against the
    // calendar.
    request["start_date"] = "2025-02-30";
    const HttpResult refused = server.post("/api/employees", request, cookie);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(error_text(refused), "Das Eintrittsdatum ist ungültig.");
}

TEST(PersonnelApi, TheLargestContractFitsTheUploadBody) {
    TestServer server;
    const std::string cookie = server.setup_owner();
    std::string pdf = "%PDF-1.7\n";
    // 10 * 1024 * 1024 = 10485760 bytes, header included. As base64 that is 3495254 groups of 4,
    // or 13981016 characters, which the limit on the request body must let through.
    pdf.resize(10485760, 'x');

    boost::json::object request = employee_request();
    request["contract_filename"] = "gross.pdf";
    request["contract_content_base64"] = encode_base64(pdf);
    const HttpResult created = server.post("/api/employees", request, cookie);
    ASSERT_EQ(created.status, 201) << created.body.substr(0, 200);
    EXPECT_EQ(created.json().at("contract_size_bytes"), 10485760);

    // One byte over the limit. The base64 text still has 13981016 characters, so its length alone
    // cannot tell the two uploads apart.
    pdf.push_back('x');
    request["employee_number"] = "MA-0001";
    request["contract_content_base64"] = encode_base64(pdf);
    const std::string id(created.json().at("id").as_string());
    const HttpResult refused = server.put("/api/employees/" + id, request, cookie);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(error_text(refused), "Der Arbeitsvertrag darf höchstens 10 MB groß sein.");
    // The refused update must leave the earlier contract in place.
    EXPECT_EQ(server.get("/api/employees/" + id + "/contract", cookie).body.size(), 10485760u);
}

TEST(PersonnelApi, TimeEntriesAreRecordedForTheSessionUser) {
    TestServer server;
    // An empty body without a session gives 401, so the session is checked before the fields.
    EXPECT_EQ(server.post("/api/time-entries", boost::json::object{}).status, 401);
    const std::string cookie = server.setup_owner();
    const HttpResult employee = server.post("/api/employees", employee_request(), cookie);
    ASSERT_EQ(employee.status, 201);
    const HttpResult customer = server.post(
        "/api/partners", boost::json::object{{"partner_type", "customer"}, {"name", "Muster GmbH"}},
        cookie);
    ASSERT_EQ(customer.status, 201) << customer.body;
    const std::string customer_id(customer.json().at("id").as_string());
    const HttpResult project =
        server.post("/api/partners/" + customer_id + "/projects",
                    boost::json::object{{"project_number", "PR-1"}, {"name", "Umbau"}}, cookie);
    ASSERT_EQ(project.status, 201) << project.body;

    // 08:00 to 16:30 is 510 minutes; less the break of 30, sent as text, the answer must hold 480.
    boost::json::object entry = {
        {"work_date", "2025-01-13"}, {"employee_id", employee.json().at("id")},
        {"partner_id", customer_id}, {"project_id", project.json().at("id")},
        {"start_time", "08:00"},     {"end_time", "16:30"},
        {"break_minutes", "30"},     {"description", "Montage"}};
    const HttpResult created = server.post("/api/time-entries", entry, cookie);
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(created.json().at("duration_minutes"), 480);
    // The request names no user, so the id has to come from the session, which also created the
    // employee.
    EXPECT_EQ(created.json().at("created_by_user_id"), employee.json().at("created_by_user_id"));
    EXPECT_EQ(created.json().at("project_name"), "Umbau");

    const HttpResult listed = server.get("/api/time-entries", cookie);
    ASSERT_EQ(listed.status, 200);
    ASSERT_EQ(listed.json().as_array().size(), 1u);
    EXPECT_EQ(listed.json().as_array().at(0), created.json());

    // 24:00 lies after 08:00, so the refusal is about the time itself and not about the order of
    // start and end.
    entry["end_time"] = "24:00";
    const HttpResult refused = server.post("/api/time-entries", entry, cookie);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(error_text(refused), "Arbeitsbeginn oder Arbeitsende ist ungültig.");
}

}  // namespace
}  // namespace kontavia::testing
