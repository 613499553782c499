/*
 * Reads three kinds of request from JSON (free booking, reversal, opening balances) and derives
 * the journal lines for each. The readers trim and validate, and stop at the first failure with an
 * AccountingError; the line builders rely on those checked values and on account records that the
 * caller supplies. A free booking takes one of three paths: no tax, § 13b tax on top of the
 * amount, or tax split out of a gross amount. In each path one side's lines sum to the other's,
 * because net is computed as amount minus tax or the same tax is booked on both sides. Nothing
 * here keeps state between calls.
 */
#include "kontavia/booking/free_booking.h"

#include <array>

#include "kontavia/booking/account_catalogue.h"
#include "kontavia/booking/account_rules.h"
#include "kontavia/booking/tax.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/money.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {

constexpr int PERCENT = 100;
// Used for the § 13b tax in place of the requested rate. The two line texts in free_booking_lines
// spell out 19 % themselves and must change together with this value.
constexpr int REVERSE_CHARGE_RATE = 19;
constexpr std::array<std::string_view, 2> REVERSE_CHARGE_PURCHASE_ACCOUNTS = {"3123", "3125"};
constexpr std::string_view OPENING_BALANCE_TEXT = "Saldenvortrag";

bool is_result_account(const BookingAccount& account) {
    return account.category == "REVENUE" || account.category == "EXPENSE";
}

bool is_balance_sheet_account(const BookingAccount& account) {
    return account.category == "ASSET" || account.category == "LIABILITY" ||
           account.category == "EQUITY";
}

// Only revenue and expense accounts are bound to their rate; a balance-sheet account passes
// whatever its record says. The binding covers rate 0 too: an expense account with allowed rate 19
// refuses a booking without tax.
void check_allowed_rate(const BookingAccount& account, int tax_rate) {
    if (!is_result_account(account) || !account.allowed_tax_rate) return;
    if (*account.allowed_tax_rate != tax_rate) {
        throw AccountingError("Das Konto " + account.code + " ist nur für " +
                              std::to_string(*account.allowed_tax_rate) + " % vorgesehen.");
    }
}

// A value left out: absent, null or a text that is empty after trimming.
bool left_out(const boost::json::object& body, std::string_view key) {
    // Only null and blank text count as left out. A number 0 or a false is a given value and goes
    // on to the parser of its field.
    const auto* value = body.if_contains(key);
    return value == nullptr || value->is_null() ||
           (value->is_string() && trim_unicode(value->get_string()).empty());
}

// The two helpers fix which amount field is filled, so that the callers below cannot swap debit
// and credit by argument order.
BookingLine debit_line(std::string code, std::int64_t cents, std::string description) {
    return {std::move(code), cents, 0, std::move(description)};
}
BookingLine credit_line(std::string code, std::int64_t cents, std::string description) {
    return {std::move(code), 0, cents, std::move(description)};
}

std::string tax_line_text(bool input_tax, int rate) {
    return std::string(input_tax ? "Vorsteuer " : "Umsatzsteuer ") + std::to_string(rate) + " %";
}

}  // namespace

FreeBookingRequest read_free_booking_request(const boost::json::object& body,
                                             std::string_view user_id) {
    FreeBookingRequest request;
    request.booking_date = trim_unicode(read_text(body, "booking_date"));
    // Checked after trimming, and the trimmed text is what the request keeps.
    if (!parse_iso_date(request.booking_date)) {
        throw AccountingError("Das Buchungsdatum muss ein gültiges ISO-Datum sein.");
    }
    request.debit_account_code =
        required_text(body, "debit_account_code", "Das Sollkonto", MAX_ACCOUNT_CODE_LENGTH);
    request.credit_account_code =
        required_text(body, "credit_account_code", "Das Habenkonto", MAX_ACCOUNT_CODE_LENGTH);
    if (request.debit_account_code == request.credit_account_code) {
        throw AccountingError("Soll- und Habenkonto müssen verschieden sein.");
    }
    request.amount_cents = positive_money_to_cents(body, "amount", "Der Betrag");
    // left_out must come first: at() throws its own exception for an absent key, which would not
    // be an AccountingError.
    request.tax_rate = left_out(body, "tax_rate") ? 0 : parse_tax_rate(body.at("tax_rate"));
    request.description =
        required_text(body, "description", "Der Buchungstext", MAX_BOOKING_TEXT_LENGTH);
    request.reference =
        optional_text(body, "reference", "Die Belegnummer", MAX_BOOKING_REFERENCE_LENGTH);
    // A blank document_id stays nullopt instead of becoming an empty id.
    if (!left_out(body, "document_id")) {
        request.document_id = trim_unicode(read_text(body, "document_id"));
    }
    request.created_by_user_id = trim_unicode(user_id);
    return request;
}

bool is_reverse_charge_purchase_account(std::string_view code) {
    for (const std::string_view account : REVERSE_CHARGE_PURCHASE_ACCOUNTS) {
        if (account == code) return true;
    }
    return false;
}

// `debit` and `credit` must be the records of the two codes in `request`: the lines take their
// account codes from these records, while amount, rate and text come from the request.
FreeBookingLines free_booking_lines(const FreeBookingRequest& request, const BookingAccount& debit,
                                    const BookingAccount& credit) {
    check_allowed_rate(debit, request.tax_rate);
    check_allowed_rate(credit, request.tax_rate);
    const std::int64_t amount = request.amount_cents;
    const std::string& text = request.description;
    FreeBookingLines booked;
    // Rate 0 returns before the category and § 13b rules, so two balance-sheet accounts may be
    // booked against each other, and a § 13b purchase account gets no tax lines.
    if (request.tax_rate == 0) {
        booked.lines = {debit_line(debit.code, amount, text),
                        credit_line(credit.code, amount, text)};
        return booked;
    }

    const bool debit_side_result = is_result_account(debit);
    const bool credit_side_result = is_result_account(credit);
    // Only looked at when neither side is a revenue or expense account, so an expense paid from an
    // asset account is not mistaken for a purchase of assets.
    const bool asset_purchase =
        !debit_side_result && !credit_side_result && debit.category == "ASSET" && debit.selectable;
    // Equal flags mean two result accounts or none. With two, the side that bears the tax would be
    // ambiguous; with none, only the asset purchase is let through.
    if (debit_side_result == credit_side_result && !asset_purchase) {
        throw AccountingError(
            "Ein Steuersatz ist nur mit einem Aufwands- oder Erlöskonto möglich.");
    }
    // Past the check above exactly one side qualifies, so a false value here means that the credit
    // side holds the result account.
    const bool tax_on_debit_side = debit_side_result || asset_purchase;
    const BookingAccount& taxed = tax_on_debit_side ? debit : credit;
    const BookingAccount& other = tax_on_debit_side ? credit : debit;

    // Must be tested before the split below, which would treat the amount as gross. An amount of
    // 10000 gives 1900 tax: purchase 10000 and 1577 1900 on the debit side, the other account
    // 10000 and 1787 1900 on the credit side, 11900 each.
    if (is_reverse_charge_purchase_account(taxed.code)) {
        // § 13b: the recipient owes the tax and deducts it at once; the amount paid is the net.
        const std::int64_t tax = calculate_tax_cents(amount, REVERSE_CHARGE_RATE);
        booked.tax_cents = tax;
        const std::string input(REVERSE_CHARGE_INPUT_TAX_ACCOUNT);
        const std::string output(REVERSE_CHARGE_OUTPUT_TAX_ACCOUNT);
        const std::string input_text = "Vorsteuer § 13b UStG 19 %";
        const std::string output_text = "Umsatzsteuer § 13b UStG 19 %";
        if (tax_on_debit_side) {
            booked.lines = {
                debit_line(taxed.code, amount, text), debit_line(input, tax, input_text),
                credit_line(other.code, amount, text), credit_line(output, tax, output_text)};
        } else {
            // The purchase account stands on the credit side, as when a purchase is taken back, so
            // both tax lines change sides with it. Debit lines still come first.
            booked.lines = {
                debit_line(other.code, amount, text), debit_line(output, tax, output_text),
                credit_line(taxed.code, amount, text), credit_line(input, tax, input_text)};
        }
        // On tiny amounts the tax can round to 0 (0.19 cent on an amount of 1 cent). Both tax
        // lines are then empty and are dropped; the two amount lines stay, since the amount is
        // above 0.
        if (tax == 0) {
            std::erase_if(booked.lines, [](const BookingLine& line) {
                return line.debit_cents == 0 && line.credit_cents == 0;
            });
        }
        return booked;
    }

    // Expenses and asset purchases take input tax, revenue takes output tax.
    const bool input_tax = taxed.category != "REVENUE";
    // The rate must be 7 or 19 at this point: the lookups return nullopt for other rates and the
    // result is dereferenced directly. Rate 0 has already returned above.
    const std::string tax_account(input_tax ? *input_tax_account(request.tax_rate)
                                            : *output_tax_account(request.tax_rate));
    // Takes the tax out of the gross amount: 11900 at 19 % gives 11900 × 19 / 119 = 1900 and a net
    // of 10000.
    const std::int64_t tax =
        rounded_product_quotient(amount, request.tax_rate, PERCENT + request.tax_rate).value();
    // Net is what remains, never rounded on its own. For 100 cents at 19 % the tax is 15.97,
    // rounded to 16, and the net is 84, so the two still add up to 100.
    const std::int64_t net = amount - tax;
    booked.tax_cents = tax;
    const std::string tax_text = tax_line_text(input_tax, request.tax_rate);
    if (tax_on_debit_side) {
        booked.lines.push_back(debit_line(taxed.code, net, text));
        if (tax > 0) booked.lines.push_back(debit_line(tax_account, tax, tax_text));
        booked.lines.push_back(credit_line(other.code, amount, text));
    } else {
        booked.lines.push_back(debit_line(other.code, amount, text));
        booked.lines.push_back(credit_line(taxed.code, net, text));
        if (tax > 0) booked.lines.push_back(credit_line(tax_account, tax, tax_text));
    }
    return booked;
}

ReversalRequest read_reversal_request(const boost::json::object& body, std::string_view user_id) {
    ReversalRequest request;
    // Without a date the field stays nullopt, which lets the caller tell a missing date from a
    // wrong one.
    if (!left_out(body, "booking_date")) {
        request.booking_date = trim_unicode(read_text(body, "booking_date"));
        if (!parse_iso_date(*request.booking_date)) {
            throw AccountingError("Das Stornodatum muss ein gültiges ISO-Datum sein.");
        }
    }
    request.created_by_user_id = trim_unicode(user_id);
    return request;
}

// Balanced input stays balanced, since the two sides trade places as a whole. Reversing a reversal
// restores the original sides, with the prefix written twice.
std::vector<BookingLine> reversal_lines(const std::vector<BookingLine>& lines) {
    std::vector<BookingLine> reversed;
    reversed.reserve(lines.size());
    for (const BookingLine& line : lines) {
        reversed.push_back({line.account_code, line.credit_cents, line.debit_cents,
                            "Storno: " + line.description});
    }
    return reversed;
}

OpeningBalanceRequest read_opening_balance_request(const boost::json::object& body,
                                                   std::string_view user_id) {
    OpeningBalanceRequest request;
    request.opening_date = trim_unicode(read_text(body, "opening_date"));
    if (!parse_iso_date(request.opening_date)) {
        throw AccountingError("Das Eröffnungsdatum muss ein gültiges ISO-Datum sein.");
    }
    const auto* balances = body.if_contains("balances");
    if (balances == nullptr || !balances->is_array() || balances->get_array().empty()) {
        throw AccountingError("Bitte mindestens einen Saldo angeben.");
    }
    // Tested before the loop, so an oversized list is refused without reading any of its items.
    if (balances->get_array().size() > MAX_OPENING_BALANCES) {
        throw AccountingError("Es sind höchstens " + std::to_string(MAX_OPENING_BALANCES) +
                              " Salden möglich.");
    }
    std::int64_t debit_sum = 0;
    std::int64_t credit_sum = 0;
    std::size_t number = 0;
    for (const auto& item : balances->get_array()) {
        ++number;
        const std::string lead = "Saldo " + std::to_string(number) + ": ";
        // An item that is no object is read as this empty one and so fails on its missing account
        // code with the usual numbered message. Being static, it can be bound by reference like a
        // real item, without a copy.
        static const boost::json::object empty;
        const boost::json::object& fields = item.is_object() ? item.get_object() : empty;
        OpeningBalance balance;
        // The field readers know nothing of the list, so their errors are caught and thrown again
        // with the number of the balance in front.
        try {
            balance.account_code =
                required_text(fields, "account_code", "Das Konto", MAX_ACCOUNT_CODE_LENGTH);
            balance.amount_cents = positive_money_to_cents(fields, "amount", "Der Betrag");
            const std::string side = trim_unicode(read_text(fields, "side"));
            if (side != "debit" && side != "credit") {
                throw AccountingError(
                    "Die Seite muss \u201edebit\u201c oder \u201ecredit\u201c sein.");
            }
            balance.debit = side == "debit";
        } catch (const AccountingError& error) {
            throw AccountingError(lead + error.what());
        }
        std::int64_t& sum = balance.debit ? debit_sum : credit_sum;
        // Many valid amounts can still exceed 64 bits in sum. This sits outside the try block, so
        // it adds the number itself.
        if (__builtin_add_overflow(sum, balance.amount_cents, &sum)) {
            throw AccountingError(lead + "Der Betrag ist ungültig.");
        }
        request.balances.push_back(std::move(balance));
    }
    // Needs the complete sums, hence after the loop. A debit of 50000 against credits of 30000 and
    // 20000 passes.
    if (debit_sum != credit_sum) {
        throw AccountingError("Die Eröffnungssalden gleichen sich nicht aus: Soll " +
                              std::to_string(debit_sum) + " Cent, Haben " +
                              std::to_string(credit_sum) + " Cent.");
    }
    request.created_by_user_id = trim_unicode(user_id);
    return request;
}

std::vector<BookingLine> opening_balance_lines(const OpeningBalanceRequest& request,
                                               const std::vector<BookingAccount>& accounts) {
    std::vector<BookingLine> lines;
    lines.reserve(2 * request.balances.size());
    const std::string counter(OPENING_BALANCE_ACCOUNT);
    const std::string text(OPENING_BALANCE_TEXT);
    for (std::size_t i = 0; i < request.balances.size(); ++i) {
        const OpeningBalance& balance = request.balances[i];
        // Records and balances are paired by index alone, so the caller must keep their order.
        // at() throws std::out_of_range when a record is missing.
        const BookingAccount& account = accounts.at(i);
        // The counter account itself is refused, because its line and the counter line would
        // cancel out on the same account.
        if (!is_balance_sheet_account(account) || account.code == OPENING_BALANCE_ACCOUNT) {
            throw AccountingError("Saldo " + std::to_string(i + 1) + ": Das Konto " + account.code +
                                  " ist kein Bestandskonto; Salden werden nur auf Bestandskonten "
                                  "vorgetragen.");
        }
        // A debit balance of 50000 gives a debit of 50000 on its account and a credit of 50000 on
        // the counter account. The counter account ends at zero only because the reader has
        // checked that both sums are equal.
        if (balance.debit) {
            lines.push_back(debit_line(account.code, balance.amount_cents, text));
            lines.push_back(credit_line(counter, balance.amount_cents, text));
        } else {
            lines.push_back(credit_line(account.code, balance.amount_cents, text));
            lines.push_back(debit_line(counter, balance.amount_cents, text));
        }
    }
    return lines;
}

}  // namespace kontavia
