// The error family: every failure a user can put right is thrown as AccountingError or one of its
// subclasses. Each carries the German message that the user sees unchanged; the HTTP layer maps
// the class to a status (AuthenticationError 401, the duplicates 409, InvoiceNotFoundError 404,
// UnreadableFileError 422, every other AccountingError 400). Anything else that escapes an operation is an internal error.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace kontavia {

class AccountingError : public std::runtime_error {
public:
    explicit AccountingError(const std::string& message) : std::runtime_error(message) {}
};

// A posting would repeat an existing invoice (same type, partner name and number).
class DuplicateInvoiceError : public AccountingError {
public:
    using AccountingError::AccountingError;
};

// An invoice that is already fully paid receives a payment.
class DuplicatePaymentError : public AccountingError {
public:
    using AccountingError::AccountingError;
};

// A record named by id in a request (invoice, document, contract, offer, logo, employee, PDF)
// does not exist.
class InvoiceNotFoundError : public AccountingError {
public:
    using AccountingError::AccountingError;
};

// A stored or uploaded file holds what was asked for, but it cannot be read (an e-invoice embedded
// in a PDF that is no valid e-invoice); the message says why.
class UnreadableFileError : public AccountingError {
public:
    using AccountingError::AccountingError;
};

// No valid session, a wrong login, or the acting user is missing or lacks the right.
class AuthenticationError : public AccountingError {
public:
    using AccountingError::AccountingError;
};

// A technical description of a failure for logs: its kind (the demangled class name) and its
// message, "std::runtime_error: kaputt".
std::string describe_failure(const std::exception& failure);

}  // namespace kontavia
