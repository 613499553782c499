// The preliminary position of an account in the annual financial statements (balance sheet or
// profit and loss, side, group, sort order), derived from its code and category alone. The trial
// balance and the annual closing attach it to their account rows and sort by closing_sort_key.
// Pure and thread-safe; never fails.
//
//   classify_closing_account("1000", "ASSET").closing_group_order;   // 24 (cash)
//   classify_closing_account("0400", "ASSET").closing_sort_key;      // 1000400
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <string>
#include <string_view>

namespace kontavia {

// The numeric value used for codes that are not whole decimal numbers.
inline constexpr std::int64_t NON_NUMERIC_ACCOUNT_CODE = 99999;

struct ClosingClassification {
    std::string closing_statement;
    std::string closing_statement_label;
    std::string closing_side;
    std::string closing_side_label;
    std::string closing_group;
    int closing_group_order = 0;
    std::string closing_category_label;
    // closing_group_order × 100000 + the numeric code.
    std::int64_t closing_sort_key = 0;

    // Appends the eight members, in this order, to `record`.
    void append_to(boost::json::object& record) const;
};

// Classifies an account: the code is trimmed and read as a whole decimal number (99999 when it
// is none), the category trimmed and upper-cased, and the first matching rule decides.
[[nodiscard]] ClosingClassification classify_closing_account(std::string_view code,
                                                             std::string_view category);

}  // namespace kontavia
