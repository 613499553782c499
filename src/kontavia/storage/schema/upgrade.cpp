/*
 * Brings an SQLite file, new or old, to the latest schema by running a fixed chain of steps and
 * then writing the chart of accounts. The steps look at the tables, columns and indexes they find
 * and not at the stored version number, so a run that stopped halfway continues from what was
 * committed. They share one open transaction and one remembered version, which is written with the
 * next commit. Taking a backup closes that transaction and opens another, so one run can consist
 * of several committed pieces. The two journal rebuilds use transactions of their own, because
 * foreign keys can only be switched off while none is open.
 */
#include "kontavia/storage/schema/upgrade.h"

#include <algorithm>
#include <array>

#include "kontavia/assets/afa_catalogue.h"
#include "kontavia/storage/journal_chain_store.h"
#include "kontavia/storage/invoice_match_keys.h"
#include "kontavia/storage/schema/backup.h"
#include "kontavia/storage/schema/inspect.h"
#include "kontavia/storage/schema/partners.h"
#include "kontavia/storage/schema/tables.h"
#include "kontavia/storage/schema/users.h"

namespace kontavia {

using namespace schema;

// A column of an existing table as SQLite reports it.
struct SchemaUpgrade::ColumnInfo {
    std::string name;
    std::string type;
    bool not_null = false;
    // Holds the default as the SQL text SQLite reports, so a text default still carries its quotes
    // and can be put back into a column definition unchanged. It is empty when the column declares
    // no default.
    std::optional<std::string> default_value;
};

namespace {

// The version a step writes and the suffix of the copy it takes before its change.
struct Step {
    int version;
    std::string_view backup_suffix;
};

constexpr int JOURNAL_VERSION = 3;
constexpr std::string_view PAYMENT_BACKUP_SUFFIX = ".pre-payment-v1.bak";
constexpr std::string_view PARTIAL_PAYMENT_BACKUP_SUFFIX = ".pre-partial-payment-v2.bak";
// The number in a suffix is the version the copy still has: step 4 copies a version 3 file. The
// order of these constants has no effect; the order of the calls in run() decides.
constexpr Step PARTNER_PROJECT_STEP{4, ".pre-partner-project-v3.bak"};
constexpr Step INVOICE_DOCUMENT_STEP{5, ".pre-invoice-pdf-v4.bak"};
constexpr Step USER_PROFILE_STEP{6, ".pre-user-profile-v5.bak"};
constexpr Step GENERATED_DOCUMENTS_STEP{7, ".pre-generated-pdfs-offers-v6.bak"};
constexpr Step STRUCTURED_ADDRESS_STEP{8, ".pre-structured-address-v7.bak"};
constexpr Step OFFER_ITEMS_STEP{9, ".pre-offer-items-v8.bak"};
constexpr Step OFFER_DETAILS_STEP{10, ".pre-offer-details-v9.bak"};
constexpr Step COMPANY_BRANDING_STEP{11, ".pre-company-branding-v10.bak"};
constexpr Step LOAN_DOCUMENT_STEP{12, ".pre-loan-documents-v11.bak"};
constexpr Step EMPLOYEE_STEP{13, ".pre-employees-v12.bak"};
constexpr Step ACQUISITION_STEP{14, ".pre-acquisitions-v13.bak"};
constexpr Step EMPLOYEE_DETAILS_STEP{15, ".pre-employee-details-v14.bak"};
// Leads from version 15 straight to 17, so its suffix names 15. Number 16 appears only in the
// suffix below, for files that have the depreciation columns but not yet the construction entries.
constexpr Step DEPRECIATION_STEP{17, ".pre-depreciation-v15.bak"};
constexpr std::string_view AFA_CONSTRUCTION_BACKUP_SUFFIX = ".pre-afa-baugewerbe-v16.bak";
constexpr Step GWG_STEP{18, ".pre-gwg-v17.bak"};
constexpr Step GWG_POOL_STEP{19, ".pre-gwg-pools-v18.bak"};
constexpr Step ANNUAL_CLOSING_STEP{20, ".pre-annual-closing-v19.bak"};
constexpr Step EMPLOYEE_TIME_STEP{21, ".pre-employee-times-v20.bak"};
constexpr Step EMPLOYEE_HOURLY_WAGE_STEP{22, ".pre-employee-hourly-wage-v21.bak"};
constexpr Step USER_ROLE_STEP{23, ".pre-user-roles-v22.bak"};
constexpr Step BANK_STATEMENT_STEP{25, ".pre-bank-statements-v24.bak"};
constexpr Step E_INVOICE_DEFAULT_STEP{28, ".pre-e-invoice-default-v27.bak"};
constexpr Step BANK_MATCHING_STEP{29, ".pre-bank-matching-v28.bak"};
// Checks only the constant. The step must also be the last one in run() that stamps, because a
// later stamp replaces an earlier one.
static_assert(BANK_MATCHING_STEP.version == LATEST_SCHEMA_VERSION,
              "the last step stamps the latest version");
// Beside the numbered chain like the e-invoice table: the version stays that of the last step.
constexpr std::string_view FREE_BOOKING_BACKUP_SUFFIX = ".pre-free-bookings.bak";
constexpr Step INVOICE_MODEL_STEP{24, ".pre-invoice-model-v23.bak"};
constexpr Step LOOKUP_INDEX_STEP{26, ".pre-lookup-indexes-v25.bak"};
constexpr Step JOURNAL_CHAIN_STEP{27, ".pre-journal-chain-v26.bak"};
// Beside the chain as well: the legal form, the asset accounts and the depreciation bookings.
constexpr std::string_view SECOND_YEAR_BACKUP_SUFFIX = ".pre-second-year.bak";
// Beside the chain as well: the profit method of the profile.
constexpr std::string_view PROFIT_METHOD_BACKUP_SUFFIX = ".pre-profit-method.bak";
// Beside the numbered chain as well: the tax members of the profile.
constexpr std::string_view TAX_SETTINGS_BACKUP_SUFFIX = ".pre-tax-settings.bak";
// Beside the numbered chain as well: the parties of posted invoices.
constexpr std::string_view INVOICE_PARTIES_BACKUP_SUFFIX = ".pre-invoice-parties.bak";
// Beside the numbered chain as well: the index of the sessions by their expiry.
constexpr std::string_view SESSION_EXPIRY_INDEX_BACKUP_SUFFIX = ".pre-session-expiry-index.bak";

// The tables whose rows count as business data for the backup conditions of the later steps.
constexpr std::array<std::string_view, 1> INVOICE_DATA = {"invoices"};
constexpr std::array<std::string_view, 1> OFFER_DATA = {"offers"};
constexpr std::array<std::string_view, 1> JOURNAL_DATA = {"journal_entries"};
constexpr std::array<std::string_view, 1> EMPLOYEE_DATA = {"employees"};
constexpr std::array<std::string_view, 1> USER_DATA = {"users"};
// The lists grow along the chain so that a step asks only for tables that exist when it runs:
// loan_documents is there after step 12, employees after 13 and acquisitions after 14. Using
// BUSINESS_DATA in an earlier step would ask for tables that an old file does not have yet.
constexpr std::array<std::string_view, 3> LOAN_STEP_DATA = {"users", "invoices", "offers"};
constexpr std::array<std::string_view, 4> EMPLOYEE_STEP_DATA = {"users", "invoices", "offers",
                                                                "loan_documents"};
constexpr std::array<std::string_view, 5> ACQUISITION_STEP_DATA = {"users", "invoices", "offers",
                                                                   "loan_documents", "employees"};
constexpr std::array<std::string_view, 6> BUSINESS_DATA = {
    "users", "invoices", "offers", "loan_documents", "employees", "acquisitions"};
constexpr std::array<std::string_view, 4> EMPLOYEE_TIME_STEP_DATA = {"users", "employees",
                                                                     "partners", "projects"};

// The unique key of older journals that allowed only one payment per invoice.
constexpr std::array<std::string_view, 2> LEGACY_JOURNAL_KEY = {"invoice_id", "entry_kind"};
constexpr std::string_view CONSTRUCTION_ASSET_KEY_PREFIX = "baugewerbe-";

constexpr std::string_view COPY_JOURNAL_ENTRIES_WITH_KIND = R"sql(
INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, description, created_at)
SELECT id, invoice_id, entry_kind, entry_date, reference, description, created_at
FROM journal_entries_legacy)sql";

// For a journal without the entry_kind column: its rows carry no kind to copy, so each one becomes
// an 'invoice' entry. The ids are kept, since the journal lines refer to them.
constexpr std::string_view COPY_JOURNAL_ENTRIES_AS_INVOICE_ENTRIES = R"sql(
INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, description, created_at)
SELECT id, invoice_id, 'invoice', entry_date, reference, description, created_at
FROM journal_entries_legacy)sql";

// Matches old and new rows by id, so it must run after the entries are copied and before the
// legacy table is dropped.
constexpr std::string_view COPY_JOURNAL_CREATORS = R"sql(
UPDATE journal_entries SET created_by_user_id =
    (SELECT legacy.created_by_user_id FROM journal_entries_legacy AS legacy
     WHERE legacy.id = journal_entries.id))sql";

constexpr std::string_view COPY_JOURNAL_LINES = R"sql(
INSERT INTO journal_lines (id, journal_entry_id, account_code, debit_cents, credit_cents, description)
SELECT id, journal_entry_id, account_code, debit_cents, credit_cents, description
FROM journal_lines_legacy ORDER BY id)sql";

// Gives an offer without positions one position that stands for the whole offer. Quantities are in
// thousandths, so 1000 is a quantity of 1: an offer with net_cents 25000 gets the unit price 25000
// and the line total 25000. Offers that have a position are left alone by NOT EXISTS, so the
// statement can run at each start without adding a second one.
constexpr std::string_view ADD_MISSING_OFFER_POSITIONS = R"sql(
INSERT INTO offer_items
    (offer_id, position_number, description, quantity_millis, unit, unit_price_cents, line_total_cents)
SELECT id, 1, description, 1000, 'Stck', net_cents, net_cents FROM offers
WHERE NOT EXISTS (SELECT 1 FROM offer_items WHERE offer_items.offer_id = offers.id)
ORDER BY created_at, id)sql";

using ColumnInfo = SchemaUpgrade::ColumnInfo;

std::vector<ColumnInfo> column_infos(SQLite::Database& db, std::string_view table) {
    SQLite::Statement query(
        db, "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(?) ORDER BY cid");
    query.bind(1, std::string(table));
    std::vector<ColumnInfo> columns;
    while (query.executeStep()) {
        ColumnInfo column{query.getColumn(0).getString(), query.getColumn(1).getString(),
                          query.getColumn(2).getInt() != 0, std::nullopt};
        // A column without a default reports NULL here, which has to stay distinct from a default
        // whose text is empty or 'NULL'.
        if (!query.getColumn(3).isNull()) column.default_value = query.getColumn(3).getString();
        columns.push_back(std::move(column));
    }
    return columns;
}

// A name read from the schema, quoted as an SQL identifier.
std::string quoted_identifier(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        if (c == '"') quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Switches foreign-key enforcement off for the connection and on again when it goes out of
// scope. Must be created while no transaction is open: the pragma has no effect inside one.
class ForeignKeysOff {
  public:
    explicit ForeignKeysOff(SQLite::Database& db) : db_(db) {
        db_.exec("PRAGMA foreign_keys = OFF");
    }
    // Nothing may leave this destructor: it also runs while an exception from a failed rebuild is
    // on its way, and a second one would end the program.
    ~ForeignKeysOff() {
        try {
            db_.exec("PRAGMA foreign_keys = ON");
        } catch (...) {
            // A connection that cannot take the pragma is closed by the failing start-up anyway.
        }
    }
    // A copy would switch enforcement on again at the end of its own life, while the original
    // still counts on it being off.
    ForeignKeysOff(const ForeignKeysOff&) = delete;
    ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;

  private:
    SQLite::Database& db_;
};

}  // namespace

SchemaUpgrade::SchemaUpgrade(SQLite::Database& db, std::filesystem::path database_path)
    : db_(db), database_path_(std::move(database_path)) {}

// Runs the steps in ascending order of the versions they stamp, with the steps that have no
// version placed between or after them. The stored version skips nothing, so each call must cope
// with a file where its work is already done. A new step belongs after the ones whose tables or
// columns it uses. If a call throws, the open transaction is not committed, while pieces committed
// earlier by backup() or a journal rebuild stay in the file.
void SchemaUpgrade::run() {
    begin_work();
    create_base_tables();
    _migrate_journal_schema();
    _migrate_partner_project_schema();
    _migrate_invoice_document_schema();
    _migrate_user_profile_schema();
    _migrate_generated_documents_schema();
    _migrate_structured_user_address_schema();
    _migrate_offer_items_schema();
    _migrate_offer_item_details_schema();
    _migrate_company_branding_schema();
    _migrate_loan_document_schema();
    _migrate_employee_schema();
    _migrate_acquisition_schema();
    _migrate_employee_details_schema();
    _migrate_depreciation_schema();
    _migrate_gwg_schema();
    _migrate_gwg_pool_schema();
    _migrate_annual_closing_schema();
    _migrate_employee_time_schema();
    _migrate_employee_hourly_wage_schema();
    _migrate_user_role_schema();
    _migrate_free_booking_schema();
    _migrate_invoice_model_schema();
    _migrate_bank_statement_schema();
    _migrate_lookup_index_schema();
    _migrate_journal_chain_schema();
    _migrate_second_year_schema();
    _migrate_profit_method_schema();
    _migrate_e_invoice_default_schema();
    _migrate_tax_settings_schema();
    _migrate_bank_matching_schema();
    _migrate_invoice_parties_schema();
    _migrate_session_expiry_index_schema();
    create_addition_tables();
    install_posting_guards();
    seed_chart_of_accounts();
    commit_work();
}

// ---------------------------------------------------------------- transaction and backups

void SchemaUpgrade::begin_work() { work_.emplace(db_, SQLite::TransactionBehavior::IMMEDIATE); }

// Only remembers the number; the next commit_work() writes it, and a later stamp replaces an
// earlier one. On a file at 27 whose first copy falls in step 28, the remembered 27 equals the
// stored number, so the commit before the copy writes no version. The first commit after the bank
// matching step then writes 29.
void SchemaUpgrade::stamp_version(int version) { stamped_version_ = version; }

// Does nothing when no work is open. The version is written inside the transaction, so the file
// cannot show a new number without the changes that belong to it, or the reverse. It is skipped
// when equal, which spares an up-to-date file the write. Both members are cleared afterwards, so a
// stamp belongs to exactly one commit.
void SchemaUpgrade::commit_work() {
    if (!work_) return;
    if (stamped_version_ && *stamped_version_ != read_user_version(db_)) {
        write_user_version(db_, *stamped_version_);
    }
    stamped_version_.reset();
    work_->commit();
    work_.reset();
}

// Must be called before the first change of a step. The work so far is committed, the copy is
// taken with no transaction open, and new work begins, so the copy holds the finished steps and
// nothing of the calling one. A change made before the call would end up in the copy and could no
// longer be rolled back with the rest of the step.
void SchemaUpgrade::backup(std::string_view suffix) {
    // An existing copy is never replaced, so there is nothing to commit for it either.
    if (std::filesystem::exists(backup_path(database_path_, suffix))) return;
    commit_work();
    backup_once(db_, database_path_, suffix);
    begin_work();
}

// ---------------------------------------------------------------- base tables

void SchemaUpgrade::create_base_tables() {
    // Accounts, partners and projects come before the invoices and the journal, and offers before
    // their positions. These tables come first in the run, so the column checks of the later steps
    // find a table to look at.
    static constexpr std::array<std::string_view, 12> BASE_STATEMENTS = {
        CREATE_ACCOUNTS,
        CREATE_PARTNERS,
        CREATE_PROJECTS,
        CREATE_INVOICES,
        CREATE_JOURNAL_ENTRIES,
        CREATE_JOURNAL_LINES,
        INDEX_JOURNAL_LINES_ACCOUNT,
        INDEX_JOURNAL_ENTRIES_DATE,
        CREATE_USERS,
        CREATE_AUTH_SESSIONS,
        CREATE_OFFERS,
        CREATE_OFFER_ITEMS};
    execute_all(db_, BASE_STATEMENTS);
}

// Needs no stamp and no copy. It runs on the transaction of the last steps and is committed
// together with them.
void SchemaUpgrade::create_addition_tables() {
    db_.exec(std::string(CREATE_E_INVOICES));
    create_access_settings_table();
}

// The owner's access settings (self-registration), kept beside the chain: a new, empty table
// that changes nothing already stored, so it needs neither a version nor a backup.
void SchemaUpgrade::create_access_settings_table() {
    db_.exec(std::string(CREATE_ACCESS_SETTINGS));
}

// ---------------------------------------------------------------- step 1: journal rebuild

bool SchemaUpgrade::journal_has_legacy_unique_constraint() {
    // Read from the indexes SQLite keeps for the table, whatever the spelling of its statement.
    return has_unique_index_on(db_, "journal_entries", LEGACY_JOURNAL_KEY);
}

// Leaves a journal alone when it has entry_kind and lacks the old unique key, apart from making
// sure of the index. In the other cases the table is rebuilt, because SQLite can drop neither a
// table's unique constraint nor its key by ALTER TABLE. The suffix tells the two old forms apart:
// without entry_kind the copy is named after v1, with the column but the old key after v2.
void SchemaUpgrade::_migrate_journal_schema() {
    const auto columns = table_columns(db_, "journal_entries");
    const bool has_entry_kind = contains(columns, "entry_kind");
    if (has_entry_kind && !journal_has_legacy_unique_constraint()) {
        db_.exec(std::string(INDEX_ONE_INVOICE_ENTRY_PER_INVOICE));
        // A file at version 3 or above is not stamped here, so this step does not put a lower
        // number in place of its own.
        if (read_user_version(db_) < JOURNAL_VERSION) stamp_version(JOURNAL_VERSION);
        return;
    }
    commit_work();
    backup_once(db_, database_path_,
                has_entry_kind ? PARTIAL_PAYMENT_BACKUP_SUFFIX : PAYMENT_BACKUP_SUFFIX);
    rebuild_journal(columns);
    begin_work();
}

// Moves both journal tables aside, creates them in the new form, copies the rows with their ids
// and drops the old ones. The parameter holds the column names read before the rename and decides
// which copy statement fits. All of it is one transaction, so an error on the way brings back the
// old tables under their old names.
void SchemaUpgrade::rebuild_journal(const std::vector<std::string>& legacy_entry_columns) {
    // Declared before the transaction so that enforcement is back on only after the rollback.
    ForeignKeysOff foreign_keys_off(db_);
    SQLite::Transaction rebuild(db_, SQLite::TransactionBehavior::IMMEDIATE);
    // The lines are rebuilt too, although their form is not the problem: a rename can carry the
    // reference in journal_lines along to the renamed table, and the lines would then point to the
    // legacy journal that is dropped below.
    db_.exec("ALTER TABLE journal_lines RENAME TO journal_lines_legacy");
    db_.exec("ALTER TABLE journal_entries RENAME TO journal_entries_legacy");
    db_.exec(std::string(CREATE_REBUILT_JOURNAL_ENTRIES));
    db_.exec(std::string(contains(legacy_entry_columns, "entry_kind")
                             ? COPY_JOURNAL_ENTRIES_WITH_KIND
                             : COPY_JOURNAL_ENTRIES_AS_INVOICE_ENTRIES));
    // A journal that already records its creators keeps them.
    if (contains(legacy_entry_columns, "created_by_user_id")) {
        add_missing_columns(db_, "journal_entries", JOURNAL_CREATOR_COLUMNS);
        db_.exec(std::string(COPY_JOURNAL_CREATORS));
    }
    db_.exec(std::string(CREATE_JOURNAL_LINES));
    db_.exec(std::string(COPY_JOURNAL_LINES));
    // The lines go first because they refer to the entries.
    db_.exec("DROP TABLE journal_lines_legacy");
    db_.exec("DROP TABLE journal_entries_legacy");
    // An index follows its renamed table and keeps its name, and index names are unique in the
    // whole schema. The names are therefore free only after the legacy tables are dropped.
    // Creating the indexes after the copy also spares updating them row by row.
    static constexpr std::array<std::string_view, 3> JOURNAL_INDEXES = {
        INDEX_JOURNAL_LINES_ACCOUNT, INDEX_JOURNAL_ENTRIES_DATE,
        INDEX_ONE_INVOICE_ENTRY_PER_INVOICE};
    execute_all(db_, JOURNAL_INDEXES);
    // Written directly and not through stamp_version(), because commit_work() has nothing open
    // here and the number has to be committed together with the rebuilt tables.
    write_user_version(db_, JOURNAL_VERSION);
    rebuild.commit();
}

// ---------------------------------------------------------------- steps 2 to 9

void SchemaUpgrade::_migrate_partner_project_schema() {
    if (lacks_any_column(db_, "invoices", INVOICE_PARTNER_COLUMNS)) {
        backup(PARTNER_PROJECT_STEP.backup_suffix);
        add_missing_columns(db_, "invoices", INVOICE_PARTNER_COLUMNS);
    }
    adopt_invoice_partners(db_);
    execute_all(db_, PARTNER_PROJECT_INDEXES);
    stamp_version(PARTNER_PROJECT_STEP.version);
}

void SchemaUpgrade::_migrate_invoice_document_schema() {
    if (!table_exists(db_, "invoice_documents")) {
        if (any_rows_in(db_, INVOICE_DATA)) backup(INVOICE_DOCUMENT_STEP.backup_suffix);
        db_.exec(std::string(CREATE_INVOICE_DOCUMENTS));
    }
    execute_all(db_, INVOICE_DOCUMENT_INDEXES);
    stamp_version(INVOICE_DOCUMENT_STEP.version);
}

// One copy covers both tables. The condition is true when either table lacks a column, and the
// additions below then go through both, adding only what is not there.
void SchemaUpgrade::_migrate_user_profile_schema() {
    if (lacks_any_column(db_, "invoices", INVOICE_CREATOR_COLUMNS) ||
        lacks_any_column(db_, "journal_entries", JOURNAL_CREATOR_COLUMNS)) {
        backup(USER_PROFILE_STEP.backup_suffix);
        add_missing_columns(db_, "invoices", INVOICE_CREATOR_COLUMNS);
        add_missing_columns(db_, "journal_entries", JOURNAL_CREATOR_COLUMNS);
    }
    execute_all(db_, USER_PROFILE_INDEXES);
    stamp_version(USER_PROFILE_STEP.version);
}

void SchemaUpgrade::_migrate_generated_documents_schema() {
    const bool offers_missing = !table_exists(db_, "offers");
    if (lacks_any_column(db_, "invoices", INVOICE_DOCUMENT_COLUMNS) || offers_missing) {
        backup(GENERATED_DOCUMENTS_STEP.backup_suffix);
        add_missing_columns(db_, "invoices", INVOICE_DOCUMENT_COLUMNS);
        if (offers_missing) db_.exec(std::string(CREATE_OFFERS));
    }
    execute_all(db_, OFFER_INDEXES);
    stamp_version(GENERATED_DOCUMENTS_STEP.version);
}

// The addresses are split outside the condition, so this happens at each start and also for
// profiles whose columns were there before. It has to come after the columns are added.
void SchemaUpgrade::_migrate_structured_user_address_schema() {
    if (lacks_any_column(db_, "users", USER_ADDRESS_COLUMNS)) {
        backup(STRUCTURED_ADDRESS_STEP.backup_suffix);
        add_missing_columns(db_, "users", USER_ADDRESS_COLUMNS);
    }
    split_user_addresses(db_);
    stamp_version(STRUCTURED_ADDRESS_STEP.version);
}

void SchemaUpgrade::_migrate_offer_items_schema() {
    // Whether offer_items exists says nothing here, because create_base_tables() has just created
    // it. The step therefore asks for offers, and an existing copy keeps backup() from taking
    // another at the next start.
    if (any_rows_in(db_, OFFER_DATA)) backup(OFFER_ITEMS_STEP.backup_suffix);
    db_.exec(std::string(CREATE_OFFER_ITEMS));
    db_.exec(std::string(ADD_MISSING_OFFER_POSITIONS));
    execute_all(db_, OFFER_ITEM_INDEXES);
    stamp_version(OFFER_ITEMS_STEP.version);
}

void SchemaUpgrade::_migrate_offer_item_details_schema() {
    if (lacks_any_column(db_, "offer_items", OFFER_ITEM_DETAIL_COLUMNS)) {
        if (any_rows_in(db_, OFFER_DATA)) backup(OFFER_DETAILS_STEP.backup_suffix);
        add_missing_columns(db_, "offer_items", OFFER_ITEM_DETAIL_COLUMNS);
    }
    stamp_version(OFFER_DETAILS_STEP.version);
}

void SchemaUpgrade::_migrate_company_branding_schema() {
    if (lacks_any_column(db_, "users", USER_LOGO_COLUMNS) ||
        lacks_any_column(db_, "offers", OFFER_TEXT_COLUMNS)) {
        backup(COMPANY_BRANDING_STEP.backup_suffix);
        add_missing_columns(db_, "users", USER_LOGO_COLUMNS);
        add_missing_columns(db_, "offers", OFFER_TEXT_COLUMNS);
    }
    stamp_version(COMPANY_BRANDING_STEP.version);
}

// ---------------------------------------------------------------- steps 10 to 13

void SchemaUpgrade::_migrate_loan_document_schema() {
    // The copy depends on the table being absent and on rows in other tables: a new, empty file
    // gets the table without leaving a copy behind. The next steps for employees and acquisitions
    // work the same way.
    if (!table_exists(db_, "loan_documents")) {
        if (any_rows_in(db_, LOAN_STEP_DATA)) backup(LOAN_DOCUMENT_STEP.backup_suffix);
        db_.exec(std::string(CREATE_LOAN_DOCUMENTS));
    }
    execute_all(db_, LOAN_DOCUMENT_INDEXES);
    stamp_version(LOAN_DOCUMENT_STEP.version);
}

void SchemaUpgrade::_migrate_employee_schema() {
    if (!table_exists(db_, "employees")) {
        if (any_rows_in(db_, EMPLOYEE_STEP_DATA)) backup(EMPLOYEE_STEP.backup_suffix);
        db_.exec(std::string(CREATE_EMPLOYEES));
    }
    execute_all(db_, EMPLOYEE_INDEXES);
    stamp_version(EMPLOYEE_STEP.version);
}

void SchemaUpgrade::_migrate_acquisition_schema() {
    if (!table_exists(db_, "acquisitions")) {
        if (any_rows_in(db_, ACQUISITION_STEP_DATA)) backup(ACQUISITION_STEP.backup_suffix);
        db_.exec(std::string(CREATE_ACQUISITIONS));
    }
    execute_all(db_, ACQUISITION_INDEXES);
    stamp_version(ACQUISITION_STEP.version);
}

void SchemaUpgrade::_migrate_employee_details_schema() {
    if (lacks_any_column(db_, "employees", EMPLOYEE_DETAIL_COLUMNS)) {
        if (any_rows_in(db_, BUSINESS_DATA)) backup(EMPLOYEE_DETAILS_STEP.backup_suffix);
        add_missing_columns(db_, "employees", EMPLOYEE_DETAIL_COLUMNS);
    }
    stamp_version(EMPLOYEE_DETAILS_STEP.version);
}

// ---------------------------------------------------------------- step 14: depreciation

void SchemaUpgrade::_migrate_depreciation_schema() {
    const bool depreciation_columns_missing =
        lacks_any_column(db_, "acquisitions", ACQUISITION_DEPRECIATION_COLUMNS);
    const bool catalogue_exists = table_exists(db_, "afa_assets");
    bool construction_entries_present = false;
    // Compares the first 11 characters of the key with "baugewerbe-"; one matching row is enough.
    // The query is confined to this block so that it is finished before backup() commits.
    if (catalogue_exists) {
        SQLite::Statement probe(db_, "SELECT 1 FROM afa_assets WHERE substr(asset_key, 1, ?) = ?");
        probe.bind(1, static_cast<int>(CONSTRUCTION_ASSET_KEY_PREFIX.size()));
        probe.bind(2, std::string(CONSTRUCTION_ASSET_KEY_PREFIX));
        construction_entries_present = probe.executeStep();
    }

    // A catalogue from before the construction table arrives: keep a copy of it.
    if (!depreciation_columns_missing && catalogue_exists && !construction_entries_present &&
        any_rows_in(db_, BUSINESS_DATA)) {
        backup(AFA_CONSTRUCTION_BACKUP_SUFFIX);
    }
    if (depreciation_columns_missing) {
        if (any_rows_in(db_, BUSINESS_DATA)) backup(DEPRECIATION_STEP.backup_suffix);
        add_missing_columns(db_, "acquisitions", ACQUISITION_DEPRECIATION_COLUMNS);
    }
    db_.exec(std::string(CREATE_AFA_ASSETS));
    refresh_afa_catalogue();
    execute_all(db_, AFA_ASSET_INDEXES);
    stamp_version(DEPRECIATION_STEP.version);
}

// Writes the program's whole list through one prepared statement, so a changed entry reaches
// existing files at their next start. Rows whose entry is no longer in the list are not deleted
// here.
void SchemaUpgrade::refresh_afa_catalogue() {
    SQLite::Statement upsert(db_, std::string(UPSERT_AFA_ASSET));
    for (const auto& entry : afa_catalogue_entries()) {
        // SQLite refuses new values for a statement that has run and has not been reset.
        upsert.reset();
        upsert.bind(1, entry.asset_key);
        upsert.bind(2, entry.name);
        upsert.bind(3, entry.useful_life_years);
        upsert.bind(4, entry.reference);
        upsert.bind(5, joined_aliases(entry));
        upsert.bind(6, entry.movable ? 1 : 0);
        upsert.bind(7, entry.source_name);
        upsert.bind(8, entry.source_url);
        upsert.exec();
    }
}

// ---------------------------------------------------------------- steps 15 to 20

void SchemaUpgrade::_migrate_gwg_schema() {
    if (lacks_any_column(db_, "acquisitions", ACQUISITION_GWG_COLUMNS)) {
        if (any_rows_in(db_, BUSINESS_DATA)) backup(GWG_STEP.backup_suffix);
        add_missing_columns(db_, "acquisitions", ACQUISITION_GWG_COLUMNS);
    }
    stamp_version(GWG_STEP.version);
}

void SchemaUpgrade::_migrate_gwg_pool_schema() {
    // One absent table of the two is enough for a copy. The pools are created before the items
    // that belong to them.
    if ((!table_exists(db_, "gwg_pools") || !table_exists(db_, "gwg_pool_items")) &&
        any_rows_in(db_, BUSINESS_DATA)) {
        backup(GWG_POOL_STEP.backup_suffix);
    }
    db_.exec(std::string(CREATE_GWG_POOLS));
    db_.exec(std::string(CREATE_GWG_POOL_ITEMS));
    execute_all(db_, GWG_POOL_INDEXES);
    stamp_version(GWG_POOL_STEP.version);
}

void SchemaUpgrade::_migrate_annual_closing_schema() {
    if (!table_exists(db_, "annual_closings") && any_rows_in(db_, JOURNAL_DATA)) {
        backup(ANNUAL_CLOSING_STEP.backup_suffix);
    }
    db_.exec(std::string(CREATE_ANNUAL_CLOSINGS));
    stamp_version(ANNUAL_CLOSING_STEP.version);
}

// The condition only decides about the copy. Columns, table and indexes are handled at each start,
// and the payroll number column must exist before its index is created.
void SchemaUpgrade::_migrate_employee_time_schema() {
    const bool something_missing =
        lacks_any_column(db_, "employees", EMPLOYEE_PAYROLL_NUMBER_COLUMNS) ||
        !table_exists(db_, "time_entries");
    if (something_missing && any_rows_in(db_, EMPLOYEE_TIME_STEP_DATA)) {
        backup(EMPLOYEE_TIME_STEP.backup_suffix);
    }
    add_missing_columns(db_, "employees", EMPLOYEE_PAYROLL_NUMBER_COLUMNS);
    execute_all(db_, EMPLOYEE_PAYROLL_NUMBER_INDEXES);
    db_.exec(std::string(CREATE_TIME_ENTRIES));
    execute_all(db_, TIME_ENTRY_INDEXES);
    stamp_version(EMPLOYEE_TIME_STEP.version);
}

void SchemaUpgrade::_migrate_employee_hourly_wage_schema() {
    if (lacks_any_column(db_, "employees", EMPLOYEE_HOURLY_WAGE_COLUMNS)) {
        if (any_rows_in(db_, EMPLOYEE_DATA)) backup(EMPLOYEE_HOURLY_WAGE_STEP.backup_suffix);
        add_missing_columns(db_, "employees", EMPLOYEE_HOURLY_WAGE_COLUMNS);
    }
    stamp_version(EMPLOYEE_HOURLY_WAGE_STEP.version);
}

void SchemaUpgrade::_migrate_user_role_schema() {
    if (lacks_any_column(db_, "users", USER_ROLE_COLUMNS)) {
        if (any_rows_in(db_, USER_DATA)) backup(USER_ROLE_STEP.backup_suffix);
        add_missing_columns(db_, "users", USER_ROLE_COLUMNS);
    }
    // Applied at each start, not only when the role columns are new, and after them because it
    // works on the roles.
    apply_owner_rule(db_);
    stamp_version(USER_ROLE_STEP.version);
}

// ---------------------------------------------------------------- free bookings

// Journal entries without an invoice (free bookings, their reversals, opening balances) need a
// journal whose invoice column may be empty and whose kinds include theirs. An older journal is
// rebuilt into that form: SQLite cannot change a column constraint in place.
void SchemaUpgrade::_migrate_free_booking_schema() {
    const auto columns = column_infos(db_, "journal_entries");
    const auto invoice_column = std::find_if(columns.begin(), columns.end(), [](const auto& c) {
        return c.name == "invoice_id";
    });
    // A NOT NULL invoice_id marks the older form. After the rebuild the column accepts NULL, so
    // this branch is taken once per file.
    if (invoice_column != columns.end() && invoice_column->not_null) {
        if (any_rows_in(db_, JOURNAL_DATA)) backup(FREE_BOOKING_BACKUP_SUFFIX);
        // Needed besides the backup: backup() leaves the work open when the copy exists, and it is
        // not called at all for an empty journal. The rebuild starts its own transaction, and
        // SQLite does not allow one inside another.
        commit_work();
        rebuild_journal_for_free_bookings(columns);
        begin_work();
    }
    db_.exec(std::string(CREATE_BOOKINGS));
    execute_all(db_, BOOKING_INDEXES);
}

// Builds the new journal under a temporary name, copies the rows, drops the old table and gives
// the new one its name. This order differs from rebuild_journal() on purpose: journal_lines is not
// touched and goes on referring to journal_entries. Foreign keys must be off, since dropping a
// table that others refer to would otherwise delete its rows first and act on the lines.
void SchemaUpgrade::rebuild_journal_for_free_bookings(const std::vector<ColumnInfo>& old_columns) {
    ForeignKeysOff foreign_keys_off(db_);
    SQLite::Transaction rebuild(db_, SQLite::TransactionBehavior::IMMEDIATE);

    // The indexes and triggers of the old table go with it; they are created again afterwards.
    std::vector<std::string> dependents;
    {
        // Indexes that SQLite made itself for a UNIQUE or PRIMARY KEY constraint have no SQL text
        // and come back with the new table, so they are left out. Sorting by type puts indexes
        // before triggers. The texts have to be read before the DROP, which removes them from
        // sqlite_master.
        SQLite::Statement query(db_,
                                "SELECT sql FROM sqlite_master WHERE tbl_name = 'journal_entries' "
                                "AND type IN ('index', 'trigger') AND sql IS NOT NULL "
                                "ORDER BY type, name");
        while (query.executeStep()) dependents.push_back(query.getColumn(0).getString());
    }

    const std::string table(REBUILT_JOURNAL_ENTRIES_TABLE);
    std::string create(CREATE_JOURNAL_ENTRIES);
    // Takes the regular statement and changes only its head, so the rebuilt table cannot differ
    // from that of a new file. The head must occur in the statement exactly as written: if it is
    // not found, replace() throws on the npos position and the transaction is rolled back.
    const std::size_t head = create.find(CREATE_JOURNAL_ENTRIES_HEAD);
    create.replace(head, CREATE_JOURNAL_ENTRIES_HEAD.size(), "CREATE TABLE " + table + " (");
    db_.exec(create);

    // Columns that steps beyond the base form added keep their data: they are added to the new
    // table the way an upgrade step adds a column.
    const auto new_columns = table_columns(db_, table);
    std::string copied;
    for (const ColumnInfo& column : old_columns) {
        if (!contains(new_columns, column.name)) {
            std::string addition = "ALTER TABLE " + table + " ADD COLUMN " +
                                   quoted_identifier(column.name) + " " + column.type;
            // SQLite refuses to add a NOT NULL column without a default, so NOT NULL is kept only
            // together with one. An INTEGER column that is NOT NULL with default 0 is added as
            // INTEGER NOT NULL DEFAULT 0; without a default only the name and type are used.
            if (column.default_value) {
                if (column.not_null) addition += " NOT NULL";
                addition += " DEFAULT " + *column.default_value;
            }
            db_.exec(addition);
        }
        // Builds one list such as "id", "invoice_id" and uses it for both the INSERT and the
        // SELECT. The values therefore land in the right columns even where the two tables order
        // them differently.
        if (!copied.empty()) copied += ", ";
        copied += quoted_identifier(column.name);
    }
    db_.exec("INSERT INTO " + table + " (" + copied + ") SELECT " + copied +
             " FROM journal_entries");
    db_.exec("DROP TABLE journal_entries");
    // The lines keep referring to journal_entries by name; the legacy rename leaves every other
    // statement of the schema untouched.
    db_.exec("PRAGMA legacy_alter_table = ON");
    db_.exec("ALTER TABLE " + table + " RENAME TO journal_entries");
    db_.exec("PRAGMA legacy_alter_table = OFF");
    // Runs after the rename, because the stored texts name journal_entries, and after the copy, so
    // that the triggers do not fire for the copied rows.
    for (const std::string& statement : dependents) db_.exec(statement);
    rebuild.commit();
}
// ---------------------------------------------------------------- journal chain and change log

void SchemaUpgrade::_migrate_journal_chain_schema() {
    const bool chain_missing = lacks_any_column(db_, "journal_entries", JOURNAL_CHAIN_COLUMNS);
    if ((chain_missing || !table_exists(db_, "change_log")) && any_rows_in(db_, BUSINESS_DATA)) {
        backup(JOURNAL_CHAIN_STEP.backup_suffix);
    }
    if (chain_missing) {
        add_missing_columns(db_, "journal_entries", JOURNAL_CHAIN_COLUMNS);
        (void)build_journal_chain(db_);
    }
    db_.exec(std::string(INDEX_JOURNAL_SEQUENCE));
    db_.exec(std::string(CREATE_CHANGE_LOG));
    stamp_version(JOURNAL_CHAIN_STEP.version);
}

// Called after all steps, when the tables have their final columns and the steps have finished
// filling existing rows.
void SchemaUpgrade::install_posting_guards() { execute_all(db_, POSTING_GUARDS); }

// ---------------------------------------------------------------- invoice positions and tax cases

void SchemaUpgrade::_migrate_invoice_model_schema() {
    const bool lacks_columns =
        lacks_any_column(db_, "users", INVOICE_MODEL_USER_COLUMNS) ||
        lacks_any_column(db_, "partners", INVOICE_MODEL_PARTNER_COLUMNS) ||
        lacks_any_column(db_, "invoices", INVOICE_MODEL_INVOICE_COLUMNS) ||
        lacks_any_column(db_, "offers", INVOICE_MODEL_OFFER_COLUMNS) ||
        !table_exists(db_, "invoice_items") || !table_exists(db_, "invoice_tax_breakdown");
    if (lacks_columns) {
        if (any_rows_in(db_, BUSINESS_DATA)) backup(INVOICE_MODEL_STEP.backup_suffix);
        add_missing_columns(db_, "users", INVOICE_MODEL_USER_COLUMNS);
        add_missing_columns(db_, "partners", INVOICE_MODEL_PARTNER_COLUMNS);
        add_missing_columns(db_, "invoices", INVOICE_MODEL_INVOICE_COLUMNS);
        add_missing_columns(db_, "offers", INVOICE_MODEL_OFFER_COLUMNS);
        db_.exec(std::string(CREATE_INVOICE_ITEMS));
        db_.exec(std::string(CREATE_INVOICE_TAX_BREAKDOWN));
    }
    db_.exec(std::string(ADD_MISSING_INVOICE_ITEMS));
    db_.exec(std::string(ADD_MISSING_INVOICE_BREAKDOWN));
    execute_all(db_, INVOICE_MODEL_INDEXES);
    stamp_version(INVOICE_MODEL_STEP.version);
}

// ---------------------------------------------------------------- step 25: bank statements

void SchemaUpgrade::_migrate_bank_statement_schema() {
    if (!table_exists(db_, "bank_transactions") && any_rows_in(db_, BUSINESS_DATA)) {
        backup(BANK_STATEMENT_STEP.backup_suffix);
    }
    execute_all(db_, BANK_STATEMENT_STATEMENTS);
    stamp_version(BANK_STATEMENT_STEP.version);
}

// The indexes only add lookups; building them reads each table once (well under a second for
// a hundred thousand invoices), so existing files get them at their next start.
void SchemaUpgrade::_migrate_lookup_index_schema() {
    const bool missing = std::any_of(LOOKUP_INDEX_NAMES.begin(), LOOKUP_INDEX_NAMES.end(),
                                     [&](std::string_view name) { return !index_exists(db_, name); });
    if (missing) {
        if (any_rows_in(db_, BUSINESS_DATA)) backup(LOOKUP_INDEX_STEP.backup_suffix);
        execute_all(db_, LOOKUP_INDEXES);
    }
    stamp_version(LOOKUP_INDEX_STEP.version);
}

// ---------------------------------------------------------------- the second fiscal year

void SchemaUpgrade::_migrate_second_year_schema() {
    const bool changes = lacks_any_column(db_, "users", USER_LEGAL_FORM_COLUMNS) ||
                         lacks_any_column(db_, "acquisitions", ACQUISITION_ACCOUNT_COLUMNS) ||
                         !table_exists(db_, "depreciation_bookings");
    if (changes && any_rows_in(db_, BUSINESS_DATA)) backup(SECOND_YEAR_BACKUP_SUFFIX);
    add_missing_columns(db_, "users", USER_LEGAL_FORM_COLUMNS);
    add_missing_columns(db_, "acquisitions", ACQUISITION_ACCOUNT_COLUMNS);
    db_.exec(std::string(FILL_ACQUISITION_ACCOUNTS));
    db_.exec(std::string(CREATE_DEPRECIATION_BOOKINGS));
    db_.exec(std::string(INDEX_DEPRECIATION_BOOKINGS_OPEN));
}

// ---------------------------------------------------------------- profit method

void SchemaUpgrade::_migrate_profit_method_schema() {
    // With the columns in place there is nothing left to do, not even a stamp, so the step can end
    // here. The tax settings below follow the same pattern.
    if (!lacks_any_column(db_, "users", USER_PROFIT_METHOD_COLUMNS)) return;
    if (any_rows_in(db_, USER_DATA)) backup(PROFIT_METHOD_BACKUP_SUFFIX);
    add_missing_columns(db_, "users", USER_PROFIT_METHOD_COLUMNS);
}

// ---------------------------------------------------------------- step 28: e-invoice default

void SchemaUpgrade::_migrate_e_invoice_default_schema() {
    if (lacks_any_column(db_, "users", E_INVOICE_DEFAULT_USER_COLUMNS)) {
        if (any_rows_in(db_, BUSINESS_DATA)) backup(E_INVOICE_DEFAULT_STEP.backup_suffix);
        add_missing_columns(db_, "users", E_INVOICE_DEFAULT_USER_COLUMNS);
    }
    stamp_version(E_INVOICE_DEFAULT_STEP.version);
}

// ---------------------------------------------------------------- tax settings

void SchemaUpgrade::_migrate_tax_settings_schema() {
    if (!lacks_any_column(db_, "users", TAX_SETTINGS_USER_COLUMNS)) return;
    if (any_rows_in(db_, BUSINESS_DATA)) backup(TAX_SETTINGS_BACKUP_SUFFIX);
    add_missing_columns(db_, "users", TAX_SETTINGS_USER_COLUMNS);
}

// ---------------------------------------------------------------- step 29: bank matching

void SchemaUpgrade::_migrate_bank_matching_schema() {
    const bool lacks =
        lacks_any_column(db_, "invoices", BANK_MATCHING_INVOICE_COLUMNS) ||
        !table_exists(db_, "bank_rules") || !table_exists(db_, "payment_reminders");
    if (lacks) {
        if (any_rows_in(db_, BUSINESS_DATA)) backup(BANK_MATCHING_STEP.backup_suffix);
        add_missing_columns(db_, "invoices", BANK_MATCHING_INVOICE_COLUMNS);
        // Invoices posted before the columns existed get their keys once.
        fill_invoice_match_keys(db_);
    }
    execute_all(db_, BANK_MATCHING_STATEMENTS);
    stamp_version(BANK_MATCHING_STEP.version);
}

// ---------------------------------------------------------------- parties of posted invoices

// A new table that the posting fills from now on; invoices posted before it stay without a
// record and their e-invoices keep using the current profile and partner.
void SchemaUpgrade::_migrate_invoice_parties_schema() {
    if (table_exists(db_, "invoice_parties")) return;
    if (any_rows_in(db_, BUSINESS_DATA)) backup(INVOICE_PARTIES_BACKUP_SUFFIX);
    db_.exec(std::string(CREATE_INVOICE_PARTIES));
}

// ---------------------------------------------------------------- session expiry index

// Every session lookup asks whether any session has expired; without the index that question
// reads every session row.
void SchemaUpgrade::_migrate_session_expiry_index_schema() {
    if (index_exists(db_, SESSION_EXPIRY_INDEX_NAME)) return;
    if (any_rows_in(db_, USER_DATA)) backup(SESSION_EXPIRY_INDEX_BACKUP_SUFFIX);
    db_.exec(std::string(CREATE_SESSION_EXPIRY_INDEX));
}

// ---------------------------------------------------------------- chart of accounts

void SchemaUpgrade::seed_chart_of_accounts() {
    SQLite::Statement insert(db_, std::string(INSERT_DEMO_ACCOUNT));
    for (const auto& account : DEMO_ACCOUNTS) {
        insert.reset();
        insert.bind(1, std::string(account.code));
        insert.bind(2, std::string(account.name));
        insert.bind(3, std::string(account.category));
        insert.bind(4, account.selectable ? 1 : 0);
        insert.bind(5, std::string(account.usage));
        if (account.allowed_tax_rate) {
            insert.bind(6, *account.allowed_tax_rate);
        } else {
            // Binds NULL for an account without a fixed tax rate. This has to be done explicitly:
            // reset() keeps the bound values, so the account would otherwise take over the rate of
            // the one before it.
            insert.bind(6);
        }
        insert.exec();
    }
}

}  // namespace kontavia
