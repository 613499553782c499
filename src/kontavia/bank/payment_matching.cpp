/*
 * Turns the free text of a bank transaction into comparable keys and scores invoices and booking
 * rules against it. The remittance text and end-to-end reference are split into words, and runs of
 * words are joined into keys in the same form as an invoice number's key, so both sides meet in
 * one set lookup. Amount, IBAN and partner name then add to the score independently of the number,
 * and the sorted list is cut to its limit. Rules are matched separately, by substring search in
 * the case-folded text. No state outlives a call.
 */
#include "kontavia/bank/payment_matching.h"

#include <algorithm>
#include <map>
#include <set>

#include "kontavia/core/dates.h"
#include "kontavia/core/unicode.h"

namespace kontavia::bank {
namespace {

// The scores add up, so their ratios decide the ranking: the number alone (100) beats amount plus
// IBAN (90), but amount, IBAN and name together (110) beat the number. IBAN plus name (50) stays
// below a discounted amount alone (55).
constexpr int NUMBER_SCORE = 100;
constexpr int OPEN_AMOUNT_SCORE = 60;
constexpr int DISCOUNT_AMOUNT_SCORE = 55;
constexpr int IBAN_SCORE = 30;
constexpr int NAME_SCORE = 20;

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Characters that end a word of a remittance text besides white space.
bool is_word_break(char c) {
    // Slash, dot and hyphen are not breaks, so "RE-2025/17" stays one word, while "EREF+RE-17"
    // splits at the plus and frees the number from its tag.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ';' || c == ':' ||
           c == '(' || c == ')' || c == '[' || c == ']' || c == '"' || c == '\'' || c == '+' ||
           c == '*' || c == '#';
}

// The word without the punctuation around it ("RE-1." -> "RE-1"); UTF-8 bytes stay.
std::string_view strip_punctuation(std::string_view word) {
    // The cast matters where char is signed: a UTF-8 byte would compare as negative, and a letter
    // such as "Ü" at the edge of a word would be cut off.
    const auto keep = [](char c) { return is_ascii_alnum(c) || static_cast<unsigned char>(c) >= 0x80; };
    while (!word.empty() && !keep(word.front())) word.remove_prefix(1);
    while (!word.empty() && !keep(word.back())) word.remove_suffix(1);
    return word;
}

std::string normalized_name(std::string_view name) {
    return casefold_full(trim_unicode(name));
}

}  // namespace

std::string invoice_number_key(std::string_view invoice_number) {
    std::string key;
    key.reserve(invoice_number.size());
    for (const char c : invoice_number) {
        // Other separators stay in the key, so "2025/17" and "2025-17" give different keys.
        if (c == ' ' || c == '-' || c == '\t') continue;
        key.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return key;
}

std::vector<std::string> reference_candidates(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // Runs one step past the last character so that a word ending with the text is closed too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_word_break(text[i])) continue;
        const std::string_view word = strip_punctuation(text.substr(start, i - start));
        if (!word.empty()) words.push_back(invoice_number_key(word));
        start = i + 1;
    }
    std::vector<std::string> candidates;
    std::set<std::string, std::less<>> seen;
    for (std::size_t first = 0; first < words.size(); ++first) {
        std::string joined;
        for (std::size_t count = 0;
             count < MAX_WORDS_PER_REFERENCE && first + count < words.size(); ++count) {
            // Words are joined without a separator: "RE 2025 0001" yields RE2025, RE20250001,
            // 2025, 20250001 and 0001, while "RE" alone is too short.
            joined += words[first + count];
            // Appending can only lengthen the key, so longer runs from this word are pointless.
            if (joined.size() > MAX_REFERENCE_KEY_LENGTH) break;
            // A short or already known key is not stored, but the run goes on, because "RE" may
            // still grow into "RE17".
            if (joined.size() < MIN_REFERENCE_KEY_LENGTH || !seen.insert(joined).second) continue;
            candidates.push_back(joined);
            if (candidates.size() == MAX_REFERENCE_CANDIDATES) return candidates;
        }
    }
    return candidates;
}

std::vector<InvoiceSuggestion> rank_suggestions(const BankTransaction& transaction,
                                                const std::vector<InvoiceCandidate>& candidates) {
    const bool received = transaction.amount_cents > 0;
    const std::int64_t amount = received ? transaction.amount_cents : -transaction.amount_cents;
    // The space keeps the last word of the remittance text apart from the reference; without it
    // the two would fuse into one word.
    const std::set<std::string, std::less<>> keys = [&] {
        const auto list = reference_candidates(transaction.remittance_text + " " +
                                               transaction.end_to_end_reference);
        return std::set<std::string, std::less<>>(list.begin(), list.end());
    }();
    const std::string iban = transaction.counterparty_iban;
    const std::string counterparty = normalized_name(transaction.counterparty_name);
    const std::string ultimate = normalized_name(transaction.ultimate_counterparty_name);

    // Candidates mostly share a few partners; each name is folded once.
    std::map<std::string, std::string, std::less<>> folded_names;
    std::vector<InvoiceSuggestion> ranked;
    for (const InvoiceCandidate& candidate : candidates) {
        // Money received skips incoming invoices and money paid out skips outgoing ones; a zero
        // amount matches nothing.
        if (amount == 0 || candidate.incoming == received || candidate.open_cents <= 0) continue;
        InvoiceSuggestion suggestion;
        suggestion.invoice = candidate;
        // An overpayment is capped: 150.00 against 100.00 open suggests 100.00.
        suggestion.payment_cents = std::min(amount, candidate.open_cents);
        const std::string key = invoice_number_key(candidate.invoice_number);
        if (key.size() >= MIN_REFERENCE_KEY_LENGTH && keys.contains(key)) {
            suggestion.number_found = true;
            suggestion.score += NUMBER_SCORE;
            suggestion.reasons.push_back("Rechnungsnummer " + candidate.invoice_number +
                                         " steht im Verwendungszweck oder in der Referenz.");
        }
        // The dates are compared as text, which follows the calendar only if both are written year
        // first with fixed width. The last day itself still counts.
        const bool in_discount_period =
            candidate.cash_discount_cents > 0 && !candidate.cash_discount_until.empty() &&
            transaction.booking_date <= candidate.cash_discount_until;
        if (amount == candidate.open_cents) {
            suggestion.score += OPEN_AMOUNT_SCORE;
            suggestion.reasons.push_back("Der Betrag entspricht dem offenen Betrag von " +
                                         amount_text(candidate.open_cents, EURO) + ".");
        } else if (in_discount_period &&
                   amount == candidate.open_cents - candidate.cash_discount_cents) {
            // With 100.00 open and 3.00 Skonto, a payment of 97.00 lands here; payment and Skonto
            // together settle the open amount.
            suggestion.score += DISCOUNT_AMOUNT_SCORE;
            suggestion.cash_discount_cents = candidate.cash_discount_cents;
            suggestion.reasons.push_back(
                "Der Betrag entspricht dem offenen Betrag abzüglich " +
                candidate.cash_discount_percent + " % Skonto (" +
                amount_text(candidate.cash_discount_cents, EURO) + ", Skontofrist bis " +
                format_german_date(candidate.cash_discount_until) + ").");
        }
        // Without the empty check, a transaction and a partner that both lack an IBAN would match.
        if (!iban.empty() && iban == candidate.partner_iban) {
            suggestion.score += IBAN_SCORE;
            suggestion.reasons.push_back("Die IBAN " + iban + " gehört dem Geschäftspartner " +
                                         candidate.partner_name + ".");
        }
        auto folded = folded_names.find(candidate.partner_name);
        if (folded == folded_names.end()) {
            folded = folded_names.emplace(candidate.partner_name,
                                          normalized_name(candidate.partner_name)).first;
        }
        const std::string& partner = folded->second;
        if (!partner.empty() && (partner == counterparty || partner == ultimate)) {
            suggestion.score += NAME_SCORE;
            suggestion.reasons.push_back("Der Auftraggeber ist der Geschäftspartner " +
                                         candidate.partner_name + ".");
        }
        if (suggestion.score == 0) continue;
        ranked.push_back(std::move(suggestion));
    }
    // Candidates equal in score, date and number keep the order in which they came in.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.invoice.invoice_date != b.invoice.invoice_date) {
            return a.invoice.invoice_date < b.invoice.invoice_date;
        }
        return a.invoice.invoice_number < b.invoice.invoice_number;
    });
    if (ranked.size() > MAX_SUGGESTIONS) ranked.resize(MAX_SUGGESTIONS);
    return ranked;
}

// The result points into `rules`, so it is valid only while that vector lives and is not changed.
const BankRule* matching_rule(const std::vector<BankRule>& rules,
                              const BankTransaction& transaction) {
    // The line breaks stop a pattern of ordinary words from matching across the end of one field
    // and the start of the next.
    const std::string text = casefold_full(
        transaction.counterparty_name + "\n" + transaction.ultimate_counterparty_name + "\n" +
        transaction.remittance_text + "\n" + transaction.booking_text + "\n" +
        transaction.end_to_end_reference);
    const BankRule* best = nullptr;
    std::size_t best_length = 0;
    for (const BankRule& rule : rules) {
        const std::string pattern = casefold_full(trim_unicode(rule.pattern));
        // An empty pattern would be found in every text. Because equal length is skipped, the
        // earlier rule wins a tie, so the oldest wins only if the rules come oldest first. Length
        // counts bytes of the folded pattern.
        if (pattern.empty() || pattern.size() <= best_length) continue;
        if (text.find(pattern) == std::string::npos) continue;
        best = &rule;
        best_length = pattern.size();
    }
    return best;
}

// Falls back in steps: name and remittance text, whichever exist, then the bank's booking text,
// then a phrase with the booking date.
std::string transaction_booking_text(const BankTransaction& transaction, std::size_t max_length) {
    std::string text = trim_unicode(transaction.counterparty_name);
    const std::string remittance = trim_unicode(transaction.remittance_text);
    if (!remittance.empty()) text += text.empty() ? remittance : " – " + remittance;
    if (text.empty()) text = trim_unicode(transaction.booking_text);
    if (text.empty()) text = "Bankbuchung vom " + format_german_date(transaction.booking_date);
    // Cuts only after joining, so a long counterparty name leaves less room for the remittance
    // text.
    return first_code_points(text, max_length);
}

}  // namespace kontavia::bank
