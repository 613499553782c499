// The payment reminder PDF: Zahlungserinnerung (level 1), 1. Mahnung (level 2) and 2. Mahnung
// (level 3) for an overdue outgoing invoice, with the letterhead of the invoice, the invoice's
// figures, the earlier reminders with their dates and the new payment deadline. The generator
// reads no database and keeps no shared state: safe for concurrent use.
//
//   PaymentReminderData data;
//   data.level = 1;
//   data.invoice_number = "RE-2025-0001";
//   ...
//   std::string pdf = render_payment_reminder(data);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia {

inline constexpr int FIRST_REMINDER_LEVEL = 1;
inline constexpr int LAST_REMINDER_LEVEL = 3;

// "Zahlungserinnerung", "1. Mahnung", "2. Mahnung" for the levels 1 to 3.
std::string_view reminder_title(int level);

struct EarlierReminder {
    int level = 0;
    std::string reminder_date;  // YYYY-MM-DD
};

// Texts are UTF-8 and printed literally; line breaks in the addresses start new lines.
struct PaymentReminderData {
    int level = FIRST_REMINDER_LEVEL;
    std::string reminder_date;     // YYYY-MM-DD, printed DD.MM.YYYY
    std::string payment_deadline;  // YYYY-MM-DD
    std::string company_name;
    std::string company_address;
    std::string first_name;
    std::string last_name;
    std::string vat_id;
    std::string iban;
    std::string bic;
    std::string bank_name;
    std::string recipient_name;
    std::string recipient_address;
    std::string invoice_number;
    std::string invoice_date;
    std::string due_date;
    std::int64_t gross_cents = 0;
    std::int64_t settled_cents = 0;  // payments and credit notes so far
    std::int64_t open_cents = 0;
    std::vector<EarlierReminder> earlier;  // oldest first
};

// The PDF bytes. Throws std::runtime_error only on an internal failure of the PDF writer.
std::string render_payment_reminder(const PaymentReminderData& data);

}  // namespace kontavia
