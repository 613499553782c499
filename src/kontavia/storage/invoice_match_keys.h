// The columns of an invoice that the bank matching looks it up by: the invoice number key
// (bank/payment_matching.h) and the gross less its Skonto. Written in the posting transaction
// of every invoice, and once for the invoices of older files. Run on the caller's connection
// inside its write transaction; not thread-safe beyond that connection.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kontavia {

// The Skonto of `gross_cents` at `percent` (decimal text, "2" or "2.5"): the gross times the
// percentage rounded to the cent, as the invoice model computes it; 0 for an empty or unreadable
// percentage.
[[nodiscard]] std::int64_t cash_discount_of(std::int64_t gross_cents, std::string_view percent);

// Sets the keys of the invoice `invoice_id`.
void store_invoice_match_keys(SQLite::Database& db, const std::string& invoice_id,
                              std::string_view invoice_number, std::int64_t gross_cents,
                              std::string_view cash_discount_percent);

// Sets the keys of every invoice whose number has no key yet.
void fill_invoice_match_keys(SQLite::Database& db);

}  // namespace kontavia
