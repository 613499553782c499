/*
 * Splits a granted or received Skonto into journal lines in two passes. The first spreads the
 * discount over the tax groups by gross share, cuts each share into net and tax, and sums both per
 * rate. The second turns each rate into up to two debit lines, one on the Skonto account and one
 * on the tax account. The counter line on the receivable or payable carries the full discount; for
 * incoming invoices the parts are moved to the credit side. Intermediate amounts are integer
 * cents.
 */
#include "kontavia/booking/cash_discount.h"

#include <map>
#include <stdexcept>

#include "kontavia/booking/account_rules.h"
#include "kontavia/core/money.h"

namespace kontavia {

std::string_view cash_discount_account(bool incoming, int tax_rate) {
    if (tax_rate == 19) return incoming ? RECEIVED_CASH_DISCOUNT_ACCOUNT : GRANTED_CASH_DISCOUNT_ACCOUNT;
    if (tax_rate == 7) return incoming ? "3731" : "8731";
    // Any rate other than 19 or 7 lands on the accounts without tax; cash_discount_booking passes
    // 0 to get here on purpose.
    return incoming ? "3730" : "8730";
}

CashDiscountBooking cash_discount_booking(const PaidInvoice& invoice,
                                          const std::vector<CashDiscountGroup>& groups,
                                          std::int64_t discount_cents) {
    std::int64_t gross_total = 0;
    for (const auto& group : groups) gross_total += group.net_cents + group.tax_cents;
    // These are duties of the caller, hence logic_error and not AccountingError. A positive
    // gross_total also keeps the division below defined.
    if (groups.empty() || gross_total <= 0 || discount_cents <= 0 ||
        discount_cents > gross_total) {
        throw std::logic_error("Skonto booking without a fitting invoice");
    }
    CashDiscountBooking booking;
    booking.reference = "SK-" + invoice.invoice_number;
    booking.description = std::string("Skonto") +
                          (invoice.incoming ? " Eingangsrechnung" : " Ausgangsrechnung") +
                          ENTRY_PARTNER_SEPARATOR + invoice.partner_name;

    // Net and tax per rate; the last group takes what rounding leaves, so the parts add up.
    std::map<int, std::pair<std::int64_t, std::int64_t>, std::greater<>> by_rate;
    std::int64_t distributed = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const CashDiscountGroup& group = groups[i];
        const std::int64_t group_gross = group.net_cents + group.tax_cents;
        // With groups 10000 + 1900 and 10000 + 700 and a discount of 452, the first share is 452 ×
        // 11900 / 22600 = 238 and the last takes 452 - 238 = 214.
        const std::int64_t share =
            i + 1 == groups.size()
                ? discount_cents - distributed
                : rounded_product_quotient(discount_cents, group_gross, gross_total).value_or(0);
        distributed += share;
        // A group with gross 0 would divide by zero, so it gets no tax. A share of 238 from the 19
        // % group holds 238 × 1900 / 11900 = 38 tax.
        const std::int64_t tax =
            group_gross > 0 ? rounded_product_quotient(share, group.tax_cents, group_gross).value_or(0)
                            : 0;
        // Net is the remainder of the share, so net and tax add up to it exactly. Groups of the
        // same rate merge here.
        by_rate[group.tax_rate].first += share - tax;
        by_rate[group.tax_rate].second += tax;
    }

    std::vector<BookingLine> parts;
    // The map sorts with std::greater, so the highest rate is booked first.
    for (const auto& [rate, amounts] : by_rate) {
        const auto tax_account =
            invoice.incoming ? input_tax_account(rate) : output_tax_account(rate);
        // A rate without a tax account carries no tax; whatever the group shows stays net.
        const std::int64_t tax = tax_account ? amounts.second : 0;
        const std::int64_t net = amounts.first + amounts.second - tax;
        // Tax that stays net (a rate without a tax account) books on the account without tax.
        const std::string discount_account(
            cash_discount_account(invoice.incoming, tax_account ? rate : 0));
        const std::string rate_text = std::to_string(rate) + " %";
        if (net > 0) {
            parts.push_back({discount_account, net, 0, "Skonto " + rate_text});
            booking.net_cents += net;
        }
        if (tax > 0) {
            parts.push_back({std::string(*tax_account), tax, 0,
                             (invoice.incoming ? "Vorsteuerkorrektur Skonto "
                                               : "Umsatzsteuerkorrektur Skonto ") +
                                 rate_text});
            booking.tax_cents += tax;
        }
    }
    // The parts were built as debits. An incoming invoice needs them as credits, so debit_cents
    // moves into the credit field, after the payable line that takes the debit.
    if (invoice.incoming) {
        booking.lines.push_back({std::string(PAYABLE_ACCOUNT), discount_cents, 0,
                                 "Skonto: Ausgleich Verbindlichkeit"});
        for (BookingLine& part : parts) {
            booking.lines.push_back({part.account_code, 0, part.debit_cents, part.description});
        }
    } else {
        booking.lines = std::move(parts);
        booking.lines.push_back({std::string(RECEIVABLE_ACCOUNT), 0, discount_cents,
                                 "Skonto: Ausgleich Forderung"});
    }
    return booking;
}

}  // namespace kontavia
