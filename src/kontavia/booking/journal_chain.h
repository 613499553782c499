// The hash chain of the journal: the canonical text of one journal entry with its lines and the
// SHA-256 that links it to the entry before it. Writing (storage/journal_writer.h), the one-time
// chain build of older files and the verification all hash through this unit, so the three can
// never disagree.
//
// Canonical serialization, format 1 (bytes, UTF-8 as stored; every number in plain decimal
// digits with a leading "-" only when negative):
//
//   "kontavia-journal-chain-1\n"
//   F(previous hash)          64 lower-case hex digits; 64 times "0" for sequence number 1
//   F(sequence number)
//   F(id) N(invoice_id) F(entry_kind) F(entry_date) F(reference) F(description)
//   N(created_by_user_id) F(created_at)
//   for every line, in the order of its line id:
//     "L\n" F(account_code) F(debit_cents) F(credit_cents) F(description)
//   "E\n" F(number of lines)
//
// where F(x) is the byte length of x in decimal, ":", the bytes of x and "\n" (so that no text,
// whatever characters it holds, can shift a field boundary), and N(x) is F(x) for a value and
// "-\n" for SQL NULL. The entry's hash is the SHA-256 of these bytes in 64 lower-case hex digits.
// A column added to the journal later is not covered until a format 2 is defined.
//
//   JournalChainHasher hasher;
//   hasher.begin(previous_hash, sequence_number, entry);
//   for (const auto& line : lines) hasher.add_line(line);
//   std::string hash = hasher.finish();
//
// Pure; a hasher is not thread-safe (one per computation, reusable after finish()).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kontavia {

// The hash that stands before the first entry of the chain.
inline constexpr std::string_view JOURNAL_CHAIN_GENESIS_HASH =
    "0000000000000000000000000000000000000000000000000000000000000000";

// The hashed columns of one journal entry; views into storage the caller keeps alive until
// begin() returns.
struct JournalChainEntry {
    std::string_view id;
    std::optional<std::string_view> invoice_id;
    std::string_view entry_kind;
    std::string_view entry_date;
    std::string_view reference;
    std::string_view description;
    std::optional<std::string_view> created_by_user_id;
    std::string_view created_at;
};

struct JournalChainLine {
    std::string_view account_code;
    std::int64_t debit_cents = 0;
    std::int64_t credit_cents = 0;
    std::string_view description;
};

class JournalChainHasher {
  public:
    void begin(std::string_view previous_hash, std::int64_t sequence_number,
               const JournalChainEntry& entry);
    void add_line(const JournalChainLine& line);
    // The hash of the entry begun last, 64 lower-case hex digits.
    [[nodiscard]] std::string finish();
    // The canonical bytes so far (for tests and for reading the format).
    const std::string& canonical_text() const { return text_; }

  private:
    std::string text_;
    std::int64_t line_count_ = 0;
};

}  // namespace kontavia
