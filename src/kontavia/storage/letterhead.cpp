/*
 * Reads the issuer details of one user's profile row and hands the printable part of them to a
 * generated document. letterhead_data starts from the defaults of LetterheadData and overwrites
 * them only once a row is found; fill_issuer then copies the result member by member. Both work on
 * plain values and keep no state between calls.
 */
#include "kontavia/storage/letterhead.h"

#include "kontavia/pdf/display_format.h"

namespace kontavia {

std::string LetterheadData::contact_name() const {
    return pdf::contact_name(first_name, last_name);
}

// The small business flag, e-mail, phone, country code, payment terms and separate street fields
// are not copied; a caller that needs them reads them from the letterhead itself.
void fill_issuer(BusinessDocumentData& data, const LetterheadData& letterhead) {
    data.company_name = letterhead.company_name;
    data.company_address = letterhead.address;
    data.first_name = letterhead.first_name;
    data.last_name = letterhead.last_name;
    data.vat_id = letterhead.vat_id;
    data.tax_number = letterhead.tax_number;
    data.iban = letterhead.iban;
    data.bic = letterhead.bic;
    data.bank_name = letterhead.bank_name;
    data.register_court = letterhead.register_court;
    data.register_number = letterhead.register_number;
    data.managing_directors = letterhead.managing_directors;
}

LetterheadData letterhead_data(SQLite::Database& db, std::string_view user_id) {
    LetterheadData letterhead;
    if (user_id.empty()) return letterhead;
    SQLite::Statement query(db,
                            "SELECT company_name, address, first_name, last_name, vat_id, "
                            "logo_filename, logo_mime_type, logo_content, small_business, "
                            "tax_number, country_code, email, phone, iban, bic, bank_name, "
                            "payment_terms_days, register_court, register_number, "
                            "managing_directors, street, house_number, postal_code, city "
                            "FROM users WHERE id = ?");
    query.bind(1, std::string(user_id));
    // Past this point the stored values win over the defaults, so an empty company name in the row
    // also replaces the neutral one.
    if (!query.executeStep()) return letterhead;

    letterhead.company_name = query.getColumn(0).getString();
    letterhead.address = query.getColumn(1).getString();
    letterhead.first_name = query.getColumn(2).getString();
    letterhead.last_name = query.getColumn(3).getString();
    letterhead.vat_id = query.getColumn(4).getString();
    letterhead.logo_filename = query.getColumn(5).getString();
    letterhead.logo_mime_type = query.getColumn(6).getString();
    const SQLite::Column logo = query.getColumn(7);
    if (!logo.isNull()) {
        // The length is passed explicitly because image bytes may contain zeros, at which a plain
        // C string would end.
        letterhead.logo_content =
            std::string(static_cast<const char*>(logo.getBlob()), logo.getBytes());
    }
    letterhead.small_business = query.getColumn(8).getInt() != 0;
    // From here the columns are read by a running index, so the member lists must keep the order
    // of the SELECT: seven texts at 9 to 15, the payment terms at 16, seven texts at 17 to 23.
    int column = 9;
    for (std::string* text :
         {&letterhead.tax_number, &letterhead.country_code, &letterhead.email, &letterhead.phone,
          &letterhead.iban, &letterhead.bic, &letterhead.bank_name}) {
        *text = query.getColumn(column++).getString();
    }
    letterhead.payment_terms_days = query.getColumn(column++).getInt();
    for (std::string* text :
         {&letterhead.register_court, &letterhead.register_number, &letterhead.managing_directors,
          &letterhead.street, &letterhead.house_number, &letterhead.postal_code,
          &letterhead.city}) {
        *text = query.getColumn(column++).getString();
    }
    return letterhead;
}

}  // namespace kontavia
