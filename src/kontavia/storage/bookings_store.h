// BookingsStore: the free bookings (with their reversals) and the opening balances. Each booking
// is one journal entry of its own kind, written through the journal writer inside one IMMEDIATE
// transaction together with its row in `bookings`, after the period lock and the accounts are
// checked; a catalogue account that a booking names joins the chart in the same transaction. A
// booking is never changed or deleted: it is reversed at most once by a new entry with the
// lines exchanged. A cheap view over the database owner; as safe for concurrent use as the
// owner.
//
//   BookingsStore bookings(repository);
//   BookingRecord booked = bookings.post_booking(read_free_booking_request(body, user_id));
//   BookingRecord storno = bookings.reverse_booking(booked.id, read_reversal_request({}, user_id));
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/booking/free_booking.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

inline constexpr int DEFAULT_BOOKING_PAGE_SIZE = 50;
inline constexpr int MAX_BOOKING_PAGE_SIZE = 500;

struct BookingPage {
    int page = 1;
    int page_size = DEFAULT_BOOKING_PAGE_SIZE;
    std::int64_t total_count = 0;
    std::vector<BookingRecord> bookings;  // newest booking date first, then newest number
};

// Books `request` on `db` inside the caller's write transaction, with the checks and messages of
// BookingsStore::post_booking; for operations that book several entries at once.
BookingRecord write_free_booking(SQLite::Database& db, const FreeBookingRequest& request,
                                 const std::string& created_at);

class BookingsStore {
  public:
    explicit BookingsStore(AccountingRepository& database) : database_(database) {}

    // Books `request`. Fails (AccountingError) when the year is closed (period lock), an account
    // is neither in the chart nor in the catalogue ("Das Sollkonto {code} gibt es weder im
    // Kontenplan noch im Kontenkatalog.", "Das Habenkonto …"), the line rules refuse, or the
    // document does not exist (InvoiceNotFoundError "Der Beleg wurde nicht gefunden.") or
    // belongs to a posted invoice ("Dieser Beleg gehört bereits zu einer gebuchten Rechnung.").
    // An uploaded document that a booking names can no longer be deleted.
    BookingRecord post_booking(const FreeBookingRequest& request);

    // The bookings of page `page` (from 1) of `page_size` (1 to 500) with their lines: a fixed
    // number of queries whatever the page.
    BookingPage list_bookings(int page, int page_size) const;

    // Books the exact reversal of booking `id`, dated `request.booking_date` or today. Fails
    // with InvoiceNotFoundError ("Die Buchung wurde nicht gefunden."), or AccountingError for a
    // reversal ("Eine Stornobuchung kann nicht storniert werden."), a booking reversed already
    // ("Die Buchung {n} wurde bereits storniert."), a date before the booking's ("Das Storno
    // darf nicht vor dem Buchungsdatum liegen.") and the period lock.
    BookingRecord reverse_booking(std::string_view id, const ReversalRequest& request);

    // Books the opening balances as one entry against 9000 (period lock; every account in the
    // chart or the catalogue: "Saldo {n}: Das Konto {code} gibt es weder im Kontenplan noch im
    // Kontenkatalog.").
    OpeningBalanceEntry post_opening_balances(const OpeningBalanceRequest& request);

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
