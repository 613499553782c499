// Reads the CSV account exports of German banks into one statement of bank_statement.h.
//
//   CsvColumns columns = csv_columns(bytes);                 // header and a few rows, for a
//   preview StatementFile file = read_bank_csv(bytes, mapping);     // mapping: {} for CSV-CAMT
//   files
//
// The bytes are decoded and the dialect recognised as for every CSV import (exchange/
// text_decoding.h, exchange/delimited_text.h). The first record names the columns. A file with
// the columns of the "CSV-CAMT" export of the German savings banks and many others
// ("Auftragskonto", "Buchungstag", "Valutadatum", "Buchungstext", "Verwendungszweck",
// "Glaeubiger ID", "Mandatsreferenz", "Kundenreferenz (End-to-End)", "Beguenstigter/
// Zahlungspflichtiger", "Kontonummer/IBAN", "BIC (SWIFT-Code)", "Betrag", "Waehrung", "Info")
// is read without a mapping; any other file needs a mapping that names the column of each field
// by its header text; the amount may stand in one signed column or in a debit ("Soll") and a
// credit ("Haben") column, whose values count as paid out and received whatever their sign.
// Rows whose "Info" says the turnover is only noted ("vorgemerkt") are no
// bookings and are left out. Dates are read as DD.MM.YYYY, DD.MM.YY or YYYY-MM-DD, amounts in
// German or English form with at most two decimals. A CSV export states no balances.
//
// Throws AccountingError with a German message naming the row and column for a file without a
// header or rows, an unknown layout without a mapping, a mapping naming a missing column, or a
// value that cannot be read. Pure and safe for concurrent use.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/bank/bank_statement.h"

namespace kontavia::bank {

// The fields a column can be mapped to, by their names in requests.
enum class CsvField {
    ACCOUNT_IBAN,
    BOOKING_DATE,
    VALUE_DATE,
    AMOUNT,
    DEBIT_AMOUNT,   // money paid out, in a column of its own ("Soll")
    CREDIT_AMOUNT,  // money received, in a column of its own ("Haben")
    CURRENCY,
    COUNTERPARTY_NAME,
    COUNTERPARTY_IBAN,
    COUNTERPARTY_BIC,
    REMITTANCE_TEXT,
    END_TO_END_REFERENCE,
    MANDATE_REFERENCE,
    CREDITOR_ID,
    BOOKING_TEXT,
    INFO,
};

struct CsvFieldName {
    CsvField field;
    std::string_view name;   // "booking_date"
    std::string_view label;  // "Buchungstag", for messages
    // The booking date is required; so is an amount, which may stand in the amount column or in
    // the debit and credit columns (none of them is required alone).
    bool required;
};
// Every field with its request name, in the order above.
extern const std::array<CsvFieldName, 16> CSV_FIELDS;

// Field → header text of its column.
using CsvMapping = std::map<CsvField, std::string>;

// The most rows a preview shows.
inline constexpr std::size_t CSV_PREVIEW_ROWS = 10;

struct CsvColumns {
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;  // the first CSV_PREVIEW_ROWS data rows
    // The mapping the headers give by themselves (the CSV-CAMT columns that are present).
    CsvMapping recognised;
    // True when `recognised` holds the booking date and an amount (the amount column, or a
    // debit or credit column), so no mapping is needed.
    bool complete = false;
};

[[nodiscard]] CsvColumns csv_columns(std::string_view bytes);

// Reads every row; an empty mapping uses the recognised one.
[[nodiscard]] StatementFile read_bank_csv(std::string_view bytes, const CsvMapping& mapping);

}  // namespace kontavia::bank
