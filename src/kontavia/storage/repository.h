// AccountingRepository: the one store object of the process. It owns the database path, the
// clock and the registration lock, and nothing else: every operation opens its own connection
// with _connect(), does its reads and writes in one transaction, commits or rolls back, and closes
// the connection before it returns. Operations that decide on what they read and then write use
// an IMMEDIATE transaction. Every SQL text is a constant and every value a bound parameter.
//
// Safe for concurrent use: all connection threads of the HTTP server share one instance;
// isolation comes from SQLite (WAL, 10 s busy timeout).
//
// The operations of each area are implemented in their own source file (users.cpp,
// partners.cpp, invoices.cpp, ...); this header lists them by area.
#pragma once

#include "kontavia/assets/afa_search.h"
#include "kontavia/core/clock.h"
#include "kontavia/documents/offer_values.h"
#include "kontavia/storage/invoice_assignment.h"
#include "kontavia/storage/letterhead.h"
#include "kontavia/storage/numbering.h"
#include "kontavia/storage/records.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <boost/json.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kontavia {

class AccountingRepository {
public:
    // Creates the database folder with its missing parents, then creates or upgrades the schema
    // (initialize). Failures propagate and abort the program start.
    explicit AccountingRepository(std::filesystem::path database_path,
                                  std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    AccountingRepository(const AccountingRepository&) = delete;
    AccountingRepository& operator=(const AccountingRepository&) = delete;

    const std::filesystem::path& database_path() const { return database_path_; }
    const Clock& clock() const { return *clock_; }

    // A new connection with the house rules (busy timeout 10 s, foreign keys on, WAL). The caller
    // owns it; it must not outlive the operation.
    SQLite::Database _connect() const;

    // ---------------------------------------------------------------- users and sessions
    // Users are login and company profile at once. Every operation returns the safe user record:
    // id, username, first_name, last_name, display_name, address, street, house_number,
    // postal_code, city, company_name, vat_id, logo_available, logo_mime_type, logo_filename,
    // small_business, role, created_at, updated_at. Hash, salt and logo bytes never leave.
    // Implemented in users.cpp and sessions.cpp.

    enum class UserRole { Owner, User };

    static constexpr int PASSWORD_ITERATIONS = 310000;
    static constexpr int SESSION_HOURS = 24;
    static constexpr std::size_t MAX_LOGO_BYTES = 2097152;
    static constexpr int MAX_LOGO_SIDE = 8000;

    // True when at least one user exists.
    bool has_users() const;
    // Setup and public registration: the first user becomes the owner with the request's company
    // data; every later one becomes a "user" with the primary user's company data (the request's
    // company members are dropped). Runs under the registration lock.
    boost::json::object register_user(const boost::json::object& request);
    // A further user created by the owner: role "user", the request merged over `company_data`.
    boost::json::object create_additional_user(const boost::json::object& request,
                                               const boost::json::object& company_data);
    // Checks and inserts one user; the request is merged over `company_data` when given.
    boost::json::object create_user(const boost::json::object& request,
                                    const std::optional<boost::json::object>& company_data,
                                    UserRole role);
    // The user with this name (trimmed, ASCII case ignored) and password; AuthenticationError
    // "Benutzername oder Passwort ist falsch." otherwise, after the same amount of hashing work.
    boost::json::object authenticate_user(std::string_view username, std::string_view password);
    // Removes expired sessions and stores a new one for `user_id`; returns the raw token, which
    // only the cookie carries (the table keeps its SHA-256).
    std::string create_session(const std::string& user_id);
    // The user of an unexpired session, nullopt otherwise (an empty token touches no database).
    // Removes expired sessions first.
    std::optional<boost::json::object> get_user_by_session(std::string_view token);
    // Deletes the session of `token` if there is one; never fails on an unknown token.
    void delete_session(std::string_view token);
    // Profile update: the request merged over the stored values. A new password needs
    // `current_password`; after a password change every session of the user except the one of
    // `current_token` ends.
    boost::json::object update_user(const std::string& user_id, const boost::json::object& request,
                                    std::string_view current_token);
    boost::json::object update_user_logo(const std::string& user_id, std::string_view filename,
                                         std::string_view mime_type, const std::string& content);
    // The stored logo; InvoiceNotFoundError when the user has none.
    LogoRecord get_user_logo(const std::string& user_id);
    boost::json::object remove_user_logo(const std::string& user_id);
    // All users by last name, then first name (binary text order).
    boost::json::array list_users();

    // PBKDF2-HMAC-SHA-256 of the password with PASSWORD_ITERATIONS, as 64 hex digits.
    static std::string _password_digest(std::string_view password, std::string_view salt);
    // The safe user record of a user row (selected with its logo size), nullopt for none.
    static std::optional<boost::json::object> _safe_user(
        const std::optional<boost::json::object>& row);
    // street, house_number, postal_code, city, company_name, vat_id, small_business of a user.
    static boost::json::object _company_defaults_from_row(const boost::json::object& row);
    // SHA-256 of a session token as stored in auth_sessions.token_hash.
    static std::string _session_token_hash(std::string_view token);


    // ---------------------------------------------------------------- partners and projects
    // Partners (customers, suppliers, service providers) and their projects; never changed or
    // deleted once created. Names are unique per type with ASCII letters folded to one case,
    // partner numbers unique across all types (exact). Implemented in partners.cpp.

    // The next free partner number of a type ("K-0004"); runs in the caller's write transaction.
    std::string _next_partner_number(SQLite::Database& db, std::string_view partner_type) const;
    // Creates a partner: {id, partner_number, partner_type, name, email, phone, address,
    // created_at, projects: [], invoice_count: 0, gross_cents: 0, remaining_cents: 0}.
    boost::json::object create_partner(const boost::json::object& payload);
    // Creates a project of a partner: {id, partner_id, project_number, name, description,
    // created_at, invoice_count: 0, gross_cents: 0, remaining_cents: 0}.
    boost::json::object create_project(const std::string& partner_id,
                                       const boost::json::object& payload);
    // All partners (customers, suppliers, service providers; then by name and number in binary
    // order) with their projects and invoice totals.
    boost::json::array list_partners() const;
    // The partner record with this id, nullopt when there is none.
    std::optional<boost::json::object> _find_partner(SQLite::Database& db,
                                                     std::string_view partner_id) const;

    // ---------------------------------------------------------------- accounts and invoices
    // The chart of accounts, invoice preview and posting, the invoice list and the stored
    // invoice PDFs. Implemented in accounts.cpp and invoices.cpp.

    // All accounts by code: {code, name, category, selectable, usage, allowed_tax_rate}.
    boost::json::array list_accounts() const;
    // The account record of `code`; "Das gewählte Gegenkonto existiert nicht." when none.
    boost::json::object _get_account(SQLite::Database& db, std::string_view code) const;
    // The line records, each followed by the `account_name` of its account.
    boost::json::array _decorate_lines(SQLite::Database& db, const boost::json::array& lines) const;
    // The period lock: fails when the fiscal year (calendar year) of `booking_date` has been
    // finalized, and with "Das Buchungsdatum ist ungültig." when the date does not parse. Runs
    // in the caller's transaction.
    void _assert_period_open(SQLite::Database& db, std::string_view booking_date) const;
    // Partner and project of an invoice payload; with `create_partners` the automatic partner is
    // found or created (inside the caller's write transaction).
    InvoiceAssignment _resolve_invoice_assignment(SQLite::Database& db,
                                                  const boost::json::object& payload,
                                                  bool create_partners) const;
    // The unlinked uploaded document named by `document_id`, nullopt when none is named.
    std::optional<boost::json::object> _resolve_invoice_document(
        SQLite::Database& db, const boost::json::object& payload) const;
    // The booking proposal with partner, project and document fields; writes nothing.
    boost::json::object preview_invoice(const boost::json::object& payload) const;
    // Posts an invoice in one immediate transaction: partner, document link, number, proposal,
    // period lock, duplicate check, PDF of outgoing invoices, invoice row, journal entry, lines.
    boost::json::object post_invoice(const boost::json::object& payload);
    // Every invoice with its payment state, newest invoice date first, then newest creation.
    boost::json::array list_invoices() const;
    // True when an invoice of that type and number exists whose partner name equals
    // `partner_name` with ASCII case ignored.
    bool invoice_exists(std::string_view invoice_type, std::string_view partner_name,
                        std::string_view invoice_number) const;
    // The stored PDF of an invoice; InvoiceNotFoundError "Für diese Rechnung wurde kein PDF
    // erzeugt." when the invoice does not exist or has none.
    StoredPdf get_generated_invoice_pdf(std::string_view invoice_id) const;

    // ---------------------------------------------------------------- payments
    // Payments through cash (1000) or bank (1200): one journal entry of kind 'payment' with two
    // lines per payment, never more than the open amount. Implemented in payments.cpp.

    // Books a payment of the invoice in one immediate transaction and returns the payment
    // result; InvoiceNotFoundError, DuplicatePaymentError (fully paid) or AccountingError.
    boost::json::object post_payment(std::string_view invoice_id,
                                     const boost::json::object& payload);

    // ---------------------------------------------------------------- journal and reports
    // Read-only views of the ledger, each a fixed number of queries on one connection.
    // Implemented in ledger_views.cpp.

    // Every journal entry with its invoice, payment state and lines; newest date first, payments
    // before invoice entries of the same date, then newest creation.
    boost::json::array list_journal() const;
    // Debit and credit totals per booked account over all time, ordered by the closing
    // structure.
    boost::json::object trial_balance() const;
    // Revenue and expense accounts over all time with the result.
    boost::json::object profit_and_loss() const;
    // Monthly income and expenses of the `month_count` months (1 to 60) ending with the month of
    // `reference_date` (today's local date when absent).
    boost::json::object dashboard_statistics(std::optional<CalendarDate> reference_date = {},
                                             int month_count = 12) const;

    // ---------------------------------------------------------------- numbering and letterhead
    // Dated document numbers, the letterhead data of the creating user and document file names,
    // shared by invoices and offers. Implemented in numbering.cpp and letterhead.cpp.

    // "DD-MM-YYYY-" of `document_date` (today's local date when empty); "Das {label} ist
    // ungültig." when it is not a real YYYY-MM-DD date.
    std::string _dated_document_prefix(std::string_view document_date,
                                       std::string_view label) const;
    // The next number of `family` under `prefix` (largest stored sequence + 1, at least four
    // digits), read on the caller's connection and transaction.
    std::string _next_number_for_prefix(SQLite::Database& db, DocumentNumberFamily family,
                                        std::string_view prefix) const;
    // The number the next outgoing invoice of `invoice_date` would get; reserves nothing.
    std::string next_invoice_number(std::string_view invoice_date) const;
    // The letterhead data of the user `user_id`; the neutral defaults for an empty or unknown id.
    LetterheadData _company_data(SQLite::Database& db, std::string_view user_id) const;
    // The document file name for a kind word ("Rechnung", "Angebot") and a number.
    static std::string _pdf_filename(std::string_view kind_word, std::string_view number);

    // ---------------------------------------------------------------- offers
    // Priced proposals to customers with up to 100 positions, stored with their PDF; never
    // changed or deleted. Implemented in offers.cpp.

    // A rendered but unstored offer and the number it would get now.
    struct OfferPreview {
        StoredPdf pdf;
        std::string offer_number;
    };

    // The number the next offer of `offer_date` would get (today when empty); reserves nothing.
    std::string next_offer_number(std::string_view offer_date) const;
    // Checks and totals the payload and renders its PDF with the proposed number; stores nothing.
    OfferPreview preview_offer(const boost::json::object& payload);
    // Checks, numbers, renders and stores the offer and its positions in one write transaction;
    // answers with the offer record.
    boost::json::object create_offer(const boost::json::object& payload);
    // All offers, newest offer date first, then offer number descending; without positions.
    boost::json::array list_offers();
    // InvoiceNotFoundError "Das Angebot wurde nicht gefunden." for an unknown id.
    StoredPdf get_offer_pdf(const std::string& offer_id);
    // The checked values of the payload, customer and project read on `db`.
    OfferValues _offer_values(SQLite::Database& db, const boost::json::object& payload) const;
    // File name and PDF of the offer, with the letterhead of its creating user.
    StoredPdf _render_offer_pdf(SQLite::Database& db, const OfferValues& values,
                                std::string_view offer_number) const;

    // ---------------------------------------------------------------- invoice documents
    // Uploaded invoice PDFs, stored unchanged with their extracted text; unattached until an
    // invoice is posted with their id. Implemented in invoice_documents.cpp.

    // A stored invoice document with its bytes.
    struct InvoiceDocumentRecord {
        std::string id;
        std::optional<std::string> invoice_id;
        std::string filename;
        std::string mime_type;
        std::string content;
        std::string sha256;
        std::string extraction_status;
        std::string created_at;
        std::size_t size_bytes() const { return content.size(); }
        StoredPdf as_pdf() const { return {filename, content}; }
    };

    // Checks the upload {filename, content_base64}, extracts the text outside any transaction,
    // stores the document and answers with id, filename, mime_type, size_bytes, sha256,
    // extraction_status, extracted_character_count, suggestions and created_at.
    boost::json::object create_invoice_document(const boost::json::object& payload);
    // InvoiceNotFoundError "Der PDF-Beleg wurde nicht gefunden." for an unknown id.
    InvoiceDocumentRecord get_invoice_document(const std::string& document_id);
    // Deletes an unattached document; refuses an attached one (AccountingError) and an unknown id
    // (InvoiceNotFoundError).
    void delete_invoice_document(const std::string& document_id);

    // ---------------------------------------------------------------- loan documents
    // The register of loan contracts (PDF files with a few descriptive fields). Entries carry id,
    // title, lender, contract_number, contract_date, original_amount_cents, filename, mime_type,
    // size_bytes, sha256, created_by_user_id, created_by_name, created_at; never the bytes.
    // Implemented in loan_documents.cpp.

    // Checks and stores an uploaded contract; the same file (SHA-256) is refused a second time.
    // A given creating user must exist (AuthenticationError otherwise).
    boost::json::object create_loan_document(const boost::json::object& payload,
                                             const std::optional<std::string>& creating_user_id);
    // Newest contract date first, entries without date last, then newest upload first.
    boost::json::array list_loan_documents();
    // InvoiceNotFoundError "Der Darlehensvertrag wurde nicht gefunden." for an unknown id.
    StoredPdf get_loan_document(const std::string& document_id);
    void delete_loan_document(const std::string& document_id);

    // ---------------------------------------------------------------- employees
    // (employees.cpp; the contract upload rules are in storage/employees.h)

    // All employee records, or the one with `employee_id` (an empty array when it is unknown):
    // active employees first, then by last name and first name in binary text order. Records
    // never carry the contract bytes.
    boost::json::array list_employees(
        const std::optional<std::string>& employee_id = std::nullopt) const;

    // Creates an active employee from the request members and returns its record. An empty
    // `employee_number` takes the next free "MA-" number. Throws AccountingError for invalid or
    // taken values, AuthenticationError when `created_by_user_id` names no user.
    boost::json::object create_employee(
        const boost::json::object& payload,
        const std::optional<std::string>& created_by_user_id = std::nullopt);

    // Replaces every member of the employee and, as requested, keeps, replaces or removes its
    // contract; returns the updated record. The request is checked before the employee is looked
    // up; an unknown employee throws InvoiceNotFoundError. The updating user is checked but not
    // recorded.
    boost::json::object update_employee(
        const std::string& employee_id, const boost::json::object& payload,
        const std::optional<std::string>& updated_by_user_id = std::nullopt);

    // The stored contract PDF; InvoiceNotFoundError when the employee is unknown or has none.
    StoredPdf get_employee_contract(const std::string& employee_id) const;

    // The first free personnel number "MA-NNNN" at or above the employee count plus one. Runs
    // inside the caller's write transaction on `db`.
    static std::string _next_employee_number(SQLite::Database& db);

    // ---------------------------------------------------------------- time entries
    // (time_entries.cpp; the time and break rules are in storage/time_entries.h)

    // All time-entry records joined to employee, customer, project and creating user, or the one
    // with `entry_id`: latest work day first, then latest start, then newest creation.
    boost::json::array list_time_entries(
        const std::optional<std::string>& entry_id = std::nullopt) const;

    // Records worked time of an active employee on a project of a customer and returns the new
    // record. Throws AccountingError for invalid input, AuthenticationError when
    // `created_by_user_id` names no user.
    boost::json::object create_time_entry(
        const boost::json::object& payload,
        const std::optional<std::string>& created_by_user_id = std::nullopt);

    // ---------------------------------------------------------------- depreciation catalogue

    // The catalogue entries that match `query`, best first, at most `limit`: each row of
    // `afa_assets` with `match_score`, the straight-line and declining-balance rates of its useful
    // life and `degressive_allowed` for `acquisition_date` (false when absent or no date).
    boost::json::array search_afa_assets(std::string_view query,
                                         const std::optional<std::string>& acquisition_date,
                                         std::size_t limit = AFA_SEARCH_DEFAULT_LIMIT) const;

    // ---------------------------------------------------------------- acquisitions

    // Registers an acquisition with its depreciation choice (none, after a catalogue entry, or
    // immediate write-off) and returns its record; `user_id` is the registering user, if any.
    boost::json::object create_acquisition(const boost::json::object& payload,
                                           const std::optional<std::string>& user_id) const;
    // The depreciation forecast of the entered values; stores nothing.
    boost::json::object preview_acquisition_depreciation(const boost::json::object& payload) const;
    // All acquisition records (or only the one with `acquisition_id`), newest acquisition date
    // first, then newest registration first.
    boost::json::array list_acquisitions(
        const std::optional<std::string>& acquisition_id = std::nullopt) const;

    // ---------------------------------------------------------------- gwg pools

    // The five-year forecast of the submitted pool items alone, with `item_count`, `items` and
    // `fiscal_year`; stores nothing.
    boost::json::object preview_gwg_pool(const boost::json::object& payload) const;
    // Creates the pool of the items' fiscal year or adds the items to it; returns the pool record.
    boost::json::object create_gwg_pool(const boost::json::object& payload,
                                        const std::optional<std::string>& user_id) const;
    // All pool records (or only the one with `pool_id`) with their items, totals and forecast,
    // newest fiscal year first.
    boost::json::array list_gwg_pools(const std::optional<std::string>& pool_id = std::nullopt) const;

    // ---------------------------------------------------------------- annual closing

    // ---------------------------------------------------------------- end of operations

private:
    // Base tables, the upgrade chain and the chart of accounts (schema.cpp).
    void initialize();

    std::filesystem::path database_path_;
    std::shared_ptr<const Clock> clock_;
    // Held while users are registered, so that "first user becomes owner" and the setup test are
    // decided one registration at a time. Nothing else takes it.
    std::recursive_mutex _registration_lock;
};

}  // namespace kontavia
