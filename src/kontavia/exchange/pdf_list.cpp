// The PDF list reader: finds invoice lines in the text extracted from a PDF invoice list.
#include <memory>
#include <optional>

#include "kontavia/core/errors.h"
#include "kontavia/core/icu_text.h"
#include "kontavia/core/unicode.h"
#include "kontavia/exchange/import_file.h"

namespace kontavia::exchange {
namespace {

// Whole-word dates: YYYY-M-D, or D.M.Y with ".", "/" or "-" and a year of two to four digits.
constexpr std::string_view DATE_PATTERN =
    R"(\b(?:[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}|[0-9]{1,2}[./\-][0-9]{1,2}[./\-][0-9]{2,4})\b)";
// German (1.234,56) or English (1234.56) amounts, not touching further digits.
constexpr std::string_view AMOUNT_PATTERN =
    R"((?<![0-9])(?:[0-9]{1,3}(?:\.[0-9]{3})*,[0-9]{2}|[0-9]+\.[0-9]{2})(?![0-9]))";
// Invoice numbers by their usual prefixes (ordinary words such as "Rechnung" match too).
constexpr std::string_view NUMBER_PATTERN = R"(\b(?:AR|ER|RE|RG|INV)[A-Za-z0-9_/.\-]{2,}\b)";
// The year of a date such as 2024-01-05 fits this pattern too, which is why pdf_line_row() removes
// the date before it looks for the account.
constexpr std::string_view ACCOUNT_PATTERN = R"(\b[0-9]{4}\b)";
// Words and rate expressions that are no part of a partner name.
constexpr std::string_view NOISE_PATTERN =
    R"(\b(?:Eingangsrechnung|Ausgangsrechnung|Eingang|Ausgang|EUR|Brutto|Netto)\b)"
    R"(|\b(?:19|7|0)\s*%)";
constexpr std::string_view BLANK_RUN_PATTERN = R"(\s{2,})";

// Owns the compiled patterns. Number and noise ignore case, so "re1001" counts as an invoice
// number and "netto" as noise.
struct Patterns {
    std::unique_ptr<icu::RegexPattern> date = compile_icu_pattern(DATE_PATTERN);
    std::unique_ptr<icu::RegexPattern> amount = compile_icu_pattern(AMOUNT_PATTERN);
    std::unique_ptr<icu::RegexPattern> number =
        compile_icu_pattern(NUMBER_PATTERN, UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> account = compile_icu_pattern(ACCOUNT_PATTERN);
    std::unique_ptr<icu::RegexPattern> noise =
        compile_icu_pattern(NOISE_PATTERN, UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> blank_run = compile_icu_pattern(BLANK_RUN_PATTERN);
};

// Compiled once and shared read-only; every search makes its own matcher.
const Patterns& patterns() {
    // The language guards this initialisation: concurrent first callers wait for one construction,
    // and if it throws, the next call tries again.
    static const Patterns compiled;
    return compiled;
}

// Collects the matches from left to right. An ICU error does not throw; it ends the search with
// what was found so far. The matcher refers to `text` without copying it, so the string has to
// live until the search is over.
std::vector<std::string> all_matches(const icu::RegexPattern& pattern,
                                     const icu::UnicodeString& text, bool first_only = false) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    std::vector<std::string> found;
    if (U_FAILURE(status) || !matcher) return found;
    while (matcher->find(status) && U_SUCCESS(status)) {
        found.push_back(from_icu(matcher->group(status)));
        if (first_only) break;
    }
    return found;
}

std::optional<std::string> first_match(const icu::RegexPattern& pattern,
                                       const icu::UnicodeString& text) {
    std::vector<std::string> found = all_matches(pattern, text, true);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::string replace_all(const icu::RegexPattern& pattern, const std::string& text,
                        std::string_view replacement) {
    UErrorCode status = U_ZERO_ERROR;
    // Kept in a named variable because the matcher refers to it until replaceAll() is done; a
    // temporary would be gone by then.
    const icu::UnicodeString subject = to_icu(text);
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(subject, status));
    if (U_FAILURE(status) || !matcher) return text;
    // ICU reads "$" and "\" in the replacement as special characters; the callers here pass a
    // single space.
    const icu::UnicodeString replaced = matcher->replaceAll(to_icu(replacement), status);
    return U_FAILURE(status) ? text : from_icu(replaced);
}

// Puts one space in place of the first occurrence, so the words on both sides do not run together.
// Equal amounts on a line need one call each, which the loop in pdf_line_row() provides. An empty
// part would be found at position 0 and add a stray space, hence the early return.
void blank_first(std::string& text, std::string_view part) {
    if (part.empty()) return;
    const auto at = text.find(part);
    if (at == std::string::npos) return;
    std::string replaced = text.substr(0, at);
    replaced.push_back(' ');
    replaced.append(text, at + part.size());
    text = std::move(replaced);
}

// The guard against an empty part is essential: it would be found at the same position forever
// while erasing nothing. Otherwise each pass shortens the text, so the loop ends.
void remove_all(std::string& text, std::string_view part) {
    if (part.empty()) return;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
}

// Trims separators at the ends only: "- Nord-Bau GmbH |" becomes "Nord-Bau GmbH" with its inner
// hyphen intact. A text made up of separators alone gives an empty name.
std::string strip_partner_ends(std::string_view text) {
    constexpr std::string_view STRIPPED = " ;-|";
    const auto first = text.find_first_not_of(STRIPPED);
    if (first == std::string_view::npos) return std::string();
    const auto last = text.find_last_not_of(STRIPPED);
    return std::string(text.substr(first, last - first + 1));
}

// A type set in the defaults wins over the number. With "auto" the prefix decides, in either case
// because the number pattern ignores case too: "ar-12" is outgoing, "RE1001" incoming.
std::string pdf_line_type(const std::string& number, const ImportDefaults& defaults) {
    if (defaults.invoice_type != "auto") return defaults.invoice_type;
    return to_upper_ascii(number).starts_with("AR") ? "outgoing" : "incoming";
}

// The import row of one PDF line, or nullopt when the line lacks a date, an amount or a number.
std::optional<ImportRow> pdf_line_row(const std::string& line, const ImportDefaults& defaults,
                                      int line_number) {
    const Patterns& compiled = patterns();
    const icu::UnicodeString subject = to_icu(line);
    const auto date = first_match(*compiled.date, subject);
    const std::vector<std::string> amounts = all_matches(*compiled.amount, subject);
    const auto number = first_match(*compiled.number, subject);
    if (!date || amounts.empty() || !number) return std::nullopt;

    std::string without_date = line;
    // Takes out each occurrence, so the year of a date printed twice is not picked up as the
    // account either.
    remove_all(without_date, *date);
    const auto account = first_match(*compiled.account, to_icu(without_date));

    // The partner is what remains once the recognised pieces are blanked. From "2024-01-05 RE1001
    // Muster GmbH 4400 19 % 100,00 119,00" the date, number, both amounts, the rate expression and
    // account 4400 go, leaving "Muster GmbH". Blank runs are collapsed last, since the removals
    // before it leave extra spaces.
    std::string partner = line;
    blank_first(partner, *date);
    blank_first(partner, *number);
    for (const std::string& amount : amounts) blank_first(partner, amount);
    partner = replace_all(*compiled.noise, partner, " ");
    if (account) blank_first(partner, *account);
    partner = strip_partner_ends(replace_all(*compiled.blank_run, partner, " "));

    const std::string rate = line.find("19") != std::string::npos ? "19"
                             : line.find('7') != std::string::npos
                                 ? "7"
                                 : std::to_string(defaults.tax_rate);

    ImportRecord record;
    record[field_index(ImportField::invoice_type)] = pdf_line_type(*number, defaults);
    record[field_index(ImportField::invoice_number)] = *number;
    record[field_index(ImportField::invoice_date)] = *date;
    record[field_index(ImportField::partner_name)] = partner;
    // The last amount on the line is taken as gross: 119,00 out of "100,00 19,00 119,00". The
    // check above guarantees that there is at least one.
    record[field_index(ImportField::gross_amount)] = amounts.back();
    record[field_index(ImportField::tax_rate)] = rate;
    record[field_index(ImportField::counter_account_code)] = account.value_or("");
    for (std::string& value : record) value = trim_unicode(value);

    ImportRow row = row_payload(record, defaults, line_number);
    // Placed in front, ahead of the warnings row_payload() may have set.
    row.warnings.insert(row.warnings.begin(), PDF_LINE_WARNING);
    return row;
}

std::vector<std::string> non_empty_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Start may equal the size, where substr() still yields an empty piece; the next start lies
    // past the end and stops the loop. CR LF gives an empty piece between its two characters,
    // which the check below drops: "a\r\nb" yields "a" and "b".
    while (start <= text.size()) {
        auto end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string line = trim_unicode(text.substr(start, end - start));
        if (!line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace

// Tries two readings in turn. Lines holding ";" are first joined and parsed as a delimited list,
// and if that succeeds its rows are the whole result and the other lines are ignored. An
// AccountingError from that attempt leads to the line-by-line reading, which goes over all the
// lines again, including those with ";"; other exceptions pass through to the caller.
std::vector<ImportRow> parse_pdf_text(std::string_view text, const ImportDefaults& defaults) {
    const std::vector<std::string> lines = non_empty_lines(text);

    std::string delimited;
    for (const std::string& line : lines) {
        if (line.find(';') == std::string::npos) continue;
        if (!delimited.empty()) delimited.push_back('\n');
        delimited += line;
    }
    if (!delimited.empty()) {
        try {
            return parse_delimited_text(delimited, defaults).rows;
        } catch (const AccountingError&) {
            // Not a list with a usable header: read the lines one by one below.
        }
    }

    std::vector<ImportRow> rows;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // The number passed on is the position among the non-empty lines, and skipped lines still
        // count: if only the first and third are invoices, they get 1 and 3.
        if (auto row = pdf_line_row(lines[index], defaults, static_cast<int>(index + 1))) {
            rows.push_back(std::move(*row));
        }
    }
    if (rows.empty()) {
        throw AccountingError(
            "In der PDF-Liste wurden keine eindeutigen Rechnungszeilen erkannt. Scans benötigen "
            "zuerst OCR.");
    }
    return rows;
}

}  // namespace kontavia::exchange
