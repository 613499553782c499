// The requests of the invoice import, read once from their JSON bodies, and the JSON form of the
// import rows. Every imported row becomes an InvoiceRequest (booking/invoice_request.h) with the
// number preserved and the creator and small-business flag of the session user, for the preview
// as for the commit, so the client can choose none of those.
//
//   ImportPreviewRequest preview = read_import_preview_request(body);
//   std::vector<ExaminedRow> rows = shape_import_rows(std::move(parsed.rows), user);
//   std::vector<std::optional<InvoiceRequest>> commit = read_import_commit_rows(body, user);
//
// Failures throw AccountingError with the German message the user sees. Pure and thread-safe.
#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kontavia/booking/invoice_request.h"
#include "kontavia/exchange/import_rows.h"

namespace kontavia::exchange {

struct ImportPreviewRequest {
    std::string filename;
    std::string content;  // the decoded file bytes
    ImportDefaults defaults;
};

// {filename, content_base64, defaults}. Fails with "Die Importdatei wurde nicht korrekt
// übertragen." when content_base64 is no strict Base64, "Die Importvorgaben sind ungültig." when
// defaults is present but no object, and "Der vorgegebene Steuersatz ist ungültig." when
// defaults.tax_rate is not the text of a whole number (of at most 1000). Every default is read as
// text (null as empty, a number as its decimal text).
ImportPreviewRequest read_import_preview_request(const boost::json::object& body);

// A parsed row and, when it has no parse errors, its invoice request.
struct ExaminedRow {
    ImportRow row;
    std::optional<InvoiceRequest> request;
};

// The rows with the invoice requests of those without errors, shaped for the session `user`.
std::vector<ExaminedRow> shape_import_rows(std::vector<ImportRow> rows,
                                           const boost::json::object& user);

// The row as the preview answers it: {row_number, payload, errors, warnings}. The payload of a
// row with a request is the shaped one: with preserve_invoice_number, small_business,
// created_by_user_id, and the tax rate and account of the request.
boost::json::object import_row_json(const ExaminedRow& examined);

// The invoice requests of the commit body's `rows` (a list of 1 to MAX_IMPORT_ROWS invoice
// payloads, else "Bitte zwischen 1 und 1000 geprüfte Rechnungen übergeben."); nullopt for an
// element that is no object.
std::vector<std::optional<InvoiceRequest>> read_import_commit_rows(const boost::json::object& body,
                                                                   const boost::json::object& user);

}  // namespace kontavia::exchange
