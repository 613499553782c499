/*
 * Describes a payment as two journal lines of the same amount, which cancel the receivable or
 * payable the invoice opened. The label is chosen first, since the description and both line texts
 * are built from it. Amounts are taken as given and not checked against each other.
 */
#include "kontavia/booking/payment_lines.h"

#include "kontavia/booking/account_rules.h"

namespace kontavia {

std::string payment_label(std::int64_t paid_before_cents, std::int64_t remaining_after_cents) {
    // For an invoice of 11900, paying 5000 leaves 6900 and gives "Teilzahlung"; the next 6900
    // finds 5000 paid and nothing left, so "Restzahlung". A middle payment that leaves a rest is
    // again "Teilzahlung".
    if (paid_before_cents > 0 && remaining_after_cents == 0) return "Restzahlung";
    if (remaining_after_cents > 0) return "Teilzahlung";
    return "Zahlung";
}

PaymentBooking payment_booking(const PaidInvoice& invoice, std::string_view account_code,
                               std::string_view account_name, std::int64_t amount_cents,
                               std::int64_t earlier_payments, std::int64_t paid_before_cents,
                               std::int64_t remaining_after_cents) {
    PaymentBooking booking;
    booking.label = payment_label(paid_before_cents, remaining_after_cents);
    // Counts from 1, so the first payment, with no earlier ones, starts with "Z1-".
    booking.reference = "Z" + std::to_string(earlier_payments + 1) + "-" + invoice.invoice_number;
    booking.description = booking.label +
                          (invoice.incoming ? " Eingangsrechnung" : " Ausgangsrechnung") +
                          ENTRY_PARTNER_SEPARATOR + invoice.partner_name;
    const std::string via_account = booking.label + " über " + std::string(account_name);
    // An incoming invoice credited the payable, so its payment debits it; the outgoing case
    // mirrors this.
    if (invoice.incoming) {
        booking.lines.push_back({std::string(PAYABLE_ACCOUNT), amount_cents, 0,
                                 booking.label + ": Ausgleich Verbindlichkeit"});
        booking.lines.push_back({std::string(account_code), 0, amount_cents, via_account});
    } else {
        booking.lines.push_back({std::string(account_code), amount_cents, 0, via_account});
        booking.lines.push_back({std::string(RECEIVABLE_ACCOUNT), 0, amount_cents,
                                 booking.label + ": Ausgleich Forderung"});
    }
    return booking;
}

}  // namespace kontavia
