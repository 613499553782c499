// Start-up on new and current database files: folders, tables in their final form, the chart of
// accounts, repeatability, and the backups a current file can still receive.
#include "kontavia/assets/afa_catalogue.h"
#include "unit/schema_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sqlite3.h>

#include <algorithm>

namespace kontavia::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Tells whether the built-in catalogue holds any key starting with "baugewerbe-". The expected set
// of backups in the test of repeated starts depends on it, because a catalogue without such keys
// gets an additional copy.
bool catalogue_has_construction_entries() {
    const auto& entries = afa_catalogue_entries();
    return std::any_of(entries.begin(), entries.end(), [](const AfaCatalogueEntry& entry) {
        return entry.asset_key.starts_with("baugewerbe-");
    });
}

// Rows in the current schema: one user, partner, project, invoice with its journal entry, offer
// with a position, employee and acquisition.
constexpr const char* CURRENT_DATA = R"sql(
INSERT INTO users (id, username, password_hash, password_salt, first_name, last_name, address,
    street, house_number, postal_code, city, company_name, role, created_at, updated_at)
VALUES ('u-1', 'inhaber', 'h', 's', 'Ina', 'Haber', 'Weg 1, 12345 Ort', 'Weg', '1', '12345', 'Ort',
    'Haber GmbH', 'owner', '2025-01-01T00:00:00+00:00', '2025-01-01T00:00:00+00:00');
INSERT INTO partners (id, partner_number, partner_type, name, created_at)
VALUES ('p-1', 'K-0001', 'customer', 'Muster GmbH', '2025-01-02T00:00:00+00:00');
INSERT INTO projects (id, partner_id, project_number, name, created_at)
VALUES ('pr-1', 'p-1', 'P-1', 'Umbau', '2025-01-02T00:00:00+00:00');
INSERT INTO invoices (id, invoice_type, invoice_number, invoice_date, partner_name, partner_id,
    project_id, counter_account_code, net_cents, tax_rate, tax_cents, gross_cents, created_at)
VALUES ('i-1', 'outgoing', '03-01-2025-0001', '2025-01-03', 'Muster GmbH', 'p-1', 'pr-1', '8400',
    10000, 19, 1900, 11900, '2025-01-03T00:00:00+00:00');
INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, description, created_at)
VALUES ('j-1', 'i-1', 'invoice', '2025-01-03', '03-01-2025-0001', 'Rechnung', '2025-01-03T00:00:00+00:00');
INSERT INTO journal_lines (journal_entry_id, account_code, debit_cents, credit_cents, description)
VALUES ('j-1', '1400', 11900, 0, 'Forderung'), ('j-1', '8400', 0, 10000, 'Erlös'),
    ('j-1', '1776', 0, 1900, 'Umsatzsteuer');
INSERT INTO offers (id, offer_number, offer_date, valid_until, customer_id, subject, description,
    net_cents, tax_rate, tax_cents, gross_cents, pdf_filename, pdf_content, pdf_sha256, created_at)
VALUES ('o-1', '04-01-2025-0001', '2025-01-04', '2025-02-04', 'p-1', 'Angebot', 'Umbau', 5000, 19,
    950, 5950, 'Angebot-04-01-2025-0001.pdf', x'255044462D', 'abc', '2025-01-04T00:00:00+00:00');
INSERT INTO offer_items (offer_id, position_number, description, quantity_millis, unit,
    unit_price_cents, line_total_cents)
VALUES ('o-1', 1, 'Umbau', 1000, 'Stck', 5000, 5000);
INSERT INTO employees (id, employee_number, first_name, last_name, position, employment_type,
    start_date, created_at)
VALUES ('e-1', 'M-1', 'Max', 'Muster', 'Monteur', 'full_time', '2025-01-01', '2025-01-01T00:00:00+00:00');
INSERT INTO acquisitions (id, description, acquisition_date, acquisition_costs_cents, created_at)
VALUES ('a-1', 'Bohrhammer', '2025-01-05', 50000, '2025-01-05T00:00:00+00:00');
)sql";

// Two folder levels above the database are missing, so a start has to create the whole path before
// SQLite can open the file. A file created this way must land directly on the final version, with
// nothing worth copying on the way.
TEST(SchemaStartup, NewFileInMissingFolderGetsFinalSchemaAndChartWithoutBackups) {
    SchemaTestFolder folder;
    const auto database = folder.path() / "neu" / "data" / "accounting.db";
    SchemaTestFolder::start(database);

    EXPECT_TRUE(std::filesystem::exists(database));
    EXPECT_EQ(user_version(database), 29);
    EXPECT_THAT(folder.backups(), IsEmpty());
    // The database lies in a nested folder here, so that folder is searched for copies itself, in
    // addition to what backups() reports.
    for (const auto& entry : std::filesystem::directory_iterator(database.parent_path())) {
        EXPECT_FALSE(entry.path().filename().string().ends_with(".bak")) << entry.path();
    }
    // ElementsAre demands the exact list in this order, so a new table has to be entered at its
    // alphabetical place. sqlite_sequence is left out because SQLite creates it on its own for
    // AUTOINCREMENT columns.
    EXPECT_THAT(
        query_rows(database,
                   "SELECT name FROM sqlite_master WHERE type = 'table' "
                   "AND name <> 'sqlite_sequence' ORDER BY name"),
        ElementsAre("access_settings", "accounts", "acquisitions", "afa_assets",
                    "annual_closings", "auth_sessions", "bank_accounts", "bank_rules",
                    "bank_statement_imports", "bank_transaction_entries", "bank_transactions",
                    "bookings", "change_log", "depreciation_bookings", "e_invoices",
                    "employees", "gwg_pool_items", "gwg_pools", "invoice_documents",
                    "invoice_items", "invoice_parties", "invoice_tax_breakdown", "invoices",
                    "journal_entries",
                    "journal_lines", "loan_documents", "offer_items",
                    "offers", "partners", "payment_reminders", "projects", "time_entries",
                    "users"));
    // Rows are compared as text with columns joined by "|" and a missing tax rate written as NULL.
    // A rate of 0 on 8100 is therefore different from no rate at all. These 17 accounts are also
    // the base of the count in the test of existing accounts.
    EXPECT_THAT(query_rows(database,
                           "SELECT code, name, category, selectable, usage, "
                           "allowed_tax_rate FROM accounts ORDER BY code"),
                ElementsAre("0400|Maschinen und technische Anlagen|ASSET|1|INCOMING|NULL",
                            "0500|Betriebs- und Geschäftsausstattung|ASSET|1|INCOMING|NULL",
                            "1000|Kasse|ASSET|0|SYSTEM|NULL", "1200|Bank|ASSET|0|SYSTEM|NULL",
                            "1400|Forderungen aus Lieferungen und Leistungen|ASSET|0|SYSTEM|NULL",
                            "1571|Abziehbare Vorsteuer 7 %|ASSET|0|SYSTEM|7",
                            "1576|Abziehbare Vorsteuer 19 %|ASSET|0|SYSTEM|19",
                            "1600|Verbindlichkeiten aus Lieferungen und Leistungen|LIABILITY|0|"
                            "SYSTEM|NULL",
                            "1771|Umsatzsteuer 7 %|LIABILITY|0|SYSTEM|7",
                            "1776|Umsatzsteuer 19 %|LIABILITY|0|SYSTEM|19",
                            "3000|Warenbestand|ASSET|1|INCOMING|NULL",
                            "3200|Roh-, Hilfs- und Betriebsstoffe|ASSET|1|INCOMING|NULL",
                            "4930|Bürobedarf|EXPENSE|1|INCOMING|NULL",
                            "5000|Material- und Warenaufwand|EXPENSE|1|INCOMING|NULL",
                            "8100|Steuerfreie Erlöse|REVENUE|1|OUTGOING|0",
                            "8300|Erlöse 7 %|REVENUE|1|OUTGOING|7",
                            "8400|Erlöse 19 %|REVENUE|1|OUTGOING|19"));
}

// Foreign keys and the waiting time for locks belong to a connection and not to the file, so they
// must be set on every connection that is handed out. The journal mode is stored in the file
// itself.
TEST(SchemaStartup, ConnectionsEnforceReferencesUseTheWriteAheadLogAndWaitForLocks) {
    SchemaTestFolder folder;
    const AccountingRepository repository(
        folder.database(), std::make_shared<FixedClock>(parse_utc_timestamp(SCHEMA_TEST_TIME)));
    auto db = repository.connect();
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"PRAGMA foreign_keys", "1"},
        {"PRAGMA journal_mode", "wal"},
    };
    for (const auto& [pragma, expected] : settings) {
        EXPECT_EQ(db.execAndGet(pragma).getString(), expected) << pragma;
    }
    // A write lock held elsewhere for a while is waited for instead of failing at once.
    SQLite::Database holder(folder.database().string(), SQLite::OPEN_READWRITE);
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so the lock
    // is surely held before the other connection tries.
    holder.exec("BEGIN IMMEDIATE");
    // The thread is declared after holder and is therefore joined before holder is closed. The
    // main thread leaves holder alone once the thread runs, and the waiting time of the tested
    // connection has to be longer than the 200 ms.
    std::jthread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.exec("COMMIT");
    });
    // Only a statement that wants the write lock shows the waiting; in write-ahead mode a plain
    // read would pass beside the writer and prove nothing.
    EXPECT_NO_THROW(db.exec("BEGIN IMMEDIATE; COMMIT"));
}

// A connection handed back by one operation reaches the next only without its leftovers: foreign
// keys are enforced again, an open transaction is rolled back with its connection, and another
// repository never receives it.
TEST(SchemaStartup, NextOperationGetsNoLeftoversOfTheLastOne) {
    SchemaTestFolder folder;
    const auto clock = std::make_shared<FixedClock>(parse_utc_timestamp(SCHEMA_TEST_TIME));
    const AccountingRepository repository(folder.database(), clock);
    const std::string partner =
        "INSERT INTO partners (id, partner_number, partner_type, name, created_at) "
        "VALUES ('p-1', 'K-0001', 'customer', 'Muster GmbH', 'now')";
    struct Case {
        const char* name;
        std::vector<std::string> last_operation;
    };
    const std::vector<Case> cases = {
        {"references switched off", {"PRAGMA foreign_keys = OFF"}},
        {"transaction left open", {"BEGIN IMMEDIATE", partner}},
        {"references off inside an open transaction",
         {"PRAGMA foreign_keys = OFF", "BEGIN IMMEDIATE", partner}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The scope ends the operation: leaving it gives the connection back with whatever the
            // statements left behind, and the connect() after it must not show any of that.
            auto db = repository.connect();
            for (const auto& sql : c.last_operation) db.exec(sql);
        }
        auto db = repository.connect();
        EXPECT_EQ(db.execAndGet("PRAGMA foreign_keys").getInt(), 1);
        // sqlite3_get_autocommit returns 0 inside a transaction, so a value other than 0 means
        // none is open.
        EXPECT_NE(sqlite3_get_autocommit(db.getHandle()), 0);
        // The partner was inserted but not committed. A count of 0 shows that it was rolled back;
        // a commit on the way back would leave 1.
        EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM partners").getInt(), 0);
        // The write lock went with the closed connection.
        SQLite::Database other(folder.database().string(), SQLite::OPEN_READWRITE);
        // This connection has no waiting time set, so the write would fail at once with a busy
        // error if the abandoned transaction still held its lock. The table is empty already; only
        // the attempt to write counts.
        other.exec("DELETE FROM partners");
    }

    // The first repository lends and takes back a connection directly before the second one asks
    // on the same thread. If the kept connection were not tied to its database, the second
    // repository would now work on the wrong file, which the path of the main database would
    // reveal.
    SchemaTestFolder second_folder;
    const AccountingRepository second(second_folder.database(), clock);
    { auto db = repository.connect(); }
    auto db = second.connect();
    EXPECT_EQ(db.execAndGet("SELECT file FROM pragma_database_list WHERE name = 'main'").getString(),
              std::filesystem::absolute(second_folder.database()).string());
}

// A kept statement stays prepared with the kept connection and comes back reset and unbound;
// a connection that is closed instead of kept takes its kept statements with it.
TEST(SchemaStartup, KeptStatementsTravelWithTheKeptConnectionOnly) {
    SchemaTestFolder folder;
    const auto clock = std::make_shared<FixedClock>(parse_utc_timestamp(SCHEMA_TEST_TIME));
    const AccountingRepository repository(folder.database(), clock);
    // The first column makes the binding visible: it is 0 while a value is bound to ?1 and 1 when
    // nothing is bound. The second column shows the position, as the first row in code order is
    // 0400.
    constexpr const char* SQL = "SELECT ?1 IS NULL, code FROM accounts ORDER BY code";
    // Both pointers serve as identities to compare later. They are not followed after the scope
    // that set them, since the objects belong to the connection.
    sqlite3* kept_handle = nullptr;
    const SQLite::Statement* kept_statement = nullptr;
    {
        auto db = repository.connect();
        // Declared after db, so it is destroyed first: the statement goes back to its connection
        // before the connection goes back to the repository. The reverse order would leave a
        // statement in use on a returned connection.
        const ReusedStatement statement(db, SQL);
        statement->bind(1, 7);
        // One step leaves the statement standing on a row with 7 bound, which is the state that
        // the next user must not inherit.
        ASSERT_TRUE(statement->executeStep());
        EXPECT_EQ(statement->getColumn(0).getInt(), 0);
        kept_handle = db.getHandle();
        kept_statement = &*statement;
    }
    {
        auto db = repository.connect();
        EXPECT_EQ(db.getHandle(), kept_handle);
        const ReusedStatement statement(db, SQL);
        // The same address means that the SQL was not prepared a second time. The checks after it
        // show the price of that reuse is paid: without a reset the next step would give 0500
        // instead of 0400, and without clearing the bindings the first column would still be 0.
        EXPECT_EQ(&*statement, kept_statement);
        ASSERT_TRUE(statement->executeStep());  // from the first row again, without the binding
        EXPECT_EQ(statement->getColumn(0).getInt(), 1);
        EXPECT_EQ(statement->getColumn(1).getString(), "0400");
    }
    // A transaction left open closes the connection with its cached statements.
    {
        auto db = repository.connect();
        // The temporary gives its statement back at the end of this line, so only the open
        // transaction decides whether the connection can be kept.
        ASSERT_TRUE(ReusedStatement(db, SQL)->executeStep());
        // A plain BEGIN takes no lock yet, but it already ends autocommit mode, and that is enough
        // to have the connection closed.
        db.exec("BEGIN");
    }
    auto db = repository.connect();
    // The handle is not compared with the old one, because a new connection may be allocated at
    // the address of a closed one. The checks look at behaviour instead: no open transaction, and
    // a statement that works and has nothing bound.
    EXPECT_NE(sqlite3_get_autocommit(db.getHandle()), 0);
    const ReusedStatement statement(db, SQL);
    ASSERT_TRUE(statement->executeStep());
    EXPECT_EQ(statement->getColumn(0).getInt(), 1);
}

// A reused statement is the lent connection's kept one, fresh for every use; a second use of the
// same text while the first still runs, and any use on a plain database, get their own.
TEST(SchemaStartup, ReusedStatementsAreKeptPerLentConnectionAndNeverShared) {
    SchemaTestFolder folder;
    const auto clock = std::make_shared<FixedClock>(parse_utc_timestamp(SCHEMA_TEST_TIME));
    const AccountingRepository repository(folder.database(), clock);
    constexpr const char* SQL = "SELECT ?1 IS NULL, code FROM accounts ORDER BY code";
    const SQLite::Statement* first_use = nullptr;
    {
        auto db = repository.connect();
        {
            // The outer use takes the kept statement and stays in use until the end of this block,
            // so the same text is asked for while its statement is busy.
            const ReusedStatement outer(db, SQL);
            first_use = &*outer;
            outer->bind(1, 7);
            ASSERT_TRUE(outer->executeStep());
            // The second step moves on to 0500. A nested use that shared the statement would reset
            // it, and the outer position would be lost.
            ASSERT_TRUE(outer->executeStep());
            // Nested: its own statement, from the first row; the outer one keeps its place.
            const ReusedStatement inner(db, SQL);
            EXPECT_NE(&*inner, first_use);
            ASSERT_TRUE(inner->executeStep());
            EXPECT_EQ(inner->getColumn(0).getInt(), 1);
            EXPECT_EQ(inner->getColumn(1).getString(), "0400");
            // Read after the inner steps on purpose: the outer statement still stands on its
            // second row, and its binding of 7 still makes the first column 0.
            EXPECT_NE(outer->getColumn(1).getString(), "0400");
            EXPECT_EQ(outer->getColumn(0).getInt(), 0);
        }
        const ReusedStatement again(db, SQL);
        // With both uses ended, the kept statement is free again and is handed out once more; the
        // one made for the nested use does not take its place.
        EXPECT_EQ(&*again, first_use);
        ASSERT_TRUE(again->executeStep());  // reset and unbound after the last use
        EXPECT_EQ(again->getColumn(0).getInt(), 1);
        EXPECT_EQ(again->getColumn(1).getString(), "0400");
    }
    {
        // Kept with the connection for the thread's next operation.
        auto db = repository.connect();
        EXPECT_EQ(&*ReusedStatement(db, SQL), first_use);
    }
    SQLite::Database plain(folder.database().string(), SQLite::OPEN_READONLY);
    const ReusedStatement own(plain, SQL);
    // The kept statement still lives with its connection, so two different addresses really mean
    // two statements. A plain database is not lent by a repository and has no place to keep one.
    EXPECT_NE(&*own, first_use);
    ASSERT_TRUE(own->executeStep());
    EXPECT_EQ(own->getColumn(1).getString(), "0400");
}

// The tables that steps extend end up with the added columns behind the created ones.
TEST(SchemaStartup, TablesExtendedBySteps_HaveTheirFinalColumnOrder) {
    SchemaTestFolder folder;
    folder.start();
    struct Case {
        std::string table;
        std::vector<std::string> columns;
    };
    // ALTER TABLE ADD COLUMN can only append, so columns added by a step stand behind created_at,
    // or behind updated_at for users: worker_number follows created_at in employees. Code that
    // reads by position or inserts without a column list relies on this order, so new columns
    // belong at the end of a list.
    const std::vector<Case> cases = {
        {"employees",
         {"id",
          "employee_number",
          "first_name",
          "last_name",
          "email",
          "phone",
          "position",
          "health_insurance",
          "marital_status",
          "employment_type",
          "start_date",
          "active",
          "contract_filename",
          "contract_mime_type",
          "contract_content",
          "contract_size_bytes",
          "contract_sha256",
          "created_by_user_id",
          "created_at",
          "worker_number",
          "social_security_number",
          "hourly_wage_cents"}},
        {"acquisitions",
         {"id", "description", "acquisition_date", "acquisition_costs_cents",
          "ancillary_costs_cents", "depreciation_notes", "created_by_user_id", "created_at",
          "depreciation_enabled", "depreciation_method", "afa_asset_key", "afa_asset_name",
          "afa_useful_life_years", "afa_reference", "afa_source_url",
          "depreciation_rate_basis_points", "gwg_immediate", "gwg_eligibility_confirmed",
          "gwg_limit_cents", "asset_account_code", "invoice_id"}},
        {"journal_entries",
         {"id", "invoice_id", "entry_kind", "entry_date", "reference", "description",
          "created_by_user_id", "created_at", "sequence_number", "entry_hash"}},
        {"users",
         {"id",           "username",       "password_hash", "password_salt", "first_name",
          "last_name",    "address",        "street",        "house_number",  "postal_code",
          "city",         "company_name",   "vat_id",        "logo_filename", "logo_mime_type",
          "logo_content", "small_business", "role",          "created_at",    "updated_at",
          "tax_number",   "country_code",   "email",         "phone",         "iban",
          "bic",          "bank_name",      "payment_terms_days", "register_court",
          "register_number", "managing_directors", "legal_form", "profit_method",
          "e_invoice_default",

          "vat_return_period", "vat_permanent_extension", "vat_basis", "datev_consultant_number",
          "datev_client_number"}},
    };
    for (const auto& c : cases) {
        // Comparing whole vectors catches a missing or additional column as well as a changed
        // order.
        EXPECT_EQ(column_names(folder.database(), c.table), c.columns) << c.table;
    }
}

TEST(SchemaStartup, NewFileEnforcesTheLedgerConstraints) {
    SchemaTestFolder folder;
    folder.start();
    auto db = open_existing(folder.database());
    // SQLite leaves foreign keys off by default on a connection opened directly, and without them
    // the line of the unknown account 9999 would be accepted.
    db.exec("PRAGMA foreign_keys = ON");
    // The rows are inserted parents first, as the references demand. The entry j-1 balances, 11900
    // debit against 10000 + 1900 credit, and the statements refused below lean on the ids i-1 and
    // j-1.
    db.exec(CURRENT_DATA);
    // Each statement breaks one rule and is otherwise valid, since an error of any kind would
    // satisfy the check. The second partner, for example, has an id and a number of its own and
    // collides only by name and type. The zero line leaves out both amounts.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"second invoice entry",
         "INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, "
         "description, created_at) VALUES ('j-2', 'i-1', 'invoice', '2025-01-03', 'R', 'R', "
         "'now')"},
        {"two-sided line",
         "INSERT INTO journal_lines (journal_entry_id, account_code, debit_cents, credit_cents, "
         "description) VALUES ('j-1', '1200', 100, 100, 'x')"},
        {"zero line",
         "INSERT INTO journal_lines (journal_entry_id, account_code, description) "
         "VALUES ('j-1', '1200', 'x')"},
        {"line of an unknown account",
         "INSERT INTO journal_lines (journal_entry_id, account_code, debit_cents, description) "
         "VALUES ('j-1', '9999', 100, 'x')"},
        {"second partner with the same name and type",
         "INSERT INTO partners (id, partner_number, partner_type, name, created_at) "
         "VALUES ('p-2', 'K-0002', 'customer', 'Muster GmbH', 'now')"},
        {"user name differing in case only",
         "INSERT INTO users (id, username, password_hash, password_salt, first_name, last_name, "
         "address, company_name, created_at, updated_at) "
         "VALUES ('u-2', 'INHABER', 'h', 's', 'a', 'b', 'c', 'd', 'now', 'now')"},
    };
    for (const auto& [what, sql] : refused) {
        EXPECT_THROW(db.exec(sql), SQLite::Exception) << what;
    }
    // The counterpart to the first refused case: one entry of the kind invoice is allowed per
    // invoice, but payments may repeat, as an invoice can be paid in parts. A uniqueness rule on
    // the invoice alone would break this.
    db.exec(
        "INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, "
        "description, created_at) VALUES ('j-3', 'i-1', 'payment', '2025-01-09', 'Z1', 'Z', "
        "'now'), "
        "('j-4', 'i-1', 'payment', '2025-01-10', 'Z2', 'Z', 'now')");
}

TEST(SchemaStartup, RepeatedStartsOnACurrentFileChangeNothing) {
    SchemaTestFolder folder;
    folder.start();
    // The dump is taken after the first start, so the comparison covers every later change to what
    // the dump contains, not only the version number.
    const auto empty_dump = database_dump(folder.database());
    folder.start();
    EXPECT_EQ(database_dump(folder.database()), empty_dump);
    EXPECT_THAT(folder.backups(), IsEmpty());

    {
        // The scope closes this connection before the next start, so the start finds the rows
        // committed and no other user of the file.
        auto db = open_existing(folder.database());
        db.exec(CURRENT_DATA);
    }
    // The first start after the first offer copies the file once (offer positions); a catalogue
    // without construction entries keeps asking for its copy, too.
    folder.start();
    // A set of names is compared, so a start that adds a copy under another name is noticed as
    // well.
    std::set<std::string> expected = {"accounting.db.pre-offer-items-v8.bak"};
    if (!catalogue_has_construction_entries()) {
        expected.insert("accounting.db.pre-afa-baugewerbe-v16.bak");
    }
    EXPECT_EQ(folder.backups(), expected);

    // A start on the current file commits nothing at all: another connection sees no change.
    const auto dump = database_dump(folder.database());
    // data_version changes for a connection only when another connection commits. The values can
    // be compared only on one connection, so watcher stays open across the start; a new connection
    // would have no earlier value to compare with.
    auto watcher = open_existing(folder.database());
    const auto version_before = watcher.execAndGet("PRAGMA data_version").getInt64();
    folder.start();
    EXPECT_EQ(watcher.execAndGet("PRAGMA data_version").getInt64(), version_before);
    EXPECT_EQ(database_dump(folder.database()), dump);
    EXPECT_EQ(folder.backups(), expected);
    EXPECT_EQ(user_version(folder.database()), 29);
}

TEST(SchemaStartup, ExistingAccountsKeepTheirNamesAndMissingOnesAreAdded) {
    // The file starts with nothing but an accounts table. 8400 differs from the built-in chart in
    // name, selectability, usage and tax rate, and 9000 is not part of the chart, so both would
    // show if a start overwrote or removed rows.
    SchemaTestFolder folder;
    folder.build(R"sql(
        CREATE TABLE accounts (code TEXT PRIMARY KEY, name TEXT NOT NULL, category TEXT NOT NULL,
            selectable INTEGER NOT NULL DEFAULT 0, usage TEXT NOT NULL DEFAULT 'SYSTEM',
            allowed_tax_rate INTEGER NULL);
        INSERT INTO accounts VALUES ('8400', 'Umsatzerlöse Inland', 'REVENUE', 0, 'BOTH', NULL);
        INSERT INTO accounts VALUES ('9000', 'Saldenvorträge', 'EQUITY', 0, 'SYSTEM', NULL);
    )sql",
                 0);
    folder.start();
    EXPECT_THAT(query_rows(folder.database(),
                           "SELECT * FROM accounts WHERE code IN "
                           "('8400', '9000', '8300') ORDER BY code"),
                ElementsAre("8300|Erlöse 7 %|REVENUE|1|OUTGOING|7",
                            "8400|Umsatzerlöse Inland|REVENUE|0|BOTH|NULL",
                            "9000|Saldenvorträge|EQUITY|0|SYSTEM|NULL"));
    // 17 accounts of the chart plus 9000 make 18; 8400 is in both and counts once.
    EXPECT_THAT(query_rows(folder.database(), "SELECT COUNT(*) FROM accounts"), ElementsAre("18"));
}

// Every start brings the built-in catalogue back over whatever the stored rows of its keys hold,
// and brings back the rows that are gone.
TEST(SchemaStartup, EveryStartRewritesTheBuiltInCatalogue) {
    SchemaTestFolder folder;
    folder.start();
    {
        auto db = open_existing(folder.database());
        // Without a WHERE clause this spoils every column but the key in all rows. The three rows
        // deleted next cover the other path, where a start has to insert instead of update.
        db.exec(
            "UPDATE afa_assets SET name = 'x', useful_life_years = 99, reference = 'r', "
            "aliases = 'a', movable = 0, source_name = 's', source_url = 'u'");
        db.exec("DELETE FROM afa_assets WHERE asset_key IN "
                "(SELECT asset_key FROM afa_assets ORDER BY asset_key DESC LIMIT 3)");
    }
    folder.start();
    // A copy is taken because the sort must not touch the catalogue itself. Comparing the keys as
    // std::string orders them by bytes, as SQLite's default collation does, so both lists run in
    // the same order.
    auto entries = afa_catalogue_entries();
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.asset_key < b.asset_key; });
    std::vector<std::string> expected;
    for (const auto& entry : entries) {
        // The parts follow the column order of afa_assets, because the query uses SELECT *. A
        // column added to the table has to be added here at the same position.
        expected.push_back(entry.asset_key + "|" + entry.name + "|" +
                           std::to_string(entry.useful_life_years) + "|" + entry.reference + "|" +
                           joined_aliases(entry) + "|" + (entry.movable ? "1" : "0") + "|" +
                           entry.source_name + "|" + entry.source_url);
    }
    EXPECT_EQ(query_rows(folder.database(), "SELECT * FROM afa_assets ORDER BY asset_key"),
              expected);
}

// A current file whose catalogue predates the construction table gets that step's copy once.
TEST(SchemaStartup, CatalogueWithoutConstructionEntriesIsCopiedOnceBeforeTheRefresh) {
    SchemaTestFolder folder;
    folder.start();
    {
        auto db = open_existing(folder.database());
        db.exec(
            "INSERT INTO users (id, username, password_hash, password_salt, first_name, "
            "last_name, address, company_name, role, created_at, updated_at) VALUES ('u-1', "
            "'inhaber', 'h', 's', 'a', 'b', 'c', 'd', 'owner', 'now', 'now')");
        // Removes what marks the catalogue as up to date, which brings the file into the state
        // before the construction table although its version is already 29.
        db.exec("DELETE FROM afa_assets WHERE asset_key LIKE 'baugewerbe-%'");
        // A key that the built-in data does not have serves twice: found in the copy it shows that
        // the copy was made from this file, and found in the file after the start it shows that
        // the refresh does not delete unknown rows.
        db.exec(
            "INSERT INTO afa_assets (asset_key, name, useful_life_years, reference, source_name, "
            "source_url) VALUES ('alt-eintrag', 'Alter Eintrag', 5, '1.1', 'alt', 'alt')");
    }
    folder.start();
    const auto copy = folder.backup(".pre-afa-baugewerbe-v16.bak");
    ASSERT_TRUE(std::filesystem::exists(copy));
    // The copy carries version 15, one below the v16 in its name, and not the 29 of the file it
    // was taken from.
    EXPECT_EQ(user_version(copy), 15);
    EXPECT_THAT(
        query_rows(copy, "SELECT asset_key FROM afa_assets WHERE asset_key = 'alt-eintrag'"),
        ElementsAre("alt-eintrag"));
    // Rows that are no longer in the built-in data stay.
    EXPECT_THAT(query_rows(folder.database(),
                           "SELECT name FROM afa_assets WHERE asset_key = 'alt-eintrag'"),
                ElementsAre("Alter Eintrag"));
}

}  // namespace
}  // namespace kontavia::testing
