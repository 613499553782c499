// SQL pieces for the payment state of invoices, shared by the invoice list, the journal and the
// partner totals so that all of them compute it the same way. Each payment entry books its
// amount once on the debit side; the paid amount of an invoice is the sum of the debit amounts
// of its payment entries. Constant text only.
#pragma once

namespace kontavia::payment_state_sql {

// A common table expression "payment_totals" with invoice_id, payment_count, paid_cents and
// paid_at (the latest payment date) per invoice that has payments.
inline constexpr const char* PAYMENT_TOTALS_CTE = R"sql(
WITH payment_totals AS (
    SELECT e.invoice_id AS invoice_id, COUNT(DISTINCT e.id) AS payment_count,
           SUM(l.debit_cents) AS paid_cents, MAX(e.entry_date) AS paid_at
    FROM journal_lines l JOIN journal_entries e ON e.id = l.journal_entry_id
    WHERE e.entry_kind = 'payment'
    GROUP BY e.invoice_id)
)sql";

// Columns paid_cents, remaining_cents and payment_count for an invoice "i" joined with its
// totals "t", followed by the state expression (no alias): 'open', 'partial' or 'paid'.
inline constexpr const char* PAYMENT_COLUMNS_AND_STATE = R"sql(
       COALESCE(t.paid_cents, 0) AS paid_cents,
       i.gross_cents - COALESCE(t.paid_cents, 0) AS remaining_cents,
       COALESCE(t.payment_count, 0) AS payment_count,
       CASE WHEN COALESCE(t.paid_cents, 0) = 0 THEN 'open'
            WHEN t.paid_cents < i.gross_cents THEN 'partial' ELSE 'paid' END)sql";

}  // namespace kontavia::payment_state_sql
