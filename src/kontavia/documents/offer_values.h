// The values of an offer as checked from its request (documents/offer_request.h): dates, customer
// and project, texts, positions with quantities in thousandths, and the totals with value-added
// tax. Used by the offer preview and the offer creation, which then number, render and store the
// offer.
//
//   OfferValues values = check_offer_request(request, lookup);  // throws AccountingError
//   check_offer_storable(values);                            // before creating, not for previews
//   quantity_text(1500);                                    // "1.5"
//
// The customer and project checks ask an OfferPartyLookup, which the storage layer implements on
// its open connection, so the checks keep their order without this unit touching the database.
// Pure functions; thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/documents/offer_request.h"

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

// Checks the request and computes its values, first failure wins (AccountingError with its
// message), in this order:
//   1. offer_date ("Angebotsdatum"), valid_until ("Gültigkeitsdatum"): required, at most 10;
//   2. both real YYYY-MM-DD dates ("Angebots- und Gültigkeitsdatum müssen gültig sein.");
//   3. valid_until not before offer_date, the same day allowed ("Das Angebot kann nicht vor dem
//      Angebotsdatum ablaufen.");
//   4. customer_id ("Kunde", required, at most 100), then a customer by the lookup ("Bitte einen
//      Kunden aus den Stammdaten auswählen.");
//   5. project_id when not empty after trimming: a project of that customer by the lookup ("Das
//      gewählte Projekt gehört nicht zum Kunden.");
//   6. subject ("Betreff", required, at most 200), offer_text ("Angebotstext", at most 3000; empty
//      becomes DEFAULT_OFFER_TEXT);
//   7. the positions: no list or an empty one ("Bitte mindestens eine Leistungsposition
//      anlegen."), more than MAX_OFFER_ITEMS ("Ein Angebot darf höchstens 100 Positionen
//      enthalten."), then per position n: no object ("Position n ist ungültig."), description
//      ("Beschreibung in Position n", required, at most 1000), details ("Ausführliche
//      Leistungsbeschreibung in Position n", at most 4000), quantity (quantity_to_millis), unit
//      (one of OFFER_UNITS after trimming), unit price ("Der Netto-Einzelpreis in Position n ist
//      ungültig."), line total;
//   8. the net total, then the tax rate (0 for a small business, else the tax-rate rule of
//      booking/tax.h, default DEFAULT_TAX_RATE).
// A line total beyond 64 bits or a net total beyond MAX_OFFER_NET_CENTS fails with "Die Beträge
// des Angebots sind zu groß, um gespeichert zu werden."
OfferValues check_offer_request(const OfferRequest& request, const OfferPartyLookup& lookup);

// A quantity in thousandths from its text form: a decimal number ("," or "." as decimal point)
// greater than 0 with at most three decimals and at most 1000000.
std::int64_t quantity_to_millis(std::string_view text, int position_number);

// Thousandths as a decimal text with "." and no trailing zeros: 1500 -> "1.5", 1000 -> "1".
std::string quantity_text(std::int64_t quantity_millis);

// Refuses an offer that could be previewed but not stored: a position whose line total rounds to
// 0 cents.
void check_offer_storable(const OfferValues& values);

}  // namespace kontavia
