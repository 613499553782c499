// The letterhead data: what a generated invoice or offer prints about the issuing company,
// taken from the profile of the user who creates the document (letterhead_data). A user id that
// is empty or names no user gives the neutral defaults below. Shared by invoicing and offers.
// Plain value type and stateless functions; thread-safe.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>
#include <string>

#include "kontavia/pdf/business_document.h"

namespace kontavia {

inline constexpr const char* NEUTRAL_COMPANY_NAME = "Ausführendes Unternehmen";

struct LetterheadData {
    std::string company_name = NEUTRAL_COMPANY_NAME;
    // The printable one-line address of the profile.
    std::string address;
    std::string first_name;
    std::string last_name;
    std::string vat_id;
    std::string logo_filename;
    std::string logo_mime_type;
    // The logo bytes; nullopt when the profile has no logo.
    std::optional<std::string> logo_content;
    bool small_business = false;
    // The members that invoices of the new shape print (§ 14 UStG, § 35a GmbHG, § 37a HGB).
    std::string tax_number;
    std::string country_code = "DE";
    std::string email;
    std::string phone;
    std::string iban;
    std::string bic;
    std::string bank_name;
    int payment_terms_days = 14;
    std::string register_court;
    std::string register_number;
    std::string managing_directors;
    // Street, house number, postal code and city as stored.
    std::string street;
    std::string house_number;
    std::string postal_code;
    std::string city;

    // The trimmed first and last name joined by one blank, an empty part left out.
    std::string contact_name() const;
};

// Copies the issuer members of a generated document from the letterhead: company name,
// one-line address, first and last name, VAT id, tax number, bank and register data. Logo and
// recipient stay the caller's.
void fill_issuer(BusinessDocumentData& data, const LetterheadData& letterhead);

// The letterhead data of the user `user_id`, read on the caller's connection; the neutral
// defaults for an empty or unknown id.
LetterheadData letterhead_data(SQLite::Database& db, std::string_view user_id);

}  // namespace kontavia
