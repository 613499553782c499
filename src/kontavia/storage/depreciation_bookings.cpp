// The depreciation bookings of a fiscal year: proposals from the register and the pools, and
// booking the chosen ones as free bookings with their link to the source.
#include "kontavia/core/clock.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/uuid.h"
#include "kontavia/reports/annual_closing_request.h"
#include "kontavia/storage/bookings_store.h"
#include "kontavia/storage/depreciation_bookings_store.h"
#include "kontavia/storage/period_lock.h"

namespace kontavia {
namespace {

// open_proposals() reads these columns by position, so a change here must be repeated there.
// Column 4 is the full cost, purchase plus ancillary costs. The rowid at the end settles ties,
// which keeps the order of the proposals repeatable.
constexpr const char* SELECT_ACQUISITIONS =
    "SELECT id, description, asset_account_code, depreciation_enabled, "
    "acquisition_costs_cents + ancillary_costs_cents, acquisition_date, gwg_immediate, "
    "depreciation_method, afa_useful_life_years, depreciation_rate_basis_points "
    "FROM acquisitions ORDER BY acquisition_date, created_at, rowid";
// The LEFT JOIN keeps pools without items, and COALESCE gives them a sum of 0. Two items of 30000
// + 2000 and 50000 + 0 cents make a pool of 82000.
constexpr const char* SELECT_POOLS =
    "SELECT p.id, p.fiscal_year, COALESCE(SUM(i.acquisition_costs_cents + "
    "i.ancillary_costs_cents), 0) FROM gwg_pools p LEFT JOIN gwg_pool_items i ON i.pool_id = p.id "
    "GROUP BY p.id ORDER BY p.fiscal_year, p.id";
// Links whose booking was reversed do not count, so after a reversal the source is no longer
// reported as booked for that year.
constexpr const char* SELECT_BOOKED =
    "SELECT source, source_id FROM depreciation_bookings "
    "WHERE fiscal_year = ?1 AND reversed_by_booking_id IS NULL";
constexpr const char* INSERT_LINK =
    "INSERT INTO depreciation_bookings (id, fiscal_year, source, source_id, booking_id, "
    "amount_cents, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

// getInt() returns 0 for NULL; the check keeps a missing useful life or rate from looking like a
// stored 0.
std::optional<int> optional_int(const SQLite::Column& column) {
    if (column.isNull()) return std::nullopt;
    return column.getInt();
}

// Loads the acquisitions, the pools and the sources already booked for the year, and leaves the
// choice to depreciation_proposals(). Both listing and booking go through here, so a proposal is
// judged by the same rules when it is shown and when it is booked. The caller holds the
// transaction that makes the three queries one consistent view.
std::vector<DepreciationProposal> open_proposals(SQLite::Database& db, int year) {
    std::vector<DepreciationAcquisition> acquisitions;
    SQLite::Statement acquisition_rows(db, SELECT_ACQUISITIONS);
    while (acquisition_rows.executeStep()) {
        DepreciationAcquisition acquisition;
        acquisition.id = acquisition_rows.getColumn(0).getString();
        acquisition.description = acquisition_rows.getColumn(1).getString();
        acquisition.asset_account_code = acquisition_rows.getColumn(2).getString();
        // Filled by position from columns 3 to 9. The flags are stored as integers, and any value
        // other than 0 counts as set.
        acquisition.figures = {acquisition_rows.getColumn(3).getInt() != 0,
                               acquisition_rows.getColumn(4).getInt64(),
                               acquisition_rows.getColumn(5).getString(),
                               acquisition_rows.getColumn(6).getInt() != 0,
                               acquisition_rows.getColumn(7).getString(),
                               optional_int(acquisition_rows.getColumn(8)),
                               optional_int(acquisition_rows.getColumn(9))};
        acquisitions.push_back(std::move(acquisition));
    }
    std::vector<DepreciationPool> pools;
    SQLite::Statement pool_rows(db, SELECT_POOLS);
    while (pool_rows.executeStep()) {
        pools.push_back({pool_rows.getColumn(0).getString(), pool_rows.getColumn(1).getInt(),
                         pool_rows.getColumn(2).getInt64()});
    }
    std::vector<BookedDepreciationSource> booked;
    SQLite::Statement booked_rows(db, SELECT_BOOKED);
    booked_rows.bind(1, year);
    while (booked_rows.executeStep()) {
        booked.push_back(
            {booked_rows.getColumn(0).getString(), booked_rows.getColumn(1).getString()});
    }
    return depreciation_proposals(year, acquisitions, pools, booked);
}

// The range check runs before the cast, so narrowing to int cannot change the year.
int checked_year(const AccountingRepository& database, std::int64_t year) {
    check_closing_year_range(year, local_year(database.clock().now()));
    return static_cast<int>(year);
}

}  // namespace

std::vector<DepreciationProposal> DepreciationBookingsStore::proposals(std::int64_t year) const {
    const int fiscal_year = checked_year(database_, year);
    Connection db = database_.connect();
    SQLite::Transaction snapshot(db);  // one view over the register, the pools and the links
    std::vector<DepreciationProposal> proposals = open_proposals(db, fiscal_year);
    snapshot.commit();
    return proposals;
}

// Books the chosen proposals all together or not at all. The request names only ids; accounts,
// amounts and descriptions come from proposals computed afresh here, so figures that changed since
// the list was shown are booked in their current state.
std::vector<BookedDepreciation> DepreciationBookingsStore::book(
    const DepreciationBookingRequest& request) {
    const int year = checked_year(database_, request.year);
    // Depreciation is booked on the last day of the fiscal year, and this is also the date the
    // period lock is checked for.
    const std::string booking_date = std::to_string(year) + "-12-31";
    const std::string created_at = utc_timestamp(database_.clock().now());

    Connection db = database_.connect();
    // The write lock is taken before the open proposals are read. With a later lock, two requests
    // at the same time could both find a proposal open and book it twice.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Checked inside the write transaction, so no other connection can lock the period between
    // this check and the bookings.
    assert_period_open(db, booking_date);
    const std::vector<DepreciationProposal> open = open_proposals(db, year);
    std::vector<BookedDepreciation> booked;
    for (const std::string& id : request.proposal_ids) {
        const auto proposal = std::find_if(open.begin(), open.end(), [&](const auto& candidate) {
            return candidate.proposal_id == id;
        });
        if (proposal == open.end()) {
            // One id that is not open ends the whole request. The transaction is not committed, so
            // the bookings already written in earlier rounds of the loop are rolled back.
            throw AccountingError("Der Abschreibungsvorschlag " + id + " ist für " +
                                  std::to_string(year) +
                                  " nicht offen; er ist bereits gebucht oder nicht vorhanden.");
        }
        FreeBookingRequest entry;
        entry.booking_date = booking_date;
        entry.debit_account_code = proposal->debit_account_code;
        entry.credit_account_code = proposal->credit_account_code;
        entry.amount_cents = proposal->amount_cents;
        entry.description = proposal->description;
        entry.reference = "AfA-" + proposal->source_id;
        entry.created_by_user_id = request.created_by_user_id;
        // Writes on the same connection and therefore within this transaction. It has to come
        // before the link, which stores the id of the new booking.
        BookingRecord booking = write_free_booking(db, entry, created_at);

        // The link is what SELECT_BOOKED finds later. Without it the next call would not know that
        // this source has been booked for the year.
        SQLite::Statement link(db, INSERT_LINK);
        link.bind(1, new_uuid4());
        link.bind(2, year);
        link.bind(3, proposal->source);
        link.bind(4, proposal->source_id);
        link.bind(5, booking.id);
        link.bind(6, proposal->amount_cents);
        link.bind(7, created_at);
        link.exec();
        // The proposal is copied because the list of open ones is constant; the booking can be
        // moved, as its id was bound above and it is not used again.
        booked.push_back({*proposal, std::move(booking)});
    }
    transaction.commit();
    return booked;
}

}  // namespace kontavia
