// The constant SQL of the BWA: the signed month sums of every revenue and expense account of one
// year (credit − debit for revenue, debit − credit for expense), groups that sum to 0 left out,
// ordered by month and code. Parameters: ?1 the first day, ?2 the last day of the year, as
// "YYYY-MM-DD" texts. The text is also what the BWA benchmark hands to the sqlite3 CLI. Constant
// text only.
//
// CROSS JOIN keeps the few revenue and expense accounts first: their lines come from the covering
// index idx_journal_lines_account_amounts (account, entry, amounts) without touching the line
// table, and each line's entry is looked up for its date. Led by the entries of the year instead,
// SQLite reads every line of those entries, most of them on receivable, payable, bank and tax
// accounts, from the table; that plan takes about twice the time on a ledger of 100000 invoices.
#pragma once

namespace kontavia::bwa_sql {

inline constexpr const char* MONTH_SUMS = R"sql(
SELECT CAST(substr(e.entry_date, 6, 2) AS INTEGER) AS month_number,
       a.code, a.name, a.category,
       SUM(CASE WHEN a.category = 'REVENUE' THEN l.credit_cents - l.debit_cents
                ELSE l.debit_cents - l.credit_cents END) AS amount_cents
FROM accounts a
CROSS JOIN journal_lines l ON l.account_code = a.code
JOIN journal_entries e ON e.id = l.journal_entry_id
WHERE a.category IN ('REVENUE', 'EXPENSE') AND e.entry_date >= ?1 AND e.entry_date <= ?2
GROUP BY month_number, a.code, a.name, a.category
HAVING amount_cents <> 0
ORDER BY month_number, a.code)sql";

}  // namespace kontavia::bwa_sql
