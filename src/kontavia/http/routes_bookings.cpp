// Routes of the free bookings: booking, the paged list, the reversal (Storno) and the opening
// balances; and of the chart of accounts: adding an account and the SKR03 catalogue.
#include <charconv>

#include "kontavia/booking/account_request.h"
#include "kontavia/booking/free_booking.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/http/booking_json.h"
#include "kontavia/http/route_table.h"
#include "kontavia/reports/annual_closing_request.h"
#include "kontavia/storage/bookings_store.h"
#include "kontavia/storage/chart_of_accounts.h"
#include "kontavia/storage/depreciation_bookings_store.h"

namespace kontavia {
namespace {

namespace json = boost::json;

// Turns HTTP requests on bookings, opening balances, accounts and depreciation into store calls
// and JSON answers. A writing handler first has the body read into a typed request, then hands it
// to a store built on the request's repository, and answers 201; the listing handlers read at most
// query values. The acting user is taken from the session and not looked up in the body here.
// Bookings and opening balances share one line converter, which also sums debit and credit, and
// depreciation answers reuse the booking converter. The handlers become reachable through the
// registration function at the end.
constexpr int CREATED = 201;

// `value()` throws when the request carries no user, so call this only from handlers whose route
// is registered with USER access, as its present callers are.
std::string session_user_id(const RouteContext& context) {
    return context.request.user.value().id;
}

// An absent text becomes JSON null, so the key stays in the record; an empty but present text
// stays an empty string.
json::value optional_value(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    return json::value(*text);
}

// Adds to both totals instead of setting them, so the caller must start them at zero. Lines of
// 11900 debit, 10000 credit and 1900 credit give 11900 for each total; an empty vector gives an
// empty array and leaves the totals as they were.
json::array lines_to_json(const std::vector<BookedLine>& lines, std::int64_t& debit_total,
                          std::int64_t& credit_total) {
    json::array records;
    for (const BookedLine& booked : lines) {
        records.push_back(json::object{{"account_code", booked.line.account_code},
                                       {"account_name", booked.account_name},
                                       {"debit_cents", booked.line.debit_cents},
                                       {"credit_cents", booked.line.credit_cents},
                                       {"description", booked.line.description}});
        debit_total += booked.line.debit_cents;
        credit_total += booked.line.credit_cents;
    }
    return records;
}

}  // namespace

// Sits between the two unnamed namespaces on purpose: it needs external linkage to be callable
// from other source files, while the helpers around it stay private to this one.
json::object booking_to_json(const BookingRecord& record) {
    std::int64_t debit_total = 0;
    std::int64_t credit_total = 0;
    // Must run before the object is built, because this call also fills the two totals that the
    // object reads.
    json::array lines = lines_to_json(record.lines, debit_total, credit_total);
    return {{"id", record.id},
            {"booking_number", record.booking_number},
            {"booking_kind", record.booking_kind},
            {"journal_entry_id", record.journal_entry_id},
            {"booking_date", record.booking_date},
            {"debit_account_code", record.debit_account_code},
            {"credit_account_code", record.credit_account_code},
            {"amount_cents", record.amount_cents},
            {"tax_rate", record.tax_rate},
            {"tax_cents", record.tax_cents},
            {"description", record.description},
            {"reference", record.reference},
            {"document_id", optional_value(record.document_id)},
            {"reverses_booking_id", optional_value(record.reverses_booking_id)},
            {"reversed_by_booking_id", optional_value(record.reversed_by_booking_id)},
            {"created_by_user_id", optional_value(record.created_by_user_id)},
            {"created_at", record.created_at},
            {"lines", std::move(lines)},
            {"debit_total_cents", debit_total},
            {"credit_total_cents", credit_total}};
}

namespace {

// A whole number query value within [1, max]; `fallback` when absent.
int page_value(const RouteContext& context, std::string_view name, int fallback, int max,
               std::string_view message) {
    const auto text = context.request.query_value(name);
    // The fallback is returned as it is, without the range check below.
    if (!text) return fallback;
    int value = 0;
    // `from_chars` skips no blanks, takes no plus sign and stops at the first character that isn't
    // a digit. Comparing `end` with the end of the text therefore rejects "12a", which would
    // otherwise pass as 12. An empty text or a number too big for int sets `error`, while "-3"
    // parses and then fails the lower bound.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < 1 || value > max) {
        throw AccountingError(std::string(message));
    }
    return value;
}

// The body is read before the store is asked for anything, so an exception from the reader leaves
// the bookings untouched.
ApiResponse post_booking(const RouteContext& context) {
    const FreeBookingRequest request =
        read_free_booking_request(context.request.body, session_user_id(context));
    return send_json(booking_to_json(BookingsStore(context.repository).post_booking(request)),
                     CREATED);
}

ApiResponse list_bookings(const RouteContext& context) {
    // Keeps page arithmetic within a 32-bit int: 1000000 pages of 500 bookings, the limit named in
    // the message below, make 500000000.
    constexpr int MAX_PAGE = 1000000;
    const int page = page_value(context, "page", 1, MAX_PAGE, "Die Seitenzahl ist ungültig.");
    const int page_size =
        page_value(context, "page_size", DEFAULT_BOOKING_PAGE_SIZE, MAX_BOOKING_PAGE_SIZE,
                   "Die Seitengröße muss zwischen 1 und 500 liegen.");
    const BookingPage result = BookingsStore(context.repository).list_bookings(page, page_size);
    json::array bookings;
    for (const BookingRecord& record : result.bookings) bookings.push_back(booking_to_json(record));
    // Page and size are reported from the store's result, not from the parsed query values.
    return send_json(json::object{{"bookings", std::move(bookings)},
                                  {"page", result.page},
                                  {"page_size", result.page_size},
                                  {"total_count", result.total_count}});
}

// The path id names the booking to reverse; the body supplies the rest of the request. The answer
// has the same shape as that of a new booking.
ApiResponse reverse_booking(const RouteContext& context) {
    const ReversalRequest request =
        read_reversal_request(context.request.body, session_user_id(context));
    return send_json(
        booking_to_json(
            BookingsStore(context.repository).reverse_booking(context.request.path_id, request)),
        CREATED);
}

ApiResponse post_opening_balances(const RouteContext& context) {
    const OpeningBalanceRequest request =
        read_opening_balance_request(context.request.body, session_user_id(context));
    const OpeningBalanceEntry entry =
        BookingsStore(context.repository).post_opening_balances(request);
    std::int64_t debit_total = 0;
    std::int64_t credit_total = 0;
    json::array lines = lines_to_json(entry.lines, debit_total, credit_total);
    // Built by hand because an opening balance entry is not a `BookingRecord`. Here "id" is the
    // journal entry's id, whereas a booking has its own id and lists "journal_entry_id"
    // separately.
    return send_json(json::object{{"id", entry.journal_entry_id},
                                  {"entry_kind", "opening_balance"},
                                  {"entry_date", entry.entry_date},
                                  {"reference", entry.reference},
                                  {"description", entry.description},
                                  {"created_at", entry.created_at},
                                  {"lines", std::move(lines)},
                                  {"debit_total_cents", debit_total},
                                  {"credit_total_cents", credit_total}},
                     CREATED);
}

// Unlike the booking readers, the account reader gets no user id; it goes to the store as a
// separate argument.
ApiResponse add_account(const RouteContext& context) {
    const ChartAccount account = read_account_request(context.request.body);
    return send_json(
        AccountsStore(context.repository).add_account(account, session_user_id(context)), CREATED);
}

ApiResponse account_catalogue(const RouteContext& context) {
    return send_json(AccountsStore(context.repository).catalogue());
}

// Used for open and for booked proposals alike, so a key added here appears in both answers.
json::object proposal_to_json(const DepreciationProposal& proposal) {
    return {{"proposal_id", proposal.proposal_id},
            {"source", proposal.source},
            {"source_id", proposal.source_id},
            {"debit_account_code", proposal.debit_account_code},
            {"credit_account_code", proposal.credit_account_code},
            {"amount_cents", proposal.amount_cents},
            {"description", proposal.description}};
}

json::array proposals_to_json(const std::vector<DepreciationProposal>& proposals) {
    json::array records;
    for (const DepreciationProposal& proposal : proposals) {
        records.push_back(proposal_to_json(proposal));
    }
    return records;
}

// The year of the query; the dispatcher puts in the current year when it is absent or empty.
ApiResponse list_depreciation_proposals(const RouteContext& context) {
    // The empty fallback matters only if no default year was filled in; that default is requested
    // by the route's entry in the table below.
    const std::int64_t year = read_fiscal_year(context.request.query_value("year").value_or(""));
    return send_json(json::object{
        {"year", year},
        {"proposals",
         proposals_to_json(DepreciationBookingsStore(context.repository).proposals(year))}});
}

ApiResponse book_depreciation(const RouteContext& context) {
    const DepreciationBookingRequest request =
        read_depreciation_booking_request(context.request.body, session_user_id(context));
    DepreciationBookingsStore store(context.repository);
    json::array bookings;
    // The range expression is evaluated once, so `book` runs a single time, before the first pass
    // of the loop.
    for (const BookedDepreciation& booked : store.book(request)) {
        json::object record = proposal_to_json(booked.proposal);
        // Extends the proposal's record with the booking made from it, so a client can match the
        // two without comparing accounts or amounts.
        record["booking"] = booking_to_json(booked.booking);
        bookings.push_back(std::move(record));
    }
    // The proposals are read again after booking, so the list reflects the state the booking left
    // behind and the client needs no second request.
    return send_json(json::object{{"year", request.year},
                                  {"bookings", std::move(bookings)},
                                  {"proposals", proposals_to_json(store.proposals(request.year))}},
                     CREATED);
}

}  // namespace

// The `using enum` lines let the rows name access and body limit without a prefix. Routes whose
// handler reads a body carry STANDARD, the GET routes carry NONE. An `<id>` in a path is what the
// handler reads as `path_id`.
void register_bookings_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"GET",  "/api/account-catalogue",      USER, NONE, {}, {}, account_catalogue});
    table.add({"POST", "/api/accounts",               USER, STANDARD, {}, {}, add_account});
    table.add({"GET",  "/api/bookings",               USER, NONE, {}, {}, list_bookings});
    table.add({"POST", "/api/bookings",               USER, STANDARD, {}, {}, post_booking});
    table.add({"POST", "/api/bookings/<id>/reversal", USER, STANDARD, {}, {}, reverse_booking});
    table.add({"POST", "/api/opening-balances",       USER, STANDARD, {}, {}, post_opening_balances});
    // The year default belongs to this GET only; the POST on the same path takes its year from the
    // body.
    table.add({"GET",  "/api/depreciation-bookings",  USER, NONE, {YEAR_DEFAULTS_TO_CURRENT}, {},
               list_depreciation_proposals});
    table.add({"POST", "/api/depreciation-bookings",  USER, STANDARD, {}, {}, book_depreciation});
    // clang-format on
}

}  // namespace kontavia
