// The BWA as a PDF: A4 landscape, a letterhead with the company logo (or a green "BWA" badge) and
// the company name, the title and meta line, then one table with a row per report line and a
// column per month plus the year total; every page carries the report's note, a disclaimer, the
// company line and its page number. Amounts print as "1.234,56 €", negative ones with a leading
// minus. The generator reads no database and keeps no shared state: safe for concurrent use.
//
//   BwaPdfProfile profile{"Muster GmbH", logo_bytes};
//   std::string pdf = generate_bwa_pdf(report, profile, "2025-03-05");
#pragma once

#include <string>
#include <string_view>

#include "kontavia/reports/bwa.h"

namespace kontavia {

// What the BWA prints about the user's company.
struct BwaPdfProfile {
    std::string company_name;  // empty: "Unternehmen"
    std::string logo_content;  // PNG or JPEG bytes; empty, or not a usable image: the badge
};

// The PDF bytes of `report`; `creation_date` is the local date of the request as "YYYY-MM-DD".
// No text or image content of the inputs makes it fail; throws std::runtime_error only when the
// PDF writer fails.
[[nodiscard]] std::string generate_bwa_pdf(const BwaReport& report, const BwaPdfProfile& profile,
                                           std::string_view creation_date);

// "BWA-2025.pdf".
[[nodiscard]] std::string bwa_pdf_filename(int year);

}  // namespace kontavia
