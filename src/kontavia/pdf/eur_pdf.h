// The cash-basis profit statement (EÜR) as a PDF to copy into the tax return: A4 portrait, the
// company and the year, then one table in the order of the form's lines (line, Kennzahl, label,
// amount) with the two sums and the surplus; below it the figures outside the profit (private
// withdrawals and deposits, fixed-asset purchases), the VAT prepayments placed by the ten-day
// rule, the payments the statement could not place and the lines the books hold no data for.
// Lines without an amount are left out of the table. The generator reads no database and keeps
// no shared state: safe for concurrent use.
//
//   std::string pdf = generate_eur_pdf(statement, "Muster GmbH", "2027-01-05");
#pragma once

#include <string>
#include <string_view>

#include "kontavia/tax/eur_statement.h"

namespace kontavia {

// The PDF bytes of `statement`; `creation_date` is the local date of the request as "YYYY-MM-DD".
// Throws std::runtime_error only when the PDF writer fails.
[[nodiscard]] std::string generate_eur_pdf(const EurStatement& statement,
                                           std::string_view company_name,
                                           std::string_view creation_date);

// "EUER-2026.pdf".
[[nodiscard]] std::string eur_pdf_filename(int year);

}  // namespace kontavia
