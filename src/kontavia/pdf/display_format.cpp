/*
 * Builds display texts with integer arithmetic and plain string work, so neither a locale nor
 * floating-point rounding can change an amount.
 */
#include "kontavia/pdf/display_format.h"

#include <algorithm>

#include "kontavia/core/unicode.h"

namespace kontavia::pdf {
namespace {

constexpr std::uint64_t CENTS_PER_EURO = 100;
constexpr std::uint64_t DECIMAL_BASE = 10;
constexpr int DIGITS_PER_GROUP = 3;

}  // namespace

// The digits are produced from the last to the first and then reversed: -123456 gives 1234 euros
// and a rest of 56, `reversed` becomes "432.1", and the result is "-1.234,56" plus the suffix.
std::string format_money(std::int64_t cents, const MoneyFormat& format) {
    const bool negative = cents < 0;
    // The magnitude as unsigned, so that the smallest int64 has one too.
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(cents) + 1 : static_cast<std::uint64_t>(cents);
    std::uint64_t euros = magnitude / CENTS_PER_EURO;
    const std::uint64_t rest = magnitude % CENTS_PER_EURO;

    std::string reversed;  // the euro digits from the last, with group separators
    int digits = 0;
    // The body runs at least once, so amounts below one euro still get a digit: 5 cents print as
    // "0,05".
    do {
        // The separator is added only when a further digit follows, so 123 euros get no leading
        // ".".
        if (format.group_thousands && digits > 0 && digits % DIGITS_PER_GROUP == 0) {
            reversed.push_back('.');
        }
        reversed.push_back(static_cast<char>('0' + euros % DECIMAL_BASE));
        euros /= DECIMAL_BASE;
        ++digits;
    } while (euros > 0);

    std::string text;
    // The sign comes from the cents, so -50 prints as "-0,50" although its euro part is 0.
    if (negative) text.push_back('-');
    text.append(reversed.rbegin(), reversed.rend());
    text.push_back(',');
    text.push_back(static_cast<char>('0' + rest / DECIMAL_BASE));
    text.push_back(static_cast<char>('0' + rest % DECIMAL_BASE));
    text.append(format.suffix);
    return text;
}

std::string format_quantity(std::string_view quantity) {
    std::string text(quantity);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string contact_name(std::string_view first_name, std::string_view last_name) {
    // Trimming comes before the tests, so a name of blanks counts as empty; two empty names give
    // an empty text.
    const std::string first = trim_unicode(first_name);
    const std::string last = trim_unicode(last_name);
    if (first.empty()) return last;
    if (last.empty()) return first;
    return first + " " + last;
}

std::string join_non_empty(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        // Tests the text built so far, not the position, so leading empty parts add no separator
        // either.
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

}  // namespace kontavia::pdf
