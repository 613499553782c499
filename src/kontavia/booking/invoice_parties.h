// The parties of an issued outgoing invoice or credit note: the seller and the buyer exactly as
// the invoice names them. Captured when the invoice is posted and kept unchanged afterwards, so
// that every document written from the invoice later (the e-invoice files, the checklist of
// missing data) names the parties the invoice was issued to and by, whatever happens to the
// company profile or the partner record since. Texts are kept as stored, untrimmed; the writers
// apply their own rules. Plain value types; thread-safe as values.
#pragma once

#include <string>

namespace kontavia {

// The issuing company as the profile stood at posting.
struct SellerParty {
    std::string name;
    // The printable one-line address of the profile (the letterhead of the PDF).
    std::string address;
    // Street and house number joined by one blank, as the e-invoice writes them.
    std::string street_line;
    std::string postal_code;
    std::string city;
    std::string country_code;
    std::string vat_id;
    std::string tax_number;
    // First and last name of the profile joined by one blank.
    std::string contact_name;
    std::string phone;
    std::string email;
    std::string iban;
    std::string bic;
    std::string bank_name;
    std::string register_court;
    std::string register_number;
    std::string managing_directors;
    // The profile was a small business (§ 19 UStG) when the invoice was posted.
    bool small_business = false;
};

// The customer as the invoice names it: the invoice's own buyer VAT id and buyer reference
// where it has them, otherwise those of the partner record at posting.
struct BuyerParty {
    std::string name;
    std::string street_line;
    std::string postal_code;
    std::string city;
    std::string country_code;
    std::string vat_id;
    std::string email;
    std::string buyer_reference;
};

struct InvoiceParties {
    SellerParty seller;
    BuyerParty buyer;
};

}  // namespace kontavia
