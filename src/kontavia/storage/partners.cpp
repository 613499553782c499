/*
 * Creates business partners and their projects and lists them together with invoice totals. Each
 * creation checks for duplicates and inserts under one immediate write lock, then answers from the
 * values it wrote, with totals of zero. The listing reads partners, projects and grouped invoice
 * sums in that order within one read transaction; two maps from id to array position let the later
 * queries find the records built by the earlier ones. The two free functions work on the caller's
 * connection and so take part in its open transaction.
 */
#include "kontavia/storage/schema/partners.h"

#include <array>
#include <unordered_map>

#include "kontavia/core/clock.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/uuid.h"
#include "kontavia/storage/ledger_sql.h"
#include "kontavia/storage/partners_store.h"
#include "kontavia/storage/row.h"

namespace kontavia {

namespace {

// Shared by the single lookup and the list so that both give the same fields. The trailing blank
// matters, because WHERE or ORDER BY is appended directly.
constexpr const char* PARTNER_COLUMNS =
    "SELECT id, partner_number, partner_type, name, email, phone, address, created_at "
    "FROM partners ";

// Has to run before add_totals, which reads these keys with at() and as_int64() and throws if one
// is missing.
void add_zero_totals(boost::json::object& record) {
    record["invoice_count"] = 0;
    record["gross_cents"] = 0;
    record["remaining_cents"] = 0;
}

// Adds instead of assigning, because a partner receives one group of sums per project plus one for
// its invoices without a project.
void add_totals(boost::json::object& record, std::int64_t count, std::int64_t gross,
                std::int64_t remaining) {
    record["invoice_count"] = record.at("invoice_count").as_int64() + count;
    record["gross_cents"] = record.at("gross_cents").as_int64() + gross;
    record["remaining_cents"] = record.at("remaining_cents").as_int64() + remaining;
}

}  // namespace

std::vector<PartnerName> read_partner_names(SQLite::Database& db) {
    // The order is spelled out because SQLite promises none without ORDER BY and could otherwise
    // walk an index.
    SQLite::Statement query(db, "SELECT id, name, partner_type FROM partners ORDER BY rowid");
    std::vector<PartnerName> partners;
    while (query.executeStep()) {
        partners.push_back({query.getColumn(0).getString(), query.getColumn(1).getString(),
                            query.getColumn(2).getString()});
    }
    return partners;
}

// Finds partners of every type; a caller that needs a customer has to check partner_type itself.
std::optional<boost::json::object> find_partner(SQLite::Database& db, std::string_view partner_id) {
    SQLite::Statement query(db, std::string(PARTNER_COLUMNS) + "WHERE id = ?");
    query.bind(1, std::string(partner_id));
    return first_row(query);
}

boost::json::object PartnersStore::create_partner(const PartnerRequest& request) {
    const std::string& partner_type = request.partner_type;
    const std::string& name = request.name;
    const std::string& email = request.email;
    const std::string& phone = request.phone;
    const std::string& address = request.address;
    const std::string created_at = utc_timestamp(database_.clock().now());
    const std::string id = new_uuid4();

    SQLite::Database db = database_.connect();
    // Taken before the number is chosen. With a later lock, two creations could read the same free
    // number or both pass the duplicate check. A throw below rolls back through the destructor.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // A number given in the request is used as it stands. The automatic one goes through the same
    // duplicate check below.
    const std::string partner_number = request.partner_number.empty()
                                           ? next_partner_number(db, partner_type)
                                           : request.partner_number;

    // NOCASE folds exactly the ASCII letters: "MUSTER GMBH" collides with "Muster GmbH",
    // "MÜLLER" does not collide with "Müller".
    SQLite::Statement duplicate(db,
                                "SELECT 1 FROM partners WHERE partner_number = ?1 "
                                "OR (partner_type = ?2 AND name = ?3 COLLATE NOCASE) LIMIT 1");
    // The number is compared across all types, the name just within the type. If the customer
    // "Muster GmbH" exists, a supplier of that name passes with another number, while a second
    // customer "muster gmbh" is refused.
    duplicate.bind(1, partner_number);
    duplicate.bind(2, partner_type);
    duplicate.bind(3, name);
    // The query stops at the first hit and does not tell which condition matched, so the message
    // names both.
    if (duplicate.executeStep()) {
        throw AccountingError(
            "Partnernummer oder Name ist für diese Partnerart bereits vorhanden.");
    }

    SQLite::Statement insert(db,
                             "INSERT INTO partners (id, partner_number, partner_type, name, email, "
                             "phone, address, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // Empty contact fields are stored as empty texts, not as NULL.
    insert.bind(1, id);
    insert.bind(2, partner_number);
    insert.bind(3, partner_type);
    insert.bind(4, name);
    insert.bind(5, email);
    insert.bind(6, phone);
    insert.bind(7, address);
    insert.bind(8, created_at);
    insert.exec();
    transaction.commit();

    // Has the same keys as an entry of list_partners. The id is new, so an empty project list and
    // zero totals are correct without a query.
    boost::json::object record{{"id", id},
                               {"partner_number", partner_number},
                               {"partner_type", partner_type},
                               {"name", name},
                               {"email", email},
                               {"phone", phone},
                               {"address", address},
                               {"created_at", created_at},
                               {"projects", boost::json::array()}};
    add_zero_totals(record);
    return record;
}

boost::json::object PartnersStore::create_project(const std::string& partner_id,
                                                  const ProjectRequest& request) {
    const std::string& project_number = request.project_number;
    const std::string& name = request.name;
    const std::string& description = request.description;
    const std::string created_at = utc_timestamp(database_.clock().now());
    const std::string id = new_uuid4();

    SQLite::Database db = database_.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Looked up under the write lock, so the partner found here is still there when the project is
    // inserted.
    if (!find_partner(db, partner_id)) {
        throw AccountingError("Der Geschäftspartner wurde nicht gefunden.");
    }
    SQLite::Statement duplicate(db,
                                "SELECT 1 FROM projects WHERE partner_id = ? "
                                "AND project_number = ? COLLATE NOCASE LIMIT 1");
    // The number must be unique within one partner, ignoring ASCII case: "P-01" and "p-01" collide
    // there, but another partner may use either. Project names may repeat.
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
    transaction.commit();

    boost::json::object record{
        {"id", id},     {"partner_id", partner_id},   {"project_number", project_number},
        {"name", name}, {"description", description}, {"created_at", created_at}};
    add_zero_totals(record);
    return record;
}

boost::json::array PartnersStore::list_partners() const {
    SQLite::Database db = database_.connect();
    // Holds one read state for all three queries, so a partner, project or invoice added in
    // between cannot appear in one and be missing from another. Nothing is written, so the
    // rollback at the end of the scope loses nothing.
    SQLite::Transaction snapshot(db);

    // Text columns compare with the default binary collation: plain character codes.
    SQLite::Statement partner_query(
        db, std::string(PARTNER_COLUMNS) +
                "ORDER BY CASE partner_type WHEN 'customer' THEN 0 WHEN 'supplier' THEN 1 "
                "ELSE 2 END, name, partner_number");
    boost::json::array partners;
    // Maps a partner id to its position. Positions stay valid while the array grows, whereas
    // pointers to its elements would not.
    std::unordered_map<std::string, std::size_t> partner_index;
    while (partner_query.executeStep()) {
        boost::json::object record = row_to_dict(partner_query);
        record["projects"] = boost::json::array();
        add_zero_totals(record);
        // The size before push_back is the position this record is about to get, so the order of
        // these two lines matters.
        partner_index.emplace(record.at("id").as_string(), partners.size());
        partners.push_back(std::move(record));
    }

    // Sorting all projects at once is enough: appending them in this order leaves each partner's
    // own list sorted.
    SQLite::Statement project_query(db,
                                    "SELECT id, partner_id, project_number, name, description, "
                                    "created_at FROM projects ORDER BY project_number, name");
    // Project id -> (partner position, project position).
    std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> project_index;
    while (project_query.executeStep()) {
        boost::json::object record = row_to_dict(project_query);
        add_zero_totals(record);
        const auto owner = partner_index.find(std::string(record.at("partner_id").as_string()));
        // A project whose partner is not in the list is left out, and so gets no entry in
        // project_index either.
        if (owner == partner_index.end()) continue;
        auto& projects = partners[owner->second].as_object()["projects"].as_array();
        project_index.emplace(record.at("id").as_string(),
                              std::make_pair(owner->second, projects.size()));
        projects.push_back(std::move(record));
    }

    // Built once, on the first call. The sums need at most one payment_totals row per invoice,
    // since a second would count its gross twice. Unpaid invoices have no such row and count in
    // full: 11900 with 5000 paid and 20000 unpaid leave 26900 remaining.
    static const std::string totals_sql =
        std::string(ledger_sql::PAYMENT_TOTALS_CTE) +
        "SELECT i.partner_id, i.project_id, COUNT(*), SUM(i.gross_cents), "
        "SUM(i.gross_cents - COALESCE(t.paid_cents, 0)) "
        "FROM invoices i LEFT JOIN payment_totals t ON t.invoice_id = i.id "
        "WHERE i.partner_id IS NOT NULL GROUP BY i.partner_id, i.project_id";
    SQLite::Statement totals_query(db, totals_sql);
    while (totals_query.executeStep()) {
        const auto owner = partner_index.find(totals_query.getColumn(0).getString());
        if (owner == partner_index.end()) continue;
        const std::int64_t count = totals_query.getColumn(2).getInt64();
        const std::int64_t gross = totals_query.getColumn(3).getInt64();
        const std::int64_t remaining = totals_query.getColumn(4).getInt64();
        // The partner gets each of its groups, with or without a project. Two invoices over 30000
        // on a project and one over 5000 without give the partner 3 and 35000, the project 2 and
        // 30000.
        add_totals(partners[owner->second].as_object(), count, gross, remaining);

        const SQLite::Column project_id = totals_query.getColumn(1);
        // Invoices without a project are already in the partner's sums, so there is nothing more
        // to add.
        if (project_id.isNull()) continue;
        const auto project = project_index.find(project_id.getString());
        if (project == project_index.end()) continue;
        // Uses the partner position stored with the project, so the sums land where the project
        // was listed.
        auto& projects = partners[project->second.first].as_object()["projects"].as_array();
        add_totals(projects[project->second.second].as_object(), count, gross, remaining);
    }
    return partners;
}

}  // namespace kontavia
