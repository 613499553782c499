// The annual closing PDF: a landscape document of a draft or finalized closing record, with a
// summary page (status, key figures, profit and loss statement, review notes) and, from a new
// page, the list of year-end balances. Fixed texts spell umlauts in ASCII; texts from the record
// and the profile keep theirs. The generator reads no database and keeps no shared state: safe
// for concurrent use.
//
//   ClosingProfile profile{.company_name = "Muster GmbH", ...};
//   std::string pdf = generate_annual_closing_pdf(closing, profile, "2026-01-05");
//   annual_closing_file_name(closing);   // "Jahresabschlussentwurf-2025.pdf"
#pragma once

#include <string>

#include "kontavia/reports/annual_closing.h"

namespace kontavia {

// The company data of the requesting user printed in the meta lines, the footer and the author.
struct ClosingProfile {
    std::string company_name;  // empty: "Unternehmen"
    std::string first_name;
    std::string last_name;
    std::string street;
    std::string house_number;
    std::string postal_code;
    std::string city;
    std::string vat_id;
};

// The PDF bytes of `closing`; `creation_date` (YYYY-MM-DD, the local date) is printed as
// "Erstellt am DD.MM.YYYY". Throws std::runtime_error only when the PDF writer fails.
std::string generate_annual_closing_pdf(const AnnualClosing& closing, const ClosingProfile& profile,
                                        const std::string& creation_date);

// "Jahresabschluss-{year}.pdf" for a finalized record, "Jahresabschlussentwurf-{year}.pdf" for a
// draft.
std::string annual_closing_file_name(const AnnualClosing& closing);

}  // namespace kontavia
