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

// The members as the profile shows them, added to `user`.
void add_tax_settings(boost::json::object& user, const TaxSettings& settings);

}  // namespace kontavia
