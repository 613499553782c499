/*
 * Matches the column headers and invoice type words of an import list against fixed word tables.
 * normalize_header reduces the input to lower-case ASCII letters and digits, after which plain
 * equality decides. canonical_headers builds the map from field to column, and column_uses walks
 * that map in the other direction. Map and text table are both indexed by the numeric value of
 * ImportField, so their order is tied to the enum.
 */
#include "kontavia/exchange/import_fields.h"

#include <algorithm>

#include "kontavia/core/unicode.h"

namespace kontavia::exchange {

// Names must be written in normalised form, since they are compared as they stand: one with a
// capital, blank or umlaut could never match. A name belongs under one field only, or a single
// column would fill two.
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

// Compares whole words, not parts of them: "betrag" does not match "betragnetto".
template <typename Words>
bool contains(const Words& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

// "Belegfeld 1" becomes "belegfeld1" and "MwSt. %" becomes "mwst".
std::string normalize_header(std::string_view header) {
    // Only ASCII letters and digits survive, so ASCII lower-casing after the decomposition is the
    // whole case mapping ("Ä" decomposes to "A" and a combining mark).
    const std::string decomposed = remove_combining_marks(nfkd(header));
    std::string normal;
    // Works byte by byte: the bytes of a multi-byte UTF-8 character lie outside these ranges and
    // are dropped.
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
            // The test for an empty slot lets the leftmost column win; column 0 is a valid value.
            // With "Datum", "Belegdatum", "Netto", invoice_date gets 0, net_amount gets 2 and
            // column 1 stays unused.
            if (!slot && contains(alias.names, name)) slot = column;
        }
    }
    return columns;
}

namespace {

struct FieldText {
    std::string_view name;
    std::string_view label;
};
// Indexed by ImportField.
constexpr std::array<FieldText, IMPORT_FIELD_COUNT> FIELD_TEXTS{{
    {"invoice_type", "Rechnungsart"},
    {"invoice_number", "Rechnungsnummer"},
    {"invoice_date", "Rechnungsdatum"},
    {"partner_name", "Kunde bzw. Lieferant"},
    {"net_amount", "Nettobetrag"},
    {"gross_amount", "Bruttobetrag"},
    {"tax_rate", "Steuersatz"},
    {"counter_account_code", "Gegenkonto"},
    {"description", "Beschreibung"},
}};

}  // namespace

// The view points to a string literal and stays valid for the whole run. The index is not checked,
// so a new enumerator needs its entry at the same position in FIELD_TEXTS.
std::string_view field_name(ImportField field) {
    return FIELD_TEXTS[static_cast<std::size_t>(field)].name;
}

std::string_view field_label(ImportField field) {
    return FIELD_TEXTS[static_cast<std::size_t>(field)].label;
}

std::vector<ColumnUse> column_uses(const std::vector<std::string>& headers,
                                   const ColumnMap& columns) {
    std::vector<ColumnUse> uses;
    for (std::size_t column = 0; column < headers.size(); ++column) {
        for (std::size_t field = 0; field < IMPORT_FIELD_COUNT; ++field) {
            // A field without a column holds nullopt, which equals no index. The headers must come
            // from the same row as the map, or names and fields would not belong together.
            if (columns[field] == column) {
                uses.push_back({headers[column], static_cast<ImportField>(field)});
            }
        }
    }
    return uses;
}

std::optional<std::string> parse_invoice_type(std::string_view word) {
    const std::string normal = normalize_header(word);
    if (contains(OUTGOING_WORDS, normal)) return std::string("outgoing");
    if (contains(INCOMING_WORDS, normal)) return std::string("incoming");
    return std::nullopt;
}

}  // namespace kontavia::exchange
