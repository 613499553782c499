#include "kontavia/storage/journal_chain_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "kontavia/booking/journal_chain.h"
#include "kontavia/storage/journal_writer.h"

namespace kontavia {
namespace {

// Every entry with its lines, one row per line (one row with NULL line columns for an entry
// without lines). The lines of an entry arrive through idx_journal_lines_entry, which holds them
// in line id order; the walk still sorts them by id where they do not, so that the order the hash
// covers never depends on the query plan (an ORDER BY on the line id would make SQLite sort
// every entry's lines in a temporary tree).
constexpr const char* SELECT_CHAINED_ENTRIES = R"sql(
SELECT e.sequence_number, e.entry_hash, e.id, e.invoice_id, e.entry_kind, e.entry_date,
       e.reference, e.description, e.created_by_user_id, e.created_at, e.rowid,
       l.account_code, l.debit_cents, l.credit_cents, l.description, l.id
FROM journal_entries AS e LEFT JOIN journal_lines AS l ON l.journal_entry_id = e.id
WHERE e.sequence_number IS NOT NULL
ORDER BY e.sequence_number)sql";
constexpr const char* SELECT_UNCHAINED_ENTRIES = R"sql(
SELECT e.sequence_number, e.entry_hash, e.id, e.invoice_id, e.entry_kind, e.entry_date,
       e.reference, e.description, e.created_by_user_id, e.created_at, e.rowid,
       l.account_code, l.debit_cents, l.credit_cents, l.description, l.id
FROM journal_entries AS e LEFT JOIN journal_lines AS l ON l.journal_entry_id = e.id
WHERE e.sequence_number IS NULL
ORDER BY e.rowid)sql";

// The same rows as two plain scans, for the verification's fast path: the chained entries in
// sequence order and every line in line id order. The writer inserts an entry's lines right after
// the entry, so in a journal as the application writes it the two orders agree and the walk
// merges them without a join.
constexpr const char* SELECT_CHAINED_HEADERS = R"sql(
SELECT sequence_number, entry_hash, id, invoice_id, entry_kind, entry_date, reference,
       description, created_by_user_id, created_at, rowid
FROM journal_entries WHERE sequence_number IS NOT NULL ORDER BY sequence_number)sql";
constexpr const char* SELECT_LINES_IN_ORDER = R"sql(
SELECT journal_entry_id, account_code, debit_cents, credit_cents, description
FROM journal_lines ORDER BY id)sql";

enum LineColumn { OWNER, ACCOUNT, DEBIT, CREDIT, TEXT };

constexpr const char* SELECT_FIRST_UNCHAINED =
    "SELECT id FROM journal_entries WHERE sequence_number IS NULL OR entry_hash IS NULL "
    "ORDER BY rowid LIMIT 1";
constexpr const char* SELECT_ENTRY_NAME =
    "SELECT entry_date, reference, description FROM journal_entries WHERE id = ?";
constexpr const char* UPDATE_CHAIN_PLACE =
    "UPDATE journal_entries SET sequence_number = ?, entry_hash = ? WHERE rowid = ?";

enum Column {
    SEQUENCE,
    HASH,
    ID,
    INVOICE_ID,
    KIND,
    DATE,
    REFERENCE,
    DESCRIPTION,
    CREATOR,
    CREATED_AT,
    ROWID,
    LINE_ACCOUNT,
    LINE_DEBIT,
    LINE_CREDIT,
    LINE_DESCRIPTION,
    LINE_ID,
};

// A prepared statement of the C interface, for the walk: it reads its columns in place, without
// a copy or a reference count per value.
struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using RawStatement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

RawStatement prepare(SQLite::Database& db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v2(db.getHandle(), sql, -1, &statement, nullptr);
    RawStatement owned(statement);
    if (code != SQLITE_OK) throw SQLite::Exception(db.getHandle(), code);
    return owned;
}

// True for a row, false at the end; throws on an error.
bool step(SQLite::Database& db, sqlite3_stmt* statement) {
    const int code = sqlite3_step(statement);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    throw SQLite::Exception(db.getHandle(), code);
}

std::string_view text_of(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    if (text == nullptr) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(row, column))};
}

std::optional<std::string_view> nullable_text_of(sqlite3_stmt* row, int column) {
    if (sqlite3_column_type(row, column) == SQLITE_NULL) return std::nullopt;
    return text_of(row, column);
}

// One entry of the walk, complete with its lines.
struct WalkedEntry {
    std::optional<std::int64_t> sequence_number;
    std::string stored_hash;
    std::string id;
    std::int64_t rowid = 0;
    std::string computed_hash;
};

// A line of the entry being walked, copied out of its row. The buffers are reused from entry to
// entry, so the walk allocates only while the longest entry grows them.
struct BufferedLine {
    std::int64_t id = 0;
    std::string account_code;
    std::int64_t debit_cents = 0;
    std::int64_t credit_cents = 0;
    std::string description;
};

class LineBuffer {
  public:
    void clear() { count_ = 0; }
    void add(sqlite3_stmt* row) {
        if (count_ == lines_.size()) lines_.emplace_back();
        BufferedLine& line = lines_[count_++];
        line.id = sqlite3_column_int64(row, LINE_ID);
        line.account_code.assign(text_of(row, LINE_ACCOUNT));
        line.debit_cents = sqlite3_column_int64(row, LINE_DEBIT);
        line.credit_cents = sqlite3_column_int64(row, LINE_CREDIT);
        line.description.assign(text_of(row, LINE_DESCRIPTION));
    }
    // Adds the lines to `hasher` in line id order.
    void hash_into(JournalChainHasher& hasher) {
        const auto end = lines_.begin() + static_cast<std::ptrdiff_t>(count_);
        const auto by_id = [](const BufferedLine& a, const BufferedLine& b) { return a.id < b.id; };
        if (!std::is_sorted(lines_.begin(), end, by_id)) std::sort(lines_.begin(), end, by_id);
        for (auto line = lines_.begin(); line != end; ++line) {
            hasher.add_line(
                {line->account_code, line->debit_cents, line->credit_cents, line->description});
        }
    }

  private:
    std::vector<BufferedLine> lines_;
    std::size_t count_ = 0;
};

// Walks the rows of `sql` an entry at a time. `place_of(entry)` gives the hash to link the entry
// to and the sequence number to hash it with, asked when the entry's first row arrives (after
// the entry before was visited); `visit(entry)` sees each complete entry with its computed hash
// and returns false to stop.
template <typename PlaceOf, typename Visit>
void walk_entries(SQLite::Database& db, const char* sql, PlaceOf place_of, Visit visit) {
    const RawStatement statement = prepare(db, sql);
    sqlite3_stmt* row = statement.get();
    JournalChainHasher hasher;
    LineBuffer lines;
    WalkedEntry current;
    bool open = false;
    const auto finish_entry = [&] {
        lines.hash_into(hasher);
        current.computed_hash = hasher.finish();
        return visit(current);
    };
    while (step(db, row)) {
        const std::string_view id = text_of(row, ID);
        if (!open || id != current.id) {
            if (open && !finish_entry()) return;
            open = true;
            current.sequence_number = sqlite3_column_type(row, SEQUENCE) == SQLITE_NULL
                                          ? std::nullopt
                                          : std::optional(sqlite3_column_int64(row, SEQUENCE));
            current.stored_hash.assign(text_of(row, HASH));
            current.id.assign(id);
            current.rowid = sqlite3_column_int64(row, ROWID);
            const auto [previous_hash, sequence] = place_of(current);
            hasher.begin(previous_hash, sequence,
                         {current.id, nullable_text_of(row, INVOICE_ID), text_of(row, KIND),
                          text_of(row, DATE), text_of(row, REFERENCE), text_of(row, DESCRIPTION),
                          nullable_text_of(row, CREATOR), text_of(row, CREATED_AT)});
            lines.clear();
        }
        if (sqlite3_column_type(row, LINE_ACCOUNT) != SQLITE_NULL) lines.add(row);
    }
    if (open) finish_entry();
}

// The fast path of the verification: entries and lines from their two scans, each line added to
// the entry whose id it carries while the two stay in step. Returns true when every line was
// taken up this way and `visit` never stopped the walk; the hashes then are exactly those of
// walk_entries() over the join. Returns false when the orders do not agree (a line out of its
// place, a line of an unchained or a missing entry) or `visit` stopped: the caller then walks the
// join, which attributes every line by its entry id whatever the order.
template <typename PlaceOf, typename Visit>
bool walk_entries_merged(SQLite::Database& db, PlaceOf place_of, Visit visit) {
    const RawStatement entries = prepare(db, SELECT_CHAINED_HEADERS);
    const RawStatement lines = prepare(db, SELECT_LINES_IN_ORDER);
    sqlite3_stmt* entry_row = entries.get();
    sqlite3_stmt* line_row = lines.get();
    JournalChainHasher hasher;
    WalkedEntry current;
    bool line_pending = step(db, line_row);
    while (step(db, entry_row)) {
        current.sequence_number = sqlite3_column_int64(entry_row, SEQUENCE);
        current.stored_hash.assign(text_of(entry_row, HASH));
        current.id.assign(text_of(entry_row, ID));
        current.rowid = sqlite3_column_int64(entry_row, ROWID);
        const auto [previous_hash, sequence] = place_of(current);
        hasher.begin(previous_hash, sequence,
                     {current.id, nullable_text_of(entry_row, INVOICE_ID), text_of(entry_row, KIND),
                      text_of(entry_row, DATE), text_of(entry_row, REFERENCE),
                      text_of(entry_row, DESCRIPTION), nullable_text_of(entry_row, CREATOR),
                      text_of(entry_row, CREATED_AT)});
        while (line_pending && text_of(line_row, OWNER) == current.id) {
            hasher.add_line({text_of(line_row, ACCOUNT), sqlite3_column_int64(line_row, DEBIT),
                             sqlite3_column_int64(line_row, CREDIT), text_of(line_row, TEXT)});
            line_pending = step(db, line_row);
        }
        current.computed_hash = hasher.finish();
        if (!visit(current)) return false;
    }
    return !line_pending;
}

std::string entry_label(const JournalChainMismatch& mismatch) {
    std::string label = mismatch.sequence_number
                            ? "Buchung Nr. " + std::to_string(*mismatch.sequence_number)
                            : std::string("Buchung");
    label += " („" + mismatch.reference + "“ vom " + mismatch.entry_date + ")";
    return label;
}

void describe(SQLite::Database& db, JournalChainMismatch& mismatch) {
    SQLite::Statement query(db, SELECT_ENTRY_NAME);
    query.bind(1, mismatch.entry_id);
    if (query.executeStep()) {
        mismatch.entry_date = query.getColumn(0).getString();
        mismatch.reference = query.getColumn(1).getString();
        mismatch.description = query.getColumn(2).getString();
    }
    const std::string label = entry_label(mismatch);
    switch (mismatch.kind) {
        case ChainMismatchKind::CONTENT:
            mismatch.message = "Die " + label +
                               " stimmt nicht mit ihrem gespeicherten Prüfwert überein: Inhalt, "
                               "Buchungszeilen oder Verkettung wurden verändert.";
            break;
        case ChainMismatchKind::GAP:
            mismatch.message = "Vor der " + label + " fehlt die Buchung Nr. " +
                               std::to_string(mismatch.expected_sequence_number) + ".";
            break;
        case ChainMismatchKind::NOT_CHAINED:
            mismatch.message = "Die " + label + " ist nicht in der Journalkette erfasst.";
            break;
    }
}

}  // namespace

JournalVerification JournalChainStore::verify() const {
    Connection db = database_.connect();
    // One snapshot for all queries: postings that commit meanwhile are not half seen.
    SQLite::Transaction snapshot(db);
    JournalVerification result;
    std::int64_t expected = 1;
    const auto restart = [&] {
        result = JournalVerification{};
        result.last_hash = std::string(JOURNAL_CHAIN_GENESIS_HASH);
        expected = 1;
    };
    const auto place_of = [&](const WalkedEntry& entry) {
        return std::pair<std::string_view, std::int64_t>{result.last_hash, *entry.sequence_number};
    };
    const auto check = [&](const WalkedEntry& entry) {
        ++result.checked_entries;
        const std::int64_t sequence = *entry.sequence_number;
        std::optional<ChainMismatchKind> kind;
        if (sequence != expected) {
            kind = ChainMismatchKind::GAP;
        } else if (entry.computed_hash != entry.stored_hash) {
            kind = ChainMismatchKind::CONTENT;
        }
        if (kind) {
            JournalChainMismatch mismatch;
            mismatch.kind = *kind;
            mismatch.sequence_number = sequence;
            mismatch.expected_sequence_number = expected;
            mismatch.entry_id = entry.id;
            result.first_mismatch = std::move(mismatch);
            return false;
        }
        result.last_sequence_number = sequence;
        result.last_hash = entry.stored_hash;
        ++expected;
        return true;
    };
    restart();
    if (!walk_entries_merged(db, place_of, check)) {
        restart();
        walk_entries(db, SELECT_CHAINED_ENTRIES, place_of, check);
    }

    if (!result.first_mismatch) {
        SQLite::Statement unchained(db, SELECT_FIRST_UNCHAINED);
        if (unchained.executeStep()) {
            JournalChainMismatch mismatch;
            mismatch.kind = ChainMismatchKind::NOT_CHAINED;
            mismatch.expected_sequence_number = expected;
            mismatch.entry_id = unchained.getColumn(0).getString();
            result.first_mismatch = std::move(mismatch);
        }
    }
    if (result.first_mismatch) {
        result.intact = false;
        describe(db, *result.first_mismatch);
    }
    snapshot.commit();
    return result;
}

std::int64_t build_journal_chain(SQLite::Database& db) {
    JournalChainLink last = last_journal_chain_link(db);
    // The places are computed first and written afterwards, so the walk never reads rows it
    // has changed itself.
    std::vector<std::pair<std::int64_t, JournalChainLink>> places;
    walk_entries(
        db, SELECT_UNCHAINED_ENTRIES,
        [&](const WalkedEntry&) {
            return std::pair<std::string_view, std::int64_t>{last.entry_hash,
                                                             last.sequence_number + 1};
        },
        [&](const WalkedEntry& entry) {
            last = {last.sequence_number + 1, entry.computed_hash};
            places.emplace_back(entry.rowid, last);
            return true;
        });
    SQLite::Statement update(db, UPDATE_CHAIN_PLACE);
    for (const auto& [rowid, link] : places) {
        update.reset();
        update.bind(1, link.sequence_number);
        update.bind(2, link.entry_hash);
        update.bind(3, rowid);
        update.exec();
    }
    return static_cast<std::int64_t>(places.size());
}

}  // namespace kontavia
