/*
 * Serialises a journal entry into one unambiguous text and hashes it with SHA-256. The text starts
 * with the previous hash and the sequence number, so each hash depends on the entry before it.
 * Call begin once, add_line for each line in a fixed order, then finish; the three share the text
 * buffer and the line count, which begin resets.
 */
#include "kontavia/booking/journal_chain.h"

#include <charconv>

#include "kontavia/core/crypto.h"

namespace kontavia {
namespace {

// These tags are part of the hashed bytes: changing one, or the order of the fields, changes the
// hash of every entry.
constexpr std::string_view FORMAT_TAG = "kontavia-journal-chain-1\n";
constexpr std::string_view LINE_TAG = "L\n";
constexpr std::string_view END_TAG = "E\n";
constexpr std::string_view NULL_FIELD = "-\n";
// Room for the usual entry, so that the buffer is seldom moved while it grows.
constexpr std::size_t USUAL_ENTRY_BYTES = 1024;

// Room for the decimal digits of any 64-bit number, a sign and the ":" after a length.
constexpr std::size_t NUMBER_ROOM = 24;

// Writes the length in bytes, a colon, the value and a line break: "abc" becomes "3:abc". The
// length keeps "ab", "c" apart from "a", "bc", even when a value contains line breaks or colons.
void append_field(std::string& text, std::string_view value) {
    char head[NUMBER_ROOM];
    char* end = std::to_chars(head, head + NUMBER_ROOM - 1, value.size()).ptr;
    *end++ = ':';
    text.append(head, end);
    text.append(value);
    text.push_back('\n');
}

void append_number_field(std::string& text, std::int64_t value) {
    char digits[NUMBER_ROOM];
    const char* end = std::to_chars(digits, digits + NUMBER_ROOM, value).ptr;
    append_field(text, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// An absent value differs from an empty one, which is written as "0:", because a length always
// starts with a digit.
void append_nullable_field(std::string& text, const std::optional<std::string_view>& value) {
    if (value) {
        append_field(text, *value);
    } else {
        text.append(NULL_FIELD);
    }
}

}  // namespace

void JournalChainHasher::begin(std::string_view previous_hash, std::int64_t sequence_number,
                               const JournalChainEntry& entry) {
    text_.clear();
    text_.reserve(USUAL_ENTRY_BYTES);
    line_count_ = 0;
    text_.append(FORMAT_TAG);
    append_field(text_, previous_hash);
    append_number_field(text_, sequence_number);
    append_field(text_, entry.id);
    append_nullable_field(text_, entry.invoice_id);
    append_field(text_, entry.entry_kind);
    append_field(text_, entry.entry_date);
    append_field(text_, entry.reference);
    append_field(text_, entry.description);
    append_nullable_field(text_, entry.created_by_user_id);
    append_field(text_, entry.created_at);
}

void JournalChainHasher::add_line(const JournalChainLine& line) {
    text_.append(LINE_TAG);
    append_field(text_, line.account_code);
    append_number_field(text_, line.debit_cents);
    append_number_field(text_, line.credit_cents);
    append_field(text_, line.description);
    ++line_count_;
}

std::string JournalChainHasher::finish() {
    text_.append(END_TAG);
    // Seals the number of lines into the hash.
    append_number_field(text_, line_count_);
    return sha256_hex(text_);
}

}  // namespace kontavia
