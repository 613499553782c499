/*
 * Gathers the seller and buyer of an outgoing invoice from a letterhead, the invoice's own buyer
 * fields and the partner row, and writes them to and reads them from the invoice_parties table.
 * Insert and select share one column list, and two arrays of member pointers walk the structs in
 * that same order, so the three must change together. A posting works out the parties first and
 * then stores them; a later reader gets the stored record back, or nullopt when the invoice has
 * none. The functions share no state beyond constant SQL texts.
 */
#include "kontavia/storage/invoice_parties.h"

#include <array>

namespace kontavia {

namespace {

// The text members in the column order of the statements below.
constexpr std::array<std::string SellerParty::*, 17> SELLER_TEXTS = {
    &SellerParty::name,
    &SellerParty::address,
    &SellerParty::street_line,
    &SellerParty::postal_code,
    &SellerParty::city,
    &SellerParty::country_code,
    &SellerParty::vat_id,
    &SellerParty::tax_number,
    &SellerParty::contact_name,
    &SellerParty::phone,
    &SellerParty::email,
    &SellerParty::iban,
    &SellerParty::bic,
    &SellerParty::bank_name,
    &SellerParty::register_court,
    &SellerParty::register_number,
    &SellerParty::managing_directors};
// The buyer texts follow the small-business flag, which stands between the two groups in the
// column list and is handled apart because it is no text and fits neither array.
constexpr std::array<std::string BuyerParty::*, 8> BUYER_TEXTS = {
    &BuyerParty::name,  &BuyerParty::street_line,    &BuyerParty::postal_code,
    &BuyerParty::city,  &BuyerParty::country_code,   &BuyerParty::vat_id,
    &BuyerParty::email, &BuyerParty::buyer_reference};

// The order binds both statements: 17 seller texts, seller_small_business, then 8 buyer texts, 26
// columns in all. A column added here needs its member at the same place in the array and one more
// placeholder in the INSERT.
constexpr const char* PARTY_COLUMNS =
    "seller_name, seller_address, seller_street_line, seller_postal_code, seller_city, "
    "seller_country_code, seller_vat_id, seller_tax_number, seller_contact_name, seller_phone, "
    "seller_email, seller_iban, seller_bic, seller_bank_name, seller_register_court, "
    "seller_register_number, seller_managing_directors, seller_small_business, buyer_name, "
    "buyer_street_line, buyer_postal_code, buyer_city, buyer_country_code, buyer_vat_id, "
    "buyer_email, buyer_reference";

// current_invoice_parties reads these columns by number, 0 for street up to 7 for buyer_reference,
// so a change of order here has to be followed there.
constexpr const char* SELECT_PARTNER =
    "SELECT street, house_number, postal_code, city, country_code, vat_id, email, "
    "buyer_reference FROM partners WHERE id = ?";

// True when the text holds nothing but blanks and line breaks: the e-invoice writes such a
// member as absent.
bool blank(const std::string& text) {
    // An empty text has no such character either and counts as blank.
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

std::string street_line(const std::string& street, const std::string& house_number) {
    if (house_number.empty()) return street;
    if (street.empty()) return house_number;
    return street + " " + house_number;
}

void fill_issuer(BusinessDocumentData& data, const SellerParty& seller) {
    data.company_name = seller.name;
    data.company_address = seller.address;
    data.first_name = seller.contact_name;
    // The seller keeps the contact as one name, so a last name left over in `data` would stand
    // beside it.
    data.last_name.clear();
    data.vat_id = seller.vat_id;
    data.tax_number = seller.tax_number;
    data.iban = seller.iban;
    data.bic = seller.bic;
    data.bank_name = seller.bank_name;
    data.register_court = seller.register_court;
    data.register_number = seller.register_number;
    data.managing_directors = seller.managing_directors;
}

InvoiceParties current_invoice_parties(SQLite::Database& db, const LetterheadData& letterhead,
                                       const InvoiceBuyerFields& fields) {
    InvoiceParties parties;
    SellerParty& seller = parties.seller;
    seller.name = letterhead.company_name;
    seller.address = letterhead.address;
    seller.street_line = street_line(letterhead.street, letterhead.house_number);
    seller.postal_code = letterhead.postal_code;
    seller.city = letterhead.city;
    seller.country_code = letterhead.country_code;
    seller.vat_id = letterhead.vat_id;
    seller.tax_number = letterhead.tax_number;
    seller.contact_name = letterhead.contact_name();
    seller.phone = letterhead.phone;
    seller.email = letterhead.email;
    seller.iban = letterhead.iban;
    seller.bic = letterhead.bic;
    seller.bank_name = letterhead.bank_name;
    seller.register_court = letterhead.register_court;
    seller.register_number = letterhead.register_number;
    seller.managing_directors = letterhead.managing_directors;
    seller.small_business = letterhead.small_business;

    BuyerParty& buyer = parties.buyer;
    buyer.name = fields.partner_name;
    buyer.vat_id = fields.buyer_vat_id;
    buyer.buyer_reference = fields.buyer_reference;
    // Without a partner id, or with an id that finds no row, the seller and the invoice's own
    // buyer fields are already set and go back as they are.
    if (fields.partner_id.empty()) return parties;
    SQLite::Statement query(db, SELECT_PARTNER);
    query.bind(1, fields.partner_id);
    if (!query.executeStep()) return parties;
    const auto text = [&](int column) { return query.getColumn(column).getString(); };
    buyer.street_line = street_line(text(0), text(1));
    buyer.postal_code = text(2);
    buyer.city = text(3);
    buyer.country_code = text(4);
    // The id written on the invoice wins; one made of blanks counts as missing and gives way to
    // the partner's. The buyer reference below follows the same rule.
    if (blank(buyer.vat_id)) buyer.vat_id = text(5);
    buyer.email = text(6);
    if (blank(buyer.buyer_reference)) buyer.buyer_reference = text(7);
    return parties;
}

void store_invoice_parties(SQLite::Database& db, const std::string& invoice_id,
                           const InvoiceParties& parties) {
    // Built once, on the first call. The 27 placeholders are the invoice id plus the 26 party
    // columns.
    static const std::string INSERT_PARTIES =
        std::string("INSERT INTO invoice_parties (invoice_id, ") + PARTY_COLUMNS +
        ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?)";
    SQLite::Statement insert(db, INSERT_PARTIES);
    int index = 0;
    insert.bind(++index, invoice_id);
    for (const auto member : SELLER_TEXTS) insert.bind(++index, parties.seller.*member);
    // This is parameter 19: the invoice id is 1, the seller texts are 2 to 18, and the buyer texts
    // follow at 20 to 27.
    insert.bind(++index, parties.seller.small_business ? 1 : 0);
    for (const auto member : BUYER_TEXTS) insert.bind(++index, parties.buyer.*member);
    insert.exec();
}

std::optional<InvoiceParties> stored_invoice_parties(SQLite::Database& db,
                                                     std::string_view invoice_id) {
    static const std::string SELECT_PARTIES =
        std::string("SELECT ") + PARTY_COLUMNS + " FROM invoice_parties WHERE invoice_id = ?";
    SQLite::Statement query(db, SELECT_PARTIES);
    query.bind(1, std::string(invoice_id));
    if (!query.executeStep()) return std::nullopt;
    InvoiceParties parties;
    int column = 0;
    for (const auto member : SELLER_TEXTS) {
        parties.seller.*member = query.getColumn(column++).getString();
    }
    // Column 17 here, because the SELECT counts from 0 and leaves out the invoice id.
    parties.seller.small_business = query.getColumn(column++).getInt() != 0;
    for (const auto member : BUYER_TEXTS) {
        parties.buyer.*member = query.getColumn(column++).getString();
    }
    return parties;
}

}  // namespace kontavia
