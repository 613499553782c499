/*
 * Turns a JSON payload into an AcquisitionInput and applies the checks that need nothing beyond
 * the values themselves. Registration and preview share one reader for date, costs, flags and
 * method; registration reads a description before it and adds the write-off rules, account and
 * invoice after it. The first failed check throws, so the order of the reads decides which message
 * the user sees. The remaining functions work on values already read: the sum, the write-off limit
 * and the yearly rate.
 */
#include "kontavia/assets/acquisition_rules.h"

#include <limits>

#include "kontavia/assets/depreciation.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/money.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {

constexpr const char* COSTS_NOT_POSITIVE =
    "Die Anschaffungskosten müssen als Betrag größer als 0 angegeben werden.";
constexpr const char* ANCILLARY_LABEL = "Die Anschaffungsnebenkosten";
constexpr const char* DEFAULT_METHOD = "linear";

enum class ZeroCents { refused, allowed };

// A missing key yields a shared static null, so it reads the same as an explicit null. Otherwise
// the reference points into the payload and lives only as long as it.
const boost::json::value& member(const boost::json::object& payload, std::string_view key) {
    static const boost::json::value null_value;
    const boost::json::value* value = payload.if_contains(key);
    return value ? *value : null_value;
}

// The acquisition costs by the money rule. With ZeroCents::allowed a positive amount that rounds
// to 0 cents ("0,004") gives 0 instead of failing.
std::int64_t read_acquisition_costs(const boost::json::value& value, ZeroCents zero_cents) {
    try {
        return money_to_cents(value);
    } catch (const AccountingError&) {
        // For "0,004" the parsed amount is finite and positive and scales to 0 cents, so a preview
        // gets 0. Zero, negative or unreadable input falls through to the throw. The digit limit
        // is tested before scaling, so longer numbers are never scaled.
        if (zero_cents == ZeroCents::allowed) {
            const std::optional<Decimal> amount = parse_decimal_with_comma(value_to_text(value));
            if (amount && amount->is_finite() && amount->sign() > 0 &&
                amount->significant_digits() <= MAX_SIGNIFICANT_DIGITS &&
                amount->to_scaled_integer(CENT_PLACES) == 0) {
                return 0;
            }
        }
        throw AccountingError(COSTS_NOT_POSITIVE);
    }
}

AcquisitionInput read_common(const boost::json::object& payload, std::string description,
                             ZeroCents zero_cents) {
    // Value initialisation leaves the account and invoice texts empty, which is how a preview
    // returns them.
    AcquisitionInput input{};
    input.description = std::move(description);
    input.acquisition_date =
        required_text(payload, "acquisition_date", "Anschaffungsdatum", ISO_DATE_MAX_LENGTH);
    const std::optional<CalendarDate> date = parse_iso_date(input.acquisition_date);
    if (!date) throw AccountingError("Das Anschaffungsdatum ist ungültig.");
    input.date = *date;
    input.acquisition_costs_cents =
        read_acquisition_costs(member(payload, "acquisition_costs"), zero_cents);
    input.ancillary_costs_cents =
        optional_money_to_cents(payload, "ancillary_costs", ANCILLARY_LABEL);
    // Called only for its exception: once it passes, the unchecked addition in
    // decisive_value_cents() cannot overflow for these two amounts.
    checked_decisive_value(input.acquisition_costs_cents, input.ancillary_costs_cents);
    input.depreciation_enabled = boolean_flag(payload, "depreciation_enabled");
    input.gwg_immediate = boolean_flag(payload, "gwg_immediate");
    input.gwg_eligibility_confirmed = boolean_flag(payload, "gwg_eligibility_confirmed");
    input.depreciation_method = trim_unicode(read_text(payload, "depreciation_method"));
    // A blank method means straight-line; any other text must match one of the two method names
    // exactly after trimming.
    if (input.depreciation_method.empty()) input.depreciation_method = DEFAULT_METHOD;
    if (input.depreciation_method != depreciation_method_text(DepreciationMethod::linear) &&
        input.depreciation_method != depreciation_method_text(DepreciationMethod::degressive)) {
        throw AccountingError("Bitte eine gültige Abschreibungsmethode auswählen.");
    }
    input.afa_asset_key = trim_unicode(read_text(payload, "afa_asset_key"));
    return input;
}

}  // namespace

AcquisitionInput read_acquisition_registration(const boost::json::object& payload) {
    std::string description =
        required_text(payload, "description", "Bezeichnung", ACQUISITION_DESCRIPTION_MAX_LENGTH);
    AcquisitionInput input = read_common(payload, std::move(description), ZeroCents::refused);
    if (input.gwg_immediate && !input.depreciation_enabled) {
        throw AccountingError("Die GWG-Sofortabschreibung erfordert eine aktivierte Abschreibung.");
    }
    if (input.gwg_immediate &&
        input.depreciation_method == depreciation_method_text(DepreciationMethod::degressive)) {
        throw AccountingError("GWG werden im Anschaffungsjahr zu 100 % abgeschrieben.");
    }
    input.asset_account_code = optional_text(payload, "asset_account_code", "Das Anlagekonto",
                                             ASSET_ACCOUNT_CODE_MAX_LENGTH);
    // An account the user named is kept even for an immediate write-off; only an empty one gets
    // the default.
    if (input.asset_account_code.empty()) {
        const bool immediate = input.depreciation_enabled && input.gwg_immediate;
        input.asset_account_code = immediate ? GWG_ASSET_ACCOUNT : DEFAULT_ASSET_ACCOUNT;
    }
    input.invoice_id =
        optional_text(payload, "invoice_id", "Die Eingangsrechnung", INVOICE_ID_MAX_LENGTH);
    return input;
}

AcquisitionInput read_acquisition_preview(const boost::json::object& payload) {
    return read_common(payload, "", ZeroCents::allowed);
}

std::int64_t checked_decisive_value(std::int64_t acquisition_costs_cents,
                                    std::int64_t ancillary_costs_cents) {
    // Subtracting first keeps the test itself from overflowing, which relies on costs not being
    // negative. With costs of max - 100, ancillary costs of 100 pass and 101 throw.
    if (ancillary_costs_cents >
        std::numeric_limits<std::int64_t>::max() - acquisition_costs_cents) {
        throw AccountingError(
            "Die Summe aus Anschaffungskosten und Anschaffungsnebenkosten ist zu groß.");
    }
    return acquisition_costs_cents + ancillary_costs_cents;
}

// Neither reader calls this, so the caller must. Exactly 800,00 € passes; one cent more fails.
void check_gwg_limit(std::int64_t decisive_value_cents) {
    if (decisive_value_cents > GWG_LIMIT_CENTS) {
        throw AccountingError(
            "Der maßgebliche GWG-Betrag darf nach § 6 Abs. 2 EStG 800,00 € nicht übersteigen.");
    }
}

int afa_rate_for(const std::string& method, const AfaEntryFacts& entry,
                 const CalendarDate& acquisition_date) {
    // Every method text other than the declining-balance one gets the straight-line rate, whatever
    // the asset's movability or date, so the method should have passed the reader's check first.
    if (method != depreciation_method_text(DepreciationMethod::degressive)) {
        return linear_rate_basis_points(entry.useful_life_years);
    }
    if (!entry.movable) {
        throw AccountingError(
            "Die degressive AfA ist hier nur für bewegliche Wirtschaftsgüter vorgesehen.");
    }
    if (!in_degressive_window(acquisition_date)) {
        throw AccountingError(
            "Die degressive AfA nach § 7 Abs. 2 EStG ist für Anschaffungen vom 01.07.2025 bis "
            "31.12.2027 vorgesehen.");
    }
    return degressive_rate_basis_points(entry.useful_life_years);
}

}  // namespace kontavia
