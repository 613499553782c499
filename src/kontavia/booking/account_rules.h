// The accounts the booking rules name, and the rules for choosing the counter account of an
// invoice. Pure and thread-safe.
//
// An account record (a row of the chart of accounts) carries `code`, `name`, `category`,
// `selectable` (boolean), `usage` ('INCOMING', 'OUTGOING', 'BOTH' or 'SYSTEM') and
// `allowed_tax_rate` (an integer, or null for every rate).
#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string_view>

namespace kontavia {

// Trade receivables, debited by outgoing invoices.
inline constexpr std::string_view RECEIVABLE_ACCOUNT = "1400";
// Trade payables, credited by incoming invoices.
inline constexpr std::string_view PAYABLE_ACCOUNT = "1600";

enum class InvoiceType { INCOMING, OUTGOING };

// "incoming" / "outgoing".
std::string_view invoice_type_name(InvoiceType type);

// The deductible input tax account of a rate: 7 -> "1571", 19 -> "1576"; nullopt otherwise.
std::optional<std::string_view> input_tax_account(int tax_rate);
// The output tax account of a rate: 7 -> "1771", 19 -> "1776"; nullopt otherwise.
std::optional<std::string_view> output_tax_account(int tax_rate);

// The counter account of the standard chart for an invoice of `type` at `tax_rate` when none is
// named: revenue of the rate for outgoing invoices (0 -> "8100", 7 -> "8300", 19 -> "8400"),
// material and goods expense "5000" for incoming ones; nullopt for an outgoing rate without
// revenue account.
std::optional<std::string_view> standard_counter_account(InvoiceType type, int tax_rate);
// The rate a revenue account of the standard chart is bound to ("8300" -> 7); nullopt for every
// other account.
std::optional<int> revenue_account_rate(std::string_view code);

// Checks that `account` may be the counter account of an invoice of `type` at `tax_rate`, in
// this order: it is selectable ("Das gewählte Konto darf nicht direkt bebucht werden."), its
// usage admits the type ("Das gewählte Konto ist für diese Rechnungsart nicht freigegeben."),
// and its allowed tax rate, when set, is the rate ("Das Konto {code} ist nur für {rate} %
// vorgesehen."). Throws AccountingError.
void check_counter_account(const boost::json::object& account, InvoiceType type, int tax_rate);

}  // namespace kontavia
