/*
 * Turns an invoice record into one JSON object and decides whether a record counts as a credit
 * note. e_invoice_to_json builds the top level and hands parties, lines, allowances, tax breakdown
 * and totals to one helper each; amounts that may be absent pass through cents_value. Values are
 * written as the record holds them, without checks or sums. Each key is present in every result:
 * absent text is "", an empty list is [], and null appears only for absent cents.
 */
#include "kontavia/einvoice/e_invoice.h"

namespace kontavia::einvoice {
namespace {

// Keeps "not stated" apart from zero: nullopt becomes null, while a stated 0 becomes the number 0.
boost::json::value cents_value(const std::optional<std::int64_t>& cents) {
    if (!cents) return nullptr;
    return *cents;
}

// Serves seller and buyer alike, so both have the same keys. Boost.JSON reads a nested brace list
// as an object only when every element is a pair starting with a string; an entry of another shape
// in address or contact would turn that list into an array.
boost::json::object party_json(const TradeParty& party) {
    const PostalAddress& address = party.address;
    return {
        {"name", party.name},
        {"vat_id", party.vat_id},
        {"tax_number", party.tax_number},
        {"address",
         {{"line_one", address.line_one},
          {"line_two", address.line_two},
          {"line_three", address.line_three},
          {"postcode", address.postcode},
          {"city", address.city},
          {"country_subdivision", address.country_subdivision},
          {"country_code", address.country_code}}},
        {"contact",
         {{"name", party.contact.name},
          {"phone", party.contact.phone},
          {"email", party.contact.email}}},
        {"electronic_address", party.electronic_address},
        {"electronic_address_scheme", party.electronic_address_scheme},
    };
}

boost::json::array lines_json(const std::vector<InvoiceLine>& lines) {
    boost::json::array json;
    for (const InvoiceLine& line : lines) {
        // net_cents can be null or rounded, so the exact text in net_amount is written beside it.
        json.push_back(boost::json::object{
            {"id", line.id},
            {"name", line.name},
            {"quantity", line.quantity},
            {"unit_code", line.unit_code},
            {"net_price", line.net_price},
            {"price_base_quantity", line.price_base_quantity},
            {"net_cents", cents_value(line.net_cents)},
            {"net_amount", line.net_amount},
            {"tax_category", line.tax_category},
            {"tax_rate", line.tax_rate},
        });
    }
    return json;
}

// Amounts keep their stored sign; only is_charge tells a reader whether to add or subtract them.
boost::json::array allowances_charges_json(const std::vector<AllowanceCharge>& entries) {
    boost::json::array json;
    for (const AllowanceCharge& entry : entries) {
        json.push_back(boost::json::object{
            {"is_charge", entry.is_charge},
            {"amount_cents", cents_value(entry.amount_cents)},
            {"base_cents", cents_value(entry.base_cents)},
            {"percentage", entry.percentage},
            {"reason", entry.reason},
            {"reason_code", entry.reason_code},
            {"tax_category", entry.tax_category},
            {"tax_rate", entry.tax_rate},
        });
    }
    return json;
}

// Entries are neither merged nor sorted: two entries at rate "19" stay two objects, in record
// order.
boost::json::array tax_breakdown_json(const std::vector<TaxBreakdown>& breakdown) {
    boost::json::array json;
    for (const TaxBreakdown& entry : breakdown) {
        json.push_back(boost::json::object{
            {"category", entry.category},
            {"rate", entry.rate},
            {"basis_cents", cents_value(entry.basis_cents)},
            {"tax_cents", cents_value(entry.tax_cents)},
            {"exemption_reason", entry.exemption_reason},
            {"exemption_reason_code", entry.exemption_reason_code},
        });
    }
    return json;
}

// Totals held as plain integers cannot show absence. A record that states only a grand total of
// 119.00 gives grand_total_cents 11900, line_total_cents null and tax_total_cents 0.
boost::json::object totals_json(const DocumentTotals& totals) {
    return {
        {"line_total_cents", cents_value(totals.line_total_cents)},
        {"allowance_total_cents", totals.allowance_total_cents},
        {"charge_total_cents", totals.charge_total_cents},
        {"tax_basis_cents", cents_value(totals.tax_basis_cents)},
        {"tax_total_cents", totals.tax_total_cents},
        {"grand_total_cents", cents_value(totals.grand_total_cents)},
        {"prepaid_cents", totals.prepaid_cents},
        {"rounding_cents", totals.rounding_cents},
        {"amount_due_cents", cents_value(totals.amount_due_cents)},
    };
}

}  // namespace

// Compares the text exactly, so "381" matches but " 381", "0381" and an empty code do not; callers
// pass the code already trimmed.
bool is_credit_note(std::string_view type_code) {
    constexpr std::string_view CREDIT_NOTE_CODES[] = {"81",  "83",  "261", "262",
                                                      "381", "396", "532"};
    for (const std::string_view code : CREDIT_NOTE_CODES) {
        if (type_code == code) return true;
    }
    return false;
}

// Either sign is enough: a set flag counts even with type code "380", and type code "381" counts
// even with the flag unset.
bool is_credit_note(const EInvoice& invoice) {
    return invoice.credit_note || is_credit_note(invoice.type_code);
}

// The views point to string literals, so they stay valid for the whole run of the program.
std::string_view syntax_name(InvoiceSyntax syntax) {
    switch (syntax) {
        case InvoiceSyntax::CII:
            return "cii";
        case InvoiceSyntax::ZUGFERD_1:
            return "zugferd1";
        case InvoiceSyntax::UBL:
            return "ubl";
    }
    // Reached only by a value outside the enumerators. Without a default label in the switch,
    // compilers can warn when a new syntax is added but not handled above.
    return "cii";
}

boost::json::object e_invoice_to_json(const EInvoice& invoice,
                                      const std::vector<ConsistencyWarning>& warnings) {
    // Both sources share one array without removing duplicates. The checks are not run here: a
    // caller that passes an empty `warnings` gets the reading warnings alone.
    boost::json::array warning_json;
    for (const ConsistencyWarning& warning : invoice.reading_warnings) {
        warning_json.push_back(
            boost::json::object{{"rule", warning.rule}, {"message", warning.message}});
    }
    for (const ConsistencyWarning& warning : warnings) {
        warning_json.push_back(
            boost::json::object{{"rule", warning.rule}, {"message", warning.message}});
    }
    const PaymentDetails& payment = invoice.payment;
    // Boost.JSON keeps insertion order, so the order below is the order in the output.
    // warning_json is moved from, which makes this its last use; anything added to it must come
    // before.
    return {
        {"syntax", syntax_name(invoice.syntax)},
        {"profile", invoice.profile},
        {"type_code", invoice.type_code},
        {"credit_note", invoice.credit_note},
        {"invoice_number", invoice.invoice_number},
        {"issue_date", invoice.issue_date},
        {"due_date", invoice.due_date},
        {"currency", invoice.currency},
        {"buyer_reference", invoice.buyer_reference},
        {"seller", party_json(invoice.seller)},
        {"buyer", party_json(invoice.buyer)},
        {"payment",
         {{"means_code", payment.means_code},
          {"iban", payment.iban},
          {"bic", payment.bic},
          {"account_holder", payment.account_holder},
          {"remittance_information", payment.remittance_information}}},
        {"delivery",
         {{"date", invoice.delivery.date},
          {"period_start", invoice.delivery.period_start},
          {"period_end", invoice.delivery.period_end}}},
        {"lines", lines_json(invoice.lines)},
        {"allowances_charges", allowances_charges_json(invoice.allowances_charges)},
        {"tax_breakdown", tax_breakdown_json(invoice.tax_breakdown)},
        {"totals", totals_json(invoice.totals)},
        {"payment_terms", invoice.payment_terms},
        {"warnings", std::move(warning_json)},
    };
}

}  // namespace kontavia::einvoice
