/*
 * Checks an offer request and works out its amounts in whole cents. check_offer_request goes
 * through dates, customer, project, texts and positions and throws at the first failure, so the
 * order decides which message appears. Thousandths of a unit times cents give the line totals,
 * whose sum is the net amount; tax and gross follow from it. A line that rounds to zero passes
 * this check and is refused by check_offer_storable, which check_offer_request does not call.
 */
#include "kontavia/documents/offer_values.h"

#include <algorithm>

#include "kontavia/booking/tax.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/money.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"

namespace kontavia {
namespace {

constexpr std::size_t MAX_DATE_LENGTH = 10;
constexpr std::size_t MAX_CUSTOMER_ID_LENGTH = 100;
constexpr std::size_t MAX_SUBJECT_LENGTH = 200;
constexpr std::size_t MAX_OFFER_TEXT_LENGTH = 3000;
constexpr std::size_t MAX_ITEM_DESCRIPTION_LENGTH = 1000;
constexpr std::size_t MAX_ITEM_DETAILS_LENGTH = 4000;

constexpr std::string_view AMOUNTS_TOO_LARGE =
    "Die Beträge des Angebots sind zu groß, um gespeichert zu werden.";

std::string in_position(std::string_view before, int position_number, std::string_view after) {
    return std::string(before) + " in Position " + std::to_string(position_number) +
           std::string(after);
}

// Replaces the message of money_text_to_cents by one that names the position; other exception
// types pass through.
std::int64_t unit_price_cents(const std::string& unit_price, int position_number) {
    try {
        return money_text_to_cents(unit_price);
    } catch (const AccountingError&) {
        throw AccountingError(
            in_position("Der Netto-Einzelpreis", position_number, " ist ungültig."));
    }
}

std::string checked_unit(const std::string& text, int position_number) {
    std::string unit = trim_unicode(text);
    // The comparison is exact after trimming: "stck" in lower case is refused.
    if (std::find(OFFER_UNITS.begin(), OFFER_UNITS.end(), unit) == OFFER_UNITS.end()) {
        throw AccountingError(
            in_position("Die Einheit", position_number, " muss Stck, m², m oder lfm. sein."));
    }
    return unit;
}

OfferItem checked_item(const OfferItemRequest& item, int position_number) {
    if (!item.is_object) {
        throw AccountingError("Position " + std::to_string(position_number) + " ist ungültig.");
    }
    OfferItem result;
    result.position_number = position_number;
    // The position becomes part of the label, so an empty text in the second position reads
    // "Beschreibung in Position 2 ist erforderlich."
    result.description =
        required_text(item.description, in_position("Beschreibung", position_number, ""),
                      MAX_ITEM_DESCRIPTION_LENGTH);
    result.details = optional_text(
        item.details, in_position("Ausführliche Leistungsbeschreibung", position_number, ""),
        MAX_ITEM_DETAILS_LENGTH);
    result.quantity_millis = quantity_to_millis(item.quantity, position_number);
    result.unit = checked_unit(item.unit, position_number);
    result.unit_price_cents = unit_price_cents(item.unit_price, position_number);
    // Quantity and price are positive, so the half cent rounds up.
    const auto total =
        rounded_product_quotient(result.quantity_millis, result.unit_price_cents, QUANTITY_SCALE);
    // An empty total is reported as too large. Otherwise the division by the quantity scale leaves
    // cents: 2.5 units at 19.99 are 2500 * 1999 / 1000 = 4997.5, kept as 4998.
    if (!total) throw AccountingError(std::string(AMOUNTS_TOO_LARGE));
    result.line_total_cents = *total;
    return result;
}

// The positions in their order; the single-amount form arrives as its one position.
std::vector<OfferItem> checked_items(const OfferRequest& request) {
    if (request.items_form == OfferItemsForm::NOT_A_LIST || request.items.empty()) {
        throw AccountingError("Bitte mindestens eine Leistungsposition anlegen.");
    }
    // The count is tested before the positions, so an oversized list fails with this message even
    // when its elements are invalid too.
    if (request.items.size() > MAX_OFFER_ITEMS) {
        throw AccountingError("Ein Angebot darf höchstens 100 Positionen enthalten.");
    }
    std::vector<OfferItem> result;
    result.reserve(request.items.size());
    for (std::size_t index = 0; index < request.items.size(); ++index) {
        result.push_back(checked_item(request.items[index], static_cast<int>(index) + 1));
    }
    return result;
}

std::string joined_descriptions(const std::vector<OfferItem>& items) {
    std::string joined;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index > 0) joined.push_back('\n');
        joined += items[index].description;
    }
    return joined;
}

std::int64_t net_total(const std::vector<OfferItem>& items) {
    std::int64_t net = 0;
    for (const OfferItem& item : items) {
        // Comparing with the room left avoids an overflow in the sum. net stays at or below
        // MAX_OFFER_NET_CENTS, so the difference is not negative: with 500 cents left, a line of
        // 501 throws.
        if (item.line_total_cents > MAX_OFFER_NET_CENTS - net) {
            throw AccountingError(std::string(AMOUNTS_TOO_LARGE));
        }
        net += item.line_total_cents;
    }
    return net;
}

int offer_tax_rate(const OfferRequest& request) {
    // Decided before the rate is looked at, so a small business gets 0 even when the request
    // carries an unusable rate text. A rate that is present but empty goes to tax_rate_from_text,
    // not to the default.
    if (request.small_business) return 0;
    return request.tax_rate ? tax_rate_from_text(*request.tax_rate) : DEFAULT_TAX_RATE;
}

}  // namespace

std::int64_t quantity_to_millis(std::string_view text, int position_number) {
    const auto quantity = parse_decimal_with_comma(text);
    if (!quantity) {
        throw AccountingError(in_position("Die Menge", position_number, " ist ungültig."));
    }
    if (!quantity->is_finite() || quantity->sign() <= 0) {
        throw AccountingError(
            in_position("Die Menge", position_number, " muss größer als 0 sein."));
    }
    // Extra places are refused, not rounded: 1.2345 fails here, while 2,5 goes on and becomes
    // 2500.
    if (quantity->decimal_places() > QUANTITY_PLACES) {
        throw AccountingError(in_position("Die Menge", position_number,
                                          " darf höchstens drei Nachkommastellen haben."));
    }
    const auto millis = quantity->to_scaled_integer(QUANTITY_PLACES);
    if (!millis || *millis > MAX_QUANTITY_MILLIS) {
        throw AccountingError(in_position("Die Menge", position_number, " ist zu groß."));
    }
    return *millis;
}

// Expects a non-negative quantity, since a minus sign in the remainder would upset the padding.
// Padding to three digits keeps inner zeros and the loop drops trailing ones: 1005 gives "1" and
// "005", so "1.005"; 2500 gives "2.5" and 3000 gives "3".
std::string quantity_text(std::int64_t quantity_millis) {
    std::string text = std::to_string(quantity_millis / QUANTITY_SCALE);
    std::string fraction = std::to_string(quantity_millis % QUANTITY_SCALE);
    fraction.insert(0, static_cast<std::size_t>(QUANTITY_PLACES) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

OfferValues check_offer_request(const OfferRequest& request, const OfferPartyLookup& lookup) {
    OfferValues values;
    values.offer_date = required_text(request.offer_date, "Angebotsdatum", MAX_DATE_LENGTH);
    values.valid_until = required_text(request.valid_until, "Gültigkeitsdatum", MAX_DATE_LENGTH);
    // Both texts must parse before the comparison below, which relies on their form.
    if (!parse_iso_date(values.offer_date) || !parse_iso_date(values.valid_until)) {
        throw AccountingError("Angebots- und Gültigkeitsdatum müssen gültig sein.");
    }
    // ISO dates of equal length compare as texts in calendar order.
    if (values.valid_until < values.offer_date) {
        throw AccountingError("Das Angebot kann nicht vor dem Angebotsdatum ablaufen.");
    }

    const std::string customer_id =
        required_text(request.customer_id, "Kunde", MAX_CUSTOMER_ID_LENGTH);
    auto customer = lookup.customer(customer_id);
    if (!customer) throw AccountingError("Bitte einen Kunden aus den Stammdaten auswählen.");
    values.customer = std::move(*customer);

    const std::string project_id = trim_unicode(request.project_id);
    if (!project_id.empty()) {
        // Searches under the id of the customer record found above, so the customer step has to
        // come first.
        values.project = lookup.project_of_customer(project_id, values.customer.id);
        if (!values.project) throw AccountingError("Das gewählte Projekt gehört nicht zum Kunden.");
    }

    values.subject = required_text(request.subject, "Betreff", MAX_SUBJECT_LENGTH);
    values.offer_text = optional_text(request.offer_text, "Angebotstext", MAX_OFFER_TEXT_LENGTH);
    // Tested after trimming, so a text of blanks also gets the default.
    if (values.offer_text.empty()) values.offer_text = DEFAULT_OFFER_TEXT;

    values.items = checked_items(request);
    values.description = joined_descriptions(values.items);
    values.net_cents = net_total(values.items);
    values.small_business = request.small_business;
    values.tax_rate = offer_tax_rate(request);
    // The tax is computed once on the net sum, not line by line, so the sum and the rate must be
    // settled first.
    values.tax_cents = calculate_tax_cents(values.net_cents, values.tax_rate);
    values.gross_cents = values.net_cents + values.tax_cents;
    values.created_by_user_id = request.created_by_user_id;
    return values;
}

// A small quantity times a small price can round to nothing: 0.001 units at 1.00 EUR are 1 * 100 /
// 1000 = 0.1 cents, so 0. Throws on the first such line and changes nothing.
void check_offer_storable(const OfferValues& values) {
    for (const OfferItem& item : values.items) {
        if (item.line_total_cents <= 0) {
            throw AccountingError(
                "Der Gesamtpreis von Position " + std::to_string(item.position_number) +
                " ergibt gerundet 0,00 EUR. Bitte Menge oder Einzelpreis erhöhen.");
        }
    }
}

}  // namespace kontavia
