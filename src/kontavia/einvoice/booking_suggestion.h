// The booking suggestion of an e-invoice: what the incoming-invoice form is prefilled with.
// Invoice number and date, the seller as partner (matched to an existing supplier or service
// provider by name, the same rule as for uploaded PDFs), net amount, tax rate, tax and gross
// amount, and the first line's name as description.
//
// There is no suggestion, only a German reason, when the invoice cannot be booked as one incoming
// invoice at one rate: more than one tax rate, a rate other than 0, 7 or 19 %, a credit note, a
// currency other than euro, no positive net amount or no valid date.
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
// `tax_rate`, `tax_cents`, `gross_cents`, `description`.
boost::json::value booking_suggestion_to_json(const BookingSuggestion& suggestion);

}  // namespace kontavia::einvoice
