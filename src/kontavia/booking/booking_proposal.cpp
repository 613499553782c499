/*
 * Turns a request that was already read, plus its counter account record, into journal lines whose
 * debits equal their credits. build_booking_proposal fills the proposal field by field, each check
 * throwing before later fields are touched, and then hands the half-finished proposal to the line
 * builder of its invoice type. The builders read the amounts, rate and account code from it, so
 * these must be set first. The totals are summed from the finished lines, and to_json writes the
 * result out.
 */
#include "kontavia/booking/booking_proposal.h"

#include <stdexcept>

#include "kontavia/booking/tax.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/money.h"
#include "kontavia/core/request_values.h"

namespace kontavia {

namespace {

std::string percent_text(int tax_rate) { return std::to_string(tax_rate) + " %"; }

std::vector<BookingLine> incoming_lines(const BookingProposal& proposal) {
    std::vector<BookingLine> lines;
    // Without input tax deduction the tax is part of the cost, so the counter account takes the
    // gross amount. A net of 10000 at 19 % gives one debit of 11900 against a payable of 11900;
    // tax_cents still shows 1900 in the proposal although no line carries it.
    if (proposal.small_business) {
        lines.push_back({proposal.counter_account_code, proposal.gross_cents, 0,
                         "Bruttobetrag Eingangsrechnung (kein Vorsteuerabzug)"});
    } else {
        lines.push_back(
            {proposal.counter_account_code, proposal.net_cents, 0, "Nettobetrag Eingangsrechnung"});
        // Tests the amount and not the rate, because a small net can round to no tax: 5 cents at 7
        // % is 0.35, so 0, and a line with two zero amounts would result. A positive tax implies
        // rate 7 or 19, which is why value() finds an account; a newly supported rate needs its
        // account in both lookups.
        if (proposal.tax_cents > 0) {
            lines.push_back({std::string(input_tax_account(proposal.tax_rate).value()),
                             proposal.tax_cents, 0,
                             "Vorsteuer " + percent_text(proposal.tax_rate)});
        }
    }
    lines.push_back({std::string(PAYABLE_ACCOUNT), 0, proposal.gross_cents,
                     "Verbindlichkeit aus Lieferung/Leistung"});
    return lines;
}

std::vector<BookingLine> outgoing_lines(const BookingProposal& proposal) {
    std::vector<BookingLine> lines;
    lines.push_back({std::string(RECEIVABLE_ACCOUNT), proposal.gross_cents, 0,
                     "Forderung aus Lieferung/Leistung"});
    // Revenue is credited net and the tax separately, together the gross debited above: 10000 +
    // 1900 = 11900. At rate 0 net equals gross and two lines are enough.
    lines.push_back(
        {proposal.counter_account_code, 0, proposal.net_cents, "Nettobetrag Ausgangsrechnung"});
    if (proposal.tax_cents > 0) {
        lines.push_back({std::string(output_tax_account(proposal.tax_rate).value()), 0,
                         proposal.tax_cents, "Umsatzsteuer " + percent_text(proposal.tax_rate)});
    }
    return lines;
}

int proposal_tax_rate(const InvoiceRequest& request, InvoiceType type) {
    // Decided before the rate text is parsed, so an unreadable rate cannot fail a small business's
    // outgoing invoice. Its incoming invoices keep the supplier's rate, which the gross amount
    // depends on.
    if (request.small_business && type == InvoiceType::OUTGOING) return 0;
    return request.tax_rate ? tax_rate_from_text(*request.tax_rate) : DEFAULT_TAX_RATE;
}

}  // namespace

boost::json::object BookingLine::to_json() const {
    return {{"account_code", account_code},
            {"debit_cents", debit_cents},
            {"credit_cents", credit_cents},
            {"description", description}};
}

boost::json::object BookingProposal::to_json() const {
    boost::json::array line_records;
    for (const auto& line : lines) line_records.push_back(line.to_json());
    return {{"invoice_type", invoice_type_name(invoice_type)},
            {"invoice_number", invoice_number},
            {"invoice_date", invoice_date},
            {"partner_name", partner_name},
            {"counter_account_code", counter_account_code},
            {"net_cents", net_cents},
            {"tax_rate", tax_rate},
            {"tax_cents", tax_cents},
            {"gross_cents", gross_cents},
            {"small_business", small_business},
            {"debit_total_cents", debit_total_cents},
            {"credit_total_cents", credit_total_cents},
            {"lines", std::move(line_records)}};
}

BookingProposal build_booking_proposal(const InvoiceRequest& request,
                                       const boost::json::object& counter_account) {
    const auto type = request.invoice_type;
    if (!type) throw AccountingError("Rechnungsart muss Eingangs- oder Ausgangsrechnung sein.");

    BookingProposal proposal;
    proposal.invoice_type = *type;
    proposal.invoice_number =
        required_text(request.invoice_number, "Rechnungsnummer", MAX_INVOICE_NUMBER_LENGTH);
    proposal.partner_name =
        required_text(request.partner_name, "Geschäftspartner", MAX_PARTNER_NAME_LENGTH);
    proposal.invoice_date = required_text(request.invoice_date, "Rechnungsdatum", MAX_DATE_LENGTH);
    // The day was parsed when the request was read; here its absence only becomes an error, after
    // the check of the text itself has had its turn.
    if (!request.invoice_day) {
        throw AccountingError("Das Rechnungsdatum muss ein gültiges ISO-Datum sein.");
    }
    proposal.net_cents = money_text_to_cents(request.net_amount);
    proposal.small_business = request.small_business;
    proposal.tax_rate = proposal_tax_rate(request, *type);
    proposal.tax_cents = calculate_tax_cents(proposal.net_cents, proposal.tax_rate);
    // The tax never exceeds the net amount, but both together may still leave 64 bits.
    if (__builtin_add_overflow(proposal.net_cents, proposal.tax_cents, &proposal.gross_cents)) {
        throw AccountingError("Der Nettobetrag ist ungültig.");
    }

    // Needs the final rate, not the requested one: a small business's outgoing invoice arrives
    // here with 0, so an account limited to 19 % is refused for it.
    check_counter_account(counter_account, *type, proposal.tax_rate);
    proposal.counter_account_code = read_text(counter_account, "code");

    // Both builders copy counter_account_code and the amounts into the lines, so a field changed
    // after this point would no longer match them.
    proposal.lines =
        *type == InvoiceType::INCOMING ? incoming_lines(proposal) : outgoing_lines(proposal);
    // Neither sum can overflow, since each side adds up to at most the gross amount, which was
    // checked to fit above.
    for (const auto& line : proposal.lines) {
        proposal.debit_total_cents += line.debit_cents;
        proposal.credit_total_cents += line.credit_cents;
    }
    if (proposal.debit_total_cents != proposal.credit_total_cents) {
        throw std::logic_error("Buchungssatz ist nicht ausgeglichen.");
    }
    return proposal;
}

}  // namespace kontavia
