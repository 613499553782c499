// The constant SQL of the annual closing draft: four statements read everything a draft needs,
// whatever the size of the ledger. Dates are compared as their ISO texts. The texts are also what
// the year-end benchmark hands to the sqlite3 CLI. Constant text only.
#pragma once

namespace kontavia::year_end_sql {

// Per booked account: debit and credit sums of the lines of all entries dated up to ?2 (the
// period end), then of the entries dated from ?1 to ?2 (the period start and end); accounts
// booked only after the period end are left out. The year's debit and credit totals are the sums
// of the last two columns. CROSS JOIN keeps the entries first, so that only the lines of entries
// up to the period end are read (through idx_journal_entries_date and idx_journal_lines_entry);
// the lines are summed per account code before the accounts are joined.
inline constexpr const char* ACCOUNT_BALANCES = R"sql(
SELECT a.code, a.name, a.category, s.debit_cents, s.credit_cents, s.year_debit_cents,
       s.year_credit_cents
FROM (SELECT l.account_code AS code, SUM(l.debit_cents) AS debit_cents,
             SUM(l.credit_cents) AS credit_cents,
             SUM(CASE WHEN e.entry_date >= ?1 THEN l.debit_cents ELSE 0 END) AS year_debit_cents,
             SUM(CASE WHEN e.entry_date >= ?1 THEN l.credit_cents ELSE 0 END) AS year_credit_cents
      FROM journal_entries e
      CROSS JOIN journal_lines l ON l.journal_entry_id = e.id
      WHERE e.entry_date <= ?2
      GROUP BY l.account_code) s
JOIN accounts a ON a.code = s.code)sql";

// The entries dated from ?1 to ?2 that have lines: their count and the earliest and latest date
// (null when there is none).
inline constexpr const char* PERIOD_ENTRIES = R"sql(
SELECT COUNT(*), MIN(e.entry_date), MAX(e.entry_date)
FROM journal_entries e
WHERE e.entry_date BETWEEN ?1 AND ?2
  AND EXISTS (SELECT 1 FROM journal_lines l WHERE l.journal_entry_id = e.id))sql";

// The invoices dated from ?1 to ?2.
inline constexpr const char* INVOICE_COUNT = R"sql(
SELECT COUNT(*) FROM invoices WHERE invoice_date BETWEEN ?1 AND ?2)sql";

// The distinct first four characters of every entry date.
inline constexpr const char* ENTRY_YEAR_PREFIXES = R"sql(
SELECT DISTINCT substr(entry_date, 1, 4) FROM journal_entries)sql";

}  // namespace kontavia::year_end_sql
