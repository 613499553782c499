// The DATEV export for the tax adviser: the journal of a span of days as a "Buchungsstapel"
// (DATEV format EXTF, version 700, category 21, format version 13) and the partners as
// "Debitoren/Kreditoren" (category 16, format version 5), after DATEV's public format
// description (developer.datev.de, "DATEV-Format"). Pure: reads no database. Thread-safe.
//
//   std::vector<DatevLine> lines = datev_lines(entries);   // one line per posting pair
//   DatevFile file = write_datev_bookings(header, lines);  // CP1252 bytes, ";" and CR LF
//   file.replaced;                                         // what CP1252 could not hold
//
// Conversion of a journal entry: the tax lines are folded into the line of their base, so that
// DATEV's automatic accounts (8400, 8300, the § 13b purchase accounts 3123/3125 …) compute the
// tax themselves from the gross amount; a base on an account without that automatic gets the
// BU-Schlüssel of its tax (2/3 output tax 7/19 %, 8/9 input tax 7/19 %). Each line carries the
// entry's one account of the opposite side as Konto; receivables and payables are booked on the
// partner's personal account.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kontavia/core/dates.h"

namespace kontavia {

inline constexpr std::int64_t DATEV_COLLECTIVE_DEBTOR = 10000;
inline constexpr std::int64_t DATEV_FIRST_DEBTOR = 10001;
inline constexpr std::int64_t DATEV_LAST_DEBTOR = 69999;
inline constexpr std::int64_t DATEV_COLLECTIVE_CREDITOR = 70000;
inline constexpr std::int64_t DATEV_FIRST_CREDITOR = 70001;
inline constexpr std::int64_t DATEV_LAST_CREDITOR = 99999;
inline constexpr std::size_t DATEV_TEXT_LENGTH = 60;
inline constexpr std::size_t DATEV_DOCUMENT_FIELD_LENGTH = 36;

// The personal account of the partner of rank `rank` (1 for the first partner ever created):
// debtors from 10001, creditors from 70001; the collective account beyond the range or without
// a partner (rank 0).
[[nodiscard]] std::int64_t datev_debtor_account(std::int64_t rank);
[[nodiscard]] std::int64_t datev_creditor_account(std::int64_t rank);

struct DatevJournalLine {
    std::string account_code;
    std::int64_t debit_cents = 0;
    std::int64_t credit_cents = 0;
    std::optional<int> allowed_tax_rate;  // of the account
};

struct DatevEntry {
    CalendarDate date{};
    std::string document_number;  // Belegfeld 1: the invoice number or the reference
    std::string text;             // Buchungstext: the entry's description
    std::optional<CalendarDate> service_date;
    // The partner's personal account that replaces 1400 (receivables) and 1600 (payables).
    std::optional<std::int64_t> personal_account;
    std::vector<DatevJournalLine> lines;
};

struct DatevLine {
    std::int64_t amount_cents = 0;  // Umsatz, > 0
    bool debit = true;              // S/H of `account`
    std::string account;            // Konto
    std::string counter_account;    // Gegenkonto
    std::string tax_key;            // BU-Schlüssel, "" when the accounts decide
    CalendarDate document_date{};
    std::string document_number;
    std::string text;
    std::optional<CalendarDate> service_date;
};

// The DATEV lines of `entries` in their order. The § 13b tax lines (1577/1787) of an entry on
// 3123/3125 are left to DATEV's automatic; every other cent of the journal is in the lines.
[[nodiscard]] std::vector<DatevLine> datev_lines(const std::vector<DatevEntry>& entries);

// The cents of `entries` that datev_lines leaves to DATEV's automatic (the § 13b tax lines).
[[nodiscard]] std::int64_t datev_automatic_tax_cents(const std::vector<DatevEntry>& entries);

struct DatevHeader {
    std::int64_t consultant_number = 0;
    std::int64_t client_number = 0;
    CalendarDate fiscal_year_start{};
    CalendarDate from{};
    CalendarDate to{};
    std::string created_at;  // JJJJMMTTHHMMSSFFF
    std::string title;       // Bezeichnung, at most 30 characters
    std::string exported_by;  // at most 25 characters
};

struct DatevFile {
    std::string bytes;                  // CP1252
    std::vector<std::string> replaced;  // "„…“ in Zeile n: 'x' (U+XXXX) wurde durch '?' ersetzt."
};

[[nodiscard]] DatevFile write_datev_bookings(const DatevHeader& header,
                                             const std::vector<DatevLine>& lines);

struct DatevPartner {
    std::int64_t account = 0;
    std::string name;
    std::string street;  // with the house number
    std::string postal_code;
    std::string city;
    std::string country_code;
    std::string vat_id;
    std::string email;
    std::string phone;
    std::string iban;
    std::string bic;
};

[[nodiscard]] DatevFile write_datev_partners(const DatevHeader& header,
                                             const std::vector<DatevPartner>& partners);

// The 125 column names of the Buchungsstapel in format version 13, in their order.
[[nodiscard]] const std::vector<std::string>& datev_booking_columns();

}  // namespace kontavia
