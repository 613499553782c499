// The party record of a posted outgoing invoice (booking/invoice_parties.h) in the database:
// worked out from the company profile and the partner record as they stand, written once in the
// posting's transaction into `invoice_parties`, and read back by the e-invoice export. The table
// refuses every UPDATE and DELETE (schema/tables.h), so a written record stays as it was issued.
// Invoices posted before the table existed have no record; their readers fall back to the current
// profile and partner. Stateless functions on the caller's connection; as thread-safe as it.
//
//   const InvoiceParties parties = current_invoice_parties(db, letterhead, buyer);
//   store_invoice_parties(db, invoice_id, parties);
//   std::optional<InvoiceParties> kept = stored_invoice_parties(db, invoice_id);
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>
#include <string>
#include <string_view>

#include "kontavia/booking/invoice_parties.h"
#include "kontavia/pdf/business_document.h"
#include "kontavia/storage/letterhead.h"

namespace kontavia {

// What the invoice row itself says about its buyer.
struct InvoiceBuyerFields {
    std::string partner_id;  // empty when the invoice has no partner
    std::string partner_name;
    std::string buyer_vat_id;
    std::string buyer_reference;
};

// Street and house number joined by one blank; either alone when the other is empty.
std::string street_line(const std::string& street, const std::string& house_number);

// Copies the issuer members of a generated document from the seller, as fill_issuer does from a
// letterhead (the contact name goes into the first name). Logo and recipient stay the caller's.
void fill_issuer(BusinessDocumentData& data, const SellerParty& seller);

// The parties as `letterhead` and the current record of the invoice's partner give them (one
// query for the partner). The buyer's VAT id and buyer reference are the invoice's unless
// those are blank, then the partner's; a partner id naming no partner leaves the buyer's
// address, VAT id fallback and e-mail empty.
InvoiceParties current_invoice_parties(SQLite::Database& db, const LetterheadData& letterhead,
                                       const InvoiceBuyerFields& buyer);

// Inserts the party record of the invoice `invoice_id`; the invoice row must exist. Fails (SQLite
// exception) when the invoice already has one.
void store_invoice_parties(SQLite::Database& db, const std::string& invoice_id,
                           const InvoiceParties& parties);

// The party record written at posting; nullopt for an invoice without one.
std::optional<InvoiceParties> stored_invoice_parties(SQLite::Database& db,
                                                     std::string_view invoice_id);

}  // namespace kontavia
