// BankStore (bank_store.h): suggestions for a bank transaction, matching it to invoice payments,
// booking it as a free booking, and the booking rules.
#include <algorithm>

#include "kontavia/core/clock.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/uuid.h"
#include "kontavia/storage/acting_user.h"
#include "kontavia/storage/bank_rows.h"
#include "kontavia/storage/bank_store.h"
#include "kontavia/storage/bookings_store.h"
#include "kontavia/storage/chart_of_accounts.h"
#include "kontavia/storage/invoice_match_keys.h"
#include "kontavia/storage/invoicing_store.h"

namespace kontavia {
namespace {

// Each way of finding a candidate reads at most this many invoices, so that an amount shared by
// thousands of invoices or a partner with a long history keeps the lookup short.
constexpr int CANDIDATES_PER_LOOKUP = 200;

// The candidate invoices of one transaction: five indexed lookups (number keys, open amount,
// amount after Skonto, partner IBAN, partner name), then the open amount of each candidate
// through the indexes of its payment entries and credit notes. The unary "+", CROSS JOIN and
// INDEXED BY keep the planner on those indexes (the type index alone would read every invoice of
// the type), and the newest invoices of a partner and type come straight from their date index. Of several
// partners with the same IBAN or name, the first one's invoices are looked up this way; the
// others are still found by number and amount.
constexpr std::string_view SELECT_CANDIDATES = R"sql(
WITH candidate_ids(id) AS (
    SELECT id FROM invoices WHERE invoice_number_key IN (SELECT value FROM json_each(?1))
    UNION
    SELECT id FROM (SELECT id FROM invoices WHERE gross_cents = ?2 AND +invoice_type = ?5
                    ORDER BY invoice_date DESC LIMIT ?6)
    UNION
    SELECT id FROM (SELECT id FROM invoices WHERE discounted_gross_cents = ?2
                    AND +invoice_type = ?5 ORDER BY invoice_date DESC LIMIT ?6)
    UNION
    SELECT id FROM (SELECT id FROM invoices INDEXED BY idx_invoices_partner_type_date
                    WHERE ?3 <> '' AND invoice_type = ?5
                      AND partner_id = (SELECT id FROM partners WHERE iban = ?3 LIMIT 1)
                    ORDER BY invoice_date DESC LIMIT ?6)
    UNION
    SELECT id FROM (SELECT id FROM invoices INDEXED BY idx_invoices_partner_type_date
                    WHERE ?4 <> '' AND invoice_type = ?5
                      AND partner_id = (SELECT id FROM partners WHERE name = ?4 COLLATE NOCASE
                                        LIMIT 1)
                    ORDER BY invoice_date DESC LIMIT ?6))
SELECT i.id, i.invoice_type, i.invoice_number, i.invoice_date, i.partner_name,
       COALESCE(p.iban, ''), i.gross_cents, COALESCE(i.due_date, ''), i.cash_discount_percent,
       i.cash_discount_days,
       i.gross_cents
         - (SELECT COALESCE(SUM(l.debit_cents), 0)
            FROM journal_entries e JOIN journal_lines l ON l.journal_entry_id = e.id
            WHERE e.invoice_id = i.id AND e.entry_kind = 'payment')
         - (SELECT COALESCE(SUM(c.gross_cents), 0) FROM invoices c
            WHERE c.corrects_invoice_id = i.id AND c.document_kind = 'credit_note')
FROM candidate_ids ids CROSS JOIN invoices i ON i.id = ids.id
LEFT JOIN partners p ON p.id = i.partner_id
WHERE +i.document_kind = 'invoice' AND +i.invoice_type = ?5)sql";

// The inner join on accounts supplies the current account name and leaves out a rule whose account
// is not in the chart. Sorting by created_at, then rowid, puts older rules first and keeps rules
// with the same timestamp in a fixed order. read_rules reads the columns by position, so the two
// must change together.
constexpr std::string_view SELECT_RULES = R"sql(
SELECT r.id, r.pattern, r.account_code, a.name, r.tax_rate, r.description, r.created_at
FROM bank_rules r JOIN accounts a ON a.code = r.account_code
ORDER BY r.created_at, r.rowid)sql";

// One row per journal entry: a transaction matched to two invoices, one of them with Skonto, gets
// three links.
constexpr std::string_view INSERT_LINK =
    "INSERT INTO bank_transaction_entries (bank_transaction_id, journal_entry_id) VALUES (?, ?)";
// The test on 'open' makes the change of status a one-time step: for a transaction already settled
// the update touches no row, which settle treats as an error.
constexpr std::string_view UPDATE_STATUS =
    "UPDATE bank_transactions SET status = ? WHERE id = ? AND status = 'open'";

// Runs on the caller's connection, so inside a write transaction it also sees rules that are not
// yet committed; create_rule relies on that.
std::vector<bank::BankRule> read_rules(SQLite::Database& db) {
    SQLite::Statement select(db, std::string(SELECT_RULES));
    std::vector<bank::BankRule> rules;
    while (select.executeStep()) {
        rules.push_back({select.getColumn(0).getString(), select.getColumn(1).getString(),
                         select.getColumn(2).getString(), select.getColumn(3).getString(),
                         select.getColumn(4).getInt(), select.getColumn(5).getString(),
                         select.getColumn(6).getString()});
    }
    return rules;
}

// Fills the six parameters of SELECT_CANDIDATES from the transaction and turns each row into a
// candidate. Nothing is judged here: the rows come back in no defined order, and rank_suggestions
// does the ranking.
std::vector<bank::InvoiceCandidate> read_candidates(SQLite::Database& db,
                                                    const bank::BankTransaction& t) {
    // A JSON array lets a single parameter carry any number of keys, which json_each unpacks in
    // the query. Without keys it is "[]", and that lookup finds nothing. The space between the two
    // texts keeps the end of one from running into the start of the other.
    boost::json::array keys;
    for (const std::string& key :
         bank::reference_candidates(t.remittance_text + " " + t.end_to_end_reference)) {
        keys.emplace_back(key);
    }
    SQLite::Statement select(db, std::string(SELECT_CANDIDATES));
    select.bind(1, boost::json::serialize(keys));
    // Invoices are compared by amount without sign, so a debit of -11900 looks for invoices over
    // 11900 cents. The direction goes into the query separately, as the invoice type in parameter
    // 5.
    select.bind(2, t.amount_cents < 0 ? -t.amount_cents : t.amount_cents);
    select.bind(3, t.counterparty_iban);
    select.bind(4, t.counterparty_name);
    // Money received can only settle an outgoing invoice and money paid only an incoming one, the
    // same rule match_transaction enforces. A zero amount would count as incoming here;
    // suggestions keeps it out beforehand.
    select.bind(5, t.amount_cents > 0 ? "outgoing" : "incoming");
    select.bind(6, CANDIDATES_PER_LOOKUP);
    std::vector<bank::InvoiceCandidate> candidates;
    while (select.executeStep()) {
        bank::InvoiceCandidate c;
        c.invoice_id = select.getColumn(0).getString();
        c.incoming = select.getColumn(1).getString() == "incoming";
        c.invoice_number = select.getColumn(2).getString();
        c.invoice_date = select.getColumn(3).getString();
        c.partner_name = select.getColumn(4).getString();
        c.partner_iban = select.getColumn(5).getString();
        c.gross_cents = select.getColumn(6).getInt64();
        c.due_date = select.getColumn(7).getString();
        c.cash_discount_percent = select.getColumn(8).getString();
        // No number of discount days means no Skonto: the amount and the deadline then keep their
        // defaults. The deadline counts from the invoice date, and it is empty when the date
        // cannot be worked out.
        if (!select.getColumn(9).isNull()) {
            c.cash_discount_cents = cash_discount_of(c.gross_cents, c.cash_discount_percent);
            c.cash_discount_until =
                add_days_to_iso_date(c.invoice_date, select.getColumn(9).getInt()).value_or("");
        }
        // Computed by the query as gross less payments less credit notes: 11900 gross, 5000 paid
        // and a credit note over 1900 leave 5000. match_transaction has the same formula in its
        // own SQL, so a change to one belongs in the other too.
        c.open_cents = select.getColumn(10).getInt64();
        candidates.push_back(std::move(c));
    }
    return candidates;
}

// The open transaction `id` under the caller's write lock.
LoadedBankTransaction open_transaction(SQLite::Database& db, const std::string& id) {
    // Reading under the write lock is what makes the status test count: no other connection can
    // settle the transaction between this read and the caller's commit.
    auto loaded = load_bank_transaction(db, id);
    if (!loaded) throw InvoiceNotFoundError("Die Bankbuchung wurde nicht gefunden.");
    const std::string& status = loaded->stored.status;
    if (status == "matched") {
        throw AccountingError("Diese Bankbuchung ist bereits Rechnungen zugeordnet.");
    }
    if (status == "booked") throw AccountingError("Diese Bankbuchung ist bereits gebucht.");
    // Zero has no direction, and the callers derive debit or credit from the sign. It would also
    // let an empty list of invoices pass the sum check in match_transaction, since 0 equals 0.
    if (loaded->stored.transaction.amount_cents == 0) {
        throw AccountingError("Eine Bankbuchung über 0,00 EUR wird nicht gebucht.");
    }
    return *loaded;
}

// Links the entries to the transaction and gives it its new status.
void settle(SQLite::Database& db, LoadedBankTransaction& loaded,
            const std::vector<std::string>& entry_ids, const char* status) {
    SQLite::Statement link(db, std::string(INSERT_LINK));
    for (const std::string& entry_id : entry_ids) {
        // A statement that has been executed must be reset before new values can be bound, so the
        // second entry would fail without this. On the first pass it does nothing.
        link.reset();
        link.bind(1, loaded.stored.id);
        link.bind(2, entry_id);
        link.exec();
    }
    SQLite::Statement update(db, std::string(UPDATE_STATUS));
    update.bind(1, status);
    update.bind(2, loaded.stored.id);
    // exec returns the number of changed rows. Throwing here leaves the caller's transaction
    // uncommitted, so the entries and links written before are rolled back with it.
    if (update.exec() != 1) throw std::logic_error("bank transaction changed under the write lock");
    // Keeps the copy in memory equal to the row, because both callers return loaded.stored as the
    // transaction's new state.
    loaded.stored.status = status;
}

// Drops the sign for amounts to be booked; callers must take the direction from the original value
// first.
std::int64_t magnitude(std::int64_t cents) { return cents < 0 ? -cents : cents; }

// Formats cents for error messages.
std::string euro(std::int64_t cents) { return bank::amount_text(cents, bank::EURO); }

}  // namespace

// Loads the transaction and, while it is open and not zero, adds ranked invoices and the matching
// rule. A settled transaction is still returned, only without suggestions. Nothing is written and
// nothing reserved: by the time the user picks a suggestion the state may differ, which is why
// match_transaction and book_transaction test again under the write lock.
TransactionSuggestions BankStore::suggestions(std::string_view id) {
    Connection db = database_.connect();
    // One read transaction around all queries, so that transaction, invoices and rules come from
    // the same state of the database.
    SQLite::Transaction snapshot(db);
    auto loaded = load_bank_transaction(db, std::string(id));
    if (!loaded) throw InvoiceNotFoundError("Die Bankbuchung wurde nicht gefunden.");
    TransactionSuggestions result;
    result.transaction = loaded->stored;
    const bank::BankTransaction& t = loaded->stored.transaction;
    if (loaded->stored.status == "open" && t.amount_cents != 0) {
        result.invoices = bank::rank_suggestions(t, read_candidates(db, t));
        const std::vector<bank::BankRule> rules = read_rules(db);
        // matching_rule returns a pointer, null when no rule fits. The rule is copied into the
        // result while the vector it was chosen from still exists.
        if (const bank::BankRule* rule = bank::matching_rule(rules, t)) result.rule = *rule;
    }
    snapshot.commit();
    return result;
}

// Posts a payment, and if asked a Skonto entry, for each invoice in turn, checks that the payments
// add up to the bank amount, then links the entries and marks the transaction as matched.
// Everything runs on one connection in one transaction, so an exception at any step, even at the
// last invoice, undoes the entries of all invoices before it.
TransactionMatch BankStore::match_transaction(std::string_view id,
                                              const bank::MatchRequest& request) {
    const std::string created_at = utc_timestamp(database_.clock().now());
    Connection db = database_.connect();
    // Immediate: the status test and the bookings must not interleave with another request.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    require_acting_user(db, request.created_by_user_id);
    LoadedBankTransaction loaded = open_transaction(db, std::string(id));
    const bank::BankTransaction& t = loaded.stored.transaction;
    // With zero ruled out by open_transaction, anything not received is a debit.
    const bool received = t.amount_cents > 0;
    const std::int64_t amount = magnitude(t.amount_cents);

    // Without an amount a single invoice takes the whole transaction; of several, each takes its
    // open amount (less its Skonto when the Skonto is to be booked).
    const bool single = request.invoices.size() == 1;
    // The payments are dated with the bank's booking date, not today's, and go to the ledger
    // account of the bank account the transaction belongs to.
    PaymentRequest payment{t.booking_date, loaded.ledger_account_code, std::nullopt,
                           request.created_by_user_id};
    TransactionMatch result;
    std::vector<std::string> entry_ids;
    std::int64_t paid_total = 0;
    for (std::size_t i = 0; i < request.invoices.size(); ++i) {
        const bank::MatchItem& item = request.invoices[i];
        // Position in the request counted from 1, so the user can tell which of several invoices
        // an error refers to.
        const std::string lead = "Rechnung " + std::to_string(i + 1) + ": ";
        try {
            SQLite::Statement invoice(
                db, "SELECT invoice_type, invoice_number, gross_cents, cash_discount_percent "
                    "FROM invoices WHERE id = ?");
            invoice.bind(1, item.invoice_id);
            if (!invoice.executeStep()) {
                throw InvoiceNotFoundError("Die Rechnung wurde nicht gefunden.");
            }
            const bool incoming = invoice.getColumn(0).getString() == "incoming";
            // The two flags being equal is the mismatch: an incoming invoice with money received,
            // or an outgoing one with money paid out. The valid pairs always differ.
            if (incoming == received) {
                throw AccountingError(
                    received ? "Ein Zahlungseingang begleicht nur Ausgangsrechnungen."
                             : "Eine Abbuchung begleicht nur Eingangsrechnungen.");
            }
            std::optional<std::int64_t> pay = item.amount_cents;
            // The bank amount counts here, not the open amount, so a transaction of 5000 against
            // an invoice over 11900 is posted as a payment of 5000.
            if (!pay && single) pay = amount;
            // Reached only with several invoices and no amount given. Without Skonto, pay stays
            // empty and post_payment_on decides the amount.
            if (!pay && item.cash_discount) {
                // The open amount less the Skonto: the store books the rest as Skonto.
                const std::int64_t gross = invoice.getColumn(2).getInt64();
                const std::int64_t allowed =
                    cash_discount_of(gross, invoice.getColumn(3).getString());
                // Read afresh for each item, so it includes what earlier items of this same
                // request have already posted to the invoice.
                SQLite::Statement open(db, R"sql(
SELECT ?2 - (SELECT COALESCE(SUM(l.debit_cents), 0)
             FROM journal_entries e JOIN journal_lines l ON l.journal_entry_id = e.id
             WHERE e.invoice_id = ?1 AND e.entry_kind = 'payment')
          - (SELECT COALESCE(SUM(c.gross_cents), 0) FROM invoices c
             WHERE c.corrects_invoice_id = ?1 AND c.document_kind = 'credit_note'))sql");
                open.bind(1, item.invoice_id);
                open.bind(2, gross);
                // A SELECT without FROM yields exactly one row, so the result needs no test.
                open.executeStep();
                // With 11900 gross, 1000 already paid and a Skonto of 238, the open amount is
                // 10900 and the payment 10662; the remaining 238 are left for the Skonto entry
                // below.
                pay = open.getColumn(0).getInt64() - allowed;
            }
            // Uses this function's connection on purpose: a second connection would wait for the
            // write lock held here and would not take part in the rollback.
            boost::json::object posted =
                InvoicingStore::post_payment_on(db, item.invoice_id, payment, pay, created_at);
            // Adds what was actually posted, since pay may have been empty. Skonto is left out of
            // the sum because that money never reached the bank account.
            paid_total += posted.at("payment_cents").as_int64();
            entry_ids.emplace_back(posted.at("id").as_string());
            result.entries.push_back(std::move(posted));
            // Has to follow the payment, because the Skonto covers what the payment leaves open.
            if (item.cash_discount) {
                boost::json::object discount = InvoicingStore::book_cash_discount_on(
                    db, item.invoice_id, t.booking_date, request.created_by_user_id, created_at);
                result.cash_discount_cents += discount.at("cash_discount_cents").as_int64();
                entry_ids.emplace_back(discount.at("id").as_string());
                result.entries.push_back(std::move(discount));
            }
        } catch (const InvoiceNotFoundError& error) {
            throw InvoiceNotFoundError(lead + error.what());
        } catch (const DuplicatePaymentError& error) {
            throw DuplicatePaymentError(lead + error.what());
        } catch (const AccountingError& error) {
            throw AccountingError(lead + error.what());
        }
    }
    // The payments must use up the bank amount to the cent: 11900 and 17000 against a transaction
    // of 30000 give 28900 and are refused. An empty list of invoices ends here as well, as 0 never
    // equals the amount.
    if (paid_total != amount) {
        throw AccountingError("Die Zahlungen ergeben " + euro(paid_total) +
                              ", die Bankbuchung beträgt " + euro(amount) +
                              ". Bitte die Beträge so aufteilen, dass sie aufgehen.");
    }
    settle(db, loaded, entry_ids, "matched");
    result.transaction = loaded.stored;
    transaction.commit();
    return result;
}

// Books the whole transaction against one other account, given in the request or else taken from
// the first fitting rule. Entry, link and status are committed together or not at all.
TransactionBooking BankStore::book_transaction(std::string_view id,
                                               const bank::TransactionBookingRequest& request) {
    const std::string created_at = utc_timestamp(database_.clock().now());
    Connection db = database_.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    require_acting_user(db, request.created_by_user_id);
    LoadedBankTransaction loaded = open_transaction(db, std::string(id));
    const bank::BankTransaction& t = loaded.stored.transaction;

    TransactionBooking result;
    std::optional<bank::BankRule> rule;
    // Rules are consulted only when the request names no account. With an explicit account, rule
    // stays empty and neither its tax rate nor its description is used.
    if (!request.account_code) {
        const std::vector<bank::BankRule> rules = read_rules(db);
        const bank::BankRule* found = bank::matching_rule(rules, t);
        if (!found) {
            throw AccountingError(
                "Bitte das Gegenkonto angeben; keine gespeicherte Regel passt zu dieser "
                "Bankbuchung.");
        }
        rule = *found;
        result.rule_id = found->id;
    }
    // Dereferencing rule is valid because the block above either set it or threw whenever the
    // request had no account.
    const std::string account = request.account_code ? *request.account_code : rule->account_code;
    // Debit and credit would otherwise fall on the same account and cancel each other out.
    if (account == loaded.ledger_account_code) {
        throw AccountingError("Das Gegenkonto darf nicht das Bankkonto selbst sein.");
    }
    FreeBookingRequest booking;
    booking.booking_date = t.booking_date;
    const bool received = t.amount_cents > 0;
    // Money received is debited to the bank account and credited to the other account; money paid
    // out is the reverse. The amount itself is therefore without sign.
    booking.debit_account_code = received ? loaded.ledger_account_code : account;
    booking.credit_account_code = received ? account : loaded.ledger_account_code;
    booking.amount_cents = magnitude(t.amount_cents);
    // The request wins over the rule, and without either the rate is 0. An explicit 0 in the
    // request also overrides the rule, because the test is whether a value is present.
    booking.tax_rate = request.tax_rate ? *request.tax_rate : (rule ? rule->tax_rate : 0);
    booking.description = request.description;
    // The text comes from the request, then the rule, then the transaction itself; an empty text
    // counts as none, so a rule without a description falls through to the last step.
    if (booking.description.empty() && rule) booking.description = rule->description;
    if (booking.description.empty()) {
        booking.description = bank::transaction_booking_text(t, MAX_BOOKING_TEXT_LENGTH);
    }
    booking.reference = request.reference;
    booking.created_by_user_id = request.created_by_user_id;
    result.booking = write_free_booking(db, booking, created_at);
    // Needs the id of the entry just written, so it comes after write_free_booking, and the result
    // takes its transaction only afterwards to carry the new status.
    settle(db, loaded, {result.booking.journal_entry_id}, "booked");
    result.transaction = loaded.stored;
    transaction.commit();
    return result;
}

std::vector<bank::BankRule> BankStore::list_rules() {
    Connection db = database_.connect();
    SQLite::Transaction snapshot(db);
    std::vector<bank::BankRule> rules = read_rules(db);
    snapshot.commit();
    return rules;
}

// Checks the limit and the account under the write lock, inserts the rule and returns it as
// list_rules would.
bank::BankRule BankStore::create_rule(const bank::BankRuleRequest& request) {
    const std::string id = new_uuid4();
    const std::string created_at = utc_timestamp(database_.clock().now());
    Connection db = database_.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    require_acting_user(db, request.created_by_user_id);
    // Counting under the write lock keeps two simultaneous requests from both taking the last free
    // place.
    if (db.execAndGet("SELECT COUNT(*) FROM bank_rules").getInt64() >=
        static_cast<std::int64_t>(bank::MAX_BANK_RULES)) {
        throw AccountingError("Es sind höchstens 500 Regeln möglich.");
    }
    // May add the account to the chart. If a later check throws, that addition is rolled back
    // together with the rest.
    if (!ensure_catalogue_account_in_chart(db, request.account_code)) {
        throw AccountingError("Das Konto " + request.account_code +
                              " gibt es weder im Kontenplan noch im Kontenkatalog.");
    }
    // Read only after the step above, so that the account is present and at() finds it.
    const auto chart = read_chart(db);
    const BookingAccount& account = chart.at(request.account_code);
    // An account without a fixed rate accepts any, and a rule rate of 0 is accepted everywhere. An
    // account fixed to 19 thus takes rules with 19 or 0 but refuses 7.
    if (account.allowed_tax_rate && request.tax_rate != 0 &&
        *account.allowed_tax_rate != request.tax_rate) {
        throw AccountingError("Das Konto " + account.code + " ist nur für " +
                              std::to_string(*account.allowed_tax_rate) + " % vorgesehen.");
    }
    SQLite::Statement insert(db, R"sql(
INSERT INTO bank_rules (id, pattern, account_code, tax_rate, description, created_by_user_id, created_at)
VALUES (?, ?, ?, ?, ?, ?, ?))sql");
    insert.bind(1, id);
    insert.bind(2, request.pattern);
    insert.bind(3, request.account_code);
    insert.bind(4, request.tax_rate);
    insert.bind(5, request.description);
    bind_optional_user(insert, 6, request.created_by_user_id);
    insert.bind(7, created_at);
    insert.exec();
    // Read back rather than built from the request, because the account name comes from the join
    // with accounts. The join cannot drop the new rule, as its account was just ensured.
    std::vector<bank::BankRule> rules = read_rules(db);
    transaction.commit();
    const auto found = std::find_if(rules.begin(), rules.end(),
                                    [&id](const bank::BankRule& rule) { return rule.id == id; });
    return *found;
}

// The number of deleted rows doubles as the existence test, so no separate lookup is needed; for
// an unknown id the exception leaves the transaction to roll back.
void BankStore::delete_rule(std::string_view id) {
    Connection db = database_.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement remove(db, "DELETE FROM bank_rules WHERE id = ?");
    remove.bind(1, std::string(id));
    if (remove.exec() != 1) throw InvoiceNotFoundError("Die Regel wurde nicht gefunden.");
    transaction.commit();
}

}  // namespace kontavia
