/*
 * Works out the two columns an invoice is looked up by during bank matching and writes them with
 * one shared UPDATE. A single invoice goes through a reused statement, while the backfill first
 * collects the rows whose key is still an empty string and then updates them one by one. Both ways
 * end in the same helper, so stored and backfilled invoices get their values by the same
 * calculation.
 */
#include "kontavia/storage/invoice_match_keys.h"

#include <vector>

#include "kontavia/bank/payment_matching.h"
#include "kontavia/core/money.h"
#include "kontavia/storage/repository.h"

namespace kontavia {
namespace {

constexpr int PERCENT_PLACES = 2;
// Two decimal places turn a percentage into basis points: 2.5 becomes 250, to be divided by 10000.
constexpr std::int64_t BASIS_POINTS_PER_WHOLE = 10000;

constexpr const char* UPDATE_KEYS =
    "UPDATE invoices SET invoice_number_key = ?, discounted_gross_cents = ? WHERE id = ?";

void update_keys(SQLite::Statement& update, const std::string& invoice_id,
                 std::string_view invoice_number, std::int64_t gross_cents,
                 std::string_view percent) {
    update.reset();
    update.bind(1, bank::invoice_number_key(invoice_number));
    const std::int64_t discount = cash_discount_of(gross_cents, percent);
    // Without a discount the column is set to NULL, not to a copy of the gross.
    if (discount > 0) {
        update.bind(2, gross_cents - discount);
    } else {
        update.bind(2);
    }
    update.bind(3, invoice_id);
    update.exec();
}

}  // namespace

std::int64_t cash_discount_of(std::int64_t gross_cents, std::string_view percent) {
    if (percent.empty()) return 0;
    const auto value = parse_decimal_with_comma(percent);
    if (!value) return 0;
    const auto basis_points = value->to_scaled_integer(PERCENT_PLACES);
    if (!basis_points || *basis_points <= 0) return 0;
    // A gross of 10000 cents at 2.5 gives 10000 * 250 / 10000 = 250 cents; if the calculation
    // yields no result, the discount counts as 0.
    return rounded_product_quotient(gross_cents, *basis_points, BASIS_POINTS_PER_WHOLE).value_or(0);
}

void store_invoice_match_keys(SQLite::Database& db, const std::string& invoice_id,
                              std::string_view invoice_number, std::int64_t gross_cents,
                              std::string_view cash_discount_percent) {
    const ReusedStatement update(db, UPDATE_KEYS);
    update_keys(*update, invoice_id, invoice_number, gross_cents, cash_discount_percent);
}

void fill_invoice_match_keys(SQLite::Database& db) {
    SQLite::Statement select(db,
                             "SELECT id, invoice_number, gross_cents, cash_discount_percent "
                             "FROM invoices WHERE invoice_number_key = ''");
    struct Row {
        std::string id, number;
        std::int64_t gross_cents;
        std::string percent;
    };
    // Read first: the update changes the column the selection tests.
    std::vector<Row> rows;
    while (select.executeStep()) {
        rows.push_back({select.getColumn(0).getString(), select.getColumn(1).getString(),
                        select.getColumn(2).getInt64(), select.getColumn(3).getString()});
    }
    SQLite::Statement update(db, UPDATE_KEYS);
    for (const Row& row : rows) update_keys(update, row.id, row.number, row.gross_cents, row.percent);
}

}  // namespace kontavia
