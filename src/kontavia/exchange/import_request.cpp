/*
 * Turns the JSON bodies of import preview and commit into typed requests, and examined rows back
 * into JSON. For the preview, read_import_preview_request supplies file and defaults; once the
 * file is parsed, shape_import_rows runs each row without errors through read_invoice_request, and
 * import_row_json writes out the result. The commit passes the client's row objects to the same
 * read_invoice_request with the session user, so preview and commit are shaped by one set of
 * rules.
 */
#include "kontavia/exchange/import_request.h"

#include "kontavia/core/base64.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/money.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"
#include "kontavia/exchange/import_file.h"

namespace kontavia::exchange {
namespace {

namespace json = boost::json;

// Beyond this no whole number is a tax rate; within it, the invoice preview refuses the rows
// whose rate is not supported with its own message.
constexpr std::int64_t MAX_DEFAULT_RATE = 1000;

// Empty text keeps the built-in 19. Text that is no number, has a fraction ("7,5") or lies outside
// -1000 to 1000 throws; the range check also means the cast to int loses nothing.
int default_tax_rate(const std::string& text) {
    if (text.empty()) return ImportDefaults{}.tax_rate;
    const auto rate = parse_decimal_with_comma(text);
    const auto whole = rate && rate->is_integer() ? rate->to_scaled_integer(0) : std::nullopt;
    if (!whole || *whole < -MAX_DEFAULT_RATE || *whole > MAX_DEFAULT_RATE) {
        throw AccountingError("Der vorgegebene Steuersatz ist ungültig.");
    }
    return static_cast<int>(*whole);
}

ImportDefaults read_defaults(const json::object& body) {
    ImportDefaults defaults;
    const json::value* given = body.if_contains("defaults");
    if (!given) return defaults;
    if (!given->is_object()) throw AccountingError("Die Importvorgaben sind ungültig.");
    const json::object& values = given->as_object();
    // An absent key leaves the struct's "auto" in place. The word is not compared with the known
    // types here, since row_type treats anything but incoming and outgoing as no default.
    if (values.contains("invoice_type")) defaults.invoice_type = read_text(values, "invoice_type");
    if (values.contains("tax_rate")) {
        defaults.tax_rate = default_tax_rate(trim_unicode(read_text(values, "tax_rate")));
    }
    defaults.outgoing_account_code = read_text(values, "outgoing_account_code");
    defaults.incoming_account_code = read_text(values, "incoming_account_code");
    return defaults;
}

// Serves both as input for read_invoice_request and as the base of the preview's answer, so
// renaming a key affects both.
json::object payload_json(const ImportPayload& payload) {
    return json::object{{"invoice_type", payload.invoice_type},
                        {"invoice_number", payload.invoice_number},
                        {"invoice_date", payload.invoice_date},
                        {"partner_name", payload.partner_name},
                        {"net_amount", payload.net_amount},
                        {"tax_rate", payload.tax_rate},
                        {"counter_account_code", payload.counter_account_code},
                        {"description", payload.description}};
}

json::array texts_json(const std::vector<std::string>& texts) {
    json::array array;
    for (const std::string& text : texts) array.emplace_back(text);
    return array;
}

}  // namespace

ImportPreviewRequest read_import_preview_request(const json::object& body) {
    ImportPreviewRequest request;
    const auto content = decode_base64_strict(read_text(body, "content_base64"));
    if (!content) throw AccountingError("Die Importdatei wurde nicht korrekt übertragen.");
    request.content = *content;
    request.defaults = read_defaults(body);
    request.filename = read_text(body, "filename");
    return request;
}

std::vector<ExaminedRow> shape_import_rows(std::vector<ImportRow> rows, const json::object& user) {
    std::vector<ExaminedRow> examined;
    examined.reserve(rows.size());
    for (ImportRow& row : rows) {
        std::optional<InvoiceRequest> request;
        // A row with parse errors may lack its type, date or amount, so it gets no request and is
        // answered with its payload as parsed.
        if (row.errors.empty()) {
            request = read_invoice_request(payload_json(row.payload), user, true);
        }
        // The row is moved only after payload_json has read it; moved earlier, the request would
        // be built from an emptied payload.
        examined.push_back({std::move(row), std::move(request)});
    }
    return examined;
}

// Starts from the row's own payload and overwrites it from the request when there is one. The
// request holds the rate as text, so it is converted back and tax_rate stays a JSON number in both
// cases.
json::object import_row_json(const ExaminedRow& examined) {
    json::object payload = payload_json(examined.row.payload);
    if (const auto& request = examined.request) {
        // The request carries what the shaping changed (the small-business rate and account).
        payload["tax_rate"] =
            request->tax_rate ? std::stoi(*request->tax_rate) : examined.row.payload.tax_rate;
        payload["counter_account_code"] = request->counter_account_code;
        payload["preserve_invoice_number"] = request->preserve_invoice_number;
        payload["small_business"] = request->small_business;
        payload["created_by_user_id"] = request->created_by_user_id;
    }
    return json::object{{"row_number", examined.row.row_number},
                        {"payload", std::move(payload)},
                        {"errors", texts_json(examined.row.errors)},
                        {"warnings", texts_json(examined.row.warnings)}};
}

std::vector<std::optional<InvoiceRequest>> read_import_commit_rows(const json::object& body,
                                                                   const json::object& user) {
    static const json::array no_rows;
    const json::value* given = body.if_contains("rows");
    // A missing key counts as an empty list and a value of another type gives a null pointer; both
    // end in the same message as too many rows.
    const json::array* rows = given ? given->if_array() : &no_rows;
    if (!rows || rows->empty() || rows->size() > MAX_IMPORT_ROWS) {
        throw AccountingError("Bitte zwischen 1 und " + std::to_string(MAX_IMPORT_ROWS) +
                              " geprüfte Rechnungen übergeben.");
    }
    std::vector<std::optional<InvoiceRequest>> requests;
    requests.reserve(rows->size());
    for (const json::value& row : *rows) {
        if (row.is_object()) {
            requests.emplace_back(read_invoice_request(row.as_object(), user, true));
        } else {
            // The empty entry keeps positions aligned: for [object, 5, object] the result has
            // three entries with the second empty, so a caller can still tell which element was no
            // object.
            requests.emplace_back(std::nullopt);
        }
    }
    return requests;
}

}  // namespace kontavia::exchange
