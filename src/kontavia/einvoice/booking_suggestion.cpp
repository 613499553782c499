#include "kontavia/einvoice/booking_suggestion.h"

#include <algorithm>
#include <set>
#include <variant>

#include "kontavia/core/dates.h"
#include "kontavia/core/decimal.h"
#include "kontavia/core/unicode.h"
#include "kontavia/pdf/display_format.h"

namespace kontavia::einvoice {
namespace {

constexpr std::string_view EURO = "EUR";
constexpr int SUPPORTED_RATES[] = {0, 7, 19};
// A position of several rates names at most this many line names, and is as long as the
// invoice form accepts a position's description.
constexpr std::size_t NAMED_LINES_PER_POSITION = 3;
constexpr std::size_t MAX_POSITION_DESCRIPTION = 1000;

BookingSuggestion no_suggestion(std::string reason) { return {std::nullopt, std::move(reason)}; }

// The booked rate of a rate text of the e-invoice, or nullopt when it is not 0, 7 or 19 %.
// Categories without a rate (not subject to VAT) book at 0 %.
std::optional<int> booked_rate(const std::string& rate_text) {
    const std::string text = rate_text.empty() ? std::string("0") : rate_text;
    const std::optional<Decimal> rate = Decimal::parse(text);
    if (rate && rate->is_integer()) {
        const std::optional<std::int64_t> whole = rate->to_scaled_integer(0);
        for (const int supported : SUPPORTED_RATES) {
            if (whole && *whole == supported) return supported;
        }
    }
    return std::nullopt;
}

std::string unsupported_rate(const std::string& rate_text) {
    return "Der Steuersatz von " + pdf::format_quantity(rate_text.empty() ? "0" : rate_text) +
           " % der E-Rechnung kann nicht gebucht werden (möglich sind 0, 7 und 19 %).";
}

// The rate of the tax breakdown (of the lines when the invoice has no breakdown), or a reason
// why there is none; with several rates, the net of each rate as the positions of the booking.
std::variant<int, std::string> booked_rates(const EInvoice& invoice,
                                            std::vector<SuggestedPosition>& positions) {
    std::set<std::string> rates;
    for (const TaxBreakdown& entry : invoice.tax_breakdown) rates.insert(entry.rate);
    if (rates.empty()) {
        for (const InvoiceLine& line : invoice.lines) rates.insert(line.tax_rate);
    }
    if (rates.empty()) return std::string("Die E-Rechnung nennt keinen Steuersatz.");
    if (rates.size() == 1) {
        const auto rate = booked_rate(*rates.begin());
        if (!rate) return unsupported_rate(*rates.begin());
        return *rate;
    }
    // Several rates book as one invoice with one position per rate of the breakdown; without
    // a breakdown with its net amounts there is nothing to book them from.
    std::int64_t largest_basis = -1;
    int main_rate = 0;
    for (const TaxBreakdown& entry : invoice.tax_breakdown) {
        const auto rate = booked_rate(entry.rate);
        if (!rate) return unsupported_rate(entry.rate);
        if (!entry.basis_cents || *entry.basis_cents <= 0) {
            return std::string(
                "Die E-Rechnung enthält mehrere Steuersätze ohne Nettobetrag je Satz und muss "
                "von Hand gebucht werden.");
        }
        auto found = std::find_if(positions.begin(), positions.end(),
                                  [&](const SuggestedPosition& p) { return p.tax_rate == *rate; });
        if (found == positions.end()) {
            positions.push_back({*rate, 0, std::string()});
            found = positions.end() - 1;
        }
        if (__builtin_add_overflow(found->net_cents, *entry.basis_cents, &found->net_cents)) {
            return std::string("Die Beträge der E-Rechnung sind zu groß.");
        }
        if (found->net_cents > largest_basis) {
            largest_basis = found->net_cents;
            main_rate = *rate;
        }
    }
    if (positions.empty()) {
        return std::string(
            "Die E-Rechnung enthält mehrere Steuersätze ohne Nettobetrag je Satz und muss von "
            "Hand gebucht werden.");
    }
    return main_rate;
}

// The description of the position of one rate: the distinct names of the invoice's lines at
// that rate in line order, the first three of them when there are more.
std::string position_description(const EInvoice& invoice, int rate) {
    std::vector<std::string> names;
    bool more = false;
    for (const InvoiceLine& line : invoice.lines) {
        if (line.name.empty() || booked_rate(line.tax_rate) != rate) continue;
        if (std::find(names.begin(), names.end(), line.name) != names.end()) continue;
        if (names.size() == NAMED_LINES_PER_POSITION) {
            more = true;
            break;
        }
        names.push_back(line.name);
    }
    if (names.empty()) return "Leistungen zu " + std::to_string(rate) + " %";
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    if (more) text += " und weitere";
    return first_code_points(text, MAX_POSITION_DESCRIPTION);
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
    std::vector<SuggestedPosition> positions;
    const std::variant<int, std::string> rate = booked_rates(invoice, positions);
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
    for (SuggestedPosition& position : positions) {
        position.description = position_description(invoice, position.tax_rate);
    }
    entry.positions = std::move(positions);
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
    boost::json::object record{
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
    if (!entry.positions.empty()) {
        boost::json::array items;
        for (const SuggestedPosition& position : entry.positions) {
            items.push_back(boost::json::object{
                {"description", position.description},
                {"quantity", "1"},
                {"unit", "LS"},
                {"unit_price", cents_to_decimal_text(position.net_cents)},
                {"tax_rate", position.tax_rate}});
        }
        record["items"] = std::move(items);
    }
    return record;
}

}  // namespace kontavia::einvoice
