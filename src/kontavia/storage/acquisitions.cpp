// The acquisition register: registration with its depreciation choice, the depreciation preview
// of entered values, and the list. Registering writes one row and nothing else; it is refused in
// a finalized fiscal year like every booking.
#include "kontavia/assets/acquisition_rules.h"
#include "kontavia/assets/depreciation.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/uuid.h"
#include "kontavia/storage/acting_user.h"
#include "kontavia/storage/assets_store.h"
#include "kontavia/storage/chart_of_accounts.h"
#include "kontavia/storage/period_lock.h"
#include "kontavia/storage/row.h"
#include "kontavia/storage/statement_binding.h"

namespace kontavia {

namespace {

constexpr const char* SELECT_POOL_OF_YEAR = "SELECT 1 FROM gwg_pools WHERE fiscal_year = ?1";
constexpr const char* SELECT_AFA_ENTRY =
    "SELECT name, useful_life_years, reference, movable, source_url FROM afa_assets "
    "WHERE asset_key = ?1";
// The list has 21 columns but 20 parameters, because depreciation_notes is the literal ''. From
// created_by_user_id on, the parameter number is one lower than the column's position: the seventh
// column takes ?6, the last one ?20.
constexpr const char* INSERT_ACQUISITION =
    "INSERT INTO acquisitions (id, description, acquisition_date, acquisition_costs_cents, "
    "ancillary_costs_cents, depreciation_notes, created_by_user_id, created_at, "
    "depreciation_enabled, depreciation_method, afa_asset_key, afa_asset_name, "
    "afa_useful_life_years, afa_reference, afa_source_url, depreciation_rate_basis_points, "
    "gwg_immediate, gwg_eligibility_confirmed, gwg_limit_cents, asset_account_code, invoice_id) "
    "VALUES (?1, ?2, ?3, ?4, ?5, '', ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
    "?19, ?20)";
// Registrations of the same date and second keep their insertion order (newest first).
constexpr const char* SELECT_ACQUISITIONS =
    "SELECT a.id, a.description, a.acquisition_date, a.acquisition_costs_cents, "
    "a.ancillary_costs_cents, a.depreciation_notes, a.created_by_user_id, a.created_at, "
    "a.depreciation_enabled, a.depreciation_method, a.afa_asset_key, a.afa_asset_name, "
    "a.afa_useful_life_years, a.afa_reference, a.afa_source_url, "
    "a.depreciation_rate_basis_points, a.gwg_immediate, a.gwg_eligibility_confirmed, "
    "a.gwg_limit_cents, "
    "a.acquisition_costs_cents + a.ancillary_costs_cents AS total_acquisition_costs_cents, "
    "TRIM(COALESCE(u.first_name, '') || ' ' || COALESCE(u.last_name, '')) AS created_by_name, "
    "a.asset_account_code, a.invoice_id "
    "FROM acquisitions a LEFT JOIN users u ON u.id = a.created_by_user_id "
    "WHERE ?1 IS NULL OR a.id = ?1 "
    "ORDER BY a.acquisition_date DESC, a.created_at DESC, a.rowid DESC";

// The invoice an acquisition links to: its kind, and whether its own entry debits `?2`.
constexpr const char* SELECT_LINKED_INVOICE =
    "SELECT i.invoice_type, i.invoice_number, EXISTS (SELECT 1 FROM journal_entries e "
    "JOIN journal_lines l ON l.journal_entry_id = e.id WHERE e.invoice_id = i.id "
    "AND e.entry_kind = 'invoice' AND l.account_code = ?2 AND l.debit_cents > 0) "
    "FROM invoices i WHERE i.id = ?1";

constexpr const char* POOL_CONFLICT =
    "Für dieses Wirtschaftsjahr besteht bereits ein Sammelposten. Poolfähige Wirtschaftsgüter "
    "müssen einheitlich dem Sammelposten zugeordnet werden.";
constexpr const char* UNKNOWN_AFA_ENTRY =
    "Bitte ein Anlagegut aus der AfA-Referenzdatenbank auswählen.";

// A catalogue entry as far as a depreciation plan copies it.
struct AfaEntry {
    std::string name;
    AfaEntryFacts facts;
    std::string reference;
    std::string source_url;
};

AfaEntry find_afa_entry(SQLite::Database& db, const std::string& asset_key) {
    SQLite::Statement statement(db, SELECT_AFA_ENTRY);
    statement.bind(1, asset_key);
    if (!statement.executeStep()) throw AccountingError(UNKNOWN_AFA_ENTRY);
    // The facts take columns 1 and 3, since movable comes after reference in SELECT_AFA_ENTRY.
    // These indexes must change together with that column list.
    return AfaEntry{
        statement.getColumn(0).getString(),
        AfaEntryFacts{statement.getColumn(1).getInt(), statement.getColumn(3).getInt() != 0},
        statement.getColumn(2).getString(), statement.getColumn(4).getString()};
}

// Without an id, ?1 is NULL and the WHERE clause lets every row through; with one, only that row
// remains. Registration and list both read through here, so their records have the same shape,
// including the computed total: costs of 100000 and ancillary costs of 5000 give 105000 cents.
boost::json::array select_acquisitions(SQLite::Database& db,
                                       const std::optional<std::string>& acquisition_id) {
    SQLite::Statement statement(db, SELECT_ACQUISITIONS);
    bind_optional(statement, 1, acquisition_id);
    return rows_to_array(statement);
}

// The depreciation columns of a registration, decided by its depreciation choice.
struct DepreciationPlan {
    // A default-constructed plan is the one for a registration without depreciation: its texts are
    // empty and its optional numbers absent. The text columns therefore receive empty strings,
    // while the absent numbers become NULL.
    std::string afa_asset_key;
    std::string afa_asset_name;
    std::optional<int> useful_life_years;
    std::string reference;
    std::string source_url;
    std::optional<int> rate_basis_points;
    bool gwg_eligibility_confirmed = false;
    std::optional<int> gwg_limit_cents;
};

// Checks the limit first, then the user's confirmation, then a conflict with the year's pool, so
// the first failing check decides the message. The catalogue is not consulted, which leaves the
// key, name and useful life of the plan unset.
DepreciationPlan immediate_write_off_plan(SQLite::Database& db, const AcquisitionInput& input) {
    const std::int64_t decisive = input.decisive_value_cents();
    check_gwg_limit(decisive);
    if (!input.gwg_eligibility_confirmed) {
        throw AccountingError(
            "Bitte bestätigen, dass das Wirtschaftsgut beweglich, abnutzbar und selbständig "
            "nutzbar "
            "ist.");
    }
    // Only values strictly above the lower pool bound collide with a pool; a value exactly on the
    // bound can still be written off at once in a year that has one. The year of the acquisition
    // date is looked up as the pool's fiscal year.
    if (decisive > GWG_POOL_MIN_EXCLUSIVE_CENTS) {
        SQLite::Statement pool(db, SELECT_POOL_OF_YEAR);
        pool.bind(1, input.date.year);
        if (pool.executeStep()) throw AccountingError(POOL_CONFLICT);
    }
    DepreciationPlan plan;
    plan.reference = GWG_REFERENCE;
    plan.source_url = GWG_SOURCE_URL;
    plan.rate_basis_points = FULL_RATE_BASIS_POINTS;
    plan.gwg_eligibility_confirmed = true;
    // The limit is stored with the row, so the record still shows which limit applied if the
    // constant changes later.
    plan.gwg_limit_cents = static_cast<int>(GWG_LIMIT_CENTS);
    return plan;
}

// Copies the entry's values into the plan instead of relying on the key alone. The register reads
// these copies without joining afa_assets, so a later change to the catalogue leaves registered
// acquisitions as they were. The rate is not copied but derived from method, entry facts and date.
DepreciationPlan catalogue_plan(SQLite::Database& db, const AcquisitionInput& input) {
    const AfaEntry entry = find_afa_entry(db, input.afa_asset_key);
    DepreciationPlan plan;
    plan.rate_basis_points = afa_rate_for(input.depreciation_method, entry.facts, input.date);
    plan.afa_asset_key = input.afa_asset_key;
    plan.afa_asset_name = entry.name;
    plan.useful_life_years = entry.facts.useful_life_years;
    plan.reference = entry.reference;
    plan.source_url = entry.source_url;
    return plan;
}

// The asset account must be a fixed-asset account (class 0) of the chart or the catalogue; a
// catalogue account joins the chart here.
void check_asset_account(SQLite::Database& db, const std::string& code) {
    // Must run before read_chart: it may add the account to the chart, and chart.at(code) below
    // relies on finding it there.
    if (!ensure_catalogue_account_in_chart(db, code)) {
        throw AccountingError("Das Anlagekonto " + code +
                              " gibt es weder im Kontenplan noch im Kontenkatalog.");
    }
    const auto chart = read_chart(db);
    const BookingAccount& account = chart.at(code);
    // Both conditions must hold. An ASSET account with the code 1200 is refused because it is
    // outside class 0, and a code starting with 0 is refused when its category differs.
    if (account.category != "ASSET" || !code.starts_with('0')) {
        throw AccountingError("Das Anlagekonto " + code + " ist kein Konto des Anlagevermögens.");
    }
}

// A linked invoice must be an incoming invoice booked on the acquisition's asset account.
void check_linked_invoice(SQLite::Database& db, const AcquisitionInput& input) {
    if (input.invoice_id.empty()) return;
    SQLite::Statement invoice(db, SELECT_LINKED_INVOICE);
    invoice.bind(1, input.invoice_id);
    invoice.bind(2, input.asset_account_code);
    // No row means the invoice itself is missing. An invoice without a matching booking still
    // yields a row, with 0 in column 2, and is reported separately below.
    if (!invoice.executeStep()) throw InvoiceNotFoundError("Die Rechnung wurde nicht gefunden.");
    if (invoice.getColumn(0).getString() != "incoming") {
        throw AccountingError(
            "Mit einer Anschaffung lässt sich nur eine Eingangsrechnung verknüpfen.");
    }
    // The flag counts only a debit above zero on the asset account, in an entry of kind 'invoice'.
    // A credit there, or a debit from another kind of entry, does not satisfy it.
    if (invoice.getColumn(2).getInt() == 0) {
        throw AccountingError("Die Eingangsrechnung " + invoice.getColumn(1).getString() +
                              " ist nicht auf das Anlagekonto " + input.asset_account_code +
                              " gebucht.");
    }
}

// Disabled depreciation takes precedence over the immediate write-off flag, so in that case
// neither the limit nor the pool is checked.
DepreciationPlan plan_for(SQLite::Database& db, const AcquisitionInput& input) {
    if (!input.depreciation_enabled) return DepreciationPlan{};
    if (input.gwg_immediate) return immediate_write_off_plan(db, input);
    return catalogue_plan(db, input);
}

}  // namespace

// The payload is read before the database is opened, so input rejected there takes no write lock.
// Everything after that runs in one transaction, and an exception from any check rolls it back.
boost::json::object AssetsStore::create_acquisition(
    const boost::json::object& payload, const std::optional<std::string>& user_id) const {
    const AcquisitionInput input = read_acquisition_registration(payload);
    const std::string id = new_uuid4();
    const std::string created_at = utc_timestamp(database_.clock().now());

    Connection db = database_.connect();
    // IMMEDIATE takes the write lock up front. The period, pool and invoice checks thus still hold
    // when the row is inserted, because no other connection can write in between.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    require_acting_user(db, user_id);
    assert_period_open(db, input.acquisition_date);
    const DepreciationPlan plan = plan_for(db, input);
    check_asset_account(db, input.asset_account_code);
    check_linked_invoice(db, input);

    SQLite::Statement insert(db, INSERT_ACQUISITION);
    insert.bind(1, id);
    insert.bind(2, input.description);
    insert.bind(3, input.acquisition_date);
    insert.bind(4, input.acquisition_costs_cents);
    insert.bind(5, input.ancillary_costs_cents);
    bind_optional(insert, 6, user_id);
    insert.bind(7, created_at);
    insert.bind(8, input.depreciation_enabled ? 1 : 0);
    insert.bind(9, input.depreciation_method);
    insert.bind(10, plan.afa_asset_key);
    insert.bind(11, plan.afa_asset_name);
    bind_optional(insert, 12, plan.useful_life_years);
    insert.bind(13, plan.reference);
    insert.bind(14, plan.source_url);
    bind_optional(insert, 15, plan.rate_basis_points);
    // Repeats the precedence of plan_for: with depreciation disabled and the write-off flag set, 0
    // is stored, matching the plan's absent limit and rate.
    insert.bind(16, input.depreciation_enabled && input.gwg_immediate ? 1 : 0);
    insert.bind(17, plan.gwg_eligibility_confirmed ? 1 : 0);
    bind_optional(insert, 18, plan.gwg_limit_cents);
    insert.bind(19, input.asset_account_code);
    bind_text_or_null(insert, 20, input.invoice_id);
    insert.exec();

    // Read back before the commit, on the same connection, which already sees its own uncommitted
    // row. This supplies the total and the creator's name, which the INSERT does not hold.
    boost::json::array stored = select_acquisitions(db, id);
    transaction.commit();
    return std::move(stored.at(0).as_object());
}

boost::json::object AssetsStore::preview_acquisition_depreciation(
    const boost::json::object& payload) const {
    const AcquisitionInput input = read_acquisition_preview(payload);
    const std::int64_t decisive = input.decisive_value_cents();
    // Rate and useful life start absent. The immediate write-off leaves them so and is marked by
    // the last field; the catalogue branch fills in both.
    DepreciationInput schedule{decisive,     input.date,   input.depreciation_method,
                               std::nullopt, std::nullopt, input.gwg_immediate};
    if (input.gwg_immediate) {
        // This branch needs no database access: only the value limit is checked, not whether the
        // year already has a pool.
        check_gwg_limit(decisive);
    } else {
        Connection db = database_.connect();
        SQLite::Transaction transaction(db);
        const AfaEntry entry = find_afa_entry(db, input.afa_asset_key);
        transaction.commit();
        // Uses the same rate function as catalogue_plan, so the preview and a registration with
        // the same method, entry and date arrive at the same rate.
        schedule.rate_basis_points =
            afa_rate_for(input.depreciation_method, entry.facts, input.date);
        schedule.useful_life_years = entry.facts.useful_life_years;
    }
    return depreciation_preview_to_json(build_depreciation_preview(schedule));
}

// An id that matches nothing gives an empty array, not an error.
boost::json::array AssetsStore::list_acquisitions(
    const std::optional<std::string>& acquisition_id) const {
    Connection db = database_.connect();
    SQLite::Transaction transaction(db);
    boost::json::array acquisitions = select_acquisitions(db, acquisition_id);
    transaction.commit();
    return acquisitions;
}

}  // namespace kontavia
