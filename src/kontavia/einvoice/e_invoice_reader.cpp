/*
 * Reads an electronic invoice in CII, ZUGFeRD 1.0 or UBL syntax into one common record. The root
 * element decides the syntax, the syntax selects a table of XPath expressions, and a single reader
 * class follows that table, so most differences between the formats are data and not code. Helpers
 * for texts, dates and numbers stand between the XML and the record: a value they cannot take over
 * exactly becomes a German warning, while an unreadable issue date or document total throws
 * EInvoiceError. The warnings collect in the reader and move into the record as the last step.
 */
#include "kontavia/einvoice/e_invoice_reader.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "kontavia/core/dates.h"
#include "kontavia/core/decimal.h"
#include "kontavia/core/unicode.h"
#include "kontavia/einvoice/xml_namespaces.h"

namespace kontavia::einvoice {
namespace {

// Compared as a whole in syntax_of_root, so a file with another root namespace is not taken for
// ZUGFeRD 1.0.
constexpr std::string_view ZUGFERD_1_ROOT_NAMESPACE = "urn:ferd:CrossIndustryDocument:invoice:1p0";
// The default binding for this and the next namespace; declared_versions replaces it when the file
// declares the same vocabulary with another number after the last colon.
constexpr std::string_view ZUGFERD_1_RAM_NAMESPACE =
    "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12";
constexpr std::string_view ZUGFERD_1_UDT_NAMESPACE =
    "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15";

// Amounts of the invoice record have two decimals; EN 16931 allows no more.
constexpr int AMOUNT_PLACES = 2;
// CII dates are written as "YYYYMMDD" (date format 102).
constexpr std::size_t COMPACT_DATE_LENGTH = 8;
// The length of "YYYY-MM-DD"; xsd_date cuts off what follows, such as a time zone.
constexpr std::size_t ISO_DATE_LENGTH = 10;
// Texts longer than these are cut with a warning: an invoice number is booked and printed (a
// booking allows 100 characters), the other texts are names, addresses and notes.
constexpr std::size_t MAX_NUMBER_LENGTH = 100;
// Counted in code points and not in bytes, so an umlaut counts as one character. The limit applies
// to texts whose caller names no other.
constexpr std::size_t MAX_TEXT_LENGTH = 1000;
// Longer number texts are not read: no amount, price or quantity of an invoice needs them.
constexpr std::size_t MAX_NUMBER_TEXT = 40;

// Where the fields of a party (seller or buyer) are, relative to the party element.
struct PartyPaths {
    // Both syntax tables fill this struct by position. Since the members are all strings, a
    // swapped or inserted member would still compile and silently read the wrong element, so the
    // initialisers in cii_paths and ubl_paths have to change along with it.
    std::string name;
    std::string trading_name;  // read when `name` is empty; empty where the syntax has none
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
    // The prefixes used in the paths below. They are independent of the prefixes in the file,
    // because XPath compares the namespace names behind them.
    std::vector<NamespaceBinding> namespaces;
    bool compact_dates = false;  // "YYYYMMDD" instead of "YYYY-MM-DD"

    std::string profile, type_code, invoice_number, issue_date, due_date, currency;
    std::string buyer_reference;
    // Each leads to a party element; the paths in `party` are then applied to both.
    std::string seller, buyer;
    PartyPaths party;

    std::string payment_means;  // list
    std::string means_code, iban, bic, account_holder;
    // Starts at the root element in both syntaxes, although the payment means above are a list
    // with paths of their own.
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

    // Single values of the whole document. They are read with total(), which refuses what it
    // cannot read exactly.
    std::string line_total, allowance_total, charge_total, tax_basis_total;
    std::string tax_total;  // list: one per currency; the invoice currency's counts
    std::string rounding, grand_total, prepaid, amount_due;

    std::string payment_terms;  // list
};

// Element names in which ZUGFeRD 1.0 differs from the CII of ZUGFeRD 2.x; the rest of the
// vocabulary is the same.
struct CiiNames {
    // Bare names without a prefix, which cii_paths adds. They are set by position in paths_for, so
    // the order of the members matters.
    std::string context, document, transaction, agreement, delivery, settlement;
    std::string header_summation, line_agreement, line_delivery, line_settlement, line_summation;
    std::string rate;
};

// Builds the table for both CII generations from the same fragments. A path that is equal in both
// is written out here, and a name that differs comes from `names`.
SyntaxPaths cii_paths(InvoiceSyntax syntax, std::vector<NamespaceBinding> namespaces,
                      const CiiNames& names) {
    // Fragments that lead to child elements end in "/", so the pieces can simply be appended. For
    // CII the settlement fragment becomes
    // "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/".
    const std::string transaction = "rsm:" + names.transaction + "/";
    const std::string agreement = transaction + "ram:" + names.agreement + "/";
    const std::string delivery = transaction + "ram:" + names.delivery + "/";
    const std::string settlement = transaction + "ram:" + names.settlement + "/";
    const std::string summation = settlement + "ram:" + names.header_summation + "/";
    const std::string document = "rsm:" + names.document + "/";
    const std::string rate = "ram:" + names.rate;
    // Begins with a slash because it is appended to the name of a date element. The paths thus end
    // at the element that carries the @format attribute, which read_date needs to interpret the
    // digits.
    const std::string date = "/udt:DateTimeString";
    const std::string contact = "ram:DefinedTradeContact/";
    const std::string address = "ram:PostalTradeAddress/";
    const std::string account = "ram:PayeePartyCreditorFinancialAccount/";
    const std::string line_settlement = "ram:" + names.line_settlement + "/";
    const std::string line_price =
        "ram:" + names.line_agreement + "/ram:NetPriceProductTradePrice/";
    // Has no slash at the end: it serves as the path of the quantity itself and, with "/@unitCode"
    // appended, as the path of its unit.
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
    // Follows the member order of PartyPaths. The empty second entry tells party() that there is
    // no trading name to fall back on. VAT number and tax number share one element name and differ
    // in @schemeID, "VA" or "FC".
    paths.party = PartyPaths{
        "ram:Name",
        "",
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
    // The union also accepts an account that has only a proprietary number, so the field does not
    // necessarily hold an IBAN.
    paths.iban = account + "ram:IBANID | " + account + "ram:ProprietaryID";
    paths.bic = "ram:PayeeSpecifiedCreditorFinancialInstitution/ram:BICID";
    paths.account_holder = account + "ram:AccountName";
    paths.remittance_information = settlement + "ram:PaymentReference";
    paths.delivery_date =
        delivery + "ram:ActualDeliverySupplyChainEvent/ram:OccurrenceDateTime" + date;
    paths.period_start = settlement + "ram:BillingSpecifiedPeriod/ram:StartDateTime" + date;
    paths.period_end = settlement + "ram:BillingSpecifiedPeriod/ram:EndDateTime" + date;

    // The lines are children of the transaction, next to agreement, delivery and settlement, not
    // below one of them.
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
    // The element name of the rate differs between the two generations, hence the variable; the
    // allowance and breakdown rates below use it as well.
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

    // Matches direct children of the header settlement. The tax elements of the lines have the
    // same name but lie under the line items, so they do not mix with the breakdown.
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
    // May match more than one element; tax_total chooses among them by @currencyID.
    paths.tax_total = summation + "ram:TaxTotalAmount";
    paths.rounding = summation + "ram:RoundingAmount";
    paths.grand_total = summation + "ram:GrandTotalAmount";
    paths.prepaid = summation + "ram:TotalPrepaidAmount";
    paths.amount_due = summation + "ram:DuePayableAmount";
    // Several terms, or several descriptions in them, all match; joined_texts puts them together.
    paths.payment_terms = settlement + "ram:SpecifiedTradePaymentTerms/ram:Description";
    return paths;
}

// One table serves invoices and credit notes. Where the two use different element names, the path
// is a union, of which a document contains the one that fits its kind.
SyntaxPaths ubl_paths() {
    const std::string address = "cac:PostalAddress/";
    const std::string contact = "cac:Contact/";
    const std::string account = "cac:PayeeFinancialAccount/";
    const std::string totals = "cac:LegalMonetaryTotal/";
    const std::string quantity = "cbc:InvoicedQuantity | cbc:CreditedQuantity";

    SyntaxPaths paths;
    paths.syntax = InvoiceSyntax::UBL;
    // The namespace of the root element is not needed here, since the paths start at the root and
    // name its descendants only.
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
    // The second path is the trading name, used when no registration name is given. The tax number
    // is the registration whose scheme is not "VAT", the exact complement of the line before it,
    // so one registration cannot fill both fields.
    paths.party = PartyPaths{
        "cac:PartyLegalEntity/cbc:RegistrationName",
        "cac:PartyName/cbc:Name",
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
    // Written out in full because "/@unitCode" appended to the union in `quantity` would apply to
    // its second half only; the first half would still select the element.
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
    // Stops at direct children of TaxTotal, so the amounts of the subtotals, which have the same
    // element name one level deeper, are not taken for the document's tax.
    paths.tax_total = "cac:TaxTotal/cbc:TaxAmount";
    paths.rounding = totals + "cbc:PayableRoundingAmount";
    paths.grand_total = totals + "cbc:TaxInclusiveAmount";
    paths.prepaid = totals + "cbc:PrepaidAmount";
    paths.amount_due = totals + "cbc:PayableAmount";
    paths.payment_terms = "cac:PaymentTerms/cbc:Note";
    return paths;
}

// The tables are built on the first call and live until the program ends, so the returned
// reference stays valid. Initialisation of local statics is thread-safe in C++, and the tables are
// constant afterwards, so concurrent readers can share them.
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
    // Header and line summation have the same element name in this generation but different ones
    // in the newer CII, which is why CiiNames keeps two members for them.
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
    // Reached only by a value outside the enumeration; the cases above cover the syntaxes used in
    // this code.
    return cii;
}

// xsd:decimal: an optional sign, digits with at most one decimal point, no exponent. Anything
// else (exponents, "NaN", thousands separators) is not a number in an invoice.
bool is_xml_decimal(std::string_view text) {
    std::size_t position = 0;
    // At most one sign is consumed; a second one meets the loop below and is refused there.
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
    // At least one digit is required, so an empty text, "-" and "." are refused, whereas "5." and
    // ".5" pass, as xsd:decimal allows.
    return digit_seen;
}

// An empty text counts as not numeric. cii_date and declared_versions rely on that, the latter to
// refuse a namespace that ends in the colon without a version number.
bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks neither the characters nor overflow: the caller must pass a short run of digits. cii_date
// passes pieces of two and four characters of a text that all_digits has accepted.
int number_of(std::string_view digits) {
    int value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
}

// Cents as German decimal text: 1235 -> "12,35", -5 -> "-0,05".
std::string german_amount(std::int64_t cents) {
    std::string text =
        Decimal::from_scaled(cents, AMOUNT_PLACES).rounded(AMOUNT_PLACES).to_plain_text();
    // The plain text may lack trailing zeros, so three shapes occur: "12" gets ",00" appended,
    // "12.5" becomes "12,5" and then "12,50", and "12.35" only changes its point to a comma.
    const std::size_t point = text.find('.');
    if (point == std::string::npos) return text + ",00";
    text[point] = ',';
    // A distance of 2 from the separator to the end means the separator and one digit, so the
    // second decimal place is missing.
    if (text.size() - point == 2) text += '0';
    return text;
}

// Which day a month or a calendar week stands for in a date field.
enum class DateEdge { FIRST_DAY, LAST_DAY };

// Month and day of std::chrono convert to unsigned only, hence the double casts to int.
CalendarDate calendar_date(std::chrono::sys_days day) {
    const std::chrono::year_month_day date(day);
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

// The Monday of ISO 8601 week `week` of `year`, or nullopt when the year has no such week.
std::optional<std::chrono::sys_days> monday_of_week(int year, int week) {
    using namespace std::chrono;
    // January 4 lies in ISO week 1 of its year by definition. Going back to its Monday gives the
    // start of that week, which can fall in the previous year: January 4, 2025 is a Saturday (6),
    // so five days back is December 30, 2024.
    const auto monday_of_first_week = [](int of_year) {
        const sys_days january_4 = sys_days(std::chrono::year(of_year) / January / 4);
        return january_4 - days(weekday(january_4).iso_encoding() - 1);
    };
    const sys_days first = monday_of_first_week(year);
    // The distance between the first Mondays of two successive years is 52 or 53 whole weeks. For
    // 2025 it is 364 days, so 52 weeks and no week 53; for 2026 it is 371 days, so 53 weeks.
    const auto weeks_in_year = (monday_of_first_week(year + 1) - first).count() / 7;
    if (week < 1 || week > weeks_in_year) return std::nullopt;
    // Week 1 is the starting point itself. Week 10 of 2025 is December 30, 2024 plus 63 days,
    // which is March 3, 2025.
    return first + days(7 * (week - 1));
}

// The ISO date of a CII date text in its UNTDID 2379 format: 102 "CCYYMMDD" (also when no format
// is stated), 203 "CCYYMMDDHHMM" and 204 "CCYYMMDDHHMMSS" (the day of the time), 610 "CCYYMM"
// (the first or last day of the month) and 616 "CCYYWW" (the Monday or Sunday of the ISO week).
std::optional<std::string> cii_date(std::string_view text, std::string_view format, DateEdge edge) {
    // Guards the steps below: digits only for number_of, and at least six characters so that the
    // pieces at positions 0 and 4 exist in full.
    if (!all_digits(text) || text.size() < 6) return std::nullopt;
    const int year = number_of(text.substr(0, 4));
    // "0000" is four valid digits but not a year for the calendar.
    if (year < 1) return std::nullopt;
    // Format and length have to agree. Six digits without a stated format are refused, because
    // "202510" could be October or calendar week 10.
    const bool month_format = format == "610" && text.size() == 6;
    const bool week_format = format == "616" && text.size() == 6;
    if (month_format) {
        const int month = number_of(text.substr(4, 2));
        if (month < 1 || month > 12) return std::nullopt;
        // The last day depends on the year as well: "202402" ends on the 29th, "202502" on the
        // 28th.
        const int day = edge == DateEdge::FIRST_DAY ? 1 : days_in_month(year, month);
        return format_iso_date({year, month, day});
    }
    if (week_format) {
        // The last ISO week of a year may run into the next one, and a date in the year 10000 no
        // longer fits the four-digit form.
        if (year > 9998) return std::nullopt;
        const auto monday = monday_of_week(year, number_of(text.substr(4, 2)));
        if (!monday) return std::nullopt;
        // "202510" in format 616 gives March 3, 2025 for the first day and March 9, 2025 for the
        // last.
        return format_iso_date(
            calendar_date(edge == DateEdge::FIRST_DAY ? *monday : *monday + std::chrono::days(6)));
    }
    // A text without a stated format is read as 102, but only with exactly eight digits.
    const bool day_format = (format.empty() || format == "102") && text.size() == 8;
    const bool time_format =
        (format == "203" && text.size() == 12) || (format == "204" && text.size() == 14);
    if (!day_format && !time_format) return std::nullopt;
    // The first eight digits are laid out alike in the three remaining formats, so one conversion
    // serves them and the time of day drops out.
    const std::string iso = std::string(text.substr(0, 4)) + "-" + std::string(text.substr(4, 2)) +
                            "-" + std::string(text.substr(6, 2));
    // So far only digits and lengths are checked; whether month and day form a valid date is left
    // to parse_iso_date.
    if (!parse_iso_date(iso)) return std::nullopt;
    return iso;
}

// The ISO date of an xsd:date, which may carry a time zone ("2025-03-05Z", "2025-03-05+01:00").
std::optional<std::string> xsd_date(std::string_view text) {
    // Takes at most the first ten characters: "2025-03-05+01:00" becomes "2025-03-05". The day
    // stays as written and is not converted to another time zone. A shorter text goes to the
    // parser whole.
    const std::string iso(text.substr(0, std::min(text.size(), ISO_DATE_LENGTH)));
    if (!parse_iso_date(iso)) return std::nullopt;
    return iso;
}

// A date field of the record: its business term and German name with its article.
struct DateField {
    // Becomes the rule of a warning, which the PDF prints in bold before the message.
    std::string_view term;
    // Opens the sentence of the message, so it needs its article and a capital letter.
    std::string_view name;  // "Das Lieferdatum"
    // Matters only when the invoice gives a month or a week instead of a day.
    DateEdge edge = DateEdge::FIRST_DAY;
};

// A problem with this date ends in an exception, for which required_date uses the name alone.
constexpr DateField ISSUE_DATE{"BT-2", "Das Rechnungsdatum"};
constexpr DateField DUE_DATE{"BT-9", "Das Fälligkeitsdatum"};
constexpr DateField DELIVERY_DATE{"BT-72", "Das Lieferdatum"};
constexpr DateField PERIOD_START{"BT-73", "Der Beginn des Leistungszeitraums"};
// The single field that takes the last day. A period stated as "202503" to "202503" thus covers
// March 1 to March 31 instead of one day.
constexpr DateField PERIOD_END{"BT-74", "Das Ende des Leistungszeitraums", DateEdge::LAST_DAY};

// A number field: its business term and German name.
struct NumberField {
    // Unlike the name of a DateField, the name here is put in quotation marks inside the sentence
    // and therefore has no article.
    std::string_view term;
    std::string_view name;
};

// Reads the fields of one syntax table into the record. Only the number, the issue date and the
// totals refuse the invoice when they cannot be read; every other value that cannot be read
// exactly becomes a reading warning naming its field.
class RecordReader {
  public:
    // Keeps a reference to the table, so the table has to outlive the reader. Both calls in
    // read_e_invoice meet this, one with a static table and the other with a local copy.
    RecordReader(const XmlDocument& document, const SyntaxPaths& paths)
        : query_(document, paths.namespaces), paths_(paths) {}

    // Meant to run once per reader, since it moves the collected warnings out at the end. Two
    // steps depend on order: the currency must be known before the totals, and the warnings are
    // handed over after the last step that can add one.
    EInvoice read() {
        EInvoice invoice;
        invoice.syntax = paths_.syntax;
        invoice.profile = text(paths_.profile);
        invoice.type_code = text(paths_.type_code);
        // The root name settles it for UBL, even without a type code. CII documents have the same
        // root for both kinds, so there the type code decides.
        invoice.credit_note =
            local_name_of(query_.first(".")) == "CreditNote" || is_credit_note(invoice.type_code);
        // Has a tighter limit than other texts and its own field name, so a cut number is reported
        // as "Rechnungsnummer".
        invoice.invoice_number =
            text(paths_.invoice_number, nullptr, "BT-1", "Rechnungsnummer", MAX_NUMBER_LENGTH);
        invoice.issue_date = required_date(paths_.issue_date);
        invoice.due_date = date(paths_.due_date, DUE_DATE);
        invoice.currency = currency();
        invoice.buyer_reference = text(paths_.buyer_reference);
        // Seller and buyer go through the same function; just the starting element differs. A
        // missing element yields a party with empty fields.
        invoice.seller = party(query_.first(paths_.seller));
        invoice.buyer = party(query_.first(paths_.buyer));
        invoice.payment = payment();
        invoice.delivery.date = date(paths_.delivery_date, DELIVERY_DATE);
        invoice.delivery.period_start = date(paths_.period_start, PERIOD_START);
        invoice.delivery.period_end = date(paths_.period_end, PERIOD_END);
        for (xmlNode* line : query_.nodes(paths_.lines)) invoice.lines.push_back(read_line(line));
        for (xmlNode* entry : query_.nodes(paths_.allowances_charges)) {
            invoice.allowances_charges.push_back(allowance_charge(entry));
        }
        for (xmlNode* entry : query_.nodes(paths_.tax_breakdown)) {
            invoice.tax_breakdown.push_back(tax_entry(entry));
        }
        // Uses the currency read above to pick the right tax total; with an empty currency only a
        // total without @currencyID would match.
        invoice.totals = totals(invoice.currency);
        invoice.payment_terms = joined_texts(paths_.payment_terms);
        invoice.reading_warnings = std::move(warnings_);
        return invoice;
    }

  private:
    // The first argument ends up as the rule of the warning. It is usually a business term such as
    // "BT-9", or "Text" where text() was given none.
    void warn(std::string_view term, std::string message) {
        warnings_.push_back({std::string(term), std::move(message)});
    }

    // The trimmed text, cut to `limit` characters with a warning naming the field (by its
    // business term and name, or by its element name where the table names none).
    std::string text(const std::string& path, xmlNode* context = nullptr,
                     std::string_view term = {}, std::string_view name = {},
                     std::size_t limit = MAX_TEXT_LENGTH) {
        xmlNode* node = query_.first(path, context);
        std::string value = node_text(node);
        // Most values end here. Field name and term are needed for the warning alone, which is why
        // many callers pass just a path.
        if (code_point_count(value) <= limit) return value;
        // Without a name from the caller, the message uses the XML element name, so the reader of
        // the warning can still find the place.
        const std::string field = name.empty()
                                      ? "im Element „" + std::string(local_name_of(node)) + "“"
                                      : "„" + std::string(name) + "“";
        warn(term.empty() ? std::string_view("Text") : term,
             "Der Text " + field + " der E-Rechnung ist länger als " + std::to_string(limit) +
                 " Zeichen und wurde nach " + std::to_string(limit) + " Zeichen gekürzt.");
        return first_code_points(value, limit);
    }

    // Collects the non-empty matches, one per line and in the order the query returns them. The
    // limit applies to the joined text, not to its parts.
    std::string joined_texts(const std::string& path) {
        std::string joined;
        for (xmlNode* node : query_.nodes(path)) {
            const std::string part = node_text(node);
            if (part.empty()) continue;
            if (!joined.empty()) joined += '\n';
            joined += part;
        }
        if (code_point_count(joined) <= MAX_TEXT_LENGTH) return joined;
        // The business term is fixed because payment terms are the one field read this way;
        // another use would need it as a parameter.
        warn("BT-20", "Die Zahlungsbedingungen der E-Rechnung sind länger als " +
                          std::to_string(MAX_TEXT_LENGTH) + " Zeichen und wurden gekürzt.");
        return first_code_points(joined, MAX_TEXT_LENGTH);
    }

    // The ISO date of the field with its raw text; nullopt for the date when it cannot be read.
    std::pair<std::string, std::optional<std::string>> read_date(const std::string& path,
                                                                 DateEdge edge) {
        // Separates three outcomes: no text gives an empty date, an unreadable text gives nullopt,
        // and otherwise the date is set. The raw text comes along so that callers can quote it.
        xmlNode* node = query_.first(path);
        const std::string raw = node_text(node);
        // Deliberately an empty string and not nullopt, which callers treat as an error.
        if (raw.empty()) return {raw, std::string()};
        if (!paths_.compact_dates) return {raw, xsd_date(raw)};
        // Reads the attribute of the node just found, so text and format belong to the same
        // element. An empty result makes cii_date assume format 102.
        const std::string format = node != nullptr ? query_.text("@format", node) : std::string();
        return {raw, cii_date(raw, format, edge)};
    }

    // Throws for a date that is present but unreadable. A missing one comes back as an empty
    // string, like in date().
    std::string required_date(const std::string& path) {
        auto [raw, iso] = read_date(path, DateEdge::FIRST_DAY);
        if (!iso) {
            throw EInvoiceError(std::string(ISSUE_DATE.name) + " der E-Rechnung („" + raw +
                                "“) ist kein gültiges Datum.");
        }
        return *iso;
    }

    // "YYYY-MM-DD", or empty when the invoice states no such date or one that cannot be read.
    // A month or week stands for its first or last day, as the field needs; both are noted.
    std::string date(const std::string& path, const DateField& field) {
        auto [raw, iso] = read_date(path, field.edge);
        if (!iso) {
            warn(field.term, std::string(field.name) + " der E-Rechnung („" + raw +
                                 "“) ist kein lesbares Datum und wurde nicht übernommen.");
            return {};
        }
        // Six digits that got this far must be a month or a week, since cii_date accepts that
        // length in formats 610 and 616 only. The day was derived and is not in the invoice, so it
        // is reported: a due date "202503" becomes March 1, 2025 with a note that the invoice says
        // "Monat".
        if (!iso->empty() && paths_.compact_dates && raw.size() == 6) {
            warn(field.term,
                 std::string(field.name) + " der E-Rechnung ist als " +
                     (query_.text(path + "/@format") == "616" ? "Kalenderwoche" : "Monat") +
                     " angegeben („" + raw + "“) und wurde als " + format_german_date(*iso) +
                     " übernommen.");
        }
        return *iso;
    }

    // The invoice currency. UBL 2.0 invoices may leave DocumentCurrencyCode out; then the
    // currency of the amount due (or of any monetary total) is the invoice's.
    std::string currency() {
        // The result also steers tax_total, so an empty code would affect more than the printed
        // currency. The fallback is limited to UBL.
        std::string code = text(paths_.currency);
        if (code.empty() && paths_.syntax == InvoiceSyntax::UBL) {
            code = text("cac:LegalMonetaryTotal/cbc:PayableAmount/@currencyID");
            // The wildcard takes the currency from whichever monetary total carries one, after the
            // amount due was tried first.
            if (code.empty()) code = text("cac:LegalMonetaryTotal/*/@currencyID");
        }
        return code;
    }

    // An exact decimal as plain text without superfluous zeros; empty when absent or when it is
    // no number, which is noted.
    std::string decimal(const std::string& path, xmlNode* context, const NumberField& field,
                        const std::string& where = {}) {
        // Quantities, prices and rates stay decimal text and are not turned into cents, so a price
        // such as 0.1234 keeps its four places.
        const std::string raw = text(path, context);
        if (raw.empty()) return raw;
        const auto value = read_decimal(raw);
        if (!value) {
            warn(field.term, "Die E-Rechnung enthält für „" + std::string(field.name) + "“" +
                                 where + " die ungültige Zahl „" + raw +
                                 "“; der Wert wurde nicht übernommen.");
            // An invalid number looks the same to the caller as a missing one; the warning is the
            // only trace of it.
            return {};
        }
        return value->to_plain_text();
    }

    // An amount that is not booked as it stands: rounded to cents (halves away from zero) with a
    // warning when the invoice states more places; absent, with a warning, when it is no number.
    std::optional<std::int64_t> amount(const std::string& path, xmlNode* context,
                                       const NumberField& field, const std::string& where = {}) {
        const std::string raw = text(path, context);
        if (raw.empty()) return std::nullopt;
        const auto value = read_decimal(raw);
        // Stays empty in two cases, a text that is no number and a number that gives no integer
        // amount in cents, so one check below handles both.
        const auto scaled = value ? value->to_scaled_integer(AMOUNT_PLACES) : std::nullopt;
        if (!scaled) {
            warn(field.term, "Die E-Rechnung enthält für „" + std::string(field.name) + "“" +
                                 where + " den unlesbaren Betrag „" + raw +
                                 "“; der Betrag wurde nicht übernommen.");
            return std::nullopt;
        }
        // The value is kept, unlike in total_of: "12.345" yields 1235 cents, and the warning names
        // the rounded amount "12,35".
        if (value->decimal_places() > AMOUNT_PLACES) {
            warn(field.term, "Der Betrag „" + raw + "“ für „" + std::string(field.name) + "“" +
                                 where + " hat mehr als zwei Nachkommastellen und wurde auf " +
                                 german_amount(*scaled) + " gerundet.");
        }
        return scaled;
    }

    // A total of the document: booked as it stands, so one that cannot be read exactly in cents
    // refuses the invoice.
    std::optional<std::int64_t> total(const std::string& path) {
        return total_of(query_.first(path));
    }

    // Takes a node instead of a path so that tax_total can pass the one it has selected. It is
    // const because it reports problems by exception and adds no warning.
    std::optional<std::int64_t> total_of(xmlNode* node) const {
        const std::string raw = node_text(node);
        // Absence is not an error here; whether it counts as 0 or stays absent is decided in
        // totals().
        if (raw.empty()) return std::nullopt;
        const auto value = read_decimal(raw);
        if (!value) {
            throw EInvoiceError("Die E-Rechnung enthält die ungültige Zahl „" + raw + "“.");
        }
        const auto scaled = value->to_scaled_integer(AMOUNT_PLACES);
        // Stricter than amount(): a third decimal place is refused instead of rounded, because a
        // rounded total would no longer be the one the invoice states.
        if (value->decimal_places() > AMOUNT_PLACES || !scaled) {
            throw EInvoiceError("Der Betrag „" + raw + "“ (" + std::string(local_name_of(node)) +
                                ") der E-Rechnung hat mehr als zwei Nachkommastellen oder ist zu "
                                "groß.");
        }
        return scaled;
    }

    // The decimal of an xsd:decimal text with at most MAX_NUMBER_TEXT characters; nullopt else.
    static std::optional<Decimal> read_decimal(const std::string& raw) {
        // The syntax check comes before Decimal::parse, so forms such as "1e5" are refused here
        // whatever the parser would accept. The length is counted in bytes, which for the ASCII
        // characters of a valid number equals characters.
        if (raw.size() > MAX_NUMBER_TEXT || !is_xml_decimal(raw)) return std::nullopt;
        return Decimal::parse(raw);
    }

    TradeParty party(xmlNode* node) {
        TradeParty party;
        // Must come before the reads below: without a context node text() would search from the
        // default context and not within a party.
        if (node == nullptr) return party;
        const PartyPaths& p = paths_.party;
        party.name = text(p.name, node);
        // UBL names a party by its legal name or, failing that, by its trading name.
        if (party.name.empty() && !p.trading_name.empty()) party.name = text(p.trading_name, node);
        party.vat_id = text(p.vat_id, node);
        party.tax_number = text(p.tax_number, node);
        party.address.line_one = text(p.line_one, node);
        party.address.line_two = text(p.line_two, node);
        party.address.line_three = text(p.line_three, node);
        party.address.postcode = text(p.postcode, node);
        party.address.city = text(p.city, node);
        party.address.country_subdivision = text(p.country_subdivision, node);
        party.address.country_code = text(p.country_code, node);
        party.contact.name = text(p.contact_name, node);
        party.contact.phone = text(p.contact_phone, node);
        party.contact.email = text(p.contact_email, node);
        party.electronic_address = text(p.electronic_address, node);
        // The scheme is an attribute of the address element and tells which kind of identifier the
        // address is.
        party.electronic_address_scheme = text(p.electronic_address_scheme, node);
        return party;
    }

    // The first payment means that names an account, else the first one.
    PaymentDetails payment() {
        PaymentDetails payment;
        const std::vector<xmlNode*> means = query_.nodes(paths_.payment_means);
        // The default when no candidate names an account, for instance with a means that carries
        // just a code; null when the invoice has none.
        xmlNode* chosen = means.empty() ? nullptr : means.front();
        for (xmlNode* candidate : means) {
            // Asks the query directly instead of text(), so that looking through candidates adds
            // no warnings. The chosen one is read again below with the usual limit.
            if (!query_.text(paths_.iban, candidate).empty()) {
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
        // Outside the block above because its path starts at the root, so the reference is also
        // read when no payment means was chosen.
        payment.remittance_information = text(paths_.remittance_information);
        return payment;
    }

    InvoiceLine read_line(xmlNode* node) {
        InvoiceLine line;
        // Read first because the warnings of this line quote it.
        line.id = text(paths_.line_id, node);
        // Appended to the field name in messages, for example " (Position 3)", so that a warning
        // can be traced to its line.
        const std::string where = " (Position " + (line.id.empty() ? "ohne Nummer" : line.id) + ")";
        line.name = text(paths_.line_name, node);
        line.quantity = decimal(paths_.line_quantity, node, {"BT-129", "Menge"}, where);
        line.unit_code = text(paths_.line_unit_code, node);
        line.net_price = decimal(paths_.line_net_price, node, {"BT-146", "Nettopreis"}, where);
        line.price_base_quantity =
            decimal(paths_.line_price_base_quantity, node, {"BT-149", "Basismenge"}, where);
        // Applies to a missing and to an unreadable base quantity. "1" makes the net price a price
        // per single unit, and the PDF prints no " je" for it.
        if (line.price_base_quantity.empty()) line.price_base_quantity = "1";
        const NumberField net{"BT-131", "Nettobetrag"};
        line.net_cents = amount(paths_.line_net_amount, node, net, where);
        if (line.net_cents) {
            // Keeps the exact amount beside the rounded cents: "12.345" stays "12.345" here while
            // net_cents is 1235. The dereference is valid because amount() returned a value, so
            // the same text has already passed read_decimal.
            line.net_amount = read_decimal(text(paths_.line_net_amount, node))->to_plain_text();
        }
        line.tax_category = text(paths_.line_tax_category, node);
        line.tax_rate = decimal(paths_.line_tax_rate, node, {"BT-152", "Steuersatz"}, where);
        return line;
    }

    AllowanceCharge allowance_charge(xmlNode* node) {
        AllowanceCharge entry;
        // Has to be known before the amounts, since it decides the wording and the business terms
        // of their warnings.
        entry.is_charge = query_.text(paths_.charge_indicator, node) == "true";
        const std::string_view what = entry.is_charge ? "Zuschlag" : "Nachlass";
        const std::string where = " (" + std::string(what) + ")";
        // Allowances and charges share their elements but have separate business terms, so an
        // unreadable amount is reported as BT-99 for a charge and BT-92 for an allowance. The same
        // choice repeats for base amount, percentage and rate.
        entry.amount_cents = amount(paths_.allowance_amount, node,
                                    {entry.is_charge ? "BT-99" : "BT-92", "Betrag"}, where);
        entry.base_cents = amount(paths_.allowance_base, node,
                                  {entry.is_charge ? "BT-100" : "BT-93", "Grundbetrag"}, where);
        entry.percentage = decimal(paths_.allowance_percentage, node,
                                   {entry.is_charge ? "BT-101" : "BT-94", "Prozentsatz"}, where);
        entry.reason = text(paths_.allowance_reason, node);
        entry.reason_code = text(paths_.allowance_reason_code, node);
        entry.tax_category = text(paths_.allowance_tax_category, node);
        entry.tax_rate = decimal(paths_.allowance_tax_rate, node,
                                 {entry.is_charge ? "BT-103" : "BT-96", "Steuersatz"}, where);
        return entry;
    }

    // The amounts go through amount() and not total(), so a breakdown entry with a third decimal
    // place is rounded with a warning and does not refuse the invoice.
    TaxBreakdown tax_entry(xmlNode* node) {
        TaxBreakdown entry;
        entry.category = text(paths_.tax_category, node);
        entry.rate = decimal(paths_.tax_rate, node, {"BT-119", "Steuersatz der Aufschlüsselung"});
        entry.basis_cents = amount(paths_.tax_basis, node, {"BT-116", "Bemessungsgrundlage"});
        entry.tax_cents = amount(paths_.tax_amount, node, {"BT-117", "Steuerbetrag"});
        entry.exemption_reason = text(paths_.exemption_reason, node);
        entry.exemption_reason_code = text(paths_.exemption_reason_code, node);
        return entry;
    }

    // The tax total in the invoice currency: an invoice may state it a second time in the
    // currency of the seller's tax accounting.
    std::int64_t tax_total(const std::string& currency) const {
        for (xmlNode* node : query_.nodes(paths_.tax_total)) {
            const std::string stated = query_.text("@currencyID", node);
            // The first match wins. A total without @currencyID is taken to be in the invoice
            // currency. With 19.00 EUR and 20.50 USD on an invoice in EUR, the result is 1900
            // cents wherever the USD amount stands.
            if (stated.empty() || stated == currency) return total_of(node).value_or(0);
        }
        // No total in the invoice currency counts as no tax; an amount in another currency is not
        // used in its place.
        return 0;
    }

    // Two kinds of totals: those read with value_or(0) count as zero when not stated, the others
    // stay absent, so that a missing sum can be told from a sum of zero.
    DocumentTotals totals(const std::string& currency) {
        DocumentTotals totals;
        totals.line_total_cents = total(paths_.line_total);
        totals.allowance_total_cents = total(paths_.allowance_total).value_or(0);
        totals.charge_total_cents = total(paths_.charge_total).value_or(0);
        totals.tax_basis_cents = total(paths_.tax_basis_total);
        totals.tax_total_cents = tax_total(currency);
        totals.grand_total_cents = total(paths_.grand_total);
        totals.prepaid_cents = total(paths_.prepaid).value_or(0);
        totals.rounding_cents = total(paths_.rounding).value_or(0);
        totals.amount_due_cents = total(paths_.amount_due);
        return totals;
    }

    XPathQuery query_;
    // A reference and not a copy, so the table must live as long as the reader.
    const SyntaxPaths& paths_;
    // Grows during read() in the order in which fields are processed, and is moved into the record
    // at its end.
    std::vector<ConsistencyWarning> warnings_;
};

// ZUGFeRD 1.0 files of some generators declare the ram and udt vocabularies under other version
// numbers than the standard's; the prefixes are bound to what the file itself declares.
std::vector<NamespaceBinding> declared_versions(const xmlNode* root,
                                                std::vector<NamespaceBinding> namespaces) {
    // Walks the linked list of declarations on the root element itself; a namespace declared
    // further down is not considered.
    for (const xmlNs* declared = root->nsDef; declared != nullptr; declared = declared->next) {
        if (declared->href == nullptr) continue;
        const std::string_view href = reinterpret_cast<const char*>(declared->href);
        for (auto& [prefix, name] : namespaces) {
            // The name up to and including its last colon. From "...UnqualifiedDataType:15" it
            // keeps "...UnqualifiedDataType:", so a file that declares the same name with ":20" is
            // matched.
            const std::string_view stem = name.substr(0, name.rfind(':') + 1);
            // The rsm binding is left alone because syntax_of_root has already required its exact
            // name. The rest after the stem must be digits only, so a longer, different name with
            // the same beginning is not taken over.
            if (prefix != "rsm" && href.starts_with(stem) && all_digits(href.substr(stem.size()))) {
                name = href;
            }
        }
    }
    return namespaces;
}

}  // namespace

// Namespace and element name must both match, so an "Invoice" element of some other vocabulary is
// not mistaken for UBL. Returns nullopt for a foreign document and leaves it to the caller whether
// that is an error.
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

EInvoice read_e_invoice(const XmlDocument& document) {
    const std::optional<InvoiceSyntax> syntax = syntax_of_root(document.root());
    if (!syntax) throw EInvoiceError(std::string(NOT_AN_E_INVOICE_MESSAGE));
    // The fixed tables can be used as they are; nothing in them depends on the file.
    if (*syntax != InvoiceSyntax::ZUGFERD_1)
        return RecordReader(document, paths_for(*syntax)).read();
    // A copy, because the bindings are adapted to this one file. Changing the shared table would
    // affect later files and readers running at the same time.
    SyntaxPaths paths = paths_for(*syntax);
    paths.namespaces = declared_versions(document.root(), std::move(paths.namespaces));
    return RecordReader(document, paths).read();
}

// The parsed document is a temporary that lives until the end of the full expression, so it exists
// for as long as the reader works on its nodes.
EInvoice read_e_invoice(std::string_view xml) { return read_e_invoice(XmlDocument::parse(xml)); }

}  // namespace kontavia::einvoice
