// OffersStore: priced proposals to customers with up to 100 positions, stored with their PDF;
// never changed or deleted. Creation holds the write lock from the number scan through rendering
// to the insert, so two offers never share a number; previews reserve nothing. A cheap view over
// the database owner; as safe for concurrent use as the owner.
//
//   OffersStore offers(repository);
//   boost::json::object offer = offers.create_offer(request);   // request read by the route
#pragma once

#include <boost/json.hpp>
#include <string>
#include <string_view>

#include "kontavia/documents/offer_request.h"
#include "kontavia/storage/records.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

class OffersStore {
  public:
    explicit OffersStore(AccountingRepository& database) : database_(database) {}

    // A rendered but unstored offer and the number it would get now.
    struct OfferPreview {
        StoredPdf pdf;
        std::string offer_number;
    };

    // The number the next offer of `offer_date` would get (today when empty); reserves nothing.
    std::string next_offer_number(std::string_view offer_date) const;
    // Checks and totals the request (check_offer_request, customer and project looked up on this
    // operation's connection) and renders its PDF with the proposed number; stores nothing.
    OfferPreview preview_offer(const OfferRequest& request);
    // Checks, numbers, renders and stores the offer and its positions in one write transaction;
    // answers with the offer record.
    boost::json::object create_offer(const OfferRequest& request);
    // All offers, newest offer date first, then offer number descending; without positions.
    boost::json::array list_offers();
    // InvoiceNotFoundError "Das Angebot wurde nicht gefunden." for an unknown id.
    StoredPdf get_offer_pdf(const std::string& offer_id);

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
