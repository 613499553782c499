// Reads a camt.053 bank-to-customer statement (ISO 20022, any camt.053.001 version: the elements
// read here stand alike from .001.02 on; tested with .001.02 and .001.08) into the statement
// records of bank_statement.h.
//
//   StatementFile file = read_camt053(xml);   // one BankStatement per <Stmt>
//
// The XML is outside input and parsed under the rules of core/xml_document.h (no network, no
// DTD, no entities, size and depth limits). Per statement: the account's IBAN (or its other
// identification), its currency, the opening balance (OPBD, else PRCD) and the closing balance
// (CLBD). Per booked entry (status BOOK; pending and information-only entries are no bookings
// and are left out): amount and sign (CdtDbtInd), RvslInd, booking and value date, the bank's
// reference, the transaction code; from its transaction details the references, the
// counterparty (the debtor of money received, the creditor of money paid; the other way round
// for a reversal) and the remittance text. A batch entry with several transaction details
// whose amounts add up to the entry becomes one transaction per detail; otherwise the entry is
// one transaction. Throws XmlError with a German message for a file that is not well-formed or
// hostile, no camt.053, has no statement, or states an amount or date that cannot be read
// exactly (more than two decimal places included). Balances are not checked here; see
// statement_checks.h. Pure and safe for concurrent use.
#pragma once

#include <string_view>

#include "kontavia/bank/bank_statement.h"

namespace kontavia::bank {

[[nodiscard]] StatementFile read_camt053(std::string_view xml);

// True when the bytes look like XML (after an optional byte-order mark and white space, "<").
bool looks_like_xml(std::string_view bytes);

}  // namespace kontavia::bank
