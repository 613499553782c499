/*
 * Numbers partners per type and gives invoices a partner found by name, creating one when none
 * matches. One query, keyed by the type derived from the invoice and by the name, serves both the
 * name lookup and the id lookup, so the two agree on the partner. The adoption pass feeds each
 * unassigned type and name pair through the id lookup, which draws a fresh number whenever it
 * inserts. State lives only in the database, so each call sees the rows written by earlier ones.
 */
#include "kontavia/storage/schema/partners.h"

#include <stdexcept>
#include <vector>

#include "kontavia/core/uuid.h"

namespace kontavia {
namespace {

constexpr int PARTNER_NUMBER_MIN_DIGITS = 4;

// The earliest partner of the type ?1 named ?2. NOCASE folds exactly the ASCII letters, which is
// the rule for partner names; idx_partners_type_name_nocase serves it.
constexpr const char* AUTOMATIC_PARTNER =
    "SELECT id, name FROM partners WHERE partner_type = ? "
    "AND name = ? COLLATE NOCASE ORDER BY created_at, id LIMIT 1";

std::string_view partner_number_prefix(std::string_view partner_type) {
    if (partner_type == "customer") return "K";
    if (partner_type == "supplier") return "L";
    if (partner_type == "service_provider") return "D";
    throw std::invalid_argument("unknown partner type: " + std::string(partner_type));
}

// Pads with zeros but never truncates: 7 with prefix "K" gives "K-0007", while 12345 gives
// "K-12345".
std::string format_partner_number(std::string_view prefix, long long sequence) {
    std::string digits = std::to_string(sequence);
    if (digits.size() < PARTNER_NUMBER_MIN_DIGITS) {
        digits.insert(0, PARTNER_NUMBER_MIN_DIGITS - digits.size(), '0');
    }
    return std::string(prefix) + "-" + digits;
}

}  // namespace

std::string next_partner_number(SQLite::Database& db, std::string_view partner_type) {
    const auto prefix = partner_number_prefix(partner_type);
    SQLite::Statement count(db, "SELECT COUNT(*) FROM partners WHERE partner_type = ?");
    count.bind(1, std::string(partner_type));
    count.executeStep();
    // The count is only a starting guess, since deletions can leave it behind the numbers in use.
    // With K-0002 and K-0003 left, it starts at 3, finds K-0003 taken and returns K-0004.
    long long sequence = count.getColumn(0).getInt64() + 1;

    SQLite::Statement taken(db, "SELECT 1 FROM partners WHERE partner_number = ?");
    for (;; ++sequence) {
        const auto candidate = format_partner_number(prefix, sequence);
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        taken.reset();
        taken.bind(1, candidate);
        if (!taken.executeStep()) return candidate;
    }
}

// Any value other than "outgoing" yields "supplier". The returned view points at a string literal,
// so it stays valid after the call.
std::string_view automatic_partner_type(std::string_view invoice_type) {
    return invoice_type == "outgoing" ? "customer" : "supplier";
}

std::string automatic_partner_name(SQLite::Database& db, std::string_view invoice_type,
                                   const std::string& name) {
    SQLite::Statement existing(db, AUTOMATIC_PARTNER);
    existing.bind(1, std::string(automatic_partner_type(invoice_type)));
    existing.bind(2, name);
    return existing.executeStep() ? existing.getColumn(1).getString() : name;
}

std::string automatic_partner_id(SQLite::Database& db, std::string_view invoice_type,
                                 const std::string& name, const std::string& created_at) {
    const std::string partner_type(automatic_partner_type(invoice_type));
    SQLite::Statement existing(db, AUTOMATIC_PARTNER);
    existing.bind(1, partner_type);
    existing.bind(2, name);
    // An existing partner is returned unchanged; `created_at` matters only for an insert.
    if (existing.executeStep()) return existing.getColumn(0).getString();

    const std::string id = new_uuid4();
    SQLite::Statement insert(db,
                             "INSERT INTO partners (id, partner_number, partner_type, name, email, "
                             "phone, address, created_at) VALUES (?, ?, ?, ?, '', '', '', ?)");
    insert.bind(1, id);
    insert.bind(2, next_partner_number(db, partner_type));
    insert.bind(3, partner_type);
    insert.bind(4, name);
    insert.bind(5, created_at);
    insert.exec();
    return id;
}

void adopt_invoice_partners(SQLite::Database& db) {
    struct UnassignedPair {
        std::string invoice_type;
        std::string partner_name;
        std::string earliest_created_at;
    };
    // Read first, then write: the updates below change the rows the query walks.
    std::vector<UnassignedPair> unassigned;
    SQLite::Statement pairs(db,
                            "SELECT invoice_type, partner_name, MIN(created_at) FROM invoices "
                            "WHERE partner_id IS NULL GROUP BY invoice_type, partner_name "
                            "ORDER BY invoice_type, partner_name");
    while (pairs.executeStep()) {
        unassigned.push_back({pairs.getColumn(0).getString(), pairs.getColumn(1).getString(),
                              pairs.getColumn(2).getString()});
    }

    // This match is case-sensitive, unlike the partner lookup, so each spelling needs its own
    // update. "MUSTER" sorts before "Muster": the first creates the partner, the second finds it,
    // and both sets of invoices get the same id.
    SQLite::Statement assign(db,
                             "UPDATE invoices SET partner_id = ? WHERE invoice_type = ? "
                             "AND partner_name = ? AND partner_id IS NULL");
    for (const auto& pair : unassigned) {
        const std::string partner_id = automatic_partner_id(
            db, pair.invoice_type, pair.partner_name, pair.earliest_created_at);
        assign.reset();
        assign.bind(1, partner_id);
        assign.bind(2, pair.invoice_type);
        assign.bind(3, pair.partner_name);
        assign.exec();
    }
}

}  // namespace kontavia
