#include "kontavia/storage/numbering.h"

#include <algorithm>
#include <limits>

#include "kontavia/core/errors.h"

namespace kontavia {

namespace {

// The largest sequence stored under the prefix ?1, per family, found with one lookup in the
// family's sequence index (schema LOOKUP_INDEXES): the index holds the first eleven characters
// of the number and the rest read as SQLite reads text as an integer, which is leading_integer.
// The expressions must stay exactly those of the index, or SQLite cannot use it. Constant SQL;
// the family chooses the statement, never the caller's text.
constexpr std::size_t INDEXED_PREFIX_LENGTH = 11;  // "DD-MM-YYYY-"
constexpr const char* OUTGOING_INVOICE_LARGEST_SEQUENCE =
    "SELECT CAST(substr(invoice_number, 12) AS INTEGER) AS sequence FROM invoices "
    "WHERE invoice_type = 'outgoing' AND substr(invoice_number, 1, 11) = ?1 "
    "ORDER BY sequence DESC LIMIT 1";
constexpr const char* OFFER_LARGEST_SEQUENCE =
    "SELECT CAST(substr(offer_number, 12) AS INTEGER) AS sequence FROM offers "
    "WHERE substr(offer_number, 1, 11) = ?1 ORDER BY sequence DESC LIMIT 1";

// The stored rest of every number under a prefix of another length (a year beyond four digits),
// which the index does not hold; read in full and converted here.
constexpr const char* OUTGOING_INVOICE_SEQUENCES =
    "SELECT substr(invoice_number, length(?1) + 1) FROM invoices "
    "WHERE invoice_type = 'outgoing' AND substr(invoice_number, 1, length(?1)) = ?1";
// The substr comparison takes the prefix literally, whereas LIKE would treat % and _ as wildcards.
// substr counts from 1: the prefix "05-03-2025-" has 11 characters, so the rest of
// "05-03-2025-0007" starts at 12 and is "0007".
constexpr const char* OFFER_SEQUENCES =
    "SELECT substr(offer_number, length(?1) + 1) FROM offers "
    "WHERE substr(offer_number, 1, length(?1)) = ?1";

std::int64_t largest_stored_sequence(SQLite::Database& db, DocumentNumberFamily family,
                                     std::string_view prefix) {
    const bool outgoing = family == DocumentNumberFamily::OUTGOING_INVOICES;
    if (prefix.size() == INDEXED_PREFIX_LENGTH) {
        SQLite::Statement largest(
            db, outgoing ? OUTGOING_INVOICE_LARGEST_SEQUENCE : OFFER_LARGEST_SEQUENCE);
        largest.bind(1, std::string(prefix));
        return largest.executeStep() ? largest.getColumn(0).getInt64() : 0;
    }
    SQLite::Statement sequences(db, outgoing ? OUTGOING_INVOICE_SEQUENCES : OFFER_SEQUENCES);
    sequences.bind(1, std::string(prefix));
    std::int64_t largest = 0;
    while (sequences.executeStep()) {
        largest = std::max(largest, leading_integer(sequences.getColumn(0).getString()));
    }
    return largest;
}

bool is_sqlite_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string dated_document_prefix(const CalendarDate& date) {
    const std::string iso = format_iso_date(date);  // YYYY-MM-DD
    return iso.substr(8, 2) + "-" + iso.substr(5, 2) + "-" + iso.substr(0, 4) + "-";
}

std::int64_t leading_integer(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size() && is_sqlite_space(text[position])) ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    constexpr auto LIMIT = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    bool saturated = false;
    for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position) {
        const int digit = text[position] - '0';
        // Tests before multiplying, because signed overflow is undefined. With value
        // 922337203685477580 a next digit 7 still fits and gives exactly LIMIT, while 8 saturates.
        // Later digits are then skipped over without changing the result.
        if (saturated || value > (LIMIT - digit) / 10) {
            saturated = true;
        } else {
            value = value * 10 + digit;
        }
    }
    if (saturated) return negative ? std::numeric_limits<std::int64_t>::min() : LIMIT;
    return negative ? -value : value;
}

std::string format_dated_number(std::string_view prefix, std::int64_t sequence) {
    std::string digits = std::to_string(sequence);
    if (digits.size() < DOCUMENT_SEQUENCE_MIN_DIGITS) {
        digits.insert(0, DOCUMENT_SEQUENCE_MIN_DIGITS - digits.size(), '0');
    }
    return std::string(prefix) + digits;
}

std::string document_file_name(std::string_view kind_word, std::string_view number) {
    std::string cleaned;
    for (const char c : number) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        // A character outside ASCII becomes one hyphen: its lead byte gives the hyphen, its
        // continuation bytes nothing.
        const bool continuation_byte = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (kept) {
            cleaned.push_back(c);
        } else if (!continuation_byte) {
            cleaned.push_back('-');
        }
    }
    // Outer hyphens are trimmed only when some other character exists: "-07-" has first 1 and last
    // 2, which leaves "07".
    const std::size_t first = cleaned.find_first_not_of('-');
    cleaned = first == std::string::npos
                  ? std::string()
                  : cleaned.substr(first, cleaned.find_last_not_of('-') - first + 1);
    if (cleaned.empty()) cleaned = "Dokument";
    return std::string(kind_word) + "-" + cleaned + ".pdf";
}

std::string dated_document_prefix(const Clock& clock, std::string_view document_date,
                                  std::string_view label) {
    // An empty date text may fail to parse here without harm, since the overload below tests for
    // empty text before it looks at the parsed date.
    return dated_document_prefix(clock, document_date, parse_iso_date(document_date), label);
}

std::string dated_document_prefix(const Clock& clock, std::string_view document_date,
                                  const std::optional<CalendarDate>& date, std::string_view label) {
    if (document_date.empty())
        return dated_document_prefix(*parse_iso_date(local_date(clock.now())));
    if (!date) throw AccountingError("Das " + std::string(label) + " ist ungültig.");
    return dated_document_prefix(*date);
}

std::string next_number_for_prefix(SQLite::Database& db, DocumentNumberFamily family,
                                   std::string_view prefix) {
    // A stored rest below 1 (no digits, or a hand-entered negative sequence) never pushes the
    // numbering below the first number.
    const std::int64_t largest = std::max<std::int64_t>(0, largest_stored_sequence(db, family, prefix));
    if (largest == std::numeric_limits<std::int64_t>::max()) {
        throw AccountingError("Für dieses Datum kann keine weitere Nummer vergeben werden.");
    }
    return format_dated_number(prefix, largest + 1);
}

}  // namespace kontavia
