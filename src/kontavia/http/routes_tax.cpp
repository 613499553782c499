// Routes of the figures for the tax office and the tax adviser: the VAT return of a month or
// quarter (JSON and print form) and the DATEV export.
#include "kontavia/core/clock.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/http/route_table.h"
#include "kontavia/pdf/vat_return_pdf.h"
#include "kontavia/reports/fiscal_period.h"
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

// Each call builds a fresh JSON object from the typed user record of the request. The value() call
// throws std::bad_optional_access when no user is set, so only handlers registered with USER
// access may call this.
json::object session_user(const RouteContext& context) {
    return user_record_json(context.request.user.value());
}

bool small_business(const json::object& user) { return boolean_flag(user, "small_business"); }

// Keeps "no figure" apart from a figure of zero: an empty optional becomes JSON null, while a
// stored 0 stays the number 0.
json::value optional_number(const std::optional<std::int64_t>& value) {
    if (!value) return nullptr;
    return json::value(*value);
}

// Drops the sign on purpose of its caller's format, so the direction must be told elsewhere. The
// rest below ten gets a leading zero: -1905 has magnitude 1905, giving 19 and rest 5, hence
// "19.05".
std::string cents_text(std::int64_t cents) {
    const std::int64_t magnitude = cents < 0 ? -cents : cents;
    const std::int64_t rest = magnitude % 100;
    return std::to_string(magnitude / 100) + "." + (rest < 10 ? "0" : "") + std::to_string(rest);
}

// The free booking that pays the amount to the tax office (1780 against the bank) or books the
// refund (the bank against 1780); nothing when the return ends at zero.
json::value payment_booking(const VatReturn& figures) {
    // The JSON null is still stored under its key by vat_return_to_json, so a client finds
    // `payment_booking` in every full return.
    if (figures.payable_cents == 0) return nullptr;
    // The sign alone decides the kind, the two sides and the wording. With payable_cents at -1905
    // this is a refund: debit 1200, credit 1780, amount_cents 1905 and amount "19.05". Amounts are
    // therefore positive in both cases.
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

// The head that both forms of the VAT answer start with, so a client reads the period the same way
// whether or not the user is a small business.
json::object period_to_json(const VatPeriod& period) {
    return {{"period", period.label},
            {"period_title", vat_period_title(period)},
            {"interval", vat_return_interval_name(period.interval)},
            {"period_start", format_iso_date(period.from)},
            {"period_end", format_iso_date(period.to)}};
}

json::object vat_return_to_json(const VatReturn& figures) {
    json::object record = period_to_json(figures.period);
    // Set explicitly because the small-business answer carries the same key with true and then
    // holds only a message, without fields or amounts. A client tests this key before it reads the
    // figures.
    record["small_business"] = false;
    record["vat_basis"] = vat_basis_name(figures.basis);
    record["vat_permanent_extension"] = figures.permanent_extension;
    json::array fields;
    // The fields keep the order in which the return lists them. Either number of a field may be
    // null, independently of the other.
    for (const VatField& field : figures.fields) {
        fields.push_back(json::object{{"section", field.section},
                                      {"label", field.label},
                                      {"base_code", field.base_code},
                                      {"base_euros", optional_number(field.base_euros)},
                                      {"tax_code", field.tax_code},
                                      {"tax_cents", optional_number(field.tax_cents)}});
    }
    record["fields"] = std::move(fields);
    // All amounts are copied as the return holds them, in cents and with their sign. Nothing is
    // added up again here, so a change to the calculation belongs in the code that produces
    // VatReturn.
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

// An absent `period` is passed on as empty text, which leaves it to read_vat_period to decide what
// that means. Both VAT routes go through here and so accept the same period texts.
VatPeriod requested_vat_period(const RouteContext& context) {
    return read_vat_period(context.request.query_value("period").value_or(""));
}

ApiResponse get_vat_return(const RouteContext& context) {
    // The period is read before the user is looked at, so a small business also gets its period
    // checked and echoed in the answer.
    const VatPeriod period = requested_vat_period(context);
    // session_user returns by value; binding the temporary to a const reference extends its life
    // to the end of the handler. The same pattern is used in the handlers below.
    const json::object& user = session_user(context);
    // This branch answers normally with a message instead of figures, and it returns before the
    // store is asked for anything.
    if (small_business(user)) {
        json::object record = period_to_json(period);
        record["small_business"] = true;
        record["message"] = SMALL_BUSINESS_NO_VAT_RETURN;
        return send_json(record);
    }
    return send_json(vat_return_to_json(
        TaxStore(context.repository).vat_return(period, tax_settings_of_user(user))));
}

ApiResponse get_vat_return_pdf(const RouteContext& context) {
    const VatPeriod period = requested_vat_period(context);
    const json::object& user = session_user(context);
    // A PDF answer has no place for the JSON message, so the same text is thrown as an error here,
    // where get_vat_return sends it as a regular answer.
    if (small_business(user)) throw AccountingError(std::string(SMALL_BUSINESS_NO_VAT_RETURN));
    const VatReturn figures =
        TaxStore(context.repository).vat_return(period, tax_settings_of_user(user));
    const VatReturnPdfProfile profile{read_text(user, "company_name"),
                                      read_text(user, "tax_number")};
    // The day handed to the PDF is the local date of the repository's clock, not a direct reading
    // of the system time, so it follows whatever clock the repository was given.
    return send_pdf(StoredPdf{
        vat_return_pdf_filename(period),
        generate_vat_return_pdf(figures, profile,
                                local_date(context.repository.clock().now()))});
}

// Reads the span of days for the DATEV routes. The year argument stays empty, so only `from` and
// `to` count; when they yield no period, the request ends with an error instead of falling back to
// some default span.
FiscalPeriod requested_days(const RouteContext& context) {
    const auto value = [&](std::string_view name) {
        return context.request.query_value(name).value_or("");
    };
    const auto period = read_fiscal_period("", value("from"), value("to"));
    if (!period) throw AccountingError("Bitte Beginn und Ende des Zeitraums angeben.");
    return *period;
}

std::string exported_by(const json::object& user) { return read_text(user, "display_name"); }

// The download and the check both get their export here, with the same settings and exporter name.
// This keeps the warnings shown beforehand in line with the file that is fetched for the same
// days.
DatevExport datev_bookings(const RouteContext& context, const FiscalPeriod& period) {
    const json::object& user = session_user(context);
    return TaxStore(context.repository)
        .datev_bookings(period.from, period.to, tax_settings_of_user(user), exported_by(user));
}

ApiResponse get_datev_bookings(const RouteContext& context) {
    const FiscalPeriod period = requested_days(context);
    // Not const, because the file's bytes are moved into the response below. Only `bytes` is moved
    // from, so `replaced` can still be counted afterwards.
    DatevExport exported = datev_bookings(context, period);
    ApiResponse response =
        send_download(std::move(exported.file.bytes), "text/csv; charset=windows-1252",
                      "EXTF_Buchungsstapel_" + format_iso_date(period.from) + "_" +
                          format_iso_date(period.to) + ".csv");
    // The body is the CSV file itself, so the number of replacements travels in a header. The
    // replaced texts are listed by get_datev_check.
    response.headers.emplace_back("X-Kontavia-Replaced-Characters",
                                  std::to_string(exported.file.replaced.size()));
    return response;
}

// What the export of the days holds and what it had to change: shown before the download.
ApiResponse get_datev_check(const RouteContext& context) {
    // The same reading of the days as in the download, so a span refused there is refused here
    // too.
    const FiscalPeriod period = requested_days(context);
    const DatevExport exported = datev_bookings(context, period);
    json::array warnings;
    for (const std::string& warning : exported.warnings) warnings.push_back(json::value(warning));
    json::array replaced;
    for (const std::string& text : exported.file.replaced) replaced.push_back(json::value(text));
    return send_json(json::object{{"period_start", format_iso_date(period.from)},
                                  {"period_end", format_iso_date(period.to)},
                                  {"line_count", exported.line_count},
                                  {"amount_cents", exported.amount_cents},
                                  {"warnings", std::move(warnings)},
                                  {"replaced_characters", std::move(replaced)}});
}

// The partner export takes no days: it depends only on the user's tax settings and name, and its
// file name is fixed for that reason.
ApiResponse get_datev_partners(const RouteContext& context) {
    const json::object& user = session_user(context);
    DatevExport exported = TaxStore(context.repository)
                               .datev_partners(tax_settings_of_user(user), exported_by(user));
    ApiResponse response = send_download(std::move(exported.file.bytes),
                                         "text/csv; charset=windows-1252",
                                         "EXTF_Debitoren_Kreditoren.csv");
    // The same header as on the bookings file, so a client can treat both downloads alike.
    response.headers.emplace_back("X-Kontavia-Replaced-Characters",
                                  std::to_string(exported.file.replaced.size()));
    return response;
}

ApiResponse get_audit_export(const RouteContext& context) {
    // The reverse of requested_days: only the year is passed, and the two day arguments stay
    // empty.
    const auto period = read_fiscal_period(context.request.query_value("year").value_or(""), "", "");
    // A period may exist without a year, so both are tested. The order matters, since
    // `period->year` may only be read once the period is known to be there, and the year is
    // dereferenced below.
    if (!period || !period->year) throw AccountingError("Bitte ein gültiges Geschäftsjahr angeben.");
    const json::object& user = session_user(context);
    const int year = *period->year;
    const AuditSupplier supplier{read_text(user, "company_name"), read_text(user, "city"), year};
    return send_download(TaxStore(context.repository).audit_export(year, supplier),
                         "application/zip", "Datenueberlassung-" + std::to_string(year) + ".zip");
}

}  // namespace

void register_tax_routes(RouteTable& table) {
    // Every route in this table needs a logged-in user, which session_user relies on, and none
    // takes a request body.
    constexpr auto USER = Access::USER;
    constexpr auto NONE = BodyLimit::NONE;
    // method, path pattern, access, body, query defaults, features, handler
    table.add({"GET", "/api/vat-return",            USER, NONE, {}, {}, get_vat_return});
    table.add({"GET", "/api/vat-return.pdf",        USER, NONE, {}, {}, get_vat_return_pdf});
    table.add({"GET", "/api/datev/bookings.csv",    USER, NONE, {}, {}, get_datev_bookings});
    table.add({"GET", "/api/datev/check",           USER, NONE, {}, {}, get_datev_check});
    table.add({"GET", "/api/datev/partners.csv",    USER, NONE, {}, {}, get_datev_partners});
    // The only route here with a query default, for the year; the days of the DATEV routes have
    // none and must be sent by the client.
    table.add({"GET", "/api/audit-export.zip", USER, NONE, {YEAR_DEFAULTS_TO_CURRENT}, {},
               get_audit_export});
}

}  // namespace kontavia
