// The two layouts behind generate_business_document and what they share: the printed positions
// and the splitting of multi-line user texts. Internal to the business document generator.
// Pure and thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/pdf/business_document.h"

namespace kontavia::pdf {

inline constexpr std::string_view DEFAULT_POSITION_DESCRIPTION = "Leistung gemäß Vereinbarung";
inline constexpr std::string_view DEFAULT_UNIT = "Stck";

// One position as the layouts print it.
struct PrintedPosition {
    std::string number;
    std::string description;
    std::string details;   // trimmed; empty when there are none
    std::string quantity;  // with "," as decimal mark
    std::string unit;
    std::int64_t unit_price_cents = 0;
    std::int64_t line_total_cents = 0;
};

// The document's positions, or its single position when it has none: number 1, the trimmed
// description (or the default text), quantity 1, unit "Stck", price and total the net amount.
std::vector<PrintedPosition> printed_positions(const BusinessDocumentData& data);

// The lines of a user text (line feeds, CR LF and CR all break), each trimmed, empty ones left
// out.
std::vector<std::string> text_lines(std::string_view text);

struct DocumentTemplate;
// `adjust`, when given, changes the document template before the layout (PDF/A, attachments).
std::string render_invoice(const BusinessDocumentData& data,
                           const std::function<void(DocumentTemplate&)>& adjust = {});
std::string render_offer(const BusinessDocumentData& data);

}  // namespace kontavia::pdf
