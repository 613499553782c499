// Dated document numbers "DD-MM-YYYY-NNNN" of outgoing invoices and offers, part of the
// invoicing area: the number families, the pure pieces and the two steps that read the clock and
// the stored numbers. The next sequence of a prefix is the largest sequence already stored under
// it plus one; there is no counter table: one lookup in an index of the stored numbers finds it,
// so a posting costs the same however many numbers are stored.
//
//   dated_document_prefix({2025, 3, 5});             // "05-03-2025-"
//   leading_integer("0007-B");                       // 7
//   format_dated_number("05-03-2025-", 10000);       // "05-03-2025-10000"
//   next_number_for_prefix(db, DocumentNumberFamily::OFFERS,
//                          dated_document_prefix(clock, "2025-03-05", "Angebotsdatum"));
//
// Stateless functions; thread-safe. The database functions run on the caller's connection and
// transaction.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kontavia/core/clock.h"
#include "kontavia/core/dates.h"

namespace kontavia {

// The tables whose numbers are handed out by date. Each family is numbered on its own.
enum class DocumentNumberFamily {
    OUTGOING_INVOICES,  // invoices.invoice_number of outgoing invoices only
    OFFERS,             // offers.offer_number
};

// The fewest digits of a sequence; wider sequences are written in full.
inline constexpr std::size_t DOCUMENT_SEQUENCE_MIN_DIGITS = 4;

// "DD-MM-YYYY-" of `date`.
std::string dated_document_prefix(const CalendarDate& date);

// "DD-MM-YYYY-" of `document_date` (today's local date when empty); "Das {label} ist
// ungültig." when it is not a real YYYY-MM-DD date.
std::string dated_document_prefix(const Clock& clock, std::string_view document_date,
                                  std::string_view label);
// The same for a date text already parsed: `date` is parse_iso_date(document_date).
std::string dated_document_prefix(const Clock& clock, std::string_view document_date,
                                  const std::optional<CalendarDate>& date, std::string_view label);

// The next number of `family` under `prefix` (largest stored sequence + 1, at least four
// digits); "Für dieses Datum kann keine weitere Nummer vergeben werden." when the sequence is
// exhausted.
std::string next_number_for_prefix(SQLite::Database& db, DocumentNumberFamily family,
                                   std::string_view prefix);

// The leading integer of `text` read the way SQLite converts text to an integer: leading
// white space skipped, an optional sign and the longest run of ASCII digits, the rest ignored;
// 0 without leading digits. Values beyond 64 bits saturate at the 64-bit limits.
std::int64_t leading_integer(std::string_view text);

// prefix + sequence zero-padded to at least four digits.
std::string format_dated_number(std::string_view prefix, std::int64_t sequence);

// The document file name: kind word, "-", the number with every character other than ASCII
// letters, digits, "-" and "_" replaced by "-" and outer hyphens removed ("Dokument" when nothing
// is left), ".pdf". document_file_name("Rechnung", "RE 2024/07") is "Rechnung-RE-2024-07.pdf".
std::string document_file_name(std::string_view kind_word, std::string_view number);

}  // namespace kontavia
