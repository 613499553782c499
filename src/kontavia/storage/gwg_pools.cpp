// Low-value-asset pools: the forecast of submitted items, creating or extending the pool of a
// fiscal year, and the list with members, totals and the recomputed forecast. A pool is refused
// in a finalized fiscal year and in a year whose pool-eligible assets were written off at once.
#include <map>

#include "kontavia/assets/depreciation.h"
#include "kontavia/assets/gwg_pool_rules.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"
#include "kontavia/core/uuid.h"
#include "kontavia/storage/acting_user.h"
#include "kontavia/storage/assets_store.h"
#include "kontavia/storage/period_lock.h"
#include "kontavia/storage/row.h"
#include "kontavia/storage/statement_binding.h"

namespace kontavia {

namespace {

// Turns a submitted list of assets into a forecast or into stored pool members. The preview
// calculates from the request alone, while creation validates first, then checks the year, finds
// or inserts its pool and adds the items under one write lock. Creation and listing both end in
// select_pools, which joins members to pools in memory and derives totals and forecast from the
// stored rows. Those derived figures are therefore never written, and adding items changes them at
// the next read.
constexpr int LAST_MONTH = 12;
constexpr int LAST_DAY = 31;

// The comparison with ?2 is strict, so an asset costing exactly the bound limit does not block a
// pool. Acquisition and ancillary costs count together.
constexpr const char* SELECT_IMMEDIATE_WRITE_OFF_OF_YEAR =
    "SELECT 1 FROM acquisitions WHERE gwg_immediate = 1 AND substr(acquisition_date, 1, 4) = ?1 "
    "AND acquisition_costs_cents + ancillary_costs_cents > ?2 LIMIT 1";
constexpr const char* SELECT_POOL_ID_OF_YEAR = "SELECT id FROM gwg_pools WHERE fiscal_year = ?1";
constexpr const char* INSERT_POOL =
    "INSERT INTO gwg_pools (id, fiscal_year, useful_life_years, depreciation_rate_basis_points, "
    "source_url, created_by_user_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
// All items of one request in one statement: ?3 is a JSON array of item objects.
constexpr const char* INSERT_ITEMS =
    "INSERT INTO gwg_pool_items (id, pool_id, description, acquisition_date, "
    "acquisition_costs_cents, ancillary_costs_cents, eligibility_confirmed, created_at) "
    "SELECT json_extract(value, '$.id'), ?1, json_extract(value, '$.description'), "
    "json_extract(value, '$.acquisition_date'), json_extract(value, '$.acquisition_costs_cents'), "
    "json_extract(value, '$.ancillary_costs_cents'), 1, ?2 FROM json_each(?3) ORDER BY key";
// A null ?1 selects every pool, an id just that one. The left join keeps pools without a matching
// user. COALESCE is needed because || with a NULL operand yields NULL, and TRIM removes the
// separating space when a name part is missing.
constexpr const char* SELECT_POOLS =
    "SELECT p.id, p.fiscal_year, p.useful_life_years, p.depreciation_rate_basis_points, "
    "p.source_url, p.created_by_user_id, p.created_at, "
    "TRIM(COALESCE(u.first_name, '') || ' ' || COALESCE(u.last_name, '')) AS created_by_name "
    "FROM gwg_pools p LEFT JOIN users u ON u.id = p.created_by_user_id "
    "WHERE ?1 IS NULL OR p.id = ?1 ORDER BY p.fiscal_year DESC";
// Items sent in one request share created_at, so those with the same acquisition date come back in
// the order of their ids, not as submitted.
constexpr const char* SELECT_POOL_ITEMS =
    "SELECT id, pool_id, description, acquisition_date, acquisition_costs_cents, "
    "ancillary_costs_cents, eligibility_confirmed, created_at, "
    "acquisition_costs_cents + ancillary_costs_cents AS total_costs_cents "
    "FROM gwg_pool_items WHERE ?1 IS NULL OR pool_id = ?1 "
    "ORDER BY acquisition_date, created_at, id";

// The pool records with their members, totals and forecast; two queries whatever the size.
boost::json::array select_pools(SQLite::Database& db, const std::optional<std::string>& pool_id) {
    SQLite::Statement pools_statement(db, SELECT_POOLS);
    bind_optional(pools_statement, 1, pool_id);
    boost::json::array pools = rows_to_array(pools_statement);

    SQLite::Statement items_statement(db, SELECT_POOL_ITEMS);
    bind_optional(items_statement, 1, pool_id);
    // Grouping in a map avoids one item query per pool. Rows arrive sorted, and push_back keeps
    // that order within each pool.
    std::map<std::string, boost::json::array, std::less<>> items_by_pool;
    for (boost::json::value& item : rows_to_array(items_statement)) {
        const std::string owner(item.at("pool_id").as_string());
        items_by_pool[owner].push_back(std::move(item));
    }

    for (boost::json::value& value : pools) {
        boost::json::object& pool = value.as_object();
        boost::json::array items;
        if (auto found = items_by_pool.find(pool.at("id").as_string());
            found != items_by_pool.end()) {
            items = std::move(found->second);
        }
        // Sums whole cents, so nothing is rounded: items of 30000 and 45050 cents give 75050. A
        // pool without items keeps 0 and still gets a forecast.
        std::int64_t total = 0;
        for (const boost::json::value& item : items)
            total += item.at("total_costs_cents").as_int64();
        const int fiscal_year = static_cast<int>(pool.at("fiscal_year").as_int64());
        // Taken before the next line moves the array away; afterwards items no longer holds the
        // members.
        const std::size_t item_count = items.size();
        pool["items"] = std::move(items);
        pool["item_count"] = item_count;
        pool["total_pool_cents"] = total;
        pool["depreciation_preview"] = gwg_pool_forecast_json(total, fiscal_year);
    }
    return pools;
}

// The submitted items with their new ids, as the JSON array the item insert reads.
std::string items_json(const GwgPoolSubmission& submission) {
    boost::json::array items;
    for (const GwgPoolItemInput& item : submission.items) {
        // The keys of this record must match the '$.' paths in INSERT_ITEMS, because json_extract
        // yields NULL for a path that is not there.
        boost::json::object record = gwg_pool_item_record(item);
        record["id"] = new_uuid4();
        items.push_back(std::move(record));
    }
    return write_json(items);
}

}  // namespace

// Opens no connection, so the year checks of create_gwg_pool do not run here, and members already
// stored for that year are not part of the forecast.
boost::json::object AssetsStore::preview_gwg_pool(const boost::json::object& payload) const {
    const GwgPoolSubmission submission = read_gwg_pool_submission(payload);
    boost::json::object forecast = depreciation_preview_to_json(
        build_gwg_pool_preview(submission.total_cents, submission.fiscal_year));
    boost::json::array items;
    for (const GwgPoolItemInput& item : submission.items)
        items.push_back(gwg_pool_item_record(item));
    forecast["item_count"] = submission.items.size();
    forecast["items"] = std::move(items);
    forecast["fiscal_year"] = submission.fiscal_year;
    return forecast;
}

boost::json::object AssetsStore::create_gwg_pool(const boost::json::object& payload,
                                                 const std::optional<std::string>& user_id) const {
    const GwgPoolSubmission submission = read_gwg_pool_submission(payload);
    const std::string created_at = utc_timestamp(database_.clock().now());
    const std::string items = items_json(submission);
    // Bound as text because substr returns text: SQLite would not treat the integer 2025 as equal
    // to '2025' in that comparison.
    const std::string year_text = std::to_string(submission.fiscal_year);

    SQLite::Database db = database_.connect();
    // The write lock is taken before the checks, so two requests for one year cannot both find no
    // pool and insert two. A throw before the commit rolls everything back when the transaction
    // object is destroyed.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    require_acting_user(db, user_id);
    // The last day stands for the whole fiscal year: 2025 is checked as 2025-12-31.
    assert_period_open(db, format_iso_date({submission.fiscal_year, LAST_MONTH, LAST_DAY}));

    SQLite::Statement write_off(db, SELECT_IMMEDIATE_WRITE_OFF_OF_YEAR);
    write_off.bind(1, year_text);
    write_off.bind(2, GWG_POOL_MIN_EXCLUSIVE_CENTS);
    if (write_off.executeStep()) {
        throw AccountingError(
            "Für dieses Wirtschaftsjahr wurden bereits poolfähige Wirtschaftsgüter sofort "
            "abgeschrieben. Die Sammelpostenmethode muss im Wirtschaftsjahr einheitlich angewendet "
            "werden.");
    }

    SQLite::Statement existing(db, SELECT_POOL_ID_OF_YEAR);
    existing.bind(1, submission.fiscal_year);
    std::string pool_id;
    // An existing pool is reused as stored: its id is taken over, while its useful life, rate,
    // source and creator stay those of the first request. The constants apply to a new pool only.
    if (existing.executeStep()) {
        pool_id = existing.getColumn(0).getString();
    } else {
        pool_id = new_uuid4();
        SQLite::Statement insert_pool(db, INSERT_POOL);
        insert_pool.bind(1, pool_id);
        insert_pool.bind(2, submission.fiscal_year);
        insert_pool.bind(3, GWG_POOL_YEARS);
        insert_pool.bind(4, GWG_POOL_RATE_BASIS_POINTS);
        insert_pool.bind(5, GWG_SOURCE_URL);
        bind_optional(insert_pool, 6, user_id);
        insert_pool.bind(7, created_at);
        insert_pool.exec();
    }

    SQLite::Statement insert_items(db, INSERT_ITEMS);
    insert_items.bind(1, pool_id);
    insert_items.bind(2, created_at);
    insert_items.bind(3, items);
    insert_items.exec();

    // Read inside the transaction, so the answer holds earlier members as well as the new ones and
    // no other writer's changes. The pool row exists by now, which is why at(0) finds an element.
    boost::json::array stored = select_pools(db, pool_id);
    transaction.commit();
    return std::move(stored.at(0).as_object());
}

boost::json::array AssetsStore::list_gwg_pools(const std::optional<std::string>& pool_id) const {
    SQLite::Database db = database_.connect();
    // Pools and items come from two queries; the shared read transaction gives both the same
    // snapshot, so totals match the members listed. An unknown id yields an empty array, not an
    // error.
    SQLite::Transaction transaction(db);
    boost::json::array pools = select_pools(db, pool_id);
    transaction.commit();
    return pools;
}

}  // namespace kontavia
