// The VAT return as a PDF: the Kennzahlen of the form USt 1 A in the order of its lines, each
// with its label, the base in whole euros and the tax in euros and cents, to copy into Mein
// ELSTER; then the check of the booked tax, the notes and the basis of the tax (Soll or Ist).
// A4 portrait. The generator reads no database and keeps no shared state: safe for concurrent
// use.
//
//   std::string pdf = generate_vat_return_pdf(figures, {"Muster GmbH", "27/123/45678"},
//                                             "2027-02-03");
#pragma once

#include <string>
#include <string_view>

#include "kontavia/tax/vat_return.h"

namespace kontavia {

struct VatReturnPdfProfile {
    std::string company_name;  // empty: "Unternehmen"
    std::string tax_number;    // Steuernummer; empty when none is stored
};

// The PDF bytes; `creation_date` is the local date as "YYYY-MM-DD". Throws std::runtime_error
// only when the PDF writer fails.
[[nodiscard]] std::string generate_vat_return_pdf(const VatReturn& figures,
                                                  const VatReturnPdfProfile& profile,
                                                  std::string_view creation_date);

// "UStVA-2027-01.pdf", "UStVA-2027-Q1.pdf".
[[nodiscard]] std::string vat_return_pdf_filename(const VatPeriod& period);

}  // namespace kontavia
