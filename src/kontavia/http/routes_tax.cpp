// Routes of the figures for the tax office and the tax adviser: the VAT return of a month or
// quarter (JSON and print form) and the DATEV export.
#include "kontavia/core/clock.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/http/route_table.h"
#include "kontavia/storage/tax_store.h"
#include "kontavia/tax/tax_settings.h"
#include "kontavia/tax/vat_return.h"

namespace kontavia {
namespace {

namespace json = boost::json;

constexpr std::string_view VAT_PAYMENT_ACCOUNT = "1780";
constexpr std::string_view BANK_ACCOUNT = "1200";
constexpr std::string_view FILING_NOTE =
    "Kontavia übermittelt die Voranmeldung nicht elektronisch: Bitte die Kennzahlen in Mein "
    "ELSTER übertragen.";

const json::object& session_user(const RouteContext& context) {
    return context.request.user.value();
}

bool small_business(const json::object& user) { return boolean_flag(user, "small_business"); }

json::value optional_number(const std::optional<std::int64_t>& value) {
    if (!value) return nullptr;
    return json::value(*value);
}

std::string cents_text(std::int64_t cents) {
    const std::int64_t magnitude = cents < 0 ? -cents : cents;
    const std::int64_t rest = magnitude % 100;
    return std::to_string(magnitude / 100) + "." + (rest < 10 ? "0" : "") + std::to_string(rest);
}

// The free booking that pays the amount to the tax office (1780 against the bank) or books the
// refund (the bank against 1780); nothing when the return ends at zero.
json::value payment_booking(const VatReturn& figures) {
    if (figures.payable_cents == 0) return nullptr;
    const bool pay = figures.payable_cents > 0;
    const std::string title = vat_period_title(figures.period);
    return json::object{
        {"kind", pay ? "payment" : "refund"},
        {"debit_account_code", pay ? VAT_PAYMENT_ACCOUNT : BANK_ACCOUNT},
        {"credit_account_code", pay ? BANK_ACCOUNT : VAT_PAYMENT_ACCOUNT},
        {"amount_cents", pay ? figures.payable_cents : -figures.payable_cents},
        {"amount", cents_text(figures.payable_cents)},
        {"tax_rate", 0},
        {"description", pay ? "Umsatzsteuer-Vorauszahlung " + title
                            : "Umsatzsteuer-Erstattung " + title},
        {"reference", "UStVA " + figures.period.label}};
}

json::object period_to_json(const VatPeriod& period) {
    return {{"period", period.label},
            {"period_title", vat_period_title(period)},
            {"interval", vat_return_interval_name(period.interval)},
            {"period_start", format_iso_date(period.from)},
            {"period_end", format_iso_date(period.to)}};
}

json::object vat_return_to_json(const VatReturn& figures) {
    json::object record = period_to_json(figures.period);
    record["small_business"] = false;
    record["vat_basis"] = vat_basis_name(figures.basis);
    record["vat_permanent_extension"] = figures.permanent_extension;
    json::array fields;
    for (const VatField& field : figures.fields) {
        fields.push_back(json::object{{"section", field.section},
                                      {"label", field.label},
                                      {"base_code", field.base_code},
                                      {"base_euros", optional_number(field.base_euros)},
                                      {"tax_code", field.tax_code},
                                      {"tax_cents", optional_number(field.tax_cents)}});
    }
    record["fields"] = std::move(fields);
    record["output_tax_cents"] = figures.output_tax_cents;
    record["input_tax_cents"] = figures.input_tax_cents;
    record["special_prepayment_cents"] = figures.special_prepayment_cents;
    record["payable_cents"] = figures.payable_cents;
    record["check"] = json::object{
        {"booked_output_tax_cents", figures.check.booked_output_tax_cents},
        {"computed_output_tax_cents", figures.check.computed_output_tax_cents},
        {"difference_cents", figures.check.difference_cents}};
    json::array notes;
    for (const std::string& note : figures.notes) notes.push_back(json::value(note));
    record["notes"] = std::move(notes);
    record["payment_booking"] = payment_booking(figures);
    record["filing_note"] = FILING_NOTE;
    return record;
}

VatPeriod requested_vat_period(const RouteContext& context) {
    return read_vat_period(context.request.query_value("period").value_or(""));
}

ApiResponse get_vat_return(const RouteContext& context) {
    const VatPeriod period = requested_vat_period(context);
    const json::object& user = session_user(context);
    if (small_business(user)) {
        json::object record = period_to_json(period);
        record["small_business"] = true;
        record["message"] = SMALL_BUSINESS_NO_VAT_RETURN;
        return send_json(record);
    }
    return send_json(vat_return_to_json(
        TaxStore(context.repository).vat_return(period, tax_settings_of_user(user))));
}

}  // namespace

void register_tax_routes(RouteTable& table) {
    constexpr auto USER = Access::USER;
    constexpr auto NONE = BodyLimit::NONE;
    // method, path pattern, access, body, query defaults, features, handler
    table.add({"GET", "/api/vat-return", USER, NONE, {}, {}, get_vat_return});
}

}  // namespace kontavia
