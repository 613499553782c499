// Routes of the bank: bank accounts, the statement import (large bodies, for the Base64 file)
// with its preview, the imported transactions page by page, their suggestions, matching to
// invoices and booking as free bookings, and the booking rules. Each record has its one to_json
// here.
#include "kontavia/bank/bank_requests.h"
#include "kontavia/bank/statement_file.h"
#include "kontavia/core/request_values.h"
#include "kontavia/http/booking_json.h"
#include "kontavia/http/route_table.h"
#include "kontavia/storage/bank_store.h"
#include "kontavia/storage/repository.h"

namespace kontavia {
namespace {

namespace json = boost::json;

constexpr int CREATED = 201;

// Relies on the dispatcher having set the user, which holds for routes registered with
// Access::USER. On a route without a user, value() throws instead of returning an empty id, so a
// handler that calls this must not be registered as PUBLIC.
std::string acting_user_id(const RouteContext& context) {
    return context.request.user.value().id;
}

// A balance that the statement lacks becomes JSON null, so "opening_balance" and "closing_balance"
// are present in each import answer and clients test the value, not the key.
json::value balance_to_json(const std::optional<bank::StatementBalance>& balance) {
    if (!balance) return nullptr;
    return json::object{{"date", balance->date},
                        {"amount_cents", balance->amount_cents},
                        {"currency", balance->currency}};
}

// Shared by list_accounts and create_account, so a new account comes back in the same shape as a
// listed one.
json::object account_to_json(const BankAccount& account) {
    return json::object{{"id", account.id},
                        {"iban", account.iban},
                        {"name", account.name},
                        {"ledger_account_code", account.ledger_account_code},
                        {"ledger_account_name", account.ledger_account_name},
                        {"currency", account.currency},
                        {"transaction_count", account.transaction_count},
                        {"open_count", account.open_count},
                        {"created_at", account.created_at}};
}

// The fields of a transaction as the bank reported them.
void put_transaction_fields(json::object& object, const bank::BankTransaction& t) {
    // Each assignment adds the key at the end of the caller's object or overwrites a key of the
    // same name. A caller's own keys, such as "id" or "is_new", must therefore stay distinct from
    // the names used here.
    object["booking_date"] = t.booking_date;
    object["value_date"] = t.value_date;
    object["amount_cents"] = t.amount_cents;
    object["currency"] = t.currency;
    object["reversal"] = t.reversal;
    object["counterparty_name"] = t.counterparty_name;
    object["counterparty_iban"] = t.counterparty_iban;
    object["counterparty_bic"] = t.counterparty_bic;
    object["ultimate_counterparty_name"] = t.ultimate_counterparty_name;
    object["remittance_text"] = t.remittance_text;
    object["end_to_end_reference"] = t.end_to_end_reference;
    object["mandate_reference"] = t.mandate_reference;
    object["creditor_id"] = t.creditor_id;
    object["customer_reference"] = t.customer_reference;
    object["bank_reference"] = t.bank_reference;
    object["transaction_code"] = t.transaction_code;
    object["booking_text"] = t.booking_text;
}

// Puts the stored record's own keys around the bank's fields. The list, the suggestions, the
// matching and the booking all use it, so a client can replace its copy of a transaction with the
// one in any of these answers.
json::object transaction_to_json(const StoredBankTransaction& stored) {
    json::object object{{"id", stored.id},
                        {"bank_account_id", stored.bank_account_id},
                        {"import_id", stored.import_id},
                        {"status", stored.status}};
    put_transaction_fields(object, stored.transaction);
    object["created_at"] = stored.created_at;
    return object;
}

// Serves both the real import and the preview. Both arms of the "import_id" choice are wrapped in
// json::value because the conditional operator needs one common type; a result without an id gives
// null.
json::object import_to_json(const StatementImport& result) {
    json::object object{
        {"import_id", result.import_id ? json::value(*result.import_id) : json::value(nullptr)},
        {"bank_account_id", result.bank_account_id},
        {"bank_account_name", result.bank_account_name},
        {"filename", result.filename},
        {"source_format", bank::format_name(result.format)},
        {"statement_count", result.statement_count},
        {"transaction_count", result.transaction_count},
        {"new_count", result.new_count},
        {"known_count", result.known_count},
        {"balances_checked", result.balances_checked},
        {"first_booking_date", result.first_booking_date},
        {"last_booking_date", result.last_booking_date},
        {"opening_balance", balance_to_json(result.opening_balance)},
        {"closing_balance", balance_to_json(result.closing_balance)}};
    return object;
}

ApiResponse list_accounts(const RouteContext& context) {
    json::array accounts;
    for (const BankAccount& account : BankStore(context.repository).list_bank_accounts()) {
        accounts.push_back(account_to_json(account));
    }
    // The array is moved so that the object takes over its elements instead of copying them;
    // `accounts` must not be used afterwards.
    return send_json(json::object{{"bank_accounts", std::move(accounts)}});
}

// The body is turned into a typed request before the store is called, so a body that the reader
// rejects by throwing never reaches the store. The other POST handlers here keep the same order.
ApiResponse create_account(const RouteContext& context) {
    const bank::BankAccountRequest request = bank::read_bank_account_request(context.request.body);
    return send_json(
        account_to_json(
            BankStore(context.repository).create_bank_account(request, acting_user_id(context))),
        CREATED);
}

ApiResponse import_statement(const RouteContext& context) {
    const bank::StatementUploadRequest request = bank::read_statement_upload(context.request.body);
    const StatementImport result =
        BankStore(context.repository).import_statement(request, acting_user_id(context));
    // The status follows the import id: with an id the answer is 201, without one it is 200 and
    // "import_id" in the body is null. A client can tell the two outcomes apart by either.
    return send_json(import_to_json(result), result.import_id ? CREATED : 200);
}

// Works in up to two stages. For a CSV file it first describes the columns, then, once a mapping
// is available, it adds the result of the store's preview. Other formats go straight to the second
// stage. No user id is passed to the store, unlike in import_statement.
ApiResponse preview_statement(const RouteContext& context) {
    const bank::StatementUploadRequest request = bank::read_statement_upload(context.request.body);
    // {columns: the CSV file's columns and mapping, null for other formats; result: the import as
    // it would go, null while a CSV file still needs its mapping}.
    json::object answer{{"columns", nullptr}, {"result", nullptr}};
    // The format is detected from the content itself, not from the file name, and decides whether
    // "columns" gets filled.
    const bool is_csv =
        bank::detect_statement_format(request.content) == bank::StatementFormat::CSV;
    if (is_csv) {
        const bank::CsvColumns columns = bank::csv_columns(request.content);
        json::array headers(columns.headers.begin(), columns.headers.end());
        json::array rows;
        // The parentheses matter: json::array(first, last) copies the range of cells, whereas
        // braces would select the initializer list and try to build an array from the two
        // iterators themselves.
        for (const auto& row : columns.rows) rows.emplace_back(json::array(row.begin(), row.end()));
        json::object recognised;
        // Translates the internal field keys of the recognised mapping into the public names of
        // CSV_FIELDS. A field that was not recognised is left out of the object rather than set to
        // null, so a client has to test for the key.
        for (const bank::CsvFieldName& field : bank::CSV_FIELDS) {
            const auto found = columns.recognised.find(field.field);
            if (found != columns.recognised.end()) recognised[field.name] = found->second;
        }
        json::array fields;
        // Lists every field that a mapping can name, whether or not this file has a column for it,
        // so that a client can offer the missing ones with their label and whether they are
        // required.
        for (const bank::CsvFieldName& field : bank::CSV_FIELDS) {
            fields.push_back(json::object{
                {"name", field.name}, {"label", field.label}, {"required", field.required}});
        }
        // "mapping_complete" speaks of the recognised mapping alone. If it is false and the
        // request brings no mapping, the answer ends here with "result" null; if it is false but
        // the request brings one, the preview still runs with that mapping.
        answer["columns"] = json::object{{"headers", std::move(headers)},
                                         {"rows", std::move(rows)},
                                         {"fields", std::move(fields)},
                                         {"recognised_mapping", std::move(recognised)},
                                         {"mapping_complete", columns.complete}};
        // Without a usable mapping the columns are all a preview can show.
        if (!columns.complete && request.column_mapping.empty()) return send_json(answer);
    }
    // Reached by non-CSV files, and by CSV files with a complete recognised mapping or a mapping
    // in the request. For CSV the answer then carries both "columns" and "result".
    const StatementImport result = BankStore(context.repository).preview_statement(request);
    json::object summary = import_to_json(result);
    json::array sample;
    // The sample entries are bare bank transactions, so they carry no "id", "status" or
    // "created_at" as transaction_to_json would give them; "is_new" is added to the bank's fields
    // instead.
    for (const auto& [transaction, is_new] : result.sample) {
        json::object object;
        put_transaction_fields(object, transaction);
        object["is_new"] = is_new;
        sample.push_back(std::move(object));
    }
    // This key exists only in the preview: import_to_json does not write it, so the answer of a
    // real import has the counts without the transactions.
    summary["transactions"] = std::move(sample);
    answer["result"] = std::move(summary);
    return send_json(answer);
}

// The reader gets the whole query map and turns it into a typed query. No query defaults are
// registered for this route, so absent parameters reach the reader as absent.
ApiResponse list_transactions(const RouteContext& context) {
    const bank::TransactionQuery query = bank::read_transaction_query(context.request.query);
    const TransactionPage page = BankStore(context.repository).list_transactions(query);
    json::array transactions;
    for (const StoredBankTransaction& stored : page.transactions) {
        transactions.push_back(transaction_to_json(stored));
    }
    // "limit" and "offset" are taken from the page that the store returned, not from the request
    // text, so a client that did not send them still learns which values belong to this page.
    return send_json(json::object{{"transactions", std::move(transactions)},
                                  {"total", page.total},
                                  {"limit", page.limit},
                                  {"offset", page.offset}});
}

// The one shape of a rule for the list, the answer to creating one, and the "rule" of
// transaction_suggestions.
json::object rule_to_json(const bank::BankRule& rule) {
    return json::object{{"id", rule.id},
                        {"pattern", rule.pattern},
                        {"account_code", rule.account_code},
                        {"account_name", rule.account_name},
                        {"tax_rate", rule.tax_rate},
                        {"description", rule.description},
                        {"created_at", rule.created_at}};
}

// Flattens two records into one object: the candidate invoice's own data and what the suggestion
// adds to it, namely the payment and discount amounts, whether the number was found, the score and
// the reasons.
json::object suggestion_to_json(const bank::InvoiceSuggestion& suggestion) {
    const bank::InvoiceCandidate& invoice = suggestion.invoice;
    // Turns an empty text into null for the three optional invoice fields: an empty due_date gives
    // "due_date": null, while an empty partner_name stays "". The return type is spelled out
    // because the two returns differ in type and could not be deduced.
    const auto text_or_null = [](const std::string& text) -> json::value {
        if (text.empty()) return nullptr;
        return json::value(text);
    };
    return json::object{
        {"invoice_id", invoice.invoice_id},
        {"invoice_type", invoice.incoming ? "incoming" : "outgoing"},
        {"invoice_number", invoice.invoice_number},
        {"invoice_date", invoice.invoice_date},
        {"partner_name", invoice.partner_name},
        {"gross_cents", invoice.gross_cents},
        {"open_cents", invoice.open_cents},
        {"due_date", text_or_null(invoice.due_date)},
        {"cash_discount_percent", text_or_null(invoice.cash_discount_percent)},
        {"cash_discount_until", text_or_null(invoice.cash_discount_until)},
        {"payment_cents", suggestion.payment_cents},
        {"cash_discount_cents", suggestion.cash_discount_cents},
        {"number_found", suggestion.number_found},
        {"score", suggestion.score},
        {"reasons", json::array(suggestion.reasons.begin(), suggestion.reasons.end())}};
}

// The id comes from the path unchanged and is not checked here. It may be empty:
// "/api/bank-transactions//suggestions" has the four segments of the pattern, the third one empty,
// so judging the id is left to the store.
ApiResponse transaction_suggestions(const RouteContext& context) {
    const TransactionSuggestions found =
        BankStore(context.repository).suggestions(context.request.path_id);
    json::array suggestions;
    for (const bank::InvoiceSuggestion& each : found.invoices) {
        suggestions.push_back(suggestion_to_json(each));
    }
    // "rule" is null when the store found none, and "suggestions" is an empty array when no
    // invoice came back; neither case changes the status.
    return send_json(json::object{
        {"transaction", transaction_to_json(found.transaction)},
        {"suggestions", std::move(suggestions)},
        {"rule", found.rule ? json::value(rule_to_json(*found.rule)) : json::value(nullptr)}});
}

// The acting user is put into the request by the reader, while the transaction's id travels
// separately from the path. The answer holds the transaction as the store returned it after the
// matching, so a client need not load it again.
ApiResponse match_transaction(const RouteContext& context) {
    const bank::MatchRequest request =
        bank::read_match_request(context.request.body, acting_user_id(context));
    const TransactionMatch matched =
        BankStore(context.repository).match_transaction(context.request.path_id, request);
    return send_json(json::object{{"transaction", transaction_to_json(matched.transaction)},
                                  {"entries", matched.entries},
                                  {"cash_discount_cents", matched.cash_discount_cents}},
                     CREATED);
}

// Runs like match_transaction but answers with a booking instead of entries. "rule_id" is null
// when the store returned no rule with the booking; a default-constructed json::value is null.
ApiResponse book_transaction(const RouteContext& context) {
    const bank::TransactionBookingRequest request =
        bank::read_transaction_booking_request(context.request.body, acting_user_id(context));
    const TransactionBooking booked =
        BankStore(context.repository).book_transaction(context.request.path_id, request);
    return send_json(
        json::object{{"transaction", transaction_to_json(booked.transaction)},
                     {"booking", booking_to_json(booked.booking)},
                     {"rule_id", booked.rule_id ? json::value(*booked.rule_id) : json::value()}},
        CREATED);
}

ApiResponse list_rules(const RouteContext& context) {
    json::array rules;
    for (const bank::BankRule& rule : BankStore(context.repository).list_rules()) {
        rules.push_back(rule_to_json(rule));
    }
    return send_json(json::object{{"rules", std::move(rules)}});
}

ApiResponse create_rule(const RouteContext& context) {
    const bank::BankRuleRequest request =
        bank::read_bank_rule_request(context.request.body, acting_user_id(context));
    return send_json(rule_to_json(BankStore(context.repository).create_rule(request)), CREATED);
}

// The fixed answer is sent only if delete_rule returned normally; an exception from the store
// skips it and is mapped to an error answer by the dispatcher.
ApiResponse delete_rule(const RouteContext& context) {
    BankStore(context.repository).delete_rule(context.request.path_id);
    return send_json(json::object{{"deleted", true}});
}

}  // namespace

// None of these entries names a feature, so /api/config does not advertise the bank routes. The
// body limit must fit the method, since add() throws for a POST without one and for a GET or
// DELETE with one.
void register_bank_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"GET",  "/api/bank-accounts",           USER, NONE,     {}, {}, list_accounts});
    table.add({"POST", "/api/bank-accounts",           USER, STANDARD, {}, {}, create_account});
    // The large limit of 15,000,000 bytes applies to the whole JSON body. Base64 writes 3 bytes as
    // 4 characters, so the file itself can have at most about 11,250,000 bytes, less the JSON
    // around it.
    table.add({"POST", "/api/bank-statements",         USER, LARGE,    {}, {}, import_statement});
    // Takes the same upload as the import and so needs the same limit; with a smaller one, a file
    // could be importable but not previewable.
    table.add({"POST", "/api/bank-statements/preview", USER, LARGE,    {}, {}, preview_statement});
    table.add({"GET",  "/api/bank-transactions",       USER, NONE,     {}, {}, list_transactions});
    table.add({"GET",  "/api/bank-transactions/<id>/suggestions", USER, NONE, {}, {}, transaction_suggestions});
    // This pattern and the booking one below share the text before the id, but neither "/match"
    // nor "/booking" ends with the other, so no path fits both and add() accepts them side by
    // side.
    table.add({"POST", "/api/bank-transactions/<id>/match",       USER, STANDARD, {}, {}, match_transaction});
    table.add({"POST", "/api/bank-transactions/<id>/booking",     USER, STANDARD, {}, {}, book_transaction});
    table.add({"GET",  "/api/bank-rules",              USER, NONE,     {}, {}, list_rules});
    table.add({"POST", "/api/bank-rules",              USER, STANDARD, {}, {}, create_rule});
    // With nothing after the id, "/api/bank-rules/7/x" also has this route's text, but it has four
    // segments instead of three. It therefore gets the 404 after the session test, and delete_rule
    // does not run.
    table.add({"DELETE", "/api/bank-rules/<id>",       USER, NONE,     {}, {}, delete_rule});
    // clang-format on
}

}  // namespace kontavia
