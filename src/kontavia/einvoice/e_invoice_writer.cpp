/*
 * Turns an outgoing invoice record into one XML text, in either of two syntaxes chosen by the
 * caller. write_e_invoice picks write_cii or write_ubl, and each walks the same record from top to
 * bottom, handing parties, addresses, dates and tax categories to small helpers. All of them
 * append to one XmlWriter owned by the top-level function, so the order of calls is the order of
 * elements in the file. Both schemas fix the sequence of child elements, so moving a call can make
 * the file invalid even though the data is unchanged. Nothing is computed or validated here:
 * totals, groups and lines are taken as the record states them.
 */
#include "kontavia/einvoice/e_invoice_writer.h"

#include <cstdlib>
#include <stdexcept>

#include "kontavia/core/xml_writer.h"
#include "kontavia/einvoice/consistency_checks.h"
#include "kontavia/einvoice/e_invoice_reader.h"
#include "kontavia/einvoice/xml_namespaces.h"

namespace kontavia::einvoice {
namespace {

// Short names after the prefixes the files use (rsm, ram, qdt, udt, cac, cbc).
constexpr std::string_view RSM = CII_ROOT_NAMESPACE;
constexpr std::string_view RAM = CII_RAM_NAMESPACE;
constexpr std::string_view QDT = CII_QDT_NAMESPACE;
constexpr std::string_view UDT = CII_UDT_NAMESPACE;
constexpr std::string_view UBL_INVOICE = UBL_INVOICE_NAMESPACE;
constexpr std::string_view UBL_CREDIT_NOTE = UBL_CREDIT_NOTE_NAMESPACE;
constexpr std::string_view CAC = UBL_CAC_NAMESPACE;
constexpr std::string_view CBC = UBL_CBC_NAMESPACE;

constexpr std::string_view DATE_FORMAT_102 = "102";   // CII: YYYYMMDD
constexpr std::string_view VAT_SCHEME = "VA";         // CII: VAT id
// ubl_party uses this code as well, as the tax scheme under which it states the tax number.
constexpr std::string_view TAX_NUMBER_SCHEME = "FC";  // CII: national tax number
// Serves both syntaxes: the tax type code in CII and the tax scheme id in UBL.
constexpr std::string_view VAT = "VAT";
constexpr int CENTS_PER_UNIT = 100;

// Whole cents as an amount with two decimals: -1234 -> "-12.34".
std::string amount(std::int64_t cents) {
    // The sign is taken off first and put back as text. Division alone would lose it for amounts
    // under one unit: -5 gives 0 whole units and must still read "-0.05".
    const bool negative = cents < 0;
    // Negating in unsigned arithmetic is defined for the smallest int64 too, whose positive
    // counterpart does not fit into int64.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    std::string fraction = std::to_string(magnitude % CENTS_PER_UNIT);
    // Pads a single digit, so that 1205 cents become "12.05" and not "12.5".
    if (fraction.size() < 2) fraction.insert(0, "0");
    return (negative ? "-" : "") + std::to_string(magnitude / CENTS_PER_UNIT) + "." + fraction;
}

// An unset amount is written as "0.00". For compare_read_back unset and 0 are different values, so
// a record that should pass the read-back has to carry its zeros explicitly.
std::string amount(const std::optional<std::int64_t>& cents) { return amount(cents.value_or(0)); }

// "2025-03-05" -> "20250305".
std::string compact_date(std::string_view iso) {
    // Drops the hyphens and checks nothing else, so the input has to be a full YYYY-MM-DD date
    // already; an empty text stays empty.
    std::string out;
    for (char c : iso) {
        if (c != '-') out.push_back(c);
    }
    return out;
}

// Matters to UBL alone, which has a document type of its own for credit notes. CII keeps the same
// root element for both and tells them apart by the type code.
bool is_credit(const OutgoingEInvoice& invoice) { return is_credit_note(invoice.record); }

// ---------------------------------------------------------------- CII

void cii_date(XmlWriter& xml, std::string_view name, std::string_view iso) {
    // Writes the date even when `iso` is empty, so callers test optional dates first.
    xml.open(name);
    xml.element("udt:DateTimeString", compact_date(iso), {{"format", DATE_FORMAT_102}});
    xml.close();
}

// Shared by both parties and the ship-to address. The postcode comes ahead of the street lines
// because the CII schema orders it so, unlike ubl_address.
void cii_address(XmlWriter& xml, const PostalAddress& address) {
    xml.open("ram:PostalTradeAddress");
    xml.optional_element("ram:PostcodeCode", address.postcode);
    xml.optional_element("ram:LineOne", address.line_one);
    xml.optional_element("ram:LineTwo", address.line_two);
    xml.optional_element("ram:LineThree", address.line_three);
    xml.optional_element("ram:CityName", address.city);
    xml.element("ram:CountryID", address.country_code);
    xml.optional_element("ram:CountrySubDivisionName", address.country_subdivision);
    xml.close();
}

// `name` is the role element, seller or buyer; the content has the same shape for both. The
// sequence contact, address, electronic address, tax registrations is that of the schema.
void cii_party(XmlWriter& xml, std::string_view name, const TradeParty& party) {
    xml.open(name);
    xml.element("ram:Name", party.name);
    const TradeContact& contact = party.contact;
    // The wrapper is opened once one of the three parts is set, so a party without contact data
    // gets no empty contact element. Phone and e-mail each have a wrapper of their own and are
    // tested again below for the same reason.
    if (!contact.name.empty() || !contact.phone.empty() || !contact.email.empty()) {
        xml.open("ram:DefinedTradeContact");
        xml.optional_element("ram:PersonName", contact.name);
        if (!contact.phone.empty()) {
            xml.open("ram:TelephoneUniversalCommunication");
            xml.element("ram:CompleteNumber", contact.phone);
            xml.close();
        }
        if (!contact.email.empty()) {
            xml.open("ram:EmailURIUniversalCommunication");
            xml.element("ram:URIID", contact.email);
            xml.close();
        }
        xml.close();
    }
    cii_address(xml, party.address);
    if (!party.electronic_address.empty()) {
        xml.open("ram:URIUniversalCommunication");
        xml.element("ram:URIID", party.electronic_address,
                    {{"schemeID", party.electronic_address_scheme}});
        xml.close();
    }
    // VAT id and national tax number use the same element and differ in schemeID alone. A party
    // with both gets two registrations, the VAT id first; a party with neither gets none.
    if (!party.vat_id.empty()) {
        xml.open("ram:SpecifiedTaxRegistration");
        xml.element("ram:ID", party.vat_id, {{"schemeID", VAT_SCHEME}});
        xml.close();
    }
    if (!party.tax_number.empty()) {
        xml.open("ram:SpecifiedTaxRegistration");
        xml.element("ram:ID", party.tax_number, {{"schemeID", TAX_NUMBER_SCHEME}});
        xml.close();
    }
    xml.close();
}

// CII spreads one line over four blocks: product name, agreement (price), delivery (quantity) and
// settlement (tax and total). Price, quantity and rate are passed on as the texts of the record,
// without rounding; the line total is the one value formatted from cents.
void cii_line(XmlWriter& xml, const InvoiceLine& line) {
    xml.open("ram:IncludedSupplyChainTradeLineItem");
    xml.open("ram:AssociatedDocumentLineDocument");
    xml.element("ram:LineID", line.id);
    xml.close();
    xml.open("ram:SpecifiedTradeProduct");
    xml.element("ram:Name", line.name);
    xml.close();
    xml.open("ram:SpecifiedLineTradeAgreement");
    xml.open("ram:NetPriceProductTradePrice");
    xml.element("ram:ChargeAmount", line.net_price);
    xml.close();
    xml.close();
    xml.open("ram:SpecifiedLineTradeDelivery");
    xml.element("ram:BilledQuantity", line.quantity, {{"unitCode", line.unit_code}});
    xml.close();
    xml.open("ram:SpecifiedLineTradeSettlement");
    xml.open("ram:ApplicableTradeTax");
    xml.element("ram:TypeCode", VAT);
    xml.element("ram:CategoryCode", line.tax_category);
    xml.element("ram:RateApplicablePercent", line.tax_rate);
    xml.close();
    xml.open("ram:SpecifiedTradeSettlementLineMonetarySummation");
    xml.element("ram:LineTotalAmount", amount(line.net_cents));
    xml.close();
    xml.close();
    xml.close();
}

// Most of the content comes from `record`; the notes, the ship-to address and the preceding
// invoice come from the surrounding OutgoingEInvoice. Every open needs its close at the right
// depth, since later elements would otherwise land inside the wrong parent.
std::string write_cii(const OutgoingEInvoice& invoice) {
    const EInvoice& record = invoice.record;
    XmlWriter xml;
    xml.declaration();
    // The prefixes declared here are the ones spelled out in the element names below. qdt is
    // needed for a single element, the date of the preceding invoice.
    xml.open("rsm:CrossIndustryInvoice",
             {{"xmlns:rsm", RSM}, {"xmlns:ram", RAM}, {"xmlns:qdt", QDT}, {"xmlns:udt", UDT}});
    xml.open("rsm:ExchangedDocumentContext");
    xml.open("ram:GuidelineSpecifiedDocumentContextParameter");
    xml.element("ram:ID", record.profile);
    xml.close();
    xml.close();

    xml.open("rsm:ExchangedDocument");
    xml.element("ram:ID", record.invoice_number);
    xml.element("ram:TypeCode", record.type_code);
    cii_date(xml, "ram:IssueDateTime", record.issue_date);
    for (const std::string& note : invoice.notes) {
        xml.open("ram:IncludedNote");
        xml.element("ram:Content", note);
        xml.close();
    }
    xml.close();

    xml.open("rsm:SupplyChainTradeTransaction");
    // CII wants the lines before the three header blocks, whereas write_ubl puts them last. They
    // keep the order of the record, on which compare_read_back relies when it pairs lines by
    // position.
    for (const InvoiceLine& line : record.lines) cii_line(xml, line);

    xml.open("ram:ApplicableHeaderTradeAgreement");
    xml.optional_element("ram:BuyerReference", record.buyer_reference);
    cii_party(xml, "ram:SellerTradeParty", record.seller);
    cii_party(xml, "ram:BuyerTradeParty", record.buyer);
    xml.close();

    // Opened unconditionally: with neither a ship-to address nor a delivery date the block is
    // still there, but empty.
    xml.open("ram:ApplicableHeaderTradeDelivery");
    if (invoice.delivery_address) {
        xml.open("ram:ShipToTradeParty");
        cii_address(xml, *invoice.delivery_address);
        xml.close();
    }
    if (!record.delivery.date.empty()) {
        xml.open("ram:ActualDeliverySupplyChainEvent");
        cii_date(xml, "ram:OccurrenceDateTime", record.delivery.date);
        xml.close();
    }
    xml.close();

    xml.open("ram:ApplicableHeaderTradeSettlement");
    // The remittance text stands directly in the settlement here and does not depend on a means
    // code, while UBL keeps it inside the payment means.
    xml.optional_element("ram:PaymentReference", record.payment.remittance_information);
    xml.element("ram:InvoiceCurrencyCode", record.currency);
    const PaymentDetails& payment = record.payment;
    // The means code decides about the whole block: without it neither IBAN nor BIC is written,
    // even if the record has them.
    if (!payment.means_code.empty()) {
        xml.open("ram:SpecifiedTradeSettlementPaymentMeans");
        xml.element("ram:TypeCode", payment.means_code);
        if (!payment.iban.empty()) {
            xml.open("ram:PayeePartyCreditorFinancialAccount");
            xml.element("ram:IBANID", payment.iban);
            xml.optional_element("ram:AccountName", payment.account_holder);
            xml.close();
        }
        if (!payment.bic.empty()) {
            xml.open("ram:PayeeSpecifiedCreditorFinancialInstitution");
            xml.element("ram:BICID", payment.bic);
            xml.close();
        }
        xml.close();
    }
    // One block per tax group, in the order of the record, because compare_read_back compares
    // groups by position. For a group of 10000 cents at rate "19" with 1900 cents of tax the
    // amounts are "19.00" and "100.00", and the rate stays "19".
    for (const TaxBreakdown& group : record.tax_breakdown) {
        xml.open("ram:ApplicableTradeTax");
        xml.element("ram:CalculatedAmount", amount(group.tax_cents));
        xml.element("ram:TypeCode", VAT);
        xml.optional_element("ram:ExemptionReason", group.exemption_reason);
        xml.element("ram:BasisAmount", amount(group.basis_cents));
        xml.element("ram:CategoryCode", group.category);
        xml.optional_element("ram:ExemptionReasonCode", group.exemption_reason_code);
        xml.element("ram:RateApplicablePercent", group.rate);
        xml.close();
    }
    // The start date alone decides whether there is a period, and the end date is then written
    // untested. A caller that sets a start has to set the end as well.
    if (!record.delivery.period_start.empty()) {
        xml.open("ram:BillingSpecifiedPeriod");
        cii_date(xml, "ram:StartDateTime", record.delivery.period_start);
        cii_date(xml, "ram:EndDateTime", record.delivery.period_end);
        xml.close();
    }
    // Terms text and due date share one element, so either of them is enough to open it.
    if (!record.payment_terms.empty() || !record.due_date.empty()) {
        xml.open("ram:SpecifiedTradePaymentTerms");
        xml.optional_element("ram:Description", record.payment_terms);
        if (!record.due_date.empty()) cii_date(xml, "ram:DueDateDateTime", record.due_date);
        xml.close();
    }
    const DocumentTotals& totals = record.totals;
    xml.open("ram:SpecifiedTradeSettlementHeaderMonetarySummation");
    xml.element("ram:LineTotalAmount", amount(totals.line_total_cents));
    xml.element("ram:TaxBasisTotalAmount", amount(totals.tax_basis_cents));
    // The tax total is the one amount in this function that names its currency; the others go by
    // InvoiceCurrencyCode above.
    xml.element("ram:TaxTotalAmount", amount(totals.tax_total_cents),
                {{"currencyID", record.currency}});
    xml.element("ram:GrandTotalAmount", amount(totals.grand_total_cents));
    // The prepaid amount is a plain integer, not an optional, so 0 stands for no prepayment and is
    // left out.
    if (totals.prepaid_cents != 0) {
        xml.element("ram:TotalPrepaidAmount", amount(totals.prepaid_cents));
    }
    xml.element("ram:DuePayableAmount", amount(totals.amount_due_cents));
    xml.close();
    // The schema places the reference to the corrected invoice after the totals. The number
    // decides whether it is written; a date without a number is dropped.
    if (!invoice.preceding_invoice_number.empty()) {
        xml.open("ram:InvoiceReferencedDocument");
        xml.element("ram:IssuerAssignedID", invoice.preceding_invoice_number);
        if (!invoice.preceding_invoice_date.empty()) {
            // cii_date does not fit here, because this date uses the qdt namespace for its
            // DateTimeString instead of udt.
            xml.open("ram:FormattedIssueDateTime");
            xml.element("qdt:DateTimeString", compact_date(invoice.preceding_invoice_date),
                        {{"format", DATE_FORMAT_102}});
            xml.close();
        }
        xml.close();
    }
    xml.close();  // settlement
    xml.close();  // transaction
    xml.close();  // root
    return std::move(xml).finish();
}

// ---------------------------------------------------------------- UBL

void ubl_address(XmlWriter& xml, std::string_view name, const PostalAddress& address) {
    // `name` varies because the same content is a PostalAddress in a party and an Address in a
    // delivery location. UBL has named elements for two street lines; the third goes into a nested
    // AddressLine.
    xml.open(name);
    xml.optional_element("cbc:StreetName", address.line_one);
    xml.optional_element("cbc:AdditionalStreetName", address.line_two);
    xml.optional_element("cbc:CityName", address.city);
    xml.optional_element("cbc:PostalZone", address.postcode);
    xml.optional_element("cbc:CountrySubentity", address.country_subdivision);
    if (!address.line_three.empty()) {
        xml.open("cac:AddressLine");
        xml.element("cbc:Line", address.line_three);
        xml.close();
    }
    xml.open("cac:Country");
    xml.element("cbc:IdentificationCode", address.country_code);
    xml.close();
    xml.close();
}

// `name` is the role element around an inner cac:Party, hence two opens here and two closes at the
// end.
void ubl_party(XmlWriter& xml, std::string_view name, const TradeParty& party) {
    xml.open(name);
    xml.open("cac:Party");
    if (!party.electronic_address.empty()) {
        xml.element("cbc:EndpointID", party.electronic_address,
                    {{"schemeID", party.electronic_address_scheme}});
    }
    ubl_address(xml, "cac:PostalAddress", party.address);
    // Writes one tax registration. UBL tells the VAT id from the tax number by the nested scheme
    // id, where CII uses an attribute.
    const auto tax_scheme = [&](const std::string& id, std::string_view scheme) {
        xml.open("cac:PartyTaxScheme");
        xml.element("cbc:CompanyID", id);
        xml.open("cac:TaxScheme");
        xml.element("cbc:ID", scheme);
        xml.close();
        xml.close();
    };
    if (!party.vat_id.empty()) tax_scheme(party.vat_id, VAT);
    if (!party.tax_number.empty()) tax_scheme(party.tax_number, TAX_NUMBER_SCHEME);
    xml.open("cac:PartyLegalEntity");
    xml.element("cbc:RegistrationName", party.name);
    xml.close();
    const TradeContact& contact = party.contact;
    if (!contact.name.empty() || !contact.phone.empty() || !contact.email.empty()) {
        xml.open("cac:Contact");
        xml.optional_element("cbc:Name", contact.name);
        xml.optional_element("cbc:Telephone", contact.phone);
        xml.optional_element("cbc:ElectronicMail", contact.email);
        xml.close();
    }
    xml.close();
    xml.close();
}

// Used for the tax groups and for the single lines. The last four parameters are all strings, so
// swapped arguments would compile; note that the reason code comes before the reason.
void ubl_tax_category(XmlWriter& xml, std::string_view name, const std::string& category,
                      const std::string& rate, const std::string& reason_code,
                      const std::string& reason) {
    xml.open(name);
    xml.element("cbc:ID", category);
    xml.element("cbc:Percent", rate);
    xml.optional_element("cbc:TaxExemptionReasonCode", reason_code);
    xml.optional_element("cbc:TaxExemptionReason", reason);
    xml.open("cac:TaxScheme");
    xml.element("cbc:ID", VAT);
    xml.close();
    xml.close();
}

// Writes both UBL document types in one pass. `credit` selects the root and its namespace, the
// type code element, the names of line and quantity, and the place of the due date; these choices
// have to stay in step, since Invoice and CreditNote have separate schemas.
std::string write_ubl(const OutgoingEInvoice& invoice) {
    const EInvoice& record = invoice.record;
    const bool credit = is_credit(invoice);
    const std::string_view root = credit ? "CreditNote" : "Invoice";
    // A view into the record, which outlives this call; the lambda below uses it for each amount.
    const std::string_view currency = record.currency;
    XmlWriter xml;
    // UBL wants the currency on each amount. The lambda takes plain cents, so optional amounts are
    // unwrapped with value_or(0) at the call, which gives "0.00" for an unset one just as in CII.
    const auto amount_element = [&](std::string_view name, std::int64_t cents) {
        xml.element(name, amount(cents), {{"currencyID", currency}});
    };
    xml.declaration();
    // The document's own namespace is the default one, which is why the root element carries no
    // prefix.
    xml.open(root, {{"xmlns", credit ? UBL_CREDIT_NOTE : UBL_INVOICE},
                    {"xmlns:cac", CAC},
                    {"xmlns:cbc", CBC}});
    xml.element("cbc:CustomizationID", record.profile);
    xml.element("cbc:ID", record.invoice_number);
    xml.element("cbc:IssueDate", record.issue_date);
    // The UBL 2.1 CreditNote has no DueDate at this level; for a credit note the date goes into
    // the payment means below.
    if (!credit) xml.optional_element("cbc:DueDate", record.due_date);
    xml.element(credit ? "cbc:CreditNoteTypeCode" : "cbc:InvoiceTypeCode", record.type_code);
    for (const std::string& note : invoice.notes) xml.element("cbc:Note", note);
    xml.element("cbc:DocumentCurrencyCode", record.currency);
    xml.optional_element("cbc:BuyerReference", record.buyer_reference);
    // As in CII, the start date decides and the end date must come with it. UBL takes ISO dates,
    // so they are written unchanged, without compact_date.
    if (!record.delivery.period_start.empty()) {
        xml.open("cac:InvoicePeriod");
        xml.element("cbc:StartDate", record.delivery.period_start);
        xml.element("cbc:EndDate", record.delivery.period_end);
        xml.close();
    }
    if (!invoice.preceding_invoice_number.empty()) {
        xml.open("cac:BillingReference");
        xml.open("cac:InvoiceDocumentReference");
        xml.element("cbc:ID", invoice.preceding_invoice_number);
        xml.optional_element("cbc:IssueDate", invoice.preceding_invoice_date);
        xml.close();
        xml.close();
    }
    ubl_party(xml, "cac:AccountingSupplierParty", record.seller);
    ubl_party(xml, "cac:AccountingCustomerParty", record.buyer);
    // One Delivery element holds both date and address, so either one opens it.
    if (!record.delivery.date.empty() || invoice.delivery_address) {
        xml.open("cac:Delivery");
        xml.optional_element("cbc:ActualDeliveryDate", record.delivery.date);
        if (invoice.delivery_address) {
            xml.open("cac:DeliveryLocation");
            ubl_address(xml, "cac:Address", *invoice.delivery_address);
            xml.close();
        }
        xml.close();
    }
    const PaymentDetails& payment = record.payment;
    if (!payment.means_code.empty()) {
        xml.open("cac:PaymentMeans");
        xml.element("cbc:PaymentMeansCode", payment.means_code);
        // The credit note's counterpart of the DueDate above. Being inside the payment means, it
        // is written only if there is a means code.
        if (credit) xml.optional_element("cbc:PaymentDueDate", record.due_date);
        xml.optional_element("cbc:PaymentID", payment.remittance_information);
        if (!payment.iban.empty()) {
            xml.open("cac:PayeeFinancialAccount");
            xml.element("cbc:ID", payment.iban);
            xml.optional_element("cbc:Name", payment.account_holder);
            // The BIC is nested in the account, so it accompanies an IBAN; in CII it is a sibling
            // of the account with a test of its own.
            if (!payment.bic.empty()) {
                xml.open("cac:FinancialInstitutionBranch");
                xml.element("cbc:ID", payment.bic);
                xml.close();
            }
            xml.close();
        }
        xml.close();
    }
    if (!record.payment_terms.empty()) {
        xml.open("cac:PaymentTerms");
        xml.element("cbc:Note", record.payment_terms);
        xml.close();
    }
    // The total tax comes first, then one subtotal per group in the order of the record.
    xml.open("cac:TaxTotal");
    amount_element("cbc:TaxAmount", record.totals.tax_total_cents);
    for (const TaxBreakdown& group : record.tax_breakdown) {
        xml.open("cac:TaxSubtotal");
        amount_element("cbc:TaxableAmount", group.basis_cents.value_or(0));
        amount_element("cbc:TaxAmount", group.tax_cents.value_or(0));
        ubl_tax_category(xml, "cac:TaxCategory", group.category, group.rate,
                         group.exemption_reason_code, group.exemption_reason);
        xml.close();
    }
    xml.close();
    const DocumentTotals& totals = record.totals;
    // The sums are copied, not derived. Lines of 10000 cents, 1900 of tax and 5000 prepaid should
    // arrive as 100.00 for lines and tax-exclusive, 119.00 tax-inclusive, 50.00 prepaid and 69.00
    // payable.
    xml.open("cac:LegalMonetaryTotal");
    amount_element("cbc:LineExtensionAmount", totals.line_total_cents.value_or(0));
    amount_element("cbc:TaxExclusiveAmount", totals.tax_basis_cents.value_or(0));
    amount_element("cbc:TaxInclusiveAmount", totals.grand_total_cents.value_or(0));
    if (totals.prepaid_cents != 0) amount_element("cbc:PrepaidAmount", totals.prepaid_cents);
    amount_element("cbc:PayableAmount", totals.amount_due_cents.value_or(0));
    xml.close();
    for (const InvoiceLine& line : record.lines) {
        xml.open(credit ? "cac:CreditNoteLine" : "cac:InvoiceLine");
        xml.element("cbc:ID", line.id);
        xml.element(credit ? "cbc:CreditedQuantity" : "cbc:InvoicedQuantity", line.quantity,
                    {{"unitCode", line.unit_code}});
        amount_element("cbc:LineExtensionAmount", line.net_cents.value_or(0));
        xml.open("cac:Item");
        xml.element("cbc:Name", line.name);
        // The two empty texts are the exemption code and reason, which are stated per tax group in
        // TaxTotal and not on the line.
        ubl_tax_category(xml, "cac:ClassifiedTaxCategory", line.tax_category, line.tax_rate, {},
                         {});
        xml.close();
        xml.open("cac:Price");
        // Bypasses amount_element because the price is a decimal text that may have more than two
        // decimals; "0.1234" has to stay as it is.
        xml.element("cbc:PriceAmount", line.net_price, {{"currencyID", currency}});
        xml.close();
        xml.close();
    }
    xml.close();
    return std::move(xml).finish();
}

}  // namespace

// Another value of `syntax` is a mistake of the calling code, not of the invoice data, hence
// logic_error.
std::string write_e_invoice(const OutgoingEInvoice& invoice, InvoiceSyntax syntax) {
    if (syntax == InvoiceSyntax::UBL) return write_ubl(invoice);
    if (syntax == InvoiceSyntax::CII) return write_cii(invoice);
    throw std::logic_error("E-Rechnungen werden nur in CII oder UBL geschrieben.");
}

}  // namespace kontavia::einvoice
