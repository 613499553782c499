/*
 * Assigns an account to its place in the annual statements from its code and category alone;
 * unlike the BWA classification, the account name plays no part. classify_closing_account
 * normalises both inputs, matching_rule picks one of the constant rules, and the result copies
 * that rule's texts and adds a sort key. ClosingClassification::append_to then writes the result
 * into a JSON record. The category is decided first and the code only refines it, so the same
 * number can lead to different groups under different categories.
 */
#include "kontavia/reports/closing_structure.h"

#include <optional>

#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {

// Gives each group order a block of 100000 sort keys. Codes from 0 to 99999 stay inside the block
// of their group. Being 64-bit, it also makes the multiplication with the int group order 64-bit.
constexpr std::int64_t SORT_KEY_GROUP_FACTOR = 100000;
// Codes beyond this magnitude are not account numbers of any chart; they count as non-numeric so
// that the sort key stays far inside 64 bits.
constexpr std::int64_t MAX_NUMERIC_CODE = 1'000'000'000'000;

// One possible position in the statements. The members point to string literals, so rules can be
// compile-time constants and be handed out by reference.
struct Rule {
    const char* statement;
    const char* statement_label;
    const char* side;
    const char* side_label;
    const char* group;
    // Ranks the groups through the sort key and is also passed on in the result. Calculations
    // identify fixed assets by the value 10, so changing it affects more than the display order.
    int group_order;
    // Null means that the account's own category text serves as the label, as in OTHER.
    const char* category_label;
};

constexpr Rule balance_rule(const char* side, const char* side_label, const char* group, int order,
                            const char* category_label) {
    return {"balance_sheet", "Bilanz", side, side_label, group, order, category_label};
}

constexpr Rule FIXED_ASSETS =
    balance_rule("assets", "Aktiva", "A. Anlagevermögen", 10, "Aktivkonto");
constexpr Rule INVENTORIES =
    balance_rule("assets", "Aktiva", "B. Umlaufvermögen · I. Vorräte", 21, "Aktivkonto");
constexpr Rule RECEIVABLES = balance_rule(
    "assets", "Aktiva", "B. Umlaufvermögen · II. Forderungen und sonstige Vermögensgegenstände", 22,
    "Aktivkonto");
constexpr Rule CASH = balance_rule(
    "assets", "Aktiva", "B. Umlaufvermögen · IV. Kassenbestand und Guthaben bei Kreditinstituten",
    24, "Aktivkonto");
constexpr Rule TRADE_PAYABLES =
    balance_rule("liabilities", "Passiva", "C. Verbindlichkeiten · aus Lieferungen und Leistungen",
                 31, "Passivkonto");
constexpr Rule OTHER_LIABILITIES = balance_rule(
    "liabilities", "Passiva", "C. Verbindlichkeiten · sonstige Verbindlichkeiten und Steuern", 32,
    "Passivkonto");
constexpr Rule BANK_LIABILITIES = balance_rule(
    "liabilities", "Passiva", "C. Verbindlichkeiten · gegenüber Kreditinstituten", 30,
    "Passivkonto");
// Has the same order as BANK_LIABILITIES, so within these two groups the sort key ranks accounts
// by code alone.
constexpr Rule LIABILITIES =
    balance_rule("liabilities", "Passiva", "C. Verbindlichkeiten", 30, "Passivkonto");
// Order 29 places equity ahead of the liability groups, which start at 30.
constexpr Rule EQUITY =
    balance_rule("liabilities", "Passiva", "A. Eigenkapital", 29, "Eigenkapitalkonto");
constexpr Rule REVENUE = {
    "profit_loss", "Gewinn- und Verlustrechnung", "revenue", "Erträge", "1. Umsatzerlöse", 40,
    "Ertragskonto"};
constexpr Rule MATERIAL_EXPENSE = {"profit_loss",  "Gewinn- und Verlustrechnung", "expense",
                                   "Aufwendungen", "5. Materialaufwand",          55,
                                   "Aufwandskonto"};
constexpr Rule PERSONNEL_EXPENSE = {"profit_loss",  "Gewinn- und Verlustrechnung", "expense",
                                    "Aufwendungen", "6. Personalaufwand",          56,
                                    "Aufwandskonto"};
constexpr Rule DEPRECIATION_EXPENSE = {"profit_loss",  "Gewinn- und Verlustrechnung", "expense",
                                       "Aufwendungen", "7. Abschreibungen",           57,
                                       "Aufwandskonto"};
constexpr Rule INTEREST_EXPENSE = {"profit_loss",  "Gewinn- und Verlustrechnung",
                                   "expense",      "Aufwendungen",
                                   "13. Zinsen und ähnliche Aufwendungen", 63,
                                   "Aufwandskonto"};
constexpr Rule OTHER_EXPENSE = {"profit_loss",  "Gewinn- und Verlustrechnung",           "expense",
                                "Aufwendungen", "8. Sonstige betriebliche Aufwendungen", 58,
                                "Aufwandskonto"};
// Takes accounts whose category is none of the five known ones. Order 90 sorts them behind the
// other groups.
constexpr Rule OTHER = {"other",          "Weitere Abschlusskonten", "other",
                        "Weitere Konten", "Weitere Abschlusskonten", 90,
                        nullptr};

// The code as a whole decimal number (optional sign, ASCII digits), nullopt when it is none.
std::optional<std::int64_t> numeric_code(const std::string& code) {
    std::size_t position = 0;
    bool negative = false;
    if (position < code.size() && (code[position] == '+' || code[position] == '-')) {
        negative = code[position] == '-';
        ++position;
    }
    // Covers the empty code as well as a sign with nothing after it.
    if (position == code.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; position < code.size(); ++position) {
        const char c = code[position];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Testing after each digit stops the loop long before the multiplication could overflow.
        // Leading zeros add nothing to the value, so "0630" is read as 630 and matches the ranges
        // below.
        if (value > MAX_NUMERIC_CODE) return std::nullopt;
    }
    return negative ? -value : value;
}

// Upper bounds are exclusive, and the code ranges within a category do not overlap. Each category
// ends in a general rule, so an unlisted code still gets a group. The returned reference is to a
// constant that outlives the call.
const Rule& matching_rule(const std::string& category, std::int64_t n) {
    if (category == "ASSET") {
        // Takes everything below 1000, negative codes included.
        if (n < 1000) return FIXED_ASSETS;
        if (n >= 3000 && n < 4000) return INVENTORIES;
        if (n >= 1300 && n < 1600) return RECEIVABLES;
        // The remainder of the assets, not a range of its own: 1000 and 1200 end here, but so does
        // 1700.
        return CASH;
    }
    if (category == "LIABILITY") {
        // SKR03 0630-0699 and the loan account 0960: liabilities to banks.
        if ((n >= 630 && n < 700) || n == 960) return BANK_LIABILITIES;
        if (n >= 1600 && n < 1700) return TRADE_PAYABLES;
        if (n >= 1700 && n < 1800) return OTHER_LIABILITIES;
        // Codes outside the ranges above, such as 1800, keep the general group.
        return LIABILITIES;
    }
    if (category == "EQUITY") return EQUITY;
    if (category == "REVENUE") return REVENUE;
    if (category == "EXPENSE") {
        // SKR03: class 3 holds the purchases of goods and services (the § 13b purchases and
        // the discounts received among them), 4100-4199 the wages and social charges,
        // 4820-4869 the depreciation, 2100-2149 the interest expense.
        if ((n >= 3000 && n < 4000) || (n >= 5000 && n < 6000)) return MATERIAL_EXPENSE;
        // The end is exclusive: 4199 is personnel expense, 4200 already falls to OTHER_EXPENSE.
        if (n >= 4100 && n < 4200) return PERSONNEL_EXPENSE;
        if (n >= 4820 && n < 4870) return DEPRECIATION_EXPENSE;
        if (n >= 2100 && n < 2150) return INTEREST_EXPENSE;
        return OTHER_EXPENSE;
    }
    return OTHER;
}

}  // namespace

// Adds its members to a record the caller may have filled already. Members with the same names are
// overwritten, others stay as they are.
void ClosingClassification::append_to(boost::json::object& record) const {
    record["closing_statement"] = closing_statement;
    record["closing_statement_label"] = closing_statement_label;
    record["closing_side"] = closing_side;
    record["closing_side_label"] = closing_side_label;
    record["closing_group"] = closing_group;
    record["closing_group_order"] = closing_group_order;
    record["closing_category_label"] = closing_category_label;
    record["closing_sort_key"] = closing_sort_key;
}

ClosingClassification classify_closing_account(std::string_view code, std::string_view category) {
    // A code that is not a number gets the fixed substitute value, which then takes part in both
    // the rule choice and the sort key like a real code.
    const std::int64_t n = numeric_code(trim_unicode(code)).value_or(NON_NUMERIC_ACCOUNT_CODE);
    // Trimming and upper case let " asset " match "ASSET"; matching_rule itself compares exactly.
    const std::string normalized_category = to_upper_unicode(trim_unicode(category));
    const Rule& rule = matching_rule(normalized_category, n);

    ClosingClassification result;
    result.closing_statement = rule.statement;
    result.closing_statement_label = rule.statement_label;
    result.closing_side = rule.side;
    result.closing_side_label = rule.side_label;
    result.closing_group = rule.group;
    result.closing_group_order = rule.group_order;
    if (rule.category_label != nullptr) {
        result.closing_category_label = rule.category_label;
    } else {
        // Shows the normalised text, so an unknown category "foo" is labelled "FOO".
        result.closing_category_label =
            normalized_category.empty() ? "Ohne Kategorie" : normalized_category;
    }
    // Sorting by this number orders accounts by group first and by code within the group. Code
    // "4130" with category "EXPENSE" has group order 56 and gives 56 × 100000 + 4130 = 5604130.
    result.closing_sort_key = rule.group_order * SORT_KEY_GROUP_FACTOR + n;
    return result;
}

}  // namespace kontavia
