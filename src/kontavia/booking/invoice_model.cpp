/*
 * Holds the arithmetic and the fixed mappings of an invoice: units, tax treatments with their
 * category codes, notes and revenue accounts, and the way from positions to a journal entry.
 * Quantities and prices are read as integers in ten-thousandths and multiplied into a net per
 * line; tax_breakdown groups those nets by rate and adds the tax; invoice_totals sums the groups;
 * invoice_booking_lines turns positions and groups into lines. Cents are rounded at two points,
 * once per line net and once per tax group, and later steps only add. Amounts too large for a line
 * net end in an AccountingError, an unbalanced entry in a std::logic_error.
 */
#include "kontavia/booking/invoice_model.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "kontavia/booking/account_catalogue.h"
#include "kontavia/booking/tax.h"
#include "kontavia/core/decimal.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {

constexpr const char* AMOUNTS_TOO_LARGE = "Die Beträge der Rechnung sind zu groß.";
// quantity (10^-4) × unit price (10^-4 €) is in 10^-8 €; a cent is 10^-2 €.
constexpr std::int64_t PRODUCT_UNITS_PER_CENT = 1000000;

struct TreatmentName {
    TaxTreatment treatment;
    std::string_view name;
};

// Read in both directions, by tax_treatment_name and parse_tax_treatment. A new treatment needs a
// row here; otherwise it would be named "standard" and its own name would not parse.
constexpr std::array<TreatmentName, 7> TREATMENT_NAMES = {{
    {TaxTreatment::STANDARD, "standard"},
    {TaxTreatment::SMALL_BUSINESS, "small_business"},
    {TaxTreatment::REVERSE_CHARGE, "reverse_charge"},
    {TaxTreatment::INTRA_EU_SUPPLY, "intra_eu_supply"},
    {TaxTreatment::EU_SERVICE, "eu_service"},
    {TaxTreatment::EXPORT, "export"},
    {TaxTreatment::EXEMPT, "exempt"},
}};

std::string percent_text(int tax_rate) { return std::to_string(tax_rate) + " %"; }

}  // namespace

// Returns a pointer into INVOICE_UNITS, so the caller does not own it; nullptr for an unknown
// code.
const InvoiceUnit* find_invoice_unit(std::string_view code) {
    for (const auto& unit : INVOICE_UNITS) {
        if (unit.code == code) return &unit;
    }
    return nullptr;
}

std::string_view invoice_unit_label(std::string_view code) {
    const InvoiceUnit* unit = find_invoice_unit(code);
    // An unknown code is returned as its own label. That view points at the caller's text and must
    // not outlive it.
    return unit ? unit->label : code;
}

// Compares the exact spelling: "lfm." with its dot becomes metres, while any text not listed here
// becomes C62, the code for a plain piece.
std::string_view offer_unit_code(std::string_view offer_unit) {
    if (offer_unit == "m²") return "MTK";
    if (offer_unit == "m" || offer_unit == "lfm.") return "MTR";
    return "C62";
}

std::string_view tax_treatment_name(TaxTreatment treatment) {
    for (const auto& entry : TREATMENT_NAMES) {
        if (entry.treatment == treatment) return entry.name;
    }
    return "standard";
}

std::optional<TaxTreatment> parse_tax_treatment(std::string_view name) {
    for (const auto& entry : TREATMENT_NAMES) {
        if (entry.name == name) return entry.treatment;
    }
    return std::nullopt;
}

// The letters are the VAT category codes of electronic invoices. Only STANDARD looks at the rate,
// where 0 % is "Z" and not "S". The switch has no default, so a compiler that warns about
// unhandled enumerators points here when a treatment is added.
std::string_view tax_category(TaxTreatment treatment, int tax_rate) {
    switch (treatment) {
        case TaxTreatment::STANDARD:
            return tax_rate > 0 ? "S" : "Z";
        case TaxTreatment::SMALL_BUSINESS:
            return "E";
        case TaxTreatment::REVERSE_CHARGE:
            return "AE";
        case TaxTreatment::INTRA_EU_SUPPLY:
            return "K";
        case TaxTreatment::EU_SERVICE:
            return "AE";
        case TaxTreatment::EXPORT:
            return "G";
        case TaxTreatment::EXEMPT:
            return "E";
    }
    return "S";
}

// `exemption_reason` is read for EXEMPT alone and is appended as given.
std::string tax_treatment_note(TaxTreatment treatment, std::string_view exemption_reason) {
    switch (treatment) {
        case TaxTreatment::STANDARD:
            return "";
        case TaxTreatment::SMALL_BUSINESS:
            return "Gemäß § 19 UStG wird keine Umsatzsteuer berechnet.";
        case TaxTreatment::REVERSE_CHARGE:
            return "Steuerschuldnerschaft des Leistungsempfängers (§ 13b UStG).";
        case TaxTreatment::INTRA_EU_SUPPLY:
            return "Steuerfreie innergemeinschaftliche Lieferung (§ 4 Nr. 1b, § 6a UStG).";
        case TaxTreatment::EU_SERVICE:
            return "Steuerschuldnerschaft des Leistungsempfängers (Reverse Charge, § 3a Abs. 2 "
                   "UStG, Art. 196 MwStSystRL).";
        case TaxTreatment::EXPORT:
            return "Steuerfreie Ausfuhrlieferung (§ 4 Nr. 1a, § 6 UStG).";
        case TaxTreatment::EXEMPT:
            return "Steuerfreie Leistung: " + std::string(exemption_reason);
    }
    return "";
}

// nullopt for STANDARD, whose revenue account depends on the rate; default_revenue_account maps
// rates to accounts.
std::optional<std::string_view> tax_treatment_revenue_account(TaxTreatment treatment) {
    switch (treatment) {
        case TaxTreatment::STANDARD:
            return std::nullopt;
        case TaxTreatment::SMALL_BUSINESS:
            return std::string_view("8100");
        case TaxTreatment::REVERSE_CHARGE:
            return REVERSE_CHARGE_REVENUE_ACCOUNT;
        case TaxTreatment::INTRA_EU_SUPPLY:
            return INTRA_EU_SUPPLY_REVENUE_ACCOUNT;
        case TaxTreatment::EU_SERVICE:
            return EU_SERVICE_REVENUE_ACCOUNT;
        case TaxTreatment::EXPORT:
            return EXPORT_REVENUE_ACCOUNT;
        case TaxTreatment::EXEMPT:
            return EXEMPT_REVENUE_ACCOUNT;
    }
    return std::nullopt;
}

// Unlike standard_counter_account, this has no empty result: a rate other than 19 or 7 falls to
// 8100.
std::string_view default_revenue_account(int tax_rate) {
    if (tax_rate == 19) return "8400";
    if (tax_rate == 7) return "8300";
    return "8100";
}

std::string_view document_kind_name(DocumentKind kind) {
    return kind == DocumentKind::CREDIT_NOTE ? "credit_note" : "invoice";
}

// Rounds once, on the finished product: 3 × 0.3333 € is 30000 × 3333 / 1000000 = 99.99, so 100
// cents. Rounding the price first would give 99.
Money line_net(std::int64_t quantity_units, std::int64_t unit_price_units) {
    const auto cents =
        rounded_product_quotient(quantity_units, unit_price_units, PRODUCT_UNITS_PER_CENT);
    if (!cents) throw AccountingError(AMOUNTS_TOO_LARGE);
    return Money::from_cents(*cents);
}

// Zero, negative and non-finite numbers are refused along with text that is no number, all as
// nullopt, so the caller cannot tell the reasons apart. "2,5" gives 25000.
std::optional<std::int64_t> read_four_place_decimal(std::string_view text) {
    const auto number = parse_decimal_with_comma(trim_unicode(text));
    if (!number || !number->is_finite() || number->sign() <= 0) return std::nullopt;
    // Too many decimal places are refused and not rounded, so the stored value is the one that was
    // entered.
    if (number->decimal_places() > INVOICE_DECIMAL_PLACES) return std::nullopt;
    if (number->significant_digits() > MAX_SIGNIFICANT_DIGITS) return std::nullopt;
    const auto units = number->to_scaled_integer(INVOICE_DECIMAL_PLACES);
    if (!units || *units > MAX_INVOICE_DECIMAL_UNITS) return std::nullopt;
    return units;
}

std::string four_place_text(std::int64_t units) {
    return Decimal::from_scaled(units, INVOICE_DECIMAL_PLACES).to_plain_text();
}

std::vector<TaxGroup> tax_breakdown(const std::vector<InvoicePosition>& positions,
                                    TaxTreatment treatment) {
    std::vector<TaxGroup> groups;
    // The fixed list sets the order of the groups and also the rates that count: a position at
    // another rate enters no group and would be missing from the totals.
    for (int rate : {19, 7, 0}) {
        Money net;
        // A separate flag, because a net of 0 does not show whether the rate occurs; a rate whose
        // positions sum to 0 still gets its group.
        bool used = false;
        for (const auto& position : positions) {
            if (position.tax_rate != rate) continue;
            net += position.net;
            used = true;
        }
        if (!used) continue;
        Money tax;
        // Tax is taken on the net sum of the rate, not per position: three positions of 33 cents
        // at 19 % give 19 on 99, while 6 on each would give 18. Under any treatment but STANDARD
        // the tax stays 0, whatever the rate.
        if (treatment == TaxTreatment::STANDARD && rate > 0) {
            tax = Money::from_cents(calculate_tax_cents(net.cents(), rate));
        }
        groups.push_back({rate, std::string(tax_category(treatment, rate)), net, tax});
    }
    return groups;
}

InvoiceTotals invoice_totals(const std::vector<TaxGroup>& groups) {
    InvoiceTotals totals;
    for (const auto& group : groups) {
        totals.net += group.net;
        totals.tax += group.tax;
    }
    // Gross is added from rounded parts and not computed anew, so it matches the tax lines to the
    // cent.
    totals.gross = totals.net + totals.tax;
    return totals;
}

namespace {

// Net per counter account in the order of first use; with `with_tax_of_rate`, the tax of each
// rate is added to the first account of that rate.
std::vector<std::pair<std::string, Money>> account_sums(
    const std::vector<InvoicePosition>& positions, const std::vector<TaxGroup>* tax_groups) {
    // A vector with a linear search keeps the order of first use, which a map keyed by account
    // would lose.
    std::vector<std::pair<std::string, Money>> sums;
    std::vector<int> rates_seen;
    for (const auto& position : positions) {
        auto found = std::find_if(sums.begin(), sums.end(), [&](const auto& sum) {
            return sum.first == position.counter_account_code;
        });
        if (found == sums.end()) {
            sums.emplace_back(position.counter_account_code, Money());
            // emplace_back may move the elements and invalidate `found`, so it is set again.
            found = sums.end() - 1;
        }
        found->second += position.net;
        // Adds the tax of a rate only at its first position. With nets of 10000 and 5000 on two
        // accounts at 19 % and a tax of 2850, the first account gets 12850 and the second 5000,
        // together the gross of 17850.
        if (tax_groups != nullptr && std::find(rates_seen.begin(), rates_seen.end(),
                                               position.tax_rate) == rates_seen.end()) {
            rates_seen.push_back(position.tax_rate);
            for (const auto& group : *tax_groups) {
                if (group.tax_rate == position.tax_rate) found->second += group.tax;
            }
        }
    }
    return sums;
}

}  // namespace

// `groups` must be the tax_breakdown of the same `positions`: account lines come from the
// positions, totals and tax lines from the groups, and the balance holds only if both agree.
// `small_business` matters for incoming invoices alone. For 10000 at 19 % and 5000 at 7 %, an
// outgoing invoice debits 1400 with 17250 and credits 10000, 5000, 1900 and 350.
std::vector<BookingLine> invoice_booking_lines(InvoiceType type, DocumentKind kind,
                                               const std::vector<InvoicePosition>& positions,
                                               const std::vector<TaxGroup>& groups,
                                               bool small_business) {
    const InvoiceTotals totals = invoice_totals(groups);
    std::vector<BookingLine> lines;
    if (type == InvoiceType::OUTGOING) {
        lines.push_back({std::string(RECEIVABLE_ACCOUNT), totals.gross.cents(), 0,
                         "Forderung aus Lieferung/Leistung"});
        for (const auto& [account, net] : account_sums(positions, nullptr)) {
            lines.push_back({account, 0, net.cents(), "Nettobetrag Ausgangsrechnung"});
        }
        for (const auto& group : groups) {
            // Besides avoiding empty lines, this keeps rate 0 away from value(), which would throw
            // because that rate has no tax account.
            if (group.tax.is_zero()) continue;
            lines.push_back({std::string(output_tax_account(group.tax_rate).value()), 0,
                             group.tax.cents(), "Umsatzsteuer " + percent_text(group.tax_rate)});
        }
    } else {
        // Tax that cannot be deducted is part of the cost, so it goes onto the expense accounts
        // and no input tax line is written.
        if (small_business) {
            for (const auto& [account, gross] : account_sums(positions, &groups)) {
                lines.push_back({account, gross.cents(), 0,
                                 "Bruttobetrag Eingangsrechnung (kein Vorsteuerabzug)"});
            }
        } else {
            for (const auto& [account, net] : account_sums(positions, nullptr)) {
                lines.push_back({account, net.cents(), 0, "Nettobetrag Eingangsrechnung"});
            }
            for (const auto& group : groups) {
                if (group.tax.is_zero()) continue;
                lines.push_back({std::string(input_tax_account(group.tax_rate).value()),
                                 group.tax.cents(), 0,
                                 "Vorsteuer " + percent_text(group.tax_rate)});
            }
        }
        lines.push_back({std::string(PAYABLE_ACCOUNT), 0, totals.gross.cents(),
                         "Verbindlichkeit aus Lieferung/Leistung"});
    }
    // A credit note is first built as an invoice and then mirrored as a whole, so the rules above
    // exist only once.
    if (kind == DocumentKind::CREDIT_NOTE) {
        for (auto& line : lines) std::swap(line.debit_cents, line.credit_cents);
    }
    std::int64_t debit = 0;
    std::int64_t credit = 0;
    for (const auto& line : lines) {
        debit += line.debit_cents;
        credit += line.credit_cents;
    }
    // Compares the finished lines, after the swap. It fails, for example, when a position has a
    // rate that no group covers, since its net is then booked but absent from the gross.
    if (debit != credit) throw std::logic_error("Buchungssatz ist nicht ausgeglichen.");
    return lines;
}

}  // namespace kontavia
