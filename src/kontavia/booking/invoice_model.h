// The invoice model: positions with quantity, unit and unit price, the tax breakdown per rate,
// the tax cases of the UStG, the document kind (invoice or Rechnungskorrektur) and the journal
// lines of an invoice with several positions. The PDF and the e-invoice are both written from
// these records. Pure: reads no database, writes nothing. Thread-safe.
//
//   std::vector<InvoicePosition> positions = ...;                   // checked, nets computed
//   std::vector<TaxGroup> groups = tax_breakdown(positions, TaxTreatment::STANDARD);
//   auto lines = invoice_booking_lines(InvoiceType::OUTGOING, DocumentKind::INVOICE,
//                                      positions, groups, false);
//
// Money rules: a line net is quantity × unit price rounded to the cent (halves away from zero);
// the tax of a rate is the rate applied once to the sum of that rate's line nets, rounded the
// same way (never per line); the invoice's net, tax and gross are the sums of the groups.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/booking/account_rules.h"
#include "kontavia/booking/booking_proposal.h"
#include "kontavia/core/money.h"

namespace kontavia {

inline constexpr std::size_t MAX_INVOICE_ITEMS = 200;
// Quantities and unit prices are exact to four decimal places.
inline constexpr int INVOICE_DECIMAL_PLACES = 4;
inline constexpr std::int64_t INVOICE_DECIMAL_SCALE = 10000;
// A quantity or unit price above this is refused (keeps every product inside 128 bits and the
// line nets inside 64 bits).
inline constexpr std::int64_t MAX_INVOICE_DECIMAL_UNITS = 1000000000LL * INVOICE_DECIMAL_SCALE;
// § 33 UStDV: invoices up to this gross amount may leave out the buyer's address.
inline constexpr std::int64_t SMALL_AMOUNT_INVOICE_LIMIT_CENTS = 25000;

// A unit of UN/ECE Recommendation 20 with its German label.
struct InvoiceUnit {
    std::string_view code;
    std::string_view label;
};

// The units an invoice position may use, in the order the form lists them.
inline constexpr std::array<InvoiceUnit, 16> INVOICE_UNITS = {{
    {"C62", "Stück"},
    {"HUR", "Stunde"},
    {"MIN", "Minute"},
    {"DAY", "Tag"},
    {"WEE", "Woche"},
    {"MON", "Monat"},
    {"ANN", "Jahr"},
    {"KGM", "Kilogramm"},
    {"TNE", "Tonne"},
    {"MTR", "Meter"},
    {"MTK", "Quadratmeter"},
    {"MTQ", "Kubikmeter"},
    {"LTR", "Liter"},
    {"KMT", "Kilometer"},
    {"KWH", "Kilowattstunde"},
    {"LS", "Pauschale"},
}};
inline constexpr std::string_view DEFAULT_INVOICE_UNIT = "C62";

// The unit with this code, nullptr when the list has none.
[[nodiscard]] const InvoiceUnit* find_invoice_unit(std::string_view code);

// The German label of a unit code; the code itself when the list does not know it.
[[nodiscard]] std::string_view invoice_unit_label(std::string_view code);

// The invoice unit of an offer unit: Stck -> C62, m² -> MTK, m and lfm. -> MTR; C62 otherwise.
[[nodiscard]] std::string_view offer_unit_code(std::string_view offer_unit);

enum class TaxTreatment {
    STANDARD,         // German VAT at 0, 7 or 19 %
    SMALL_BUSINESS,   // § 19 UStG: no VAT shown
    REVERSE_CHARGE,   // § 13b UStG: the buyer owes the tax
    INTRA_EU_SUPPLY,  // § 4 Nr. 1b, § 6a UStG
    EU_SERVICE,       // § 3a Abs. 2 UStG: reverse charge in the buyer's EU country
    EXPORT,           // § 4 Nr. 1a, § 6 UStG
    EXEMPT,           // other § 4 exemptions, with the reason
};

// "standard", "small_business", "reverse_charge", "intra_eu_supply", "eu_service", "export",
// "exempt".
[[nodiscard]] std::string_view tax_treatment_name(TaxTreatment treatment);
[[nodiscard]] std::optional<TaxTreatment> parse_tax_treatment(std::string_view name);

// The tax category of EN 16931 (UNTDID 5305) of a rate in a tax case: S, Z, E, AE, K, G.
[[nodiscard]] std::string_view tax_category(TaxTreatment treatment, int tax_rate);

// The sentence the invoice prints for a tax case without German VAT; empty for the standard case.
[[nodiscard]] std::string tax_treatment_note(TaxTreatment treatment,
                                             std::string_view exemption_reason);

// The revenue account of a tax case that books no German output tax; nullopt for the standard
// case (whose account follows the rate or the user's choice).
[[nodiscard]] std::optional<std::string_view> tax_treatment_revenue_account(TaxTreatment treatment);

// The revenue account of a rate in the standard case: 0 -> 8100, 7 -> 8300, 19 -> 8400.
[[nodiscard]] std::string_view default_revenue_account(int tax_rate);

enum class DocumentKind { INVOICE, CREDIT_NOTE };

// "invoice" / "credit_note".
[[nodiscard]] std::string_view document_kind_name(DocumentKind kind);

struct InvoicePosition {
    int position_number = 0;
    std::string description;
    std::string quantity;               // exact decimal text, "." as decimal point ("1.5")
    std::int64_t quantity_units = 0;    // ten-thousandths
    std::string unit;                   // UN/ECE code
    std::string unit_price;             // exact decimal text of the net unit price in euros
    std::int64_t unit_price_units = 0;  // ten-thousandths of a euro
    int tax_rate = 0;
    std::string counter_account_code;
    Money net;
    // The position of the corrected invoice that a credit note position reverses, when known.
    std::optional<int> corrects_position_number;
};

struct TaxGroup {
    int tax_rate = 0;
    std::string tax_category;
    Money net;
    Money tax;
};

struct InvoiceTotals {
    Money net;
    Money tax;
    Money gross;
};

// quantity × unit price (both in ten-thousandths) in cents, rounded half away from zero;
// AccountingError "Die Beträge der Rechnung sind zu groß." when it leaves 64 bits.
[[nodiscard]] Money line_net(std::int64_t quantity_units, std::int64_t unit_price_units);

// A decimal text with at most four places, greater than zero and at most
// MAX_INVOICE_DECIMAL_UNITS, in ten-thousandths; nullopt otherwise. "," counts as ".".
[[nodiscard]] std::optional<std::int64_t> read_four_place_decimal(std::string_view text);

// Ten-thousandths as plain decimal text without trailing zeros: 15000 -> "1.5".
[[nodiscard]] std::string four_place_text(std::int64_t units);

// The groups per rate (19, 7, 0 in this order, each only when used) with the tax of each rate
// applied once to its sum of line nets; no tax outside the standard case.
[[nodiscard]] std::vector<TaxGroup> tax_breakdown(const std::vector<InvoicePosition>& positions,
                                                  TaxTreatment treatment);

// The sums of the groups.
[[nodiscard]] InvoiceTotals invoice_totals(const std::vector<TaxGroup>& groups);

// The balanced journal lines of an invoice with positions. Outgoing: receivable debit gross, one
// revenue line per counter account (in the order of first use), one output tax line per rate
// with tax. Incoming: one cost line per counter account, one input tax line per rate with tax,
// the payable credit gross; with `small_business` the tax is no input tax and is booked with the
// cost of the first account of its rate. A credit note books the same lines on the other side.
// With one position these are exactly the lines of build_booking_proposal.
[[nodiscard]] std::vector<BookingLine> invoice_booking_lines(
    InvoiceType type, DocumentKind kind, const std::vector<InvoicePosition>& positions,
    const std::vector<TaxGroup>& groups, bool small_business);

}  // namespace kontavia
