// PartnersStore: partners (customers, suppliers, service providers) and their projects; never
// changed or deleted once created. Names are unique per type with ASCII letters folded to one
// case, partner numbers unique across all types (exact). The partner numbering and the
// automatic partners of invoices are in storage/schema/partners.h, because the upgrade chain
// uses them too. A cheap view over the database owner; as safe for concurrent use as the owner.
//
//   PartnersStore partners(repository);
//   boost::json::object customer = partners.create_partner(read_partner_request(body));
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/booking/partner_request.h"
#include "kontavia/documents/invoice_analysis.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

class PartnersStore {
  public:
    explicit PartnersStore(AccountingRepository& database) : database_(database) {}

    // Creates a partner in one immediate transaction: {id, partner_number, partner_type, name,
    // email, phone, address, created_at, projects: [], invoice_count: 0, gross_cents: 0,
    // remaining_cents: 0}. An empty partner number takes the next free one of the type.
    // The change log records the new partner's fields under `acting_user_id`.
    boost::json::object create_partner(
        const PartnerRequest& request,
        const std::optional<std::string>& acting_user_id = std::nullopt);
    // The stored partner record (without projects and totals); InvoiceNotFoundError "Der
    // Geschäftspartner wurde nicht gefunden." when there is none.
    boost::json::object stored_partner(const std::string& partner_id) const;
    // Changes the members of a partner in one immediate transaction and returns the stored
    // partner record. Number and type stay; the name stays unique within the type. The change
    // log records each changed field under `acting_user_id`.
    boost::json::object update_partner(
        const std::string& partner_id, const PartnerRequest& request,
        const std::optional<std::string>& acting_user_id = std::nullopt);
    // Creates a project of a partner: {id, partner_id, project_number, name, description,
    // created_at, invoice_count: 0, gross_cents: 0, remaining_cents: 0}.
    boost::json::object create_project(
        const std::string& partner_id, const ProjectRequest& request,
        const std::optional<std::string>& acting_user_id = std::nullopt);
    // All partners (customers, suppliers, service providers; then by name and number in binary
    // order) with their projects and invoice totals, as JSON text written from the rows.
    std::string list_partners_json() const;
    // The project number proposed for the next project (booking/project_number.h), from the
    // numbers in use in one query.
    std::string next_project_number() const;

  private:
    AccountingRepository& database_;
};

// The partner record with this id on the caller's connection, nullopt when there is none.
std::optional<boost::json::object> find_partner(SQLite::Database& db, std::string_view partner_id);

// Id, name and type of every partner on the caller's connection, in the partner table's natural
// insertion order (which decides between equally long names when partners are matched by name).
std::vector<PartnerName> read_partner_names(SQLite::Database& db);

}  // namespace kontavia
