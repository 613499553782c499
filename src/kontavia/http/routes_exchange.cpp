// Routes of the data exchange: the invoice import with preview and commit (large bodies, for the
// Base64 file) and the invoice export as CSV and PDF downloads.
#include "kontavia/core/clock.h"
#include "kontavia/core/request_values.h"
#include "kontavia/exchange/import_file.h"
#include "kontavia/exchange/import_request.h"
#include "kontavia/exchange/invoice_export.h"
#include "kontavia/http/route_table.h"
#include "kontavia/pdf/invoice_export_pdf.h"
#include "kontavia/storage/exchange_store.h"
#include "kontavia/storage/repository.h"

namespace kontavia {
namespace {

namespace json = boost::json;

// Brings invoices in from a file and hands them out as CSV or PDF. An import takes two requests:
// the preview parses the file and returns checked rows, and the commit reads its rows from its own
// body, so this code keeps nothing between the two. An export runs through the invoices of one
// scope with a callback that feeds a writer row by row, and then finishes the writer into a
// download.
constexpr int CREATED = 201;

// value() throws std::bad_optional_access when the request has no user, so a handler calling this
// has to be registered with USER access, as the import and export routes are.
json::object session_user(const RouteContext& context) {
    return user_record_json(context.request.user.value());
}

// "Rechnungsexport-YYYY-MM-DD" with today's local date, and the extension.
std::string export_filename(const RouteContext& context, std::string_view extension) {
    // The day comes from the repository's clock, which export_pdf also uses for the date it gives
    // to the document.
    return "Rechnungsexport-" + local_date(context.repository.clock().now()) +
           std::string(extension);
}

exchange::ExportScope requested_scope(const RouteContext& context) {
    // A missing invoice_type reaches the parser as an empty string. The export routes are
    // registered with INVOICE_TYPE_DEFAULTS_TO_ALL, so a new route using this function should
    // carry that default too.
    return exchange::parse_export_scope(context.request.query_value("invoice_type").value_or(""));
}

// [{column, field, label}]: which header of the list became which invoice field.
json::array columns_json(const std::vector<exchange::ColumnUse>& columns) {
    json::array out;
    for (const exchange::ColumnUse& use : columns) {
        out.push_back(json::object{{"column", use.header},
                                   {"field", exchange::field_name(use.field)},
                                   {"label", exchange::field_label(use.field)}});
    }
    return out;
}

ApiResponse preview_import(const RouteContext& context) {
    const exchange::ImportPreviewRequest request =
        exchange::read_import_preview_request(context.request.body);
    // The file is read before the database is touched; a PDF's text extraction takes a while.
    exchange::ImportParseResult parsed =
        exchange::parse_import_file(request.filename, request.content, request.defaults);
    // Only the rows are moved out of `parsed`. Its other members are still read for the answer
    // below, so they must not be moved here.
    json::object checked = ExchangeStore(context.repository)
                               .preview_import(exchange::shape_import_rows(std::move(parsed.rows),
                                                                           session_user(context)));
    // at() throws when a key is absent, so the store's preview result has to contain both "rows"
    // and "summary". The remaining fields come straight from the parsed file.
    return send_json(json::object{{"filename", parsed.filename},
                                  {"source_format", parsed.source_format},
                                  {"extraction_status", parsed.extraction_status},
                                  {"rows", std::move(checked.at("rows"))},
                                  {"summary", std::move(checked.at("summary"))},
                                  {"columns", columns_json(parsed.columns)}});
}

ApiResponse commit_import(const RouteContext& context) {
    // The rows are read from the body before commit_import is entered, so if reading them throws,
    // nothing has been committed.
    return send_json(ExchangeStore(context.repository)
                         .commit_import(exchange::read_import_commit_rows(context.request.body,
                                                                          session_user(context))),
                     CREATED);
}

ApiResponse export_csv(const RouteContext& context) {
    // Settled before any invoice is fetched, so a scope that the parser rejects costs no database
    // work.
    const exchange::ExportScope scope = requested_scope(context);
    exchange::CsvExportWriter csv;
    // The callback holds the writer by reference, so for_each_export_invoice must have made its
    // last call by the time it returns. Rows are added in the order in which the store delivers
    // them.
    ExchangeStore(context.repository)
        .for_each_export_invoice(scope,
                                 [&csv](const exchange::ExportInvoice& row) { csv.add(row); });
    // finish() is called on an rvalue and uses the writer up: no row may be added after this
    // point.
    return send_download(std::move(csv).finish(), "text/csv; charset=utf-8",
                         export_filename(context, ".csv"));
}

ApiResponse export_pdf(const RouteContext& context) {
    const exchange::ExportScope scope = requested_scope(context);
    // Company name, scope label and date are fixed when the document is created, before the first
    // row is added.
    pdf::InvoiceExportPdf document(read_text(session_user(context), "company_name"),
                                   std::string(exchange::scope_label(scope)),
                                   local_date(context.repository.clock().now()));
    ExchangeStore(context.repository)
        .for_each_export_invoice(
            scope, [&document](const exchange::ExportInvoice& row) { document.add(row); });
    return send_download(std::move(document).finish(), "application/pdf",
                         export_filename(context, ".pdf"));
}

}  // namespace

// Both import steps take LARGE, since the commit sends the rows back in its body. The exports are
// plain GET downloads without a body.
void register_exchange_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"POST", "/api/data-import/preview", USER, LARGE, {}, {}, preview_import});
    table.add({"POST", "/api/data-import/commit",  USER, LARGE, {}, {}, commit_import});
    table.add({"GET",  "/api/data-export.csv",     USER, NONE, {INVOICE_TYPE_DEFAULTS_TO_ALL}, {},
               export_csv});
    table.add({"GET",  "/api/data-export.pdf",     USER, NONE, {INVOICE_TYPE_DEFAULTS_TO_ALL}, {},
               export_pdf});
    // clang-format on
}

}  // namespace kontavia
