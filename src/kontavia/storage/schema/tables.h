// The fixed database schema as constant SQL: the CREATE statements of every table in the form a
// new database gets, the columns that upgrade steps add to older tables (one ALTER statement per
// column, in the order they are added), the indexes, and the standard chart of accounts.
//
// Only the start-up (schema_upgrade.cpp) executes these statements. Immutable data; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kontavia::schema {

// A column that an upgrade step adds when a table lacks it.
struct ColumnAddition {
    // Compared exactly with the table's present column names to decide whether the statement is
    // needed, so it must be spelled like the column that `sql` adds.
    std::string_view column;
    // The complete ALTER statement. SQLite accepts an added NOT NULL column only with a non-null
    // default, and with foreign keys on it accepts an added REFERENCES column only with a NULL
    // default. New entries have to follow both rules.
    std::string_view sql;
};

// ---------------------------------------------------------------- core ledger tables

inline constexpr std::string_view CREATE_ACCOUNTS = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    code TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    category TEXT NOT NULL CHECK (category IN ('ASSET', 'LIABILITY', 'EQUITY', 'REVENUE', 'EXPENSE')),
    selectable INTEGER NOT NULL DEFAULT 0,
    usage TEXT NOT NULL DEFAULT 'SYSTEM',
    allowed_tax_rate INTEGER NULL
))sql";

// The partner number is unique across all types, while the name is unique only within a type, so
// one company can be both customer and supplier. Names compare exactly here; matching without
// regard to case is left to automatic_partner_id.
inline constexpr std::string_view CREATE_PARTNERS = R"sql(
CREATE TABLE IF NOT EXISTS partners (
    id TEXT PRIMARY KEY,
    partner_number TEXT NOT NULL UNIQUE,
    partner_type TEXT NOT NULL CHECK (partner_type IN ('customer', 'supplier', 'service_provider')),
    name TEXT NOT NULL,
    email TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    address TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    UNIQUE (partner_type, name)
))sql";

// A project always belongs to a partner, and its number is unique only within that partner: two
// partners may each have a project "001". A lookup by number therefore needs the partner id too.
inline constexpr std::string_view CREATE_PROJECTS = R"sql(
CREATE TABLE IF NOT EXISTS projects (
    id TEXT PRIMARY KEY,
    partner_id TEXT NOT NULL REFERENCES partners(id),
    project_number TEXT NOT NULL,
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    UNIQUE (partner_id, project_number)
))sql";

// Amounts are whole cents: 100.00 net at 19 % is 10000, 1900 and 11900. The table checks the signs
// but not that net plus tax equals gross, so that is up to the writer. partner_id may be NULL,
// which is what adopt_invoice_partners looks for. The unique key uses the partner's name as text,
// so another spelling counts as another partner. SQLite does not look up referenced tables at
// creation, so users may be created later than this table.
inline constexpr std::string_view CREATE_INVOICES = R"sql(
CREATE TABLE IF NOT EXISTS invoices (
    id TEXT PRIMARY KEY,
    invoice_type TEXT NOT NULL CHECK (invoice_type IN ('incoming', 'outgoing')),
    invoice_number TEXT NOT NULL,
    invoice_date TEXT NOT NULL,
    partner_name TEXT NOT NULL,
    partner_id TEXT NULL REFERENCES partners(id),
    project_id TEXT NULL REFERENCES projects(id),
    counter_account_code TEXT NOT NULL REFERENCES accounts(code),
    net_cents INTEGER NOT NULL CHECK (net_cents > 0),
    tax_rate INTEGER NOT NULL,
    tax_cents INTEGER NOT NULL CHECK (tax_cents >= 0),
    gross_cents INTEGER NOT NULL CHECK (gross_cents > 0),
    description TEXT NOT NULL DEFAULT '',
    generated_pdf_filename TEXT NULL,
    generated_pdf_content BLOB NULL,
    created_by_user_id TEXT NULL REFERENCES users(id),
    created_at TEXT NOT NULL,
    UNIQUE (invoice_type, partner_name, invoice_number)
))sql";

inline constexpr std::string_view CREATE_JOURNAL_ENTRIES = R"sql(
CREATE TABLE IF NOT EXISTS journal_entries (
    id TEXT PRIMARY KEY,
    invoice_id TEXT NULL REFERENCES invoices(id),
    entry_kind TEXT NOT NULL DEFAULT 'invoice'
        CHECK (entry_kind IN ('invoice', 'payment', 'booking', 'reversal', 'opening_balance')),
    entry_date TEXT NOT NULL,
    reference TEXT NOT NULL,
    description TEXT NOT NULL,
    created_by_user_id TEXT NULL REFERENCES users(id),
    created_at TEXT NOT NULL,
    CHECK ((entry_kind IN ('invoice', 'payment')) = (invoice_id IS NOT NULL))
))sql";

// The head of the statement above, and the name under which the free-booking step creates the
// current form beside an older journal before it takes that journal's place.
inline constexpr std::string_view CREATE_JOURNAL_ENTRIES_HEAD =
    "CREATE TABLE IF NOT EXISTS journal_entries (";
inline constexpr std::string_view REBUILT_JOURNAL_ENTRIES_TABLE = "journal_entries_rebuilt";

// The journal header as the rebuild of older files creates it; the creator column is added
// afterwards by the user-profile step, like in every file of that age.
inline constexpr std::string_view CREATE_REBUILT_JOURNAL_ENTRIES = R"sql(
CREATE TABLE journal_entries (
    id TEXT PRIMARY KEY,
    invoice_id TEXT NOT NULL REFERENCES invoices(id),
    entry_kind TEXT NOT NULL DEFAULT 'invoice' CHECK (entry_kind IN ('invoice', 'payment')),
    entry_date TEXT NOT NULL,
    reference TEXT NOT NULL,
    description TEXT NOT NULL,
    created_at TEXT NOT NULL
))sql";

// Each line carries exactly one side: debit 11900 with credit 0 is accepted, while 0 with 0 or 500
// with 500 is refused. Whether the debits of an entry equal its credits spans several rows, which
// a CHECK cannot see, so the writer must ensure it. With foreign keys on, the entry has to be
// inserted before its lines.
inline constexpr std::string_view CREATE_JOURNAL_LINES = R"sql(
CREATE TABLE IF NOT EXISTS journal_lines (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    journal_entry_id TEXT NOT NULL REFERENCES journal_entries(id),
    account_code TEXT NOT NULL REFERENCES accounts(code),
    debit_cents INTEGER NOT NULL DEFAULT 0 CHECK (debit_cents >= 0),
    credit_cents INTEGER NOT NULL DEFAULT 0 CHECK (credit_cents >= 0),
    description TEXT NOT NULL,
    CHECK ((debit_cents > 0 AND credit_cents = 0) OR (credit_cents > 0 AND debit_cents = 0))
))sql";

// SQLite creates no index for a foreign key column by itself; without this one, collecting the
// lines of an account would walk the whole journal.
inline constexpr std::string_view INDEX_JOURNAL_LINES_ACCOUNT =
    "CREATE INDEX IF NOT EXISTS idx_journal_lines_account ON journal_lines(account_code)";
// Dates are stored as text. Written as year-month-day they sort in calendar order, which lets this
// index serve date ranges as well as single days.
inline constexpr std::string_view INDEX_JOURNAL_ENTRIES_DATE =
    "CREATE INDEX IF NOT EXISTS idx_journal_entries_date ON journal_entries(entry_date)";
// A partial index: it covers only rows of kind 'invoice', so a second posting of the same invoice
// fails while further payments pass. Creating it also fails when the table already holds such a
// duplicate.
inline constexpr std::string_view INDEX_ONE_INVOICE_ENTRY_PER_INVOICE =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_one_invoice_entry_per_invoice "
    "ON journal_entries(invoice_id) WHERE entry_kind = 'invoice'";

// The lookups of the payments and the ledger views: the entries of one invoice and the lines of
// one entry. Created after the journal rebuild, so that new and upgraded files both have them.
inline constexpr std::array LEDGER_LOOKUP_INDEXES = {
    std::string_view{
        "CREATE INDEX IF NOT EXISTS idx_journal_lines_entry ON journal_lines(journal_entry_id)"},
    std::string_view{
        "CREATE INDEX IF NOT EXISTS idx_journal_entries_invoice ON journal_entries(invoice_id)"},
};

// The document list of the Belege screen, newest first: all documents, and (partial) those not
// attached to an invoice yet. Plain additions, created at every start when missing.
inline constexpr std::array DOCUMENT_LIST_INDEXES = {
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_invoice_documents_created ON "
                     "invoice_documents(created_at)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_invoice_documents_unbooked ON "
                     "invoice_documents(created_at) WHERE invoice_id IS NULL"},
};

// The free bookings (entries of kind 'booking' and their reversals of kind 'reversal'): what the
// user entered, beside the journal entry that books it. A booking is reversed at most once.
inline constexpr std::string_view CREATE_BOOKINGS = R"sql(
CREATE TABLE IF NOT EXISTS bookings (
    id TEXT PRIMARY KEY,
    booking_number INTEGER NOT NULL UNIQUE CHECK (booking_number > 0),
    booking_kind TEXT NOT NULL CHECK (booking_kind IN ('booking', 'reversal')),
    journal_entry_id TEXT NOT NULL UNIQUE REFERENCES journal_entries(id),
    booking_date TEXT NOT NULL,
    debit_account_code TEXT NOT NULL REFERENCES accounts(code),
    credit_account_code TEXT NOT NULL REFERENCES accounts(code),
    amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
    tax_rate INTEGER NOT NULL,
    tax_cents INTEGER NOT NULL CHECK (tax_cents >= 0),
    description TEXT NOT NULL,
    reference TEXT NOT NULL,
    document_id TEXT NULL REFERENCES invoice_documents(id),
    reverses_booking_id TEXT NULL UNIQUE REFERENCES bookings(id),
    created_by_user_id TEXT NULL REFERENCES users(id),
    created_at TEXT NOT NULL,
    CHECK ((booking_kind = 'reversal') = (reverses_booking_id IS NOT NULL))
))sql";

inline constexpr std::array BOOKING_INDEXES = {
    std::string_view{
        "CREATE INDEX IF NOT EXISTS idx_bookings_date ON bookings(booking_date, booking_number)"},
    std::string_view{
        "CREATE INDEX IF NOT EXISTS idx_bookings_document ON bookings(document_id)"},
};

// The year is the key, so a year can be closed once. The row itself is the lock that
// assert_period_open looks for: inserting it closes the year, and deleting it would open the year
// again. Years before 2000 cannot be closed.
inline constexpr std::string_view CREATE_ANNUAL_CLOSINGS = R"sql(
CREATE TABLE IF NOT EXISTS annual_closings (
    fiscal_year INTEGER PRIMARY KEY CHECK (fiscal_year >= 2000),
    status TEXT NOT NULL DEFAULT 'finalized' CHECK (status = 'finalized'),
    snapshot_json TEXT NOT NULL,
    snapshot_sha256 TEXT NOT NULL,
    finalized_by_user_id TEXT NULL REFERENCES users(id),
    finalized_at TEXT NOT NULL
))sql";

// ---------------------------------------------------------------- users and sessions

inline constexpr std::string_view CREATE_USERS = R"sql(
CREATE TABLE IF NOT EXISTS users (
    id TEXT PRIMARY KEY,
    username TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    password_salt TEXT NOT NULL,
    first_name TEXT NOT NULL,
    last_name TEXT NOT NULL,
    address TEXT NOT NULL,
    street TEXT NOT NULL DEFAULT '',
    house_number TEXT NOT NULL DEFAULT '',
    postal_code TEXT NOT NULL DEFAULT '',
    city TEXT NOT NULL DEFAULT '',
    company_name TEXT NOT NULL,
    vat_id TEXT NOT NULL DEFAULT '',
    logo_filename TEXT NOT NULL DEFAULT '',
    logo_mime_type TEXT NOT NULL DEFAULT '',
    logo_content BLOB NULL,
    small_business INTEGER NOT NULL DEFAULT 0 CHECK (small_business IN (0, 1)),
    role TEXT NOT NULL DEFAULT 'user',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))sql";

// Deleting a user removes the user's sessions, but only on a connection with foreign keys switched
// on, as connect() does. The table does nothing with expires_at by itself: an expired row stays
// until something deletes it, so a reader has to compare the time.
inline constexpr std::string_view CREATE_AUTH_SESSIONS = R"sql(
CREATE TABLE IF NOT EXISTS auth_sessions (
    token_hash TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at TEXT NOT NULL,
    expires_at TEXT NOT NULL
))sql";

// The sessions by their expiry: the lookup of every request asks whether any session has
// expired, and the clean-up removes exactly those.
inline constexpr std::string_view SESSION_EXPIRY_INDEX_NAME = "idx_auth_sessions_expires";
inline constexpr std::string_view CREATE_SESSION_EXPIRY_INDEX =
    "CREATE INDEX IF NOT EXISTS idx_auth_sessions_expires ON auth_sessions(expires_at)";

// ---------------------------------------------------------------- offers

inline constexpr std::string_view CREATE_OFFERS = R"sql(
CREATE TABLE IF NOT EXISTS offers (
    id TEXT PRIMARY KEY,
    offer_number TEXT NOT NULL UNIQUE,
    offer_date TEXT NOT NULL,
    valid_until TEXT NOT NULL,
    customer_id TEXT NOT NULL REFERENCES partners(id),
    project_id TEXT NULL REFERENCES projects(id),
    subject TEXT NOT NULL,
    offer_text TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL,
    net_cents INTEGER NOT NULL CHECK (net_cents > 0),
    tax_rate INTEGER NOT NULL,
    tax_cents INTEGER NOT NULL CHECK (tax_cents >= 0),
    gross_cents INTEGER NOT NULL CHECK (gross_cents > 0),
    small_business INTEGER NOT NULL DEFAULT 0 CHECK (small_business IN (0, 1)),
    pdf_filename TEXT NOT NULL,
    pdf_content BLOB NOT NULL,
    pdf_sha256 TEXT NOT NULL,
    created_by_user_id TEXT NULL REFERENCES users(id),
    created_at TEXT NOT NULL
))sql";

// Quantities are counted in thousandths of the unit, so 2.5 m is stored as 2500. The line total is
// a stored value that the table does not compare with quantity and price. Units must match the
// list exactly, including the dot in 'lfm.'. Since IF NOT EXISTS leaves an existing table alone, a
// unit added here reaches only newly created tables. Items go away with their offer.
inline constexpr std::string_view CREATE_OFFER_ITEMS = R"sql(
CREATE TABLE IF NOT EXISTS offer_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    offer_id TEXT NOT NULL REFERENCES offers(id) ON DELETE CASCADE,
    position_number INTEGER NOT NULL CHECK (position_number > 0),
    description TEXT NOT NULL,
    details TEXT NOT NULL DEFAULT '',
    quantity_millis INTEGER NOT NULL CHECK (quantity_millis > 0),
    unit TEXT NOT NULL CHECK (unit IN ('Stck', 'm²', 'm', 'lfm.')),
    unit_price_cents INTEGER NOT NULL CHECK (unit_price_cents > 0),
    line_total_cents INTEGER NOT NULL CHECK (line_total_cents > 0),
    UNIQUE (offer_id, position_number)
))sql";

// ---------------------------------------------------------------- documents

inline constexpr std::string_view CREATE_INVOICE_DOCUMENTS = R"sql(
CREATE TABLE IF NOT EXISTS invoice_documents (
    id TEXT PRIMARY KEY,
    invoice_id TEXT NULL UNIQUE REFERENCES invoices(id),
    filename TEXT NOT NULL,
    mime_type TEXT NOT NULL,
    content BLOB NOT NULL,
    size_bytes INTEGER NOT NULL CHECK (size_bytes > 0),
    sha256 TEXT NOT NULL,
    extracted_text TEXT NOT NULL DEFAULT '',
    extraction_status TEXT NOT NULL,
    created_at TEXT NOT NULL
))sql";

// The e-invoice an invoice document carries (the XML embedded in an uploaded PDF, or the XML
// uploaded as an e-invoice), kept unchanged; removed with its document. Not part of the numbered
// upgrade chain: the start-up creates it when missing, like the base tables.
inline constexpr std::string_view CREATE_E_INVOICES = R"sql(
CREATE TABLE IF NOT EXISTS e_invoices (
    document_id TEXT PRIMARY KEY REFERENCES invoice_documents(id) ON DELETE CASCADE,
    syntax TEXT NOT NULL CHECK (syntax IN ('cii', 'zugferd1', 'ubl')),
    filename TEXT NOT NULL,
    content BLOB NOT NULL,
    size_bytes INTEGER NOT NULL CHECK (size_bytes > 0),
    sha256 TEXT NOT NULL,
    created_at TEXT NOT NULL
))sql";

// The owner's access settings: one row at most; without it self-registration is closed. Not part
// of the numbered upgrade chain: the start-up creates it when missing, like the base tables, and
// it holds nothing an older file could have.
inline constexpr std::string_view CREATE_ACCESS_SETTINGS = R"sql(
CREATE TABLE IF NOT EXISTS access_settings (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    registration_open INTEGER NOT NULL DEFAULT 0 CHECK (registration_open IN (0, 1)),
    updated_at TEXT NOT NULL
))sql";

// The original amount may be NULL when it is not known: a CHECK refuses a row only when it is
// false, and a comparison with NULL is not. The other contract details use empty text for "not
// given". The file itself is required and cannot be empty.
inline constexpr std::string_view CREATE_LOAN_DOCUMENTS = R"sql(
CREATE TABLE IF NOT EXISTS loan_documents (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    lender TEXT NOT NULL DEFAULT '',
    contract_number TEXT NOT NULL DEFAULT '',
    contract_date TEXT NOT NULL DEFAULT '',
    original_amount_cents INTEGER NULL CHECK (original_amount_cents > 0),
    filename TEXT NOT NULL,
    mime_type TEXT NOT NULL,
    content BLOB NOT NULL,
    size_bytes INTEGER NOT NULL CHECK (size_bytes > 0),
    sha256 TEXT NOT NULL,
    created_by_user_id TEXT NULL REFERENCES users(id),
    created_at TEXT NOT NULL
))sql";

// ---------------------------------------------------------------- personnel

// The directory as first created; the payroll numbers and the hourly wage are added by later
// steps, so they stand at the end of the table in every database.
inline constexpr std::string_view CREATE_EMPLOYEES = R"sql(
CREATE TABLE IF NOT EXISTS employees (
    id TEXT PRIMARY KEY,
    employee_number TEXT NOT NULL UNIQUE,
    first_name TEXT NOT NULL,
    last_name TEXT NOT NULL,
    email TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    position TEXT NOT NULL,
    health_insurance TEXT NOT NULL DEFAULT '',
    marital_status TEXT NOT NULL DEFAULT '',
    employment_type TEXT NOT NULL
        CHECK (employment_type IN ('full_time', 'part_time', 'mini_job', 'apprentice', 'contractor')),
    start_date TEXT NOT NULL,
    active INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
    contract_filename TEXT NOT NULL DEFAULT '',
    contract_mime_type TEXT NOT NULL DEFAULT '',
    contract_content BLOB NULL,
    contract_size_bytes INTEGER NULL CHECK (contract_size_bytes > 0),
    contract_sha256 TEXT NOT NULL DEFAULT '',
    created_by_user_id TEXT NULL REFERENCES users(id),
    created_at TEXT NOT NULL
))sql";

// The duration is stored beside the start, end and break, and the table does not compare them, so
// whoever writes a row has to keep the four in agreement. The customer and the project are
// likewise checked separately: the foreign keys do not prove that the project belongs to that
// customer.
inline constexpr std::string_view CREATE_TIME_ENTRIES = R"sql(
CREATE TABLE IF NOT EXISTS time_entries (
    id TEXT PRIMARY KEY,
    work_date TEXT NOT NULL,
    employee_id TEXT NOT NULL REFERENCES employees(id),
    partner_id TEXT NOT NULL REFERENCES partners(id),
    project_id TEXT NOT NULL REFERENCES projects(id),
    start_time TEXT NOT NULL,
    end_time TEXT NOT NULL,
    break_minutes INTEGER NOT NULL DEFAULT 0 CHECK (break_minutes >= 0),
    duration_minutes INTEGER NOT NULL CHECK (duration_minutes > 0),
    description TEXT NOT NULL DEFAULT '',
    created_by_user_id TEXT NULL REFERENCES users(id),
    created_at TEXT NOT NULL
))sql";

// ---------------------------------------------------------------- fixed assets

// The register as first created; the depreciation and low-value-asset columns follow by steps.
inline constexpr std::string_view CREATE_ACQUISITIONS = R"sql(
CREATE TABLE IF NOT EXISTS acquisitions (
    id TEXT PRIMARY KEY,
    description TEXT NOT NULL,
    acquisition_date TEXT NOT NULL,
    acquisition_costs_cents INTEGER NOT NULL CHECK (acquisition_costs_cents > 0),
    ancillary_costs_cents INTEGER NOT NULL DEFAULT 0 CHECK (ancillary_costs_cents >= 0),
    depreciation_notes TEXT NOT NULL DEFAULT '',
    created_by_user_id TEXT NULL REFERENCES users(id),
    created_at TEXT NOT NULL
))sql";

// A catalogue of asset kinds with their useful lives. The acquisitions table has its own columns
// for key, name, life, reference and source and no foreign key to this one, so a later change here
// does not alter acquisitions already recorded.
inline constexpr std::string_view CREATE_AFA_ASSETS = R"sql(
CREATE TABLE IF NOT EXISTS afa_assets (
    asset_key TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    useful_life_years INTEGER NOT NULL CHECK (useful_life_years > 0),
    reference TEXT NOT NULL,
    aliases TEXT NOT NULL DEFAULT '',
    movable INTEGER NOT NULL DEFAULT 1 CHECK (movable IN (0, 1)),
    source_name TEXT NOT NULL,
    source_url TEXT NOT NULL
))sql";

inline constexpr std::string_view UPSERT_AFA_ASSET = R"sql(
INSERT INTO afa_assets
    (asset_key, name, useful_life_years, reference, aliases, movable, source_name, source_url)
VALUES (?, ?, ?, ?, ?, ?, ?, ?)
ON CONFLICT (asset_key) DO UPDATE SET
    name = excluded.name,
    useful_life_years = excluded.useful_life_years,
    reference = excluded.reference,
    aliases = excluded.aliases,
    movable = excluded.movable,
    source_name = excluded.source_name,
    source_url = excluded.source_url
-- An entry that is already as it must be is not rewritten.
WHERE name IS NOT excluded.name OR useful_life_years IS NOT excluded.useful_life_years
    OR reference IS NOT excluded.reference OR aliases IS NOT excluded.aliases
    OR movable IS NOT excluded.movable OR source_name IS NOT excluded.source_name
    OR source_url IS NOT excluded.source_url)sql";

// At most one pool exists per fiscal year. The CHECKs turn life and rate into constants: 2000
// basis points are 20 % a year, which over 5 years makes 100 %. Another life or rate would need a
// changed table, not just another value.
inline constexpr std::string_view CREATE_GWG_POOLS = R"sql(
CREATE TABLE IF NOT EXISTS gwg_pools (
    id TEXT PRIMARY KEY,
    fiscal_year INTEGER NOT NULL UNIQUE CHECK (fiscal_year >= 2000),
    useful_life_years INTEGER NOT NULL DEFAULT 5 CHECK (useful_life_years = 5),
    depreciation_rate_basis_points INTEGER NOT NULL DEFAULT 2000
        CHECK (depreciation_rate_basis_points = 2000),
    source_url TEXT NOT NULL,
    created_by_user_id TEXT NULL REFERENCES users(id),
    created_at TEXT NOT NULL
))sql";

// The bounds apply to acquisition and ancillary costs together, in cents: above 250.00 and up to
// 1000.00. So 24000 plus 1000 is refused, 24000 plus 1001 is accepted, 100000 is still accepted
// and 100001 is not. An unconfirmed item cannot be stored at all. The table does not compare the
// acquisition date with the pool's fiscal year; that rule is left to the writer. Items go away
// with their pool.
inline constexpr std::string_view CREATE_GWG_POOL_ITEMS = R"sql(
CREATE TABLE IF NOT EXISTS gwg_pool_items (
    id TEXT PRIMARY KEY,
    pool_id TEXT NOT NULL REFERENCES gwg_pools(id) ON DELETE CASCADE,
    description TEXT NOT NULL,
    acquisition_date TEXT NOT NULL,
    acquisition_costs_cents INTEGER NOT NULL CHECK (acquisition_costs_cents > 0),
    ancillary_costs_cents INTEGER NOT NULL DEFAULT 0 CHECK (ancillary_costs_cents >= 0),
    eligibility_confirmed INTEGER NOT NULL DEFAULT 1 CHECK (eligibility_confirmed = 1),
    created_at TEXT NOT NULL,
    CHECK (acquisition_costs_cents + ancillary_costs_cents > 25000),
    CHECK (acquisition_costs_cents + ancillary_costs_cents <= 100000)
))sql";

// ---------------------------------------------------------------- columns added by steps

inline constexpr std::array INVOICE_PARTNER_COLUMNS = {
    ColumnAddition{"partner_id",
                   "ALTER TABLE invoices ADD COLUMN partner_id TEXT NULL REFERENCES partners(id)"},
    ColumnAddition{"project_id",
                   "ALTER TABLE invoices ADD COLUMN project_id TEXT NULL REFERENCES projects(id)"},
};

// Invoices from before this step keep NULL, so readers have to allow for an invoice without a
// known creator.
inline constexpr std::array INVOICE_CREATOR_COLUMNS = {
    ColumnAddition{
        "created_by_user_id",
        "ALTER TABLE invoices ADD COLUMN created_by_user_id TEXT NULL REFERENCES users(id)"},
};

// An upgraded table has this column at its end, whereas CREATE_JOURNAL_ENTRIES puts it before
// created_at. Inserts and reads therefore have to name their columns and not count on positions.
inline constexpr std::array JOURNAL_CREATOR_COLUMNS = {
    ColumnAddition{
        "created_by_user_id",
        "ALTER TABLE journal_entries ADD COLUMN created_by_user_id TEXT NULL REFERENCES users(id)"},
};

// Older invoices read as having an empty description and no PDF. The PDF columns use NULL for
// "none", so a missing PDF differs from an empty one.
inline constexpr std::array INVOICE_DOCUMENT_COLUMNS = {
    ColumnAddition{"description",
                   "ALTER TABLE invoices ADD COLUMN description TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"generated_pdf_filename",
                   "ALTER TABLE invoices ADD COLUMN generated_pdf_filename TEXT NULL"},
    ColumnAddition{"generated_pdf_content",
                   "ALTER TABLE invoices ADD COLUMN generated_pdf_content BLOB NULL"},
};

// The parts of the address stand beside the older `address` column, which remains required. The
// ALTER statements do not split existing addresses: users from before this step have empty parts
// until something fills them.
inline constexpr std::array USER_ADDRESS_COLUMNS = {
    ColumnAddition{"street", "ALTER TABLE users ADD COLUMN street TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"house_number",
                   "ALTER TABLE users ADD COLUMN house_number TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"postal_code",
                   "ALTER TABLE users ADD COLUMN postal_code TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"city", "ALTER TABLE users ADD COLUMN city TEXT NOT NULL DEFAULT ''"},
};

// Applies to offer_items tables created without this column; CREATE_OFFER_ITEMS already includes
// it, so a new database skips the ALTER.
inline constexpr std::array OFFER_ITEM_DETAIL_COLUMNS = {
    ColumnAddition{"details",
                   "ALTER TABLE offer_items ADD COLUMN details TEXT NOT NULL DEFAULT ''"},
};

// A user without a logo has empty text for file name and type but NULL for the content, so the
// content is the column to test for presence.
inline constexpr std::array USER_LOGO_COLUMNS = {
    ColumnAddition{"logo_filename",
                   "ALTER TABLE users ADD COLUMN logo_filename TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"logo_mime_type",
                   "ALTER TABLE users ADD COLUMN logo_mime_type TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"logo_content", "ALTER TABLE users ADD COLUMN logo_content BLOB NULL"},
};

// Offers from before this step read as having an empty text, the same as a new offer stored
// without one.
inline constexpr std::array OFFER_TEXT_COLUMNS = {
    ColumnAddition{"offer_text",
                   "ALTER TABLE offers ADD COLUMN offer_text TEXT NOT NULL DEFAULT ''"},
};

// These columns also stand in CREATE_EMPLOYEES, so a change to one definition has to be made in
// both, or new and upgraded files drift apart. Existing employees get a NULL contract size, which
// the CHECK lets through, together with empty contract texts and no content.
inline constexpr std::array EMPLOYEE_DETAIL_COLUMNS = {
    ColumnAddition{"health_insurance",
                   "ALTER TABLE employees ADD COLUMN health_insurance TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"marital_status",
                   "ALTER TABLE employees ADD COLUMN marital_status TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"contract_filename",
                   "ALTER TABLE employees ADD COLUMN contract_filename TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"contract_mime_type",
                   "ALTER TABLE employees ADD COLUMN contract_mime_type TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"contract_content",
                   "ALTER TABLE employees ADD COLUMN contract_content BLOB NULL"},
    ColumnAddition{"contract_size_bytes",
                   "ALTER TABLE employees ADD COLUMN contract_size_bytes INTEGER NULL "
                   "CHECK (contract_size_bytes > 0)"},
    ColumnAddition{"contract_sha256",
                   "ALTER TABLE employees ADD COLUMN contract_sha256 TEXT NOT NULL DEFAULT ''"},
};

// CREATE_EMPLOYEES lacks both columns, so a new database gets them through these statements too.
// SQLite cannot add a column with a UNIQUE constraint; uniqueness comes from
// EMPLOYEE_PAYROLL_NUMBER_INDEXES instead.
inline constexpr std::array EMPLOYEE_PAYROLL_NUMBER_COLUMNS = {
    ColumnAddition{"worker_number",
                   "ALTER TABLE employees ADD COLUMN worker_number TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{
        "social_security_number",
        "ALTER TABLE employees ADD COLUMN social_security_number TEXT NOT NULL DEFAULT ''"},
};

// Whole cents, so 23.50 an hour is 2350. Existing employees get 0, which cannot be told apart from
// a wage that was entered as zero.
inline constexpr std::array EMPLOYEE_HOURLY_WAGE_COLUMNS = {
    ColumnAddition{"hourly_wage_cents",
                   "ALTER TABLE employees ADD COLUMN hourly_wage_cents INTEGER NOT NULL DEFAULT 0 "
                   "CHECK (hourly_wage_cents >= 0)"},
};

// Existing acquisitions come out with depreciation off and the method 'linear', which says nothing
// about them while the flag is 0. Life and rate are NULL until set; the rate is in basis points,
// so 2500 means 25 %. The asset key is plain text without a foreign key, which is why it can be
// empty for an acquisition with no catalogue entry.
inline constexpr std::array ACQUISITION_DEPRECIATION_COLUMNS = {
    ColumnAddition{"depreciation_enabled",
                   "ALTER TABLE acquisitions ADD COLUMN depreciation_enabled INTEGER NOT NULL "
                   "DEFAULT 0 CHECK (depreciation_enabled IN (0, 1))"},
    ColumnAddition{"depreciation_method",
                   "ALTER TABLE acquisitions ADD COLUMN depreciation_method TEXT NOT NULL "
                   "DEFAULT 'linear' CHECK (depreciation_method IN ('linear', 'degressive'))"},
    ColumnAddition{"afa_asset_key",
                   "ALTER TABLE acquisitions ADD COLUMN afa_asset_key TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"afa_asset_name",
                   "ALTER TABLE acquisitions ADD COLUMN afa_asset_name TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"afa_useful_life_years",
                   "ALTER TABLE acquisitions ADD COLUMN afa_useful_life_years INTEGER NULL "
                   "CHECK (afa_useful_life_years > 0)"},
    ColumnAddition{"afa_reference",
                   "ALTER TABLE acquisitions ADD COLUMN afa_reference TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"afa_source_url",
                   "ALTER TABLE acquisitions ADD COLUMN afa_source_url TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{
        "depreciation_rate_basis_points",
        "ALTER TABLE acquisitions ADD COLUMN depreciation_rate_basis_points INTEGER NULL "
        "CHECK (depreciation_rate_basis_points > 0)"},
};

// Both flags start at 0 for existing rows, and row_to_dict returns them as booleans. The limit is
// kept per acquisition and stays NULL where none was recorded. No CHECK ties the limit to the
// flags or to the costs.
inline constexpr std::array ACQUISITION_GWG_COLUMNS = {
    ColumnAddition{"gwg_immediate",
                   "ALTER TABLE acquisitions ADD COLUMN gwg_immediate INTEGER NOT NULL DEFAULT 0 "
                   "CHECK (gwg_immediate IN (0, 1))"},
    ColumnAddition{"gwg_eligibility_confirmed",
                   "ALTER TABLE acquisitions ADD COLUMN gwg_eligibility_confirmed INTEGER NOT NULL "
                   "DEFAULT 0 CHECK (gwg_eligibility_confirmed IN (0, 1))"},
    ColumnAddition{"gwg_limit_cents",
                   "ALTER TABLE acquisitions ADD COLUMN gwg_limit_cents INTEGER NULL "
                   "CHECK (gwg_limit_cents > 0)"},
};

// Users from before this step all become 'user'; the statement raises nobody to another role. The
// column has no CHECK, so the database accepts any text as a role.
inline constexpr std::array USER_ROLE_COLUMNS = {
    ColumnAddition{"role", "ALTER TABLE users ADD COLUMN role TEXT NOT NULL DEFAULT 'user'"},
};

// ---------------------------------------------------------------- invoice model step

// The company profile members that invoices print and e-invoices carry.
inline constexpr std::array INVOICE_MODEL_USER_COLUMNS = {
    ColumnAddition{"tax_number", "ALTER TABLE users ADD COLUMN tax_number TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"country_code",
                   "ALTER TABLE users ADD COLUMN country_code TEXT NOT NULL DEFAULT 'DE'"},
    ColumnAddition{"email", "ALTER TABLE users ADD COLUMN email TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"phone", "ALTER TABLE users ADD COLUMN phone TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"iban", "ALTER TABLE users ADD COLUMN iban TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"bic", "ALTER TABLE users ADD COLUMN bic TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"bank_name", "ALTER TABLE users ADD COLUMN bank_name TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"payment_terms_days",
                   "ALTER TABLE users ADD COLUMN payment_terms_days INTEGER NOT NULL DEFAULT 14"},
    ColumnAddition{"register_court",
                   "ALTER TABLE users ADD COLUMN register_court TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"register_number",
                   "ALTER TABLE users ADD COLUMN register_number TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"managing_directors",
                   "ALTER TABLE users ADD COLUMN managing_directors TEXT NOT NULL DEFAULT ''"},
};

// The structured address, tax ids, bank data and invoicing defaults of a partner.
inline constexpr std::array INVOICE_MODEL_PARTNER_COLUMNS = {
    ColumnAddition{"street", "ALTER TABLE partners ADD COLUMN street TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"house_number",
                   "ALTER TABLE partners ADD COLUMN house_number TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"postal_code",
                   "ALTER TABLE partners ADD COLUMN postal_code TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"city", "ALTER TABLE partners ADD COLUMN city TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"country_code",
                   "ALTER TABLE partners ADD COLUMN country_code TEXT NOT NULL DEFAULT 'DE'"},
    ColumnAddition{"vat_id", "ALTER TABLE partners ADD COLUMN vat_id TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"tax_number",
                   "ALTER TABLE partners ADD COLUMN tax_number TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"iban", "ALTER TABLE partners ADD COLUMN iban TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"bic", "ALTER TABLE partners ADD COLUMN bic TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"buyer_reference",
                   "ALTER TABLE partners ADD COLUMN buyer_reference TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"payment_terms_days",
                   "ALTER TABLE partners ADD COLUMN payment_terms_days INTEGER NULL"},
};

// How the business determines its profit: by balance sheet (the default of every older file) or
// by the cash-basis statement (Einnahmen-Überschuss-Rechnung).
inline constexpr std::array USER_PROFIT_METHOD_COLUMNS = {
    ColumnAddition{"profit_method",
                   "ALTER TABLE users ADD COLUMN profit_method TEXT NOT NULL DEFAULT "
                   "'balance_sheet'"},
};

// The invoice's kind, tax case, dates, terms and the recipient as it was written.
inline constexpr std::array INVOICE_MODEL_INVOICE_COLUMNS = {
    ColumnAddition{"document_kind",
                   "ALTER TABLE invoices ADD COLUMN document_kind TEXT NOT NULL DEFAULT 'invoice' "
                   "CHECK (document_kind IN ('invoice', 'credit_note'))"},
    ColumnAddition{"corrects_invoice_id",
                   "ALTER TABLE invoices ADD COLUMN corrects_invoice_id TEXT NULL "
                   "REFERENCES invoices(id)"},
    ColumnAddition{"tax_treatment",
                   "ALTER TABLE invoices ADD COLUMN tax_treatment TEXT NOT NULL DEFAULT 'standard'"},
    ColumnAddition{"exemption_reason",
                   "ALTER TABLE invoices ADD COLUMN exemption_reason TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"delivery_date", "ALTER TABLE invoices ADD COLUMN delivery_date TEXT NULL"},
    ColumnAddition{"service_period_start",
                   "ALTER TABLE invoices ADD COLUMN service_period_start TEXT NULL"},
    ColumnAddition{"service_period_end",
                   "ALTER TABLE invoices ADD COLUMN service_period_end TEXT NULL"},
    ColumnAddition{"due_date", "ALTER TABLE invoices ADD COLUMN due_date TEXT NULL"},
    ColumnAddition{"payment_terms_days",
                   "ALTER TABLE invoices ADD COLUMN payment_terms_days INTEGER NULL"},
    ColumnAddition{"cash_discount_percent",
                   "ALTER TABLE invoices ADD COLUMN cash_discount_percent TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"cash_discount_days",
                   "ALTER TABLE invoices ADD COLUMN cash_discount_days INTEGER NULL"},
    ColumnAddition{"buyer_reference",
                   "ALTER TABLE invoices ADD COLUMN buyer_reference TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"notes", "ALTER TABLE invoices ADD COLUMN notes TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"recipient_address",
                   "ALTER TABLE invoices ADD COLUMN recipient_address TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"buyer_vat_id",
                   "ALTER TABLE invoices ADD COLUMN buyer_vat_id TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"buyer_tax_number",
                   "ALTER TABLE invoices ADD COLUMN buyer_tax_number TEXT NOT NULL DEFAULT ''"},
};

// The e-invoice a user offers first for outgoing invoices: "none", "xrechnung" or "zugferd".
inline constexpr std::array E_INVOICE_DEFAULT_USER_COLUMNS = {
    ColumnAddition{"e_invoice_default",
                   "ALTER TABLE users ADD COLUMN e_invoice_default TEXT NOT NULL DEFAULT 'none' "
                   "CHECK (e_invoice_default IN ('none', 'xrechnung', 'zugferd'))"},
};

// The invoice an offer became.
inline constexpr std::array INVOICE_MODEL_OFFER_COLUMNS = {
    ColumnAddition{"invoice_id",
                   "ALTER TABLE offers ADD COLUMN invoice_id TEXT NULL REFERENCES invoices(id)"},
};

// The positions of an invoice: quantity and unit price as exact decimal text and in
// ten-thousandths, the line net in cents.
inline constexpr std::string_view CREATE_INVOICE_ITEMS = R"sql(
CREATE TABLE IF NOT EXISTS invoice_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_id TEXT NOT NULL REFERENCES invoices(id),
    position_number INTEGER NOT NULL CHECK (position_number > 0),
    description TEXT NOT NULL,
    quantity TEXT NOT NULL,
    unit TEXT NOT NULL,
    unit_price TEXT NOT NULL,
    tax_rate INTEGER NOT NULL,
    counter_account_code TEXT NOT NULL REFERENCES accounts(code),
    net_cents INTEGER NOT NULL CHECK (net_cents > 0),
    corrects_position_number INTEGER NULL,
    UNIQUE (invoice_id, position_number)
))sql";

// The net and tax of an invoice per rate and tax category.
inline constexpr std::string_view CREATE_INVOICE_TAX_BREAKDOWN = R"sql(
CREATE TABLE IF NOT EXISTS invoice_tax_breakdown (
    invoice_id TEXT NOT NULL REFERENCES invoices(id),
    tax_rate INTEGER NOT NULL,
    tax_category TEXT NOT NULL,
    net_cents INTEGER NOT NULL CHECK (net_cents > 0),
    tax_cents INTEGER NOT NULL CHECK (tax_cents >= 0),
    PRIMARY KEY (invoice_id, tax_rate, tax_category)
))sql";

// Invoices of older files get their one position and their one breakdown row, as printed.
inline constexpr std::string_view ADD_MISSING_INVOICE_ITEMS = R"sql(
INSERT INTO invoice_items
    (invoice_id, position_number, description, quantity, unit, unit_price, tax_rate,
     counter_account_code, net_cents)
SELECT id, 1, description, '1', 'C62', printf('%d.%02d', net_cents / 100, net_cents % 100),
       tax_rate, counter_account_code, net_cents
FROM invoices
WHERE NOT EXISTS (SELECT 1 FROM invoice_items WHERE invoice_items.invoice_id = invoices.id)
ORDER BY created_at, id)sql";

inline constexpr std::string_view ADD_MISSING_INVOICE_BREAKDOWN = R"sql(
INSERT INTO invoice_tax_breakdown (invoice_id, tax_rate, tax_category, net_cents, tax_cents)
SELECT id, tax_rate, CASE WHEN tax_cents > 0 THEN 'S' WHEN tax_rate = 0 THEN 'Z' ELSE 'S' END,
       net_cents, tax_cents
FROM invoices
WHERE NOT EXISTS (SELECT 1 FROM invoice_tax_breakdown b WHERE b.invoice_id = invoices.id))sql";

// The positions are found by the unique key (invoice_id, position_number), which leads with the
// invoice; credit notes by the invoice they correct.
inline constexpr std::array INVOICE_MODEL_INDEXES = {
    std::string_view{
        "CREATE INDEX IF NOT EXISTS idx_invoices_corrects ON invoices(corrects_invoice_id)"},
};

// The second fiscal year: the legal form of the company profile (where earlier results are
// carried), the asset account of an acquisition with the incoming invoice that bought it, and the
// depreciation bookings of a year: one that is not reversed per source and year (a reversed one
// stays with the reversal that took it back, and the year's depreciation may be booked again).
inline constexpr std::array USER_LEGAL_FORM_COLUMNS = {
    ColumnAddition{"legal_form",
                   "ALTER TABLE users ADD COLUMN legal_form TEXT NOT NULL "
                   "DEFAULT 'sole_proprietorship' "
                   "CHECK (legal_form IN ('sole_proprietorship', 'partnership', 'corporation'))"},
};

inline constexpr std::array ACQUISITION_ACCOUNT_COLUMNS = {
    ColumnAddition{"asset_account_code",
                   "ALTER TABLE acquisitions ADD COLUMN asset_account_code TEXT NOT NULL "
                   "DEFAULT ''"},
    ColumnAddition{"invoice_id",
                   "ALTER TABLE acquisitions ADD COLUMN invoice_id TEXT NULL "
                   "REFERENCES invoices(id)"},
};

// Acquisitions registered before they had an account: immediate write-offs on 0480, every
// other one on 0500.
inline constexpr std::string_view FILL_ACQUISITION_ACCOUNTS = R"sql(
UPDATE acquisitions SET asset_account_code = CASE WHEN gwg_immediate = 1 THEN '0480' ELSE '0500' END
WHERE asset_account_code = '')sql";

inline constexpr std::string_view CREATE_DEPRECIATION_BOOKINGS = R"sql(
CREATE TABLE IF NOT EXISTS depreciation_bookings (
    id TEXT PRIMARY KEY,
    fiscal_year INTEGER NOT NULL CHECK (fiscal_year >= 2000),
    source TEXT NOT NULL CHECK (source IN ('acquisition', 'gwg_pool')),
    source_id TEXT NOT NULL,
    booking_id TEXT NOT NULL UNIQUE REFERENCES bookings(id),
    amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
    created_at TEXT NOT NULL,
    reversed_by_booking_id TEXT NULL UNIQUE REFERENCES bookings(id)
))sql";

inline constexpr std::string_view INDEX_DEPRECIATION_BOOKINGS_OPEN = R"sql(
CREATE UNIQUE INDEX IF NOT EXISTS idx_depreciation_bookings_open
ON depreciation_bookings(source, source_id, fiscal_year) WHERE reversed_by_booking_id IS NULL)sql";

// ---------------------------------------------------------------- tax settings step

// The tax members of the company profile: VAT return interval, permanent extension, Soll or Ist,
// and the DATEV consultant and client numbers.
inline constexpr std::array TAX_SETTINGS_USER_COLUMNS = {
    ColumnAddition{"vat_return_period",
                   "ALTER TABLE users ADD COLUMN vat_return_period TEXT NOT NULL DEFAULT 'monthly' "
                   "CHECK (vat_return_period IN ('monthly', 'quarterly'))"},
    ColumnAddition{"vat_permanent_extension",
                   "ALTER TABLE users ADD COLUMN vat_permanent_extension INTEGER NOT NULL "
                   "DEFAULT 0 CHECK (vat_permanent_extension IN (0, 1))"},
    ColumnAddition{"vat_basis",
                   "ALTER TABLE users ADD COLUMN vat_basis TEXT NOT NULL DEFAULT 'accrual' "
                   "CHECK (vat_basis IN ('accrual', 'cash'))"},
    ColumnAddition{"datev_consultant_number",
                   "ALTER TABLE users ADD COLUMN datev_consultant_number INTEGER NULL"},
    ColumnAddition{"datev_client_number",
                   "ALTER TABLE users ADD COLUMN datev_client_number INTEGER NULL"},
};

// ---------------------------------------------------------------- indexes created by steps

inline constexpr std::array PARTNER_PROJECT_INDEXES = {
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_invoices_partner ON invoices(partner_id)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_invoices_project ON invoices(project_id)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_projects_partner ON projects(partner_id)"},
};

// Documents not yet tied to an invoice hold NULL here. Several may do so, because UNIQUE treats
// NULLs as different from each other.
inline constexpr std::array INVOICE_DOCUMENT_INDEXES = {
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_invoice_documents_invoice ON "
                     "invoice_documents(invoice_id)"},
};

// The first two need the creator columns, so they can run only after INVOICE_CREATOR_COLUMNS and
// JOURNAL_CREATOR_COLUMNS have been applied; before that they fail on an unknown column. The third
// also helps when a user is deleted, as SQLite then has to find the sessions to remove.
inline constexpr std::array USER_PROFILE_INDEXES = {
    std::string_view{
        "CREATE INDEX IF NOT EXISTS idx_invoices_created_by ON invoices(created_by_user_id)"},
    std::string_view{
        "CREATE INDEX IF NOT EXISTS idx_journal_created_by ON journal_entries(created_by_user_id)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_auth_sessions_user ON auth_sessions(user_id)"},
};

// The offer number needs no entry here, since its UNIQUE constraint already brings an index.
inline constexpr std::array OFFER_INDEXES = {
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_offers_date ON offers(offer_date)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_offers_customer ON offers(customer_id)"},
};

// With the position as second column, the items of one offer come out of the index in position
// order without a separate sort.
inline constexpr std::array OFFER_ITEM_INDEXES = {
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_offer_items_offer ON offer_items(offer_id, "
                     "position_number)"},
};

// Serves listing by time of creation and finding the documents of one user.
inline constexpr std::array LOAN_DOCUMENT_INDEXES = {
    std::string_view{
        "CREATE INDEX IF NOT EXISTS idx_loan_documents_created_at ON loan_documents(created_at)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_loan_documents_creator ON "
                     "loan_documents(created_by_user_id)"},
};

// The order of the columns matters: the index helps a sort by last name and then first name, or a
// search by last name, but not a search by first name alone.
inline constexpr std::array EMPLOYEE_INDEXES = {
    std::string_view{
        "CREATE INDEX IF NOT EXISTS idx_employees_name ON employees(last_name, first_name)"},
};

// Only numbers that are filled in have to be unique; any number of employees may have empty text,
// which is the default the columns are added with. Inactive employees are covered too, so their
// numbers stay taken. The columns of EMPLOYEE_PAYROLL_NUMBER_COLUMNS have to exist first.
inline constexpr std::array EMPLOYEE_PAYROLL_NUMBER_INDEXES = {
    std::string_view{"CREATE UNIQUE INDEX IF NOT EXISTS idx_employees_worker_number "
                     "ON employees(worker_number) WHERE worker_number <> ''"},
    std::string_view{"CREATE UNIQUE INDEX IF NOT EXISTS idx_employees_social_security_number "
                     "ON employees(social_security_number) WHERE social_security_number <> ''"},
};

// Covers the day, the employee and the project; a search by customer alone has no index of its own
// here.
inline constexpr std::array TIME_ENTRY_INDEXES = {
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_time_entries_date ON time_entries(work_date)"},
    std::string_view{
        "CREATE INDEX IF NOT EXISTS idx_time_entries_employee ON time_entries(employee_id)"},
    std::string_view{
        "CREATE INDEX IF NOT EXISTS idx_time_entries_project ON time_entries(project_id)"},
};

// Both columns belong to the table as first created, so these indexes do not depend on the
// depreciation or low-value-asset columns.
inline constexpr std::array ACQUISITION_INDEXES = {
    std::string_view{
        "CREATE INDEX IF NOT EXISTS idx_acquisitions_date ON acquisitions(acquisition_date)"},
    std::string_view{
        "CREATE INDEX IF NOT EXISTS idx_acquisitions_creator ON acquisitions(created_by_user_id)"},
};

// Not unique: two catalogue entries may share a name, and only asset_key tells them apart.
inline constexpr std::array AFA_ASSET_INDEXES = {
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_afa_assets_name ON afa_assets(name)"},
};

// The first index also serves the cascade: deleting a pool makes SQLite look for the items with
// that pool_id.
inline constexpr std::array GWG_POOL_INDEXES = {
    std::string_view{
        "CREATE INDEX IF NOT EXISTS idx_gwg_pool_items_pool ON gwg_pool_items(pool_id)"},
    std::string_view{
        "CREATE INDEX IF NOT EXISTS idx_gwg_pool_items_date ON gwg_pool_items(acquisition_date)"},
};

// The lookups that run on every posting and import row, so that their cost does not grow with
// the books. The dated number index holds "DD-MM-YYYY-" and the sequence after it read as
// SQLite reads text as an integer, for the outgoing invoices only; numbering.cpp queries with
// exactly these expressions. The partner index serves the partner names compared with ASCII
// case ignored. The journal line index holds everything the account sums read, so the trial
// balance and the BWA read the lines of an account from the index alone, never from the table.
inline constexpr std::array LOOKUP_INDEXES = {
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_invoices_outgoing_sequence ON invoices("
                     "substr(invoice_number, 1, 11), CAST(substr(invoice_number, 12) AS INTEGER)) "
                     "WHERE invoice_type = 'outgoing'"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_offers_sequence ON offers("
                     "substr(offer_number, 1, 11), CAST(substr(offer_number, 12) AS INTEGER))"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_partners_type_name_nocase ON partners("
                     "partner_type, name COLLATE NOCASE)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_journal_lines_account_amounts ON "
                     "journal_lines(account_code, journal_entry_id, debit_cents, credit_cents)"},
};

// The names of LOOKUP_INDEXES, to find out whether the step still has work.
inline constexpr std::array<std::string_view, 4> LOOKUP_INDEX_NAMES = {
    "idx_invoices_outgoing_sequence", "idx_offers_sequence", "idx_partners_type_name_nocase",
    "idx_journal_lines_account_amounts"};

// ---------------------------------------------------------------- journal chain and guards

// The place of an entry in the hash chain (1, 2, 3, … without gaps) and its SHA-256 over its
// content and the previous entry's hash (booking/journal_chain.h). NULL only in a file whose
// chain has not been built yet.
inline constexpr std::array JOURNAL_CHAIN_COLUMNS = {
    ColumnAddition{"sequence_number",
                   "ALTER TABLE journal_entries ADD COLUMN sequence_number INTEGER NULL"},
    ColumnAddition{"entry_hash", "ALTER TABLE journal_entries ADD COLUMN entry_hash TEXT NULL"},
};

inline constexpr std::string_view INDEX_JOURNAL_SEQUENCE =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_journal_entries_sequence "
    "ON journal_entries(sequence_number)";

// The master-data change log: one row per changed field, never changed or deleted.
inline constexpr std::string_view CREATE_CHANGE_LOG = R"sql(
CREATE TABLE IF NOT EXISTS change_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    changed_at TEXT NOT NULL,
    user_id TEXT NULL,
    username TEXT NOT NULL DEFAULT '',
    entity TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    action TEXT NOT NULL CHECK (action IN ('create', 'update', 'delete')),
    field TEXT NOT NULL,
    old_value TEXT NULL,
    new_value TEXT NULL
))sql";

// The guards of posted data. Journal entries and lines, free bookings, finalized closings, the
// parties of posted invoices and the change log never change and are never deleted; an invoice with its positions and tax
// breakdown is fixed once its journal entry exists (the posting writes them all before the
// entry; the start-up may still give an invoice without a partner its partner); an uploaded
// document is fixed once an invoice or a free booking names it, and only a document that none
// names may be deleted. The chain
// columns of an entry may be filled once, by the chain build of an older file. The column lists
// name the columns these tables have today, so that a later step that adds and fills a new
// column is not stopped by them. Created at every start with IF NOT EXISTS, after every step, so
// that a step that rebuilds one of these tables gets its guards back at once.
inline constexpr std::array POSTING_GUARDS = {
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_journal_entries_update
BEFORE UPDATE OF id, invoice_id, entry_kind, entry_date, reference, description,
    created_by_user_id, created_at ON journal_entries
BEGIN SELECT RAISE(ABORT, 'Gebuchte Journaleinträge können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_journal_entries_chain
BEFORE UPDATE OF sequence_number, entry_hash ON journal_entries
WHEN OLD.sequence_number IS NOT NULL OR OLD.entry_hash IS NOT NULL
BEGIN SELECT RAISE(ABORT, 'Gebuchte Journaleinträge können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_journal_entries_delete
BEFORE DELETE ON journal_entries
BEGIN SELECT RAISE(ABORT, 'Gebuchte Journaleinträge können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_journal_lines_update
BEFORE UPDATE OF id, journal_entry_id, account_code, debit_cents, credit_cents, description
    ON journal_lines
BEGIN SELECT RAISE(ABORT, 'Gebuchte Journalzeilen können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_journal_lines_delete
BEFORE DELETE ON journal_lines
BEGIN SELECT RAISE(ABORT, 'Gebuchte Journalzeilen können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_invoices_update
BEFORE UPDATE OF id, invoice_type, invoice_number, invoice_date, partner_name, project_id,
    counter_account_code, net_cents, tax_rate, tax_cents, gross_cents, description,
    generated_pdf_filename, generated_pdf_content, created_by_user_id, created_at,
    document_kind, corrects_invoice_id, tax_treatment, exemption_reason, delivery_date,
    service_period_start, service_period_end, due_date, payment_terms_days,
    cash_discount_percent, cash_discount_days, buyer_reference, notes, recipient_address,
    buyer_vat_id, buyer_tax_number ON invoices
WHEN EXISTS (SELECT 1 FROM journal_entries WHERE invoice_id = OLD.id)
BEGIN SELECT RAISE(ABORT, 'Gebuchte Rechnungen können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_invoices_partner
BEFORE UPDATE OF partner_id ON invoices
WHEN OLD.partner_id IS NOT NULL AND NEW.partner_id IS NOT OLD.partner_id
    AND EXISTS (SELECT 1 FROM journal_entries WHERE invoice_id = OLD.id)
BEGIN SELECT RAISE(ABORT, 'Gebuchte Rechnungen können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_invoices_delete
BEFORE DELETE ON invoices
WHEN EXISTS (SELECT 1 FROM journal_entries WHERE invoice_id = OLD.id)
BEGIN SELECT RAISE(ABORT, 'Gebuchte Rechnungen können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_invoice_items_update
BEFORE UPDATE OF id, invoice_id, position_number, description, quantity, unit, unit_price,
    tax_rate, counter_account_code, net_cents, corrects_position_number ON invoice_items
WHEN EXISTS (SELECT 1 FROM journal_entries WHERE invoice_id = OLD.invoice_id)
BEGIN SELECT RAISE(ABORT, 'Gebuchte Rechnungen können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_invoice_items_delete
BEFORE DELETE ON invoice_items
WHEN EXISTS (SELECT 1 FROM journal_entries WHERE invoice_id = OLD.invoice_id)
BEGIN SELECT RAISE(ABORT, 'Gebuchte Rechnungen können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_invoice_tax_breakdown_update
BEFORE UPDATE OF invoice_id, tax_rate, tax_category, net_cents, tax_cents ON invoice_tax_breakdown
WHEN EXISTS (SELECT 1 FROM journal_entries WHERE invoice_id = OLD.invoice_id)
BEGIN SELECT RAISE(ABORT, 'Gebuchte Rechnungen können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_invoice_tax_breakdown_delete
BEFORE DELETE ON invoice_tax_breakdown
WHEN EXISTS (SELECT 1 FROM journal_entries WHERE invoice_id = OLD.invoice_id)
BEGIN SELECT RAISE(ABORT, 'Gebuchte Rechnungen können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_invoice_documents_update
BEFORE UPDATE OF id, invoice_id, filename, mime_type, content, size_bytes, sha256,
    extracted_text, extraction_status, created_at ON invoice_documents
WHEN OLD.invoice_id IS NOT NULL OR EXISTS (SELECT 1 FROM bookings WHERE document_id = OLD.id)
BEGIN SELECT RAISE(ABORT, 'Belege gebuchter Rechnungen können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_invoice_documents_delete
BEFORE DELETE ON invoice_documents
WHEN OLD.invoice_id IS NOT NULL OR EXISTS (SELECT 1 FROM bookings WHERE document_id = OLD.id)
BEGIN SELECT RAISE(ABORT, 'Belege gebuchter Rechnungen können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_bookings_update
BEFORE UPDATE OF id, booking_number, booking_kind, journal_entry_id, booking_date,
    debit_account_code, credit_account_code, amount_cents, tax_rate, tax_cents, description,
    reference, document_id, reverses_booking_id, created_by_user_id, created_at ON bookings
BEGIN SELECT RAISE(ABORT, 'Gebuchte Buchungssätze können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_bookings_delete
BEFORE DELETE ON bookings
BEGIN SELECT RAISE(ABORT, 'Gebuchte Buchungssätze können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_annual_closings_update
BEFORE UPDATE ON annual_closings
BEGIN SELECT RAISE(ABORT, 'Abgeschlossene Geschäftsjahre können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_annual_closings_delete
BEFORE DELETE ON annual_closings
BEGIN SELECT RAISE(ABORT, 'Abgeschlossene Geschäftsjahre können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_change_log_update
BEFORE UPDATE ON change_log
BEGIN SELECT RAISE(ABORT, 'Einträge des Änderungsprotokolls können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_change_log_delete
BEFORE DELETE ON change_log
BEGIN SELECT RAISE(ABORT, 'Einträge des Änderungsprotokolls können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_invoice_parties_update
BEFORE UPDATE ON invoice_parties
BEGIN SELECT RAISE(ABORT, 'Gebuchte Rechnungen können nicht geändert oder gelöscht werden.'); END)sql"},
    std::string_view{R"sql(
CREATE TRIGGER IF NOT EXISTS guard_invoice_parties_delete
BEFORE DELETE ON invoice_parties
BEGIN SELECT RAISE(ABORT, 'Gebuchte Rechnungen können nicht geändert oder gelöscht werden.'); END)sql"},
};

// ---------------------------------------------------------------- the standard chart of accounts

struct DemoAccount {
    // Text and not a number, because the leading zero of codes such as "0400" is part of the code.
    std::string_view code;
    std::string_view name;
    // Must be one of the five words in the CHECK of the accounts table. INSERT OR IGNORE also
    // passes over rows that break a CHECK, so a misspelt category would leave the account out
    // without an error.
    std::string_view category;
    // False for the accounts in the list below whose usage is "SYSTEM", true for the rest.
    bool selectable;
    // "INCOMING", "OUTGOING" or "SYSTEM" in the list below. The table has no CHECK on it, so a
    // typing error here would be stored as it stands.
    std::string_view usage;
    // A rate of 0 is not the same as no rate: account 8100 has 0, while the bank account has
    // nullopt, for which the column allows NULL.
    std::optional<int> allowed_tax_rate;
};

// Invoices and journal lines refer to accounts by code, so with foreign keys on the accounts have
// to be present before anything is booked. The three revenue accounts differ by tax rate (0, 7 and
// 19), and the input and output tax accounts exist for 7 and 19 only.
inline constexpr std::array DEMO_ACCOUNTS = {
    DemoAccount{"0400", "Maschinen und technische Anlagen", "ASSET", true, "INCOMING",
                std::nullopt},
    DemoAccount{"0500", "Betriebs- und Geschäftsausstattung", "ASSET", true, "INCOMING",
                std::nullopt},
    DemoAccount{"1000", "Kasse", "ASSET", false, "SYSTEM", std::nullopt},
    DemoAccount{"1200", "Bank", "ASSET", false, "SYSTEM", std::nullopt},
    DemoAccount{"1400", "Forderungen aus Lieferungen und Leistungen", "ASSET", false, "SYSTEM",
                std::nullopt},
    DemoAccount{"1571", "Abziehbare Vorsteuer 7 %", "ASSET", false, "SYSTEM", 7},
    DemoAccount{"1576", "Abziehbare Vorsteuer 19 %", "ASSET", false, "SYSTEM", 19},
    DemoAccount{"1600", "Verbindlichkeiten aus Lieferungen und Leistungen", "LIABILITY", false,
                "SYSTEM", std::nullopt},
    DemoAccount{"1771", "Umsatzsteuer 7 %", "LIABILITY", false, "SYSTEM", 7},
    DemoAccount{"1776", "Umsatzsteuer 19 %", "LIABILITY", false, "SYSTEM", 19},
    DemoAccount{"3000", "Warenbestand", "ASSET", true, "INCOMING", std::nullopt},
    DemoAccount{"3200", "Roh-, Hilfs- und Betriebsstoffe", "ASSET", true, "INCOMING", std::nullopt},
    DemoAccount{"4930", "Bürobedarf", "EXPENSE", true, "INCOMING", std::nullopt},
    DemoAccount{"5000", "Material- und Warenaufwand", "EXPENSE", true, "INCOMING", std::nullopt},
    DemoAccount{"8100", "Steuerfreie Erlöse", "REVENUE", true, "OUTGOING", 0},
    DemoAccount{"8300", "Erlöse 7 %", "REVENUE", true, "OUTGOING", 7},
    DemoAccount{"8400", "Erlöse 19 %", "REVENUE", true, "OUTGOING", 19},
};

// The six parameters follow the field order of DemoAccount. A code that exists already keeps its
// row untouched, so a name or rate changed in DEMO_ACCOUNTS reaches only databases that lack that
// code, unlike UPSERT_AFA_ASSET, which overwrites.
inline constexpr std::string_view INSERT_DEMO_ACCOUNT = R"sql(
INSERT OR IGNORE INTO accounts (code, name, category, selectable, usage, allowed_tax_rate)
VALUES (?, ?, ?, ?, ?, ?))sql";

// ---------------------------------------------------------------- bank statements

inline constexpr std::string_view CREATE_BANK_ACCOUNTS = R"sql(
CREATE TABLE IF NOT EXISTS bank_accounts (
    id TEXT PRIMARY KEY,
    iban TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    ledger_account_code TEXT NOT NULL UNIQUE REFERENCES accounts(code),
    currency TEXT NOT NULL DEFAULT 'EUR' CHECK (currency = 'EUR'),
    created_by_user_id TEXT NULL REFERENCES users(id),
    created_at TEXT NOT NULL
))sql";

inline constexpr std::string_view CREATE_BANK_STATEMENT_IMPORTS = R"sql(
CREATE TABLE IF NOT EXISTS bank_statement_imports (
    id TEXT PRIMARY KEY,
    bank_account_id TEXT NOT NULL REFERENCES bank_accounts(id),
    filename TEXT NOT NULL,
    source_format TEXT NOT NULL CHECK (source_format IN ('camt.053', 'MT940', 'CSV')),
    sha256 TEXT NOT NULL,
    statement_count INTEGER NOT NULL CHECK (statement_count >= 0),
    new_count INTEGER NOT NULL CHECK (new_count >= 0),
    known_count INTEGER NOT NULL CHECK (known_count >= 0),
    imported_by_user_id TEXT NULL REFERENCES users(id),
    imported_at TEXT NOT NULL
))sql";

// A transaction is 'open' until it is matched to invoice payments or booked as a booking of its
// own; the journal entries it led to are listed in bank_transaction_entries.
inline constexpr std::string_view CREATE_BANK_TRANSACTIONS = R"sql(
CREATE TABLE IF NOT EXISTS bank_transactions (
    id TEXT PRIMARY KEY,
    bank_account_id TEXT NOT NULL REFERENCES bank_accounts(id),
    import_id TEXT NOT NULL REFERENCES bank_statement_imports(id),
    identity TEXT NOT NULL,
    booking_date TEXT NOT NULL,
    value_date TEXT NOT NULL,
    amount_cents INTEGER NOT NULL,
    currency TEXT NOT NULL,
    reversal INTEGER NOT NULL DEFAULT 0 CHECK (reversal IN (0, 1)),
    counterparty_name TEXT NOT NULL DEFAULT '',
    counterparty_iban TEXT NOT NULL DEFAULT '',
    counterparty_bic TEXT NOT NULL DEFAULT '',
    ultimate_counterparty_name TEXT NOT NULL DEFAULT '',
    remittance_text TEXT NOT NULL DEFAULT '',
    end_to_end_reference TEXT NOT NULL DEFAULT '',
    mandate_reference TEXT NOT NULL DEFAULT '',
    creditor_id TEXT NOT NULL DEFAULT '',
    customer_reference TEXT NOT NULL DEFAULT '',
    bank_reference TEXT NOT NULL DEFAULT '',
    transaction_code TEXT NOT NULL DEFAULT '',
    booking_text TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'matched', 'booked')),
    created_at TEXT NOT NULL,
    UNIQUE (bank_account_id, identity)
))sql";

inline constexpr std::string_view CREATE_BANK_TRANSACTION_ENTRIES = R"sql(
CREATE TABLE IF NOT EXISTS bank_transaction_entries (
    bank_transaction_id TEXT NOT NULL REFERENCES bank_transactions(id),
    journal_entry_id TEXT NOT NULL REFERENCES journal_entries(id),
    PRIMARY KEY (bank_transaction_id, journal_entry_id)
))sql";

inline constexpr std::array BANK_STATEMENT_STATEMENTS = {
    CREATE_BANK_ACCOUNTS,
    CREATE_BANK_STATEMENT_IMPORTS,
    CREATE_BANK_TRANSACTIONS,
    CREATE_BANK_TRANSACTION_ENTRIES,
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_bank_transactions_status_date "
                     "ON bank_transactions(status, booking_date)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_bank_transactions_account_date "
                     "ON bank_transactions(bank_account_id, booking_date)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_bank_transaction_entries_entry "
                     "ON bank_transaction_entries(journal_entry_id)"},
};

// ---------------------------------------------------------------- bank matching step

// The invoice number in the form remittance texts are compared in (bank/payment_matching.h),
// and the gross less the Skonto (NULL without Skonto): both kept by the posting, so that the
// suggestions for a transaction are index lookups.
inline constexpr std::array BANK_MATCHING_INVOICE_COLUMNS = {
    ColumnAddition{"invoice_number_key",
                   "ALTER TABLE invoices ADD COLUMN invoice_number_key TEXT NOT NULL DEFAULT ''"},
    ColumnAddition{"discounted_gross_cents",
                   "ALTER TABLE invoices ADD COLUMN discounted_gross_cents INTEGER NULL"},
};

// Rules "text contains … → account, tax rate" that pre-fill the booking of bank transactions.
inline constexpr std::string_view CREATE_BANK_RULES = R"sql(
CREATE TABLE IF NOT EXISTS bank_rules (
    id TEXT PRIMARY KEY,
    pattern TEXT NOT NULL,
    account_code TEXT NOT NULL REFERENCES accounts(code),
    tax_rate INTEGER NOT NULL CHECK (tax_rate IN (0, 7, 19)),
    description TEXT NOT NULL DEFAULT '',
    created_by_user_id TEXT NULL REFERENCES users(id),
    created_at TEXT NOT NULL
))sql";

// The payment reminders sent for an invoice: level 1 Zahlungserinnerung, 2 the 1. Mahnung, 3 the
// 2. Mahnung, each once, with the PDF as it was sent.
inline constexpr std::string_view CREATE_PAYMENT_REMINDERS = R"sql(
CREATE TABLE IF NOT EXISTS payment_reminders (
    id TEXT PRIMARY KEY,
    invoice_id TEXT NOT NULL REFERENCES invoices(id),
    level INTEGER NOT NULL CHECK (level BETWEEN 1 AND 3),
    reminder_date TEXT NOT NULL,
    payment_deadline TEXT NOT NULL,
    open_cents INTEGER NOT NULL CHECK (open_cents > 0),
    pdf_filename TEXT NOT NULL,
    pdf_content BLOB NOT NULL,
    created_by_user_id TEXT NULL REFERENCES users(id),
    created_at TEXT NOT NULL,
    UNIQUE (invoice_id, level)
))sql";

inline constexpr std::array BANK_MATCHING_STATEMENTS = {
    CREATE_BANK_RULES,
    CREATE_PAYMENT_REMINDERS,
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_invoices_number_key "
                     "ON invoices(invoice_number_key)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_invoices_gross_date "
                     "ON invoices(gross_cents, invoice_date)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_invoices_partner_type_date "
                     "ON invoices(partner_id, invoice_type, invoice_date)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_invoices_discounted_gross "
                     "ON invoices(discounted_gross_cents, invoice_date) "
                     "WHERE discounted_gross_cents IS NOT NULL"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_partners_iban ON partners(iban)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS idx_partners_name_nocase "
                     "ON partners(name COLLATE NOCASE)"},
};

// The parties of a posted outgoing invoice or credit note, written once in the posting's
// transaction: the seller as the company profile stood and the buyer as the invoice names it.
// The e-invoice files are written from this record, so that they keep naming the parties the
// invoice was issued with after the profile or the partner changes. Fixed once written (the
// guards in POSTING_GUARDS refuse every change and deletion).
inline constexpr std::string_view CREATE_INVOICE_PARTIES = R"sql(
CREATE TABLE IF NOT EXISTS invoice_parties (
    invoice_id TEXT PRIMARY KEY REFERENCES invoices(id),
    seller_name TEXT NOT NULL,
    seller_address TEXT NOT NULL DEFAULT '',
    seller_street_line TEXT NOT NULL DEFAULT '',
    seller_postal_code TEXT NOT NULL DEFAULT '',
    seller_city TEXT NOT NULL DEFAULT '',
    seller_country_code TEXT NOT NULL DEFAULT '',
    seller_vat_id TEXT NOT NULL DEFAULT '',
    seller_tax_number TEXT NOT NULL DEFAULT '',
    seller_contact_name TEXT NOT NULL DEFAULT '',
    seller_phone TEXT NOT NULL DEFAULT '',
    seller_email TEXT NOT NULL DEFAULT '',
    seller_iban TEXT NOT NULL DEFAULT '',
    seller_bic TEXT NOT NULL DEFAULT '',
    seller_bank_name TEXT NOT NULL DEFAULT '',
    seller_register_court TEXT NOT NULL DEFAULT '',
    seller_register_number TEXT NOT NULL DEFAULT '',
    seller_managing_directors TEXT NOT NULL DEFAULT '',
    seller_small_business INTEGER NOT NULL DEFAULT 0 CHECK (seller_small_business IN (0, 1)),
    buyer_name TEXT NOT NULL,
    buyer_street_line TEXT NOT NULL DEFAULT '',
    buyer_postal_code TEXT NOT NULL DEFAULT '',
    buyer_city TEXT NOT NULL DEFAULT '',
    buyer_country_code TEXT NOT NULL DEFAULT '',
    buyer_vat_id TEXT NOT NULL DEFAULT '',
    buyer_email TEXT NOT NULL DEFAULT '',
    buyer_reference TEXT NOT NULL DEFAULT ''
))sql";

}  // namespace kontavia::schema
