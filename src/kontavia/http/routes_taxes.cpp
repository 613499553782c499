// Routes of the tax area ("Steuern"): the verification of the journal's hash chain and the
// master-data change log.
#include <charconv>

#include "kontavia/core/errors.h"
#include "kontavia/http/route_table.h"
#include "kontavia/storage/change_log.h"
#include "kontavia/storage/journal_chain_store.h"

namespace kontavia {
namespace {

namespace json = boost::json;

// Upper limit for the requested page, applied by whole_number. A larger number is refused with the
// same message as a zero or a text.
constexpr std::int64_t MAX_PAGE = 1000000;

// These names are part of the JSON answer, so renaming an enumerator must not change them. The
// switch has no default, which lets a compiler warn when a new kind is not handled.
std::string_view mismatch_kind_name(ChainMismatchKind kind) {
    switch (kind) {
        case ChainMismatchKind::CONTENT:
            return "content";
        case ChainMismatchKind::GAP:
            return "gap";
        case ChainMismatchKind::NOT_CHAINED:
            return "not_chained";
    }
    // Reached only by a value outside the listed kinds; it gives the function a result on every
    // path.
    return "content";
}

json::object to_json(const JournalVerification& result) {
    // Stays null when no mismatch was found, so `first_mismatch` is present in every answer.
    json::value mismatch = nullptr;
    if (result.first_mismatch) {
        const JournalChainMismatch& entry = *result.first_mismatch;
        mismatch = json::object{
            {"kind", mismatch_kind_name(entry.kind)},
            {"sequence_number",
             entry.sequence_number ? json::value(*entry.sequence_number) : json::value()},
            {"expected_sequence_number", entry.expected_sequence_number},
            {"entry_id", entry.entry_id},
            {"entry_date", entry.entry_date},
            {"reference", entry.reference},
            {"description", entry.description},
            {"message", entry.message}};
    }
    // A result that is not intact must carry a first mismatch, because its message is read here
    // without a further test.
    const std::string message = result.intact ? "Das Journal ist vollständig und unverändert (" +
                                                    std::to_string(result.checked_entries) +
                                                    " Buchungen geprüft)."
                                              : result.first_mismatch->message;
    return {{"intact", result.intact},
            {"checked_entries", result.checked_entries},
            {"last_sequence_number", result.last_sequence_number},
            {"last_hash", result.last_hash},
            {"message", message},
            {"first_mismatch", std::move(mismatch)}};
}

// A whole number from 1 to `maximum` in plain digits; else AccountingError with `message`.
std::int64_t whole_number(const std::string& text, std::int64_t maximum,
                          const std::string& message) {
    std::int64_t value = 0;
    // std::from_chars skips no blanks and accepts no plus sign, and it stops at the first
    // character that does not fit. For "12a" it yields 12 with the pointer before the "a", so the
    // end must be compared as well. "-5" parses but fails the lower limit, and "007" passes as 7.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        value < 1 || value > maximum) {
        throw AccountingError(message);
    }
    return value;
}

// Runs the verification anew on each request. A broken chain is a regular answer with `intact`
// false, not an error.
ApiResponse journal_verification(const RouteContext& context) {
    return send_json(to_json(JournalChainStore(context.repository).verify()));
}

ApiResponse change_log(const RouteContext& context) {
    const std::int64_t page = whole_number(context.request.query_value("page").value_or(""),
                                           MAX_PAGE, "Die Seite muss eine ganze Zahl ab 1 sein.");
    // The limit comes from the store, but the message spells out 200 as text, so both must be
    // changed together.
    const std::int64_t page_size = whole_number(
        context.request.query_value("page_size").value_or(""), ChangeLogStore::MAX_PAGE_SIZE,
        "Die Seitengröße muss eine ganze Zahl von 1 bis 200 sein.");
    return send_json(ChangeLogStore(context.repository).list_page(page, page_size));
}

}  // namespace

void register_taxes_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // Without these defaults an absent parameter would reach whole_number as empty text and be
    // refused. A plain call thus asks for page 1 with 50 entries.
    static const std::vector<QueryDefault> PAGE_DEFAULTS = {{"page", "1"}, {"page_size", "50"}};
    // clang-format off
    table.add({"GET", "/api/journal/verification", USER, NONE, {}, {}, journal_verification});
    table.add({"GET", "/api/change-log",           USER, NONE, PAGE_DEFAULTS, {}, change_log});
    // clang-format on
}

}  // namespace kontavia
