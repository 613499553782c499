// The booking suggestion of an e-invoice: what the incoming-invoice form is prefilled with.
// Invoice number and date, the seller as partner (matched to an existing supplier or service
// provider by name, the same rule as for uploaded PDFs), net amount, tax rate, tax and gross
// amount, and the first line's name as description.
//
// An invoice with several rates is suggested with one position per rate (its net from the tax
// breakdown), so that it is booked as one incoming invoice with positions. There is no
// suggestion, only a German reason, when the invoice cannot be booked: several rates without a
// net per rate, a rate other than 0, 7 or 19 %, a credit note, a currency other than euro, no
// positive net amount or no valid date.
//
//   BookingSuggestion suggestion = suggest_booking(invoice, partners);
//   if (!suggestion.entry) show(suggestion.reason);
//
// Pure and thread-safe.
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kontavia/documents/invoice_analysis.h"
#include "kontavia/einvoice/e_invoice.h"

namespace kontavia::einvoice {

// The net of one rate of an e-invoice with several rates, described by the names of its lines.
struct SuggestedPosition {
    int tax_rate = 0;
    std::int64_t net_cents = 0;
    std::string description;
};

struct SuggestedEntry {
    std::string invoice_number;
    std::string invoice_date;
    std::string partner_name;            // the seller as the invoice names it
    std::optional<PartnerName> partner;  // the matched existing partner
    std::int64_t net_cents = 0;
    int tax_rate = 0;
    std::int64_t tax_cents = 0;
    std::int64_t gross_cents = 0;
    std::string description;
    // One per rate when the invoice has several; empty for one rate. `tax_rate` is then the
    // rate of the largest net.
    std::vector<SuggestedPosition> positions;
};

struct BookingSuggestion {
    std::optional<SuggestedEntry> entry;
    std::string reason;  // German; empty when there is an entry
};

[[nodiscard]] BookingSuggestion suggest_booking(const EInvoice& invoice,
                                                const std::vector<PartnerName>& partners);

// The suggestion as JSON: null without an entry, otherwise `invoice_type` ("incoming"),
// `invoice_number`, `invoice_date`, `partner_name`, `partner_id` and `partner_type` (null when no
// partner matched), `net_amount` and `gross_amount` (such as "1190.00"), `net_cents`,
// `tax_rate`, `tax_cents`, `gross_cents`, `description`; with several rates also `items` (one
// position per rate: description, quantity "1", unit "LS", unit_price the rate's net, tax_rate).
// A position's description names the lines of its rate ("Druckerpapier A4, Toner schwarz"; more
// than three: the first three and "und weitere"), or "Leistungen zu 7 %" when no line has it.
boost::json::value booking_suggestion_to_json(const BookingSuggestion& suggestion);

}  // namespace kontavia::einvoice
