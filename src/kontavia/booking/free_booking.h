// Free bookings: journal entries that no invoice carries (bank fees, the owner's deposits and
// withdrawals, salaries, VAT payments, loans), their reversal (Storno), and the opening balances
// of a ledger. This unit reads the requests once at the boundary and turns them into balanced
// journal lines; the store looks the accounts up, checks the period lock and writes the entry.
// Pure and thread-safe.
//
//   FreeBookingRequest request = read_free_booking_request(body, user_id);  // AccountingError
//   FreeBookingLines booked = free_booking_lines(request, debit_account, credit_account);
//   std::vector<BookingLine> storno = reversal_lines(booked.lines);
//
// The amount of a free booking is gross. With a tax rate of 7 or 19 the tax is split off the
// expense or revenue side onto the input or output tax account of that rate; a § 13b purchase
// account books the input and the output tax of the amount on top (reverse charge).
#pragma once

#include <boost/json.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/booking/booking_proposal.h"

namespace kontavia {

inline constexpr std::size_t MAX_BOOKING_TEXT_LENGTH = 500;
inline constexpr std::size_t MAX_BOOKING_REFERENCE_LENGTH = 100;
inline constexpr std::size_t MAX_ACCOUNT_CODE_LENGTH = 20;
// More balances than any chart of a small business holds.
inline constexpr std::size_t MAX_OPENING_BALANCES = 2000;

// The § 13b input and output tax accounts at 19 %, booked by a reverse-charge purchase account.
inline constexpr std::string_view REVERSE_CHARGE_INPUT_TAX_ACCOUNT = "1577";
inline constexpr std::string_view REVERSE_CHARGE_OUTPUT_TAX_ACCOUNT = "1787";

// What the line rules need to know of an account of the chart.
struct BookingAccount {
    std::string code;
    std::string category;  // ASSET, LIABILITY, EQUITY, REVENUE or EXPENSE
    bool selectable = false;
    std::optional<int> allowed_tax_rate;
};

struct FreeBookingRequest {
    std::string booking_date;  // a real YYYY-MM-DD date
    std::string debit_account_code;
    std::string credit_account_code;
    std::int64_t amount_cents = 0;  // gross, > 0
    int tax_rate = 0;               // 0, 7 or 19
    std::string description;
    std::string reference;  // may be empty
    std::optional<std::string> document_id;
    std::string created_by_user_id;  // empty when not recorded
};

// Checks in this order: booking_date ("Das Buchungsdatum muss ein gültiges ISO-Datum sein."),
// debit_account_code ("Das Sollkonto ist erforderlich."), credit_account_code ("Das Habenkonto
// ist erforderlich."), both different ("Soll- und Habenkonto müssen verschieden sein."), amount
// ("Der Betrag ist ungültig.", "Der Betrag muss größer als 0 sein."), tax_rate (parse_tax_rate;
// 0 when absent, null or empty), description ("Der Buchungstext", required, at most 500
// characters), reference ("Die Belegnummer", at most 100), document_id (optional). The creator
// is `user_id`. Throws AccountingError.
[[nodiscard]] FreeBookingRequest read_free_booking_request(const boost::json::object& body,
                                                           std::string_view user_id);

// True for the SKR03 § 13b purchase accounts (3123, 3125).
[[nodiscard]] bool is_reverse_charge_purchase_account(std::string_view code);

struct FreeBookingLines {
    std::vector<BookingLine> lines;  // debit lines first, then credit lines; balanced
    std::int64_t tax_cents = 0;
};

// The journal lines of a free booking. With rate 0 the amount goes from the debit to the credit
// account. With 7 or 19, the side that holds the one revenue or expense account (or, with no
// such account, a selectable asset on the debit side: a purchase of fixed assets) keeps the net
// amount and the tax goes to 1571/1576 (expense, asset) or 1771/1776 (revenue) on that side.
// Refused: a revenue or expense account whose allowed rate differs ("Das Konto {code} ist nur
// für {rate} % vorgesehen."), a rate without exactly one such side ("Ein Steuersatz ist nur mit
// einem Aufwands- oder Erlöskonto möglich."). A § 13b purchase account takes the whole amount
// and books the tax of the amount on 1577 and 1787 (rate 19 only). Throws AccountingError.
[[nodiscard]] FreeBookingLines free_booking_lines(const FreeBookingRequest& request,
                                                  const BookingAccount& debit,
                                                  const BookingAccount& credit);

// The reversal request: an optional `booking_date` ("Das Stornodatum muss ein gültiges
// ISO-Datum sein."); today is the default the store fills in. The creator is `user_id`.
struct ReversalRequest {
    std::optional<std::string> booking_date;
    std::string created_by_user_id;
};
[[nodiscard]] ReversalRequest read_reversal_request(const boost::json::object& body,
                                                    std::string_view user_id);

// The exact reversal of `lines`: the same lines in the same order with debit and credit
// exchanged.
[[nodiscard]] std::vector<BookingLine> reversal_lines(const std::vector<BookingLine>& lines);

// A journal line as a stored booking shows it: with the name of its account.
struct BookedLine {
    BookingLine line;
    std::string account_name;
};

// A stored free booking or its reversal (booking_kind "booking" or "reversal").
struct BookingRecord {
    std::string id;
    std::int64_t booking_number = 0;
    std::string booking_kind;
    std::string journal_entry_id;
    std::string booking_date;
    std::string debit_account_code;
    std::string credit_account_code;
    std::int64_t amount_cents = 0;
    int tax_rate = 0;
    std::int64_t tax_cents = 0;
    std::string description;
    std::string reference;  // the journal entry's reference
    std::optional<std::string> document_id;
    std::optional<std::string> reverses_booking_id;     // set on a reversal
    std::optional<std::string> reversed_by_booking_id;  // set on a reversed booking
    std::optional<std::string> created_by_user_id;
    std::string created_at;
    std::vector<BookedLine> lines;
};

// A stored opening-balance entry.
struct OpeningBalanceEntry {
    std::string journal_entry_id;
    std::string entry_date;
    std::string reference;
    std::string description;
    std::string created_at;
    std::vector<BookedLine> lines;
};

// ---------------------------------------------------------------- opening balances

struct OpeningBalance {
    std::string account_code;
    std::int64_t amount_cents = 0;  // > 0
    bool debit = true;              // side "debit" or "credit"
};

struct OpeningBalanceRequest {
    std::string opening_date;  // a real YYYY-MM-DD date
    std::vector<OpeningBalance> balances;
    std::string created_by_user_id;
};

// Checks opening_date ("Das Eröffnungsdatum muss ein gültiges ISO-Datum sein."), balances (a
// list of 1 to 2000: "Bitte mindestens einen Saldo angeben.", "Es sind höchstens 2000 Salden
// möglich."), then each balance in order, its message led by "Saldo {n}: " (account_code
// "Das Konto ist erforderlich.", amount "Der Betrag …", side "Die Seite muss „debit“ oder
// „credit“ sein."), and last that debit and credit sums are equal ("Die Eröffnungssalden gleichen
// sich nicht aus: Soll {x} Cent, Haben {y} Cent."). Throws AccountingError.
[[nodiscard]] OpeningBalanceRequest read_opening_balance_request(const boost::json::object& body,
                                                                 std::string_view user_id);

// The lines of the opening entry: every balance on its account and its side, each followed by
// its counter line on 9000, which therefore nets to zero. `accounts` holds the account of each
// balance in order; only balance-sheet accounts other than 9000 may carry one ("Saldo {n}: Das
// Konto {code} ist kein Bestandskonto; Salden werden nur auf Bestandskonten vorgetragen.").
// Throws AccountingError.
[[nodiscard]] std::vector<BookingLine> opening_balance_lines(
    const OpeningBalanceRequest& request, const std::vector<BookingAccount>& accounts);

}  // namespace kontavia
