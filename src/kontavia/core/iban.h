// International bank account numbers (ISO 13616): the electronic form, the check digits and the
// German IBAN of a legacy bank code and account number. Pure and thread-safe.
//
//   normalize_iban(" de89 3704 0044 0532 0130 00")  -> "DE89370400440532013000"
//   is_valid_iban("DE89370400440532013000")           -> true
//   german_iban("37040044", "532013000")              -> "DE89370400440532013000"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kontavia {

// Blanks removed, letters in capitals.
std::string normalize_iban(std::string_view text);

// True when `iban` (electronic form) has two capital letters, two check digits and 11 to 30
// letters or digits, the length of its country where known (Germany 22), and check digits that
// make the number leave remainder 1 modulo 97.
bool is_valid_iban(std::string_view iban);

// The German IBAN of an 8-digit bank code and an account number of 1 to 10 digits, or nullopt
// when they are not of that form.
std::optional<std::string> german_iban(std::string_view bank_code, std::string_view account_number);

}  // namespace kontavia
