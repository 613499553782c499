// The constant SQL of the annual closing draft: four statements read everything a draft needs,
// whatever the size of the ledger. Dates are compared as their ISO texts. The texts are also what
// the year-end benchmark hands to the sqlite3 CLI. Constant text only.
#pragma once

namespace kontavia::year_end_sql {

// Per booked account: debit and credit sums of the lines of all entries dated up to ?2 (the
// period end), then of the entries dated from ?1 to ?2 (the period start and end); accounts
// booked only after the period end are left out.
inline constexpr const char* ACCOUNT_BALANCES = R"sql(
SELECT a.code, a.name, a.category, SUM(l.debit_cents), SUM(l.credit_cents),
       SUM(CASE WHEN e.entry_date >= ?1 THEN l.debit_cents ELSE 0 END),
       SUM(CASE WHEN e.entry_date >= ?1 THEN l.credit_cents ELSE 0 END)
FROM journal_entries e
JOIN journal_lines l ON l.journal_entry_id = e.id
JOIN accounts a ON a.code = l.account_code
WHERE e.entry_date <= ?2
GROUP BY a.code)sql";

// The entries dated from ?1 to ?2 that have lines: their count, debit and credit sums, and the
// earliest and latest date (null when there is none).
inline constexpr const char* PERIOD_TOTALS = R"sql(
SELECT COUNT(DISTINCT e.id), COALESCE(SUM(l.debit_cents), 0), COALESCE(SUM(l.credit_cents), 0),
       MIN(e.entry_date), MAX(e.entry_date)
FROM journal_entries e
JOIN journal_lines l ON l.journal_entry_id = e.id
WHERE e.entry_date BETWEEN ?1 AND ?2)sql";

// The invoices dated from ?1 to ?2.
inline constexpr const char* INVOICE_COUNT = R"sql(
SELECT COUNT(*) FROM invoices WHERE invoice_date BETWEEN ?1 AND ?2)sql";

// The distinct first four characters of every entry date.
inline constexpr const char* ENTRY_YEAR_PREFIXES = R"sql(
SELECT DISTINCT substr(entry_date, 1, 4) FROM journal_entries)sql";

}  // namespace kontavia::year_end_sql
