/*
 * Maps the profit method to and from its text name by comparing fixed literals, so both functions
 * must change together when a name does.
 */
#include "kontavia/tax/eur_profit_method.h"

namespace kontavia {

std::string_view profit_method_name(ProfitMethod method) {
    return method == ProfitMethod::CASH_BASIS ? "cash_basis" : "balance_sheet";
}

std::optional<ProfitMethod> parse_profit_method(std::string_view name) {
    if (name == "balance_sheet") return ProfitMethod::BALANCE_SHEET;
    if (name == "cash_basis") return ProfitMethod::CASH_BASIS;
    return std::nullopt;
}

}  // namespace kontavia
