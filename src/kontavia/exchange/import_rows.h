// The row rules of the invoice import: one record of an import list (the trimmed values of its
// fields) becomes an invoice payload with the errors and warnings the user sees in the preview.
// All errors of a row are collected, not only the first. Pure and thread-safe.
//
//   ImportDefaults defaults;                       // type "auto", tax rate 19, no accounts
//   ImportRecord record;
//   record[field_index(ImportField::invoice_number)] = "RE-1";
//   ...
//   ImportRow row = row_payload(record, defaults, 2);
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kontavia/exchange/import_fields.h"

namespace kontavia::exchange {

// The `defaults` of an import preview, as read from the request (exchange/import_request.h).
struct ImportDefaults {
    // "incoming" or "outgoing" for lines whose type cannot be read; anything else ("auto") means
    // no default (and for PDF lines: the type follows from the number).
    std::string invoice_type = "auto";
    // Used when a line's tax rate cannot be read.
    int tax_rate = 19;
    std::string outgoing_account_code;
    std::string incoming_account_code;
};

// The invoice payload fields an import row fills.
struct ImportPayload {
    std::string invoice_type;  // "incoming", "outgoing" or empty
    std::string invoice_number;
    std::string invoice_date;  // YYYY-MM-DD or empty
    std::string partner_name;
    std::string net_amount;  // two decimals with "." ("100.00"), or empty
    int tax_rate = 0;
    std::string counter_account_code;  // up to four digits, or empty
    std::string description;
};

struct ImportRow {
    int row_number = 0;
    ImportPayload payload;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// The trimmed value of each field (indexed by ImportField), empty when the list has no column.
using ImportRecord = std::array<std::string, IMPORT_FIELD_COUNT>;

constexpr std::size_t field_index(ImportField field) { return static_cast<std::size_t>(field); }

inline constexpr const char* DERIVED_NET_WARNING =
    "Nettobetrag wurde aus dem Bruttobetrag berechnet.";

ImportRow row_payload(const ImportRecord& record, const ImportDefaults& defaults, int row_number);

}  // namespace kontavia::exchange
