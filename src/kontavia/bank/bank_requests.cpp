/*
 * Turns the JSON bodies and query parameters of the banking requests into typed request structs.
 * Each reader checks its fields in a fixed order and throws AccountingError with a German message
 * at the first problem, so a returned struct has passed every check made here. Optional values
 * that are missing or blank leave the struct's defaults untouched. The checks cover form only:
 * whether a named account, invoice or CSV column exists is not looked up here. The column mapping
 * built for an upload has the type that read_bank_csv takes.
 */
#include "kontavia/bank/bank_requests.h"

#include <algorithm>
#include <charconv>

#include "kontavia/core/iban.h"
#include "kontavia/bank/statement_file.h"
#include "kontavia/booking/free_booking.h"
#include "kontavia/booking/tax.h"
#include "kontavia/core/base64.h"
#include "kontavia/core/money.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"
#include "kontavia/documents/pdf_upload.h"

namespace kontavia::bank {
namespace {

// Counted in bytes, which equals characters because the code may hold only ASCII digits.
constexpr std::size_t LEDGER_CODE_LENGTH = 4;

// Accepts the text only if all of it is a number: "12" gives 12, while "12a", "+5", an empty text
// and a value too large for 64 bits give nullopt. A minus sign is accepted, so callers check the
// range themselves.
std::optional<std::int64_t> whole_number(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

BankAccountRequest read_bank_account_request(const boost::json::object& body) {
    BankAccountRequest request;
    // Normalised before the check, so the stored IBAN is the normal form and not the text as
    // typed.
    request.iban = normalize_iban(required_text(body, "iban", "Die IBAN", 42));
    if (!is_valid_iban(request.iban)) {
        throw AccountingError("Die IBAN ist ungültig: Länge oder Prüfziffer stimmen nicht.");
    }
    request.name =
        required_text(body, "name", "Der Name des Bankkontos", MAX_BANK_ACCOUNT_NAME_LENGTH);
    const std::string code = optional_text(body, "ledger_account_code", "Das Sachkonto", 10);
    if (!code.empty()) {
        // The code stays text, so leading zeros survive: "0440" is kept as it is, while "440" is
        // refused.
        if (code.size() != LEDGER_CODE_LENGTH ||
            !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            throw AccountingError("Das Sachkonto muss eine vierstellige Kontonummer sein.");
        }
        request.ledger_account_code = code;
    }
    return request;
}

StatementUploadRequest read_statement_upload(const boost::json::object& body) {
    StatementUploadRequest request;
    // Only the last path component is kept, so a name sent with its folders is reduced to the file
    // name. A path that leaves nothing behind fails the check below.
    request.filename = last_path_component(read_text(body, "filename"));
    if (request.filename.empty() ||
        code_point_count(request.filename) > MAX_UPLOAD_FILENAME_LENGTH) {
        throw AccountingError(
            "Bitte eine Kontoauszugsdatei mit einem gültigen Dateinamen auswählen.");
    }
    auto content = decode_base64_strict(trim_unicode(read_text(body, "content_base64")));
    // Undecodable and empty content are told apart, so the decoder's result must be tested before
    // it is dereferenced.
    if (!content) throw AccountingError("Die Kontoauszugsdatei konnte nicht gelesen werden.");
    if (content->empty()) throw AccountingError("Die Kontoauszugsdatei ist leer.");
    // Measures the decoded bytes, not the longer base64 text. The message spells the limit out, so
    // it has to change together with the constant.
    if (content->size() > MAX_STATEMENT_BYTES) {
        throw AccountingError("Die Kontoauszugsdatei darf höchstens 10 MB groß sein.");
    }
    request.content = std::move(*content);
    const std::string account = trim_unicode(read_text(body, "bank_account_id"));
    if (!account.empty()) request.bank_account_id = account;

    const auto mapping = body.find("column_mapping");
    // An explicit null counts as no mapping; any other value that is not an object is an error.
    if (mapping != body.end() && !mapping->value().is_null()) {
        if (!mapping->value().is_object()) {
            throw AccountingError("Die Spaltenzuordnung muss ein Objekt aus Feld und Spalte sein.");
        }
        for (const auto& [key, value] : mapping->value().as_object()) {
            // Keys are the request names from CSV_FIELDS, for example "booking_date", and must
            // match exactly. An unknown key is refused, so a misspelt field does not go unnoticed.
            const auto field =
                std::find_if(CSV_FIELDS.begin(), CSV_FIELDS.end(),
                             [&key](const CsvFieldName& name) { return name.name == key; });
            if (field == CSV_FIELDS.end()) {
                throw AccountingError("Die Spaltenzuordnung nennt das unbekannte Feld \"" +
                                      std::string(key) + "\".");
            }
            const std::string header = trim_unicode(value_to_text(value));
            // A field with a blank column counts as not assigned. If all are blank the mapping
            // stays empty, which read_bank_csv takes as a request to recognise the columns itself.
            if (!header.empty()) request.column_mapping[field->field] = header;
        }
    }
    return request;
}

TransactionQuery read_transaction_query(const std::map<std::string, std::string>& query) {
    TransactionQuery result;
    // Treats a parameter that is blank after trimming like a missing one, so "limit=" keeps the
    // default rather than failing as a number.
    const auto value = [&query](const std::string& name) -> std::optional<std::string> {
        const auto found = query.find(name);
        if (found == query.end() || trim_unicode(found->second).empty()) return std::nullopt;
        return trim_unicode(found->second);
    };
    if (const auto status = value("status")) {
        if (*status != "open" && *status != "matched" && *status != "booked") {
            throw AccountingError("Der Status muss open, matched oder booked sein.");
        }
        result.status = status;
    }
    result.bank_account_id = value("bank_account_id");
    if (const auto limit = value("limit")) {
        const auto number = whole_number(*limit);
        // The presence test comes first because the comparisons dereference the number. The
        // message names both bounds, so it has to follow MAX_PAGE_SIZE.
        if (!number || *number < 1 || *number > MAX_PAGE_SIZE) {
            throw AccountingError("Die Seitengröße (limit) muss zwischen 1 und 500 liegen.");
        }
        result.limit = *number;
    }
    if (const auto offset = value("offset")) {
        const auto number = whole_number(*offset);
        if (!number || *number < 0) {
            throw AccountingError("Der Versatz (offset) muss eine ganze Zahl ab 0 sein.");
        }
        result.offset = *number;
    }
    return result;
}

MatchRequest read_match_request(const boost::json::object& body, std::string_view user_id) {
    MatchRequest request;
    // The user comes from the caller's argument; a user named in the body has no effect.
    request.created_by_user_id = std::string(user_id);
    const auto list = body.find("invoices");
    if (list == body.end() || !list->value().is_array() || list->value().as_array().empty()) {
        throw AccountingError("Bitte mindestens eine Rechnung auswählen.");
    }
    const boost::json::array& items = list->value().as_array();
    // Tested before the loop, which also keeps the pairwise search for duplicates short.
    if (items.size() > MAX_MATCHED_INVOICES) {
        throw AccountingError("Es sind höchstens 50 Rechnungen möglich.");
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Positions count from 1, so the message for items[0] starts with "Rechnung 1: ".
        const std::string lead = "Rechnung " + std::to_string(i + 1) + ": ";
        if (!items[i].is_object()) throw AccountingError(lead + "Bitte die Rechnung angeben.");
        const boost::json::object& item = items[i].as_object();
        MatchItem match;
        match.invoice_id = trim_unicode(read_text(item, "invoice_id"));
        if (match.invoice_id.empty()) throw AccountingError(lead + "Die Rechnung ist erforderlich.");
        // A missing or blank amount leaves amount_cents unset, which keeps "not stated" apart from
        // any stated amount.
        if (has_value(item, "amount") && !trim_unicode(read_text(item, "amount")).empty()) {
            try {
                match.amount_cents = positive_money_to_cents(item, "amount", "Der Betrag");
            } catch (const AccountingError& error) {
                // Rethrown with the position in front, since the inner message names only the
                // field and not which invoice it belongs to.
                throw AccountingError(lead + error.what());
            }
        }
        match.cash_discount = boolean_flag(item, "cash_discount");
        // Compares the trimmed ids with all earlier items, so the error names the later of two
        // equal entries. The item is appended only afterwards and thus never meets itself.
        for (const MatchItem& earlier : request.invoices) {
            if (earlier.invoice_id == match.invoice_id) {
                throw AccountingError(lead + "Die Rechnung ist doppelt angegeben.");
            }
        }
        request.invoices.push_back(std::move(match));
    }
    return request;
}

TransactionBookingRequest read_transaction_booking_request(const boost::json::object& body,
                                                           std::string_view user_id) {
    TransactionBookingRequest request;
    request.created_by_user_id = std::string(user_id);
    const std::string code = optional_text(body, "account_code", "Das Konto", MAX_ACCOUNT_CODE_LENGTH);
    // The account may be left open here, whereas read_bank_rule_request insists on one.
    if (!code.empty()) request.account_code = code;
    // The blank check keeps an empty form field from reaching parse_tax_rate. "0" is not blank, so
    // it is parsed as a rate and stays distinct from no rate at all.
    if (has_value(body, "tax_rate") && !trim_unicode(read_text(body, "tax_rate")).empty()) {
        request.tax_rate = parse_tax_rate(body.at("tax_rate"));
    }
    request.description =
        optional_text(body, "description", "Der Buchungstext", MAX_BOOKING_TEXT_LENGTH);
    request.reference =
        optional_text(body, "reference", "Die Belegnummer", MAX_BOOKING_REFERENCE_LENGTH);
    return request;
}

BankRuleRequest read_bank_rule_request(const boost::json::object& body, std::string_view user_id) {
    BankRuleRequest request;
    request.created_by_user_id = std::string(user_id);
    // The search text and the account are both mandatory for a rule; tax rate and description are
    // optional and follow the same limits as a direct booking.
    request.pattern = required_text(body, "pattern", "Der Suchtext", MAX_RULE_PATTERN_LENGTH);
    request.account_code =
        required_text(body, "account_code", "Das Konto", MAX_ACCOUNT_CODE_LENGTH);
    if (has_value(body, "tax_rate") && !trim_unicode(read_text(body, "tax_rate")).empty()) {
        request.tax_rate = parse_tax_rate(body.at("tax_rate"));
    }
    request.description =
        optional_text(body, "description", "Der Buchungstext", MAX_BOOKING_TEXT_LENGTH);
    return request;
}

}  // namespace kontavia::bank
