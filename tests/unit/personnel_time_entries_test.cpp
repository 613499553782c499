// Time entries against a real database: worked minutes, the break as sent in JSON, the checks
// of employee, customer and project, and the list order.

#include "personnel_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kontavia::testing {
namespace {

// Throws when the member is absent or is not a string, so a null where a text is expected fails
// the test instead of comparing as empty.
std::string text(const boost::json::object& record, const char* key) {
    return std::string(record.at(key).as_string());
}

// Each test starts with one user, one customer with one project and one active employee. entry()
// joins the last three into a request that is accepted as it stands, and the tests then change
// single members to reach one particular refusal.
class PersonnelTimeEntries : public PersonnelRepositoryTest {
  protected:
    // The base class is complete before this body runs, so the stores can already be used. The
    // project needs the customer's id and therefore comes second. Erika is the first employee in
    // the fresh database, which is why the tests can rely on MA-0001 for her.
    PersonnelTimeEntries() {
        user_id = insert_user("Anna", "Admin");
        customer_id = insert_partner("customer", "K-0001", "Muster GmbH");
        project_id = insert_project(customer_id, "PR-1", "Umbau Halle");
        employee_id =
            std::string(personnel.create_employee(employee_payload()).at("id").as_string());
    }

    // With the default times the attendance is 510 minutes, and the break of 30 leaves 480. The
    // description carries blanks and a line break at its ends on purpose: the stored text is
    // expected without them.
    boost::json::object entry(const char* start = "08:00", const char* end = "16:30") const {
        return {{"work_date", "2025-01-13"}, {"employee_id", employee_id},
                {"partner_id", customer_id}, {"project_id", project_id},
                {"start_time", start},       {"end_time", end},
                {"break_minutes", 30},       {"description", "  Montage \n"}};
    }

    std::string user_id;
    std::string customer_id;
    std::string project_id;
    std::string employee_id;
};

TEST_F(PersonnelTimeEntries, CreatedRecordCarriesWorkedMinutesAndJoinedNames) {
    const boost::json::object record = personnel.create_time_entry(entry(), user_id);
    // boost::json::object keeps its members in the order of insertion, so comparing the list of
    // keys checks both that no member is missing or added and that the order is the expected one.
    std::vector<std::string> keys;
    for (const auto& member : record) keys.emplace_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id",
                                              "work_date",
                                              "employee_id",
                                              "partner_id",
                                              "project_id",
                                              "start_time",
                                              "end_time",
                                              "break_minutes",
                                              "duration_minutes",
                                              "description",
                                              "created_by_user_id",
                                              "created_at",
                                              "employee_number",
                                              "first_name",
                                              "last_name",
                                              "partner_number",
                                              "partner_name",
                                              "project_number",
                                              "project_name",
                                              "created_by_name"}));
    EXPECT_EQ(record.at("break_minutes"), 30);
    // 16:30 is minute 990 and 08:00 is minute 480; the difference of 510 less the break of 30
    // gives 480.
    EXPECT_EQ(record.at("duration_minutes"), 480);
    EXPECT_EQ(text(record, "description"), "Montage");
    EXPECT_EQ(text(record, "created_by_user_id"), user_id);
    EXPECT_EQ(text(record, "created_at"), PERSONNEL_TEST_TIME);
    EXPECT_EQ(text(record, "employee_number"), "MA-0001");
    EXPECT_EQ(text(record, "first_name"), "Erika");
    EXPECT_EQ(text(record, "last_name"), "Mustermann");
    EXPECT_EQ(text(record, "partner_number"), "K-0001");
    EXPECT_EQ(text(record, "partner_name"), "Muster GmbH");
    EXPECT_EQ(text(record, "project_number"), "PR-1");
    EXPECT_EQ(text(record, "project_name"), "Umbau Halle");
    EXPECT_EQ(text(record, "created_by_name"), "Anna Admin");

    // Without an acting user the id is stored as null, while the joined name comes back as an
    // empty string, so readers of the name need no null check.
    const boost::json::object anonymous = personnel.create_time_entry(entry());
    EXPECT_TRUE(anonymous.at("created_by_user_id").is_null());
    EXPECT_EQ(text(anonymous, "created_by_name"), "");
}

TEST_F(PersonnelTimeEntries, BreakIsReadAsTextOfAWholeNumber) {
    // A missing member and a JSON null would both look like a null value in the table, so the
    // absent flag keeps the two cases apart.
    struct Case {
        boost::json::value value;
        bool absent;
        int stored;  // -1: refused with `message`
        const char* message;
    };
    // Missing, null and empty all mean no break. A number and its text are read alike, with blanks
    // around the text ignored. 60 is refused because it would leave nothing of the 60 minutes of
    // attendance, and -5 gets the same message because it is a whole number out of range, while
    // 30.5, "30,5" and true are not whole numbers at all.
    const std::vector<Case> cases = {
        {nullptr, true, 0, ""},
        {"", false, 0, ""},
        {nullptr, false, 0, ""},
        {" 15 ", false, 15, ""},
        {15, false, 15, ""},
        {59, false, 59, ""},
        {60, false, -1, "Die Pausenzeit muss kürzer als die Anwesenheitszeit sein."},
        {"-5", false, -1, "Die Pausenzeit muss kürzer als die Anwesenheitszeit sein."},
        {30.5, false, -1, "Die Pausenzeit ist ungültig."},
        {"30,5", false, -1, "Die Pausenzeit ist ungültig."},
        {true, false, -1, "Die Pausenzeit ist ungültig."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(boost::json::serialize(c.value) + (c.absent ? " (absent)" : ""));
        // One hour of attendance puts the limit between two neighbouring rows: a break of 59 still
        // leaves 1 minute, a break of 60 leaves 0.
        boost::json::object payload = entry("08:00", "09:00");
        // entry() already holds a break of 30, so it has to go first; otherwise the absent row
        // would test that value.
        payload.erase("break_minutes");
        if (!c.absent) payload["break_minutes"] = c.value;
        if (c.stored < 0) {
            EXPECT_EQ(accounting_error_of([&] { personnel.create_time_entry(payload); }),
                      c.message);
        } else {
            const boost::json::object record = personnel.create_time_entry(payload);
            EXPECT_EQ(record.at("break_minutes"), c.stored);
            EXPECT_EQ(record.at("duration_minutes"), 60 - c.stored);
        }
    }
}

// When a request has several faults, the user sees the message of the first check that fails. Rows
// with two faults fix that order; rows with one fault show that each check is reached.
TEST_F(PersonnelTimeEntries, RequestChecksComeInOrder) {
    struct Case {
        boost::json::object changes;
        const char* message;
    };
    // Length is checked before meaning: "16:30:00" has 8 characters and gets the length message,
    // while "7:30" fits into 5 and is refused as a time. "2025-02-30" has the right length but
    // names no day. The break of 510 equals the attendance of 08:00 to 16:30 and is reported
    // before the overlong description, which in turn comes before the lookup of the unknown
    // employee.
    const std::vector<Case> cases = {
        {{{"work_date", ""}, {"employee_id", ""}}, "Arbeitstag ist erforderlich."},
        {{{"work_date", "2025-01-130"}}, "Arbeitstag darf höchstens 10 Zeichen enthalten."},
        {{{"work_date", "2025-02-30"}, {"employee_id", ""}}, "Der Arbeitstag ist ungültig."},
        {{{"employee_id", nullptr}, {"partner_id", ""}}, "Mitarbeiter ist erforderlich."},
        {{{"partner_id", " "}}, "Kunde ist erforderlich."},
        {{{"project_id", std::string(101, 'p')}}, "Projekt darf höchstens 100 Zeichen enthalten."},
        {{{"start_time", ""}}, "Arbeitsbeginn ist erforderlich."},
        {{{"end_time", "16:30:00"}}, "Arbeitsende darf höchstens 5 Zeichen enthalten."},
        {{{"start_time", "7:30"}}, "Arbeitsbeginn oder Arbeitsende ist ungültig."},
        {{{"end_time", "24:00"}}, "Arbeitsbeginn oder Arbeitsende ist ungültig."},
        {{{"start_time", "08:00"}, {"end_time", "08:00"}},
         "Das Arbeitsende muss nach dem Arbeitsbeginn liegen."},
        {{{"start_time", "22:00"}, {"end_time", "02:00"}, {"break_minutes", "x"}},
         "Das Arbeitsende muss nach dem Arbeitsbeginn liegen."},
        {{{"break_minutes", 510}, {"description", std::string(501, 'd')}},
         "Die Pausenzeit muss kürzer als die Anwesenheitszeit sein."},
        {{{"description", std::string(501, 'd')}, {"employee_id", "unbekannt"}},
         "Tätigkeit darf höchstens 500 Zeichen enthalten."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        boost::json::object payload = entry();
        // Assigning through the key replaces the valid member, so everything the row does not name
        // stays acceptable.
        for (const auto& member : c.changes) payload[member.key()] = member.value();
        EXPECT_EQ(accounting_error_of([&] { personnel.create_time_entry(payload); }), c.message);
    }
    // A refused request must leave nothing behind; one stored row would mean that a check ran
    // after the insert.
    EXPECT_TRUE(personnel.list_time_entries().empty());
}

// These checks need the database, unlike the ones on the request alone. They run in the order
// employee, customer, project, acting user.
TEST_F(PersonnelTimeEntries, NeedsAnActiveEmployeeAndAProjectOfTheCustomer) {
    const std::string supplier_id = insert_partner("supplier", "L-0001", "Holz AG");
    // The supplier's project has the same number as the customer's, PR-1, so project numbers may
    // repeat between partners and only the id tells the two apart.
    const std::string supplier_project = insert_project(supplier_id, "PR-1", "Lieferung");
    const std::string other_customer = insert_partner("customer", "K-0002", "Beispiel KG");
    const std::string other_project = insert_project(other_customer, "PR-2", "Neubau");
    const std::string inactive_id = std::string(
        personnel.create_employee(employee_payload("Ina", "Inaktiv")).at("id").as_string());
    // The update takes a whole employee request, not just the changed member. Ina is the second
    // employee created, after Erika in the constructor, hence MA-0002.
    boost::json::object deactivate = employee_payload("Ina", "Inaktiv");
    deactivate["employee_number"] = "MA-0002";
    deactivate["active"] = false;
    personnel.update_employee(inactive_id, deactivate);

    struct Case {
        boost::json::object changes;
        const char* message;
    };
    // The first row breaks two rules and expects the employee's message, which shows that check
    // running first. The supplier row uses the supplier's own project, so the pair matches and
    // only the kind of partner is at fault. Unknown ids get the same messages as existing but
    // unsuitable ones.
    const std::vector<Case> cases = {
        {{{"employee_id", inactive_id}, {"partner_id", supplier_id}},
         "Der gewählte Mitarbeiter ist nicht aktiv oder nicht vorhanden."},
        {{{"employee_id", "unbekannt"}},
         "Der gewählte Mitarbeiter ist nicht aktiv oder nicht vorhanden."},
        {{{"partner_id", supplier_id}, {"project_id", supplier_project}},
         "Arbeitszeiten können nur einem Kunden zugeordnet werden."},
        {{{"partner_id", "unbekannt"}}, "Arbeitszeiten können nur einem Kunden zugeordnet werden."},
        {{{"project_id", other_project}}, "Das gewählte Projekt gehört nicht zum Kunden."},
        {{{"project_id", "unbekannt"}}, "Das gewählte Projekt gehört nicht zum Kunden."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        boost::json::object payload = entry();
        for (const auto& member : c.changes) payload[member.key()] = member.value();
        EXPECT_EQ(accounting_error_of([&] { personnel.create_time_entry(payload, user_id); }),
                  c.message);
    }
    // The other references are valid here, so the unknown user alone is the cause, and it is
    // reported as AuthenticationError instead of a message about the entry.
    EXPECT_THROW(personnel.create_time_entry(entry(), std::string("weg")), AuthenticationError);
    // The references are checked before the acting user.
    boost::json::object inactive = entry();
    inactive["employee_id"] = inactive_id;
    EXPECT_EQ(
        accounting_error_of([&] { personnel.create_time_entry(inactive, std::string("weg")); }),
        "Der gewählte Mitarbeiter ist nicht aktiv oder nicht vorhanden.");
    EXPECT_TRUE(personnel.list_time_entries().empty());

    // The counterpart to the refusals: the second customer is accepted together with its own
    // project, so it was the mixed pair that was refused, not the project itself.
    boost::json::object other = entry();
    other["partner_id"] = other_customer;
    other["project_id"] = other_project;
    EXPECT_EQ(text(personnel.create_time_entry(other), "partner_name"), "Beispiel KG");
}

// The sort keys are work date, start time and time of entry, all descending. The entries are
// created in an order that differs from the expected list, so returning them as inserted would
// fail.
TEST_F(PersonnelTimeEntries, ListShowsLatestDayThenLatestStartThenNewestFirst) {
    // The end is fixed at 23:00, later than each start used below, so the start can vary freely
    // while the entry stays valid.
    const auto create = [&](const char* day, const char* start, const char* description) {
        boost::json::object payload = entry(start, "23:00");
        payload["work_date"] = day;
        payload["description"] = description;
        personnel.create_time_entry(payload);
        // Without this step the two entries of 2025-01-12 at 13:00 would carry the same
        // created_at, and nothing would decide which of them is newer.
        clock().advance(std::chrono::seconds(1));
    };
    create("2025-01-12", "07:00", "früh");
    // Starts at 13:00 but still belongs at the end of the list, behind the 07:00 entry of a later
    // day: the start time counts only within one day.
    create("2025-01-10", "13:00", "älterer Tag");
    create("2025-01-12", "13:00", "spät, zuerst erfasst");
    create("2025-01-12", "13:00", "spät, zuletzt erfasst");
    create("2025-02-01", "06:00", "neuester Tag");

    // Entries stay listed when their employee leaves.
    boost::json::object deactivate = employee_payload();
    deactivate["employee_number"] = "MA-0001";
    deactivate["active"] = false;
    personnel.update_employee(employee_id, deactivate);

    std::vector<std::string> order;
    for (const auto& record : personnel.list_time_entries()) {
        order.push_back(text(record.as_object(), "description"));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"neuester Tag", "spät, zuletzt erfasst",
                                               "spät, zuerst erfasst", "früh", "älterer Tag"}));
    // The argument of list_time_entries is the id of an entry, and it narrows the list to that
    // one. An unknown id gives an empty list, not an error.
    const std::string first_id(personnel.list_time_entries().at(0).at("id").as_string());
    ASSERT_EQ(personnel.list_time_entries(first_id).size(), 1u);
    EXPECT_TRUE(personnel.list_time_entries(std::string("unbekannt")).empty());
}

}  // namespace
}  // namespace kontavia::testing
