// The employee directory against a real database: numbering, member rules, uniqueness, updates,
// contracts and the list order.

#include "kontavia/core/base64.h"
#include "kontavia/core/crypto.h"
#include "personnel_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kontavia::testing {
namespace {

// The tests call the fixture's personnel repository to create, update and list employees and to
// fetch contracts, then compare the returned records or the exact error texts. Requests start from
// employee_payload and are varied through with(), so a case names just the members it changes.
// Many cases break two or more rules at once, because the order in which rules are reported is
// part of the tested behaviour. After refused calls the tests often list the employees again to
// show that nothing was stored. Automatic numbers depend on how many employees exist, so the order
// of the create calls within a test matters.
const std::string CONTRACT_PDF = "%PDF-1.7\n%Vertrag\n%%EOF\n";
// The leading line break makes any trimming of stored contract bytes visible, in the content as
// well as in the size.
const std::string OTHER_PDF = "\n%PDF-1.4\n%Neuer Vertrag\n%%EOF\n";

// Takes the payload by value, so the caller's object stays unchanged and one base can serve many
// cases. A member in `changes` overwrites one of the same name or is added if absent. In nested
// calls the outermost changes therefore win.
boost::json::object with(boost::json::object payload, const boost::json::object& changes) {
    for (const auto& member : changes) payload[member.key()] = member.value();
    return payload;
}

// boost::json::object iterates in insertion order, so comparing these keys checks the order of the
// members as well as their presence.
std::vector<std::string> keys_of(const boost::json::object& record) {
    std::vector<std::string> keys;
    for (const auto& member : record) keys.emplace_back(member.key());
    return keys;
}

// Throws if the member is missing or is not a string. A null can therefore not pass for an empty
// text; nullable members are checked with is_null() instead.
std::string text(const boost::json::object& record, const char* key) {
    return std::string(record.at(key).as_string());
}

using PersonnelEmployees = PersonnelRepositoryTest;

TEST_F(PersonnelEmployees, CreatedRecordCarriesTrimmedMembersInOrder) {
    const std::string user_id = insert_user("Anna", "Admin");
    // The padded values cover ordinary blanks and the no-break space. "active": false is sent on
    // purpose, to show that creation ignores it, whereas an update follows it.
    const boost::json::object record = personnel.create_employee(
        with(employee_payload(), {{"first_name", "  Erika\u00a0"},
                                  {"email", " erika@example.de "},
                                  {"phone", "0301234"},
                                  {"worker_number", " AN-7 "},
                                  {"social_security_number", "12 150785 M 123"},
                                  {"hourly_wage", "12,50"},
                                  {"health_insurance", "AOK"},
                                  {"marital_status", "ledig"},
                                  {"employment_type", " part_time "},
                                  {"active", false}}),
        user_id);

    EXPECT_EQ(keys_of(record), (std::vector<std::string>{"id",
                                                         "employee_number",
                                                         "first_name",
                                                         "last_name",
                                                         "email",
                                                         "phone",
                                                         "position",
                                                         "worker_number",
                                                         "social_security_number",
                                                         "hourly_wage_cents",
                                                         "health_insurance",
                                                         "marital_status",
                                                         "employment_type",
                                                         "start_date",
                                                         "active",
                                                         "contract_filename",
                                                         "contract_mime_type",
                                                         "contract_size_bytes",
                                                         "contract_sha256",
                                                         "contract_available",
                                                         "created_by_user_id",
                                                         "created_at",
                                                         "created_by_name"}));
    EXPECT_EQ(text(record, "id").size(), 36u);
    EXPECT_EQ(text(record, "employee_number"), "MA-0001");
    EXPECT_EQ(text(record, "first_name"), "Erika");
    EXPECT_EQ(text(record, "email"), "erika@example.de");
    EXPECT_EQ(text(record, "worker_number"), "AN-7");
    // The wage arrives as text with a decimal comma and is kept in whole cents: "12,50" becomes
    // 1250.
    EXPECT_EQ(record.at("hourly_wage_cents"), 1250);
    EXPECT_EQ(text(record, "employment_type"), "part_time");
    EXPECT_EQ(record.at("active"), true);  // new employees are always active
    EXPECT_EQ(record.at("contract_available"), false);
    // Without a contract the size is null, while the hash is an empty string. Callers have to
    // treat the two members differently.
    EXPECT_TRUE(record.at("contract_size_bytes").is_null());
    EXPECT_EQ(text(record, "contract_sha256"), "");
    EXPECT_EQ(text(record, "created_by_user_id"), user_id);
    EXPECT_EQ(text(record, "created_at"), PERSONNEL_TEST_TIME);
    EXPECT_EQ(text(record, "created_by_name"), "Anna Admin");

    // The acting user is optional. Without one the id is null, but the name is still a string, an
    // empty one.
    const boost::json::object anonymous =
        personnel.create_employee(employee_payload("Max", "Muster"));
    EXPECT_TRUE(anonymous.at("created_by_user_id").is_null());
    EXPECT_EQ(text(anonymous, "created_by_name"), "");
    EXPECT_EQ(anonymous.at("hourly_wage_cents"), 0);
}

// The number starts from the count of all employees, including those with numbers of their own.
// "P7" is the second employee, so the blank request after it finds two and yields MA-0003, leaving
// MA-0002 unused.
TEST_F(PersonnelEmployees, AutomaticNumberIsTheFirstFreeOneAtOrAboveCountPlusOne) {
    const auto create = [&](const std::string& number) {
        return text(
            personnel.create_employee(with(employee_payload(), {{"employee_number", number}})),
            "employee_number");
    };
    EXPECT_EQ(create(""), "MA-0001");
    EXPECT_EQ(create("P7"), "P7");
    EXPECT_EQ(create("  "), "MA-0003");
    EXPECT_EQ(create("MA-0005"), "MA-0005");
    EXPECT_EQ(create(""), "MA-0006");  // count 4 + 1 = 5 is taken
    // Fifty characters is the longest number accepted; the next test refuses 51. It also shows
    // that a given number need not have the MA- form.
    EXPECT_EQ(create(std::string(50, '9')), std::string(50, '9'));
}

TEST_F(PersonnelEmployees, CreateRefusesTheFirstBrokenMemberRuleAndStoresNothing) {
    const std::string long_101(101, 'x');
    struct Case {
        boost::json::object changes;
        const char* message;
    };
    // Rows with two broken members fix the order of the checks: first name before employment type,
    // employment type before start date, start date before contract, contract before employee
    // number. Null counts as missing for the required members. The length rows use a value one
    // character above the limit, such as 101 for a limit of 100.
    const std::vector<Case> cases = {
        {{{"first_name", " "}, {"employment_type", "Vollzeit"}}, "Vorname ist erforderlich."},
        {{{"first_name", long_101}}, "Vorname darf höchstens 100 Zeichen enthalten."},
        {{{"last_name", nullptr}}, "Nachname ist erforderlich."},
        {{{"email", std::string(201, 'e')}}, "E-Mail darf höchstens 200 Zeichen enthalten."},
        {{{"phone", long_101}}, "Telefon darf höchstens 100 Zeichen enthalten."},
        {{{"position", ""}}, "Position ist erforderlich."},
        {{{"worker_number", std::string(51, '1')}},
         "Arbeitnehmernummer darf höchstens 50 Zeichen enthalten."},
        {{{"social_security_number", std::string(51, '1')}},
         "Sozialversicherungsnummer darf höchstens 50 Zeichen enthalten."},
        {{{"hourly_wage", "zwölf"}}, "Stundenlohnangaben sind ungültig."},
        {{{"hourly_wage", "-0,01"}}, "Stundenlohnangaben dürfen nicht negativ sein."},
        {{{"health_insurance", std::string(201, 'k')}},
         "Krankenkasse darf höchstens 200 Zeichen enthalten."},
        {{{"marital_status", long_101}}, "Familienstand darf höchstens 100 Zeichen enthalten."},
        {{{"employment_type", "Vollzeit"}, {"start_date", ""}},
         "Bitte eine gültige Beschäftigungsart auswählen."},
        {{{"employment_type", "FULL_TIME"}}, "Bitte eine gültige Beschäftigungsart auswählen."},
        {{{"start_date", nullptr}}, "Eintrittsdatum ist erforderlich."},
        {{{"start_date", "2025-02-30"}, {"contract_filename", "vertrag.docx"}},
         "Das Eintrittsdatum ist ungültig."},
        {{{"start_date", "01.04.2024"}}, "Das Eintrittsdatum ist ungültig."},
        {{{"contract_filename", "vertrag.docx"}, {"employee_number", std::string(51, 'n')}},
         "Arbeitsverträge können nur als PDF gespeichert werden."},
        {{{"employee_number", std::string(51, 'n')}},
         "Die Personalnummer darf höchstens 50 Zeichen enthalten."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(accounting_error_of(
                      [&] { personnel.create_employee(with(employee_payload(), c.changes)); }),
                  c.message);
    }
    // The fixture starts without employees, so an empty list shows that none of the refused
    // requests left a record behind.
    EXPECT_TRUE(personnel.list_employees().empty());
}

TEST_F(PersonnelEmployees, UnknownActingUserIsAnAuthenticationFailure) {
    EXPECT_THROW(personnel.create_employee(employee_payload(), std::string("weg")),
                 AuthenticationError);
    const std::string id = employee_id_of(personnel.create_employee(employee_payload()));
    // An update needs an employee number, unlike creation. The request repeats the number the
    // employee was given automatically, so the unknown user is the only thing wrong with it.
    EXPECT_THROW(personnel.update_employee(
                     id, with(employee_payload(), {{"employee_number", "MA-0001"}}), "weg"),
                 AuthenticationError);
    EXPECT_EQ(accounting_error_of([&] { personnel.create_employee(employee_payload(), "weg"); }),
              "Das ausführende Benutzerprofil wurde nicht gefunden.");
    // The one employee left is the one created without an acting user. The refused creations added
    // nothing, although their payloads were valid.
    EXPECT_EQ(personnel.list_employees().size(), 1u);
}

TEST_F(PersonnelEmployees, WorkerAndSocialSecurityNumbersAreUniqueOnlyWhenGiven) {
    personnel.create_employee(employee_payload("A", "Eins"));
    personnel.create_employee(employee_payload("B", "Zwei"));  // neither has the two numbers
    personnel.create_employee(
        with(employee_payload("C", "Drei"), {{"employee_number", "P1"},
                                             {"worker_number", "AN-1"},
                                             {"social_security_number", "SV-1"}}));
    struct Case {
        boost::json::object changes;
        const char* message;
    };
    // On creation the worker number is checked first, then the social security number and last the
    // employee number. The first two rows each collide twice to show this. An update uses a
    // different order, with the employee number first.
    const std::vector<Case> cases = {
        {{{"worker_number", "AN-1"}, {"social_security_number", "SV-1"}},
         "Diese Arbeitnehmernummer ist bereits vergeben."},
        {{{"social_security_number", "SV-1"}, {"employee_number", "P1"}},
         "Diese Sozialversicherungsnummer ist bereits hinterlegt."},
        {{{"employee_number", "P1"}}, "Diese Personalnummer ist bereits vergeben."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(accounting_error_of(
                      [&] { personnel.create_employee(with(employee_payload(), c.changes)); }),
                  c.message);
    }
    EXPECT_EQ(personnel.list_employees().size(), 3u);
    // Numbers differ in case only: they are different numbers.
    personnel.create_employee(with(employee_payload(), {{"worker_number", "an-1"}}));
}

TEST_F(PersonnelEmployees, UpdateChecksTheRequestBeforeLookingUpTheEmployee) {
    const auto valid = with(employee_payload(), {{"employee_number", "MA-0001"}});
    // The payload is valid here, so the missing employee is what gets reported. This is the
    // counterpart to the cases below, which send the same unknown id with a broken payload.
    EXPECT_THROW(personnel.update_employee("unbekannt", valid), InvoiceNotFoundError);
    EXPECT_EQ(accounting_error_of([&] { personnel.update_employee("unbekannt", valid); }),
              "Der Mitarbeiter wurde nicht gefunden.");

    struct Case {
        boost::json::object changes;
        const char* message;
    };
    // The employee number is the first member checked on an update, before the first name. Its
    // length message is also worded differently from the one for creation, which begins with
    // "Die".
    const std::vector<Case> cases = {
        {{{"employee_number", ""}, {"first_name", ""}}, "Personalnummer ist erforderlich."},
        {{{"employee_number", std::string(51, 'n')}},
         "Personalnummer darf höchstens 50 Zeichen enthalten."},
        {{{"first_name", ""}}, "Vorname ist erforderlich."},
        {{{"start_date", "2025-02-30"}}, "Das Eintrittsdatum ist ungültig."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            personnel.update_employee("unbekannt", with(valid, c.changes));
            ADD_FAILURE() << "accepted";
        } catch (const InvoiceNotFoundError&) {
            ADD_FAILURE() << "looked up before checking";
        } catch (const AccountingError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST_F(PersonnelEmployees, LaterChecksRunLookupActingUserNumbersThenContract) {
    personnel.create_employee(with(employee_payload("A", "Andere"),
                                   {{"employee_number", "P1"}, {"worker_number", "AN-1"}}));
    // The second employee gets MA-0002, since one employee already exists: 1 + 1 = 2. The request
    // below sends that same number, so it does not collide with anything.
    const std::string id = employee_id_of(personnel.create_employee(employee_payload()));
    const boost::json::object broken_contract = {
        {"contract_filename", "neu.docx"},
        {"contract_content_base64", encode_base64(CONTRACT_PDF)}};
    const auto request = [&](const boost::json::object& changes) {
        return with(with(employee_payload(), {{"employee_number", "MA-0002"}}), changes);
    };
    // Carries two faults at once, a worker number held by the other employee and a contract that
    // is not a PDF. Which of them is reported shows which check ran first.
    const boost::json::object taken_and_broken = with(broken_contract, {{"worker_number", "AN-1"}});

    struct Case {
        std::string employee_id;
        std::optional<std::string> user_id;
        boost::json::object changes;
        const char* message;
    };
    // Each row repairs the fault reported by the row before it, so the next check in line becomes
    // visible: first the employee id, then the acting user, then the worker number. The last row
    // is left with the broken contract alone.
    const std::vector<Case> cases = {
        {"unbekannt", "weg", taken_and_broken, "Der Mitarbeiter wurde nicht gefunden."},
        {id, "weg", taken_and_broken, "Das ausführende Benutzerprofil wurde nicht gefunden."},
        {id, std::nullopt, taken_and_broken, "Diese Arbeitnehmernummer ist bereits vergeben."},
        {id, std::nullopt, broken_contract,
         "Arbeitsverträge können nur als PDF gespeichert werden."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(accounting_error_of([&] {
                      personnel.update_employee(c.employee_id, request(c.changes), c.user_id);
                  }),
                  c.message);
    }

    // Creation reads the contract before it opens its transaction, and checks the acting user
    // before the numbers.
    EXPECT_EQ(
        accounting_error_of([&] { personnel.create_employee(request(taken_and_broken), "weg"); }),
        "Arbeitsverträge können nur als PDF gespeichert werden.");
    // This request has no contract members, so reading the contract cannot fail and the unknown
    // user is reported ahead of the taken worker number.
    EXPECT_EQ(accounting_error_of([&] {
                  personnel.create_employee(request({{"worker_number", "AN-1"}}), "weg");
              }),
              "Das ausführende Benutzerprofil wurde nicht gefunden.");
    EXPECT_EQ(personnel.list_employees().size(), 2u);
}

TEST_F(PersonnelEmployees, UpdateReplacesMembersAndFollowsTheActiveFlag) {
    const std::string creator = insert_user("Anna", "Admin");
    const std::string updater = insert_user("Bernd", "Bearbeiter");
    const boost::json::object created = personnel.create_employee(employee_payload(), creator);
    const std::string id = employee_id_of(created);
    // Moves the time on so that an update which rewrote created_at would give a different value
    // from the one compared below.
    clock().advance(std::chrono::hours(1));

    const boost::json::object updated = personnel.update_employee(
        id,
        with(employee_payload("Erika", "Musterfrau"), {{"employee_number", " P-100 "},
                                                       {"hourly_wage", 15.5},
                                                       {"employment_type", "mini_job"},
                                                       {"start_date", "2024-05-01"},
                                                       {"active", false}}),
        updater);
    EXPECT_EQ(text(updated, "employee_number"), "P-100");
    EXPECT_EQ(text(updated, "last_name"), "Musterfrau");
    // The wage may also be a JSON number: 15.5 is stored as 1550 cents.
    EXPECT_EQ(updated.at("hourly_wage_cents"), 1550);
    EXPECT_EQ(text(updated, "employment_type"), "mini_job");
    EXPECT_EQ(text(updated, "start_date"), "2024-05-01");
    EXPECT_EQ(updated.at("active"), false);
    EXPECT_EQ(updated.at("created_at"), created.at("created_at"));
    // The record keeps naming the user who created it, even though another user made this update.
    EXPECT_EQ(text(updated, "created_by_user_id"), creator);
    EXPECT_EQ(text(updated, "created_by_name"), "Anna Admin");

    const auto base = with(employee_payload(), {{"employee_number", "P-100"}});
    struct Case {
        boost::json::value active;  // null object means: member absent
        // Needed because null is a value of its own for this member: an absent flag makes the
        // employee active, a null one makes the employee inactive.
        bool absent;
        bool expected;
    };
    // The rows run against one employee, so each starts from the state left by the row before. The
    // first starts from inactive and expects true, which shows that an absent flag means active
    // and does not keep the stored state. The text "true" and the number 1 count as true, while
    // "yes" counts as false.
    const std::vector<Case> cases = {
        {nullptr, true, true},   {false, false, false}, {"true", false, true},
        {nullptr, false, false}, {1, false, true},      {"yes", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(boost::json::serialize(c.active) + (c.absent ? " (absent)" : ""));
        boost::json::object payload = base;
        if (!c.absent) payload["active"] = c.active;
        EXPECT_EQ(personnel.update_employee(id, payload).at("active"), c.expected);
    }
}

TEST_F(PersonnelEmployees, UpdateKeepsNumbersUniqueAmongOtherEmployees) {
    personnel.create_employee(
        with(employee_payload("A", "Andere"), {{"employee_number", "P1"},
                                               {"worker_number", "AN-1"},
                                               {"social_security_number", "SV-1"}}));
    const std::string id = employee_id_of(personnel.create_employee(
        with(employee_payload(), {{"worker_number", "AN-2"}, {"social_security_number", "SV-2"}})));
    // Repeats the numbers this employee already holds. The update must succeed, so the uniqueness
    // check has to leave out the employee being changed; otherwise no record could be saved
    // without new numbers.
    const auto own = with(employee_payload(), {{"employee_number", "MA-0002"},
                                               {"worker_number", "AN-2"},
                                               {"social_security_number", "SV-2"}});
    EXPECT_EQ(text(personnel.update_employee(id, own), "worker_number"), "AN-2");

    struct Case {
        boost::json::object changes;
        const char* message;
    };
    // For an update the order is employee number, worker number, social security number. The first
    // row collides on both of the first two, the second row on both of the last two.
    const std::vector<Case> cases = {
        {{{"employee_number", "P1"}, {"worker_number", "AN-1"}},
         "Diese Personalnummer ist bereits vergeben."},
        {{{"worker_number", "AN-1"}, {"social_security_number", "SV-1"}},
         "Diese Arbeitnehmernummer ist bereits vergeben."},
        {{{"social_security_number", "SV-1"}},
         "Diese Sozialversicherungsnummer ist bereits hinterlegt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(accounting_error_of([&] { personnel.update_employee(id, with(own, c.changes)); }),
                  c.message);
    }
    // Reads the record back after the refused updates. Passing an id narrows the list to that
    // employee, so index 0 is the right record.
    const boost::json::object stored = personnel.list_employees(id).at(0).as_object();
    EXPECT_EQ(text(stored, "employee_number"), "MA-0002");
    EXPECT_EQ(text(stored, "social_security_number"), "SV-2");
}

TEST_F(PersonnelEmployees, ContractIsStoredReplacedKeptAndRemoved) {
    const auto upload = [](const std::string& name, const std::string& bytes) {
        return boost::json::object{{"contract_filename", name},
                                   {"contract_content_base64", encode_base64(bytes)}};
    };
    const boost::json::object created = personnel.create_employee(
        with(employee_payload(), upload("C:\\Verträge\\Vertrag.PDF", CONTRACT_PDF)));
    const std::string id = employee_id_of(created);
    EXPECT_EQ(text(created, "contract_filename"), "Vertrag.PDF");
    EXPECT_EQ(text(created, "contract_mime_type"), "application/pdf");
    EXPECT_EQ(created.at("contract_size_bytes"), static_cast<std::int64_t>(CONTRACT_PDF.size()));
    EXPECT_EQ(text(created, "contract_sha256"), sha256_hex(CONTRACT_PDF));
    EXPECT_EQ(created.at("contract_available"), true);
    // Records describe the contract by name, type, size and hash but leave out the bytes
    // themselves, which are fetched through get_employee_contract.
    EXPECT_EQ(created.find("contract_content"), created.end());
    StoredPdf pdf = personnel.get_employee_contract(id);
    EXPECT_EQ(pdf.filename, "Vertrag.PDF");
    EXPECT_EQ(pdf.content, CONTRACT_PDF);

    // The base has to carry the employee number, because an update without it is refused before
    // the contract is considered.
    const auto base = with(employee_payload(), {{"employee_number", "MA-0001"}});
    // Without contract members the stored contract stays.
    EXPECT_EQ(text(personnel.update_employee(id, base), "contract_sha256"),
              sha256_hex(CONTRACT_PDF));
    // A new contract replaces it, stored with its leading line break.
    const boost::json::object replaced =
        personnel.update_employee(id, with(base, upload("neu.pdf", OTHER_PDF)));
    EXPECT_EQ(text(replaced, "contract_filename"), "neu.pdf");
    EXPECT_EQ(replaced.at("contract_size_bytes"), static_cast<std::int64_t>(OTHER_PDF.size()));
    EXPECT_EQ(personnel.get_employee_contract(id).content, OTHER_PDF);
    // A broken replacement changes nothing.
    EXPECT_EQ(accounting_error_of([&] {
                  personnel.update_employee(id, with(base, upload("neu.docx", OTHER_PDF)));
              }),
              "Arbeitsverträge können nur als PDF gespeichert werden.");
    EXPECT_EQ(personnel.get_employee_contract(id).content, OTHER_PDF);
    // Removal wins over a contract sent along, even a broken one.
    boost::json::object removal = with(base, upload("neu.docx", CONTRACT_PDF));
    // The flag is accepted as text here. The contract sent with it has a .docx name, which the
    // update above refused, so success shows that the contract is not read when removal is
    // requested.
    removal["remove_contract"] = "true";
    const boost::json::object removed = personnel.update_employee(id, removal);
    EXPECT_EQ(removed.at("contract_available"), false);
    EXPECT_EQ(text(removed, "contract_filename"), "");
    EXPECT_EQ(text(removed, "contract_mime_type"), "");
    EXPECT_TRUE(removed.at("contract_size_bytes").is_null());
    EXPECT_EQ(text(removed, "contract_sha256"), "");

    // An existing employee without a contract and an unknown id give the same error, so a caller
    // cannot tell the two apart from this call.
    for (const std::string& employee : {id, std::string("unbekannt")}) {
        EXPECT_THROW(personnel.get_employee_contract(employee), InvoiceNotFoundError);
        EXPECT_EQ(accounting_error_of([&] { personnel.get_employee_contract(employee); }),
                  "Der Arbeitsvertrag wurde nicht gefunden.");
    }
}

TEST_F(PersonnelEmployees, ListPutsActiveFirstThenLastAndFirstNameInBinaryOrder) {
    // Employees are created with automatic numbers, so the first one, Adler, holds MA-0001. The
    // update that deactivates him has to send that number again.
    const auto create = [&](const char* first, const char* last) {
        return employee_id_of(personnel.create_employee(employee_payload(first, last)));
    };
    const std::string adler = create("Anton", "Adler");
    create("Zoe", "müller");
    create("Bert", "Müller");
    create("Anna", "Müller");
    create("Ulf", "Zander");
    create("Ute", "Ärger");
    personnel.update_employee(adler, with(employee_payload("Anton", "Adler"),
                                          {{"employee_number", "MA-0001"}, {"active", false}}));

    std::vector<std::string> names;
    for (const auto& record : personnel.list_employees()) {
        names.push_back(text(record.as_object(), "last_name") + ", " +
                        text(record.as_object(), "first_name"));
    }
    // Names compare by their UTF-8 bytes, not by German sorting rules: "M" is 0x4D, "Z" 0x5A, "m"
    // 0x6D, and "Ä" begins with 0xC3. That puts "Zander" before "müller" and "Ärger" last among
    // the active employees. Equal last names fall back to the first name, so Anna precedes Bert.
    // Adler would come first by name but is inactive.
    EXPECT_EQ(names, (std::vector<std::string>{"Müller, Anna", "Müller, Bert", "Zander, Ulf",
                                               "müller, Zoe", "Ärger, Ute", "Adler, Anton"}));
    // Selecting by id also finds an inactive employee; an unknown id gives an empty list, where an
    // update would throw.
    ASSERT_EQ(personnel.list_employees(adler).size(), 1u);
    EXPECT_EQ(text(personnel.list_employees(adler).at(0).as_object(), "last_name"), "Adler");
    EXPECT_TRUE(personnel.list_employees(std::string("unbekannt")).empty());
}

}  // namespace
}  // namespace kontavia::testing
