// Writing e-invoices of the invoices this program issues: XRechnung 3.0 in UN/CEFACT CII D16B
// and in UBL 2.1 (Invoice, or CreditNote for a credit note), and the Factur-X / ZUGFeRD EN 16931
// profile in CII. The writers take an `OutgoingEInvoice`: the e-invoice record (e_invoice.h)
// that the file is to state, built by the caller from its invoice, and the few business terms
// the record of a read invoice does not keep (the corrected invoice, the delivery country,
// notes). They write every member that is set and nothing else; whether the record has what
// EN 16931 and XRechnung demand is for `missing_e_invoice_data` to say before writing, and
// `checked_e_invoice` reads every written file back with read_e_invoice and compares it with
// the record, so that no file leaves this unit that states anything else.
//
//   OutgoingEInvoice invoice = ...;                         // record.profile = XRECHNUNG_PROFILE
//   if (auto missing = missing_e_invoice_data(invoice); missing.empty()) {
//       std::string xml = checked_e_invoice(invoice, InvoiceSyntax::UBL);
//   }
//
// Amounts are whole cents written with two decimals; quantities, prices and rates are the
// exact decimal texts of the record. Pure and safe for concurrent use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/einvoice/e_invoice.h"

namespace kontavia::einvoice {

// EN 16931 BT-24 of XRechnung 3.0 and of the Factur-X / ZUGFeRD profile EN 16931.
inline constexpr std::string_view XRECHNUNG_PROFILE =
    "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0";
inline constexpr std::string_view FACTUR_X_EN16931_PROFILE = "urn:cen.eu:en16931:2017";
// The UNTDID 1001 document types written: commercial invoice and credit note.
inline constexpr std::string_view INVOICE_TYPE_CODE = "380";
inline constexpr std::string_view CREDIT_NOTE_TYPE_CODE = "381";
// UNTDID 4461 SEPA credit transfer; the e-mail scheme of electronic addresses (EAS "EM").
inline constexpr std::string_view SEPA_CREDIT_TRANSFER = "58";
inline constexpr std::string_view EMAIL_ADDRESS_SCHEME = "EM";
// BT-10 where the buyer has given no reference (XRechnung demands one).
inline constexpr std::string_view NO_BUYER_REFERENCE = "n/a";

struct OutgoingEInvoice {
    EInvoice record;
    // BG-3 of a credit note: the number and date (YYYY-MM-DD) of the invoice it corrects.
    std::string preceding_invoice_number;
    std::string preceding_invoice_date;
    // BG-15, where the goods go (intra-EU supplies need its country, BT-80, and XRechnung then
    // its post code and city); absent when not needed.
    std::optional<PostalAddress> delivery_address;
    // BT-22, free notes on the document.
    std::vector<std::string> notes;
};

// The XML of `invoice` in `syntax` (CII or UBL), without any check.
[[nodiscard]] std::string write_e_invoice(const OutgoingEInvoice& invoice, InvoiceSyntax syntax);

// What `invoice` lacks to become a valid e-invoice of its profile, one German item each
// ("Straße und Hausnummer des Kunden"); empty when nothing is missing. XRechnung asks for more
// than the Factur-X EN 16931 profile (the seller's contact, both electronic addresses, the
// payment account).
[[nodiscard]] std::vector<std::string> missing_e_invoice_data(const OutgoingEInvoice& invoice);

// The differences between the record that was meant and the record read back from the file,
// one German line each (totals, tax breakdown, positions, parties, dates, payment); empty when
// they agree.
[[nodiscard]] std::vector<std::string> compare_read_back(const EInvoice& meant,
                                                         const EInvoice& read);

// Writes `invoice` in `syntax`, reads the file back with read_e_invoice and returns it when the
// record read equals the record meant and the sum rules of check_e_invoice hold; otherwise
// throws std::logic_error naming the differences (a fault of this program, never of the user's
// data, which missing_e_invoice_data has checked before).
[[nodiscard]] std::string checked_e_invoice(const OutgoingEInvoice& invoice, InvoiceSyntax syntax);

}  // namespace kontavia::einvoice
