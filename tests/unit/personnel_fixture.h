// A repository on a fresh temporary database with a fixed clock, and the few rows the personnel
// tests need around employees: users (inserted directly, without the cost of password hashing),
// customers, suppliers and their projects.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "kontavia/booking/partner_request.h"
#include "kontavia/core/clock.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/uuid.h"
#include "kontavia/storage/partners_store.h"
#include "kontavia/storage/personnel_store.h"
#include "support/fast_temp.h"

namespace kontavia::testing {

// Used in two ways: parsed into the fixed clock and, as text, written into the rows of
// insert_user. The time entry tests also compare a stored created_at with it character by
// character, so its spelling has to stay the one the repository writes.
inline constexpr const char* PERSONNEL_TEST_TIME = "2025-01-15T10:00:00+00:00";

// Members are built in the order they are declared: the directory, the clock, then the database
// that needs both, then the store that works on the database. That is why the private paths and
// clock stand above the protected members; moving them below would hand the database unbuilt
// objects.
class PersonnelRepositoryTest : public ::testing::Test {
  protected:
    // GoogleTest builds one fixture object per test, so the new UUID in the directory name gives
    // each test its own database, also when several test programs run at once.
    PersonnelRepositoryTest()
        : directory_(kontavia::testing::fast_temp_directory() /
                     ("kontavia-personnel-" + new_uuid4())),
          clock_(std::make_shared<FixedClock>(parse_utc_timestamp(PERSONNEL_TEST_TIME))),
          database(directory_ / "accounting.db", clock_),
          personnel(database) {}

    ~PersonnelRepositoryTest() override {
        // The overload with an error code reports a failed removal through its argument. The
        // throwing overload could end the whole test program from inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    // This is the same object the database was given, so advancing it moves the time the
    // repository sees.
    FixedClock& clock() { return *clock_; }

    std::string insert_user(const std::string& first_name, const std::string& last_name) {
        const std::string id = new_uuid4();
        SQLite::Database db = database.connect();
        // Parameter 1 fills both id and username, which makes the username as unique as the UUID,
        // and parameter 4 fills both timestamps.
        SQLite::Statement insert(
            db,
            "INSERT INTO users (id, username, password_hash, password_salt, first_name, last_name, "
            "address, company_name, created_at, updated_at) "
            "VALUES (?1, ?1, '', '', ?2, ?3, '', '', ?4, ?4)");
        insert.bind(1, id);
        insert.bind(2, first_name);
        insert.bind(3, last_name);
        insert.bind(4, PERSONNEL_TEST_TIME);
        insert.exec();
        return id;
    }

    std::string insert_partner(const std::string& partner_type, const std::string& number,
                               const std::string& name) {
        // The row goes through the request reader and the store, so a type or number they refuse
        // throws here instead of leaving a half-valid partner behind.
        const boost::json::object partner =
            PartnersStore(database).create_partner(read_partner_request(
                {{"partner_type", partner_type}, {"partner_number", number}, {"name", name}}));
        return std::string(partner.at("id").as_string());
    }

    std::string insert_project(const std::string& partner_id, const std::string& number,
                               const std::string& name) {
        const boost::json::object project = PartnersStore(database).create_project(
            partner_id, read_project_request({{"project_number", number}, {"name", name}}));
        return std::string(project.at("id").as_string());
    }

    // A complete, valid employee request; tests change single members.
    static boost::json::object employee_payload(const std::string& first_name = "Erika",
                                                const std::string& last_name = "Mustermann") {
        // There is no employee_number and no active flag in it. Creating works without them; the
        // tests that deactivate an employee add both before calling update_employee.
        return {{"first_name", first_name},
                {"last_name", last_name},
                {"position", "Buchhaltung"},
                {"employment_type", "full_time"},
                {"start_date", "2024-04-01"}};
    }

    std::string employee_id_of(const boost::json::object& record) const {
        return std::string(record.at("id").as_string());
    }

  private:
    std::filesystem::path directory_;
    std::shared_ptr<FixedClock> clock_;

  protected:
    AccountingRepository database;
    PersonnelStore personnel;
};

// The message of the AccountingError that `action` throws, "" when it throws none.
inline std::string accounting_error_of(const std::function<void()>& action) {
    // Only AccountingError is turned into text. Another exception passes through and fails the
    // calling test, and an action that is accepted shows up as "" against the expected message.
    try {
        action();
    } catch (const AccountingError& error) {
        return error.what();
    }
    return "";
}

}  // namespace kontavia::testing
