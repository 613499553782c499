// The booking proposal: turns an invoice request and its counter account into a balanced set of
// journal lines. Pure: reads no database, writes nothing. Invoice preview and posting store its
// result. Thread-safe.
//
//   BookingProposal proposal = build_booking_proposal(request, account_record);
//   proposal.gross_cents;          // net + tax
//   proposal.to_json();            // the proposal record as the API shows it
//
// The account record is described in account_rules.h.
#pragma once

#include <boost/json.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kontavia/booking/account_rules.h"
#include "kontavia/booking/invoice_request.h"

namespace kontavia {

inline constexpr std::size_t MAX_INVOICE_NUMBER_LENGTH = 100;
inline constexpr std::size_t MAX_PARTNER_NAME_LENGTH = 200;
inline constexpr std::size_t MAX_DATE_LENGTH = 10;

// Between the kind of an entry and the partner name in entry descriptions ("Ausgangsrechnung –
// Muster GmbH"): an en dash between two blanks.
inline constexpr const char* ENTRY_PARTNER_SEPARATOR = " \u2013 ";

// One journal line; exactly one of the two amounts is positive.
struct BookingLine {
    std::string account_code;
    std::int64_t debit_cents = 0;
    std::int64_t credit_cents = 0;
    std::string description;

    // {account_code, debit_cents, credit_cents, description}.
    boost::json::object to_json() const;
};

struct BookingProposal {
    InvoiceType invoice_type = InvoiceType::INCOMING;
    std::string invoice_number;
    std::string invoice_date;
    std::string partner_name;
    std::string counter_account_code;
    std::int64_t net_cents = 0;
    int tax_rate = 0;
    std::int64_t tax_cents = 0;
    std::int64_t gross_cents = 0;
    bool small_business = false;
    std::int64_t debit_total_cents = 0;
    std::int64_t credit_total_cents = 0;
    std::vector<BookingLine> lines;

    // The proposal record: invoice_type … small_business, debit_total_cents,
    // credit_total_cents, lines, in this order.
    boost::json::object to_json() const;
};

// Runs the booking checks in order (the first failure wins) and returns the balanced proposal:
// invoice type ("Rechnungsart muss Eingangs- oder Ausgangsrechnung sein."), invoice number
// ("Rechnungsnummer", at most 100 characters), partner name ("Geschäftspartner", at most 200),
// invoice date ("Rechnungsdatum", a real YYYY-MM-DD date), net amount (money_to_cents),
// small-business flag, tax rate (0 for a small business's outgoing invoice, otherwise
// parse_tax_rate, 19 when absent), tax and gross, then the counter account rules. Failures throw
// AccountingError; a proposal whose sides differ (impossible by construction) throws
// std::logic_error.
[[nodiscard]] BookingProposal build_booking_proposal(const InvoiceRequest& request,
                                                     const boost::json::object& counter_account);

}  // namespace kontavia
