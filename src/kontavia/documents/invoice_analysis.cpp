/*
 * Finds booking suggestions by searching for labels and taking the value behind them.
 * analyze_invoice_text squeezes blanks, converts the result once to UTF-16 and runs shared
 * patterns over it; number, date and rate come from the first match, amounts from the last usable
 * one. Gaps are then filled where possible, net from gross and rate, or rate from tax and net, so
 * these steps must follow the searches. A value that is not found or does not convert stays an
 * empty optional.
 */
#include "kontavia/documents/invoice_analysis.h"

#include <memory>

#include "kontavia/core/dates.h"
#include "kontavia/core/decimal.h"
#include "kontavia/core/icu_text.h"
#include "kontavia/core/money.h"
#include "kontavia/core/unicode.h"

namespace kontavia {
namespace {

// Label, optional punctuation, then the value in group 1. ICU syntax; "[:" would open a property
// set in ICU, so ":" never stands first inside brackets.
constexpr std::string_view INVOICE_NUMBER_PATTERN =
    R"((?:Rechnungsnummer|Rechnungsnr\.?|Rechnungs-Nr\.?|Belegnummer|Invoice\s*(?:No\.?|Number)))"
    R"(\s*[#:\-]?\s*([A-Z0-9][A-Z0-9._/\-]{2,}))";
// Takes day-first and year-first dates and also impossible ones such as 99.99.2024; convert_date
// does the real checking.
constexpr std::string_view INVOICE_DATE_PATTERN =
    R"((?:Rechnungsdatum|Belegdatum|Invoice\s*Date|Datum)\s*[\-:]?\s*)"
    R"(([0-9]{1,4}[./\-][0-9]{1,2}[./\-][0-9]{2,4}))";
constexpr std::string_view TAX_RATE_PATTERN = R"((19|7)\s*%)";
// Both amount forms; the German one (decimal comma) is tried first at every place.
constexpr std::string_view AMOUNT_SUFFIX =
    R"()\s*[\-:]?\s*(?:EUR|€)?\s*([0-9][0-9.\s]*,[0-9]{2}|[0-9][0-9,\s]*\.[0-9]{2}))";
// The label lists open a non-capturing group that AMOUNT_SUFFIX closes with its first character,
// so they form a valid pattern just in combination, through amount_pattern. A capturing group
// among the labels would move the amount out of group 1, which all_values reads.
constexpr std::string_view NET_LABELS = "(?:Nettobetrag|Netto|Nettosumme|Subtotal";
constexpr std::string_view GROSS_LABELS =
    "(?:Gesamtbetrag|Rechnungsbetrag|Bruttobetrag|Brutto|Bruttosumme|Zahlbetrag|Total";
constexpr std::string_view TAX_LABELS = R"((?:Umsatzsteuer|Mehrwertsteuer|MwSt|MwSt\.|USt|USt\.)";

constexpr int REDUCED_RATE = 7;
constexpr int STANDARD_RATE = 19;
constexpr int PERCENT = 100;
constexpr int TWO_DIGIT_YEAR_BASE = 2000;
constexpr std::size_t TWO_DIGIT_YEAR_LENGTH = 2;
constexpr std::size_t FOUR_DIGIT_YEAR_LENGTH = 4;
constexpr int MIN_YEAR = 1;
constexpr int MAX_YEAR = 9999;

std::unique_ptr<icu::RegexPattern> compile(std::string_view pattern) {
    return compile_icu_pattern(pattern, UREGEX_CASE_INSENSITIVE);
}

std::string amount_pattern(std::string_view labels) {
    return std::string(labels) + std::string(AMOUNT_SUFFIX);
}

struct Patterns {
    std::unique_ptr<icu::RegexPattern> invoice_number = compile(INVOICE_NUMBER_PATTERN);
    std::unique_ptr<icu::RegexPattern> invoice_date = compile(INVOICE_DATE_PATTERN);
    std::unique_ptr<icu::RegexPattern> tax_rate = compile(TAX_RATE_PATTERN);
    std::unique_ptr<icu::RegexPattern> net = compile(amount_pattern(NET_LABELS));
    std::unique_ptr<icu::RegexPattern> gross = compile(amount_pattern(GROSS_LABELS));
    std::unique_ptr<icu::RegexPattern> tax = compile(amount_pattern(TAX_LABELS));
};

// Compiled once; RegexPattern is safe to share between threads, each search has its own matcher.
const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

// Group 1 of every match in text order.
std::vector<std::string> all_values(const icu::RegexPattern& pattern,
                                    const icu::UnicodeString& text, bool first_only) {
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to text without copying it, so text must outlive it.
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    std::vector<std::string> values;
    // To the callers an ICU failure looks like no match; one during the loop keeps the values
    // gathered so far.
    if (U_FAILURE(status) || !matcher) return values;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const icu::UnicodeString group = matcher->group(1, status);
        if (U_FAILURE(status)) break;
        values.push_back(from_icu(group));
        if (first_only) break;
    }
    return values;
}

std::optional<std::string> first_value(const icu::RegexPattern& pattern,
                                       const icu::UnicodeString& text) {
    std::vector<std::string> values = all_values(pattern, text, true);
    if (values.empty()) return std::nullopt;
    return std::move(values.front());
}

// Runs of blanks and tabs become one blank; line breaks stay.
std::string compact_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_run = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            if (!in_run) out.push_back(' ');
            in_run = true;
        } else {
            out.push_back(c);
            in_run = false;
        }
    }
    return out;
}

// The number pattern allows dots inside the token and so also takes the full stop of a sentence:
// "RE-2024." becomes "RE-2024". A token of blanks and dots alone gives an empty string.
std::string strip_blanks_and_dots(std::string_view token) {
    const auto keep = token.find_first_not_of(" .");
    if (keep == std::string_view::npos) return std::string();
    const auto last = token.find_last_not_of(" .");
    return std::string(token.substr(keep, last - keep + 1));
}

// Empty parts are kept, so n separators give n + 1 parts; "1..2" has three. The views point into
// the caller's text and are valid as long as it is.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto next = text.find(separator, start);
        parts.push_back(text.substr(start, next == std::string_view::npos ? next : next - start));
        if (next == std::string_view::npos) return parts;
        start = next + 1;
    }
}

std::optional<int> small_number(std::string_view digits) {
    // Four digits at most keep value below 10000, so the int cannot overflow.
    if (digits.empty() || digits.size() > FOUR_DIGIT_YEAR_LENGTH) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "03.02.24" -> "2024-02-03", "2024-02-03" stays; day-month-year unless the first part has four
// digits. Mixed separators never convert.
std::optional<std::string> convert_date(std::string_view text) {
    std::vector<std::string_view> parts;
    // The first separator that yields three parts wins. "03.02-24" gives two, one and two parts
    // for the three separators and is rejected below.
    for (const char separator : {'.', '/', '-'}) {
        parts = split(text, separator);
        if (parts.size() == 3) break;
    }
    if (parts.size() != 3) return std::nullopt;
    const bool year_first = parts[0].size() == FOUR_DIGIT_YEAR_LENGTH;
    const std::string_view year_text = year_first ? parts[0] : parts[2];
    const auto year = small_number(year_text);
    const auto month = small_number(parts[1]);
    const auto day = small_number(year_first ? parts[2] : parts[0]);
    if (!year || !month || !day) return std::nullopt;
    const int full_year =
        year_text.size() == TWO_DIGIT_YEAR_LENGTH ? *year + TWO_DIGIT_YEAR_BASE : *year;
    // Short-circuit evaluation makes sure that days_in_month sees a year and month already in
    // range. 29.02.2023 fails on the day and gives no date.
    if (full_year < MIN_YEAR || full_year > MAX_YEAR || *month < 1 || *month > 12 || *day < 1 ||
        *day > days_in_month(full_year, *month)) {
        return std::nullopt;
    }
    return format_iso_date(CalendarDate{full_year, *month, *day});
}

// The amount of a matched amount text in cents; nullopt when it is not a positive amount or too
// large to hold.
std::optional<std::int64_t> amount_cents(std::string_view matched) {
    const auto value = parse_grouped_amount(matched);
    // Zero and negative amounts count as not found, which also keeps the later division by the net
    // amount away from zero.
    if (!value || !value->is_finite() || value->sign() <= 0) return std::nullopt;
    const auto cents = value->to_scaled_integer(CENT_PLACES);
    if (!cents || *cents <= 0) return std::nullopt;
    return cents;
}

// The last positive amount of one label group.
std::optional<std::int64_t> last_amount(const icu::RegexPattern& pattern,
                                        const icu::UnicodeString& text) {
    std::optional<std::int64_t> last;
    for (const std::string& matched : all_values(pattern, text, false)) {
        // An amount that fails amount_cents leaves the earlier one standing: matches 100,00,
        // 300,00 and 0,00 give 30000.
        if (const auto cents = amount_cents(matched)) last = cents;
    }
    return last;
}

bool is_suggested_rate(std::int64_t rate) { return rate == REDUCED_RATE || rate == STANDARD_RATE; }

}  // namespace

std::optional<PartnerName> matching_partner(std::string_view compact,
                                            const std::vector<PartnerName>& partners) {
    // Text and names are both folded, so "STRASSE" in the text matches a partner called "Straße".
    const std::string folded_text = casefold_full(compact);
    const PartnerName* best = nullptr;
    std::size_t best_length = 0;
    for (const PartnerName& partner : partners) {
        const std::string name = trim_unicode(partner.name);
        const std::size_t length = code_point_count(name);
        // The strict comparison keeps the earlier partner on equal length and saves folding and
        // searching for names that cannot win. With "Muster" (6) and "Muster GmbH" (11) both in
        // the text, the second is chosen in either list order.
        if (length < MIN_PARTNER_NAME_LENGTH || length <= best_length) continue;
        if (folded_text.find(casefold_full(name)) == std::string::npos) continue;
        best = &partner;
        best_length = length;
    }
    if (!best) return std::nullopt;
    return *best;
}

InvoiceSuggestions analyze_invoice_text(std::string_view text,
                                        const std::vector<PartnerName>& partners) {
    const Patterns& compiled = patterns();
    const std::string compact = compact_text(text);
    const icu::UnicodeString subject = to_icu(compact);

    InvoiceSuggestions found;
    if (auto number = first_value(*compiled.invoice_number, subject)) {
        std::string token = strip_blanks_and_dots(*number);
        if (!token.empty()) found.invoice_number = std::move(token);
    }
    if (const auto date = first_value(*compiled.invoice_date, subject)) {
        found.invoice_date = convert_date(*date);
    }
    if (const auto rate = first_value(*compiled.tax_rate, subject)) {
        // Group 1 of the pattern is "19" or "7", so the else case means 7.
        found.tax_rate = *rate == "19" ? STANDARD_RATE : REDUCED_RATE;
    }
    found.net_cents = last_amount(*compiled.net, subject);
    found.gross_cents = last_amount(*compiled.gross, subject);
    const auto tax_cents = last_amount(*compiled.tax, subject);

    // Net is gross * 100 / (100 + rate), rounded: 119000 cents at 19 % give 119000 * 100 / 119 =
    // 100000. A net amount read from the text takes precedence.
    if (!found.net_cents && found.gross_cents && found.tax_rate &&
        is_suggested_rate(*found.tax_rate)) {
        found.net_cents =
            rounded_product_quotient(*found.gross_cents, PERCENT, PERCENT + *found.tax_rate);
    }
    // Without a rate the step above did not run, so net_cents is an amount read from the text
    // here. Tax 19000 on net 100000 gives 19000 * 100 / 100000 = 19; a result such as 16 is
    // dropped.
    if (!found.tax_rate && found.net_cents && tax_cents) {
        const auto rate = rounded_product_quotient(*tax_cents, PERCENT, *found.net_cents);
        if (rate && is_suggested_rate(*rate)) found.tax_rate = static_cast<int>(*rate);
    }
    found.partner = matching_partner(compact, partners);
    return found;
}

std::string cents_to_decimal_text(std::int64_t cents) {
    const bool negative = cents < 0;
    // Magnitude in unsigned arithmetic, so that the smallest int64 value does not overflow.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    const std::uint64_t euros = magnitude / PERCENT;
    const std::uint64_t rest = magnitude % PERCENT;
    std::string text = negative ? "-" : "";
    text += std::to_string(euros);
    text.push_back('.');
    // The two digits are written separately so that small amounts keep their zero: 5 cents give
    // "0.05", not "0.5".
    text.push_back(static_cast<char>('0' + rest / 10));
    text.push_back(static_cast<char>('0' + rest % 10));
    return text;
}

// Amounts go out as text, not as JSON numbers, which keeps both decimal places. The three partner
// members appear together or not at all.
boost::json::object suggestions_to_json(const InvoiceSuggestions& suggestions) {
    boost::json::object json;
    if (suggestions.invoice_number) json["invoice_number"] = *suggestions.invoice_number;
    if (suggestions.invoice_date) json["invoice_date"] = *suggestions.invoice_date;
    if (suggestions.tax_rate) json["tax_rate"] = *suggestions.tax_rate;
    if (suggestions.net_cents) json["net_amount"] = cents_to_decimal_text(*suggestions.net_cents);
    if (suggestions.gross_cents) {
        json["gross_amount"] = cents_to_decimal_text(*suggestions.gross_cents);
    }
    if (suggestions.partner) {
        json["partner_id"] = suggestions.partner->id;
        json["partner_name"] = suggestions.partner->name;
        json["partner_type"] = suggestions.partner->partner_type;
    }
    return json;
}

}  // namespace kontavia
