/*
 * Turns a JSON request into a chart account, or throws an AccountingError for the first field that
 * does not fit. The code is read first because it decides the path: a catalogue code takes its
 * properties from the built-in table, and any other code is built from the body with defaults for
 * what was left out. Later steps rely on earlier ones, such as the category lookup that supplies
 * the permitted first digits.
 */
#include "kontavia/booking/account_request.h"

#include <algorithm>
#include <array>

#include "kontavia/booking/account_catalogue.h"
#include "kontavia/booking/tax.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {

struct CategoryClasses {
    std::string_view category;
    std::string_view label;        // plural, as the message names it
    // A set of single digits, searched character by character; class_names repeats it as prose, so
    // both must be changed together.
    std::string_view classes;      // SKR03 classes (first digits) of the category
    std::string_view class_names;  // the same, for the message
};

constexpr std::array<CategoryClasses, 5> CATEGORY_CLASSES = {{
    {"ASSET", "Aktivkonten", "0137", "0, 1, 3 und 7"},
    {"LIABILITY", "Passivkonten", "01", "0 und 1"},
    {"EQUITY", "Eigenkapitalkonten", "019", "0, 1 und 9"},
    {"REVENUE", "Erlöskonten", "28", "2 und 8"},
    {"EXPENSE", "Aufwandskonten", "2345", "2, 3, 4 und 5"},
}};

constexpr std::array<std::string_view, 4> USAGES = {"INCOMING", "OUTGOING", "BOTH", "SYSTEM"};

// Missing, null and blank text all count as left out. The number 0 does not, so a tax rate of 0 is
// kept as a real restriction.
bool left_out(const boost::json::object& body, std::string_view key) {
    const auto* value = body.if_contains(key);
    return value == nullptr || value->is_null() ||
           (value->is_string() && trim_unicode(value->get_string()).empty());
}

// Reads the first digit without a check, so `code` must not be empty; the four-digit test runs
// before the call. An ASSET account 0490 becomes INCOMING, while 1205 becomes SYSTEM and thus not
// selectable.
std::string default_usage(const std::string& category, const std::string& code) {
    if (category == "EXPENSE") return "INCOMING";
    if (category == "REVENUE") return "OUTGOING";
    if (category == "ASSET" && code.front() == '0') return "INCOMING";
    return "SYSTEM";
}

}  // namespace

boost::json::object ChartAccount::to_json() const {
    boost::json::object record{{"code", code},         {"name", name},
                               {"category", category}, {"selectable", selectable},
                               {"usage", usage},       {"allowed_tax_rate", nullptr}};
    // Tests whether a rate is present, not its value: 0 is written as 0, and without a rate the
    // key stays in the record as null.
    if (allowed_tax_rate) record["allowed_tax_rate"] = *allowed_tax_rate;
    return record;
}

std::optional<ChartAccount> catalogue_chart_account(std::string_view code) {
    const CatalogueAccount* entry = find_catalogue_account(code);
    if (entry == nullptr) return std::nullopt;
    // The values are assigned by position, so this list must follow the field order of
    // ChartAccount; the final true sets from_catalogue.
    return ChartAccount{std::string(entry->code),
                        std::string(entry->name),
                        std::string(entry->category),
                        entry->selectable,
                        std::string(entry->usage),
                        entry->allowed_tax_rate,
                        true};
}

ChartAccount read_account_request(const boost::json::object& body) {
    const std::string code = trim_unicode(read_text(body, "code"));
    if (code.size() != ACCOUNT_CODE_DIGITS ||
        !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw AccountingError("Die Kontonummer muss aus vier Ziffern bestehen.");
    }
    // For a catalogue code only the name can be overridden; a category, usage or tax rate in the
    // body is ignored.
    if (auto account = catalogue_chart_account(code)) {
        const std::string own_name =
            optional_text(body, "name", "Die Kontobezeichnung", MAX_ACCOUNT_NAME_LENGTH);
        if (!own_name.empty()) account->name = own_name;
        return *account;
    }

    ChartAccount account;
    account.code = code;
    account.name = required_text(body, "name", "Die Kontobezeichnung", MAX_ACCOUNT_NAME_LENGTH);
    account.category = to_upper_unicode(trim_unicode(read_text(body, "category")));
    const auto classes =
        std::find_if(CATEGORY_CLASSES.begin(), CATEGORY_CLASSES.end(),
                     [&](const CategoryClasses& c) { return c.category == account.category; });
    if (classes == CATEGORY_CLASSES.end()) {
        throw AccountingError(
            "Die Kategorie muss ASSET, LIABILITY, EQUITY, REVENUE oder EXPENSE sein.");
    }
    // Code 4999 with REVENUE fails, as '4' is not in "28". Class 2 is open to both REVENUE and
    // EXPENSE.
    if (classes->classes.find(code.front()) == std::string_view::npos) {
        throw AccountingError("Die Kontonummer " + code + " passt nicht zur Kategorie " +
                              std::string(classes->label) + ": im SKR03 liegen " +
                              std::string(classes->label) + " in den Kontenklassen " +
                              std::string(classes->class_names) + ".");
    }
    if (left_out(body, "usage")) {
        account.usage = default_usage(account.category, code);
    } else {
        account.usage = to_upper_unicode(trim_unicode(read_text(body, "usage")));
        if (std::find(USAGES.begin(), USAGES.end(), account.usage) == USAGES.end()) {
            throw AccountingError("Die Verwendung muss INCOMING, OUTGOING, BOTH oder SYSTEM sein.");
        }
    }
    // Derived rather than read from the body, so usage and selectable cannot contradict each
    // other.
    account.selectable = account.usage != "SYSTEM";
    // at() throws for a missing key, which left_out has already ruled out here.
    if (!left_out(body, "allowed_tax_rate")) {
        account.allowed_tax_rate = parse_tax_rate(body.at("allowed_tax_rate"));
    }
    return account;
}

}  // namespace kontavia
