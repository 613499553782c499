// Matching bank transactions to open invoices and to the user's booking rules. The store finds
// the candidate invoices with indexed lookups (invoice number key, open or discounted amount,
// partner IBAN and name); this unit works out the keys it looks up with, and ranks what comes
// back, each suggestion with its reasons in German. Pure and thread-safe.
//
//   std::string key = invoice_number_key("RE-2025 0001");            // "RE20250001"
//   std::vector<std::string> keys = reference_candidates(remittance);  // looked up as keys
//   std::vector<InvoiceSuggestion> ranked = rank_suggestions(transaction, candidates);
//   const BankRule* rule = matching_rule(rules, transaction);
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/bank/bank_statement.h"

namespace kontavia::bank {

// At most this many suggestions are shown for one transaction.
inline constexpr std::size_t MAX_SUGGESTIONS = 10;
// A key shorter than this ("1", "23") occurs in almost any text and proves nothing.
inline constexpr std::size_t MIN_REFERENCE_KEY_LENGTH = 3;
inline constexpr std::size_t MAX_REFERENCE_KEY_LENGTH = 60;
// An invoice number written with blanks ("RE 2025 0001") is found as up to this many words.
inline constexpr std::size_t MAX_WORDS_PER_REFERENCE = 4;
inline constexpr std::size_t MAX_REFERENCE_CANDIDATES = 500;

// The form an invoice number is compared in: blanks and dashes removed, ASCII letters in capitals.
[[nodiscard]] std::string invoice_number_key(std::string_view invoice_number);

// The keys under which the remittance text or end-to-end reference `text` may name an invoice:
// every word and every run of up to MAX_WORDS_PER_REFERENCE consecutive words, as keys, with
// punctuation around them removed; without duplicates, keys of 3 to 60 characters, at most 500.
[[nodiscard]] std::vector<std::string> reference_candidates(std::string_view text);

// An open invoice that an indexed lookup found for a transaction.
struct InvoiceCandidate {
    std::string invoice_id;
    bool incoming = false;
    std::string invoice_number;
    std::string invoice_date;
    std::string partner_name;
    std::string partner_iban;  // of the invoice's partner record; empty when none
    std::int64_t gross_cents = 0;
    std::int64_t open_cents = 0;
    std::string due_date;  // empty when the invoice has none
    // Skonto: the amount the invoice allows to deduct and its last day; 0 / empty without.
    std::string cash_discount_percent;
    std::int64_t cash_discount_cents = 0;
    std::string cash_discount_until;
};

struct InvoiceSuggestion {
    InvoiceCandidate invoice;
    int score = 0;
    // The amount to book as payment and, with Skonto, the rest booked as Skonto.
    std::int64_t payment_cents = 0;
    std::int64_t cash_discount_cents = 0;
    bool number_found = false;
    std::vector<std::string> reasons;  // German, strongest first
};

// The candidates that fit the transaction's direction (money received: outgoing invoices, paid
// out: incoming ones), ranked by the invoice number in the text or end-to-end reference, the
// exact open amount, the amount after Skonto on or before its last day, the partner's IBAN and
// the partner's name; candidates without any reason are left out; at most MAX_SUGGESTIONS, best
// first, ties by the older invoice date.
[[nodiscard]] std::vector<InvoiceSuggestion> rank_suggestions(
    const BankTransaction& transaction, const std::vector<InvoiceCandidate>& candidates);

// A rule "text contains … → account, tax rate" that the user saved.
struct BankRule {
    std::string id;
    std::string pattern;
    std::string account_code;
    std::string account_name;
    int tax_rate = 0;
    std::string description;  // the booking text; empty: the transaction's own text
    std::string created_at;
};

// The rule whose pattern the transaction's counterparty, remittance text, booking text or
// end-to-end reference contains (case and accents of the Unicode case folding ignored); of
// several, the longest pattern, then the oldest rule. nullptr when none fits.
[[nodiscard]] const BankRule* matching_rule(const std::vector<BankRule>& rules,
                                            const BankTransaction& transaction);

// The text a free booking of the transaction carries when nobody gives one: counterparty and
// remittance text, at most `max_length` code points.
[[nodiscard]] std::string transaction_booking_text(const BankTransaction& transaction,
                                                   std::size_t max_length);

}  // namespace kontavia::bank
