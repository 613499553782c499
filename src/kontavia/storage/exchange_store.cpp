#include "kontavia/storage/exchange_store.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "kontavia/core/errors.h"
#include "kontavia/storage/invoicing_store.h"
#include "kontavia/storage/ledger_sql.h"

namespace kontavia {
namespace {

namespace json = boost::json;

// These words are part of the JSON answer and are also compared when the preview counts its rows.
constexpr const char* READY = "ready";
constexpr const char* DUPLICATE = "duplicate";
constexpr const char* INVALID = "invalid";
// Sent in place of the technical cause, which goes to the error log.
constexpr const char* ROW_POSTING_FAILED =
    "Die Zeile konnte wegen eines internen Fehlers nicht gebucht werden.";

// Status and figures of a row that has an invoice request.
void examine(const InvoicingStore& invoicing, const exchange::ExaminedRow& examined,
             json::object& row) {
    const exchange::ImportPayload& payload = examined.row.payload;
    // A reference into row: errors are added before a new key is set, because growing the object
    // can move its values.
    json::array& errors = row.at("errors").as_array();
    // Checked before the preview, so a known invoice is reported as a duplicate and not with some
    // other error. Type, partner name and number together identify it.
    if (invoicing.invoice_exists(payload.invoice_type, payload.partner_name,
                                 payload.invoice_number)) {
        errors.emplace_back(DUPLICATE_IMPORT_ERROR);
        row["status"] = DUPLICATE;
        return;
    }
    try {
        // Runs before the status is set, so a refused request does not leave the row marked as
        // ready.
        const json::object preview = invoicing.preview_invoice(*examined.request);
        row["status"] = READY;
        for (const char* key :
             {"net_cents", "tax_cents", "gross_cents", "tax_rate", "counter_account_code"}) {
            row[key] = preview.at(key);
        }
    } catch (const AccountingError& error) {
        // The message is shown to the user as it is; other exceptions are not caught here and end
        // the whole preview.
        errors.emplace_back(error.what());
        row["status"] = INVALID;
    }
}

// Shared shape of the rows that were not posted, whether invalid from the start or refused while
// posting.
json::object skipped(std::size_t row_number, const char* status, std::string_view message) {
    return json::object{{"row_number", row_number}, {"status", status}, {"error", message}};
}

// The import commits its rows in groups that hold the write lock for about this long, so that it
// pays one disk sync per group instead of one per row, and pauses between groups so that a
// posting waiting for the write lock (the busy handler of storage/repository.cpp looks every
// millisecond) gets in. The group is measured in time, not rows: the faster the rows post, the
// more of them share one sync. A group holds at most IMPORT_GROUP_MAX_ROWS rows all the same,
// which bounds what one failed group commit takes back.
constexpr auto IMPORT_GROUP_TIME = std::chrono::milliseconds(50);
constexpr std::size_t IMPORT_GROUP_MAX_ROWS = 500;
constexpr auto IMPORT_GROUP_PAUSE = std::chrono::milliseconds(2);

constexpr const char* BEGIN_ROW = "SAVEPOINT import_row";
constexpr const char* END_ROW = "RELEASE import_row";
constexpr const char* UNDO_ROW = "ROLLBACK TO import_row";

void run(SQLite::Database& db, const char* sql) { ReusedStatement(db, sql)->exec(); }

// Rolls the failed row back to its savepoint; false when the transaction itself is lost.
bool undo_row(SQLite::Database& db) {
    try {
        run(db, UNDO_ROW);
        run(db, END_ROW);
        return true;
    } catch (const std::exception& failure) {
        std::cerr << "Interner Fehler: " << describe_failure(failure) << std::endl;
        return false;
    }
}

}  // namespace

const std::string& invoice_export_sql() {
    // Built once on first use and then shared; C++ makes this initialization safe between threads.
    // An empty ?1 selects both directions of the type filter, that is, all invoices. The column
    // positions are read by number in for_each_export_invoice, so the two must change together.
    static const std::string query = std::string(ledger_sql::PAYMENT_TOTALS_CTE) + R"sql(
SELECT i.invoice_type, i.invoice_number, i.invoice_date, i.partner_name, p.partner_number,
       pr.name AS project_name, i.counter_account_code, i.net_cents, i.tax_rate, i.tax_cents,
       i.gross_cents,)sql" + ledger_sql::PAYMENT_COLUMNS_AND_STATE +
                                     R"sql( AS status,
       i.description
FROM invoices i)sql" + ledger_sql::INVOICE_RELATION_JOINS +
                                     R"sql(
LEFT JOIN payment_totals t ON t.invoice_id = i.id
WHERE ?1 = '' OR i.invoice_type = ?1
ORDER BY i.invoice_date DESC, i.created_at DESC)sql";
    return query;
}

json::object ExchangeStore::preview_import(const std::vector<exchange::ExaminedRow>& rows) const {
    const InvoicingStore invoicing(database_);
    json::array answered;
    std::size_t ready = 0;
    std::size_t duplicates = 0;
    for (const exchange::ExaminedRow& examined : rows) {
        json::object row = exchange::import_row_json(examined);
        if (examined.request) {
            examine(invoicing, examined, row);
        } else {
            // Without a request there is nothing to look up or preview, so the row is invalid
            // straight away.
            row["status"] = INVALID;
        }
        // Refers into row, so the counting must be done before row is moved into the answer.
        const auto& status = row.at("status").as_string();
        if (status == READY) ++ready;
        if (status == DUPLICATE) ++duplicates;
        answered.push_back(std::move(row));
    }
    // The invalid rows are the remainder: of 10 rows with 6 ready and 3 duplicates, 1 is invalid.
    const std::size_t total = rows.size();
    return json::object{{"rows", std::move(answered)},
                        {"summary", json::object{{"total_count", total},
                                                 {"ready_count", ready},
                                                 {"duplicate_count", duplicates},
                                                 {"invalid_count", total - ready - duplicates}}}};
}

json::object ExchangeStore::commit_import(const std::vector<std::optional<InvoiceRequest>>& rows) {
    InvoicingStore invoicing(database_);
    json::array results;
    std::size_t imported = 0;
    std::size_t index = 0;
    while (index < rows.size()) {
        // One group: rows posted in one transaction, each behind its own savepoint.
        const std::size_t group_results = results.size();
        const auto group_start = std::chrono::steady_clock::now();
        std::size_t group_rows = 0;
        bool group_broken = false;
        {
            Connection db = database_.connect();
            SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
            while (index < rows.size() && group_rows < IMPORT_GROUP_MAX_ROWS &&
                   std::chrono::steady_clock::now() - group_start < IMPORT_GROUP_TIME) {
                const std::size_t row_number = ++index;
                ++group_rows;
                const std::optional<InvoiceRequest>& row = rows[row_number - 1];
                if (!row) {
                    results.push_back(skipped(row_number, INVALID, "Ungültige Zeile."));
                    continue;
                }
                run(db, BEGIN_ROW);
                try {
                    const json::object posted = invoicing.post_invoice_on(db, *row);
                    run(db, END_ROW);
                    results.push_back(json::object{{"row_number", row_number},
                                                   {"status", "imported"},
                                                   {"invoice_id", posted.at("id")},
                                                   {"invoice_number", posted.at("invoice_number")}});
                    ++imported;
                    continue;
                } catch (const AccountingError& error) {
                    results.push_back(skipped(row_number, "skipped", error.what()));
                } catch (const std::exception& failure) {
                    std::cerr << "Interner Fehler: " << describe_failure(failure) << std::endl;
                    results.push_back(skipped(row_number, "skipped", ROW_POSTING_FAILED));
                }
                // Only this row is undone; the rows before it in the group stay.
                if (!undo_row(db)) {
                    group_broken = true;
                    break;
                }
            }
            if (!group_broken) {
                try {
                    transaction.commit();
                } catch (const std::exception& failure) {
                    std::cerr << "Interner Fehler: " << describe_failure(failure) << std::endl;
                    group_broken = true;
                }
            }
        }
        if (group_broken) {
            // The transaction is gone with every row of the group: none of them is posted.
            for (std::size_t r = group_results; r < results.size(); ++r) {
                json::object& result = results[r].as_object();
                if (result.at("status") != "imported") continue;
                const std::size_t row_number = result.at("row_number").to_number<std::size_t>();
                result = skipped(row_number, "skipped", ROW_POSTING_FAILED);
                --imported;
            }
        }
        // A posting waiting for the write lock gets it before the next group.
        if (index < rows.size()) std::this_thread::sleep_for(IMPORT_GROUP_PAUSE);
    }
    return json::object{{"imported_count", imported},
                        {"skipped_count", rows.size() - imported},
                        {"results", std::move(results)}};
}

void ExchangeStore::for_each_export_invoice(
    exchange::ExportScope scope,
    const std::function<void(const exchange::ExportInvoice&)>& visit) const {
    Connection db = database_.connect();
    SQLite::Statement query(db, invoice_export_sql());
    query.bind(1, std::string(exchange::scope_invoice_type(scope)));
    exchange::ExportInvoice invoice;
    while (query.executeStep()) {
        invoice.invoice_type = query.getColumn(0).getString();
        invoice.invoice_number = query.getColumn(1).getString();
        invoice.invoice_date = query.getColumn(2).getString();
        invoice.partner_name = query.getColumn(3).getString();
        invoice.partner_number = query.getColumn(4).getString();
        invoice.project_name = query.getColumn(5).getString();
        invoice.counter_account_code = query.getColumn(6).getString();
        invoice.net_cents = query.getColumn(7).getInt64();
        invoice.tax_rate = query.getColumn(8).getInt();
        invoice.tax_cents = query.getColumn(9).getInt64();
        invoice.gross_cents = query.getColumn(10).getInt64();
        // Columns 11 and 13 are paid_cents and payment_count, which the export does not print.
        invoice.remaining_cents = query.getColumn(12).getInt64();
        invoice.status = query.getColumn(14).getString();
        invoice.description = query.getColumn(15).getString();
        visit(invoice);
    }
}

}  // namespace kontavia
