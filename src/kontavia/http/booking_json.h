// The JSON form of a free booking, shared by the booking routes and the bank routes that book a
// transaction as a free booking. Pure and thread-safe.
#pragma once

#include <boost/json.hpp>

#include "kontavia/booking/free_booking.h"

namespace kontavia {

// The booking with its named lines and their debit and credit totals.
boost::json::object booking_to_json(const BookingRecord& record);

}  // namespace kontavia
