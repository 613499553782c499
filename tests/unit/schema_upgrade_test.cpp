// Upgrades of database files in the older forms that earlier releases wrote: the journal
// rebuild, partner adoption, the users' address split and owner rule, offer positions, the
// one-time backups and what happens when a step fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>

#include "kontavia/storage/schema/tables.h"
#include "unit/schema_test_support.h"

namespace kontavia::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Accounts and invoices of the first releases: no partner or project columns, no creator, no
// description or generated PDF.
constexpr const char* LEGACY_LEDGER = R"sql(
CREATE TABLE accounts (code TEXT PRIMARY KEY, name TEXT NOT NULL, category TEXT NOT NULL,
    selectable INTEGER NOT NULL DEFAULT 0, usage TEXT NOT NULL DEFAULT 'SYSTEM',
    allowed_tax_rate INTEGER NULL);
INSERT INTO accounts VALUES ('1400', 'Forderungen', 'ASSET', 0, 'SYSTEM', NULL),
    ('1200', 'Bank', 'ASSET', 0, 'SYSTEM', NULL),
    ('1776', 'Umsatzsteuer 19 %', 'LIABILITY', 0, 'SYSTEM', 19),
    ('8400', 'Erlöse 19 %', 'REVENUE', 1, 'OUTGOING', 19),
    ('4930', 'Bürobedarf', 'EXPENSE', 1, 'INCOMING', NULL);
CREATE TABLE invoices (id TEXT PRIMARY KEY, invoice_type TEXT NOT NULL, invoice_number TEXT NOT NULL,
    invoice_date TEXT NOT NULL, partner_name TEXT NOT NULL,
    counter_account_code TEXT NOT NULL REFERENCES accounts(code), net_cents INTEGER NOT NULL,
    tax_rate INTEGER NOT NULL, tax_cents INTEGER NOT NULL, gross_cents INTEGER NOT NULL,
    created_at TEXT NOT NULL, UNIQUE (invoice_type, partner_name, invoice_number));
INSERT INTO invoices VALUES
    ('inv-1', 'outgoing', 'R-1', '2024-03-01', 'Muster GmbH', '8400', 10000, 19, 1900, 11900,
     '2024-03-01T08:00:00+00:00'),
    ('inv-2', 'outgoing', 'R-2', '2024-02-01', 'Muster GmbH', '8400', 10000, 19, 1900, 11900,
     '2024-02-01T08:00:00+00:00'),
    ('inv-3', 'outgoing', 'R-3', '2024-01-15', 'muster gmbh', '8400', 10000, 19, 1900, 11900,
     '2024-01-15T08:00:00+00:00'),
    ('inv-4', 'incoming', 'E-1', '2024-04-01', 'Muster GmbH', '4930', 1000, 19, 190, 1190,
     '2024-04-01T08:00:00+00:00');
)sql";

// The journal before payments existed: no entry kind.
constexpr const char* JOURNAL_WITHOUT_KIND = R"sql(
CREATE TABLE journal_entries (id TEXT PRIMARY KEY, invoice_id TEXT NOT NULL REFERENCES invoices(id),
    entry_date TEXT NOT NULL, reference TEXT NOT NULL, description TEXT NOT NULL,
    created_at TEXT NOT NULL);
CREATE TABLE journal_lines (id INTEGER PRIMARY KEY AUTOINCREMENT,
    journal_entry_id TEXT NOT NULL REFERENCES journal_entries(id),
    account_code TEXT NOT NULL REFERENCES accounts(code), debit_cents INTEGER NOT NULL DEFAULT 0,
    credit_cents INTEGER NOT NULL DEFAULT 0, description TEXT NOT NULL);
INSERT INTO journal_entries VALUES
    ('je-1', 'inv-1', '2024-03-01', 'R-1', 'Rechnung R-1', '2024-03-01T08:00:00+00:00'),
    ('je-2', 'inv-2', '2024-02-01', 'R-2', 'Rechnung R-2', '2024-02-01T08:00:00+00:00');
INSERT INTO journal_lines VALUES (4, 'je-1', '1400', 11900, 0, 'Forderung'),
    (5, 'je-1', '8400', 0, 10000, 'Erlös'), (6, 'je-1', '1776', 0, 1900, 'Umsatzsteuer'),
    (9, 'je-2', '1400', 11900, 0, 'Forderung'), (10, 'je-2', '8400', 0, 10000, 'Erlös'),
    (11, 'je-2', '1776', 0, 1900, 'Umsatzsteuer');
)sql";

// The journal of the first payment release: one payment per invoice at most.
constexpr const char* JOURNAL_WITH_ONE_PAYMENT_PER_INVOICE = R"sql(
CREATE TABLE journal_entries (id TEXT PRIMARY KEY, invoice_id TEXT NOT NULL REFERENCES invoices(id),
    entry_kind TEXT NOT NULL DEFAULT 'invoice', entry_date TEXT NOT NULL, reference TEXT NOT NULL,
    description TEXT NOT NULL, created_at TEXT NOT NULL,
    UNIQUE (INVOICE_ID,
            entry_kind));
CREATE TABLE journal_lines (id INTEGER PRIMARY KEY AUTOINCREMENT,
    journal_entry_id TEXT NOT NULL REFERENCES journal_entries(id),
    account_code TEXT NOT NULL REFERENCES accounts(code), debit_cents INTEGER NOT NULL DEFAULT 0,
    credit_cents INTEGER NOT NULL DEFAULT 0, description TEXT NOT NULL);
INSERT INTO journal_entries VALUES
    ('je-1', 'inv-1', 'invoice', '2024-03-01', 'R-1', 'Rechnung R-1', '2024-03-01T08:00:00+00:00'),
    ('je-2', 'inv-1', 'payment', '2024-03-20', 'Zahlung R-1', 'Zahlung', '2024-03-20T08:00:00+00:00');
INSERT INTO journal_lines VALUES (4, 'je-1', '1400', 11900, 0, 'Forderung'),
    (5, 'je-1', '8400', 0, 10000, 'Erlös'), (6, 'je-1', '1776', 0, 1900, 'Umsatzsteuer'),
    (9, 'je-2', '1200', 11900, 0, 'Bank'), (10, 'je-2', '1400', 0, 11900, 'Forderung');
)sql";

// Users before the address fields, logos and roles.
constexpr const char* LEGACY_USERS = R"sql(
CREATE TABLE users (id TEXT PRIMARY KEY, username TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL, password_salt TEXT NOT NULL, first_name TEXT NOT NULL,
    last_name TEXT NOT NULL, address TEXT NOT NULL, company_name TEXT NOT NULL,
    vat_id TEXT NOT NULL DEFAULT '', small_business INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
INSERT INTO users VALUES
    ('u-b', 'berta', 'h', 's', 'Berta', 'B', 'Straße des 17. Juni 5
10623 Berlin', 'Firma', '', 0, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00'),
    ('u-a', 'anna', 'h', 's', 'Anna', 'A', 'Hauptstraße 5, 12345 Berlin', 'Firma', '', 0,
     '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00'),
    ('u-c', 'carl', 'h', 's', 'Carl', 'C', 'Hauptstr. 12a/b, D-12345 Berlin', 'Firma', '', 0,
     '2024-02-01T00:00:00+00:00', '2024-02-01T00:00:00+00:00'),
    ('u-d', 'dora', 'h', 's', 'Dora', 'D', 'Weg 5, Haus B, 1234 Wien', 'Firma', '', 0,
     '2024-03-01T00:00:00+00:00', '2024-03-01T00:00:00+00:00'),
    ('u-e', 'emil', 'h', 's', 'Emil', 'E', '  ', 'Firma', '', 0,
     '2024-04-01T00:00:00+00:00', '2024-04-01T00:00:00+00:00');
)sql";

// The partner directory as it was created; tests add their rows.
constexpr const char* LEGACY_PARTNERS = R"sql(
CREATE TABLE partners (id TEXT PRIMARY KEY, partner_number TEXT NOT NULL UNIQUE,
    partner_type TEXT NOT NULL, name TEXT NOT NULL, email TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '', address TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL, UNIQUE (partner_type, name));
)sql";

// Offers and their positions before position details and offer texts.
constexpr const char* LEGACY_OFFERS = R"sql(
    CREATE TABLE offers (id TEXT PRIMARY KEY, offer_number TEXT NOT NULL UNIQUE,
        offer_date TEXT NOT NULL, valid_until TEXT NOT NULL,
        customer_id TEXT NOT NULL REFERENCES partners(id), project_id TEXT NULL,
        subject TEXT NOT NULL, description TEXT NOT NULL, net_cents INTEGER NOT NULL,
        tax_rate INTEGER NOT NULL, tax_cents INTEGER NOT NULL, gross_cents INTEGER NOT NULL,
        small_business INTEGER NOT NULL DEFAULT 0, pdf_filename TEXT NOT NULL,
        pdf_content BLOB NOT NULL, pdf_sha256 TEXT NOT NULL, created_by_user_id TEXT NULL,
        created_at TEXT NOT NULL);
    CREATE TABLE offer_items (id INTEGER PRIMARY KEY AUTOINCREMENT,
        offer_id TEXT NOT NULL REFERENCES offers(id) ON DELETE CASCADE,
        position_number INTEGER NOT NULL, description TEXT NOT NULL,
        quantity_millis INTEGER NOT NULL, unit TEXT NOT NULL, unit_price_cents INTEGER NOT NULL,
        line_total_cents INTEGER NOT NULL, UNIQUE (offer_id, position_number));
)sql";

// The personnel directory and the acquisition register as first released: no payroll, contract
// or depreciation columns.
constexpr const char* LEGACY_PERSONNEL_AND_ASSETS = R"sql(
CREATE TABLE employees (id TEXT PRIMARY KEY, employee_number TEXT NOT NULL UNIQUE,
    first_name TEXT NOT NULL, last_name TEXT NOT NULL, email TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '', position TEXT NOT NULL,
    employment_type TEXT NOT NULL
        CHECK (employment_type IN ('full_time', 'part_time', 'mini_job', 'apprentice', 'contractor')),
    start_date TEXT NOT NULL, active INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
    created_by_user_id TEXT NULL REFERENCES users(id), created_at TEXT NOT NULL);
CREATE TABLE acquisitions (id TEXT PRIMARY KEY, description TEXT NOT NULL,
    acquisition_date TEXT NOT NULL,
    acquisition_costs_cents INTEGER NOT NULL CHECK (acquisition_costs_cents > 0),
    ancillary_costs_cents INTEGER NOT NULL DEFAULT 0 CHECK (ancillary_costs_cents >= 0),
    depreciation_notes TEXT NOT NULL DEFAULT '', created_by_user_id TEXT NULL REFERENCES users(id),
    created_at TEXT NOT NULL);
)sql";

// Reads in binary mode through stream-buffer iterators, which skip no whitespace and translate no
// line ends, so two results are equal exactly when the files are. A file that cannot be opened
// yields an empty string and not an error, so a test that compares a backup with its earlier bytes
// must first know that the backup exists.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Joins the fixtures in the given order and puts nothing between them. Each part must therefore
// end with its own semicolon, and a part that inserts rows must come after the one that creates
// the table. The pointers are read during the call and the text is copied, so the c_str() of a
// local string may be passed.
std::string legacy_file(std::initializer_list<const char*> parts) {
    std::string script;
    for (const char* part : parts) script += part;
    return script;
}

// ---------------------------------------------------------------- journal rebuild

TEST(SchemaUpgrade, LegacyJournalsAreRebuiltKeepingEntriesKindsAndLineIds) {
    // One old journal form with the traces its upgrade must leave. The two suffixes form a pair:
    // the first copy must exist and the second must not, which shows that one of the two rebuild
    // paths ran and the other did not.
    struct Case {
        std::string name;
        const char* journal;
        std::string backup_suffix;
        std::string other_suffix;
        std::vector<std::string> entries;
        // The column names of journal_entries in the backup, joined by commas in table order. They
        // have to match the old CREATE statement, since the copy is taken before the rebuild.
        std::string legacy_columns;
        std::int64_t next_line_id;
    };
    const std::vector<Case> cases = {
        {"without entry kind",
         JOURNAL_WITHOUT_KIND,
         ".pre-payment-v1.bak",
         ".pre-partial-payment-v2.bak",
         {"je-1|inv-1|invoice|R-1", "je-2|inv-2|invoice|R-2"},
         "id,invoice_id,entry_date,reference,description,created_at",
         12},
        {"one payment per invoice",
         JOURNAL_WITH_ONE_PAYMENT_PER_INVOICE,
         ".pre-partial-payment-v2.bak",
         ".pre-payment-v1.bak",
         {"je-1|inv-1|invoice|R-1", "je-2|inv-1|payment|Zahlung R-1"},
         "id,invoice_id,entry_kind,entry_date,reference,description,created_at",
         11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemaTestFolder folder;
        // Both cases store version 2 and yet expect different backups, so the form of the journal
        // table has to decide which copy is taken, not the stored number.
        folder.build(legacy_file({LEGACY_LEDGER, c.journal}), 2);
        // Read before the start, because the start rewrites the file. The select takes whole rows,
        // so the later comparisons cover ids, entry references, accounts, amounts and texts, and
        // would also notice a changed column order in journal_lines.
        const auto lines_before =
            query_rows(folder.database(), "SELECT * FROM journal_lines ORDER BY id");
        folder.start();

        const auto db = folder.database();
        // The first fixture has no entry_kind column, so 'invoice' in its expected rows is a value
        // the rebuild has to supply. In the second fixture the stored 'payment' of je-2 must come
        // through unchanged.
        EXPECT_EQ(query_rows(db,
                             "SELECT id, invoice_id, entry_kind, reference FROM journal_entries "
                             "ORDER BY id"),
                  c.entries);
        EXPECT_EQ(query_rows(db, "SELECT * FROM journal_lines ORDER BY id"), lines_before);
        // The free-booking step gives the rebuilt journal the column order of a new file.
        EXPECT_THAT(column_names(db, "journal_entries"),
                    ElementsAre("id", "invoice_id", "entry_kind", "entry_date", "reference",
                                "description", "created_by_user_id", "created_at",
                                "sequence_number", "entry_hash"));
        // A table, index or trigger with "legacy" in its name would be a leftover of the rebuild.
        // The query does not filter by type, and LIKE ignores the case of ASCII letters, so it
        // finds such an object in any of these forms.
        EXPECT_THAT(query_rows(db, "SELECT name FROM sqlite_master WHERE name LIKE '%legacy%'"),
                    IsEmpty());
        EXPECT_THAT(query_rows(db, "PRAGMA foreign_key_check"), IsEmpty());
        EXPECT_EQ(user_version(db), 29);

        // The copy holds the journal as it was.
        const auto copy = folder.backup(c.backup_suffix);
        // An assertion that ends the test, because the readers below open the copy without the
        // create flag and would otherwise throw on a missing file and hide the real cause.
        ASSERT_TRUE(std::filesystem::exists(copy));
        EXPECT_FALSE(std::filesystem::exists(folder.backup(c.other_suffix)));
        std::string columns;
        for (const auto& column : column_names(copy, "journal_entries")) {
            columns += (columns.empty() ? "" : ",") + column;
        }
        EXPECT_EQ(columns, c.legacy_columns);
        EXPECT_EQ(query_rows(copy, "SELECT * FROM journal_lines ORDER BY id"), lines_before);
        // The copy still holds version 2, so it was taken before any step of this start raised the
        // number.
        EXPECT_EQ(user_version(copy), 2);

        // Lines added later continue after the highest kept id.
        auto writer = open_existing(db);
        writer.exec(
            "INSERT INTO journal_lines (journal_entry_id, account_code, debit_cents, description) "
            "VALUES ('je-1', '1200', 100, 'neu')");
        EXPECT_EQ(writer.getLastInsertRowid(), c.next_line_id);

        // The second start runs on a finished file that has gained a line in the meantime. If it
        // copied the file again, the backup would hold the rebuilt journal and its bytes would
        // differ.
        const auto copy_bytes = file_bytes(copy);
        folder.start();
        EXPECT_EQ(file_bytes(copy), copy_bytes);
    }
}

// Shows the rule that replaces the old key over invoice and kind: payments of one invoice may
// repeat, while its invoice entry stays unique. Both halves are tried on inv-1, which already has
// je-1 as its invoice entry and je-2 as its payment.
TEST(SchemaUpgrade, RebuiltJournalTakesAnyNumberOfPaymentsButOneInvoiceEntry) {
    SchemaTestFolder folder;
    folder.build(legacy_file({LEGACY_LEDGER, JOURNAL_WITH_ONE_PAYMENT_PER_INVOICE}), 2);
    folder.start();
    auto db = open_existing(folder.database());
    // SQLite leaves foreign keys unchecked on a new connection by default. With the check on, the
    // inserts also show that the rebuilt invoice reference still resolves.
    db.exec("PRAGMA foreign_keys = ON");
    db.exec(
        "INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, "
        "description, created_at) VALUES ('je-3', 'inv-1', 'payment', '2024-03-21', 'Z2', 'Z', "
        "'now'), ('je-4', 'inv-1', 'payment', '2024-03-22', 'Z3', 'Z', 'now')");
    // The id je-5 is new and inv-1 exists, so neither the primary key nor the reference is in the
    // way. What has to reject the row is the second 'invoice' entry beside je-1.
    EXPECT_THROW(db.exec("INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, "
                         "reference, description, created_at) VALUES ('je-5', 'inv-1', 'invoice', "
                         "'2024-03-01', 'R-1', 'R', 'now')"),
                 SQLite::Exception);
    // Counts je-2 from the fixture and the two new payments, je-3 and je-4. The helper opens its
    // own connection, so it sees the rows as committed to the file, and it returns numbers as
    // text.
    EXPECT_THAT(query_rows(folder.database(),
                           "SELECT COUNT(*) FROM journal_entries WHERE entry_kind = 'payment'"),
                ElementsAre("3"));
}

// The old one-payment key is found from the table's indexes, however its statement spells it;
// text that only looks like it, or a wider key, leaves the journal as it is.
TEST(SchemaUpgrade, LegacyPaymentKeyIsFoundInAnySpellingAndOnlyThen) {
    struct Case {
        // The text is put after the last comma of the column list and has to close the statement's
        // outer parenthesis itself, which is why the plain keys end with two closing brackets.
        const char* key;  // the end of the journal_entries statement
        bool rebuilt;
    };
    // The accepted spellings vary spaces, letter case, line breaks, quoting, a constraint name and
    // the column order. The order does not matter because a unique key over the same two columns
    // forbids the same pairs either way. The two refused ones are a key of three columns, which
    // allows payments on different dates, and a default text that merely contains the words of the
    // key.
    const Case cases[] = {
        {"UNIQUE(invoice_id, entry_kind))", true},
        {"UNIQUE (invoice_id,entry_kind))", true},
        {"unique(INVOICE_ID,ENTRY_KIND))", true},
        {"UnIqUe\n    (\n    invoice_id\n  ,\tentry_kind\n  )\n)", true},
        {"CONSTRAINT one_payment UNIQUE (\"invoice_id\", [entry_kind]))", true},
        {"UNIQUE (entry_kind, invoice_id))", true},
        {"UNIQUE (invoice_id, entry_kind, entry_date))", false},
        {"note TEXT NOT NULL DEFAULT 'UNIQUE (invoice_id, entry_kind)')", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The rows below are inserted with named columns because the last case adds an eighth
        // column, note. An insert by position would fail there, while a named one leaves note to
        // its default.
        const std::string journal =
            std::string("CREATE TABLE journal_entries (id TEXT PRIMARY KEY, invoice_id TEXT NOT "
                        "NULL REFERENCES invoices(id), entry_kind TEXT NOT NULL DEFAULT "
                        "'invoice', entry_date TEXT NOT NULL, reference TEXT NOT NULL, "
                        "description TEXT NOT NULL, created_at TEXT NOT NULL, ") +
            c.key + ";" + R"sql(
CREATE TABLE journal_lines (id INTEGER PRIMARY KEY AUTOINCREMENT,
    journal_entry_id TEXT NOT NULL REFERENCES journal_entries(id),
    account_code TEXT NOT NULL REFERENCES accounts(code), debit_cents INTEGER NOT NULL DEFAULT 0,
    credit_cents INTEGER NOT NULL DEFAULT 0, description TEXT NOT NULL);
INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, description,
    created_at) VALUES
    ('je-1', 'inv-1', 'invoice', '2024-03-01', 'R-1', 'Rechnung R-1', 'then'),
    ('je-2', 'inv-1', 'payment', '2024-03-20', 'Z1', 'Zahlung', 'then');
)sql";
        SchemaTestFolder folder;
        folder.build(legacy_file({LEGACY_LEDGER, journal.c_str()}), 2);
        folder.start();
        // The backup serves as the sign of a rebuild: its presence must match the case's flag, so
        // this line covers both a key that was overlooked and one that was found by mistake.
        EXPECT_EQ(std::filesystem::exists(folder.backup(".pre-partial-payment-v2.bak")), c.rebuilt);
        // The second payment below would prove nothing for these cases. The wider key accepts it
        // because its date differs from that of je-2, and the table with the default text has no
        // such key at all.
        if (!c.rebuilt) continue;
        auto db = open_existing(folder.database());
        // A second payment for inv-1 beside je-2. The old key would refuse the pair of inv-1 and
        // 'payment', so a successful insert shows that the key is gone and not just that a copy
        // was made.
        db.exec("INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, "
                "description, created_at) VALUES ('je-3', 'inv-1', 'payment', '2024-03-21', 'Z2', "
                "'Zahlung', 'now')");
        EXPECT_THAT(query_rows(folder.database(),
                               "SELECT id FROM journal_entries WHERE entry_kind = 'payment' "
                               "ORDER BY id"),
                    ElementsAre("je-2", "je-3"));
    }
}

// A journal with the old payment constraint that already records its creators keeps them.
TEST(SchemaUpgrade, RebuiltJournalKeepsRecordedCreators) {
    SchemaTestFolder folder;
    // The users fixture is included because je-1 names u-a as its creator. In this journal
    // created_by_user_id stands after created_at, the reverse of the order in the rebuilt table.
    folder.build(legacy_file({LEGACY_LEDGER, LEGACY_USERS, R"sql(
        CREATE TABLE journal_entries (id TEXT PRIMARY KEY,
            invoice_id TEXT NOT NULL REFERENCES invoices(id),
            entry_kind TEXT NOT NULL DEFAULT 'invoice', entry_date TEXT NOT NULL,
            reference TEXT NOT NULL, description TEXT NOT NULL, created_at TEXT NOT NULL,
            created_by_user_id TEXT NULL REFERENCES users(id), UNIQUE (invoice_id, entry_kind));
        INSERT INTO journal_entries VALUES
            ('je-1', 'inv-1', 'invoice', '2024-03-01', 'R-1', 'R', '2024-03-01T08:00:00+00:00',
             'u-a'),
            ('je-2', 'inv-1', 'payment', '2024-03-20', 'Z-1', 'Z', '2024-03-20T08:00:00+00:00',
             NULL);
    )sql"}),
                 2);
    folder.start();
    // Because the old and new tables hold the last two columns in opposite order, a copy by
    // position would put the time of creation where the creator belongs. The expected rows show a
    // copy by name, with the missing creator of je-2 still null.
    EXPECT_THAT(query_rows(folder.database(),
                           "SELECT id, entry_kind, created_by_user_id FROM journal_entries "
                           "ORDER BY id"),
                ElementsAre("je-1|invoice|u-a", "je-2|payment|NULL"));
    // The rebuilt journal has the column order of a new file; the chain columns follow.
    EXPECT_EQ(column_names(folder.database(), "journal_entries").at(7), "created_at");
    EXPECT_TRUE(std::filesystem::exists(folder.backup(".pre-partial-payment-v2.bak")));
}

// An older chart may lack accounts that its lines use and that the chart receives only at the
// end of the start-up; the rebuild copies such lines without checking their references.
TEST(SchemaUpgrade, RebuildCopiesLinesOfAccountsTheChartReceivesOnlyAtTheEnd) {
    SchemaTestFolder folder;
    folder.build(legacy_file({LEGACY_LEDGER, JOURNAL_WITHOUT_KIND, R"sql(
        INSERT INTO journal_entries VALUES ('je-3', 'inv-4', '2024-04-01', 'E-1', 'Rechnung E-1',
            '2024-04-01T08:00:00+00:00');
        INSERT INTO journal_lines VALUES (12, 'je-3', '4930', 1000, 0, 'Bürobedarf'),
            (13, 'je-3', '1576', 190, 0, 'Vorsteuer'),
            (14, 'je-3', '1600', 0, 1190, 'Verbindlichkeit');
    )sql"}),
                 2);
    folder.start();
    EXPECT_THAT(query_rows(folder.database(),
                           "SELECT id, account_code FROM journal_lines "
                           "WHERE journal_entry_id = 'je-3' ORDER BY id"),
                ElementsAre("12|4930", "13|1576", "14|1600"));
    // Empty because by the end of the start the chart has received 1576 and 1600. The references
    // are broken during the rebuild and whole again afterwards, so this check is only meaningful
    // after the complete start.
    EXPECT_THAT(query_rows(folder.database(), "PRAGMA foreign_key_check"), IsEmpty());
}

// A rebuild that cannot copy every line leaves the journal exactly as it was, and the next start
// (after the row is repaired) completes it without taking a second copy.
TEST(SchemaUpgrade, FailingRebuildChangesNothingAndCanBeRepeated) {
    SchemaTestFolder folder;
    folder.build(
        legacy_file({LEGACY_LEDGER, JOURNAL_WITHOUT_KIND,
                     "INSERT INTO journal_lines VALUES (12, 'je-2', '1400', 0, 0, 'leer');"}),
        2);
    const auto journal_before = query_rows(folder.database(), "SELECT * FROM journal_entries");
    const auto lines_before = query_rows(folder.database(), "SELECT * FROM journal_lines");
    // The exception has to leave the constructor of the repository. A start that swallowed it
    // would leave the caller working on a journal in the old form.
    EXPECT_THROW(folder.start(), SQLite::Exception);

    EXPECT_EQ(query_rows(folder.database(), "SELECT * FROM journal_entries"), journal_before);
    EXPECT_EQ(query_rows(folder.database(), "SELECT * FROM journal_lines"), lines_before);
    // The same six columns as in the fixture. Together with the row comparison this shows that the
    // original table is in place under its own name, and not a half-filled new one.
    EXPECT_THAT(column_names(folder.database(), "journal_lines"),
                ElementsAre("id", "journal_entry_id", "account_code", "debit_cents", "credit_cents",
                            "description"));
    EXPECT_THAT(query_rows(folder.database(),
                           "SELECT name FROM sqlite_master WHERE name LIKE "
                           "'%legacy%'"),
                IsEmpty());
    // The number must stay at 2 along with the tables. Were it raised despite the failure, the
    // file would claim a form it does not have.
    EXPECT_EQ(user_version(folder.database()), 2);
    // The backup is made before the rebuild and is not undone with it. It therefore exists after
    // the failed start, and the next start has to accept it as it is.
    const auto copy = folder.backup(".pre-payment-v1.bak");
    ASSERT_TRUE(std::filesystem::exists(copy));
    const auto copy_bytes = file_bytes(copy);

    {
        // The inner block closes this connection before the next start opens the file, so the
        // repair cannot hold a lock that stands in the way of the upgrade.
        auto db = open_existing(folder.database());
        db.exec("DELETE FROM journal_lines WHERE id = 12");
    }
    folder.start();
    EXPECT_EQ(user_version(folder.database()), 29);
    EXPECT_THAT(query_rows(folder.database(), "SELECT COUNT(*) FROM journal_lines"),
                ElementsAre("6"));
    EXPECT_EQ(file_bytes(copy), copy_bytes);
}

TEST(SchemaUpgrade, ExistingBackupFileIsNeverTouchedButTheStepStillRuns) {
    SchemaTestFolder folder;
    folder.build(legacy_file({LEGACY_LEDGER, JOURNAL_WITHOUT_KIND}), 2);
    const auto copy = folder.backup(".pre-payment-v1.bak");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the start looks at the folder. The content is no database, which also means that the
    // start cannot depend on reading an existing copy.
    std::ofstream(copy, std::ios::binary) << "eine ältere Sicherung";
    folder.start();
    EXPECT_EQ(file_bytes(copy), "eine ältere Sicherung");
    // Both entries of the fixture lacked a kind, so a single distinct value 'invoice' shows that
    // the rebuild ran over all rows even though no new copy could be written.
    EXPECT_THAT(query_rows(folder.database(), "SELECT DISTINCT entry_kind FROM journal_entries"),
                ElementsAre("invoice"));
}

// A journal in its current form is not rebuilt, and its step raises a lower version to 3 but
// never lowers a higher one; the next step's copy shows what it wrote.
TEST(SchemaUpgrade, CurrentJournalOnlyRaisesTheVersionToThree) {
    // The values lie on both sides of 3: 0 and 2 have to rise to 3, while 5 and 30 have to stay.
    // The fixture brings accounts and invoices but no journal tables, so there is no old journal
    // to rebuild.
    for (const int stored : {0, 2, 5, 30}) {
        SCOPED_TRACE(stored);
        SchemaTestFolder folder;
        folder.build(LEGACY_LEDGER, stored);
        folder.start();
        // The partner step runs after the journal step and copies the file first, so its backup
        // shows the number the journal step left behind. That intermediate value cannot be read
        // from the finished file, which holds 29 in every case.
        EXPECT_EQ(user_version(folder.backup(".pre-partner-project-v3.bak")), std::max(stored, 3));
        // The later steps write their numbers whatever was stored before.
        EXPECT_EQ(user_version(folder.database()), 29);
        EXPECT_FALSE(std::filesystem::exists(folder.backup(".pre-payment-v1.bak")));
        EXPECT_FALSE(std::filesystem::exists(folder.backup(".pre-partial-payment-v2.bak")));
    }
}

// ---------------------------------------------------------------- the whole chain

// The oldest file takes every copy its steps call for, each exactly once, and each copy shows
// the file as it was before its step: the version in its name is the version it holds.
TEST(SchemaUpgrade, OldestFileTakesEachCopyOnceShowingTheStateBeforeItsStep) {
    SchemaTestFolder folder;
    // The file has invoices, a journal and users, but no offers and no employees. That is why the
    // list below has no copies for the offer steps v8 and v9, nor for the hourly wage step v21.
    folder.build(legacy_file({LEGACY_LEDGER, JOURNAL_WITHOUT_KIND, LEGACY_USERS}), 1);
    folder.start();

    // Pairs each suffix with the version stored inside that copy. Names without a number belong to
    // steps that leave the version as it is, so several copies share one: 23 occurs twice, 27
    // three times, 28 and 29 twice each. A new step that takes a copy of this file needs an entry
    // here.
    const std::vector<std::pair<std::string, int>> copies = {
        {".pre-payment-v1.bak", 1},
        {".pre-partner-project-v3.bak", 3},
        {".pre-invoice-pdf-v4.bak", 4},
        {".pre-user-profile-v5.bak", 5},
        {".pre-generated-pdfs-offers-v6.bak", 6},
        {".pre-structured-address-v7.bak", 7},
        {".pre-company-branding-v10.bak", 10},
        {".pre-loan-documents-v11.bak", 11},
        {".pre-employees-v12.bak", 12},
        {".pre-acquisitions-v13.bak", 13},
        {".pre-depreciation-v15.bak", 15},
        {".pre-gwg-v17.bak", 17},
        {".pre-gwg-pools-v18.bak", 18},
        {".pre-annual-closing-v19.bak", 19},
        {".pre-employee-times-v20.bak", 20},
        {".pre-user-roles-v22.bak", 22},
        {".pre-free-bookings.bak", 23},
        {".pre-invoice-model-v23.bak", 23},
        {".pre-bank-statements-v24.bak", 24},
        {".pre-lookup-indexes-v25.bak", 25},
        {".pre-journal-chain-v26.bak", 26},
        {".pre-second-year.bak", 27},
        {".pre-profit-method.bak", 27},
        {".pre-e-invoice-default-v27.bak", 27},
        {".pre-tax-settings.bak", 28},
        {".pre-bank-matching-v28.bak", 28},
        {".pre-invoice-parties.bak", 29},
        {".pre-session-expiry-index.bak", 29},
    };
    std::set<std::string> expected;
    for (const auto& [suffix, version] : copies) {
        expected.insert("accounting.db" + suffix);
        EXPECT_EQ(user_version(folder.backup(suffix)), version) << suffix;
    }
    // Comparing whole sets catches a backup that should not be there as well as a missing one. The
    // loop above would not notice an additional file.
    EXPECT_EQ(folder.backups(), expected);
    EXPECT_EQ(user_version(folder.database()), 29);

    // Spot checks that a copy holds the schema before its own change.
    EXPECT_FALSE(column_names(folder.backup(".pre-partner-project-v3.bak"), "invoices").empty());
    EXPECT_THAT(
        query_rows(folder.backup(".pre-partner-project-v3.bak"),
                   "SELECT name FROM pragma_table_info('invoices') WHERE name = 'partner_id'"),
        IsEmpty());
    // This copy lies between two steps that change the same table. The depreciation step has
    // already added its column, while gwg_immediate is still to come, so exactly one of the two
    // names may appear.
    EXPECT_THAT(query_rows(folder.backup(".pre-gwg-v17.bak"),
                           "SELECT name FROM pragma_table_info('acquisitions') "
                           "WHERE name IN ('depreciation_enabled', 'gwg_immediate')"),
                ElementsAre("depreciation_enabled"));

    // The dump takes in the version, the schema statements and the table rows, so a repeated start
    // that rewrote a row, added an object or changed the number would show up as a difference in
    // the text.
    const auto dump = database_dump(folder.database());
    // The bytes are kept by file name before the second start. An equal list of names would not
    // reveal that a backup had been overwritten with the upgraded file.
    std::map<std::string, std::string> copy_bytes;
    for (const auto& name : expected) copy_bytes[name] = file_bytes(folder.path() / name);
    folder.start();
    EXPECT_EQ(database_dump(folder.database()), dump);
    for (const auto& [name, bytes] : copy_bytes) {
        EXPECT_EQ(file_bytes(folder.path() / name), bytes) << name;
    }
}

// Which copies a file gets depends on which tables hold rows: each file here holds one kind of
// record in the current form of its table, and every table that later releases brought is
// missing (the register without its depreciation columns, the directory without payroll ones).
TEST(SchemaUpgrade, EachStepCopiesOnlyWhenItsTablesHoldData) {
    using namespace schema;
    // The table comes from the statement the program itself uses, which carries no semicolon, so
    // the fixture adds one. The user is stored as owner and leaves the owner rule nothing to
    // assign.
    const std::string user = std::string(CREATE_USERS) + R"sql(;
        INSERT INTO users (id, username, password_hash, password_salt, first_name, last_name,
            address, company_name, role, created_at, updated_at)
        VALUES ('u-1', 'inhaber', 'h', 's', 'I', 'H', '', 'F', 'owner', 'x', 'x');)sql";
    const std::string partner = std::string(CREATE_PARTNERS) + R"sql(;
        INSERT INTO partners (id, partner_number, partner_type, name, created_at)
        VALUES ('p-1', 'K-0001', 'customer', 'Muster GmbH', 'x');)sql";
    // The account is created and filled first because the invoice names 8400 as its counter
    // account. The journal entry leaves out entry_kind and relies on the default of the table. The
    // amounts agree: 19 percent of 100 cents is 19, which gives 119 gross.
    const std::string invoice = std::string(CREATE_ACCOUNTS) + ";" + std::string(CREATE_INVOICES) +
                                ";" + std::string(CREATE_JOURNAL_ENTRIES) + R"sql(;
        INSERT INTO accounts VALUES ('8400', 'Erlöse 19 %', 'REVENUE', 1, 'OUTGOING', 19);
        INSERT INTO invoices (id, invoice_type, invoice_number, invoice_date, partner_name,
            counter_account_code, net_cents, tax_rate, tax_cents, gross_cents, created_at)
        VALUES ('i-1', 'outgoing', 'R-1', '2024-01-02', 'Muster GmbH', '8400', 100, 19, 19, 119,
            'x');
        INSERT INTO journal_entries (id, invoice_id, entry_date, reference, description, created_at)
        VALUES ('j-1', 'i-1', '2024-01-02', 'R-1', 'R', 'x');)sql";
    // Built on the partner script, since customer_id has to name p-1. The offer has no positions
    // and no table for them, which is the state that calls for the offer-items copy in the case
    // below.
    const std::string offer = partner + std::string(CREATE_OFFERS) + R"sql(;
        INSERT INTO offers (id, offer_number, offer_date, valid_until, customer_id, subject,
            description, net_cents, tax_rate, tax_cents, gross_cents, pdf_filename, pdf_content,
            pdf_sha256, created_at)
        VALUES ('o-1', 'A-1', '2024-01-03', '2024-02-03', 'p-1', 'S', 'D', 100, 19, 19, 119, 'a',
            x'25', 'x', 'x');)sql";
    const std::string loan_document = std::string(CREATE_LOAN_DOCUMENTS) + R"sql(;
        INSERT INTO loan_documents (id, title, filename, mime_type, content, size_bytes, sha256,
            created_at)
        VALUES ('l-1', 'Darlehen', 'd.pdf', 'application/pdf', x'25', 1, 'x', 'x');)sql";
    const std::string employee = std::string(CREATE_EMPLOYEES) + R"sql(;
        INSERT INTO employees (id, employee_number, first_name, last_name, position,
            employment_type, start_date, created_at)
        VALUES ('e-1', 'M-1', 'Max', 'Muster', 'Monteur', 'full_time', '2024-01-01', 'x');)sql";
    // Uses the register in its basic form. The columns for depreciation and low-value assets are
    // missing, so the steps that add them have work to do and take their copies.
    const std::string acquisition = std::string(CREATE_ACQUISITIONS) + R"sql(;
        INSERT INTO acquisitions (id, description, acquisition_date, acquisition_costs_cents,
            created_at)
        VALUES ('a-1', 'Bohrhammer', '2024-01-05', 50000, 'x');)sql";

    // The copies every file with business data gets: the depreciation and pool steps, the
    // invoice model step, the bank-statement step, the lookup index step, the chain step, the
    // second-year step, the e-invoice default step, the tax settings step, the bank-matching
    // step and the invoice parties step.
    const std::set<std::string> assets = {".pre-depreciation-v15.bak", ".pre-gwg-v17.bak",
                                          ".pre-gwg-pools-v18.bak", ".pre-invoice-model-v23.bak",
                                          ".pre-bank-statements-v24.bak",
                                          ".pre-lookup-indexes-v25.bak",
                                          ".pre-journal-chain-v26.bak", ".pre-second-year.bak",
                                          ".pre-e-invoice-default-v27.bak",
                                          ".pre-tax-settings.bak",
                                          ".pre-bank-matching-v28.bak",
                                          ".pre-invoice-parties.bak"};
    // Takes the set by value and returns it joined with the common suffixes, so a case lists just
    // what is particular to it. Since it is a set, a suffix named in both places counts once.
    auto with_assets = [&](std::set<std::string> suffixes) {
        suffixes.insert(assets.begin(), assets.end());
        return suffixes;
    };
    struct Case {
        std::string name;
        std::string script;
        // The complete expectation for the file, not a selection: the comparison at the end of the
        // loop is for equality.
        std::set<std::string> suffixes;
    };
    // A file gets no copy for a table it already has: the loan document lacks v11 and the employee
    // lacks v12. A step also need not count each kind of record, as the employee gets no v11 copy
    // although its file has no loan documents table. A partner alone falls outside the common set
    // and yields a single copy.
    const std::vector<Case> cases = {
        {"a user",
         user,
         with_assets({".pre-loan-documents-v11.bak", ".pre-employees-v12.bak",
                      ".pre-acquisitions-v13.bak", ".pre-employee-times-v20.bak",
                      ".pre-profit-method.bak", ".pre-session-expiry-index.bak"})},
        {"a partner", partner, {".pre-employee-times-v20.bak"}},
        // The invoice adopts a partner, which the time-entry step counts.
        {"an invoice with its journal entry",
         invoice,
         with_assets({".pre-invoice-pdf-v4.bak", ".pre-loan-documents-v11.bak",
                      ".pre-employees-v12.bak", ".pre-acquisitions-v13.bak",
                      ".pre-annual-closing-v19.bak", ".pre-employee-times-v20.bak"})},
        {"an offer to a customer",
         offer,
         with_assets({".pre-offer-items-v8.bak", ".pre-loan-documents-v11.bak",
                      ".pre-employees-v12.bak", ".pre-acquisitions-v13.bak",
                      ".pre-employee-times-v20.bak"})},
        {"a loan document",
         loan_document,
         with_assets({".pre-employees-v12.bak", ".pre-acquisitions-v13.bak"})},
        {"an employee",
         employee,
         with_assets({".pre-acquisitions-v13.bak", ".pre-employee-times-v20.bak",
                      ".pre-employee-hourly-wage-v21.bak"})},
        {"an acquisition", acquisition, assets},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemaTestFolder folder;
        // Version 0 is what SQLite reports for a file whose number was never set. The cases share
        // it, so the differences between their copies come from the tables and rows alone.
        folder.build(c.script, 0);
        folder.start();
        std::set<std::string> expected;
        for (const auto& suffix : c.suffixes) expected.insert("accounting.db" + suffix);
        EXPECT_EQ(folder.backups(), expected);
    }
}

// A file of the current version that lacks the sessions' expiry index gets it at the next start,
// after one copy that shows the file without it; its sessions stay, and a later start takes no
// further copy.
TEST(SchemaUpgrade, SessionExpiryIndexIsAddedOnceAfterItsCopy) {
    SchemaTestFolder folder;
    // There is no file yet, so this start creates one in the current form. The test can then
    // remove just the index and be sure that nothing else is out of date.
    folder.start();
    {
        SQLite::Database db = open_existing(folder.database());
        // The user has to exist for the session that names it, and both rows give the file data
        // worth a copy. Dropping the index last leaves a file that carries the current version and
        // yet lacks one object, so the step cannot go by the number.
        db.exec(R"sql(
            INSERT INTO users (id, username, password_hash, password_salt, first_name, last_name,
                address, company_name, role, created_at, updated_at)
            VALUES ('u-1', 'inhaber', 'h', 's', 'I', 'H', '', 'F', 'owner', 'x', 'x');
            INSERT INTO auth_sessions (token_hash, user_id, created_at, expires_at)
            VALUES ('t-1', 'u-1', '2025-01-15T10:00:00+00:00', '2025-01-16T10:00:00+00:00');
            DROP INDEX idx_auth_sessions_expires;)sql");
    }
    const std::string index_query =
        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'auth_sessions' "
        "AND name = 'idx_auth_sessions_expires'";
    const auto copy = folder.backup(".pre-session-expiry-index.bak");
    folder.start();
    EXPECT_THAT(query_rows(folder.database(), index_query),
                ElementsAre("idx_auth_sessions_expires"));
    // The reader throws on a missing file, so this line also requires the copy to exist. No index
    // in the copy but one in the database means that the copy came first.
    EXPECT_THAT(query_rows(copy, index_query), IsEmpty());
    EXPECT_THAT(query_rows(folder.database(), "SELECT token_hash FROM auth_sessions"),
                ElementsAre("t-1"));
    EXPECT_EQ(user_version(folder.database()), 29);

    const std::string copy_bytes = file_bytes(copy);
    folder.start();
    EXPECT_EQ(file_bytes(copy), copy_bytes);
}

// Every column a step adds, and the rebuilt journal, end up declared exactly as a new file
// declares them, with the same indexes; only the column order differs.
// Registered acquisitions get the account they were carried on by their method, users the
// default legal form; the copy before the step shows neither.
TEST(SchemaUpgrade, SecondYearStepGivesAcquisitionsTheirAccountByMethod) {
    using namespace schema;
    SchemaTestFolder folder;
    // The script assembles the register from the statements of the program: the basic table, then
    // the depreciation columns, then those for low-value assets. The order matters because the
    // inserts further down fill columns from both groups.
    std::string script = std::string(CREATE_ACQUISITIONS) + ";";
    for (const auto& column : ACQUISITION_DEPRECIATION_COLUMNS) {
        script += std::string(column.sql) + ";";
    }
    for (const auto& column : ACQUISITION_GWG_COLUMNS) script += std::string(column.sql) + ";";
    // Both acquisitions are depreciated and differ in gwg_immediate. The drill for 500.00 has it
    // set and should be carried on 0480, the van for 30,000.00 has it cleared and should be
    // carried on 0500.
    script += R"sql(
        INSERT INTO acquisitions (id, description, acquisition_date, acquisition_costs_cents,
            created_at, depreciation_enabled, gwg_immediate)
        VALUES ('a-1', 'Bohrhammer', '2024-01-05', 50000, 'x', 1, 1),
               ('a-2', 'Transporter', '2024-02-05', 3000000, 'x', 1, 0);)sql";
    folder.build(script, 19);
    folder.start();
    // COALESCE is needed because joining text with null gives null in SQL, which would turn the
    // whole line into "NULL". The dash shows that the step gives the account but invents no
    // invoice. The codes are text, so the leading zero is part of the expected value.
    EXPECT_THAT(query_rows(folder.database(),
                           "SELECT id || ' ' || asset_account_code || ' ' || "
                           "COALESCE(invoice_id, '-') FROM acquisitions ORDER BY id"),
                ElementsAre("a-1 0480 -", "a-2 0500 -"));
    EXPECT_TRUE(std::filesystem::exists(folder.backup(".pre-second-year.bak")));
    EXPECT_THAT(query_rows(folder.backup(".pre-second-year.bak"),
                           "SELECT name FROM pragma_table_info('acquisitions') "
                           "WHERE name = 'asset_account_code'"),
                IsEmpty());
    // A second start changes nothing.
    folder.start();
    EXPECT_THAT(query_rows(folder.database(),
                           "SELECT asset_account_code FROM acquisitions ORDER BY id"),
                ElementsAre("0480", "0500"));
}

TEST(SchemaUpgrade, UpgradedFileDeclaresColumnsAndIndexesLikeANewFile) {
    SchemaTestFolder fresh;
    fresh.start();
    SchemaTestFolder upgraded;
    // Puts the old forms of the ledger, journal, users, partners, offers, personnel and register
    // into one file, so that the steps for these tables run in a single start. A fixture for a
    // further old table belongs in this list.
    upgraded.build(legacy_file({LEGACY_LEDGER, JOURNAL_WITHOUT_KIND, LEGACY_USERS, LEGACY_PARTNERS,
                                LEGACY_OFFERS, LEGACY_PERSONNEL_AND_ASSETS}),
                   1);
    upgraded.start();

    // The names come from the new file, so each table a new file has must also exist, equally
    // declared, in the upgraded one. A missing table gives an empty definition list and fails.
    // SQLite's own sqlite_sequence is left out.
    const auto tables = query_rows(fresh.database(),
                                   "SELECT name FROM sqlite_master WHERE type = 'table' "
                                   "AND name <> 'sqlite_sequence' ORDER BY name");
    for (const auto& table : tables) {
        // The definitions are sorted by name because ALTER TABLE adds a column at the end, where a
        // new file may have it in the middle. Type, null rule, default and key position must
        // agree, so a default written differently in the step and in the CREATE statement fails
        // here.
        EXPECT_EQ(column_definitions(upgraded.database(), table),
                  column_definitions(fresh.database(), table))
            << table;
    }
    // The CREATE statements are compared as stored text, so an index that a step creates with
    // other spacing or letter case than a new file has would fail, even if it works the same.
    EXPECT_EQ(named_indexes(upgraded.database()), named_indexes(fresh.database()));
}

// ---------------------------------------------------------------- free bookings

// A journal of the last numbered version (invoice column NOT NULL) with a column, an index and
// a trigger that a later step might have added: all of it survives the rebuild, and the
// journal then takes entries without an invoice.
TEST(SchemaUpgrade, FreeBookingStepRebuildsTheJournalKeepingRowsColumnsIndexesAndTriggers) {
    SchemaTestFolder folder;
    folder.build(legacy_file({LEGACY_LEDGER, JOURNAL_WITH_ONE_PAYMENT_PER_INVOICE}), 2);
    folder.start();  // the current form of the last numbered step
    {
        SQLite::Database db(folder.database().string(), SQLite::OPEN_READWRITE);
        // Back to the form before the free bookings, with additions of a later step.
        db.exec("PRAGMA foreign_keys = OFF");
        // The setting holds for this connection. Without it, the rename below would check the
        // schema as a whole and could stop at a trigger that names journal_entries, which has been
        // dropped at that moment.
        db.exec("PRAGMA legacy_alter_table = ON");  // triggers elsewhere may name the journal
        // The rows move to a table under another name first, since journal_entries is still in
        // use, and that table then takes over the name. Dropping the original also drops its
        // indexes and triggers, so they are created again. The old form admits the kinds 'invoice'
        // and 'payment' and demands an invoice, and the chain columns are gone. The extra column,
        // index and trigger stand for what a later step could have added.
        db.exec(R"sql(
CREATE TABLE journal_old (id TEXT PRIMARY KEY, invoice_id TEXT NOT NULL REFERENCES invoices(id),
    entry_kind TEXT NOT NULL DEFAULT 'invoice' CHECK (entry_kind IN ('invoice', 'payment')),
    entry_date TEXT NOT NULL, reference TEXT NOT NULL, description TEXT NOT NULL,
    created_at TEXT NOT NULL, created_by_user_id TEXT NULL REFERENCES users(id));
INSERT INTO journal_old SELECT id, invoice_id, entry_kind, entry_date, reference, description,
    created_at, created_by_user_id FROM journal_entries;
DROP TABLE bookings;
DROP TABLE journal_entries;
ALTER TABLE journal_old RENAME TO journal_entries;
ALTER TABLE journal_entries ADD COLUMN audit_note TEXT NOT NULL DEFAULT 'n';
CREATE INDEX idx_journal_entries_date ON journal_entries(entry_date);
CREATE UNIQUE INDEX idx_one_invoice_entry_per_invoice ON journal_entries(invoice_id)
    WHERE entry_kind = 'invoice';
CREATE INDEX idx_journal_note ON journal_entries(audit_note);
CREATE TRIGGER journal_no_delete BEFORE DELETE ON journal_entries
BEGIN SELECT RAISE(ABORT, 'append only'); END;
)sql");
    }
    // The automatic index behind the text primary key has no SQL statement of its own, so the null
    // test leaves it out and keeps those created by name.
    const std::string dependents_sql =
        "SELECT name FROM sqlite_master WHERE tbl_name = 'journal_entries' AND sql IS NOT NULL "
        "AND type IN ('index', 'trigger') ORDER BY name";
    const auto dependents_before = query_rows(folder.database(), dependents_sql);
    // Makes sure that the list taken beforehand contains the trigger. The loop after the start
    // checks whatever is in this list and would pass without complaint if it were empty.
    EXPECT_THAT(dependents_before, ::testing::Contains("journal_no_delete"));
    EXPECT_THAT(dependents_before, ::testing::Contains("idx_journal_note"));
    const auto rows_before =
        query_rows(folder.database(), "SELECT * FROM journal_entries ORDER BY id");
    folder.start();

    EXPECT_TRUE(std::filesystem::exists(folder.backup(".pre-free-bookings.bak")));
    // The columns are named in the order of the old table, because the rows before were read with
    // SELECT * and the rebuilt table may order them differently or have more. With the same order
    // on both sides the text lines can be compared directly.
    EXPECT_EQ(query_rows(folder.database(),
                         "SELECT id, invoice_id, entry_kind, entry_date, reference, description, "
                         "created_at, created_by_user_id, audit_note FROM journal_entries "
                         "ORDER BY id"),
              rows_before);
    const auto dependents_after = query_rows(folder.database(), dependents_sql);
    // Checks that nothing was lost, not that the lists are equal: the start may add further
    // indexes or triggers to the journal, and they should not fail this test.
    for (const auto& name : dependents_before) {
        EXPECT_THAT(dependents_after, ::testing::Contains(name));
    }
    SQLite::Database db(folder.database().string(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA foreign_keys = ON");
    // The form built above would refuse this row twice, for the missing invoice and for the kind
    // 'booking'. Its acceptance shows that both rules were widened.
    db.exec("INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, "
            "description, created_at) VALUES ('fb-1', NULL, 'booking', '2025-01-02', 'B1', "
            "'Gebühr', '2025-01-02T00:00:00+00:00')");
    // An invoice entry still needs its invoice, a free booking has none.
    EXPECT_THROW(db.exec("INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, "
                         "reference, description, created_at) VALUES ('x', NULL, 'invoice', "
                         "'2025-01-02', 'R', 'R', '2025-01-02T00:00:00+00:00')"),
                 SQLite::Exception);
    // fb-1 was stored just before, so the delete has a row to act on. A row trigger does not fire
    // for a delete that matches nothing, and the check would then say nothing about whether the
    // trigger still works.
    EXPECT_THROW(db.exec("DELETE FROM journal_entries WHERE id = 'fb-1'"), SQLite::Exception);
    EXPECT_THAT(query_rows(folder.database(), "PRAGMA foreign_key_check"), IsEmpty());
}

// ---------------------------------------------------------------- partner adoption

TEST(SchemaUpgrade, InvoicesWithoutPartnerAdoptOnePartnerPerTypeAndName) {
    SchemaTestFolder folder;
    // An older partner directory already holds a customer with the number the count points at.
    folder.build(legacy_file({LEGACY_LEDGER, JOURNAL_WITHOUT_KIND, LEGACY_PARTNERS, R"sql(
        INSERT INTO partners VALUES ('p-alt', 'K-0002', 'customer', 'Alt AG', '', '', '',
            '2023-01-01T00:00:00+00:00');
    )sql"}),
                 2);
    folder.start();
    const auto db = folder.database();

    // One customer exists, so counting would suggest K-0002, which Alt AG already holds, and the
    // new customer gets K-0003. Its time is that of inv-2 from February, not that of inv-3 from
    // January, whose name is in lower case. The incoming invoice leads to a supplier of the same
    // name with a number of its own.
    EXPECT_THAT(query_rows(db,
                           "SELECT partner_number, partner_type, name, email, phone, address, "
                           "created_at FROM partners ORDER BY partner_number"),
                ElementsAre("K-0002|customer|Alt AG||||2023-01-01T00:00:00+00:00",
                            "K-0003|customer|Muster GmbH||||2024-02-01T08:00:00+00:00",
                            "L-0001|supplier|Muster GmbH||||2024-04-01T08:00:00+00:00"));
    // The inner join drops an invoice without a partner, so a missed one would shorten the list.
    // inv-3 shares K-0003 with the others although it spells the name in lower case.
    EXPECT_THAT(query_rows(db,
                           "SELECT invoices.id, partners.partner_number FROM invoices "
                           "JOIN partners ON partners.id = invoices.partner_id "
                           "ORDER BY invoices.id"),
                ElementsAre("inv-1|K-0003", "inv-2|K-0003", "inv-3|K-0003", "inv-4|L-0001"));
    // The link to the partner does not touch the name stored on the invoice: inv-3 keeps its own
    // spelling.
    EXPECT_THAT(query_rows(db, "SELECT partner_name FROM invoices ORDER BY id"),
                ElementsAre("Muster GmbH", "Muster GmbH", "muster gmbh", "Muster GmbH"));
    EXPECT_TRUE(std::filesystem::exists(folder.backup(".pre-partner-project-v3.bak")));
}

// The adoption runs at every start, also on a file whose invoice columns are complete.
TEST(SchemaUpgrade, CurrentFileAdoptsPartnersForInvoicesStoredWithoutOne) {
    SchemaTestFolder folder;
    folder.start();
    {
        auto db = open_existing(folder.database());
        // The name is in capitals while the invoice below uses mixed case, so the partner is found
        // only if the comparison ignores case.
        db.exec(
            "INSERT INTO partners (id, partner_number, partner_type, name, created_at) VALUES "
            "('p-1', 'K-0001', 'customer', 'MUSTER GMBH', '2024-01-01T00:00:00+00:00')");
        // Leaves out partner_id, which is therefore null, although the column exists. The adoption
        // has to look at the rows, since the form of the table gives it no reason to act.
        db.exec(
            "INSERT INTO invoices (id, invoice_type, invoice_number, invoice_date, partner_name, "
            "counter_account_code, net_cents, tax_rate, tax_cents, gross_cents, created_at) VALUES "
            "('inv-1', 'outgoing', 'R-1', '2024-03-01', 'Muster GmbH', '8400', 100, 19, 19, 119, "
            "'2024-03-01T00:00:00+00:00')");
    }
    folder.start();
    EXPECT_THAT(query_rows(folder.database(), "SELECT partner_id FROM invoices"),
                ElementsAre("p-1"));
    // Still one partner: the invoice was attached to p-1, and no second customer was created under
    // the other spelling.
    EXPECT_THAT(query_rows(folder.database(), "SELECT COUNT(*) FROM partners"), ElementsAre("1"));
    EXPECT_FALSE(std::filesystem::exists(folder.backup(".pre-partner-project-v3.bak")));
}

// ---------------------------------------------------------------- users

TEST(SchemaUpgrade, LegacyUsersGetSplitAddressesAndTheEarliestBecomesOwner) {
    SchemaTestFolder folder;
    folder.build(legacy_file({LEGACY_LEDGER, JOURNAL_WITHOUT_KIND, LEGACY_USERS}), 2);
    folder.start();
    // A line break separates street and town just as a comma does, and for u-b the last number
    // counts, so "17." stays in the street. Without five plain digits there is no postal code:
    // "D-12345 Berlin" and "1234 Wien" go to the city whole, the latter after "Haus B". A blank
    // address gives empty fields. u-a and u-b share the earliest time, and u-a becomes owner
    // although u-b was inserted first.
    EXPECT_THAT(query_rows(folder.database(),
                           "SELECT id, street, house_number, postal_code, city, role "
                           "FROM users ORDER BY id"),
                ElementsAre("u-a|Hauptstraße|5|12345|Berlin|owner",
                            "u-b|Straße des 17. Juni|5|10623|Berlin|user",
                            "u-c|Hauptstr.|12a/b||D-12345 Berlin|user",
                            "u-d|Weg|5||Haus B 1234 Wien|user", "u-e|||||user"));
    // The split fills the new columns and leaves the single address text as it was entered.
    EXPECT_THAT(query_rows(folder.database(), "SELECT address FROM users WHERE id = 'u-a'"),
                ElementsAre("Hauptstraße 5, 12345 Berlin"));
    EXPECT_TRUE(std::filesystem::exists(folder.backup(".pre-structured-address-v7.bak")));
    EXPECT_TRUE(std::filesystem::exists(folder.backup(".pre-user-roles-v22.bak")));
}

// With the role column present the owner rule still runs at every start, and an existing owner
// is never replaced.
TEST(SchemaUpgrade, OwnerRuleAppliesOnlyWhenNoOwnerExists) {
    struct Case {
        std::string name;
        // An SQL statement run after the users are inserted, which sets the state of the roles the
        // next start will find.
        std::string roles;
        std::vector<std::string> expected;
    };
    // In the first case the three users have the same time of creation and u-a becomes owner
    // although it was inserted last, so the order of insertion does not decide. In the second case
    // u-c keeps the role, and u-a, which the rule would otherwise choose, does not become a second
    // owner.
    const std::vector<Case> cases = {
        {"no owner", "UPDATE users SET role = 'user'", {"u-a|owner", "u-b|user", "u-c|user"}},
        {"later user is owner",
         "UPDATE users SET role = CASE id WHEN 'u-c' THEN 'owner' ELSE 'user' END",
         {"u-a|user", "u-b|user", "u-c|owner"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemaTestFolder folder;
        folder.start();
        {
            auto db = open_existing(folder.database());
            db.exec(
                "INSERT INTO users (id, username, password_hash, password_salt, first_name, "
                "last_name, address, company_name, created_at, updated_at) VALUES "
                "('u-c', 'c', 'h', 's', 'C', 'C', 'x', 'F', '2024-01-01T00:00:00+00:00', 'x'), "
                "('u-b', 'b', 'h', 's', 'B', 'B', 'x', 'F', '2024-01-01T00:00:00+00:00', 'x'), "
                "('u-a', 'a', 'h', 's', 'A', 'A', 'x', 'F', '2024-01-01T00:00:00+00:00', 'x')");
            db.exec(c.roles);
        }
        folder.start();
        EXPECT_EQ(query_rows(folder.database(), "SELECT id, role FROM users ORDER BY id"),
                  c.expected);
        // The file was created with the role column, so the step that adds it has nothing to do
        // and takes no copy, while the owner rule still ran.
        EXPECT_FALSE(std::filesystem::exists(folder.backup(".pre-user-roles-v22.bak")));
    }
}

// ---------------------------------------------------------------- offers

TEST(SchemaUpgrade, OffersWithoutPositionsGetOneAndOldOfferTablesTheirNewColumns) {
    SchemaTestFolder folder;
    // o-1 has no position and needs one, while o-2 already has one that must stay untouched. Both
    // tables are in their old form, without the columns for details and offer text.
    folder.build(legacy_file({LEGACY_LEDGER, JOURNAL_WITHOUT_KIND, LEGACY_PARTNERS, LEGACY_OFFERS,
                              R"sql(
        INSERT INTO partners VALUES ('p-1', 'K-0001', 'customer', 'Muster GmbH', '', '', '', 'x');
        INSERT INTO offers VALUES
            ('o-1', 'A-1', '2024-05-01', '2024-06-01', 'p-1', NULL, 'Dach', 'Dach decken', 250000,
             19, 47500, 297500, 0, 'Angebot-A-1.pdf', x'25504446', 'x', NULL, '2024-05-01T00:00:00+00:00'),
            ('o-2', 'A-2', '2024-05-02', '2024-06-02', 'p-1', NULL, 'Zaun', 'Zaun', 1000, 19,
             190, 1190, 0, 'Angebot-A-2.pdf', x'25504446', 'x', NULL, '2024-05-02T00:00:00+00:00');
        INSERT INTO offer_items VALUES (1, 'o-2', 1, 'Zaun', 2000, 'lfm.', 500, 1000);
    )sql"}),
                 8);
    folder.start();
    const auto db = folder.database();
    // The new position repeats the offer as one item: the text comes from the description and not
    // from the subject, 1000 thousandths make a quantity of 1, and the net 250000 is both unit
    // price and line total. For o-2 the stored values remain, with 2 units at 500 making 1000.
    EXPECT_THAT(query_rows(db,
                           "SELECT offer_id, position_number, description, details, "
                           "quantity_millis, unit, unit_price_cents, line_total_cents "
                           "FROM offer_items ORDER BY offer_id"),
                ElementsAre("o-1|1|Dach decken||1000|Stck|250000|250000",
                            "o-2|1|Zaun||2000|lfm.|500|1000"));
    EXPECT_EQ(column_names(db, "offer_items").back(), "details");
    // offer_text is the column of the details step; the invoice model step adds invoice_id.
    EXPECT_EQ(column_names(db, "offers").back(), "invoice_id");
    // Reads the last column but one. Both columns were appended to an old table, so their places
    // show the order in which the two steps ran.
    EXPECT_EQ(column_names(db, "offers").end()[-2], "offer_text");
    EXPECT_THAT(query_rows(db, "SELECT COUNT(*) FROM offer_items WHERE offer_id = 'o-1'"),
                ElementsAre("1"));
    for (const auto* suffix : {".pre-offer-items-v8.bak", ".pre-offer-details-v9.bak",
                               ".pre-company-branding-v10.bak"}) {
        EXPECT_TRUE(std::filesystem::exists(folder.backup(suffix))) << suffix;
    }
    // The single row is the position of o-2. Had the copy been taken after o-1 received its
    // position, the count would be 2.
    EXPECT_THAT(
        query_rows(folder.backup(".pre-offer-items-v8.bak"), "SELECT COUNT(*) FROM offer_items"),
        ElementsAre("1"));
}

}  // namespace
}  // namespace kontavia::testing
