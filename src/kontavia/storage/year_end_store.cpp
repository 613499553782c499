#include "kontavia/storage/year_end_store.h"

#include "kontavia/core/clock.h"
#include "kontavia/core/crypto.h"
#include "kontavia/core/errors.h"
#include "kontavia/storage/year_end_ledger.h"

namespace kontavia {

namespace {

// The stored snapshot of `year` with the members that come from its row.
AnnualClosing stored_closing(std::int64_t year, const StoredClosingRow& row) {
    std::optional<AnnualClosing> closing = parse_closing_snapshot(row.snapshot_json);
    if (!closing) {
        throw AccountingError("Der gespeicherte Jahresabschluss " + std::to_string(year) +
                              " ist beschädigt.");
    }
    closing->document_status = DOCUMENT_STATUS_FINALIZED;
    closing->is_period_locked = true;
    closing->finalized_at = row.finalized_at;
    closing->finalized_by_user_id = row.finalized_by_user_id;
    closing->snapshot_sha256 = row.snapshot_sha256;
    closing->finalized_by_name = row.finalized_by_name;
    return *closing;
}

// The closing of a year already checked against the range, read on `db`.
AnnualClosing read_closing(SQLite::Database& db, int year) {
    if (const auto row = find_stored_closing(db, year)) return stored_closing(year, *row);
    return draft_annual_closing(read_closing_ledger_sums(db, year));
}

}  // namespace

AnnualClosing YearEndStore::annual_closing(std::int64_t year) const {
    check_closing_year_range(year, local_year(database_.clock().now()));
    SQLite::Database db = database_.connect();
    // All statements of the draft read the same state of the ledger.
    SQLite::Transaction snapshot(db);
    return read_closing(db, static_cast<int>(year));
}

AnnualClosing YearEndStore::finalize_annual_closing(const FinalizeClosingRequest& request,
                                                    const std::string& user_id) const {
    const int current_year = local_year(database_.clock().now());
    check_year_not_future(request.year, current_year);

    SQLite::Database db = database_.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    check_closing_year_range(request.year, current_year);
    const int year = static_cast<int>(request.year);
    AnnualClosing closing = read_closing(db, year);
    // Finalized before (possibly by a finalization that ran at the same moment): the stored
    // record is the answer; the transaction ends without a write.
    if (closing.is_finalized()) return closing;
    if (!closing.has_entries) {
        throw AccountingError("Das Geschäftsjahr " + std::to_string(year) +
                              " enthält noch keine Buchungen und kann nicht abgeschlossen werden.");
    }
    if (!closing.is_balanced) {
        throw AccountingError(
            "Der Jahresabschluss kann erst abgeschlossen werden, wenn Soll und Haben ausgeglichen "
            "sind.");
    }

    const std::string finalized_at = utc_timestamp(database_.clock().now());
    const std::optional<std::string> user_name = find_user_full_name(db, user_id);
    if (!user_name) {
        throw AuthenticationError("Das ausführende Benutzerprofil wurde nicht gefunden.");
    }
    AnnualClosing snapshot =
        finalized_closing(std::move(closing), finalized_at, user_id, *user_name);
    StoredClosingRow row;
    row.snapshot_json = serialize_closing_snapshot(snapshot);
    row.snapshot_sha256 = sha256_hex(row.snapshot_json);
    row.finalized_by_user_id = user_id;
    row.finalized_at = finalized_at;
    insert_stored_closing(db, year, row);
    transaction.commit();

    snapshot.snapshot_sha256 = row.snapshot_sha256;
    return snapshot;
}

}  // namespace kontavia
