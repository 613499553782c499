// Routes of the open items: the list of receivables and payables still open, and the payment
// reminders of overdue outgoing invoices with their PDFs.
#include <charconv>

#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"
#include "kontavia/http/route_table.h"
#include "kontavia/storage/open_items_store.h"

namespace kontavia {
namespace {

namespace json = boost::json;

// Lists what is still to be received or paid, and creates, lists and delivers payment reminders
// for an invoice. Query and body values are trimmed and checked here, then OpenItemsStore does the
// work and its records are converted to JSON. The totals of the list are summed from the very
// items being returned, so a filter by kind narrows them as well. A reminder's JSON carries the
// address of its PDF, which leads back to the last route registered below.
constexpr int CREATED = 201;

// The store's records use an empty string for "no value". Clients get null instead, so an item
// without a last reminder date shows null and not "".
json::value text_or_null(const std::string& text) {
    if (text.empty()) return nullptr;
    return json::value(text);
}

json::object item_to_json(const OpenItem& item) {
    return json::object{{"invoice_id", item.invoice_id},
                        {"kind", item.kind},
                        {"invoice_number", item.invoice_number},
                        {"invoice_date", item.invoice_date},
                        {"partner_name", item.partner_name},
                        {"gross_cents", item.gross_cents},
                        {"open_cents", item.open_cents},
                        {"due_date", item.due_date},
                        {"days_overdue", item.days_overdue},
                        {"cash_discount_percent", text_or_null(item.cash_discount_percent)},
                        {"cash_discount_cents", item.cash_discount_cents},
                        {"cash_discount_until", text_or_null(item.cash_discount_until)},
                        {"reminder_level", item.reminder_level},
                        {"last_reminder_date", text_or_null(item.last_reminder_date)}};
}

// Gives the same shape after creating a reminder and when listing them. pdf_url is put together by
// hand and has to match the path registered for reminder_pdf: the id "abc" gives
// "/api/payment-reminders/abc/pdf".
json::object reminder_to_json(const PaymentReminder& reminder) {
    return json::object{{"id", reminder.id},
                        {"invoice_id", reminder.invoice_id},
                        {"invoice_number", reminder.invoice_number},
                        {"level", reminder.level},
                        {"title", reminder.title},
                        {"reminder_date", reminder.reminder_date},
                        {"payment_deadline", reminder.payment_deadline},
                        {"open_cents", reminder.open_cents},
                        {"pdf_filename", reminder.pdf_filename},
                        {"pdf_url", "/api/payment-reminders/" + reminder.id + "/pdf"},
                        {"created_at", reminder.created_at}};
}

ApiResponse list_open_items(const RouteContext& context) {
    // Stays empty when kind is missing, empty or only blanks, and the store is then asked without
    // a filter.
    std::optional<std::string> kind;
    if (const auto value = context.request.query_value("kind")) {
        // Trimmed before the comparison, so " payable " is accepted, while "Payable" is refused.
        const std::string text = trim_unicode(*value);
        if (!text.empty()) {
            if (text != "receivable" && text != "payable") {
                throw AccountingError("Die Art muss receivable oder payable sein.");
            }
            kind = text;
        }
    }
    const std::vector<OpenItem> items = OpenItemsStore(context.repository).list_open_items(kind);
    json::array records;
    std::int64_t receivable_cents = 0;
    std::int64_t payable_cents = 0;
    std::int64_t overdue_cents = 0;
    // Each item counts in exactly one of the first two sums, and may count in overdue_cents on
    // top. A receivable of 10000 that is 3 days overdue and a payable of 4000 not yet due give
    // 10000, 4000 and 10000.
    for (const OpenItem& item : items) {
        (item.kind == "receivable" ? receivable_cents : payable_cents) += item.open_cents;
        // Overdue amounts of both kinds go into one sum. An item with 0 days overdue is not part
        // of it.
        if (item.days_overdue > 0) overdue_cents += item.open_cents;
        records.push_back(item_to_json(item));
    }
    return send_json(json::object{{"items", std::move(records)},
                                  {"receivable_cents", receivable_cents},
                                  {"payable_cents", payable_cents},
                                  {"overdue_cents", overdue_cents}});
}

// {reminder_date: optional ISO date, payment_days: optional 1 to 60 (default 7)}.
ReminderRequest read_reminder_request(const json::object& body, std::string_view user_id) {
    // Only values the client really sent are written over the defaults of this struct, so an
    // omitted date or payment period keeps what ReminderRequest starts with.
    ReminderRequest request;
    request.created_by_user_id = std::string(user_id);
    const std::string date = trim_unicode(read_text(body, "reminder_date"));
    if (!date.empty()) {
        if (!parse_iso_date(date)) {
            throw AccountingError("Das Mahndatum muss ein gültiges ISO-Datum sein.");
        }
        // The trimmed text is stored, not the parsed date; parse_iso_date serves only as a check.
        request.reminder_date = date;
    }
    const std::string days = trim_unicode(read_text(body, "payment_days"));
    if (!days.empty()) {
        int value = 0;
        // For an int a minus sign is accepted, so "-5" parses and is caught by the lower bound.
        // "7.5" stops at the point and fails the test for the end of the text, and "61" fails the
        // upper bound.
        const auto [end, error] = std::from_chars(days.data(), days.data() + days.size(), value);
        if (error != std::errc() || end != days.data() + days.size() || value < 1 ||
            value > MAX_REMINDER_PAYMENT_DAYS) {
            // The 60 is written out in this message, so it has to change together with
            // MAX_REMINDER_PAYMENT_DAYS.
            throw AccountingError("Die Zahlungsfrist muss zwischen 1 und 60 Tagen liegen.");
        }
        request.payment_days = value;
    }
    return request;
}

ApiResponse create_reminder(const RouteContext& context) {
    // The user id comes from the session, not from the body. value() throws when there is no user,
    // which is why the route needs USER access.
    const ReminderRequest request = read_reminder_request(
        context.request.body, context.request.user.value().id);
    return send_json(reminder_to_json(OpenItemsStore(context.repository)
                                          .create_reminder(context.request.path_id, request)),
                     CREATED);
}

ApiResponse list_reminders(const RouteContext& context) {
    json::array records;
    for (const PaymentReminder& reminder :
         OpenItemsStore(context.repository).list_reminders(context.request.path_id)) {
        records.push_back(reminder_to_json(reminder));
    }
    return send_json(json::object{{"reminders", std::move(records)}});
}

ApiResponse reminder_pdf(const RouteContext& context) {
    return send_pdf(OpenItemsStore(context.repository).reminder_pdf(context.request.path_id));
}

}  // namespace

// The id in the path is an invoice id for the two reminders routes, but the reminder's own id for
// the PDF. Only creating a reminder reads a body, so it alone has a limit other than NONE.
void register_open_items_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"GET",  "/api/open-items",                USER, NONE,     {}, {}, list_open_items});
    table.add({"POST", "/api/invoices/<id>/reminders",   USER, STANDARD, {}, {}, create_reminder});
    table.add({"GET",  "/api/invoices/<id>/reminders",   USER, NONE,     {}, {}, list_reminders});
    table.add({"GET",  "/api/payment-reminders/<id>/pdf", USER, NONE,    {}, {}, reminder_pdf});
    // clang-format on
}

}  // namespace kontavia
