/*
 * Turns the bytes of a CSV account export into one bank statement, or into a short preview from
 * which the columns can be assigned. Both entry points use read_table, which decodes the text,
 * splits off the header record and remembers line numbers, and recognise, which maps known header
 * texts to fields. read_bank_csv resolves the mapping to column indexes once, then reads each row
 * through a small lookup, with date_of and amount_of converting the values. The first unreadable
 * value ends the import with an exception, so no partly read statement is ever returned.
 */
#include "kontavia/bank/bank_csv_reader.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "kontavia/core/iban.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/money.h"
#include "kontavia/core/unicode.h"
#include "kontavia/exchange/delimited_text.h"
#include "kontavia/exchange/text_decoding.h"

namespace kontavia::bank {

// Lookups search this table by field or by name, so its order carries no meaning here. name_of
// relies on every CsvField having an entry, so a new enumerator needs a row and a larger array
// size.
const std::array<CsvFieldName, 16> CSV_FIELDS = {{
    {CsvField::ACCOUNT_IBAN, "account_iban", "Auftragskonto", false},
    {CsvField::BOOKING_DATE, "booking_date", "Buchungstag", true},
    {CsvField::VALUE_DATE, "value_date", "Valutadatum", false},
    {CsvField::AMOUNT, "amount", "Betrag", false},
    {CsvField::DEBIT_AMOUNT, "debit_amount", "Soll (Ausgang)", false},
    {CsvField::CREDIT_AMOUNT, "credit_amount", "Haben (Eingang)", false},
    {CsvField::CURRENCY, "currency", "Währung", false},
    {CsvField::COUNTERPARTY_NAME, "counterparty_name", "Begünstigter/Zahlungspflichtiger", false},
    {CsvField::COUNTERPARTY_IBAN, "counterparty_iban", "Kontonummer/IBAN", false},
    {CsvField::COUNTERPARTY_BIC, "counterparty_bic", "BIC", false},
    {CsvField::REMITTANCE_TEXT, "remittance_text", "Verwendungszweck", false},
    {CsvField::END_TO_END_REFERENCE, "end_to_end_reference", "Kundenreferenz (End-to-End)", false},
    {CsvField::MANDATE_REFERENCE, "mandate_reference", "Mandatsreferenz", false},
    {CsvField::CREDITOR_ID, "creditor_id", "Gläubiger-ID", false},
    {CsvField::BOOKING_TEXT, "booking_text", "Buchungstext", false},
    {CsvField::INFO, "info", "Info", false},
}};

namespace {

// Header texts of the CSV-CAMT export (folded: lower case, umlauts as two letters).
struct KnownHeader {
    CsvField field;
    std::string_view header;
};
// Each text must already be in the form folded() produces, otherwise it can never match. Several
// texts may lead to one field. The array size must equal the number of rows: a spare entry would
// hold an empty header and the first enumerator, so a blank column title would be taken for
// ACCOUNT_IBAN.
constexpr std::array<KnownHeader, 20> KNOWN_HEADERS = {{
    {CsvField::ACCOUNT_IBAN, "auftragskonto"},
    {CsvField::BOOKING_DATE, "buchungstag"},
    {CsvField::BOOKING_DATE, "buchungsdatum"},
    {CsvField::VALUE_DATE, "valutadatum"},
    {CsvField::VALUE_DATE, "wertstellung"},
    {CsvField::AMOUNT, "betrag"},
    {CsvField::AMOUNT, "betrag (eur)"},
    {CsvField::AMOUNT, "betrag (€)"},
    {CsvField::DEBIT_AMOUNT, "soll"},
    {CsvField::CREDIT_AMOUNT, "haben"},
    {CsvField::CURRENCY, "waehrung"},
    {CsvField::COUNTERPARTY_NAME, "beguenstigter/zahlungspflichtiger"},
    {CsvField::COUNTERPARTY_IBAN, "kontonummer/iban"},
    {CsvField::COUNTERPARTY_BIC, "bic (swift-code)"},
    {CsvField::REMITTANCE_TEXT, "verwendungszweck"},
    {CsvField::END_TO_END_REFERENCE, "kundenreferenz (end-to-end)"},
    {CsvField::MANDATE_REFERENCE, "mandatsreferenz"},
    {CsvField::CREDITOR_ID, "glaeubiger id"},
    {CsvField::BOOKING_TEXT, "buchungstext"},
    {CsvField::INFO, "info"},
}};

// The "Info" text of a turnover that is noted but not yet booked.
constexpr std::string_view NOTED_ONLY = "vorgemerkt";
// Added to a two-digit year, so "25" becomes 2025 and "99" becomes 2099.
constexpr int TWO_DIGIT_YEAR_BASE = 2000;

// Lower-casing comes first, so the umlaut list needs small letters only. "
// Begünstigter/Zahlungspflichtiger" and "Beguenstigter/Zahlungspflichtiger" both end as
// "beguenstigter/zahlungspflichtiger". Other characters such as "€" stay as they are.
std::string folded(std::string_view header) {
    std::string text = to_lower_unicode(trim_unicode(header));
    const std::array<std::pair<std::string_view, std::string_view>, 4> umlauts = {
        {{"ä", "ae"}, {"ö", "oe"}, {"ü", "ue"}, {"ß", "ss"}}};
    for (const auto& [from, to] : umlauts) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
            // The search resumes behind the inserted letters, so replaced text is not scanned
            // again.
            text.replace(at, from.size(), to);
            at += to.size();
        }
    }
    return text;
}

// The header texts are trimmed, the row fields are kept as read. lines[i] is the reader's line
// number for rows[i], and the two vectors must grow together because error messages pair them by
// index.
struct Table {
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::size_t> lines;
};

Table read_table(std::string_view bytes, std::size_t row_limit) {
    const std::string text = exchange::decode_import_text(bytes).text;
    exchange::DelimitedReader reader(text, exchange::sniff_dialect(text));
    Table table;
    std::vector<std::string> fields;
    // The first record is consumed as the header, so a file with a header alone passes here and
    // yields no rows.
    if (!reader.next(fields)) throw AccountingError("Die CSV-Datei ist leer.");
    for (const std::string& field : fields) table.headers.push_back(trim_unicode(field));
    // The limit is tested before next() is called, so a preview stops without parsing the record
    // after its last row.
    while (table.rows.size() < row_limit && reader.next(fields)) {
        table.rows.push_back(fields);
        table.lines.push_back(reader.line_number());
    }
    return table;
}

// Walks the columns from left to right, and the first column that matches a field keeps it: with
// both "Buchungstag" and "Buchungsdatum" present, the one further left is used. The mapping stores
// the header as the file spells it, not the folded key, because read_bank_csv looks it up again by
// exact text.
CsvMapping recognise(const std::vector<std::string>& headers) {
    CsvMapping mapping;
    for (const std::string& header : headers) {
        const std::string key = folded(header);
        for (const KnownHeader& known : KNOWN_HEADERS) {
            if (key == known.header && !mapping.contains(known.field)) {
                mapping[known.field] = header;
            }
        }
    }
    return mapping;
}

// The minimum for reading a file. A debit or credit column alone is enough, since an export may
// list only one direction.
bool is_complete(const CsvMapping& mapping) {
    return mapping.contains(CsvField::BOOKING_DATE) &&
           (mapping.contains(CsvField::AMOUNT) || mapping.contains(CsvField::DEBIT_AMOUNT) ||
            mapping.contains(CsvField::CREDIT_AMOUNT));
}

const CsvFieldName& name_of(CsvField field) {
    return *std::find_if(CSV_FIELDS.begin(), CSV_FIELDS.end(),
                         [field](const CsvFieldName& name) { return name.field == field; });
}

// Being noreturn, it lets callers use a value right after the check and lets amount_of end without
// a return. The label is normally the header text from the file, so the user finds the column
// under its own name. The problem text comes without a final period, which is added here.
[[noreturn]] void fail(std::size_t line, std::string_view label, const std::string& problem) {
    throw AccountingError("Die CSV-Datei ist fehlerhaft (Zeile " + std::to_string(line) +
                          ", Spalte \"" + std::string(label) + "\"): " + problem + ".");
}

// DD.MM.YYYY, DD.MM.YY or YYYY-MM-DD as "YYYY-MM-DD", or empty.
std::string date_of(std::string_view text) {
    // ISO dates pass through unchanged. Whatever is left must have the length and dots of a German
    // date, and the length is tested first so that the index accesses stay in range.
    if (parse_iso_date(text)) return std::string(text);
    if ((text.size() != 10 && text.size() != 8) || text[2] != '.' || text[5] != '.') return {};
    std::string year(text.substr(6));
    if (year.size() == 2) {
        // std::stoi would throw its own exception type for letters and would accept a sign, so
        // both characters must be digits. The cast is needed because isdigit is undefined for
        // negative char values.
        if (!std::isdigit(static_cast<unsigned char>(year[0])) ||
            !std::isdigit(static_cast<unsigned char>(year[1]))) {
            return {};
        }
        year = std::to_string(TWO_DIGIT_YEAR_BASE + std::stoi(year));
    }
    // "05.03.25" arrives here with the year "2025" and becomes "2025-03-05". The final parse
    // rejects impossible days and months as well as a four-digit year that is not numeric.
    const std::string iso =
        year + "-" + std::string(text.substr(3, 2)) + "-" + std::string(text.substr(0, 2));
    return parse_iso_date(iso) ? iso : std::string();
}

std::int64_t cents_in(std::size_t line, const CsvMapping& mapping, CsvField field,
                      const std::string& text) {
    const std::optional<Decimal> decimal = parse_grouped_amount(text);
    // Three things lead to the same message: text that is no number, a number that is not finite,
    // and one that exact_cents cannot express in whole cents. Nothing is rounded.
    const std::optional<std::int64_t> cents =
        decimal && decimal->is_finite() ? exact_cents(decimal->to_plain_text()) : std::nullopt;
    if (!cents) fail(line, mapping.at(field), "\"" + text + "\" ist kein Betrag in ganzen Cent");
    return *cents;
}

// The signed amount of a row: the amount column, else the credit column (received) or the debit
// column (paid out), whichever holds a value.
template <typename Value>
std::int64_t amount_of(std::size_t line, const CsvMapping& mapping, const Value& value) {
    // A mapped amount column wins, and debit and credit are then not looked at, even if they are
    // mapped too.
    if (mapping.contains(CsvField::AMOUNT)) {
        return cents_in(line, mapping, CsvField::AMOUNT, value(CsvField::AMOUNT));
    }
    const std::string credit = value(CsvField::CREDIT_AMOUNT);
    const std::string debit = value(CsvField::DEBIT_AMOUNT);
    // Some banks write 0,00 into the column that does not apply.
    const std::int64_t received =
        credit.empty() ? 0 : std::abs(cents_in(line, mapping, CsvField::CREDIT_AMOUNT, credit));
    const std::int64_t paid =
        debit.empty() ? 0 : std::abs(cents_in(line, mapping, CsvField::DEBIT_AMOUNT, debit));
    // Compares values rather than texts, so "0,00" beside a real amount is accepted. Both being
    // non-zero implies that both columns are mapped, so at() finds the credit header.
    if (received != 0 && paid != 0) {
        fail(line, mapping.at(CsvField::CREDIT_AMOUNT), "die Zeile hat Beträge in Soll und Haben");
    }
    // Credit "0,00" with debit "-12,50" gives received 0 and paid 1250, hence -1250. A lone "0,00"
    // counts as a stated amount of 0; only two empty cells go on to the error below.
    if (!credit.empty() || !debit.empty()) return received - paid;
    // is_complete guarantees that one of the two columns is mapped when there is no amount column,
    // so the header looked up next exists.
    const CsvField named =
        mapping.contains(CsvField::DEBIT_AMOUNT) ? CsvField::DEBIT_AMOUNT : CsvField::CREDIT_AMOUNT;
    fail(line, mapping.at(named), "kein Betrag angegeben");
}

}  // namespace

CsvColumns csv_columns(std::string_view bytes) {
    Table table = read_table(bytes, CSV_PREVIEW_ROWS);
    CsvColumns columns;
    // Recognition has to run before the headers are moved out of the table.
    columns.recognised = recognise(table.headers);
    columns.complete = is_complete(columns.recognised);
    columns.headers = std::move(table.headers);
    columns.rows = std::move(table.rows);
    return columns;
}

StatementFile read_bank_csv(std::string_view bytes, const CsvMapping& requested) {
    const Table table = read_table(bytes, SIZE_MAX);
    // A requested mapping replaces the recognised one entirely; the two are not merged. Fields it
    // leaves out stay empty even if their header is well known.
    const CsvMapping mapping = requested.empty() ? recognise(table.headers) : requested;
    if (!is_complete(mapping)) {
        throw AccountingError(
            "Die Spalten dieser CSV-Datei sind nicht bekannt. Bitte in der Vorschau zuordnen, "
            "welche Spalte den Buchungstag und welche den Betrag (oder Soll und Haben) enthält.");
    }
    // Resolving headers once keeps the row loop free of text searches. The comparison is exact
    // apart from surrounding blanks, and if two columns share a title the first is used.
    std::map<CsvField, std::size_t> index;
    for (const auto& [field, header] : mapping) {
        const auto found =
            std::find(table.headers.begin(), table.headers.end(), trim_unicode(header));
        if (found == table.headers.end()) {
            throw AccountingError("Die CSV-Datei hat keine Spalte \"" + header + "\" (für " +
                                  std::string(name_of(field).label) + ").");
        }
        index[field] = static_cast<std::size_t>(found - table.headers.begin());
    }
    if (table.rows.empty()) throw AccountingError("Die CSV-Datei enthält keine Umsätze.");

    StatementFile file;
    file.format = StatementFormat::CSV;
    BankStatement& statement = file.statements.emplace_back();
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        const std::vector<std::string>& fields = table.rows[row];
        const std::size_t line = table.lines[row];
        // An unmapped field and a record too short to reach its column both read as an empty
        // string, so optional fields need no checks of their own.
        const auto value = [&](CsvField field) {
            const auto found = index.find(field);
            if (found == index.end() || found->second >= fields.size()) return std::string();
            return trim_unicode(fields[found->second]);
        };
        // Skipped before anything is parsed, so a noted row with a missing date or amount does not
        // fail the import. The word may stand anywhere in the cell, in any case.
        if (to_lower_unicode(value(CsvField::INFO)).find(NOTED_ONLY) != std::string::npos) continue;

        BankTransaction transaction;
        transaction.booking_date = date_of(value(CsvField::BOOKING_DATE));
        if (transaction.booking_date.empty()) {
            fail(line, mapping.at(CsvField::BOOKING_DATE),
                 "\"" + value(CsvField::BOOKING_DATE) + "\" ist kein Datum");
        }
        const std::string value_date = value(CsvField::VALUE_DATE);
        // A missing value date falls back to the booking date, whereas one that is present but
        // unreadable is an error.
        transaction.value_date =
            value_date.empty() ? transaction.booking_date : date_of(value_date);
        if (transaction.value_date.empty()) {
            fail(line, mapping.at(CsvField::VALUE_DATE), "\"" + value_date + "\" ist kein Datum");
        }
        transaction.amount_cents = amount_of(line, mapping, value);
        transaction.currency = value(CsvField::CURRENCY);
        if (transaction.currency.empty()) transaction.currency = std::string(EURO);
        transaction.counterparty_name = value(CsvField::COUNTERPARTY_NAME);
        const std::string counterparty_account = normalize_iban(value(CsvField::COUNTERPARTY_IBAN));
        // Text that is no valid IBAN, such as a plain account number, is left out instead of
        // failing the row.
        if (is_valid_iban(counterparty_account))
            transaction.counterparty_iban = counterparty_account;
        transaction.counterparty_bic = value(CsvField::COUNTERPARTY_BIC);
        transaction.remittance_text = value(CsvField::REMITTANCE_TEXT);
        transaction.end_to_end_reference = value(CsvField::END_TO_END_REFERENCE);
        // NOTPROVIDED is the SEPA placeholder for a missing reference, so it must not be kept as
        // if it were one.
        if (transaction.end_to_end_reference == "NOTPROVIDED")
            transaction.end_to_end_reference.clear();
        transaction.mandate_reference = value(CsvField::MANDATE_REFERENCE);
        transaction.creditor_id = value(CsvField::CREDITOR_ID);
        transaction.booking_text = value(CsvField::BOOKING_TEXT);
        const std::string account = normalize_iban(value(CsvField::ACCOUNT_IBAN));
        // The first row that names an account sets the statement's IBAN, and later rows must agree
        // with it. Rows with an empty account cell are accepted.
        if (statement.iban.empty() && !account.empty()) statement.iban = account;
        if (!account.empty() && account != statement.iban) {
            fail(line, mapping.at(CsvField::ACCOUNT_IBAN),
                 "die Datei enthält Umsätze mehrerer Konten (" + statement.iban + " und " +
                     account + ")");
        }
        statement.transactions.push_back(std::move(transaction));
    }
    // The list can be empty here when every row was only noted; the file is then returned without
    // transactions and in euros.
    statement.currency = statement.transactions.empty() ? std::string(EURO)
                                                        : statement.transactions.front().currency;
    return file;
}

}  // namespace kontavia::bank
