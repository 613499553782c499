// Reading an uploaded statement file of any supported format: camt.053 (XML), MT940 or the CSV
// export of a bank, told apart by their content.
//
//   StatementFile file = read_statement_file(bytes, mapping);   // mapping only for CSV files
//
// Files larger than MAX_STATEMENT_BYTES are refused before reading. Failures throw
// AccountingError (XmlError for XML) with the German message of the reader. Pure and safe for
// concurrent use.
#pragma once

#include <cstddef>
#include <string_view>

#include "kontavia/bank/bank_csv_reader.h"
#include "kontavia/bank/bank_statement.h"
#include "kontavia/core/xml_document.h"

namespace kontavia::bank {

inline constexpr std::size_t MAX_STATEMENT_BYTES = MAX_XML_BYTES;

// The format the content is in.
StatementFormat detect_statement_format(std::string_view bytes);

[[nodiscard]] StatementFile read_statement_file(std::string_view bytes, const CsvMapping& mapping);

}  // namespace kontavia::bank
