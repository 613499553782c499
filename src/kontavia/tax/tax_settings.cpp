/*
 * Builds TaxSettings from JSON along two paths that treat bad data differently. A profile update
 * goes through read_tax_settings, which lays the members present over a copy of the current
 * settings and throws AccountingError at the first bad one. A stored record goes through
 * tax_settings_of_user, whose helpers turn a missing or mistyped member into a fallback, and ends
 * in stored_tax_settings, where the period and basis names become enum values. The functions share
 * no state.
 */
#include "kontavia/tax/tax_settings.h"

#include <charconv>
#include <string>

#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {

namespace json = boost::json;

constexpr const char* PERIOD_INVALID =
    "Der Voranmeldungszeitraum muss „monthly“ oder „quarterly“ sein.";
constexpr const char* BASIS_INVALID =
    "Die Versteuerungsart muss „accrual“ (Soll) oder „cash“ (Ist) sein.";
constexpr const char* CONSULTANT_INVALID =
    "Die DATEV-Beraternummer muss eine ganze Zahl von 1001 bis 9999999 sein.";
constexpr const char* CLIENT_INVALID =
    "Die DATEV-Mandantennummer muss eine ganze Zahl von 1 bis 99999 sein.";

// The caller passes the message so that a value of the wrong type is reported in the same words as
// an unknown name. Surrounding blanks are tolerated, but the parsers behind it compare exactly.
std::string member_text(const json::value& value, const char* message) {
    if (!value.is_string()) throw AccountingError(message);
    return trim_unicode(value.get_string());
}

// A whole number within [min, max] as a JSON number or digits text; nullopt for null or "".
std::optional<std::int64_t> read_number(const json::value& value, std::int64_t min,
                                        std::int64_t max, const char* message) {
    if (value.is_null()) return std::nullopt;
    std::int64_t number = 0;
    if (value.is_int64()) {
        number = value.get_int64();
    } else if (value.is_uint64()) {
        // Boost.JSON's parser picks uint64 only for integers too large for int64, and those lie
        // above the maximum of both DATEV numbers.
        throw AccountingError(message);
    } else if (value.is_string()) {
        const std::string text = trim_unicode(value.get_string());
        if (text.empty()) return std::nullopt;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // from_chars stops at the first character that isn't part of the number, so the end must
        // be compared: "1001a" would otherwise pass as 1001. A value too large for int64 comes
        // back in `error`.
        if (error != std::errc() || end != text.data() + text.size()) {
            throw AccountingError(message);
        }
    } else {
        throw AccountingError(message);
    }
    if (number < min || number > max) throw AccountingError(message);
    return number;
}

// Takes an integer as well as a bool, so a stored 0 or 1 works; other types count as false instead
// of throwing.
bool stored_flag(const json::object& user, std::string_view key) {
    const auto* value = user.if_contains(key);
    if (value == nullptr) return false;
    if (value->is_bool()) return value->get_bool();
    if (value->is_int64()) return value->get_int64() != 0;
    return false;
}

// The DATEV ranges aren't checked here, and digits stored as text, which an update would accept,
// give nullopt.
std::optional<std::int64_t> stored_number(const json::object& user, std::string_view key) {
    const auto* value = user.if_contains(key);
    if (value == nullptr || !value->is_int64()) return std::nullopt;
    return value->get_int64();
}

std::string stored_text(const json::object& user, std::string_view key) {
    const auto* value = user.if_contains(key);
    if (value == nullptr || !value->is_string()) return "";
    return std::string(value->get_string());
}

}  // namespace

TaxSettings read_tax_settings(const json::object& request, const TaxSettings& current) {
    // Working on a copy keeps `current` whole when a later member throws after earlier ones were
    // taken over.
    TaxSettings settings = current;
    if (const auto* value = request.if_contains("vat_return_period")) {
        const auto interval = parse_vat_return_interval(member_text(*value, PERIOD_INVALID));
        if (!interval) throw AccountingError(PERIOD_INVALID);
        settings.vat_return_period = *interval;
    }
    if (request.contains("vat_permanent_extension")) {
        settings.vat_permanent_extension = boolean_flag(request, "vat_permanent_extension");
    }
    if (const auto* value = request.if_contains("vat_basis")) {
        const auto basis = parse_vat_basis(member_text(*value, BASIS_INVALID));
        if (!basis) throw AccountingError(BASIS_INVALID);
        settings.vat_basis = *basis;
    }
    // An absent member keeps the number, while null or blank text yields nullopt and clears it.
    if (const auto* value = request.if_contains("datev_consultant_number")) {
        settings.datev_consultant_number = read_number(*value, MIN_DATEV_CONSULTANT_NUMBER,
                                                       MAX_DATEV_CONSULTANT_NUMBER,
                                                       CONSULTANT_INVALID);
    }
    if (const auto* value = request.if_contains("datev_client_number")) {
        settings.datev_client_number = read_number(*value, MIN_DATEV_CLIENT_NUMBER,
                                                   MAX_DATEV_CLIENT_NUMBER, CLIENT_INVALID);
    }
    return settings;
}

TaxSettings tax_settings_of_user(const json::object& user) {
    // The strings from stored_text are temporaries that live until this full expression ends, long
    // enough for the string_view parameters.
    return stored_tax_settings(stored_text(user, "vat_return_period"),
                               stored_flag(user, "vat_permanent_extension"),
                               stored_text(user, "vat_basis"),
                               stored_number(user, "datev_consultant_number"),
                               stored_number(user, "datev_client_number"));
}

TaxSettings stored_tax_settings(std::string_view vat_return_period, bool vat_permanent_extension,
                                std::string_view vat_basis,
                                std::optional<std::int64_t> datev_consultant_number,
                                std::optional<std::int64_t> datev_client_number) {
    TaxSettings settings;
    settings.vat_return_period =
        parse_vat_return_interval(vat_return_period).value_or(VatReturnInterval::MONTHLY);
    settings.vat_permanent_extension = vat_permanent_extension;
    settings.vat_basis = parse_vat_basis(vat_basis).value_or(VatBasis::ACCRUAL);
    settings.datev_consultant_number = datev_consultant_number;
    settings.datev_client_number = datev_client_number;
    return settings;
}

}  // namespace kontavia
