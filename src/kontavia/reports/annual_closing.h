// The annual closing record of one fiscal year and its pure computation: the draft built from the
// ledger sums that the year-end store reads, the finalized snapshot, its exact serialization (the
// bytes that are stored and hashed) and the reading of a stored snapshot back into a record. The
// year readers check the fiscal year values of requests. Pure and thread-safe.
//
//   ClosingLedgerSums sums = ...;                        // read by the year-end store
//   AnnualClosing draft = draft_annual_closing(sums);
//   AnnualClosing snapshot = finalized_closing(draft, "2026-01-05T09:00:00+00:00", id, "Anna");
//   std::string text = serialize_closing_snapshot(snapshot);   // stored and hashed
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/reports/closing_structure.h"

namespace kontavia {

inline constexpr std::string_view DOCUMENT_STATUS_DRAFT = "draft";
inline constexpr std::string_view DOCUMENT_STATUS_FINALIZED = "finalized";

// The closing work that stays manual, printed with every closing.
inline constexpr std::string_view MANUAL_REVIEW_ITEMS[] = {
    "Inventur und Vollständigkeit des Anlage- und Umlaufvermögens prüfen.",
    "Bewertungen, Abschreibungen und einen verbleibenden Buchrestwert sachlich prüfen.",
    "Rechnungsabgrenzungen, Rückstellungen, Privat- und Eigenkapitalkonten ergänzen.",
    "Offene Forderungen und Verbindlichkeiten abstimmen sowie Abschlussbuchungen durchführen.",
    "Entwurf steuerlich und handelsrechtlich prüfen und anschließend feststellen lassen.",
};

// Debit and credit sums of one account over some set of journal lines.
struct AccountSums {
    std::string code;
    std::string name;
    std::string category;
    std::int64_t debit_cents = 0;
    std::int64_t credit_cents = 0;
};

// What the draft is computed from, as the year-end store reads it from the ledger.
struct ClosingLedgerSums {
    int year = 0;
    // Per account, the lines of all entries dated up to and including 31 December of the year.
    std::vector<AccountSums> cumulative_accounts;
    // Per account, the lines of the entries dated within the year (any category); their sums
    // are the year's debit and credit totals, the revenue and expense accounts its profit and
    // loss rows.
    std::vector<AccountSums> year_accounts;
    // The year's entries that have lines.
    std::int64_t entry_count = 0;
    std::optional<std::string> first_entry_date;
    std::optional<std::string> last_entry_date;
    std::int64_t invoice_count = 0;
    // The distinct first four characters of every entry date, in any order.
    std::vector<std::string> entry_year_prefixes;
};

// A year-end balance row: cumulative sums up to the period end with their classification.
struct ClosingBalanceRow {
    std::string code;
    std::string name;
    std::string category;
    std::int64_t debit_cents = 0;
    std::int64_t credit_cents = 0;
    std::int64_t balance_cents = 0;  // |debit - credit|
    std::string balance_side;        // "Soll" when debit - credit >= 0, else "Haben"
    ClosingClassification classification;
};

// A profit and loss row of the year; amount is credit - debit for revenue, debit - credit for
// expense.
struct ClosingProfitLossRow {
    std::string code;
    std::string name;
    std::string category;
    std::int64_t debit_cents = 0;
    std::int64_t credit_cents = 0;
    std::int64_t amount_cents = 0;
};

struct AnnualClosing {
    int year = 0;
    std::string period_start;
    std::string period_end;
    std::int64_t entry_count = 0;
    std::int64_t invoice_count = 0;
    std::optional<std::string> first_entry_date;
    std::optional<std::string> last_entry_date;
    std::int64_t total_debit_cents = 0;
    std::int64_t total_credit_cents = 0;
    bool is_balanced = true;
    bool has_entries = false;
    std::vector<ClosingBalanceRow> accounts;                 // by closing_sort_key, then code
    std::vector<ClosingProfitLossRow> profit_loss_accounts;  // revenue first, each by code
    std::int64_t revenue_cents = 0;
    std::int64_t expense_cents = 0;
    std::int64_t result_cents = 0;
    std::vector<int> available_years;  // newest first
    std::vector<std::string> manual_review_items;
    std::string document_status{DOCUMENT_STATUS_DRAFT};
    bool is_period_locked = false;
    std::optional<std::string> finalized_at;
    std::optional<std::string> finalized_by_user_id;
    std::string finalized_by_name;
    std::string snapshot_sha256;

    bool is_finalized() const { return document_status == DOCUMENT_STATUS_FINALIZED; }
};

// The draft of `sums.year`: balance rows classified and sorted, profit and loss rows, totals,
// the available years and the review items; document status "draft".
[[nodiscard]] AnnualClosing draft_annual_closing(const ClosingLedgerSums& sums);

// `draft` as finalized at `finalized_at` by the given user; the checksum stays empty.
[[nodiscard]] AnnualClosing finalized_closing(AnnualClosing draft, std::string finalized_at,
                                              std::string user_id, std::string user_name);

// The record as a JSON object, members in the order of the draft.
[[nodiscard]] boost::json::object closing_to_json(const AnnualClosing& closing);

// The stored form of a finalized record: compact JSON with members sorted by key at every level
// and an empty snapshot_sha256, whatever the record holds there.
[[nodiscard]] std::string serialize_closing_snapshot(const AnnualClosing& closing);

// A stored snapshot read back; nullopt when the text is not JSON or lacks a member of the record
// or has one of the wrong kind.
[[nodiscard]] std::optional<AnnualClosing> parse_closing_snapshot(std::string_view text);

// "YYYY-01-01" and "YYYY-12-31" of `year` (four-digit year).
[[nodiscard]] std::string closing_period_start(int year);
[[nodiscard]] std::string closing_period_end(int year);

}  // namespace kontavia
