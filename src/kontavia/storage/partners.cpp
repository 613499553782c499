/*
 * Stores business partners and their projects and turns the whole register, with its invoice
 * totals, into JSON text. The writes share one path: take the write lock, check for duplicates,
 * write, hand the logged fields before and after to the change log, commit. An exception before
 * the commit therefore leaves neither data nor log entry. The register is built under one read
 * snapshot in three passes: invoice totals, the project lists as finished JSON pieces, then the
 * partners, into which the pieces are inserted.
 */
#include "kontavia/storage/schema/partners.h"

#include <array>
#include <string>
#include <unordered_map>

#include "kontavia/booking/project_number.h"
#include "kontavia/core/clock.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/uuid.h"
#include "kontavia/storage/change_log.h"
#include "kontavia/storage/ledger_sql.h"
#include "kontavia/storage/partners_store.h"
#include "kontavia/storage/repository.h"
#include "kontavia/storage/row.h"

namespace kontavia {

namespace {

// Shared by find_partner and list_partners_json, so a column added here reaches both. The blank at
// the end matters, because callers append WHERE or ORDER BY directly.
constexpr const char* PARTNER_COLUMNS =
    "SELECT id, partner_number, partner_type, name, email, phone, address, created_at, street, "
    "house_number, postal_code, city, country_code, vat_id, tax_number, iban, bic, "
    "buyer_reference, payment_terms_days FROM partners ";

// Binds the members that a partner request sets, from parameter `index` on, in the order of
// "name, email, phone, address, street, house_number, postal_code, city, country_code, vat_id,
// tax_number, iban, bic, buyer_reference, payment_terms_days".
void bind_partner_members(SQLite::Statement& statement, int index, const PartnerRequest& request) {
    // The pointers avoid copying the texts. Their order must match the column lists of the INSERT
    // in create_partner and the UPDATE in update_partner; a swapped pair would compile and store
    // values in the wrong columns. The fourteen texts take index to index + 13 and the payment
    // terms index + 14.
    for (const std::string* text :
         {&request.name, &request.email, &request.phone, &request.address, &request.street,
          &request.house_number, &request.postal_code, &request.city, &request.country_code,
          &request.vat_id, &request.tax_number, &request.iban, &request.bic,
          &request.buyer_reference}) {
        statement.bind(index++, *text);
    }
    // Without payment terms NULL is bound, which stays distinct from terms of 0 days.
    if (request.payment_terms_days) {
        statement.bind(index, *request.payment_terms_days);
    } else {
        statement.bind(index);
    }
}

// The new partner members of the record, after created_at.
void add_partner_members(boost::json::object& record, const PartnerRequest& request) {
    // Takes the values from the request, so it fits only a record whose row was just written from
    // that same request. Missing payment terms become a JSON null, as the stored column is NULL.
    record["street"] = request.street;
    record["house_number"] = request.house_number;
    record["postal_code"] = request.postal_code;
    record["city"] = request.city;
    record["country_code"] = request.country_code;
    record["vat_id"] = request.vat_id;
    record["tax_number"] = request.tax_number;
    record["iban"] = request.iban;
    record["bic"] = request.bic;
    record["buyer_reference"] = request.buyer_reference;
    record["payment_terms_days"] = request.payment_terms_days
                                       ? boost::json::value(*request.payment_terms_days)
                                       : boost::json::value();
}

// The fields of partners and projects that the change log follows.
constexpr const char* SELECT_LOGGED_PARTNER =
    "SELECT partner_number, partner_type, name, email, phone, address, street, house_number, "
    "postal_code, city, country_code, vat_id, tax_number, iban, bic, buyer_reference, "
    "payment_terms_days FROM partners WHERE id = ?";
// created_at is not among the fields, since it is set once and no update changes it.
constexpr const char* SELECT_LOGGED_PROJECT =
    "SELECT partner_id, project_number, name, description FROM projects WHERE id = ?";

// A partner or project that was just created cannot have invoices yet, so zeros are correct
// without a query. The keys must match those of write_totals, so that new and listed records look
// the same.
void add_zero_totals(boost::json::object& record) {
    record["invoice_count"] = 0;
    record["gross_cents"] = 0;
    record["remaining_cents"] = 0;
}

}  // namespace

// Sorting by rowid gives callers the same order on each call.
std::vector<PartnerName> read_partner_names(SQLite::Database& db) {
    SQLite::Statement query(db, "SELECT id, name, partner_type FROM partners ORDER BY rowid");
    std::vector<PartnerName> partners;
    while (query.executeStep()) {
        partners.push_back({query.getColumn(0).getString(), query.getColumn(1).getString(),
                            query.getColumn(2).getString()});
    }
    return partners;
}

// Runs on the caller's connection, so within a transaction it also sees that transaction's
// uncommitted changes; update_partner relies on this to read back its result. An unknown id gives
// nullopt, and each caller chooses its own error.
std::optional<boost::json::object> find_partner(SQLite::Database& db, std::string_view partner_id) {
    static const std::string BY_ID = std::string(PARTNER_COLUMNS) + "WHERE id = ?";
    const ReusedStatement query(db, BY_ID);
    query->bind(1, std::string(partner_id));
    return first_row(*query);
}

// Number, duplicate check, insert and log entry belong to one write transaction. The returned
// record is put together from the request after the commit, without reading the row again.
boost::json::object PartnersStore::create_partner(
    const PartnerRequest& request, const std::optional<std::string>& acting_user_id) {
    const std::string& partner_type = request.partner_type;
    const std::string& name = request.name;
    const std::string& email = request.email;
    const std::string& phone = request.phone;
    const std::string& address = request.address;
    const std::string created_at = utc_timestamp(database_.clock().now());
    const std::string id = new_uuid4();

    Connection db = database_.connect();
    // The lock must precede next_partner_number and the duplicate check, or two simultaneous calls
    // could be given the same number or both miss each other's name.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // An empty number in the request asks for the next free one of this partner type; a given
    // number is used as it is and only checked for duplicates.
    const std::string partner_number = request.partner_number.empty()
                                           ? next_partner_number(db, partner_type)
                                           : request.partner_number;

    // NOCASE folds exactly the ASCII letters: "MUSTER GMBH" collides with "Muster GmbH",
    // "MÜLLER" does not collide with "Müller".
    SQLite::Statement duplicate(db,
                                "SELECT 1 FROM partners WHERE partner_number = ?1 "
                                "OR (partner_type = ?2 AND name = ?3 COLLATE NOCASE) LIMIT 1");
    // The number must be unique across all partner types, the name only within its type. A
    // customer and a supplier may both be called "Muster GmbH", but they cannot share a number.
    duplicate.bind(1, partner_number);
    duplicate.bind(2, partner_type);
    duplicate.bind(3, name);
    if (duplicate.executeStep()) {
        throw AccountingError(
            "Partnernummer oder Name ist für diese Partnerart bereits vorhanden.");
    }

    SQLite::Statement insert(
        db,
        "INSERT INTO partners (id, partner_number, partner_type, created_at, name, email, phone, "
        "address, street, house_number, postal_code, city, country_code, vat_id, tax_number, "
        "iban, bic, buyer_reference, payment_terms_days) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, id);
    insert.bind(2, partner_number);
    insert.bind(3, partner_type);
    insert.bind(4, created_at);
    // Parameters 1 to 4 are set above; the shared members fill 5 to 19, which is why created_at
    // stands before name in the column list.
    bind_partner_members(insert, 5, request);
    insert.exec();
    ChangeLogWriter log(db, database_.clock(), acting_user_id);
    // The empty first set marks a creation. The second is read back from the table, so it has to
    // come after the insert, and logging before the commit keeps row and log entry together.
    log.record(ChangeLogEntity::PARTNER, id, {}, log.snapshot(SELECT_LOGGED_PARTNER, id));
    transaction.commit();

    boost::json::object record{{"id", id},
                               {"partner_number", partner_number},
                               {"partner_type", partner_type},
                               {"name", name},
                               {"email", email},
                               {"phone", phone},
                               {"address", address},
                               {"created_at", created_at}};
    add_partner_members(record, request);
    // A new partner has no projects; the empty array gives the record the same member as a partner
    // in the list.
    record["projects"] = boost::json::array();
    add_zero_totals(record);
    return record;
}

// Returns the partner's own columns only, without the projects and totals that the list adds.
boost::json::object PartnersStore::stored_partner(const std::string& partner_id) const {
    Connection db = database_.connect();
    auto partner = find_partner(db, partner_id);
    if (!partner) throw InvoiceNotFoundError("Der Geschäftspartner wurde nicht gefunden.");
    return *partner;
}

boost::json::object PartnersStore::update_partner(
    const std::string& partner_id, const PartnerRequest& request,
    const std::optional<std::string>& acting_user_id) {
    Connection db = database_.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Checked under the write lock, so the partner cannot disappear between this test and the
    // update.
    auto stored = find_partner(db, partner_id);
    if (!stored) throw InvoiceNotFoundError("Der Geschäftspartner wurde nicht gefunden.");
    // Leaves out the partner's own row, so saving with an unchanged name, or with only its upper
    // and lower case changed, is not a collision. The number needs no check because the update
    // does not write it.
    SQLite::Statement duplicate(db,
                                "SELECT 1 FROM partners WHERE id <> ?1 AND partner_type = ?2 "
                                "AND name = ?3 COLLATE NOCASE LIMIT 1");
    duplicate.bind(1, partner_id);
    duplicate.bind(2, request.partner_type);
    duplicate.bind(3, request.name);
    if (duplicate.executeStep()) {
        throw AccountingError(
            "Partnernummer oder Name ist für diese Partnerart bereits vorhanden.");
    }
    ChangeLogWriter log(db, database_.clock(), acting_user_id);
    // Has to be read before the update runs; afterwards the old values are gone and the log would
    // compare the new state with itself.
    const FieldValues before = log.snapshot(SELECT_LOGGED_PARTNER, partner_id);
    // Number and type stay; posted invoices keep the name and address they were written with.
    SQLite::Statement update(
        db,
        "UPDATE partners SET (name, email, phone, address, street, house_number, postal_code, "
        "city, country_code, vat_id, tax_number, iban, bic, buyer_reference, "
        "payment_terms_days) = (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) WHERE id = ?");
    // The shared members take parameters 1 to 15, so the id in the WHERE clause is number 16.
    bind_partner_members(update, 1, request);
    update.bind(16, partner_id);
    update.exec();
    log.record(ChangeLogEntity::PARTNER, partner_id, before,
               log.snapshot(SELECT_LOGGED_PARTNER, partner_id));
    // Read back instead of built from the request, because number, type and creation time come
    // from the stored row. The write lock held since the first lookup means that the row still
    // exists, so the result can be dereferenced.
    boost::json::object record = *find_partner(db, partner_id);
    transaction.commit();
    return record;
}

// Follows the pattern of create_partner, except that the project number always comes from the
// request; next_project_number only proposes one.
boost::json::object PartnersStore::create_project(
    const std::string& partner_id, const ProjectRequest& request,
    const std::optional<std::string>& acting_user_id) {
    const std::string& project_number = request.project_number;
    const std::string& name = request.name;
    const std::string& description = request.description;
    const std::string created_at = utc_timestamp(database_.clock().now());
    const std::string id = new_uuid4();

    Connection db = database_.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // A missing partner is reported here as AccountingError, a refused request, whereas
    // stored_partner and update_partner throw InvoiceNotFoundError.
    if (!find_partner(db, partner_id)) {
        throw AccountingError("Der Geschäftspartner wurde nicht gefunden.");
    }
    // Project numbers are unique per partner and ignore the case of ASCII letters: "p-1" collides
    // with "P-1" of the same partner, while another partner may use it too.
    SQLite::Statement duplicate(db,
                                "SELECT 1 FROM projects WHERE partner_id = ? "
                                "AND project_number = ? COLLATE NOCASE LIMIT 1");
    duplicate.bind(1, partner_id);
    duplicate.bind(2, project_number);
    if (duplicate.executeStep()) {
        throw AccountingError("Diese Projektnummer ist beim Geschäftspartner bereits vorhanden.");
    }
    SQLite::Statement insert(db,
                             "INSERT INTO projects (id, partner_id, project_number, name, "
                             "description, created_at) VALUES (?, ?, ?, ?, ?, ?)");
    insert.bind(1, id);
    insert.bind(2, partner_id);
    insert.bind(3, project_number);
    insert.bind(4, name);
    insert.bind(5, description);
    insert.bind(6, created_at);
    insert.exec();
    ChangeLogWriter log(db, database_.clock(), acting_user_id);
    // As with partners, the new state is read back after the insert and logged before the commit.
    log.record(ChangeLogEntity::PROJECT, id, {}, log.snapshot(SELECT_LOGGED_PROJECT, id));
    transaction.commit();

    boost::json::object record{
        {"id", id},     {"partner_id", partner_id},   {"project_number", project_number},
        {"name", name}, {"description", description}, {"created_at", created_at}};
    add_zero_totals(record);
    return record;
}

namespace {

// Amounts are in cents. The zero defaults double as the result for a partner or project without
// invoices.
struct InvoiceTotals {
    std::int64_t count = 0;
    std::int64_t gross = 0;
    std::int64_t remaining = 0;
};

// Writes the members into an object the caller has already opened, and leaves it open.
void write_totals(JsonWriter& out, const InvoiceTotals& totals) {
    out.key("invoice_count");
    out.integer(totals.count);
    out.key("gross_cents");
    out.integer(totals.gross);
    out.key("remaining_cents");
    out.integer(totals.remaining);
}

// The invoice totals per partner and per project over the invoices of listed partners (every
// partner is listed).
struct PartnerTotals {
    // Hold only ids that occur on invoices; reading goes through of, which supplies zeros for the
    // rest.
    std::unordered_map<std::string, InvoiceTotals> partners;
    std::unordered_map<std::string, InvoiceTotals> projects;

    // Gathers all totals with one grouped query, so the list needs no query per partner. Credit
    // notes lower the gross sum but add nothing to the remaining amount, since a credit already
    // reduces the invoice it belongs to. An invoice of 10000 with 3000 paid and a credit note of
    // 2000 against it gives a count of 2, gross 8000 and remaining 5000.
    explicit PartnerTotals(SQLite::Database& db) {
        static const std::string totals_sql =
            std::string(ledger_sql::PAYMENT_TOTALS_CTE) +
            "SELECT i.partner_id, i.project_id, COUNT(*), "
            "SUM(CASE WHEN i.document_kind = 'credit_note' THEN -i.gross_cents "
            "ELSE i.gross_cents END), "
            "SUM(CASE WHEN i.document_kind = 'credit_note' THEN 0 ELSE i.gross_cents - "
            "COALESCE(t.paid_cents, 0) - COALESCE(t.credited_cents, 0) END) "
            "FROM invoices i JOIN partners owner ON owner.id = i.partner_id "
            "LEFT JOIN payment_totals t ON t.invoice_id = i.id "
            "GROUP BY i.partner_id, i.project_id";
        SQLite::Statement query(db, totals_sql);
        while (query.executeStep()) {
            const InvoiceTotals group{query.getColumn(2).getInt64(), query.getColumn(3).getInt64(),
                                      query.getColumn(4).getInt64()};
            // A partner has one group per project and one for invoices without a project, so the
            // groups are added up. Two invoices without a project and three for a project give the
            // partner 5 and the project 3.
            add(partners[query.getColumn(0).getString()], group);
            const SQLite::Column project_id = query.getColumn(1);
            if (!project_id.isNull()) add(projects[project_id.getString()], group);
        }
    }

    // Looks up without inserting. The returned reference points into the map or to the static zero
    // totals, so it stays valid as long as this object does.
    const InvoiceTotals& of(const std::unordered_map<std::string, InvoiceTotals>& totals,
                            const std::string& id) const {
        static const InvoiceTotals NONE;
        const auto found = totals.find(id);
        return found == totals.end() ? NONE : found->second;
    }

  private:
    static void add(InvoiceTotals& sum, const InvoiceTotals& group) {
        sum.count += group.count;
        sum.gross += group.gross;
        sum.remaining += group.remaining;
    }
};

}  // namespace

// Writes the text directly while reading rows, without building a JSON tree of the whole register
// first.
std::string PartnersStore::list_partners_json() const {
    Connection db = database_.connect();
    // Makes the three queries below see the same state, so that totals, projects and partners fit
    // together even while others write. It only reads, so the rollback when it goes out of scope
    // loses nothing.
    SQLite::Transaction snapshot(db);
    const PartnerTotals totals(db);

    // The projects of each listed partner as the JSON text of its project list, in project
    // order; projects are few next to invoices.
    std::unordered_map<std::string, std::string> project_lists;
    {
        SQLite::Statement project_query(
            db,
            "SELECT id, partner_id, project_number, name, description, created_at FROM projects "
            "WHERE partner_id IN (SELECT id FROM partners) ORDER BY project_number, name");
        const RowShape shape(project_query);
        const int id_column = shape.column_index("id");
        const int partner_column = shape.column_index("partner_id");
        // Rows come in project order, not grouped by partner, so the projects of different
        // partners alternate and each partner needs its own open writer until the last row.
        std::unordered_map<std::string, JsonWriter> writers;
        while (project_query.executeStep()) {
            const std::string partner_id = project_query.getColumn(partner_column).getString();
            // The writer appends to the string inside project_lists. That reference survives later
            // insertions, because an unordered_map does not move its elements when it grows. If
            // the partner already has a writer, try_emplace leaves it untouched.
            auto [writer, added] = writers.try_emplace(partner_id, project_lists[partner_id]);
            // Opens the array only with the partner's first project; the loop after the query
            // closes it.
            if (added) writer->second.begin_array();
            JsonWriter& out = writer->second;
            out.begin_object();
            write_record_members(out, project_query, shape);
            write_totals(
                out, totals.of(totals.projects, project_query.getColumn(id_column).getString()));
            out.end_object();
        }
        // Without this step the pieces would lack their closing bracket. It has to happen before
        // the partner loop inserts them as finished JSON.
        for (auto& [partner_id, writer] : writers) writer.end_array();
    }

    // Text columns compare with the default binary collation: plain character codes.
    SQLite::Statement partner_query(
        db, std::string(PARTNER_COLUMNS) +
                "ORDER BY CASE partner_type WHEN 'customer' THEN 0 WHEN 'supplier' THEN 1 "
                "ELSE 2 END, name, partner_number");
    const RowShape shape(partner_query);
    const int id_column = shape.column_index("id");
    std::string body;
    JsonWriter out(body);
    out.begin_array();
    while (partner_query.executeStep()) {
        const std::string partner_id = partner_query.getColumn(id_column).getString();
        out.begin_object();
        write_record_members(out, partner_query, shape);
        out.key("projects");
        // A partner without projects has no entry, as entries arise only from project rows, and
        // gets an empty array instead. raw_value takes the piece as ready JSON, so it must not be
        // escaped again.
        const auto projects = project_lists.find(partner_id);
        out.raw_value(projects == project_lists.end() ? std::string_view("[]")
                                                      : std::string_view(projects->second));
        write_totals(out, totals.of(totals.partners, partner_id));
        out.end_object();
    }
    out.end_array();
    return body;
}

// Considers the projects of all partners, newest first; rowid decides between projects created at
// the same timestamp. The result is a proposal and reserves nothing.
std::string PartnersStore::next_project_number() const {
    Connection db = database_.connect();
    SQLite::Statement query(
        db, "SELECT project_number FROM projects ORDER BY created_at DESC, rowid DESC");
    std::vector<std::string> numbers;
    while (query.executeStep()) numbers.push_back(query.getColumn(0).getString());
    // The namespace must be written out: inside the class the plain name finds this method, which
    // hides the free function that computes the number.
    return kontavia::next_project_number(numbers);
}

}  // namespace kontavia
