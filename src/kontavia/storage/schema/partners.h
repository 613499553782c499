// Partner numbering and the automatic partners of invoices, on a connection inside the caller's
// write transaction. The upgrade chain uses them to give legacy invoices their partners; invoice
// posting reuses them for partners named on an invoice without a partner id.
//
//   next_partner_number(db, "customer");              // "K-0001" in a new database
//   automatic_partner_id(db, "outgoing", "Muster GmbH", created_at);
//
// Free functions on a connection the caller owns; not thread-safe beyond that connection.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <string>
#include <string_view>

namespace kontavia {

// The next free partner number of `partner_type` ('customer', 'supplier', 'service_provider'):
// prefix "K", "L" or "D", a hyphen and the sequence (at least four digits), starting at the number
// of partners of that type plus one and skipping numbers that any partner already has.
std::string next_partner_number(SQLite::Database& db, std::string_view partner_type);

// The partner type an invoice gets automatically: 'customer' for outgoing invoices, 'supplier'
// for incoming ones.
std::string_view automatic_partner_type(std::string_view invoice_type);

// The id of the partner of the invoice type's automatic type whose name equals `name` with ASCII
// letters compared without regard to case; when there is none, a new partner is inserted with
// the next number, the name as given, empty contact data and `created_at`.
std::string automatic_partner_id(SQLite::Database& db, std::string_view invoice_type,
                                 const std::string& name, const std::string& created_at);

// The name an invoice of `invoice_type` naming `name` is booked under: the stored name of the
// partner automatic_partner_id would choose, or `name` itself when there is none yet. Reads only.
std::string automatic_partner_name(SQLite::Database& db, std::string_view invoice_type,
                                   const std::string& name);

// Assigns partners to all invoices that have none: per distinct invoice type and partner name
// (ordered by both, the earliest invoice's time as creation time) the automatic partner.
void adopt_invoice_partners(SQLite::Database& db);

}  // namespace kontavia
