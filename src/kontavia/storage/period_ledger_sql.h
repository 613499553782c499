// The constant SQL of the period views: one pass over the journal lines up to the period's end,
// summed per account into the balance before the fiscal year, the balance from the year's start
// to the day before the period, and the period's debits and credits. The entries lead the join
// through idx_journal_entries_date, so lines after the period are never read. Constant text only;
// the ledger benchmark hands the same text to the sqlite3 CLI. The opening balances of the year
// (entries of kind 'opening_balance' dated within it) belong to the opening column, never to the
// period's movements, as in a German Summen- und Saldenliste with its EB values.
#pragma once

namespace kontavia::period_ledger_sql {

// ?1 the fiscal year's first day, ?2 the period's first day, ?3 the period's last day.
inline constexpr const char* ACCOUNT_PERIOD_SUMS = R"sql(
SELECT a.code, a.name, a.category,
       SUM(CASE WHEN e.entry_date < ?1 THEN l.debit_cents - l.credit_cents ELSE 0 END),
       SUM(CASE WHEN e.entry_date >= ?1 AND (e.entry_date < ?2 OR e.entry_kind = 'opening_balance')
                THEN l.debit_cents - l.credit_cents ELSE 0 END),
       SUM(CASE WHEN e.entry_date >= ?2 AND e.entry_kind <> 'opening_balance'
                THEN l.debit_cents ELSE 0 END),
       SUM(CASE WHEN e.entry_date >= ?2 AND e.entry_kind <> 'opening_balance'
                THEN l.credit_cents ELSE 0 END)
FROM journal_entries e
JOIN journal_lines l ON l.journal_entry_id = e.id
JOIN accounts a ON a.code = l.account_code
WHERE e.entry_date <= ?3
GROUP BY a.code)sql";

}  // namespace kontavia::period_ledger_sql
