// The legal form of the business, as far as the books depend on it: where the results of earlier
// years are carried. Sole proprietors and partnerships carry them on the variable capital account
// 0880 (and book private withdrawals and deposits on 1800/1890); corporations (GmbH, UG, AG) on
// 0860 "Gewinnvortrag vor Verwendung" (SKR03). Pure and thread-safe.
#pragma once

#include <optional>
#include <string_view>

namespace kontavia {

enum class LegalForm { SOLE_PROPRIETORSHIP, PARTNERSHIP, CORPORATION };

inline constexpr LegalForm DEFAULT_LEGAL_FORM = LegalForm::SOLE_PROPRIETORSHIP;

// "sole_proprietorship", "partnership" or "corporation".
[[nodiscard]] std::string_view legal_form_name(LegalForm form);
// The form of one of those names (exactly), nullopt for any other text.
[[nodiscard]] std::optional<LegalForm> parse_legal_form(std::string_view name);

// The equity account that takes the results of earlier years: "0880" or "0860".
[[nodiscard]] std::string_view retained_earnings_account(LegalForm form);

inline constexpr std::string_view PRIVATE_WITHDRAWALS_ACCOUNT = "1800";
inline constexpr std::string_view PRIVATE_DEPOSITS_ACCOUNT = "1890";

}  // namespace kontavia
