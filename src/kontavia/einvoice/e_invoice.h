// The e-invoice record: what an EN 16931 invoice (XRechnung, ZUGFeRD, Factur-X) says, read
// exactly from its XML by read_e_invoice (e_invoice_reader.h), whatever its syntax.
//
// Amounts that EN 16931 writes with at most two decimals are whole cents (std::nullopt when the
// invoice leaves them out); prices, quantities and percentages, which may have more decimals, are
// exact decimal text without superfluous zeros ("19", "0.5", "12.3456"). Dates are "YYYY-MM-DD"
// or empty. Texts are trimmed UTF-8, empty when absent. Credit notes keep the signs that the
// document states. Plain values; safe to copy and to share read-only between threads.
//
//   EInvoice invoice = read_e_invoice(xml);
//   boost::json::object json = e_invoice_to_json(invoice, check_e_invoice(invoice));
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia::einvoice {

enum class InvoiceSyntax {
    CII,        // UN/CEFACT Cross Industry Invoice D16B: ZUGFeRD 2.x, Factur-X, XRechnung CII
    ZUGFERD_1,  // ZUGFeRD 1.0 (CrossIndustryDocument)
    UBL,        // UBL 2.1 Invoice or CreditNote: XRechnung UBL, Peppol BIS
};

// "cii", "zugferd1" or "ubl".
std::string_view syntax_name(InvoiceSyntax syntax);

// True for the UNTDID 1001 type codes of credit notes (81, 83, 261, 262, 381, 396, 532).
bool is_credit_note(std::string_view type_code);

// A finding about the invoice that is never a reason to refuse it but worth a look before
// booking: a broken sum (consistency_checks.h) or a value the reader could not take as it stands.
struct ConsistencyWarning {
    std::string rule;     // the EN 16931 rule id ("BR-CO-15") or business term ("BT-72")
    std::string message;  // German
};

struct PostalAddress {
    std::string line_one;
    std::string line_two;
    std::string line_three;
    std::string postcode;
    std::string city;
    std::string country_subdivision;
    std::string country_code;
};

struct TradeContact {
    std::string name;
    std::string phone;
    std::string email;
};

// Seller or buyer.
struct TradeParty {
    std::string name;
    std::string vat_id;
    std::string tax_number;
    PostalAddress address;
    TradeContact contact;
    std::string electronic_address;         // e-mail or Peppol id where the invoice is sent
    std::string electronic_address_scheme;  // "EM" for e-mail, "0204" for a Leitweg-ID, ...
};

// Where the seller wants to be paid: the first payment means that names an account.
struct PaymentDetails {
    std::string means_code;  // UNTDID 4461: "58" SEPA transfer, "59" SEPA direct debit, ...
    std::string iban;
    std::string bic;
    std::string account_holder;
    std::string remittance_information;
};

struct DeliveryDetails {
    std::string date;  // actual delivery date
    std::string period_start;
    std::string period_end;
};

struct InvoiceLine {
    std::string id;
    std::string name;
    std::string quantity;
    std::string unit_code;
    std::string net_price;
    std::string price_base_quantity;        // "1" when the invoice states none
    std::optional<std::int64_t> net_cents;  // rounded to cents when the invoice states more places
    std::string net_amount;                 // the line net amount as exact decimal text
    std::string tax_category;
    std::string tax_rate;
};

// A document-level allowance (is_charge false) or charge.
struct AllowanceCharge {
    bool is_charge = false;
    std::optional<std::int64_t> amount_cents;
    std::optional<std::int64_t> base_cents;
    std::string percentage;
    std::string reason;
    std::string reason_code;
    std::string tax_category;
    std::string tax_rate;
};

// One line of the VAT breakdown: a tax category with its rate.
struct TaxBreakdown {
    std::string category;  // "S" standard, "Z" zero rated, "E" exempt, "AE" reverse charge, ...
    std::string rate;
    std::optional<std::int64_t> basis_cents;
    std::optional<std::int64_t> tax_cents;
    std::string exemption_reason;
    std::string exemption_reason_code;
};

// The totals that an invoice may leave out when they are zero (allowances, charges, tax,
// prepaid amount, rounding) are zero when absent; the others are std::nullopt when absent.
struct DocumentTotals {
    std::optional<std::int64_t> line_total_cents;
    std::int64_t allowance_total_cents = 0;
    std::int64_t charge_total_cents = 0;
    std::optional<std::int64_t> tax_basis_cents;
    std::int64_t tax_total_cents = 0;  // in the invoice currency
    std::optional<std::int64_t> grand_total_cents;
    std::int64_t prepaid_cents = 0;
    std::int64_t rounding_cents = 0;
    std::optional<std::int64_t> amount_due_cents;
};

struct EInvoice {
    InvoiceSyntax syntax = InvoiceSyntax::CII;
    std::string profile;    // the guideline id (EN 16931 BT-24)
    std::string type_code;  // UNTDID 1001: "380" invoice, "381" credit note, "384", "326", ...
    // The document is a credit note: a UBL CreditNote, or a type code of is_credit_note.
    bool credit_note = false;
    std::string invoice_number;
    std::string issue_date;
    std::string due_date;
    std::string currency;
    std::string buyer_reference;  // the Leitweg-ID for public buyers
    TradeParty seller;
    TradeParty buyer;
    PaymentDetails payment;
    DeliveryDetails delivery;
    std::vector<InvoiceLine> lines;
    std::vector<AllowanceCharge> allowances_charges;
    std::vector<TaxBreakdown> tax_breakdown;
    DocumentTotals totals;
    std::string payment_terms;  // several terms joined by line feeds
    // What the reader could not take as it stands (a value that is no number or date, an amount
    // rounded to cents, a text cut to its limit), each with the business term of its field.
    std::vector<ConsistencyWarning> reading_warnings;
};

// True when the record is a credit note: its document was one or its type code says so.
bool is_credit_note(const EInvoice& invoice);

// The record as JSON: the members in the order of the structs above (totals and amounts as
// `*_cents` integers or null), with `syntax` as its name and `warnings` as [{rule, message}]:
// the reading warnings of the record first, then `warnings`.
boost::json::object e_invoice_to_json(const EInvoice& invoice,
                                      const std::vector<ConsistencyWarning>& warnings);

}  // namespace kontavia::einvoice
