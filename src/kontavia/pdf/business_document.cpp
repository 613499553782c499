/*
 * Picks the offer or invoice layout by the record's kind and prepares the content for printing:
 * positions with their defaults filled in and amounts still in cents, and user texts cut into
 * trimmed lines.
 */
#include "kontavia/pdf/business_document.h"

#include <string>

#include "kontavia/core/unicode.h"
#include "kontavia/pdf/business_layouts.h"
#include "kontavia/pdf/display_format.h"

namespace kontavia {

std::string generate_business_document(const BusinessDocumentData& data) {
    if (data.kind == "offer") return pdf::render_offer(data);
    return pdf::render_invoice(data);
}

namespace pdf {

std::vector<PrintedPosition> printed_positions(const BusinessDocumentData& data) {
    std::vector<PrintedPosition> positions;
    if (data.items.empty()) {
        std::string description = trim_unicode(data.description);
        if (description.empty()) description = DEFAULT_POSITION_DESCRIPTION;
        positions.push_back(PrintedPosition{"1", std::move(description), "", "1",
                                            std::string(DEFAULT_UNIT), data.net_cents,
                                            data.net_cents});
        return positions;
    }
    // Counts every item, numbered or not: items with no number, 7 and no number print as 1, 7 and
    // 3.
    std::int64_t place = 0;
    for (const BusinessDocumentItem& item : data.items) {
        ++place;
        std::string unit = trim_unicode(item.unit);
        if (unit.empty()) unit = DEFAULT_UNIT;
        positions.push_back(PrintedPosition{std::to_string(item.position_number.value_or(place)),
                                            item.description, trim_unicode(item.details),
                                            format_quantity(item.quantity), std::move(unit),
                                            item.unit_price_cents, item.line_total_cents});
    }
    return positions;
}

std::vector<std::string> text_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // `start` may equal the size after a trailing break; substr then yields an empty piece, which
    // is dropped.
    while (start <= text.size()) {
        // CR LF counts as two breaks. "a\r\nb" gives "a", "" and "b", and the empty piece between
        // them is left out.
        const std::size_t end = text.find_first_of("\r\n", start);
        const std::string line =
            trim_unicode(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (!line.empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace pdf
}  // namespace kontavia
