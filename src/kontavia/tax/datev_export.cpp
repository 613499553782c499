/*
 * Converts journal entries into booking lines with one account, one counter account and an amount,
 * and writes such lines or business partners as semicolon-separated DATEV files. datev_lines lets
 * entry_parts fold the tax lines into the amounts they belong to and then pairs the debit with the
 * credit side. write_datev_bookings and write_datev_partners each write a header, a line of column
 * names and the data rows through one DatevWriter, which converts text fields to Windows-1252 and
 * records replaced characters in the DatevFile. Fields are identified by position, so a row must
 * write its fields in the order and number of the column names.
 */
#include "kontavia/tax/datev_export.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {

constexpr std::string_view SEPARATOR = ";";
constexpr std::string_view LINE_END = "\r\n";
constexpr char REPLACEMENT = '?';
constexpr std::int64_t CENTS_PER_EURO = 100;
constexpr std::size_t TITLE_LENGTH = 30;
constexpr std::size_t EXPORTED_BY_LENGTH = 25;
constexpr std::size_t CUSTOMER_FIELD_LENGTH = 50;
constexpr std::size_t STREET_LENGTH = 36;
constexpr std::size_t POSTAL_CODE_LENGTH = 10;
constexpr std::size_t CITY_LENGTH = 30;
constexpr std::size_t EMAIL_LENGTH = 60;
constexpr std::size_t PHONE_LENGTH = 60;
constexpr std::size_t IBAN_LENGTH = 34;
constexpr std::size_t BIC_LENGTH = 11;
constexpr std::size_t VAT_ID_LENGTH = 13;
// ICU's table for Windows-1252 by its canonical name.
constexpr const char* CP1252_CONVERTER = "ibm-5348_P100-1997";

constexpr std::string_view RECEIVABLES = "1400";
constexpr std::string_view PAYABLES = "1600";
// An entry with one of these purchase accounts is exported without its 1577 and 1787 lines;
// datev_automatic_tax_cents sums the tax left out that way.
constexpr std::array<std::string_view, 2> REVERSE_CHARGE_PURCHASES = {"3123", "3125"};
constexpr std::array<std::string_view, 2> REVERSE_CHARGE_TAX = {"1577", "1787"};

struct TaxAccount {
    std::string_view code;
    int rate;
    bool input;
};
constexpr std::array<TaxAccount, 4> TAX_ACCOUNTS = {{
    {"1776", 19, false},
    {"1771", 7, false},
    {"1576", 19, true},
    {"1571", 7, true},
}};

// SKR03 accounts whose tax DATEV computes itself (automatic accounts with a rate).
constexpr std::array<std::string_view, 8> AUTOMATIC_ACCOUNTS = {
    "3123", "3125", "3731", "3736", "8300", "8400", "8731", "8736"};

bool among(std::string_view code, const auto& list) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

const TaxAccount* tax_account(std::string_view code) {
    for (const TaxAccount& account : TAX_ACCOUNTS) {
        if (account.code == code) return &account;
    }
    return nullptr;
}

std::string tax_key(int rate, bool input) {
    if (rate == 19) return input ? "9" : "3";
    if (rate == 7) return input ? "8" : "2";
    return "";
}

// ---------------------------------------------------------------- CP1252 through ICU

// Every code point that Windows-1252 holds, with its byte, read once from ICU's table.
const std::unordered_map<char32_t, char>& cp1252_table() {
    // Initialised on first use, and once even when several threads arrive together. If the lambda
    // throws, the table stays uninitialised and the next call tries again.
    static const std::unordered_map<char32_t, char> table = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UConverter, void (*)(UConverter*)> converter(
            ucnv_open(CP1252_CONVERTER, &status), ucnv_close);
        if (U_FAILURE(status)) throw std::runtime_error("ICU kennt Windows-1252 nicht");
        std::unordered_map<char32_t, char> map;
        for (int byte = 0x20; byte <= 0xFF; ++byte) {
            const char in = static_cast<char>(byte);
            UChar out[4] = {};
            // ICU calls do nothing when the status they receive already holds an error, so it is
            // reset for each byte; otherwise one failing byte would drop all that follow.
            status = U_ZERO_ERROR;
            const int32_t length = ucnv_toUChars(converter.get(), out, 4, &in, 1, &status);
            // The five undefined bytes come back as C1 controls; they hold no character.
            if (U_FAILURE(status) || length != 1 || (out[0] >= 0x80 && out[0] <= 0x9F)) continue;
            map.emplace(static_cast<char32_t>(out[0]), in);
        }
        return map;
    }();
    return table;
}

std::string hex_code(char32_t c) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    // Four digits up to U+FFFF and six above: U+4E2D starts at shift 12, while 0x1F600 starts at
    // shift 20 and gives U+01F600.
    for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) {
        text.push_back(DIGITS[(c >> shift) & 0xF]);
    }
    return "U+" + text;
}

// Writes the CSV fields of one file: text in CP1252 with every replacement reported.
class DatevWriter {
  public:
    // The writer appends to the caller's file through a reference, so the file must outlive the
    // writer.
    explicit DatevWriter(DatevFile& file) : file_(file) {}

    void begin_line() { first_ = true; ++line_; }
    void end_line() { file_.bytes.append(LINE_END); }

    // A field as DATEV writes text: in double quotes, a quote inside doubled.
    void text(std::string_view value, std::size_t max_length, std::string_view field) {
        separate();
        file_.bytes.push_back('"');
        std::size_t count = 0;
        // The limit counts decoded characters of the input, not bytes written: a doubled quote
        // uses one place, and so does a control character that is then left out. Cutting at
        // max_length adds no message to the file's replacements.
        for (char32_t c : decode_utf8(value)) {
            if (count == max_length) break;
            ++count;
            // Line breaks and tabs would split the line; they become blanks.
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
            if (c < 0x20) continue;
            if (c == '"') {
                file_.bytes.append("\"\"");
                continue;
            }
            if (c < 0x80) {
                file_.bytes.push_back(static_cast<char>(c));
                continue;
            }
            const auto& table = cp1252_table();
            const auto found = table.find(c);
            if (found != table.end()) {
                file_.bytes.push_back(found->second);
                continue;
            }
            file_.bytes.push_back(REPLACEMENT);
            std::string character;
            append_utf8(character, c);
            file_.replaced.push_back("„" + std::string(field) + "“ in Zeile " +
                                     std::to_string(line_) + ": „" + character + "“ (" +
                                     hex_code(c) + ") wurde durch „?“ ersetzt.");
        }
        file_.bytes.push_back('"');
    }
    // A field without quotes: numbers, dates, amounts.
    void plain(std::string_view value) {
        // No quoting or escaping happens here, so the value must not contain a semicolon or a line
        // break.
        separate();
        file_.bytes.append(value);
    }
    void empty() { separate(); }

  private:
    void separate() {
        if (!first_) file_.bytes.append(SEPARATOR);
        first_ = false;
    }
    DatevFile& file_;
    bool first_ = true;
    std::size_t line_ = 0;
};

std::string two_digits(int value) {
    return std::string(value < 10 ? "0" : "") + std::to_string(value);
}

// Gives 20260305 for 5 March 2026; for the same day day_month gives 0503 and day_month_year
// 05032026.
std::string compact_date(const CalendarDate& date) {
    return std::to_string(date.year) + two_digits(date.month) + two_digits(date.day);
}

std::string day_month(const CalendarDate& date) {
    return two_digits(date.day) + two_digits(date.month);
}

std::string day_month_year(const CalendarDate& date) {
    return two_digits(date.day) + two_digits(date.month) + std::to_string(date.year);
}

// Expects zero or more cents, since the side of a booking is carried by its debit flag and not by
// a sign. 123456 gives 1234,56 and 5 gives 0,05.
std::string decimal_comma(std::int64_t cents) {
    const std::int64_t rest = cents % CENTS_PER_EURO;
    return std::to_string(cents / CENTS_PER_EURO) + "," + two_digits(static_cast<int>(rest));
}

// Belegfeld 1 holds letters, digits and $ & % * + - / only; other characters are left out.
std::string document_field(std::string_view text) {
    std::string result;
    // The bytes of a character outside ASCII match none of the ranges and drop out whole, so the
    // result is pure ASCII and its size equals its number of characters. "RE 2026/ä7" becomes
    // "RE2026/7".
    for (const char c : text) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '$' || c == '&' || c == '%' ||
                             c == '*' || c == '+' || c == '-' || c == '/';
        if (allowed && result.size() < DATEV_DOCUMENT_FIELD_LENGTH) result.push_back(c);
    }
    return result;
}

// Category 21 is passed for the booking file and 16 for the partner file. Both variants must come
// to the same 31 fields, because the values are found by position.
void write_header(DatevWriter& writer, const DatevHeader& header, int category,
                  std::string_view format_name, int format_version) {
    writer.begin_line();
    writer.text("EXTF", 4, "Kennzeichen");
    writer.plain("700");
    writer.plain(std::to_string(category));
    writer.text(format_name, 30, "Formatname");
    writer.plain(std::to_string(format_version));
    writer.plain(header.created_at);
    writer.empty();                                       // importiert
    writer.text("RE", 2, "Herkunft");
    writer.text(header.exported_by, EXPORTED_BY_LENGTH, "Exportiert von");
    writer.text("", 25, "Importiert von");
    writer.plain(std::to_string(header.consultant_number));
    writer.plain(std::to_string(header.client_number));
    writer.plain(compact_date(header.fiscal_year_start));
    writer.plain("4");                                    // Sachkontenlänge
    if (category == 21) {
        writer.plain(compact_date(header.from));
        writer.plain(compact_date(header.to));
        writer.text(header.title, TITLE_LENGTH, "Bezeichnung");
        writer.text("", 2, "Diktatkürzel");
        writer.plain("1");                                // Buchungstyp: Finanzbuchführung
        writer.plain("0");                                // Rechnungslegungszweck
        writer.plain("0");                                // Festschreibung
        writer.text("EUR", 3, "WKZ");
    } else {
        // Takes the place of the eight fields of the booking branch, so that the Sachkontenrahmen
        // lands in field 27 in both files.
        for (int i = 0; i < 8; ++i) writer.empty();
    }
    writer.empty();                                       // reserviert
    writer.empty();                                       // Derivatskennzeichen
    writer.empty();                                       // reserviert
    writer.empty();                                       // reserviert
    writer.text("03", 2, "Sachkontenrahmen");
    writer.empty();                                       // Branchenlösungs-ID
    writer.empty();                                       // reserviert
    writer.empty();                                       // reserviert
    writer.empty();                                       // Anwendungsinformation
    writer.end_line();
}

void write_column_names(DatevWriter& writer, const std::vector<std::string>& names) {
    writer.begin_line();
    for (const std::string& name : names) writer.plain(name);
    writer.end_line();
}

std::vector<std::string> booking_column_names() {
    // The order is part of the file format: 20 names here, then 16, 11, 40 and 38, which makes 125
    // columns. write_datev_bookings fills the first fourteen by position and finds Leistungsdatum
    // by name, so inserting or moving a name among the first fourteen shifts the headings against
    // the values.
    std::vector<std::string> names = {
        "Umsatz (ohne Soll/Haben-Kz)", "Soll/Haben-Kennzeichen", "WKZ Umsatz", "Kurs",
        "Basis-Umsatz", "WKZ Basis-Umsatz", "Konto", "Gegenkonto (ohne BU-Schlüssel)",
        "BU-Schlüssel", "Belegdatum", "Belegfeld 1", "Belegfeld 2", "Skonto", "Buchungstext",
        "Postensperre", "Diverse Adressnummer", "Geschäftspartnerbank", "Sachverhalt",
        "Zinssperre", "Beleglink"};
    for (int i = 1; i <= 8; ++i) {
        names.push_back("Beleginfo - Art " + std::to_string(i));
        names.push_back("Beleginfo - Inhalt " + std::to_string(i));
    }
    for (const char* name :
         {"KOST1 - Kostenstelle", "KOST2 - Kostenstelle", "Kost-Menge", "EU-Land u. UStID",
          "EU-Steuersatz", "Abw. Versteuerungsart", "Sachverhalt L+L", "Funktionsergänzung L+L",
          "BU 49 Hauptfunktionstyp", "BU 49 Hauptfunktionsnummer", "BU 49 Funktionsergänzung"}) {
        names.emplace_back(name);
    }
    for (int i = 1; i <= 20; ++i) {
        names.push_back("Zusatzinformation - Art " + std::to_string(i));
        names.push_back("Zusatzinformation- Inhalt " + std::to_string(i));
    }
    for (const char* name :
         {"Stück", "Gewicht", "Zahlweise", "Forderungsart", "Veranlagungsjahr",
          "Zugeordnete Fälligkeit", "Skontotyp", "Auftragsnummer", "Buchungstyp",
          "USt-Schlüssel (Anzahlungen)", "EU-Land (Anzahlungen)", "Sachverhalt L+L (Anzahlungen)",
          "EU-Steuersatz (Anzahlungen)", "Erlöskonto (Anzahlungen)", "Herkunft-Kz",
          "Buchungs GUID", "KOST-Datum", "SEPA-Mandatsreferenz", "Skontosperre",
          "Gesellschaftername", "Beteiligtennummer", "Identifikationsnummer", "Zeichnernummer",
          "Postensperre bis", "Bezeichnung SoBil-Sachverhalt", "Kennzeichen SoBil-Buchung",
          "Festschreibung", "Leistungsdatum", "Datum Zuord. Steuerperiode", "Fälligkeit",
          "Generalumkehr (GU)", "Steuersatz", "Land", "Abrechnungsreferenz",
          "BVV-Position (Betriebsvermögensvergleich)", "EU-Mitgliedstaat u. UStID (Ursprung)",
          "EU-Steuersatz (Ursprung)", "Abw. Skontokonto"}) {
        names.emplace_back(name);
    }
    return names;
}

// The position (1-based) of "Leistungsdatum" among the booking columns.
std::size_t service_date_column() {
    // With the present list this is 115. The name must match the heading exactly: if it were not
    // found, the result would be 126, one past the last column, and the rows would get one field
    // too many.
    const auto& names = datev_booking_columns();
    return static_cast<std::size_t>(
               std::find(names.begin(), names.end(), "Leistungsdatum") - names.begin()) +
           1;
}

// ---------------------------------------------------------------- entries to lines

struct BookingSide {
    std::string account;
    std::int64_t amount = 0;
    bool debit = true;
    // Empty when the rate is not known; entry_parts then uses the part as a base only if no base
    // of the exact rate exists.
    std::optional<int> allowed_tax_rate;
    // The tax shared out to this part, on top of amount, so the total booked for it is amount +
    // tax. tax_rate and input_tax describe this share and decide the key only while tax is above
    // zero.
    std::int64_t tax = 0;
    int tax_rate = 0;
    bool input_tax = false;
};

std::string account_of(const DatevJournalLine& line, const DatevEntry& entry) {
    if (entry.personal_account &&
        (line.account_code == RECEIVABLES || line.account_code == PAYABLES)) {
        return std::to_string(*entry.personal_account);
    }
    return line.account_code;
}

bool has_reverse_charge_purchase(const DatevEntry& entry) {
    return std::any_of(entry.lines.begin(), entry.lines.end(), [](const DatevJournalLine& line) {
        return among(line.account_code, REVERSE_CHARGE_PURCHASES);
    });
}

// The bases and the tax lines of an entry with each tax line shared out over the bases of its
// rate on its side (in proportion, the last base taking the rest); a tax line without a base of
// its rate stays a part of its own.
std::vector<BookingSide> entry_parts(const DatevEntry& entry) {
    const bool automatic_reverse_charge = has_reverse_charge_purchase(entry);
    std::vector<BookingSide> parts;
    std::vector<BookingSide> taxes;
    for (const DatevJournalLine& line : entry.lines) {
        // DATEV computes this tax itself on the purchase account, so exporting these lines as well
        // would book it twice.
        if (automatic_reverse_charge && among(line.account_code, REVERSE_CHARGE_TAX)) continue;
        BookingSide part{account_of(line, entry), line.debit_cents > 0 ? line.debit_cents
                                                                : line.credit_cents,
                  line.debit_cents > 0, line.allowed_tax_rate};
        if (part.amount == 0) continue;
        if (const TaxAccount* tax = tax_account(line.account_code)) {
            part.tax_rate = tax->rate;
            part.input_tax = tax->input;
            taxes.push_back(std::move(part));
        } else {
            parts.push_back(std::move(part));
        }
    }
    for (BookingSide& tax : taxes) {
        std::vector<BookingSide*> bases;
        for (BookingSide& part : parts) {
            // A tax line kept as a part of its own by an earlier round is already in parts, so tax
            // accounts have to be ruled out as bases.
            if (part.debit != tax.debit || tax_account(part.account) != nullptr) continue;
            // The customer's or supplier's part holds the gross amount and takes no share. Without
            // a personal account the comparison runs against -1.
            if (part.account == std::to_string(entry.personal_account.value_or(-1))) continue;
            if (part.allowed_tax_rate == tax.tax_rate || !part.allowed_tax_rate) {
                bases.push_back(&part);
            }
        }
        // Only bases whose rate is certain, or all of them when the entry has this one rate.
        std::vector<BookingSide*> certain;
        for (BookingSide* base : bases) {
            if (base->allowed_tax_rate == tax.tax_rate) certain.push_back(base);
        }
        if (!certain.empty()) bases = certain;
        // Looks at the tax lines on the same side. With 19 and 7 percent on one side, a base of
        // unknown rate could belong to either, so without a certain base the tax line is not
        // shared out.
        const bool one_rate = std::all_of(taxes.begin(), taxes.end(), [&](const BookingSide& other) {
            return other.debit != tax.debit || other.tax_rate == tax.tax_rate;
        });
        if (bases.empty() || (certain.empty() && !one_rate)) {
            // This may move the parts in memory and invalidate the pointers in bases; they are
            // collected anew for each tax line and must not be kept beyond the round.
            parts.push_back(tax);
            continue;
        }
        std::int64_t total = 0;
        for (BookingSide* base : bases) total += base->amount;
        std::int64_t left = tax.amount;
        for (std::size_t i = 0; i < bases.size(); ++i) {
            // The division rounds down and the last base takes what is left, so the shares add up
            // to the tax exactly: 1901 over two bases of 5000 gives 950 and 951. The product is
            // formed in 128 bits because two large cent amounts can exceed 64.
            const std::int64_t share =
                i + 1 == bases.size()
                    ? left
                    : static_cast<std::int64_t>(static_cast<__int128>(tax.amount) *
                                                bases[i]->amount / total);
            // Added rather than set, as several tax lines can fall on the same base; rate and kind
            // are those of the last one.
            bases[i]->tax += share;
            bases[i]->tax_rate = tax.tax_rate;
            bases[i]->input_tax = tax.input_tax;
            left -= share;
        }
    }
    return parts;
}

DatevLine line_of(const DatevEntry& entry, const BookingSide& anchor, const BookingSide& other,
                  std::int64_t amount) {
    DatevLine line;
    line.amount_cents = amount;
    line.debit = anchor.debit;
    line.account = anchor.account;
    line.counter_account = other.account;
    // The key tells DATEV which tax the gross amount contains. Accounts that compute their tax
    // automatically get none, and neither does a counter account without tax: 3400 with 19 percent
    // input tax gets 9, while 8400 gets an empty key.
    if (other.tax > 0 && !among(other.account, AUTOMATIC_ACCOUNTS)) {
        line.tax_key = tax_key(other.tax_rate, other.input_tax);
    }
    line.document_date = entry.date;
    line.document_number = entry.document_number;
    line.text = entry.text;
    line.service_date = entry.service_date;
    return line;
}

}  // namespace

std::int64_t datev_debtor_account(std::int64_t rank) {
    // Rank 1 gets DATEV_FIRST_DEBTOR itself. Ranks below 1 or past the end of the range share the
    // collective account, so that number does not identify a single customer.
    // datev_creditor_account follows the same scheme.
    const std::int64_t account = DATEV_FIRST_DEBTOR + rank - 1;
    return rank < 1 || account > DATEV_LAST_DEBTOR ? DATEV_COLLECTIVE_DEBTOR : account;
}

std::int64_t datev_creditor_account(std::int64_t rank) {
    const std::int64_t account = DATEV_FIRST_CREDITOR + rank - 1;
    return rank < 1 || account > DATEV_LAST_CREDITOR ? DATEV_COLLECTIVE_CREDITOR : account;
}

const std::vector<std::string>& datev_booking_columns() {
    static const std::vector<std::string> names = booking_column_names();
    return names;
}

std::vector<DatevLine> datev_lines(const std::vector<DatevEntry>& entries) {
    std::vector<DatevLine> lines;
    for (const DatevEntry& entry : entries) {
        std::vector<BookingSide> parts = entry_parts(entry);
        std::vector<const BookingSide*> debits;
        std::vector<const BookingSide*> credits;
        for (const BookingSide& part : parts) (part.debit ? debits : credits).push_back(&part);
        // An entry with parts on one side only, or with none, has no counter account to offer and
        // yields no line.
        if (debits.empty() || credits.empty()) continue;
        if (debits.size() == 1 || credits.size() == 1) {
            // The one line of one side is the Konto of every line of the other side.
            const bool anchor_debit = debits.size() == 1 && (credits.size() != 1 ||
                                                             debits[0]->amount >= credits[0]->amount);
            const BookingSide& anchor = anchor_debit ? *debits[0] : *credits[0];
            for (const BookingSide* other : anchor_debit ? credits : debits) {
                lines.push_back(line_of(entry, anchor, *other, other->amount + other->tax));
            }
            continue;
        }
        // Several lines on both sides (opening balances): paired in their order.
        std::size_t d = 0;
        std::size_t c = 0;
        // What is still unpaired of the current debit and credit part, tax included. Debits of 100
        // and 50 against credits of 70 and 80 give lines of 70, 30 and 50.
        std::int64_t debit_left = debits[0]->amount + debits[0]->tax;
        std::int64_t credit_left = credits[0]->amount + credits[0]->tax;
        // Each round uses up at least one of the two current parts. The loop stops once either
        // side is exhausted, which covers the whole entry when both sides have equal sums.
        while (d < debits.size() && c < credits.size()) {
            const std::int64_t amount = std::min(debit_left, credit_left);
            if (amount > 0) lines.push_back(line_of(entry, *debits[d], *credits[c], amount));
            debit_left -= amount;
            credit_left -= amount;
            if (debit_left == 0 && ++d < debits.size()) {
                debit_left = debits[d]->amount + debits[d]->tax;
            }
            if (credit_left == 0 && ++c < credits.size()) {
                credit_left = credits[c]->amount + credits[c]->tax;
            }
        }
    }
    return lines;
}

std::int64_t datev_automatic_tax_cents(const std::vector<DatevEntry>& entries) {
    std::int64_t cents = 0;
    for (const DatevEntry& entry : entries) {
        if (!has_reverse_charge_purchase(entry)) continue;
        for (const DatevJournalLine& line : entry.lines) {
            // Debits alone are added, so 1900 debited to 1577 and credited to 1787 count once. The
            // entry test is the one entry_parts uses, so the sum refers to lines dropped there.
            if (among(line.account_code, REVERSE_CHARGE_TAX)) cents += line.debit_cents;
        }
    }
    return cents;
}

DatevFile write_datev_bookings(const DatevHeader& header, const std::vector<DatevLine>& lines) {
    DatevFile file;
    DatevWriter writer(file);
    write_header(writer, header, 21, "Buchungsstapel", 13);
    const auto& names = datev_booking_columns();
    write_column_names(writer, names);
    const std::size_t service_column = service_date_column();
    for (const DatevLine& line : lines) {
        writer.begin_line();
        writer.plain(decimal_comma(line.amount_cents));
        writer.text(line.debit ? "S" : "H", 1, "Soll/Haben-Kennzeichen");
        writer.text("EUR", 3, "WKZ Umsatz");
        writer.empty();  // Kurs
        writer.empty();  // Basis-Umsatz
        writer.empty();  // WKZ Basis-Umsatz
        writer.plain(line.account);
        writer.plain(line.counter_account);
        writer.text(line.tax_key, 4, "BU-Schlüssel");
        writer.plain(day_month(line.document_date));
        // Filtered and cut before writing, so text has nothing left to shorten or replace here.
        writer.text(document_field(line.document_number), DATEV_DOCUMENT_FIELD_LENGTH,
                    "Belegfeld 1");
        writer.text("", 12, "Belegfeld 2");
        writer.empty();  // Skonto
        writer.text(line.text, DATEV_TEXT_LENGTH, "Buchungstext");
        // Starts at 15 because the fourteen fields above are written one by one; a field added
        // there must raise this number. The loop after the service date then fills the row up to
        // the 125 names.
        for (std::size_t column = 15; column < service_column; ++column) writer.empty();
        if (line.service_date) {
            writer.plain(day_month_year(*line.service_date));
        } else {
            writer.empty();
        }
        for (std::size_t column = service_column + 1; column <= names.size(); ++column) {
            writer.empty();
        }
        writer.end_line();
    }
    return file;
}

DatevFile write_datev_partners(const DatevHeader& header,
                               const std::vector<DatevPartner>& partners) {
    DatevFile file;
    DatevWriter writer(file);
    write_header(writer, header, 16, "Debitoren/Kreditoren", 5);
    const std::vector<std::string> names = {
        "Konto", "Name (Adressattyp Unternehmen)", "Unternehmensgegenstand",
        "Name (Adressattyp natürl. Person)", "Vorname (Adressattyp natürl. Person)",
        "Name (Adressattyp keine Angabe)", "Adressattyp", "Kurzbezeichnung", "EU-Land",
        "EU-UStID", "Anrede", "Titel/Akad. Grad", "Adelstitel", "Namensvorsatz", "Adressart",
        "Straße", "Postfach", "Postleitzahl", "Ort", "Land", "Versandzusatz", "Adresszusatz",
        "Abweichende Anrede", "Abw. Zustellbezeichnung 1", "Abw. Zustellbezeichnung 2",
        "Kennz. Korrespondenzadresse", "Adresse Gültig von", "Adresse Gültig bis", "Telefon",
        "Bemerkung (Telefon)", "Telefon GL", "Bemerkung (Telefon GL)", "E-Mail",
        "Bemerkung (E-Mail)", "Internet", "Bemerkung (Internet)", "Fax", "Bemerkung (Fax)",
        "Sonstige", "Bemerkung (Sonstige)", "Bankleitzahl 1", "Bankbezeichnung 1",
        "Bank-Kontonummer 1", "Länderkennzeichen 1", "IBAN-Nr. 1", "Leerfeld", "SWIFT-Code 1"};
    write_column_names(writer, names);
    for (const DatevPartner& partner : partners) {
        // Each row writes 47 fields to match the names above; the counts in the loops below belong
        // to that total.
        writer.begin_line();
        writer.plain(std::to_string(partner.account));
        writer.text(partner.name, CUSTOMER_FIELD_LENGTH, "Name (Adressattyp Unternehmen)");
        writer.empty();  // Unternehmensgegenstand
        writer.empty();
        writer.empty();
        writer.empty();
        writer.plain("2");  // Adressattyp: Unternehmen
        // The name goes out twice, so a character replaced within its first 15 is reported under
        // both field names.
        writer.text(partner.name, 15, "Kurzbezeichnung");
        // An id is split after its two-character prefix, so DE123456789 gives DE and 123456789.
        // With two characters or fewer there is no number to write and both fields stay empty.
        const bool has_vat_id = partner.vat_id.size() > 2;
        writer.text(has_vat_id ? partner.vat_id.substr(0, 2) : "", 2, "EU-Land");
        writer.text(has_vat_id ? partner.vat_id.substr(2) : "", VAT_ID_LENGTH, "EU-UStID");
        for (int i = 0; i < 4; ++i) writer.empty();  // Anrede … Namensvorsatz
        writer.text("STR", 3, "Adressart");
        writer.text(partner.street, STREET_LENGTH, "Straße");
        writer.empty();  // Postfach
        writer.text(partner.postal_code, POSTAL_CODE_LENGTH, "Postleitzahl");
        writer.text(partner.city, CITY_LENGTH, "Ort");
        writer.text(partner.country_code, 2, "Land");
        for (int i = 0; i < 8; ++i) writer.empty();  // Versandzusatz … Adresse Gültig bis
        writer.text(partner.phone, PHONE_LENGTH, "Telefon");
        writer.empty();
        writer.empty();
        writer.empty();
        writer.text(partner.email, EMAIL_LENGTH, "E-Mail");
        for (int i = 0; i < 10; ++i) writer.empty();  // Bemerkung (E-Mail) … Bank-Kontonummer 1
        writer.text(partner.iban.empty() ? "" : partner.iban.substr(0, 2), 2,
                    "Länderkennzeichen 1");
        writer.text(partner.iban, IBAN_LENGTH, "IBAN-Nr. 1");
        writer.empty();  // Leerfeld
        writer.text(partner.bic, BIC_LENGTH, "SWIFT-Code 1");
        writer.end_line();
    }
    return file;
}

}  // namespace kontavia
