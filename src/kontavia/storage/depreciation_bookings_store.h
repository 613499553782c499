// DepreciationBookingsStore: the depreciation of a fiscal year in the books. It reads the
// acquisition register, the GWG pools and the depreciation already booked, proposes what is open,
// and books chosen proposals as free bookings dated 31 December of the year, each linked to its
// acquisition or pool in `depreciation_bookings` (one unreversed booking per source and year, so
// a depreciation is booked once even when two requests run at once; after its reversal the
// proposal is open again). A cheap view over the database owner; as
// safe for concurrent use as the owner.
//
//   DepreciationBookingsStore store(repository);
//   std::vector<DepreciationProposal> open = store.proposals(2026);
//   std::vector<BookedDepreciation> booked = store.book(read_depreciation_booking_request(...));
#pragma once

#include <cstdint>
#include <vector>

#include "kontavia/booking/free_booking.h"
#include "kontavia/reports/depreciation_bookings.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

struct BookedDepreciation {
    DepreciationProposal proposal;
    BookingRecord booking;
};

class DepreciationBookingsStore {
  public:
    explicit DepreciationBookingsStore(AccountingRepository& database) : database_(database) {}

    // The open proposals of `year` (2000 to the current year + 1: "Das Geschäftsjahr liegt
    // außerhalb des zulässigen Bereichs."); four queries whatever the register's size.
    std::vector<DepreciationProposal> proposals(std::int64_t year) const;

    // Books the chosen proposals in one write transaction, all or none: the year range as above,
    // the period lock, and every id among the year's open proposals ("Der
    // Abschreibungsvorschlag {id} ist für {year} nicht offen; er ist bereits gebucht oder
    // nicht vorhanden."). Returns the bookings in the order of the request.
    std::vector<BookedDepreciation> book(const DepreciationBookingRequest& request);

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
