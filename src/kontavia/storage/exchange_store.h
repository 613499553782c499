// ExchangeStore: the invoice import's preview and commit, built on the invoice preview and
// posting of the invoicing store, and the invoice export's one query. A cheap view over the
// database owner; as safe for concurrent use as the owner.
//
//   ExchangeStore exchange(repository);
//   boost::json::object checked = exchange.preview_import(shape_import_rows(rows, user));
//   boost::json::object done = exchange.commit_import(read_import_commit_rows(body, user));
//   exchange.for_each_export_invoice(ExportScope::all, [&](const ExportInvoice& invoice) {...});
#pragma once

#include <boost/json.hpp>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kontavia/booking/invoice_request.h"
#include "kontavia/exchange/import_request.h"
#include "kontavia/exchange/invoice_export.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

inline constexpr const char* DUPLICATE_IMPORT_ERROR = "Diese Rechnung ist bereits vorhanden.";

class ExchangeStore {
  public:
    explicit ExchangeStore(AccountingRepository& database) : database_(database) {}

    // {rows, summary}: every row with its status. A row with parse errors is "invalid"; one
    // whose posting would be refused as a duplicate (InvoicingStore::invoice_exists) is
    // "duplicate"; every other row runs through the invoice preview: "ready" with net_cents,
    // tax_cents, gross_cents, tax_rate and counter_account_code, or "invalid" with the preview's
    // message. Writes nothing; each examined row uses its own short connections.
    boost::json::object preview_import(const std::vector<exchange::ExaminedRow>& rows) const;

    // {imported_count, skipped_count, results}: posts the rows through the invoice posting in
    // groups (about 50 ms per transaction, at most 500 rows, a short pause between groups), so
    // other postings interleave between groups and the rows of committed groups stay posted
    // whatever happens to later ones. Each row has its own savepoint: a failed row is undone alone,
    // reported and skipped: "invalid" for no row object, "skipped" with the posting's message
    // (the duplicate included). Should the group's transaction itself fail, its rows are
    // reported as skipped with the internal-error message.
    boost::json::object commit_import(const std::vector<std::optional<InvoiceRequest>>& rows);

    // Calls `visit` for every invoice of the scope in the order of the invoice list (newest
    // invoice date first, then newest creation), streamed from one query; the record passed is
    // only valid during the call.
    void for_each_export_invoice(
        exchange::ExportScope scope,
        const std::function<void(const exchange::ExportInvoice&)>& visit) const;

  private:
    AccountingRepository& database_;
};

// The export query; its one parameter is the invoice type of the scope, empty for all invoices.
// Also what the export benchmark hands to the sqlite3 shell.
const std::string& invoice_export_sql();

}  // namespace kontavia
