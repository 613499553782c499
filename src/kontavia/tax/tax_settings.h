// The tax members of the company profile: how often the VAT return is filed, the permanent
// extension of its deadline (Dauerfristverlängerung), the basis of the VAT (Soll or Ist), and the
// numbers of the DATEV export (Beraternummer, Mandantennummer). Read from a profile update and
// from a stored user record. Pure and thread-safe.
//
//   TaxSettings current = tax_settings_of_user(session_user);
//   TaxSettings next = read_tax_settings(request_body, current);  // AccountingError
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kontavia/tax/vat_return.h"

namespace kontavia {

inline constexpr std::int64_t MIN_DATEV_CONSULTANT_NUMBER = 1001;
inline constexpr std::int64_t MAX_DATEV_CONSULTANT_NUMBER = 9999999;
inline constexpr std::int64_t MIN_DATEV_CLIENT_NUMBER = 1;
inline constexpr std::int64_t MAX_DATEV_CLIENT_NUMBER = 99999;

struct TaxSettings {
    VatReturnInterval vat_return_period = VatReturnInterval::MONTHLY;
    bool vat_permanent_extension = false;
    VatBasis vat_basis = VatBasis::ACCRUAL;
    std::optional<std::int64_t> datev_consultant_number;
    std::optional<std::int64_t> datev_client_number;
};

// `current` with the members of `request` that are present, checked in this order:
// vat_return_period ("Der Voranmeldungszeitraum muss „monthly“ oder „quarterly“ sein."),
// vat_permanent_extension (a flag), vat_basis ("Die Versteuerungsart muss „accrual“ (Soll) oder
// „cash“ (Ist) sein."), datev_consultant_number ("Die DATEV-Beraternummer muss eine ganze Zahl
// von 1001 bis 9999999 sein."), datev_client_number ("Die DATEV-Mandantennummer muss eine ganze
// Zahl von 1 bis 99999 sein."). A number given as null or "" is removed. Throws AccountingError.
[[nodiscard]] TaxSettings read_tax_settings(const boost::json::object& request,
                                            const TaxSettings& current);

// The settings of a user record or a stored user row (defaults for absent members).
[[nodiscard]] TaxSettings tax_settings_of_user(const boost::json::object& user);

// The settings of the stored column values: an unknown period or basis text gives the default.
[[nodiscard]] TaxSettings stored_tax_settings(std::string_view vat_return_period,
                                              bool vat_permanent_extension,
                                              std::string_view vat_basis,
                                              std::optional<std::int64_t> datev_consultant_number,
                                              std::optional<std::int64_t> datev_client_number);

// Calls visit(key, value) for each member as the profile shows it, in its order: the period and
// the basis as std::string_view, the extension as bool, the DATEV numbers as
// std::optional<std::int64_t> (null when empty).
template <class Visitor>
void visit_tax_settings(const TaxSettings& settings, Visitor&& visit) {
    visit("vat_return_period", vat_return_interval_name(settings.vat_return_period));
    visit("vat_permanent_extension", settings.vat_permanent_extension);
    visit("vat_basis", vat_basis_name(settings.vat_basis));
    visit("datev_consultant_number", settings.datev_consultant_number);
    visit("datev_client_number", settings.datev_client_number);
}

}  // namespace kontavia
