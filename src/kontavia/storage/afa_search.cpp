// Catalogue search: reads the whole catalogue, ranks it in memory and adds the rate members.
#include "kontavia/assets/afa_search.h"

#include "kontavia/assets/depreciation.h"
#include "kontavia/storage/assets_store.h"
#include "kontavia/storage/row.h"

namespace kontavia {

namespace {

constexpr const char* SELECT_CATALOGUE =
    "SELECT asset_key, name, useful_life_years, reference, aliases, movable, source_name, "
    "source_url FROM afa_assets ORDER BY name";

}  // namespace

boost::json::array AssetsStore::search_afa_assets(
    std::string_view query, const std::optional<std::string>& acquisition_date,
    std::size_t limit) const {
    boost::json::array rows;
    {
        // The inner block closes the connection before ranking starts, so the in-memory work holds
        // no read snapshot; `rows` is declared outside to outlive it.
        SQLite::Database db = database_.connect();
        SQLite::Transaction transaction(db);
        SQLite::Statement statement(db, SELECT_CATALOGUE);
        rows = rows_to_array(statement);
        transaction.commit();
    }
    boost::json::array matches = rank_afa_assets(rows, query, limit);
    // Runs after ranking has applied `limit`, so rates are computed only for the entries returned.
    for (boost::json::value& match : matches) {
        boost::json::object& record = match.as_object();
        const int years = static_cast<int>(record.at("useful_life_years").as_int64());
        record["linear_rate_basis_points"] = linear_rate_basis_points(years);
        record["degressive_rate_basis_points"] = degressive_rate_basis_points(years);
        // The has_value() test must come first, as it guards the dereference of the date.
        // `as_bool` throws on a number, so `movable` must already be a JSON boolean here, not 0 or
        // 1.
        record["degressive_allowed"] =
            acquisition_date.has_value() &&
            degressive_allowed(record.at("movable").as_bool(), *acquisition_date);
    }
    return matches;
}

}  // namespace kontavia
