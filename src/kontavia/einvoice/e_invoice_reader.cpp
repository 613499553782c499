#include "kontavia/einvoice/e_invoice_reader.h"

#include <string>
#include <vector>

#include "kontavia/core/dates.h"
#include "kontavia/core/decimal.h"

namespace kontavia::einvoice {
namespace {

constexpr std::string_view CII_ROOT_NAMESPACE =
    "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
constexpr std::string_view CII_RAM_NAMESPACE =
    "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100";
constexpr std::string_view CII_UDT_NAMESPACE =
    "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100";
constexpr std::string_view ZUGFERD_1_ROOT_NAMESPACE = "urn:ferd:CrossIndustryDocument:invoice:1p0";
constexpr std::string_view ZUGFERD_1_RAM_NAMESPACE =
    "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12";
constexpr std::string_view ZUGFERD_1_UDT_NAMESPACE =
    "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15";
// UBL 2.1 names its four namespaces under one OASIS URN; an invoice carries them letter for
// letter, so they are matched exactly.
#define KONTAVIA_UBL_NAMESPACE(document) "urn:oasis:names:specification:ubl:schema:xsd:" document
constexpr std::string_view UBL_INVOICE_NAMESPACE = KONTAVIA_UBL_NAMESPACE("Invoice-2");
constexpr std::string_view UBL_CREDIT_NOTE_NAMESPACE = KONTAVIA_UBL_NAMESPACE("CreditNote-2");
constexpr std::string_view UBL_CAC_NAMESPACE =
    KONTAVIA_UBL_NAMESPACE("CommonAggregateComponents-2");
constexpr std::string_view UBL_CBC_NAMESPACE = KONTAVIA_UBL_NAMESPACE("CommonBasicComponents-2");
#undef KONTAVIA_UBL_NAMESPACE

// Amounts of the invoice record have two decimals; EN 16931 allows no more.
constexpr int AMOUNT_PLACES = 2;
// CII dates are written as "YYYYMMDD" (date format 102).
constexpr std::size_t COMPACT_DATE_LENGTH = 8;
constexpr std::size_t ISO_DATE_LENGTH = 10;

// Where the fields of a party (seller or buyer) are, relative to the party element.
struct PartyPaths {
    std::string name;
    std::string vat_id;
    std::string tax_number;
    std::string line_one;
    std::string line_two;
    std::string line_three;
    std::string postcode;
    std::string city;
    std::string country_subdivision;
    std::string country_code;
    std::string contact_name;
    std::string contact_phone;
    std::string contact_email;
    std::string electronic_address;
    std::string electronic_address_scheme;
};

// Where every field of the record is in one syntax. Paths without a note are relative to the
// root element; the member paths of lists are relative to each list element.
struct SyntaxPaths {
    InvoiceSyntax syntax = InvoiceSyntax::CII;
    std::vector<NamespaceBinding> namespaces;
    bool compact_dates = false;  // "YYYYMMDD" instead of "YYYY-MM-DD"

    std::string profile, type_code, invoice_number, issue_date, due_date, currency;
    std::string buyer_reference;
    std::string seller, buyer;
    PartyPaths party;

    std::string payment_means;  // list
    std::string means_code, iban, bic, account_holder;
    std::string remittance_information;

    std::string delivery_date, period_start, period_end;

    std::string lines;  // list
    std::string line_id, line_name, line_quantity, line_unit_code, line_net_price;
    std::string line_price_base_quantity, line_net_amount, line_tax_category, line_tax_rate;

    std::string allowances_charges;  // list
    std::string charge_indicator, allowance_amount, allowance_base, allowance_percentage;
    std::string allowance_reason, allowance_reason_code, allowance_tax_category;
    std::string allowance_tax_rate;

    std::string tax_breakdown;  // list
    std::string tax_category, tax_rate, tax_basis, tax_amount, exemption_reason;
    std::string exemption_reason_code;

    std::string line_total, allowance_total, charge_total, tax_basis_total;
    std::string tax_total;  // list: one per currency; the invoice currency's counts
    std::string rounding, grand_total, prepaid, amount_due;

    std::string payment_terms;  // list
};

// Element names in which ZUGFeRD 1.0 differs from the CII of ZUGFeRD 2.x; the rest of the
// vocabulary is the same.
struct CiiNames {
    std::string context, document, transaction, agreement, delivery, settlement;
    std::string header_summation, line_agreement, line_delivery, line_settlement, line_summation;
    std::string rate;
};

SyntaxPaths cii_paths(InvoiceSyntax syntax, std::vector<NamespaceBinding> namespaces,
                      const CiiNames& names) {
    const std::string transaction = "rsm:" + names.transaction + "/";
    const std::string agreement = transaction + "ram:" + names.agreement + "/";
    const std::string delivery = transaction + "ram:" + names.delivery + "/";
    const std::string settlement = transaction + "ram:" + names.settlement + "/";
    const std::string summation = settlement + "ram:" + names.header_summation + "/";
    const std::string document = "rsm:" + names.document + "/";
    const std::string rate = "ram:" + names.rate;
    const std::string date = "/udt:DateTimeString";
    const std::string contact = "ram:DefinedTradeContact/";
    const std::string address = "ram:PostalTradeAddress/";
    const std::string account = "ram:PayeePartyCreditorFinancialAccount/";
    const std::string line_settlement = "ram:" + names.line_settlement + "/";
    const std::string line_price =
        "ram:" + names.line_agreement + "/ram:NetPriceProductTradePrice/";
    const std::string line_quantity = "ram:" + names.line_delivery + "/ram:BilledQuantity";

    SyntaxPaths paths;
    paths.syntax = syntax;
    paths.namespaces = std::move(namespaces);
    paths.compact_dates = true;
    paths.profile =
        "rsm:" + names.context + "/ram:GuidelineSpecifiedDocumentContextParameter/ram:ID";
    paths.type_code = document + "ram:TypeCode";
    paths.invoice_number = document + "ram:ID";
    paths.issue_date = document + "ram:IssueDateTime" + date;
    paths.due_date = settlement + "ram:SpecifiedTradePaymentTerms/ram:DueDateDateTime" + date;
    paths.currency = settlement + "ram:InvoiceCurrencyCode";
    paths.buyer_reference = agreement + "ram:BuyerReference";
    paths.seller = agreement + "ram:SellerTradeParty";
    paths.buyer = agreement + "ram:BuyerTradeParty";
    paths.party = PartyPaths{
        "ram:Name",
        "ram:SpecifiedTaxRegistration/ram:ID[@schemeID='VA']",
        "ram:SpecifiedTaxRegistration/ram:ID[@schemeID='FC']",
        address + "ram:LineOne",
        address + "ram:LineTwo",
        address + "ram:LineThree",
        address + "ram:PostcodeCode",
        address + "ram:CityName",
        address + "ram:CountrySubDivisionName",
        address + "ram:CountryID",
        contact + "ram:PersonName | " + contact + "ram:DepartmentName",
        contact + "ram:TelephoneUniversalCommunication/ram:CompleteNumber",
        contact + "ram:EmailURIUniversalCommunication/ram:URIID",
        "ram:URIUniversalCommunication/ram:URIID",
        "ram:URIUniversalCommunication/ram:URIID/@schemeID",
    };
    paths.payment_means = settlement + "ram:SpecifiedTradeSettlementPaymentMeans";
    paths.means_code = "ram:TypeCode";
    paths.iban = account + "ram:IBANID | " + account + "ram:ProprietaryID";
    paths.bic = "ram:PayeeSpecifiedCreditorFinancialInstitution/ram:BICID";
    paths.account_holder = account + "ram:AccountName";
    paths.remittance_information = settlement + "ram:PaymentReference";
    paths.delivery_date =
        delivery + "ram:ActualDeliverySupplyChainEvent/ram:OccurrenceDateTime" + date;
    paths.period_start = settlement + "ram:BillingSpecifiedPeriod/ram:StartDateTime" + date;
    paths.period_end = settlement + "ram:BillingSpecifiedPeriod/ram:EndDateTime" + date;

    paths.lines = transaction + "ram:IncludedSupplyChainTradeLineItem";
    paths.line_id = "ram:AssociatedDocumentLineDocument/ram:LineID";
    paths.line_name = "ram:SpecifiedTradeProduct/ram:Name";
    paths.line_quantity = line_quantity;
    paths.line_unit_code = line_quantity + "/@unitCode";
    paths.line_net_price = line_price + "ram:ChargeAmount";
    paths.line_price_base_quantity = line_price + "ram:BasisQuantity";
    paths.line_net_amount =
        line_settlement + "ram:" + names.line_summation + "/ram:LineTotalAmount";
    paths.line_tax_category = line_settlement + "ram:ApplicableTradeTax/ram:CategoryCode";
    paths.line_tax_rate = line_settlement + "ram:ApplicableTradeTax/" + rate;

    paths.allowances_charges = settlement + "ram:SpecifiedTradeAllowanceCharge";
    paths.charge_indicator = "ram:ChargeIndicator/udt:Indicator";
    paths.allowance_amount = "ram:ActualAmount";
    paths.allowance_base = "ram:BasisAmount";
    paths.allowance_percentage = "ram:CalculationPercent";
    paths.allowance_reason = "ram:Reason";
    paths.allowance_reason_code = "ram:ReasonCode";
    paths.allowance_tax_category = "ram:CategoryTradeTax/ram:CategoryCode";
    paths.allowance_tax_rate = "ram:CategoryTradeTax/" + rate;

    paths.tax_breakdown = settlement + "ram:ApplicableTradeTax";
    paths.tax_category = "ram:CategoryCode";
    paths.tax_rate = rate;
    paths.tax_basis = "ram:BasisAmount";
    paths.tax_amount = "ram:CalculatedAmount";
    paths.exemption_reason = "ram:ExemptionReason";
    paths.exemption_reason_code = "ram:ExemptionReasonCode";

    paths.line_total = summation + "ram:LineTotalAmount";
    paths.allowance_total = summation + "ram:AllowanceTotalAmount";
    paths.charge_total = summation + "ram:ChargeTotalAmount";
    paths.tax_basis_total = summation + "ram:TaxBasisTotalAmount";
    paths.tax_total = summation + "ram:TaxTotalAmount";
    paths.rounding = summation + "ram:RoundingAmount";
    paths.grand_total = summation + "ram:GrandTotalAmount";
    paths.prepaid = summation + "ram:TotalPrepaidAmount";
    paths.amount_due = summation + "ram:DuePayableAmount";
    paths.payment_terms = settlement + "ram:SpecifiedTradePaymentTerms/ram:Description";
    return paths;
}

SyntaxPaths ubl_paths() {
    const std::string address = "cac:PostalAddress/";
    const std::string contact = "cac:Contact/";
    const std::string account = "cac:PayeeFinancialAccount/";
    const std::string totals = "cac:LegalMonetaryTotal/";
    const std::string quantity = "cbc:InvoicedQuantity | cbc:CreditedQuantity";

    SyntaxPaths paths;
    paths.syntax = InvoiceSyntax::UBL;
    paths.namespaces = {{"cac", UBL_CAC_NAMESPACE}, {"cbc", UBL_CBC_NAMESPACE}};
    paths.compact_dates = false;
    paths.profile = "cbc:CustomizationID";
    paths.type_code = "cbc:InvoiceTypeCode | cbc:CreditNoteTypeCode";
    paths.invoice_number = "cbc:ID";
    paths.issue_date = "cbc:IssueDate";
    // Invoices state the due date in the header, credit notes only with the payment means.
    paths.due_date = "cbc:DueDate | cac:PaymentMeans/cbc:PaymentDueDate";
    paths.currency = "cbc:DocumentCurrencyCode";
    paths.buyer_reference = "cbc:BuyerReference";
    paths.seller = "cac:AccountingSupplierParty/cac:Party";
    paths.buyer = "cac:AccountingCustomerParty/cac:Party";
    paths.party = PartyPaths{
        "cac:PartyLegalEntity/cbc:RegistrationName",
        "cac:PartyTaxScheme[cac:TaxScheme/cbc:ID='VAT']/cbc:CompanyID",
        "cac:PartyTaxScheme[not(cac:TaxScheme/cbc:ID='VAT')]/cbc:CompanyID",
        address + "cbc:StreetName",
        address + "cbc:AdditionalStreetName",
        address + "cac:AddressLine/cbc:Line",
        address + "cbc:PostalZone",
        address + "cbc:CityName",
        address + "cbc:CountrySubentity",
        address + "cac:Country/cbc:IdentificationCode",
        contact + "cbc:Name",
        contact + "cbc:Telephone",
        contact + "cbc:ElectronicMail",
        "cbc:EndpointID",
        "cbc:EndpointID/@schemeID",
    };
    paths.payment_means = "cac:PaymentMeans";
    paths.means_code = "cbc:PaymentMeansCode";
    paths.iban = account + "cbc:ID";
    paths.bic = account + "cac:FinancialInstitutionBranch/cbc:ID";
    paths.account_holder = account + "cbc:Name";
    paths.remittance_information = "cac:PaymentMeans/cbc:PaymentID";
    paths.delivery_date = "cac:Delivery/cbc:ActualDeliveryDate";
    paths.period_start = "cac:InvoicePeriod/cbc:StartDate";
    paths.period_end = "cac:InvoicePeriod/cbc:EndDate";

    paths.lines = "cac:InvoiceLine | cac:CreditNoteLine";
    paths.line_id = "cbc:ID";
    paths.line_name = "cac:Item/cbc:Name";
    paths.line_quantity = quantity;
    paths.line_unit_code = "cbc:InvoicedQuantity/@unitCode | cbc:CreditedQuantity/@unitCode";
    paths.line_net_price = "cac:Price/cbc:PriceAmount";
    paths.line_price_base_quantity = "cac:Price/cbc:BaseQuantity";
    paths.line_net_amount = "cbc:LineExtensionAmount";
    paths.line_tax_category = "cac:Item/cac:ClassifiedTaxCategory/cbc:ID";
    paths.line_tax_rate = "cac:Item/cac:ClassifiedTaxCategory/cbc:Percent";

    paths.allowances_charges = "cac:AllowanceCharge";
    paths.charge_indicator = "cbc:ChargeIndicator";
    paths.allowance_amount = "cbc:Amount";
    paths.allowance_base = "cbc:BaseAmount";
    paths.allowance_percentage = "cbc:MultiplierFactorNumeric";
    paths.allowance_reason = "cbc:AllowanceChargeReason";
    paths.allowance_reason_code = "cbc:AllowanceChargeReasonCode";
    paths.allowance_tax_category = "cac:TaxCategory/cbc:ID";
    paths.allowance_tax_rate = "cac:TaxCategory/cbc:Percent";

    paths.tax_breakdown = "cac:TaxTotal/cac:TaxSubtotal";
    paths.tax_category = "cac:TaxCategory/cbc:ID";
    paths.tax_rate = "cac:TaxCategory/cbc:Percent";
    paths.tax_basis = "cbc:TaxableAmount";
    paths.tax_amount = "cbc:TaxAmount";
    paths.exemption_reason = "cac:TaxCategory/cbc:TaxExemptionReason";
    paths.exemption_reason_code = "cac:TaxCategory/cbc:TaxExemptionReasonCode";

    paths.line_total = totals + "cbc:LineExtensionAmount";
    paths.allowance_total = totals + "cbc:AllowanceTotalAmount";
    paths.charge_total = totals + "cbc:ChargeTotalAmount";
    paths.tax_basis_total = totals + "cbc:TaxExclusiveAmount";
    paths.tax_total = "cac:TaxTotal/cbc:TaxAmount";
    paths.rounding = totals + "cbc:PayableRoundingAmount";
    paths.grand_total = totals + "cbc:TaxInclusiveAmount";
    paths.prepaid = totals + "cbc:PrepaidAmount";
    paths.amount_due = totals + "cbc:PayableAmount";
    paths.payment_terms = "cac:PaymentTerms/cbc:Note";
    return paths;
}

const SyntaxPaths& paths_for(InvoiceSyntax syntax) {
    static const SyntaxPaths cii = cii_paths(
        InvoiceSyntax::CII,
        {{"rsm", CII_ROOT_NAMESPACE}, {"ram", CII_RAM_NAMESPACE}, {"udt", CII_UDT_NAMESPACE}},
        CiiNames{"ExchangedDocumentContext", "ExchangedDocument", "SupplyChainTradeTransaction",
                 "ApplicableHeaderTradeAgreement", "ApplicableHeaderTradeDelivery",
                 "ApplicableHeaderTradeSettlement",
                 "SpecifiedTradeSettlementHeaderMonetarySummation", "SpecifiedLineTradeAgreement",
                 "SpecifiedLineTradeDelivery", "SpecifiedLineTradeSettlement",
                 "SpecifiedTradeSettlementLineMonetarySummation", "RateApplicablePercent"});
    static const SyntaxPaths zugferd_1 = cii_paths(
        InvoiceSyntax::ZUGFERD_1,
        {{"rsm", ZUGFERD_1_ROOT_NAMESPACE},
         {"ram", ZUGFERD_1_RAM_NAMESPACE},
         {"udt", ZUGFERD_1_UDT_NAMESPACE}},
        CiiNames{"SpecifiedExchangedDocumentContext", "HeaderExchangedDocument",
                 "SpecifiedSupplyChainTradeTransaction", "ApplicableSupplyChainTradeAgreement",
                 "ApplicableSupplyChainTradeDelivery", "ApplicableSupplyChainTradeSettlement",
                 "SpecifiedTradeSettlementMonetarySummation", "SpecifiedSupplyChainTradeAgreement",
                 "SpecifiedSupplyChainTradeDelivery", "SpecifiedSupplyChainTradeSettlement",
                 "SpecifiedTradeSettlementMonetarySummation", "ApplicablePercent"});
    static const SyntaxPaths ubl = ubl_paths();
    switch (syntax) {
        case InvoiceSyntax::CII:
            return cii;
        case InvoiceSyntax::ZUGFERD_1:
            return zugferd_1;
        case InvoiceSyntax::UBL:
            return ubl;
    }
    return cii;
}

// xsd:decimal: an optional sign, digits with at most one decimal point, no exponent. Anything
// else (exponents, "NaN", thousands separators) is not a number in an invoice.
bool is_xml_decimal(std::string_view text) {
    std::size_t position = 0;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) ++position;
    bool digit_seen = false;
    bool point_seen = false;
    for (; position < text.size(); ++position) {
        const char c = text[position];
        if (c >= '0' && c <= '9') {
            digit_seen = true;
        } else if (c == '.' && !point_seen) {
            point_seen = true;
        } else {
            return false;
        }
    }
    return digit_seen;
}

// Reads the fields of one syntax table into the record, failing with a German message on any
// value that cannot be read exactly.
class RecordReader {
  public:
    RecordReader(const XmlDocument& document, const SyntaxPaths& paths)
        : query_(document, paths.namespaces), paths_(paths) {}

    EInvoice read() const {
        EInvoice invoice;
        invoice.syntax = paths_.syntax;
        invoice.profile = text(paths_.profile);
        invoice.type_code = text(paths_.type_code);
        invoice.invoice_number = text(paths_.invoice_number);
        invoice.issue_date = date(paths_.issue_date, "Rechnungsdatum");
        invoice.due_date = date(paths_.due_date, "Fälligkeitsdatum");
        invoice.currency = text(paths_.currency);
        invoice.buyer_reference = text(paths_.buyer_reference);
        invoice.seller = party(query_.first(paths_.seller));
        invoice.buyer = party(query_.first(paths_.buyer));
        invoice.payment = payment();
        invoice.delivery.date = date(paths_.delivery_date, "Lieferdatum");
        invoice.delivery.period_start = date(paths_.period_start, "Beginn des Leistungszeitraums");
        invoice.delivery.period_end = date(paths_.period_end, "Ende des Leistungszeitraums");
        for (xmlNode* line : query_.nodes(paths_.lines)) invoice.lines.push_back(read_line(line));
        for (xmlNode* entry : query_.nodes(paths_.allowances_charges)) {
            invoice.allowances_charges.push_back(allowance_charge(entry));
        }
        for (xmlNode* entry : query_.nodes(paths_.tax_breakdown)) {
            invoice.tax_breakdown.push_back(tax_entry(entry));
        }
        invoice.totals = totals(invoice.currency);
        invoice.payment_terms = joined_texts(paths_.payment_terms);
        return invoice;
    }

  private:
    std::string text(const std::string& path, xmlNode* context = nullptr) const {
        return query_.text(path, context);
    }

    std::string joined_texts(const std::string& path) const {
        std::string joined;
        for (xmlNode* node : query_.nodes(path)) {
            const std::string part = node_text(node);
            if (part.empty()) continue;
            if (!joined.empty()) joined += '\n';
            joined += part;
        }
        return joined;
    }

    // "YYYY-MM-DD", or empty when the invoice states no such date.
    std::string date(const std::string& path, std::string_view label,
                     xmlNode* context = nullptr) const {
        const std::string raw = text(path, context);
        if (raw.empty()) return raw;
        std::string iso = raw;
        if (paths_.compact_dates && raw.size() == COMPACT_DATE_LENGTH) {
            iso = raw.substr(0, 4) + "-" + raw.substr(4, 2) + "-" + raw.substr(6, 2);
        } else if (!paths_.compact_dates && raw.size() > ISO_DATE_LENGTH) {
            // xsd:date may carry a time zone ("2025-03-05Z", "2025-03-05+01:00").
            iso = raw.substr(0, ISO_DATE_LENGTH);
        }
        if (!parse_iso_date(iso)) {
            throw EInvoiceError("Das " + std::string(label) + " der E-Rechnung („" + raw +
                                "“) ist kein gültiges Datum.");
        }
        return iso;
    }

    // An exact decimal as plain text without superfluous zeros; empty when absent.
    std::string decimal(const std::string& path, xmlNode* context = nullptr) const {
        const std::string raw = text(path, context);
        if (raw.empty()) return raw;
        return exact_decimal(raw).to_plain_text();
    }

    std::optional<std::int64_t> cents(const std::string& path, xmlNode* context = nullptr) const {
        return cents_of(first_node(path, context));
    }

    xmlNode* first_node(const std::string& path, xmlNode* context) const {
        return query_.first(path, context);
    }

    std::optional<std::int64_t> cents_of(xmlNode* node) const {
        const std::string raw = node_text(node);
        if (raw.empty()) return std::nullopt;
        const Decimal value = exact_decimal(raw);
        const auto scaled = value.to_scaled_integer(AMOUNT_PLACES);
        if (value.decimal_places() > AMOUNT_PLACES || !scaled) {
            throw EInvoiceError("Der Betrag „" + raw + "“ (" + std::string(local_name_of(node)) +
                                ") der E-Rechnung hat mehr als zwei Nachkommastellen oder ist zu "
                                "groß.");
        }
        return scaled;
    }

    static Decimal exact_decimal(const std::string& raw) {
        std::optional<Decimal> value;
        if (is_xml_decimal(raw)) value = Decimal::parse(raw);
        if (!value) {
            throw EInvoiceError("Die E-Rechnung enthält die ungültige Zahl „" + raw + "“.");
        }
        return *value;
    }

    TradeParty party(xmlNode* node) const {
        TradeParty party;
        if (node == nullptr) return party;
        const PartyPaths& p = paths_.party;
        party.name = text(p.name, node);
        party.vat_id = text(p.vat_id, node);
        party.tax_number = text(p.tax_number, node);
        party.address = PostalAddress{text(p.line_one, node),    text(p.line_two, node),
                                      text(p.line_three, node),  text(p.postcode, node),
                                      text(p.city, node),        text(p.country_subdivision, node),
                                      text(p.country_code, node)};
        party.contact = TradeContact{text(p.contact_name, node), text(p.contact_phone, node),
                                     text(p.contact_email, node)};
        party.electronic_address = text(p.electronic_address, node);
        party.electronic_address_scheme = text(p.electronic_address_scheme, node);
        return party;
    }

    // The first payment means that names an account, else the first one.
    PaymentDetails payment() const {
        PaymentDetails payment;
        const std::vector<xmlNode*> means = query_.nodes(paths_.payment_means);
        xmlNode* chosen = means.empty() ? nullptr : means.front();
        for (xmlNode* candidate : means) {
            if (!text(paths_.iban, candidate).empty()) {
                chosen = candidate;
                break;
            }
        }
        if (chosen != nullptr) {
            payment.means_code = text(paths_.means_code, chosen);
            payment.iban = text(paths_.iban, chosen);
            payment.bic = text(paths_.bic, chosen);
            payment.account_holder = text(paths_.account_holder, chosen);
        }
        payment.remittance_information = text(paths_.remittance_information);
        return payment;
    }

    InvoiceLine read_line(xmlNode* node) const {
        InvoiceLine line;
        line.id = text(paths_.line_id, node);
        line.name = text(paths_.line_name, node);
        line.quantity = decimal(paths_.line_quantity, node);
        line.unit_code = text(paths_.line_unit_code, node);
        line.net_price = decimal(paths_.line_net_price, node);
        line.price_base_quantity = decimal(paths_.line_price_base_quantity, node);
        if (line.price_base_quantity.empty()) line.price_base_quantity = "1";
        line.net_cents = cents(paths_.line_net_amount, node);
        line.tax_category = text(paths_.line_tax_category, node);
        line.tax_rate = decimal(paths_.line_tax_rate, node);
        return line;
    }

    AllowanceCharge allowance_charge(xmlNode* node) const {
        AllowanceCharge entry;
        entry.is_charge = text(paths_.charge_indicator, node) == "true";
        entry.amount_cents = cents(paths_.allowance_amount, node);
        entry.base_cents = cents(paths_.allowance_base, node);
        entry.percentage = decimal(paths_.allowance_percentage, node);
        entry.reason = text(paths_.allowance_reason, node);
        entry.reason_code = text(paths_.allowance_reason_code, node);
        entry.tax_category = text(paths_.allowance_tax_category, node);
        entry.tax_rate = decimal(paths_.allowance_tax_rate, node);
        return entry;
    }

    TaxBreakdown tax_entry(xmlNode* node) const {
        TaxBreakdown entry;
        entry.category = text(paths_.tax_category, node);
        entry.rate = decimal(paths_.tax_rate, node);
        entry.basis_cents = cents(paths_.tax_basis, node);
        entry.tax_cents = cents(paths_.tax_amount, node);
        entry.exemption_reason = text(paths_.exemption_reason, node);
        entry.exemption_reason_code = text(paths_.exemption_reason_code, node);
        return entry;
    }

    // The tax total in the invoice currency: an invoice may state it a second time in the
    // currency of the seller's tax accounting.
    std::int64_t tax_total(const std::string& currency) const {
        for (xmlNode* node : query_.nodes(paths_.tax_total)) {
            const std::string stated = text("@currencyID", node);
            if (stated.empty() || stated == currency) return cents_of(node).value_or(0);
        }
        return 0;
    }

    DocumentTotals totals(const std::string& currency) const {
        DocumentTotals totals;
        totals.line_total_cents = cents(paths_.line_total);
        totals.allowance_total_cents = cents(paths_.allowance_total).value_or(0);
        totals.charge_total_cents = cents(paths_.charge_total).value_or(0);
        totals.tax_basis_cents = cents(paths_.tax_basis_total);
        totals.tax_total_cents = tax_total(currency);
        totals.grand_total_cents = cents(paths_.grand_total);
        totals.prepaid_cents = cents(paths_.prepaid).value_or(0);
        totals.rounding_cents = cents(paths_.rounding).value_or(0);
        totals.amount_due_cents = cents(paths_.amount_due);
        return totals;
    }

    XPathQuery query_;
    const SyntaxPaths& paths_;
};

}  // namespace

std::optional<InvoiceSyntax> syntax_of_root(const xmlNode* root) {
    const std::string_view space = namespace_of(root);
    const std::string_view name = local_name_of(root);
    if (space == CII_ROOT_NAMESPACE && name == "CrossIndustryInvoice") return InvoiceSyntax::CII;
    if (space == ZUGFERD_1_ROOT_NAMESPACE && name == "CrossIndustryDocument") {
        return InvoiceSyntax::ZUGFERD_1;
    }
    if ((space == UBL_INVOICE_NAMESPACE && name == "Invoice") ||
        (space == UBL_CREDIT_NOTE_NAMESPACE && name == "CreditNote")) {
        return InvoiceSyntax::UBL;
    }
    return std::nullopt;
}

EInvoice read_e_invoice(std::string_view xml) {
    const XmlDocument document = XmlDocument::parse(xml);
    const std::optional<InvoiceSyntax> syntax = syntax_of_root(document.root());
    if (!syntax) throw EInvoiceError(std::string(NOT_AN_E_INVOICE_MESSAGE));
    return RecordReader(document, paths_for(*syntax)).read();
}

}  // namespace kontavia::einvoice
