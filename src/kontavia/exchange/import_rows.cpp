/*
 * Turns one record of an import list into an invoice payload and collects what is wrong with it or
 * was assumed. The type and the tax rate are settled first, because a missing net amount is worked
 * out from the gross with that rate and the fallback account depends on both. Rule breaches are
 * added to the row's errors instead of being thrown, so the later fields are still read.
 */
#include "kontavia/exchange/import_rows.h"

#include <optional>

#include "kontavia/booking/account_rules.h"
#include "kontavia/core/money.h"
#include "kontavia/documents/invoice_analysis.h"
#include "kontavia/exchange/cell_readers.h"

namespace kontavia::exchange {
namespace {

constexpr std::size_t ACCOUNT_DIGITS = 4;
constexpr std::int64_t PERCENT = 100;

// Keeps the first four digits and drops all else: "84-00 (19 %)" gives "8400". A text without
// digits gives "", which makes row_payload look for a fallback account.
std::string account_digits(std::string_view value) {
    std::string digits;
    for (const char c : value) {
        if (c >= '0' && c <= '9' && digits.size() < ACCOUNT_DIGITS) digits.push_back(c);
    }
    return digits;
}

// A type read from the row wins over the default. A default such as "auto" gives nullopt, which
// the caller reports as an error.
std::optional<std::string> row_type(std::string_view value, const ImportDefaults& defaults) {
    if (auto type = parse_invoice_type(value)) return type;
    if (defaults.invoice_type == "incoming" || defaults.invoice_type == "outgoing") {
        return defaults.invoice_type;
    }
    return std::nullopt;
}

// The counter account of a row whose file names none: the default of the type, unless that is a
// revenue account of another rate than the row's (then the revenue account of the row's rate);
// without a default the account of the standard chart for type and rate. Adds the warning that
// says where the account came from.
std::string fallback_account(const std::string& type, int tax_rate,
                             const ImportDefaults& defaults, ImportRow& row) {
    const InvoiceType invoice_type = type == "outgoing" ? InvoiceType::OUTGOING
                                                        : InvoiceType::INCOMING;
    const std::string& chosen =
        type == "outgoing" ? defaults.outgoing_account_code : defaults.incoming_account_code;
    const auto bound_rate = revenue_account_rate(chosen);
    // An account bound to no rate fits every row; one bound to 19 is passed over for a row at 7,
    // so that account and rate agree.
    if (!chosen.empty() && (!bound_rate || *bound_rate == tax_rate)) {
        row.warnings.push_back("Gegenkonto " + chosen + " wurde aus den Vorgaben übernommen.");
        return chosen;
    }
    const auto standard = standard_counter_account(invoice_type, tax_rate);
    if (!standard) {
        row.errors.push_back("Für den Steuersatz " + std::to_string(tax_rate) +
                             " % gibt es kein Erlöskonto; bitte ein Gegenkonto angeben.");
        return "";
    }
    row.warnings.push_back("Gegenkonto " + std::string(*standard) +
                           " wurde aus Rechnungsart und Steuersatz bestimmt.");
    return std::string(*standard);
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

    std::optional<std::int64_t> net_cents = parse_import_amount(value(ImportField::net_amount));
    // The gross counts only when the net cannot be read. A net that parses as zero or less is kept
    // and refused below.
    if (!net_cents) {
        if (const auto gross_cents = parse_import_amount(value(ImportField::gross_amount))) {
            // At rate 19 a gross of 11900 cents gives 11900 * 100 / 119 = 10000 cents net; a gross
            // of 10000 gives 8403.36, rounded to 8403.
            net_cents = rounded_product_quotient(*gross_cents, PERCENT, PERCENT + payload.tax_rate);
            if (net_cents) row.warnings.emplace_back(DERIVED_NET_WARNING);
        }
    }
    if (!net_cents || *net_cents <= 0) {
        row.errors.emplace_back("Positiver Netto- oder Bruttobetrag fehlt.");
    }
    // A net refused as not positive is still written, so the row shows it beside the error.
    if (net_cents) payload.net_amount = cents_to_decimal_text(*net_cents);

    payload.counter_account_code = account_digits(value(ImportField::counter_account_code));
    // Without a type no account can be chosen, and the row already carries the error for that.
    if (payload.counter_account_code.empty() && type) {
        payload.counter_account_code = fallback_account(*type, payload.tax_rate, defaults, row);
    }
    payload.description = value(ImportField::description);
    return row;
}

}  // namespace kontavia::exchange
