// Helpers for the table-driven tests of the money readers and the booking rules.
#pragma once

#include "kontavia/core/errors.h"

#include <string>

namespace kontavia::testing {

// The message of the AccountingError that `action` throws, "" when it throws none.
template <typename Action>
std::string failure_of(Action action) {
    try {
        action();
    } catch (const AccountingError& error) {
        return error.what();
    }
    return "";
}

}  // namespace kontavia::testing
