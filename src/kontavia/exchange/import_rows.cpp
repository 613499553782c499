/*
 * Applies the row rules to one record of a list. row_payload works in a fixed order because later
 * steps need earlier results: a net derived from the gross needs the tax rate, and the fallback
 * account needs the type. A failed check adds an error and processing goes on, so the caller gets
 * a partly filled payload along with its errors.
 */
#include "kontavia/exchange/import_rows.h"

#include <optional>

#include "kontavia/core/money.h"
#include "kontavia/documents/invoice_analysis.h"
#include "kontavia/exchange/cell_readers.h"

namespace kontavia::exchange {
namespace {

constexpr std::size_t ACCOUNT_DIGITS = 4;
constexpr std::int64_t PERCENT = 100;

// Digits after the fourth are ignored: "4400 Erlöse" and "440010" both give "4400". Text without
// digits gives an empty string, which leads to the default account.
std::string account_digits(std::string_view value) {
    std::string digits;
    for (const char c : value) {
        if (c >= '0' && c <= '9' && digits.size() < ACCOUNT_DIGITS) digits.push_back(c);
    }
    return digits;
}

// The cell's own word wins over the default; with a default such as "auto" an unknown word yields
// nullopt, which row_payload reports as an error.
std::optional<std::string> row_type(std::string_view value, const ImportDefaults& defaults) {
    if (auto type = parse_invoice_type(value)) return type;
    if (defaults.invoice_type == "incoming" || defaults.invoice_type == "outgoing") {
        return defaults.invoice_type;
    }
    return std::nullopt;
}

}  // namespace

ImportRow row_payload(const ImportRecord& record, const ImportDefaults& defaults, int row_number) {
    const auto value = [&record](ImportField field) -> const std::string& {
        return record[field_index(field)];
    };
    ImportRow row;
    row.row_number = row_number;
    ImportPayload& payload = row.payload;

    const auto type = row_type(value(ImportField::invoice_type), defaults);
    if (!type) row.errors.emplace_back("Rechnungstyp fehlt oder wurde nicht erkannt.");
    payload.invoice_type = type.value_or("");

    payload.invoice_number = value(ImportField::invoice_number);
    if (payload.invoice_number.empty()) row.errors.emplace_back("Rechnungsnummer fehlt.");

    const auto date = parse_import_date(value(ImportField::invoice_date));
    if (!date) row.errors.emplace_back("Rechnungsdatum fehlt oder ist ungültig.");
    payload.invoice_date = date.value_or("");

    payload.partner_name = value(ImportField::partner_name);
    if (payload.partner_name.empty()) row.errors.emplace_back("Kunde bzw. Lieferant fehlt.");

    payload.tax_rate =
        parse_import_tax_rate(value(ImportField::tax_rate)).value_or(defaults.tax_rate);

    // The gross counts only when the net cannot be read; a readable net of 0 is kept and rejected
    // below. A gross of 119,00 at 19 % gives 11900 * 100 / 119 = 10000 cents, so "100.00" net.
    std::optional<std::int64_t> net_cents = parse_import_amount(value(ImportField::net_amount));
    if (!net_cents) {
        if (const auto gross_cents = parse_import_amount(value(ImportField::gross_amount))) {
            net_cents = rounded_product_quotient(*gross_cents, PERCENT, PERCENT + payload.tax_rate);
            if (net_cents) row.warnings.emplace_back(DERIVED_NET_WARNING);
        }
    }
    if (!net_cents || *net_cents <= 0) {
        row.errors.emplace_back("Positiver Netto- oder Bruttobetrag fehlt.");
    }
    // A zero or negative amount is written too, so the payload shows the value behind the error.
    if (net_cents) payload.net_amount = cents_to_decimal_text(*net_cents);

    payload.counter_account_code = account_digits(value(ImportField::counter_account_code));
    // Without a type it is open which default applies, so the account stays empty. The warning is
    // given even when the chosen default is itself empty.
    if (payload.counter_account_code.empty() && type) {
        const std::string& fallback =
            *type == "outgoing" ? defaults.outgoing_account_code : defaults.incoming_account_code;
        payload.counter_account_code = fallback;
        row.warnings.push_back("Gegenkonto " + (fallback.empty() ? "nicht gesetzt" : fallback) +
                               " wurde aus den Vorgaben übernommen.");
    }
    payload.description = value(ImportField::description);
    return row;
}

}  // namespace kontavia::exchange
