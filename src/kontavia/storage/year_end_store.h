// The year-end store: the annual closing of a fiscal year (the stored snapshot of a finalized
// year, else a fresh draft from the ledger) and its finalization, which stores the snapshot and
// thereby locks the year against further bookings (the lock itself is checked by
// storage/period_lock.h). Every operation opens its own connection through the database owner and
// closes it before returning.
//
// Safe for concurrent use: finalization reads and writes in one IMMEDIATE transaction, so that
// no booking of the year commits between draft and lock, and of two finalizations at the same
// moment the second finds the row of the first and returns it.
//
//   YearEndStore store(repository);
//   AnnualClosing draft = store.annual_closing(2025);
//   AnnualClosing locked = store.finalize_annual_closing({2025}, user_id);
#pragma once

#include <cstdint>
#include <string>

#include "kontavia/reports/annual_closing.h"
#include "kontavia/reports/annual_closing_request.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

class YearEndStore {
  public:
    // A cheap view over the database owner, which must outlive it.
    explicit YearEndStore(AccountingRepository& database) : database_(database) {}

    // The closing of `year`: the stored snapshot with its status, lock, finalization members and
    // checksum filled in from the row and the finalizing user's current name, or a fresh draft.
    // AccountingError with the range message outside 2000 to the current local year + 1, and
    // "Der gespeicherte Jahresabschluss {year} ist beschädigt." for an unreadable snapshot.
    AnnualClosing annual_closing(std::int64_t year) const;

    // Finalizes the closing of `request.year` for the user `user_id` and returns the finalized
    // record with its checksum; an already finalized year is returned unchanged and nothing is
    // written. Fails (storing nothing) for a future year, a year out of range, a year without
    // entries, an unbalanced year, and with AuthenticationError when the user does not exist.
    AnnualClosing finalize_annual_closing(const FinalizeClosingRequest& request,
                                          const std::string& user_id) const;

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
