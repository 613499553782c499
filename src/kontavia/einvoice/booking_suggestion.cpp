#include "kontavia/einvoice/booking_suggestion.h"

#include <set>
#include <variant>

#include "kontavia/core/dates.h"
#include "kontavia/core/decimal.h"
#include "kontavia/pdf/display_format.h"

namespace kontavia::einvoice {
namespace {

constexpr std::string_view EURO = "EUR";
constexpr int SUPPORTED_RATES[] = {0, 7, 19};

BookingSuggestion no_suggestion(std::string reason) { return {std::nullopt, std::move(reason)}; }

// The one whole rate of the tax breakdown (of the lines when the invoice has no breakdown), or
// a reason why there is none.
std::variant<int, std::string> single_rate(const EInvoice& invoice) {
    std::set<std::string> rates;
    for (const TaxBreakdown& entry : invoice.tax_breakdown) rates.insert(entry.rate);
    if (rates.empty()) {
        for (const InvoiceLine& line : invoice.lines) rates.insert(line.tax_rate);
    }
    if (rates.empty()) return std::string("Die E-Rechnung nennt keinen Steuersatz.");
    if (rates.size() > 1) {
        return std::string(
            "Die E-Rechnung enthält mehrere Steuersätze und muss von Hand gebucht werden.");
    }
    // Categories without a rate (not subject to VAT) book at 0 %.
    const std::string& text = rates.begin()->empty() ? std::string("0") : *rates.begin();
    const std::optional<Decimal> rate = Decimal::parse(text);
    if (rate && rate->is_integer()) {
        const std::optional<std::int64_t> whole = rate->to_scaled_integer(0);
        for (const int supported : SUPPORTED_RATES) {
            if (whole && *whole == supported) return supported;
        }
    }
    return "Der Steuersatz von " + pdf::format_quantity(text) +
           " % der E-Rechnung kann nicht gebucht werden (möglich sind 0, 7 und 19 %).";
}

}  // namespace

BookingSuggestion suggest_booking(const EInvoice& invoice,
                                  const std::vector<PartnerName>& partners) {
    // A credit note would have to be booked as a reduction, not as an invoice.
    if (is_credit_note(invoice)) {
        return no_suggestion("Gutschriften können nicht als Eingangsrechnung gebucht werden.");
    }
    if (invoice.currency != EURO) {
        return no_suggestion("Nur E-Rechnungen in Euro können gebucht werden.");
    }
    const std::variant<int, std::string> rate = single_rate(invoice);
    if (const auto* reason = std::get_if<std::string>(&rate)) return no_suggestion(*reason);
    const DocumentTotals& totals = invoice.totals;
    if (!totals.tax_basis_cents || *totals.tax_basis_cents <= 0) {
        return no_suggestion("Die E-Rechnung nennt keinen Nettobetrag größer als 0.");
    }
    if (!parse_iso_date(invoice.issue_date)) {
        return no_suggestion("Die E-Rechnung nennt kein Rechnungsdatum.");
    }

    SuggestedEntry entry;
    entry.invoice_number = invoice.invoice_number;
    entry.invoice_date = invoice.issue_date;
    entry.partner_name = invoice.seller.name;
    std::vector<PartnerName> suppliers;
    for (const PartnerName& partner : partners) {
        if (partner.partner_type == "supplier" || partner.partner_type == "service_provider") {
            suppliers.push_back(partner);
        }
    }
    entry.partner = matching_partner(invoice.seller.name, suppliers);
    entry.net_cents = *totals.tax_basis_cents;
    entry.tax_rate = std::get<int>(rate);
    entry.tax_cents = totals.tax_total_cents;
    if (totals.grand_total_cents) {
        entry.gross_cents = *totals.grand_total_cents;
    } else if (__builtin_add_overflow(entry.net_cents, entry.tax_cents, &entry.gross_cents)) {
        return no_suggestion("Die Beträge der E-Rechnung sind zu groß.");
    }
    if (!invoice.lines.empty()) entry.description = invoice.lines.front().name;
    return {std::move(entry), std::string()};
}

boost::json::value booking_suggestion_to_json(const BookingSuggestion& suggestion) {
    if (!suggestion.entry) return nullptr;
    const SuggestedEntry& entry = *suggestion.entry;
    boost::json::value partner_id = nullptr;
    boost::json::value partner_type = nullptr;
    if (entry.partner) {
        partner_id = entry.partner->id;
        partner_type = entry.partner->partner_type;
    }
    return boost::json::object{
        {"invoice_type", "incoming"},
        {"invoice_number", entry.invoice_number},
        {"invoice_date", entry.invoice_date},
        {"partner_name", entry.partner ? entry.partner->name : entry.partner_name},
        {"partner_id", partner_id},
        {"partner_type", partner_type},
        {"net_amount", cents_to_decimal_text(entry.net_cents)},
        {"gross_amount", cents_to_decimal_text(entry.gross_cents)},
        {"net_cents", entry.net_cents},
        {"tax_rate", entry.tax_rate},
        {"tax_cents", entry.tax_cents},
        {"gross_cents", entry.gross_cents},
        {"description", entry.description},
    };
}

}  // namespace kontavia::einvoice
