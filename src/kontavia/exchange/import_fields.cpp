/*
 * Maps the column names of an import list to invoice fields, and type words to an invoice type.
 * Both lookups first reduce the text with normalize_header and then demand an exact match against
 * fixed word tables, so variants in case, spacing and punctuation meet in one entry. The table
 * entries are compared as they stand, so an entry holding anything but a–z and 0–9 could never
 * match.
 */
#include "kontavia/exchange/import_fields.h"

#include <algorithm>

#include "kontavia/core/unicode.h"

namespace kontavia::exchange {

// No name stands under two fields; canonical_headers would otherwise assign one column to both.
const std::array<HeaderAlias, IMPORT_FIELD_COUNT> HEADER_ALIASES{{
    {ImportField::invoice_type, {"art", "typ", "belegart", "rechnungstyp"}},
    {ImportField::invoice_number,
     {"nummer", "belegnr", "belegfeld1", "belegnummer", "rechnungsnr", "rechnungsnummer"}},
    {ImportField::invoice_date, {"datum", "belegdatum", "rechnungsdatum"}},
    {ImportField::partner_name,
     {"name", "kunde", "partner", "adressat", "lieferant", "buchungstext", "dienstleister",
      "geschaeftspartner"}},
    {ImportField::net_amount, {"netto", "netamount", "betragnetto", "nettobetrag"}},
    {ImportField::gross_amount,
     {"betrag", "brutto", "umsatz", "grossamount", "bruttobetrag", "gesamtbetrag",
      "rechnungsbetrag"}},
    {ImportField::tax_rate, {"ust", "mwst", "taxrate", "steuersatz", "umsatzsteuer"}},
    {ImportField::counter_account_code,
     {"konto", "sachkonto", "gegenkonto", "kontonummer", "gegenkontoohnebusschluessel"}},
    {ImportField::description, {"leistung", "beschreibung", "verwendungszweck"}},
}};

namespace {

constexpr std::array<std::string_view, 5> OUTGOING_WORDS{"erloes", "ausgang", "einnahme",
                                                         "outgoing", "ausgangsrechnung"};
constexpr std::array<std::string_view, 5> INCOMING_WORDS{"aufwand", "ausgabe", "eingang",
                                                         "incoming", "eingangsrechnung"};

template <typename Words>
bool contains(const Words& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

// A text without letters or digits, such as "%", gives an empty string, which matches no table
// entry; "MwSt. %" gives "mwst".
std::string normalize_header(std::string_view header) {
    // Only ASCII letters and digits survive, so ASCII lower-casing after the decomposition is the
    // whole case mapping ("Ä" decomposes to "A" and a combining mark).
    const std::string decomposed = remove_combining_marks(nfkd(header));
    std::string normal;
    for (const char c : decomposed) {
        if (c >= 'A' && c <= 'Z') {
            normal.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            normal.push_back(c);
        }
    }
    return normal;
}

ColumnMap canonical_headers(const std::vector<std::string>& headers) {
    ColumnMap columns;
    for (std::size_t column = 0; column < headers.size(); ++column) {
        const std::string name = normalize_header(headers[column]);
        for (const HeaderAlias& alias : HEADER_ALIASES) {
            auto& slot = columns[static_cast<std::size_t>(alias.field)];
            // An occupied slot is kept: with the headers Nummer, Datum, Belegdatum the date is
            // read from column 1 (counted from 0) and column 2 is ignored.
            if (!slot && contains(alias.names, name)) slot = column;
        }
    }
    return columns;
}

// Whole words only: "Eingang" gives incoming, while "Eingangsbeleg" and an empty cell give
// nullopt, which leaves the caller free to apply a default.
std::optional<std::string> parse_invoice_type(std::string_view word) {
    const std::string normal = normalize_header(word);
    if (contains(OUTGOING_WORDS, normal)) return std::string("outgoing");
    if (contains(INCOMING_WORDS, normal)) return std::string("incoming");
    return std::nullopt;
}

}  // namespace kontavia::exchange
