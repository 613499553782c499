// The journal's hash chain: the canonical text an entry is hashed in, and the one-time chain
// build at the start-up of a file from before the chain.
#include "kontavia/booking/journal_chain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kontavia/core/crypto.h"
#include "kontavia/storage/journal_chain_store.h"
#include "kontavia/storage/journal_writer.h"
#include "unit/schema_test_support.h"

namespace kontavia::testing {
namespace {

using ::testing::ElementsAre;

std::string hash_of(const JournalChainEntry& entry, const std::vector<JournalChainLine>& lines,
                    std::string_view previous = JOURNAL_CHAIN_GENESIS_HASH,
                    std::int64_t sequence = 1) {
    JournalChainHasher hasher;
    hasher.begin(previous, sequence, entry);
    for (const auto& line : lines) hasher.add_line(line);
    return hasher.finish();
}

const JournalChainEntry ENTRY{
    "je-1", std::string_view("inv-1"),  "invoice",    "2025-01-03",
    "R-1",  "Ausgangsrechnung · Ärzte", std::nullopt, "2025-01-03T08:00:00+00:00"};
const std::vector<JournalChainLine> LINES = {{"1400", 11900, 0, "Forderung"},
                                             {"8400", 0, 10000, "Erlös"}};

TEST(JournalChain, CanonicalTextIsLengthPrefixedFieldsInAFixedOrder) {
    JournalChainHasher hasher;
    hasher.begin(JOURNAL_CHAIN_GENESIS_HASH, 1, ENTRY);
    for (const auto& line : LINES) hasher.add_line(line);
    const std::string hash = hasher.finish();
    const std::string expected =
        "kontavia-journal-chain-1\n64:" + std::string(JOURNAL_CHAIN_GENESIS_HASH) +
        "\n1:1\n4:je-1\n5:inv-1\n7:invoice\n10:2025-01-03\n3:R-1\n"
        "26:Ausgangsrechnung · Ärzte\n-\n25:2025-01-03T08:00:00+00:00\n"
        "L\n4:1400\n5:11900\n1:0\n9:Forderung\n"
        "L\n4:8400\n1:0\n5:10000\n6:Erlös\n"
        "E\n1:2\n";
    EXPECT_EQ(hasher.canonical_text(), expected);
    EXPECT_EQ(hash, sha256_hex(expected));
    EXPECT_EQ(hash_of(ENTRY, LINES), hash);
}

// Every field, the link and the place count; texts cannot trade characters across a boundary,
// and NULL is not the empty text.
TEST(JournalChain, EveryPartOfTheEntryChangesTheHash) {
    const std::string original = hash_of(ENTRY, LINES);
    JournalChainEntry shifted = ENTRY;
    shifted.reference = "R-1\n26:Ausgangsrechnung";
    shifted.description = " · Ärzte";
    JournalChainEntry empty_creator = ENTRY;
    empty_creator.created_by_user_id = "";
    JournalChainEntry other_date = ENTRY;
    other_date.entry_date = "2025-01-04";
    auto one_cent_more = LINES;
    one_cent_more[0].debit_cents += 1;
    auto swapped = std::vector<JournalChainLine>{LINES[1], LINES[0]};
    const std::vector<std::pair<std::string, std::string>> variants = {
        {"shifted boundary", hash_of(shifted, LINES)},
        {"empty instead of NULL", hash_of(empty_creator, LINES)},
        {"other date", hash_of(other_date, LINES)},
        {"one cent more", hash_of(ENTRY, one_cent_more)},
        {"lines swapped", hash_of(ENTRY, swapped)},
        {"a line fewer", hash_of(ENTRY, {LINES[0]})},
        {"other previous hash", hash_of(ENTRY, LINES, std::string(64, 'a'))},
        {"other place", hash_of(ENTRY, LINES, JOURNAL_CHAIN_GENESIS_HASH, 2)},
    };
    for (const auto& [name, hash] : variants) EXPECT_NE(hash, original) << name;
}

// A file of the version before the chain: the current schema without the chain columns, the
// change log and the guards, with entries whose creation times are not in the order they were
// written, and lines of one entry on both sides of another entry's lines.
void make_file_before_the_chain(const SchemaTestFolder& folder) {
    folder.start();
    auto db = open_existing(folder.database());
    db.exec(R"sql(
INSERT INTO invoices (id, invoice_type, invoice_number, invoice_date, partner_name,
    counter_account_code, net_cents, tax_rate, tax_cents, gross_cents, created_at)
VALUES ('i-1', 'outgoing', 'R-1', '2024-01-03', 'Muster GmbH', '8400', 10000, 19, 1900, 11900,
    '2024-01-03T09:00:00+00:00');
INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, description,
    created_at)
VALUES ('j-b', 'i-1', 'invoice', '2024-01-03', 'R-1', 'Rechnung', '2024-01-03T09:00:00+00:00'),
       ('j-a', 'i-1', 'payment', '2024-01-02', 'Z-1', 'Zahlung', '2024-01-01T09:00:00+00:00'),
       ('j-c', 'i-1', 'payment', '2024-01-09', 'Z-2', 'Zahlung', '2024-01-09T09:00:00+00:00');
INSERT INTO journal_lines (journal_entry_id, account_code, debit_cents, credit_cents, description)
VALUES ('j-a', '1200', 100, 0, 'Bank'), ('j-b', '1400', 11900, 0, 'Forderung'),
       ('j-b', '8400', 0, 10000, 'Erlös'), ('j-b', '1776', 0, 1900, 'USt'),
       ('j-a', '1400', 0, 100, 'Ausgleich'), ('j-c', '1200', 200, 0, 'Bank'),
       ('j-c', '1400', 0, 200, 'Ausgleich');
)sql");
    std::vector<std::string> triggers;
    SQLite::Statement query(db, "SELECT name FROM sqlite_master WHERE type = 'trigger'");
    while (query.executeStep()) triggers.push_back(query.getColumn(0).getString());
    for (const auto& name : triggers) db.exec("DROP TRIGGER " + name);
    db.exec("DROP INDEX idx_journal_entries_sequence");
    db.exec("ALTER TABLE journal_entries DROP COLUMN entry_hash");
    db.exec("ALTER TABLE journal_entries DROP COLUMN sequence_number");
    db.exec("DROP TABLE change_log");
    db.exec("PRAGMA user_version = 26");
}

TEST(JournalChainUpgrade, OlderFileIsChainedOnceInEntryOrderAfterItsBackup) {
    SchemaTestFolder folder;
    make_file_before_the_chain(folder);
    const auto rows_before = query_rows(folder.database(), "SELECT * FROM journal_entries");
    folder.start();

    const auto db = folder.database();
    EXPECT_EQ(user_version(db), 29);
    // In the order the entries were written, whatever their dates and creation times.
    EXPECT_THAT(query_rows(db,
                           "SELECT id, sequence_number FROM journal_entries "
                           "ORDER BY sequence_number"),
                ElementsAre("j-b|1", "j-a|2", "j-c|3"));
    const auto copy = folder.backup(".pre-journal-chain-v26.bak");
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(user_version(copy), 26);
    EXPECT_EQ(query_rows(copy, "SELECT * FROM journal_entries"), rows_before);

    {
        AccountingRepository repository(
            db, std::make_shared<FixedClock>(parse_utc_timestamp(SCHEMA_TEST_TIME)));
        const JournalVerification result = JournalChainStore(repository).verify();
        EXPECT_TRUE(result.intact);
        EXPECT_EQ(result.checked_entries, 3);
        EXPECT_EQ(result.last_sequence_number, 3);
    }
    // Built once: the next start changes nothing and takes no second copy.
    const auto dump = database_dump(db);
    const auto backups = folder.backups();
    folder.start();
    EXPECT_EQ(database_dump(db), dump);
    EXPECT_EQ(folder.backups(), backups);
    // The guards are in place after the upgrade.
    auto connection = open_existing(db);
    EXPECT_THROW(connection.exec("UPDATE journal_entries SET description = 'x'"),
                 SQLite::Exception);
}

// The writer reads the last link, so it must hold the write lock before it does: a transaction
// that has only read is refused before anything is written.
TEST(JournalChainWriter, RefusesToWriteWithoutTheWriteLock) {
    SchemaTestFolder folder;
    AccountingRepository repository(
        folder.database(), std::make_shared<FixedClock>(parse_utc_timestamp(SCHEMA_TEST_TIME)));
    Connection db = repository.connect();
    SQLite::Transaction deferred(db);
    (void)db.execAndGet("SELECT COUNT(*) FROM journal_entries").getInt64();
    EXPECT_THROW(
        insert_journal_entry(db, {"je-1", "", "payment", "2025-01-01", "Z", "Z", "", "now"},
                             {{"1200", 100, 0, "Bank"}, {"1400", 0, 100, "Ausgleich"}}),
        std::logic_error);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM journal_entries").getInt64(), 0);
}

}  // namespace
}  // namespace kontavia::testing
