// UserRecord: the safe user record as a typed value, the form in which the session user travels
// from the database to the route handlers. It holds what the users store shows of a user: login
// and company profile, never the password hash, salt or logo bytes. The member list of its JSON
// form is kept once, in visit_user_members; both JSON forms (a Boost.JSON object for handlers that
// work on the record, and members written straight into a JsonWriter for answers that only show
// it) are made from that list, so they cannot drift apart.
//
//   const UserRecord& user = *context.request.user;
//   std::string body;
//   JsonWriter out(body);
//   out.begin_object();
//   write_user_members(out, user);
//   out.end_object();
//
// Plain values and pure functions; thread-safe.
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kontavia/booking/master_data_rules.h"
#include "kontavia/core/json.h"
#include "kontavia/tax/tax_settings.h"

namespace kontavia {

struct UserRecord {
    std::string id;
    std::string username;
    std::string first_name;
    std::string last_name;
    // First and last name joined by a space, trimmed.
    std::string display_name;
    std::string address;
    std::string street;
    std::string house_number;
    std::string postal_code;
    std::string city;
    std::string company_name;
    std::string vat_id;
    bool logo_available = false;
    // Both "" without a logo.
    std::string logo_mime_type;
    std::string logo_filename;
    bool small_business = false;
    std::string role;
    std::string created_at;
    std::string updated_at;
    std::string tax_number;
    std::string country_code;
    std::string email;
    std::string phone;
    std::string iban;
    std::string bic;
    std::string bank_name;
    std::int64_t payment_terms_days = DEFAULT_PAYMENT_TERMS_DAYS;
    std::string register_court;
    std::string register_number;
    std::string managing_directors;
    std::string legal_form;
    std::string profit_method;
    std::string e_invoice_default;
    TaxSettings tax;

    bool is_owner() const { return role == "owner"; }
};

// Calls visit(key, value) for every member of the record's JSON form, in its order. A value is a
// std::string, bool, std::int64_t, std::string_view or std::optional<std::int64_t> (null when
// empty).
template <class Visitor>
void visit_user_members(const UserRecord& user, Visitor&& visit) {
    visit("id", user.id);
    visit("username", user.username);
    visit("first_name", user.first_name);
    visit("last_name", user.last_name);
    visit("display_name", user.display_name);
    visit("address", user.address);
    visit("street", user.street);
    visit("house_number", user.house_number);
    visit("postal_code", user.postal_code);
    visit("city", user.city);
    visit("company_name", user.company_name);
    visit("vat_id", user.vat_id);
    visit("logo_available", user.logo_available);
    visit("logo_mime_type", user.logo_mime_type);
    visit("logo_filename", user.logo_filename);
    visit("small_business", user.small_business);
    visit("role", user.role);
    visit("created_at", user.created_at);
    visit("updated_at", user.updated_at);
    visit("tax_number", user.tax_number);
    visit("country_code", user.country_code);
    visit("email", user.email);
    visit("phone", user.phone);
    visit("iban", user.iban);
    visit("bic", user.bic);
    visit("bank_name", user.bank_name);
    visit("payment_terms_days", user.payment_terms_days);
    visit("register_court", user.register_court);
    visit("register_number", user.register_number);
    visit("managing_directors", user.managing_directors);
    visit("legal_form", user.legal_form);
    visit("profit_method", user.profit_method);
    visit("e_invoice_default", user.e_invoice_default);
    visit_tax_settings(user.tax, visit);
}

// The record as a JSON object (members in the order of visit_user_members).
boost::json::object user_record_json(const UserRecord& user);

// Writes the record's members (key and value each, without the braces) into the open object of
// `out`, so that the caller may add members of its own after them. The same JSON as
// user_record_json.
void write_user_members(JsonWriter& out, const UserRecord& user);

}  // namespace kontavia
