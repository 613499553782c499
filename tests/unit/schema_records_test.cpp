// Stored rows as records: keys in select order, the flag columns as booleans, every other value
// with its stored type.
#include "kontavia/core/json.h"
#include "kontavia/storage/row.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace kontavia {
namespace {

// Runs rows of in-memory SQLite databases through both ways of producing JSON: as boost::json
// values and as text written directly by JsonWriter. A RowShape made from the statement holds how
// each column is to be treated, and the two ways must agree byte for byte.
TEST(SchemaRecords, FlagColumnsBecomeBooleansAndOtherValuesKeepTheirType) {
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    // The column name makes a flag, not the value: eligibility_confirmed stays the number 1,
    // although gwg_eligibility_confirmed becomes true. A NULL stays null, and so does a blob,
    // whose bytes do not go into the record.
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

// The records written straight into text are the records of the tree, byte for byte: every
// stored type, flags, texts to escape, the extreme integers, a name that stands twice, and a
// column given another kind.
TEST(SchemaRecords, RecordsWrittenAsTextEqualTheTreeRecords) {
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    db.exec(
        "CREATE TABLE t (id TEXT, selectable INTEGER, amount INTEGER, rate REAL, note TEXT, "
        "content BLOB, creator TEXT)");
    db.exec(
        "INSERT INTO t VALUES ('a', 1, 9223372036854775807, 12.5, 'Müller \"Ö\" \\ ' || "
        "char(9, 10, 1, 31, 127) || ' 😀', x'00ff', '  Erika Muster ' || char(160))");
    db.exec(
        "INSERT INTO t VALUES ('b', 0, -9223372036854775808, 1e16, '', NULL, NULL), "
        "('c', NULL, 0, 0.1, NULL, x'', 'x')");
    // Selecting amount once more as id gives the record two columns of one name. The tree replaces
    // the first value in place, and the text writer has to come to the same result without a tree.
    const std::string sql =
        "SELECT id, selectable, amount, rate, note, content, creator, amount AS id FROM t "
        "ORDER BY rowid";

    SQLite::Statement tree_query(db, sql);
    RowShape tree_shape(tree_query);
    // The kind is set before the first row is read, on both shapes alike; otherwise the two
    // outputs would differ in creator.
    tree_shape.set_kind("creator", ColumnKind::trimmed_text);
    boost::json::array tree;
    while (tree_query.executeStep()) tree.push_back(row_to_dict(tree_query, tree_shape));

    // A statement is used up once it has been stepped to its end, so each way of reading gets its
    // own.
    SQLite::Statement text_query(db, sql);
    RowShape text_shape(text_query);
    text_shape.set_kind("creator", ColumnKind::trimmed_text);
    std::string text;
    JsonWriter out(text);
    out.begin_array();
    while (text_query.executeStep()) {
        out.begin_object();
        // Writes just the members, so the caller has to open and close the object around them.
        write_record_members(out, text_query, text_shape);
        out.end_object();
    }
    out.end_array();

    EXPECT_EQ(text, write_json(tree));
    EXPECT_EQ(tree.at(0).at("id"), 9223372036854775807);  // the last value, at the first place
    EXPECT_EQ(tree.at(0).at("creator"), "Erika Muster");
    // With trimmed_text a NULL becomes an empty text, while other NULL columns stay null.
    EXPECT_EQ(tree.at(1).at("creator"), "");

    SQLite::Statement plain_query(db, sql);
    std::string plain;
    JsonWriter plain_out(plain);
    write_records(plain_out, plain_query);
    SQLite::Statement array_query(db, sql);
    // The same comparison with the default kinds, where creator keeps its spaces and its NULL.
    EXPECT_EQ(plain, write_json(rows_to_array(array_query)));
}

TEST(SchemaRecords, AbsentRowIsNoRecord) {
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    // WHERE 0 lets no row through, which must give an empty optional and not a record without
    // members.
    SQLite::Statement query(db, "SELECT 1 AS selectable WHERE 0");
    EXPECT_FALSE(first_row(query).has_value());
}

}  // namespace
}  // namespace kontavia
