// Routes of the e-invoices of outgoing invoices: what is missing, XRechnung (CII or UBL) and
// the ZUGFeRD / Factur-X PDF.
#include "kontavia/core/errors.h"
#include "kontavia/http/route_table.h"
#include "kontavia/storage/e_invoice_export_store.h"

namespace kontavia {
namespace {

// Answers three questions about one outgoing invoice: whether it is ready to become an e-invoice,
// its XRechnung XML and its ZUGFeRD PDF. Each handler passes the path id to EInvoiceExportStore,
// which also supplies content type and file name for the downloads. Only the XML route has a
// choice of syntax: a missing value means cii, and the match is exact, so "UBL" or an empty value
// is refused.
einvoice::InvoiceSyntax requested_syntax(const RouteContext& context) {
    const std::string syntax = context.request.query_value("syntax").value_or("cii");
    if (syntax == "cii") return einvoice::InvoiceSyntax::CII;
    if (syntax == "ubl") return einvoice::InvoiceSyntax::UBL;
    throw AccountingError("Die Syntax der E-Rechnung muss \"cii\" oder \"ubl\" sein.");
}

ApiResponse e_invoice_readiness(const RouteContext& context) {
    return send_json(EInvoiceExportStore(context.repository).readiness(context.request.path_id));
}

ApiResponse e_invoice_xml(const RouteContext& context) {
    // Read before the store is called, so an unknown syntax throws without an XML being built.
    const einvoice::InvoiceSyntax syntax = requested_syntax(context);
    EInvoiceFile file =
        EInvoiceExportStore(context.repository).xrechnung(context.request.path_id, syntax);
    return send_download(std::move(file.content), file.content_type, file.filename);
}

ApiResponse e_invoice_pdf(const RouteContext& context) {
    // Not const, so that the file content can be moved into the response instead of copied.
    EInvoiceFile file =
        EInvoiceExportStore(context.repository).zugferd_pdf(context.request.path_id);
    return send_download(std::move(file.content), file.content_type, file.filename);
}

}  // namespace

void register_e_invoice_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"GET", "/api/invoices/<id>/e-invoice",     USER, NONE, {}, {}, e_invoice_readiness});
    table.add({"GET", "/api/invoices/<id>/e-invoice.xml", USER, NONE, {}, {}, e_invoice_xml});
    table.add({"GET", "/api/invoices/<id>/e-invoice.pdf", USER, NONE, {}, {}, e_invoice_pdf});
    // clang-format on
}

}  // namespace kontavia
