// The constant SQL of the BWA: the signed month sums of every revenue and expense account of one
// year (credit − debit for revenue, debit − credit for expense), groups that sum to 0 left out,
// ordered by month and code. Parameters: ?1 the first day, ?2 the last day of the year, as
// "YYYY-MM-DD" texts. The text is also what the BWA benchmark hands to the sqlite3 CLI. Constant
// text only.
#pragma once

namespace kontavia::bwa_sql {

inline constexpr const char* MONTH_SUMS = R"sql(
SELECT CAST(substr(e.entry_date, 6, 2) AS INTEGER) AS month_number,
       a.code, a.name, a.category,
       SUM(CASE WHEN a.category = 'REVENUE' THEN l.credit_cents - l.debit_cents
                ELSE l.debit_cents - l.credit_cents END) AS amount_cents
FROM journal_entries e
JOIN journal_lines l ON l.journal_entry_id = e.id
JOIN accounts a ON a.code = l.account_code
WHERE e.entry_date >= ?1 AND e.entry_date <= ?2 AND a.category IN ('REVENUE', 'EXPENSE')
GROUP BY month_number, a.code, a.name, a.category
HAVING amount_cents <> 0
ORDER BY month_number, a.code)sql";

}  // namespace kontavia::bwa_sql
