/*
 * Normalises, checks and builds IBANs around one modulo 97 calculation, iban_remainder. Validation
 * accepts a number whose remainder is 1; german_iban runs the same calculation with check digits
 * 00 and derives the digits that bring it to 1. is_valid_iban expects the electronic form, so
 * typed text goes through normalize_iban first.
 */
#include "kontavia/core/iban.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace kontavia {
namespace {

constexpr std::size_t MIN_IBAN_LENGTH = 15;
constexpr std::size_t MAX_IBAN_LENGTH = 34;
constexpr int IBAN_MODULUS = 97;
constexpr std::size_t GERMAN_BANK_CODE_LENGTH = 8;
constexpr std::size_t GERMAN_ACCOUNT_LENGTH = 10;

// Lengths of the countries whose accounts a German business meets most (IBAN registry).
constexpr std::array<std::pair<std::string_view, std::size_t>, 20> COUNTRY_LENGTHS = {{
    {"AT", 20}, {"BE", 16}, {"CH", 21}, {"CZ", 24}, {"DE", 22}, {"DK", 18}, {"ES", 24},
    {"FI", 18}, {"FR", 27}, {"GB", 22}, {"IE", 22}, {"IT", 27}, {"LI", 21}, {"LU", 20},
    {"NL", 18}, {"NO", 15}, {"PL", 28}, {"PT", 25}, {"SE", 24}, {"SK", 24},
}};

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The remainder modulo 97 of the number the IBAN stands for: the first four characters moved
// to the end, every letter written as two digits (A = 10 … Z = 35).
int iban_remainder(std::string_view iban) {
    int remainder = 0;
    auto add_digit = [&remainder](int digit) {
        // Reducing after each digit keeps the intermediate value at 96 * 10 + 9 = 969 or less, so
        // a number far beyond 64 bits needs only an int.
        remainder = (remainder * 10 + digit) % IBAN_MODULUS;
    };
    const auto add = [&add_digit](char c) {
        if (is_digit(c)) {
            add_digit(c - '0');
        } else {
            // A letter adds two decimal digits: 'D' is 13, fed as 1 and then 3. Characters must
            // already be capitals or digits.
            const int value = c - 'A' + 10;
            add_digit(value / 10);
            add_digit(value % 10);
        }
    };
    // Needs at least four characters; substr(4) throws on a shorter text.
    for (char c : iban.substr(4)) add(c);
    for (char c : iban.substr(0, 4)) add(c);
    return remainder;
}

}  // namespace

std::string normalize_iban(std::string_view text) {
    std::string iban;
    for (char c : text) {
        // Blanks and tabs alone are dropped. Other separators such as hyphens stay and make
        // is_valid_iban refuse the result.
        if (c == ' ' || c == '\t') continue;
        iban.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return iban;
}

bool is_valid_iban(std::string_view iban) {
    // Comes first because the next test reads four characters by index.
    if (iban.size() < MIN_IBAN_LENGTH || iban.size() > MAX_IBAN_LENGTH) return false;
    if (!is_upper(iban[0]) || !is_upper(iban[1]) || !is_digit(iban[2]) || !is_digit(iban[3])) {
        return false;
    }
    if (!std::all_of(iban.begin() + 4, iban.end(),
                     [](char c) { return is_upper(c) || is_digit(c); })) {
        return false;
    }
    // A country missing from the table is held to the general length range only.
    for (const auto& [country, length] : COUNTRY_LENGTHS) {
        if (iban.substr(0, 2) == country && iban.size() != length) return false;
    }
    return iban_remainder(iban) == 1;
}

std::optional<std::string> german_iban(std::string_view bank_code,
                                       std::string_view account_number) {
    const auto all_digits = [](std::string_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
    };
    if (bank_code.size() != GERMAN_BANK_CODE_LENGTH || !all_digits(bank_code)) return std::nullopt;
    // The upper bound also keeps the padding count below from wrapping around; all_digits refuses
    // an empty number.
    if (account_number.size() > GERMAN_ACCOUNT_LENGTH || !all_digits(account_number)) {
        return std::nullopt;
    }
    std::string basic(bank_code);
    // The account number is filled with zeros on the left: "532013000" becomes "0532013000".
    basic.append(GERMAN_ACCOUNT_LENGTH - account_number.size(), '0');
    basic.append(account_number);
    // With 00 in place the remainder is 0 to 96, so the check number is 2 to 98 and fits two
    // digits. For bank code 37040044 and account 532013000 the remainder is 9, and 98 - 9 gives
    // 89.
    const int check = IBAN_MODULUS + 1 - iban_remainder("DE00" + basic);
    std::string iban = "DE";
    iban.push_back(static_cast<char>('0' + check / 10));
    iban.push_back(static_cast<char>('0' + check % 10));
    return iban + basic;
}

}  // namespace kontavia
