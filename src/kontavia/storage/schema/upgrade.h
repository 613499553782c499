// The start-up of a database file: creates the base tables, runs the 22 upgrade steps of the
// chain and the steps kept beside it in their fixed order, creates the tables kept beside the chain (e-invoices, access
// settings), installs the guards of posted data (triggers, schema/tables.h) and seeds the
// standard chart of accounts, all on one connection.
// Every step looks at the schema and data itself and changes only what is missing, so the whole
// sequence runs on every start, on new, old and current files alike. Before a risky change a
// step commits the work so far and takes its one-time backup copy (schema_backup.h). The
// sequence ends with `user_version` 29 and a commit; any failure rolls back the open work and
// propagates, and the next start repeats every step.
//
//   SQLite::Database db = repository.connect();
//   SchemaUpgrade(db, repository.database_path()).run();
//
// One instance per start-up; not thread-safe.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia {

// The version the last numbered step stamps: what a file reads after the start-up.
inline constexpr int LATEST_SCHEMA_VERSION = 29;

class SchemaUpgrade {
  public:
    struct ColumnInfo;

    SchemaUpgrade(SQLite::Database& db, std::filesystem::path database_path);

    // Base tables, the upgrade chain, the chart of accounts; committed at the end.
    void run();

  private:
    void create_base_tables();
    // Tables added beside the chain without a version of their own; after the chain, because
    // they refer to tables that its steps create.
    void create_addition_tables();
    void create_access_settings_table();

    void _migrate_journal_schema();
    void _migrate_partner_project_schema();
    void _migrate_invoice_document_schema();
    void _migrate_user_profile_schema();
    void _migrate_generated_documents_schema();
    void _migrate_structured_user_address_schema();
    void _migrate_offer_items_schema();
    void _migrate_offer_item_details_schema();
    void _migrate_company_branding_schema();
    void _migrate_loan_document_schema();
    void _migrate_employee_schema();
    void _migrate_acquisition_schema();
    void _migrate_employee_details_schema();
    void _migrate_depreciation_schema();
    void _migrate_gwg_schema();
    void _migrate_gwg_pool_schema();
    void _migrate_annual_closing_schema();
    void _migrate_employee_time_schema();
    void _migrate_employee_hourly_wage_schema();
    void _migrate_user_role_schema();
    // Beside the numbered chain: the journal form for entries without an invoice, and the table
    // of free bookings. Backup suffix ".pre-free-bookings.bak".
    void _migrate_free_booking_schema();
    // Step 24: invoice positions, tax breakdown, tax cases and the new master data members.
    void _migrate_invoice_model_schema();
    // Step 25: bank accounts, statement imports and bank transactions.
    void _migrate_bank_statement_schema();
    void _migrate_lookup_index_schema();
    // The journal's hash chain and the master-data change log; builds the chain of an older
    // file once, in entry order, after its backup.
    void _migrate_journal_chain_schema();
    // The triggers that refuse changes to posted data; after every step, so that a step that
    // rebuilds a guarded table gets them back in the same start.
    void install_posting_guards();
    void _migrate_second_year_schema();
    // Beside the chain: the profit method of the profile. Backup suffix ".pre-profit-method.bak".
    void _migrate_profit_method_schema();
    // Step 28: the profile's e-invoice default.
    void _migrate_e_invoice_default_schema();
    // The tax members of the profile; beside the numbered chain, with its own backup.
    void _migrate_tax_settings_schema();
    // Step 29: the invoice number keys and discounted amounts the bank matching looks up, the
    // bank rules and the payment reminders.
    void _migrate_bank_matching_schema();
    // Beside the numbered chain: the table of the parties each posted outgoing invoice was
    // issued with. Backup suffix ".pre-invoice-parties.bak".
    void _migrate_invoice_parties_schema();
    // Beside the numbered chain: the index of the sessions by their expiry, which the session
    // lookup's expiry test searches. Backup suffix ".pre-session-expiry-index.bak".
    void _migrate_session_expiry_index_schema();

    void seed_chart_of_accounts();

    // Replaces the journal tables of an older file by the current form in one transaction with
    // foreign-key enforcement switched off (and on again, whatever happens).
    void rebuild_journal(const std::vector<std::string>& legacy_entry_columns);
    bool journal_has_legacy_unique_constraint();
    // Replaces a journal header table whose invoice column is NOT NULL by the current form,
    // keeping every row, every added column, index and trigger, in one transaction with
    // foreign-key enforcement switched off.
    void rebuild_journal_for_free_bookings(const std::vector<ColumnInfo>& old_columns);
    void refresh_afa_catalogue();

    // The start-up's open work transaction (IMMEDIATE: the start-up decides on what it reads).
    void begin_work();
    // Commits the work so far, with the version the last step stamped.
    void commit_work();
    // Records the version that a step writes into user_version. It is written when the work is
    // committed, and only when it differs from the stored one, so that a current file is not
    // rewritten; the steps in between run in the same transaction and nobody sees their numbers.
    void stamp_version(int version);
    // Commits the work so far and writes the one-time copy for `suffix` unless it exists.
    void backup(std::string_view suffix);

    SQLite::Database& db_;
    std::filesystem::path database_path_;
    std::optional<SQLite::Transaction> work_;
    std::optional<int> stamped_version_;
};

}  // namespace kontavia
