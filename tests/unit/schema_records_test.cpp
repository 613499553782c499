// Stored rows as records: keys in select order, the flag columns as booleans, every other value
// with its stored type.
#include "kontavia/core/json.h"
#include "kontavia/storage/row.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace kontavia {
namespace {

TEST(SchemaRecords, FlagColumnsBecomeBooleansAndOtherValuesKeepTheirType) {
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    SQLite::Statement query(
        db,
        "SELECT 'p-1' AS id, 1 AS selectable, 0 AS small_business, 1 AS active, "
        "0 AS contract_available, 1 AS depreciation_enabled, 0 AS gwg_immediate, "
        "1 AS gwg_eligibility_confirmed, 0 AS movable, NULL AS gwg_limit_cents, "
        "1 AS eligibility_confirmed, 0 AS tax_rate, 11900 AS gross_cents, x'255044' AS content, "
        "'' AS description");
    const auto record = first_row(query);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(write_json(*record),
              R"({"id": "p-1", "selectable": true, "small_business": false, "active": true, )"
              R"("contract_available": false, "depreciation_enabled": true, )"
              R"("gwg_immediate": false, "gwg_eligibility_confirmed": true, "movable": false, )"
              R"("gwg_limit_cents": null, "eligibility_confirmed": 1, "tax_rate": 0, )"
              R"("gross_cents": 11900, "content": null, "description": ""})");
}

TEST(SchemaRecords, AbsentRowIsNoRecord) {
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    SQLite::Statement query(db, "SELECT 1 AS selectable WHERE 0");
    EXPECT_FALSE(first_row(query).has_value());
}

}  // namespace
}  // namespace kontavia
