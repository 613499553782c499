/*
 * Ties each legal form to its name and its account; parsing compares against legal_form_name, so
 * every name is spelled in one place.
 */
#include "kontavia/booking/legal_form.h"

namespace kontavia {

std::string_view legal_form_name(LegalForm form) {
    switch (form) {
        case LegalForm::SOLE_PROPRIETORSHIP: return "sole_proprietorship";
        case LegalForm::PARTNERSHIP: return "partnership";
        case LegalForm::CORPORATION: return "corporation";
    }
    return "sole_proprietorship";
}

std::optional<LegalForm> parse_legal_form(std::string_view name) {
    // A form added to the enum must join this list too, or its name parses to nullopt.
    for (const LegalForm form :
         {LegalForm::SOLE_PROPRIETORSHIP, LegalForm::PARTNERSHIP, LegalForm::CORPORATION}) {
        if (legal_form_name(form) == name) return form;
    }
    return std::nullopt;
}

std::string_view retained_earnings_account(LegalForm form) {
    return form == LegalForm::CORPORATION ? "0860" : "0880";
}

}  // namespace kontavia
