// Readers for the cells of an import list: dates, amounts and tax rates as spreadsheets and
// other programs write them. Each returns nullopt for a cell it cannot read; the row rules
// decide what that means. Pure and thread-safe.
//
//   parse_import_date("15.01.24")       -> "2024-01-15"
//   parse_import_amount("-1.234,56")    -> 123456 (cents; the sign is dropped)
//   parse_import_tax_rate("19,00 %")    -> 19;  parse_import_tax_rate("07") -> nullopt
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kontavia::exchange {

// "YYYY-MM-DD" of a cell that is, as a whole, one of YYYY-MM-DD, DD.MM.YYYY, DD/MM/YYYY,
// DD-MM-YYYY or DD.MM.YY (day and month with one or two digits; YY 00–68 is 2000–2068, 69–99 is
// 1969–1999) and names a real calendar day.
std::optional<std::string> parse_import_date(std::string_view cell);

// The cents of an amount in German (1.234,56) or English (1,234.56) form: only ASCII digits, ",",
// "." and "-" are kept, the mark that stands last is the decimal mark, the absolute value is
// rounded to cents with halves away from zero. "1.234" reads 1.23; nullopt for a cell without
// a number or one too large to hold.
std::optional<std::int64_t> parse_import_amount(std::string_view cell);

// The first run of digits in the cell (bounded by non-digits or the ends) that is exactly 0, 7
// or 19: "7 %" -> 7, "19,00 %" -> 19, "16 %" and "07" -> nullopt.
std::optional<int> parse_import_tax_rate(std::string_view cell);

}  // namespace kontavia::exchange
