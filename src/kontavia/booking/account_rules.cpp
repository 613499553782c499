/*
 * Maps tax rates to the ledger accounts an invoice is booked on, and checks whether an account
 * chosen by the user suits the invoice. The mappings are fixed and return nullopt for a rate they
 * do not know, so callers must handle that case. The check works on a chart record in JSON, with
 * the fields that ChartAccount::to_json writes.
 */
#include "kontavia/booking/account_rules.h"

#include <string>

#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"

namespace kontavia {

namespace {

constexpr int REDUCED_RATE = 7;
constexpr int STANDARD_RATE = 19;
constexpr int NO_RATE = 0;

struct RevenueAccount {
    int tax_rate;
    std::string_view code;
};
// Read in both directions, from rate to code and from code to rate, so rates and codes must each
// be unique. The rates must also agree with the catalogue rows of these accounts, or
// check_counter_account would refuse the standard account.
constexpr RevenueAccount REVENUE_ACCOUNTS[] = {
    {NO_RATE, "8100"}, {REDUCED_RATE, "8300"}, {STANDARD_RATE, "8400"}};
constexpr std::string_view EXPENSE_ACCOUNT = "5000";

}  // namespace

std::string_view invoice_type_name(InvoiceType type) {
    return type == InvoiceType::INCOMING ? "incoming" : "outgoing";
}

// A rate of 0 gives nullopt just like an unknown rate, as there is no tax amount to book.
std::optional<std::string_view> input_tax_account(int tax_rate) {
    if (tax_rate == REDUCED_RATE) return "1571";
    if (tax_rate == STANDARD_RATE) return "1576";
    return std::nullopt;
}

std::optional<std::string_view> output_tax_account(int tax_rate) {
    if (tax_rate == REDUCED_RATE) return "1771";
    if (tax_rate == STANDARD_RATE) return "1776";
    return std::nullopt;
}

std::optional<std::string_view> standard_counter_account(InvoiceType type, int tax_rate) {
    // Incoming invoices get the same account whatever the rate, even one that would yield nullopt
    // for an outgoing invoice.
    if (type == InvoiceType::INCOMING) return EXPENSE_ACCOUNT;
    for (const RevenueAccount& account : REVENUE_ACCOUNTS) {
        if (account.tax_rate == tax_rate) return account.code;
    }
    return std::nullopt;
}

// Knows just the standard accounts of the table: 8400 gives 19, but 8120 gives nullopt although
// the catalogue binds it to 0.
std::optional<int> revenue_account_rate(std::string_view code) {
    for (const RevenueAccount& account : REVENUE_ACCOUNTS) {
        if (account.code == code) return account.tax_rate;
    }
    return std::nullopt;
}

void check_counter_account(const boost::json::object& account, InvoiceType type, int tax_rate) {
    if (!boolean_flag(account, "selectable")) {
        throw AccountingError("Das gewählte Konto darf nicht direkt bebucht werden.");
    }
    const std::string usage = read_text(account, "usage");
    const std::string_view wanted = type == InvoiceType::INCOMING ? "INCOMING" : "OUTGOING";
    if (usage != wanted && usage != "BOTH") {
        throw AccountingError("Das gewählte Konto ist für diese Rechnungsart nicht freigegeben.");
    }
    const auto* allowed = account.if_contains("allowed_tax_rate");
    // A missing key and null both mean that any rate is allowed. With 19 stored, a line at 7 is
    // refused.
    if (allowed != nullptr && !allowed->is_null()) {
        const auto allowed_rate = allowed->to_number<std::int64_t>();
        if (allowed_rate != tax_rate) {
            throw AccountingError("Das Konto " + read_text(account, "code") + " ist nur für " +
                                  std::to_string(allowed_rate) + " % vorgesehen.");
        }
    }
}

}  // namespace kontavia
