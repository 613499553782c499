// The journal's hash chain beyond the writing of one entry (storage/journal_writer.h): its
// one-time build for files from before the chain, and its verification.
//
//   JournalChainStore chain(repository);
//   JournalVerification result = chain.verify();
//   if (!result.intact) show(result.first_mismatch->entry_id);
//
// Both stream the entries with their lines an entry at a time, so memory does not grow with the
// journal (the build keeps only the new places until it writes them). The store is a cheap view
// over the database owner and as safe for concurrent use as the owner; build_journal_chain() runs
// on the caller's connection.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <optional>
#include <string>

#include "kontavia/storage/repository.h"

namespace kontavia {

// Why an entry does not match the chain.
enum class ChainMismatchKind {
    CONTENT,      // its content or its link to the entry before does not give its stored hash
    GAP,          // the entry with the sequence number before it is missing
    NOT_CHAINED,  // it carries no sequence number or hash (written past the journal writer)
};

struct JournalChainMismatch {
    ChainMismatchKind kind = ChainMismatchKind::CONTENT;
    std::optional<std::int64_t> sequence_number;  // absent for NOT_CHAINED
    std::int64_t expected_sequence_number = 0;
    std::string entry_id;
    std::string entry_date;
    std::string reference;
    std::string description;
    std::string message;  // German, names the entry
};

struct JournalVerification {
    bool intact = true;
    std::int64_t checked_entries = 0;       // chained entries read
    std::int64_t last_sequence_number = 0;  // of the last chained entry; 0 for an empty chain
    std::string last_hash;                  // its stored hash; the genesis hash when empty
    std::optional<JournalChainMismatch> first_mismatch;
};

class JournalChainStore {
  public:
    explicit JournalChainStore(AccountingRepository& database) : database_(database) {}

    // Re-computes every hash in sequence order and names the first entry that does not match;
    // after an intact chain, the first entry without a chain place counts as a mismatch too.
    // On one read snapshot: the chained entries in sequence order merged with all lines in line
    // id order (two plain scans); only where the two orders do not agree, or a mismatch shows,
    // one more walk over the entries joined with their lines decides; then one query for an
    // unchained entry and one that names the mismatch. At most five queries.
    JournalVerification verify() const;

  private:
    AccountingRepository& database_;
};

// Gives every entry that has no sequence number yet the next place in the chain, in the order
// the entries were written (rowid), after the last chained entry. Returns how many entries were
// chained. Runs in the caller's write transaction.
std::int64_t build_journal_chain(SQLite::Database& db);

}  // namespace kontavia
