// The invoice fields an import list may hold, the column names that stand for them and the words
// that name an invoice type. Headers and type words are compared in normalised form: Unicode
// compatibility decomposition (NFKD, through ICU), combining marks removed, lower case, and every
// character other than a–z and 0–9 removed, so "Rechnungs-Nr." reads "rechnungsnr" and
// "Geschäftspartner" reads "geschaftspartner" (which is no alias; "Geschaeftspartner" is).
//
//   normalize_header("Gegenkonto (ohne BU-Schlüssel)")   -> "gegenkontoohnebuschlussel"
//   parse_invoice_type(" Ausgangsrechnung ")             -> "outgoing"
//
// Pure and thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia::exchange {

enum class ImportField {
    invoice_type,
    invoice_number,
    invoice_date,
    partner_name,
    net_amount,
    gross_amount,
    tax_rate,
    counter_account_code,
    description,
};
inline constexpr std::size_t IMPORT_FIELD_COUNT = 9;

struct HeaderAlias {
    ImportField field;
    std::vector<std::string_view> names;  // normalised
};

// The normalised column names of each field.
extern const std::array<HeaderAlias, IMPORT_FIELD_COUNT> HEADER_ALIASES;

std::string normalize_header(std::string_view header);

// The column of each field (indexed by ImportField): the first column from the left whose
// normalised name is one of the field's names; nullopt when no column is. Later columns of the
// same field and columns of no field are ignored.
using ColumnMap = std::array<std::optional<std::size_t>, IMPORT_FIELD_COUNT>;
ColumnMap canonical_headers(const std::vector<std::string>& headers);

// The field's payload name ("invoice_number") and its German label ("Rechnungsnummer").
std::string_view field_name(ImportField field);
std::string_view field_label(ImportField field);

// A column of a list that became a field: its header as written and the field.
struct ColumnUse {
    std::string header;
    ImportField field;
};
// The columns that `columns` maps to fields, from left to right.
std::vector<ColumnUse> column_uses(const std::vector<std::string>& headers,
                                   const ColumnMap& columns);

// "incoming" or "outgoing" for a type word ("Erlös", "Ausgang", "Einnahme", "outgoing",
// "Ausgangsrechnung"; "Aufwand", "Ausgabe", "Eingang", "incoming", "Eingangsrechnung"), in any
// spelling that normalises to one of them; nullopt for anything else.
std::optional<std::string> parse_invoice_type(std::string_view word);

}  // namespace kontavia::exchange
