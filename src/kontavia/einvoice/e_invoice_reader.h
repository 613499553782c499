// Reads an e-invoice from its XML bytes into the e-invoice record (e_invoice.h): UN/CEFACT CII
// (ZUGFeRD 2.x and Factur-X in every profile from MINIMUM to EXTENDED, XRechnung CII), ZUGFeRD 1.0
// and UBL 2.1 Invoice and CreditNote (XRechnung UBL). The syntax is recognised by the namespace
// and name of the root element; every syntax is read by the same code from its own table of
// XPath locations, so that CII and UBL versions of one invoice give the same record.
//
//   EInvoice invoice = read_e_invoice(xml);   // throws EInvoiceError for anything else
//
// The XML is outside input and parsed under the rules of xml_document.h. A file that is not
// well-formed, hostile or too large, whose root is no invoice, whose issue date is no date or
// that states a document total that cannot be read exactly in cents, throws EInvoiceError with a
// German message. Every other value that cannot be read as it stands is taken as far as it can
// be and noted in `reading_warnings` with its field: a date or number that cannot be read is left
// empty, another amount with more than two decimals is rounded to cents (the line net amount is
// also kept exactly), a text over its length limit is cut. CII dates are read in the formats 102,
// 203, 204, 610 (a month: its first day, or its last for the end of a period) and 616 (an ISO
// week: its Monday, or its Sunday). Sums that do not add up are not refused here; see
// consistency_checks.h. Pure and safe for concurrent use.
#pragma once

#include <optional>
#include <string_view>

#include "kontavia/core/xml_document.h"
#include "kontavia/einvoice/e_invoice.h"

namespace kontavia::einvoice {

// A file that cannot be read as an e-invoice: the XML errors of xml_document.h and a document
// that is no invoice share one kind.
using EInvoiceError = XmlError;

inline constexpr std::string_view NOT_AN_E_INVOICE_MESSAGE =
    "Die XML-Datei ist keine E-Rechnung (XRechnung, ZUGFeRD oder Factur-X).";

[[nodiscard]] EInvoice read_e_invoice(std::string_view xml);
// The same for a document already parsed.
[[nodiscard]] EInvoice read_e_invoice(const XmlDocument& document);

// The syntax whose root element `root` is, or nullopt when it is no invoice root.
std::optional<InvoiceSyntax> syntax_of_root(const xmlNode* root);

}  // namespace kontavia::einvoice
