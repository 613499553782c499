// Booking suggestions from the text of an uploaded invoice: number, date, tax rate, net and gross
// amount, and the business partner whose name occurs in the text. The text is whatever the PDF
// text extraction returned; labels are searched case-insensitively with ICU regular expressions.
//
//   std::vector<PartnerName> partners = {{"p-1", "Muster GmbH", "supplier"}};
//   InvoiceSuggestions found = analyze_invoice_text(text, partners);
//   boost::json::object json = suggestions_to_json(found);  // only the fields that were found
//
// Pure and safe for concurrent use (the compiled patterns are shared read-only).
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia {

// A business partner as the analysis needs it, in the partner table's insertion order.
struct PartnerName {
    std::string id;
    std::string name;
    std::string partner_type;
};

struct InvoiceSuggestions {
    std::optional<std::string> invoice_number;
    std::optional<std::string> invoice_date;  // YYYY-MM-DD
    std::optional<int> tax_rate;              // 7 or 19
    std::optional<std::int64_t> net_cents;
    std::optional<std::int64_t> gross_cents;
    std::optional<PartnerName> partner;
};

// A partner name shorter than this (after trimming) is never matched: too many false hits.
inline constexpr std::size_t MIN_PARTNER_NAME_LENGTH = 3;

// The partner with the longest trimmed name (at least MIN_PARTNER_NAME_LENGTH characters) that
// occurs in `text` under full case folding; the first such partner among equally long names.
std::optional<PartnerName> matching_partner(std::string_view text,
                                            const std::vector<PartnerName>& partners);

InvoiceSuggestions analyze_invoice_text(std::string_view text,
                                        const std::vector<PartnerName>& partners);

// The suggestions object of the upload answer: `invoice_number`, `invoice_date`, `tax_rate`,
// `net_amount` and `gross_amount` (such as "1190.00"), `partner_id`, `partner_name`,
// `partner_type`; members that were not found are left out.
boost::json::object suggestions_to_json(const InvoiceSuggestions& suggestions);

// Cents as a plain decimal text with two places and "." as decimal point ("1190.00", "-0.05").
std::string cents_to_decimal_text(std::int64_t cents);

}  // namespace kontavia
