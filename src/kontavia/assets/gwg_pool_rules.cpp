/*
 * Checks a submitted pool from the outside in and stops at the first failure, so a submission is
 * returned complete or not at all. read_gwg_pool_submission tests the list and the confirmation,
 * then hands the items in order to read_item. An optional fiscal year travels along by reference:
 * the first item sets it and later ones are compared with it. Amounts become cents while being
 * read, and their sum is the total from which a forecast can be built.
 */
#include "kontavia/assets/gwg_pool_rules.h"

#include "kontavia/assets/acquisition_rules.h"
#include "kontavia/assets/depreciation.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/money.h"
#include "kontavia/core/request_values.h"

namespace kontavia {

namespace {

constexpr std::size_t ITEM_DESCRIPTION_MAX_LENGTH = 200;

std::string position_text(std::string_view before, std::size_t index, std::string_view after) {
    return std::string(before) + std::to_string(index) + std::string(after);
}

// A missing member is passed on as JSON null. An AccountingError from the conversion is replaced
// by one message that names the position, so its own text is lost; other exceptions pass through.
std::int64_t read_item_costs(const boost::json::object& item, std::size_t index) {
    const boost::json::value* value = item.if_contains("acquisition_costs");
    try {
        return money_to_cents(value ? *value : boost::json::value(nullptr));
    } catch (const AccountingError&) {
        throw AccountingError(position_text("Die Anschaffungskosten der Position ", index,
                                            " müssen größer als 0 sein."));
    }
}

// Checks one item (position `index`); the first item fixes `fiscal_year`.
GwgPoolItemInput read_item(const boost::json::value& value, std::size_t index,
                           std::optional<int>& fiscal_year) {
    if (!value.is_object()) {
        throw AccountingError(
            position_text("Position ", index, " des Sammelpostens ist ungültig."));
    }
    const boost::json::object& item = value.get_object();
    GwgPoolItemInput input{};
    input.description =
        required_text(item, "description", position_text("Bezeichnung der Position ", index, ""),
                      ITEM_DESCRIPTION_MAX_LENGTH);
    input.acquisition_date = required_text(
        item, "acquisition_date", position_text("Anschaffungsdatum der Position ", index, ""),
        ISO_DATE_MAX_LENGTH);
    // The parsed date serves only the year checks; the item keeps the text it was given.
    const std::optional<CalendarDate> date = parse_iso_date(input.acquisition_date);
    if (!date) {
        throw AccountingError(
            position_text("Das Anschaffungsdatum der Position ", index, " ist ungültig."));
    }
    // The first item is compared with the year it has just set and so passes. Item order decides
    // which year counts: with 2024, 2025, 2025 the second item fails.
    if (!fiscal_year) fiscal_year = date->year;
    if (date->year != *fiscal_year) {
        throw AccountingError(
            "Alle Positionen eines Sammelpostens müssen aus demselben Wirtschaftsjahr stammen.");
    }
    // The pool table keeps fiscal years from 2000 on; refuse earlier items before any insert.
    if (*fiscal_year < GWG_POOL_FIRST_YEAR) {
        throw AccountingError(position_text("Das Anschaffungsdatum der Position ", index,
                                            " darf nicht vor dem 01.01.2000 liegen."));
    }
    input.acquisition_costs_cents = read_item_costs(item, index);
    input.ancillary_costs_cents = optional_money_to_cents(
        item, "ancillary_costs",
        position_text("Die Anschaffungsnebenkosten der Position ", index, ""));
    // The limits below apply to the decisive value formed from both amounts, not to the
    // acquisition costs alone.
    input.total_costs_cents =
        checked_decisive_value(input.acquisition_costs_cents, input.ancillary_costs_cents);
    // 25000 cents are refused and 25001 accepted; at the upper end 80000 pass and 80001 do not.
    if (input.total_costs_cents <= GWG_POOL_MIN_EXCLUSIVE_CENTS) {
        throw AccountingError(
            position_text("Position ", index,
                          " muss einen maßgeblichen Einzelwert von mehr als 250,00 € haben."));
    }
    if (input.total_costs_cents > GWG_POOL_MAX_CENTS) {
        throw AccountingError(
            position_text("Position ", index,
                          " darf den maßgeblichen Einzelwert von 800,00 € nicht übersteigen."));
    }
    return input;
}

}  // namespace

GwgPoolSubmission read_gwg_pool_submission(const boost::json::object& payload) {
    const boost::json::value* items = payload.if_contains("items");
    if (items == nullptr || !items->is_array() || items->get_array().empty()) {
        throw AccountingError("Bitte mindestens ein Wirtschaftsgut zum Sammelposten hinzufügen.");
    }
    const boost::json::array& list = items->get_array();
    // Checked before any item is read. With at most 100 items of at most 80000 cents each, the sum
    // stays within 8000000 cents and cannot overflow.
    if (list.size() > GWG_POOL_MAX_ITEMS_PER_REQUEST) {
        throw AccountingError(
            "Ein Sammelposten kann in einem Schritt höchstens 100 Positionen aufnehmen.");
    }
    // Comes before the items, so a missing confirmation is reported even when an item is faulty
    // too.
    if (!boolean_flag(payload, "eligibility_confirmed")) {
        throw AccountingError(
            "Bitte bestätigen, dass alle Wirtschaftsgüter abnutzbar, beweglich und selbständig "
            "nutzbar sind.");
    }
    GwgPoolSubmission submission{0, {}, 0};
    std::optional<int> fiscal_year;
    for (std::size_t i = 0; i < list.size(); ++i) {
        GwgPoolItemInput item = read_item(list[i], i + 1, fiscal_year);
        submission.total_cents += item.total_costs_cents;
        submission.items.push_back(std::move(item));
    }
    // Holds a value by now: the list is not empty, and read_item either sets the year or throws.
    submission.fiscal_year = *fiscal_year;
    return submission;
}

// The fiscal year is not part of a member record; it is held once, on the submission.
boost::json::object gwg_pool_item_record(const GwgPoolItemInput& item) {
    return boost::json::object{{"description", item.description},
                               {"acquisition_date", item.acquisition_date},
                               {"acquisition_costs_cents", item.acquisition_costs_cents},
                               {"ancillary_costs_cents", item.ancillary_costs_cents},
                               {"total_costs_cents", item.total_costs_cents}};
}

boost::json::value gwg_pool_forecast_json(std::int64_t total_cents, int fiscal_year) {
    // build_gwg_pool_preview throws for a total of 0 or less, so an empty pool has to be answered
    // with null before the call.
    if (total_cents <= 0) return nullptr;
    return depreciation_preview_to_json(build_gwg_pool_preview(total_cents, fiscal_year));
}

}  // namespace kontavia
