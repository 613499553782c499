// The values of an offer as read and checked from a request payload: dates, customer and project,
// texts, positions with quantities in thousandths, and the totals with value-added tax. Used by
// the offer preview and the offer creation, which then number, render and store the offer.
//
//   OfferValues values = read_offer_values(payload, lookup);  // throws AccountingError
//   check_offer_storable(values);                          // before creating, not for previews
//   quantity_text(1500);                                  // "1.5"
//
// The customer and project checks ask an OfferPartyLookup, which the storage layer implements on
// its open connection, so the checks keep their order without this unit touching the database.
// Pure functions; thread-safe.
#pragma once

#include <array>
#include <boost/json.hpp>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia {

inline constexpr std::size_t MAX_OFFER_ITEMS = 100;
// Quantities are held in thousandths of a unit.
inline constexpr int QUANTITY_PLACES = 3;
inline constexpr std::int64_t QUANTITY_SCALE = 1000;
inline constexpr std::int64_t MAX_QUANTITY_MILLIS = 1000000 * QUANTITY_SCALE;
// The net total up to which the tax and the gross amount are sure to fit 64 bits.
inline constexpr std::int64_t MAX_OFFER_NET_CENTS = std::numeric_limits<std::int64_t>::max() / 100;
// The units in the order in which they are listed.
inline constexpr std::array<std::string_view, 4> OFFER_UNITS = {"Stck", "m²", "m", "lfm."};
inline constexpr std::string_view DEFAULT_OFFER_UNIT = "Stck";
inline constexpr std::string_view DEFAULT_OFFER_TEXT =
    "Sehr geehrte Damen und Herren,\n\nvielen Dank für Ihre Anfrage. Gerne unterbreiten wir Ihnen "
    "das gewünschte freibleibende Angebot:";

struct OfferItem {
    int position_number = 0;
    std::string description;
    std::string details;
    std::int64_t quantity_millis = 0;
    std::string unit;
    std::int64_t unit_price_cents = 0;
    std::int64_t line_total_cents = 0;
};

// The customer of an offer as the document prints it.
struct OfferCustomer {
    std::string id;
    std::string name;
    std::string address;
    std::string partner_number;
};

struct OfferProject {
    std::string id;
    std::string project_number;
    std::string name;
};

// Answers the two master-data questions of the offer checks.
class OfferPartyLookup {
  public:
    virtual ~OfferPartyLookup() = default;
    // The partner with this id when it is a customer.
    virtual std::optional<OfferCustomer> customer(const std::string& customer_id) const = 0;
    // The project with this id when it belongs to the customer.
    virtual std::optional<OfferProject> project_of_customer(
        const std::string& project_id, const std::string& customer_id) const = 0;
};

struct OfferValues {
    std::string offer_date;
    std::string valid_until;
    OfferCustomer customer;
    std::optional<OfferProject> project;
    std::string subject;
    std::string offer_text;   // the default text when none was entered
    std::string description;  // the position descriptions joined by line feeds
    std::vector<OfferItem> items;
    std::int64_t net_cents = 0;
    int tax_rate = 0;
    std::int64_t tax_cents = 0;
    std::int64_t gross_cents = 0;
    bool small_business = false;
    std::string created_by_user_id;  // trimmed; empty when not recorded
};

// Reads and checks the whole payload, first failure wins (AccountingError with its message).
OfferValues read_offer_values(const boost::json::object& payload, const OfferPartyLookup& lookup);

// The positions of the payload: `items`, or the single-amount form from `description` and
// `net_amount` when `items` is absent or null.
std::vector<OfferItem> offer_items_from_payload(const boost::json::object& payload);

// A quantity in thousandths: a decimal number ("," or "." as decimal point) greater than 0 with
// at most three decimals and at most 1000000.
std::int64_t quantity_to_millis(const boost::json::value& value, int position_number);

// Thousandths as a decimal text with "." and no trailing zeros: 1500 -> "1.5", 1000 -> "1".
std::string quantity_text(std::int64_t quantity_millis);

// Refuses an offer that could be previewed but not stored: a position whose line total rounds to
// 0 cents.
void check_offer_storable(const OfferValues& values);

}  // namespace kontavia
