// Shaping an invoice request on the server side before preview or posting: the values that come
// from the logged-in user's profile, never from the client. Pure and thread-safe.
//
//   auto payload = _invoice_payload(request.body, user, false);   // invoice routes
//   auto payload = _invoice_payload(row, user, true);             // import keeps its numbers
#pragma once

#include <boost/json.hpp>

namespace kontavia {

// The account every small-business outgoing invoice is booked on (revenue without VAT).
inline constexpr const char* SMALL_BUSINESS_REVENUE_ACCOUNT = "8100";

// A copy of `body` with preserve_invoice_number set to the flag, small_business to the user
// profile's flag and created_by_user_id to the user's id, overwriting what the client sent.
// For a small business's outgoing invoice tax_rate becomes 0 and counter_account_code "8100".
[[nodiscard]] boost::json::object _invoice_payload(const boost::json::object& body,
                                                   const boost::json::object& user,
                                                   bool preserve_invoice_number);

}  // namespace kontavia
