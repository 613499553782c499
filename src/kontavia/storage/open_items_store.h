// OpenItemsStore: the open items (receivables and payables not yet settled) with due date, days
// overdue and Skonto deadline, and the payment reminders of overdue outgoing invoices
// (Zahlungserinnerung, 1. and 2. Mahnung), each stored once with its date and its PDF. A cheap
// view over the database owner; as safe for concurrent use as the owner.
//
//   OpenItemsStore items(repository);
//   std::vector<OpenItem> open = items.list_open_items(std::nullopt);
//   PaymentReminder sent = items.create_reminder(invoice_id, {std::nullopt, 7, user_id});
//   StoredPdf pdf = items.reminder_pdf(sent.id);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/storage/records.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

inline constexpr int DEFAULT_REMINDER_PAYMENT_DAYS = 7;
inline constexpr int MAX_REMINDER_PAYMENT_DAYS = 60;

struct OpenItem {
    std::string invoice_id;
    std::string kind;  // "receivable" (outgoing invoice) or "payable" (incoming invoice)
    std::string invoice_number;
    std::string invoice_date;
    std::string partner_name;
    std::int64_t gross_cents = 0;
    std::int64_t open_cents = 0;
    // The stored due date; the invoice date for invoices that name none (due at once).
    std::string due_date;
    int days_overdue = 0;  // 0 when not yet due
    std::string cash_discount_percent;  // empty without Skonto
    std::int64_t cash_discount_cents = 0;
    std::string cash_discount_until;  // empty without Skonto
    int reminder_level = 0;           // the highest level sent, 0 for none
    std::string last_reminder_date;   // empty for none
};

struct ReminderRequest {
    std::optional<std::string> reminder_date;  // default today
    int payment_days = DEFAULT_REMINDER_PAYMENT_DAYS;
    std::string created_by_user_id;
};

struct PaymentReminder {
    std::string id;
    std::string invoice_id;
    std::string invoice_number;
    int level = 0;
    std::string title;
    std::string reminder_date;
    std::string payment_deadline;
    std::int64_t open_cents = 0;
    std::string pdf_filename;
    std::string created_at;
};

class OpenItemsStore {
  public:
    explicit OpenItemsStore(AccountingRepository& database) : database_(database) {}

    // Every invoice with an open amount, the most overdue first, then by due date; `kind`
    // "receivable" or "payable" narrows the list. One query.
    std::vector<OpenItem> list_open_items(const std::optional<std::string>& kind) const;

    // Creates the next reminder of the outgoing invoice `invoice_id` with its PDF, in one
    // immediate transaction. Refused in German: an unknown invoice (InvoiceNotFoundError), an
    // incoming invoice or credit note, nothing open, not yet overdue on the reminder date, a
    // date before the last reminder, and a fourth reminder.
    PaymentReminder create_reminder(std::string_view invoice_id, const ReminderRequest& request);

    // The reminders of an invoice, oldest first.
    std::vector<PaymentReminder> list_reminders(std::string_view invoice_id) const;

    // The stored PDF of a reminder; InvoiceNotFoundError "Die Mahnung wurde nicht gefunden.".
    StoredPdf reminder_pdf(std::string_view reminder_id) const;

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
