// How the business determines its profit: by balance sheet and profit and loss account (accrual,
// § 4 Abs. 1, § 5 EStG) or by the cash-basis statement, the Einnahmen-Überschuss-Rechnung
// (§ 4 Abs. 3 EStG), open to those who are not obliged to keep books (§ 141 AO). The profile
// member `profit_method` holds the name. Pure and thread-safe.
//
//   parse_profit_method("cash_basis");          // ProfitMethod::CASH_BASIS
//   profit_method_name(DEFAULT_PROFIT_METHOD);  // "balance_sheet"
#pragma once

#include <optional>
#include <string_view>

namespace kontavia {

enum class ProfitMethod { BALANCE_SHEET, CASH_BASIS };

inline constexpr ProfitMethod DEFAULT_PROFIT_METHOD = ProfitMethod::BALANCE_SHEET;

// "balance_sheet" or "cash_basis".
[[nodiscard]] std::string_view profit_method_name(ProfitMethod method);
// The method of one of those names (exactly), nullopt for any other text.
[[nodiscard]] std::optional<ProfitMethod> parse_profit_method(std::string_view name);

}  // namespace kontavia
