// Reads MT940 customer statements (SWIFT, in the form German banks deliver them) into the
// statement records of bank_statement.h.
//
//   StatementFile file = read_mt940(bytes);   // one BankStatement per message (:20: … :62:)
//
// The bytes are decoded as UTF-8 or, failing that, as Windows-1252/ISO-8859-1 (the decoding of
// exchange/text_decoding.h). Fields begin with ":tag:" at the start of a line; continuation
// lines belong to the field before; SWIFT block lines ("{1:…", "-}") and the "-" between
// messages are skipped. Per message: the account (:25:, an IBAN or a German bank code and
// account number, which becomes its IBAN; a trailing currency is dropped), the statement
// number (:28C:), the opening (:60F:/:60M:) and closing (:62F:/:62M:) balances, and each
// statement line (:61:: value date, entry date, C/D/RC/RD, amount, type, customer and bank
// reference) with its :86: information. A German structured :86: ("166?00GUTSCHRIFT?20…")
// gives the business transaction code, ?00 the booking text, ?20–?29 and ?60–?63 the purpose,
// ?30/?31 the counterparty's BIC (or bank code) and IBAN (or account number), ?32/?33 the name;
// SEPA tags in the purpose (EREF+, KREF+, MREF+, CRED+, SVWZ+, ABWA+, ABWE+, …) give the
// references, the remittance text (SVWZ+, else the untagged purpose) and the ultimate party.
// Any other :86: is the remittance text as a whole.
//
// Throws AccountingError with a German message naming the line for a file without a statement,
// a statement line or balance that cannot be read, or an amount with more than two decimals.
// Balances are not checked here; see statement_checks.h. Pure and safe for concurrent use.
#pragma once

#include <string_view>

#include "kontavia/bank/bank_statement.h"

namespace kontavia::bank {

[[nodiscard]] StatementFile read_mt940(std::string_view bytes);

// True when the decoded text looks like MT940: a line that starts with ":20:" and one with ":61:"
// or ":60F:".
bool looks_like_mt940(std::string_view text);

}  // namespace kontavia::bank
