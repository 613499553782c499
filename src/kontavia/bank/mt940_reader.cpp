/*
 * Reads MT940 text into statement records in two stages: the decoded text is first cut into tagged
 * fields, then the fields are walked in order. A :20: field opens a statement, the fields after it
 * fill that statement, and a :61: line adds a transaction that the next :86: field describes. The
 * order of the fields thus carries meaning, and the walk keeps it in two pointers, to the open
 * statement and to the transaction still waiting for its description. Unreadable dates, amounts
 * and signs throw an AccountingError naming the line; an :86: that is not structured is kept as
 * plain text.
 */
#include "kontavia/bank/mt940_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "kontavia/core/iban.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/unicode.h"
#include "kontavia/exchange/text_decoding.h"

namespace kontavia::bank {
namespace {

constexpr std::string_view NO_STATEMENT_MESSAGE = "Die MT940-Datei enthält keinen Kontoauszug.";
// Two-digit years from here on are read as 19YY.
constexpr int CENTURY_PIVOT = 80;
// A structured :86: starts with a three-digit code, followed directly by the separator of its
// subfields.
constexpr std::size_t STRUCTURED_CODE_LENGTH = 3;
// The standard's marker for "no reference"; it is stored as an empty text.
constexpr std::string_view NO_REFERENCE = "NONREF";

// The SEPA tags a purpose may carry, in the form "TAG+".
constexpr std::array<std::string_view, 13> SEPA_TAGS = {"EREF", "KREF", "MREF", "CRED", "DEBT",
                                                        "SVWZ", "ABWA", "ABWE", "IBAN", "BIC",
                                                        "COAM", "OAMT", "BREF"};

// `line` is where the tag stands, counted from 1, also when the problem lies in a continuation
// line.
struct Field {
    std::string tag;
    std::string value;  // continuation lines joined with "\n"
    std::size_t line = 0;
};

[[noreturn]] void fail(std::size_t line, const std::string& problem) {
    throw AccountingError("Die MT940-Datei ist fehlerhaft (Zeile " + std::to_string(line) +
                          "): " + problem + ".");
}

// Empty text is not digits, and only ASCII digits count. Callers check with it before std::stoi,
// which would throw on other text.
bool is_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ":tag:" at the start of `line` (2 digits and an optional letter), or empty.
std::string tag_of(std::string_view line) {
    if (line.size() < 4 || line[0] != ':') return {};
    const std::size_t end = line.find(':', 1);
    // The second colon stands at index 3 for ":20:" and at 4 for ":60F:". A continuation line such
    // as ":Text:" falls outside and is not mistaken for a field.
    if (end == std::string_view::npos || end < 3 || end > 4) return {};
    const std::string_view tag = line.substr(1, end - 1);
    if (!std::isdigit(static_cast<unsigned char>(tag[0])) ||
        !std::isdigit(static_cast<unsigned char>(tag[1]))) {
        return {};
    }
    if (tag.size() == 3 && !std::isalpha(static_cast<unsigned char>(tag[2]))) return {};
    return std::string(tag);
}

// Splits at tags and appends untagged lines to the field before them. Line ends may be "\r\n",
// "\n" or "\r".
std::vector<Field> fields_of(std::string_view text) {
    std::vector<Field> fields;
    std::size_t line_number = 0;
    std::size_t position = 0;
    while (position <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", position);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(position, end - position);
        ++line_number;
        // A "\r\n" pair is one line end; counted as two it would double the line numbers in
        // messages.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n') {
            ++end;
        }
        // For the last line `end` is the text size, so this steps past it and ends the loop.
        position = end + 1;
        const std::string tag = tag_of(line);
        if (!tag.empty()) {
            // The 2 skips both colons: for ":60F:C100318" the value starts at index 5.
            fields.push_back({tag, std::string(line.substr(tag.size() + 2)), line_number});
            continue;
        }
        const std::string trimmed = trim_unicode(line);
        // Blank lines, the "-" that ends a message and the SWIFT envelope blocks ("{1:…", "-}")
        // carry no field content.
        if (trimmed.empty() || trimmed == "-" || trimmed.front() == '{' || trimmed == "-}")
            continue;
        // The line is appended untrimmed, because a blank at the cut may belong to the text that
        // read_information joins again. Lines before the first tag are dropped.
        if (!fields.empty()) fields.back().value += "\n" + std::string(line);
    }
    return fields;
}

// "YYMMDD" as "YYYY-MM-DD", or empty when it names no day.
std::string date_of(std::string_view yymmdd) {
    if (yymmdd.size() != 6 || !is_digits(yymmdd)) return {};
    const int year_in_century = std::stoi(std::string(yymmdd.substr(0, 2)));
    // "100318" becomes 2010-03-18; year 80 is 1980 and 79 is 2079.
    const int century = year_in_century >= CENTURY_PIVOT ? 1900 : 2000;
    const std::string iso = std::to_string(century + year_in_century) + "-" +
                            std::string(yymmdd.substr(2, 2)) + "-" +
                            std::string(yymmdd.substr(4, 2));
    // The digits alone don't make a day: "100230" ends here as empty text.
    return parse_iso_date(iso) ? iso : std::string();
}

// An MT940 amount ("1234,5", "300,", "00,12") in cents.
std::optional<std::int64_t> amount_of(std::string_view text) {
    // The decimal comma is mandatory in MT940, so "300" without one is refused.
    if (text.empty() || text.find(',') == std::string_view::npos) return std::nullopt;
    std::string decimal(text);
    for (char& c : decimal) {
        if (c == ',') c = '.';
    }
    // Completes the forms that leave out one side: "300," becomes "300.0" and so 30000 cents, ",5"
    // becomes "0.5" and so 50 cents.
    if (decimal.back() == '.') decimal += "0";
    if (decimal.front() == '.') decimal.insert(decimal.begin(), '0');
    // Keeps signs, blanks and exponents away from the number parser, so the result can't be
    // negative; the direction comes from the C or D mark.
    if (!std::all_of(decimal.begin(), decimal.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) {
        return std::nullopt;
    }
    return exact_cents(decimal);
}

// :60F:/:62F: "C100318EUR380115,77".
StatementBalance balance_of(const Field& field) {
    const std::string value = trim_unicode(field.value);
    // Mark (1), date (6) and currency (3) take ten characters, so eleven is the least with an
    // amount. The length check also covers the fixed positions cut out below.
    if (value.size() < 11 || (value[0] != 'C' && value[0] != 'D')) {
        fail(field.line, "Saldo \"" + value + "\" ist ungültig");
    }
    StatementBalance balance;
    balance.date = date_of(std::string_view(value).substr(1, 6));
    if (balance.date.empty()) fail(field.line, "Datum des Saldos ist ungültig");
    balance.currency = value.substr(7, 3);
    const std::optional<std::int64_t> cents = amount_of(std::string_view(value).substr(10));
    if (!cents) fail(field.line, "Betrag des Saldos \"" + value.substr(10) + "\" ist ungültig");
    // "C100318EUR380115,77" gives 2010-03-18, EUR and 38011577 cents; with D in front the amount
    // would be negative.
    balance.amount_cents = value[0] == 'D' ? -*cents : *cents;
    return balance;
}

// :25: as an IBAN: an IBAN as it stands, after "BIC/" or with a currency behind it, or the IBAN
// of a German bank code and account number.
std::string account_iban(std::string_view value) {
    std::string text = normalize_iban(trim_unicode(value));
    // Three letters after a digit are a currency: "12345678/1234567EUR" loses "EUR" before it is
    // split at the slash. The size check keeps the fourth character from the end in range.
    if (text.size() > 3 && std::isalpha(static_cast<unsigned char>(text.back())) &&
        std::isalpha(static_cast<unsigned char>(text[text.size() - 2])) &&
        std::isalpha(static_cast<unsigned char>(text[text.size() - 3])) &&
        std::isdigit(static_cast<unsigned char>(text[text.size() - 4]))) {
        text.resize(text.size() - 3);
    }
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return text;
    const std::string left = text.substr(0, slash);
    const std::string right = text.substr(slash + 1);
    // The valid IBAN is tried first, which covers "BIC/IBAN"; only then are the two sides taken as
    // bank code and account number.
    if (is_valid_iban(right)) return right;
    if (const auto iban = german_iban(left, right)) return *iban;
    // Text that fits neither form is returned as it stands, so the result is not guaranteed to be
    // an IBAN.
    return text;
}

// The German structured :86: split into its subfields (number → text), or nullopt when the
// field is not of that form.
std::optional<std::map<int, std::string>> subfields_of(const std::string& info) {
    // Code, separator and a two-digit number make six characters, the shortest structured form.
    if (info.size() < STRUCTURED_CODE_LENGTH + 3 ||
        !is_digits(std::string_view(info).substr(0, STRUCTURED_CODE_LENGTH))) {
        return std::nullopt;
    }
    const char separator = info[STRUCTURED_CODE_LENGTH];
    // The separator is whatever follows the code. A letter, digit or blank there means free text
    // that happens to begin with a number, such as "166 Stück".
    if (std::isalnum(static_cast<unsigned char>(separator)) || separator == ' ')
        return std::nullopt;
    std::map<int, std::string> subfields;
    // The code is filed under -1, which no two-digit subfield number can take.
    // "166?00GUTSCHRIFT?20EREF+A1" gives -1 "166", 0 "GUTSCHRIFT" and 20 "EREF+A1".
    subfields[-1] = info.substr(0, STRUCTURED_CODE_LENGTH);
    std::size_t position = STRUCTURED_CODE_LENGTH;
    while (position < info.size()) {
        // One separator without two digits behind it makes the whole field unstructured, and
        // read_information then keeps it as plain text.
        if (info[position] != separator || position + 2 >= info.size() ||
            !std::isdigit(static_cast<unsigned char>(info[position + 1])) ||
            !std::isdigit(static_cast<unsigned char>(info[position + 2]))) {
            return std::nullopt;
        }
        const int number = std::stoi(info.substr(position + 1, 2));
        std::size_t end = info.find(separator, position + 3);
        if (end == std::string::npos) end = info.size();
        // Appends, so a subfield number that occurs twice keeps both texts.
        subfields[number] += info.substr(position + 3, end - position - 3);
        position = end;
    }
    return subfields;
}

// The purpose split at its SEPA tags: tag → text; the untagged text under "".
std::map<std::string, std::string> sepa_parts(const std::string& purpose) {
    // Collects where each marker starts, for all tags, and sorts by position; a part then runs
    // from behind its marker to the start of the next. In "EREF+A1SVWZ+Rechnung 7" the markers
    // start at 0 and 7, which gives "A1" and "Rechnung 7".
    std::vector<std::pair<std::size_t, std::string_view>> starts;
    for (std::string_view tag : SEPA_TAGS) {
        const std::string marker = std::string(tag) + "+";
        for (std::size_t found = purpose.find(marker); found != std::string::npos;
             found = purpose.find(marker, found + 1)) {
            starts.emplace_back(found, tag);
        }
    }
    std::sort(starts.begin(), starts.end());
    std::map<std::string, std::string> parts;
    const std::size_t first = starts.empty() ? purpose.size() : starts.front().first;
    // Set even when empty, so the result has at least one entry; read_information counts on that
    // to tell tagged from untagged text.
    parts[""] = trim_unicode(purpose.substr(0, first));
    for (std::size_t index = 0; index < starts.size(); ++index) {
        const std::size_t begin = starts[index].first + starts[index].second.size() + 1;
        const std::size_t end =
            index + 1 < starts.size() ? starts[index + 1].first : purpose.size();
        auto& part = parts[std::string(starts[index].second)];
        // A tag that occurs more than once has its texts joined with a blank.
        if (!part.empty()) part += " ";
        // Both positions are unsigned, so the length is subtracted only where `end` lies behind
        // `begin`.
        part += trim_unicode(purpose.substr(begin, end > begin ? end - begin : 0));
    }
    return parts;
}

// The purpose runs through subfields 20 to 29 and continues in 60 to 63.
bool is_purpose_subfield(int number) {
    return (number >= 20 && number <= 29) || (number >= 60 && number <= 63);
}

// Fills in what :86: says about a transaction that statement_line has already read. Free text
// becomes the remittance text alone; a structured field also gives codes, counterparty and
// references.
void read_information(const std::string& raw, BankTransaction& transaction) {
    // Lines of :86: are cut at a fixed width, so they are joined without a separator.
    std::string info;
    for (char c : raw) {
        if (c != '\n') info.push_back(c);
    }
    const auto subfields = subfields_of(info);
    if (!subfields) {
        std::string text;
        for (char c : raw) text.push_back(c == '\n' ? ' ' : c);
        transaction.remittance_text = trim_unicode(text);
        return;
    }
    std::string purpose;
    for (const auto& [number, text] : *subfields) {
        // The map is ordered by number, so the pieces come in reading order. Joined without a
        // blank, a reference cut between two subfields is whole again: "EREF+12" and "34" give
        // "EREF+1234".
        if (is_purpose_subfield(number)) purpose += text;
    }
    const auto text_of = [&subfields](int number) {
        const auto found = subfields->find(number);
        return found == subfields->end() ? std::string() : trim_unicode(found->second);
    };
    // Replaces the code taken from the :61: line, such as "NTRF"; a free-text :86: leaves that one
    // in place.
    transaction.transaction_code = text_of(-1);
    transaction.booking_text = text_of(0);
    const std::string bank = text_of(30);
    const std::string account = text_of(31);
    // Subfields 30 and 31 hold either BIC and IBAN or a German bank code and account number. In
    // the second case the BIC stays empty, since `bank` is then a bank code.
    if (is_valid_iban(normalize_iban(account))) {
        transaction.counterparty_iban = normalize_iban(account);
        transaction.counterparty_bic = bank;
    } else if (const auto iban = german_iban(bank, account)) {
        transaction.counterparty_iban = *iban;
    }
    // Untrimmed, unlike text_of: the name is cut across 32 and 33, and a blank at the end of the
    // first part separates two words.
    const auto raw_of = [&subfields](int number) {
        const auto found = subfields->find(number);
        return found == subfields->end() ? std::string() : found->second;
    };
    transaction.counterparty_name = trim_unicode(raw_of(32) + raw_of(33));

    auto parts = sepa_parts(purpose);
    // Must be worked out before the lookups below, because operator[] on the map adds an entry for
    // each missing tag.
    const bool tagged = parts.size() > 1;
    if (!tagged) {
        // Without SEPA tags the purpose lines are separate lines of text.
        std::string joined;
        for (const auto& [number, text] : *subfields) {
            if (!is_purpose_subfield(number) || trim_unicode(text).empty()) continue;
            if (!joined.empty()) joined += " ";
            joined += trim_unicode(text);
        }
        transaction.remittance_text = joined;
        return;
    }
    // The placeholder "NOTPROVIDED" is no reference and leaves the field empty.
    if (!parts["EREF"].empty() && parts["EREF"] != "NOTPROVIDED") {
        transaction.end_to_end_reference = parts["EREF"];
    }
    if (!parts["KREF"].empty() && parts["KREF"] != "NOTPROVIDED") {
        transaction.customer_reference = parts["KREF"];
    }
    // A missing tag reads as empty text here, which is how the records mark an absent value.
    transaction.mandate_reference = parts["MREF"];
    transaction.creditor_id = parts["CRED"];
    transaction.ultimate_counterparty_name = !parts["ABWA"].empty() ? parts["ABWA"] : parts["ABWE"];
    // The tagged IBAN only fills a gap left by subfield 31, and only when its check digits are
    // right.
    if (transaction.counterparty_iban.empty() && is_valid_iban(normalize_iban(parts["IBAN"]))) {
        transaction.counterparty_iban = normalize_iban(parts["IBAN"]);
    }
    // Tagged text without SVWZ falls back to what stands before the first tag.
    transaction.remittance_text = !parts["SVWZ"].empty() ? parts["SVWZ"] : parts[""];
}

// :61: "0709040904CR300,NTRFTFNr 40005 MSGID//0724710345313905" with an optional second line
// of supplementary details.
BankTransaction statement_line(const Field& field) {
    // Reads the fixed layout from left to right with `position`. The example above gives value
    // date 2007-09-04, booking date 2007-09-04, credit, funds code "R", 30000 cents, code "NTRF",
    // customer reference "TFNr 40005 MSGID" and bank reference "0724710345313905". Only the first
    // line is used.
    const std::string& value = field.value;
    const std::string first_line = value.substr(0, value.find('\n'));
    BankTransaction transaction;
    transaction.value_date = date_of(std::string_view(first_line).substr(0, 6));
    if (transaction.value_date.empty()) fail(field.line, "Valutadatum ist ungültig");
    std::size_t position = 6;
    transaction.booking_date = transaction.value_date;
    // The entry date is optional; without four digits here the booking date stays the value date.
    if (first_line.size() >= position + 4 &&
        is_digits(std::string_view(first_line).substr(position, 4))) {
        // The entry date has no year: it is the one of the value date, or the neighbouring one
        // at the turn of a year.
        const int value_year = std::stoi(transaction.value_date.substr(0, 4));
        const int value_month = std::stoi(transaction.value_date.substr(5, 2));
        const int entry_month = std::stoi(first_line.substr(position, 2));
        int year = value_year;
        // Value date 2023-12-29 with entry "0102" gives 2024-01-02; value date 2024-01-02 with
        // entry "1229" gives 2023-12-29.
        if (value_month == 12 && entry_month == 1) ++year;
        if (value_month == 1 && entry_month == 12) --year;
        const std::string iso = std::to_string(year) + "-" + first_line.substr(position, 2) + "-" +
                                first_line.substr(position + 2, 2);
        if (!parse_iso_date(iso)) fail(field.line, "Buchungsdatum ist ungültig");
        transaction.booking_date = iso;
        position += 4;
    }
    bool debit = false;
    // The two-letter reversal marks are tested before the single ones. "CR300," is no reversal: C
    // is the mark and R the funds code skipped below.
    if (first_line.compare(position, 2, "RC") == 0 || first_line.compare(position, 2, "RD") == 0) {
        transaction.reversal = true;
        // A reversed credit takes money out, a reversed debit brings it back.
        debit = first_line[position + 1] == 'C';
        position += 2;
    } else if (position < first_line.size() &&
               (first_line[position] == 'C' || first_line[position] == 'D')) {
        debit = first_line[position] == 'D';
        position += 1;
    } else {
        fail(field.line, "Soll/Haben-Kennzeichen fehlt");
    }
    if (position < first_line.size() &&
        std::isalpha(static_cast<unsigned char>(first_line[position]))) {
        ++position;  // the funds code (third letter of the currency)
    }
    // The amount is the run of digits and commas and ends at the letter that opens the transaction
    // type. An empty run is refused by amount_of.
    const std::size_t amount_end = first_line.find_first_not_of("0123456789,", position);
    const std::string amount = first_line.substr(
        position, amount_end == std::string::npos ? std::string::npos : amount_end - position);
    const std::optional<std::int64_t> cents = amount_of(amount);
    if (!cents) fail(field.line, "Betrag \"" + amount + "\" ist ungültig");
    transaction.amount_cents = debit ? -*cents : *cents;
    position = amount_end == std::string::npos ? first_line.size() : amount_end;
    transaction.transaction_code = first_line.substr(position, 4);
    // Capped at the line's end, since substr throws for a start beyond it; a short line simply has
    // no references.
    position = std::min(first_line.size(), position + 4);
    const std::string references = first_line.substr(position);
    // "//" divides the customer's reference from the bank's; without it the whole rest is the
    // customer's.
    const std::size_t slashes = references.find("//");
    std::string customer = trim_unicode(references.substr(0, slashes));
    std::string bank =
        slashes == std::string::npos ? std::string() : trim_unicode(references.substr(slashes + 2));
    if (customer != NO_REFERENCE) transaction.customer_reference = customer;
    if (bank != NO_REFERENCE) transaction.bank_reference = bank;
    return transaction;
}

}  // namespace

// Works on decoded text, whereas read_mt940 takes the raw bytes. Both a :20: and a transaction or
// opening balance are required, as one tag-like line could occur in other text. Nothing is
// validated.
bool looks_like_mt940(std::string_view text) {
    bool statement = false;
    bool lines = false;
    for (const Field& field : fields_of(text)) {
        statement = statement || field.tag == "20";
        lines = lines || field.tag == "61" || field.tag == "60F" || field.tag == "60M";
    }
    return statement && lines;
}

StatementFile read_mt940(std::string_view bytes) {
    const std::string text = exchange::decode_import_text(bytes).text;
    StatementFile file;
    file.format = StatementFormat::MT940;
    // Both pointers lead into vectors that may move their elements when they grow, so each is
    // taken anew right after its vector has grown.
    BankStatement* statement = nullptr;
    BankTransaction* last = nullptr;
    std::string currency;
    for (const Field& field : fields_of(text)) {
        if (field.tag == "20") {
            file.statements.emplace_back();
            statement = &file.statements.back();
            statement->statement_id = trim_unicode(field.value);
            // Without this a stray :86: in the new statement would be written to a transaction of
            // the previous one.
            last = nullptr;
            continue;
        }
        // Fields before the first :20: belong to no statement and are passed over.
        if (statement == nullptr) continue;
        if (field.tag == "25") {
            statement->iban = account_iban(field.value);
        } else if (field.tag == "28C" || field.tag == "28") {
            // The statement number takes the place of the reference from :20:, which remains only
            // when there is no :28: or :28C:.
            statement->statement_id = trim_unicode(field.value);
        } else if (field.tag == "60F" || field.tag == "60M") {
            statement->opening_balance = balance_of(field);
            statement->currency = statement->opening_balance->currency;
        } else if (field.tag == "62F" || field.tag == "62M") {
            statement->closing_balance = balance_of(field);
            if (statement->currency.empty())
                statement->currency = statement->closing_balance->currency;
            // An :86: after the closing balance describes the statement as a whole and must not
            // overwrite the last transaction's details.
            last = nullptr;
        } else if (field.tag == "61") {
            statement->transactions.push_back(statement_line(field));
            last = &statement->transactions.back();
            // Still empty when no opening balance came before; the loop at the end then fills it
            // in.
            last->currency = statement->currency;
        } else if (field.tag == "86" && last != nullptr) {
            const std::string code = last->transaction_code;
            read_information(field.value, *last);
            if (last->transaction_code.empty()) last->transaction_code = code;
            // Only the first :86: after a :61: describes it; a further one is ignored.
            last = nullptr;
        }
    }
    if (file.statements.empty()) throw AccountingError(std::string(NO_STATEMENT_MESSAGE));
    // Runs after all fields are read, because the currency may be known only from the closing
    // balance, which follows the transactions.
    for (BankStatement& each : file.statements) {
        for (BankTransaction& transaction : each.transactions) {
            if (transaction.currency.empty()) transaction.currency = each.currency;
        }
    }
    return file;
}

}  // namespace kontavia::bank
