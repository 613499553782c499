// The recurring data work of the upgrade chain on the users table: splitting the one-line
// address of profiles stored before the address had separate fields, and the owner rule (a table
// with users always has an owner).
//
//   split_legacy_address("Hauptstraße 5, 12345 Berlin")  // {"Hauptstraße", "5", "12345", "Berlin"}
//
// split_legacy_address is pure and thread-safe; the other two work on a connection the caller
// owns, inside its transaction.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <string>
#include <string_view>

namespace kontavia {

struct LegacyAddress {
    std::string street;
    std::string house_number;
    std::string postal_code;
    std::string city;

    bool operator==(const LegacyAddress&) const = default;
};

// Splits a one-line address: the first part (up to a comma or line break) is street and house
// number, the further parts joined by blanks are postal code and city.
LegacyAddress split_legacy_address(std::string_view address);

// Fills street, house number, postal code and city from the one-line address for every user
// whose four fields are all empty and whose address is not blank. The address stays unchanged.
void split_user_addresses(SQLite::Database& db);

// When users exist and none is an owner, the user created first (ties: the smaller id) becomes
// the owner.
void apply_owner_rule(SQLite::Database& db);

}  // namespace kontavia
