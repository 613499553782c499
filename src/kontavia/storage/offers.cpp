// Offers: number proposal, preview PDF, creation with its positions and stored PDF, the register
// and the download of a stored PDF.
//
// Creation holds the write lock (BEGIN IMMEDIATE) from the number scan through rendering to the
// insert, so two offers never share a number; previews read without it and reserve nothing.
#include "kontavia/core/clock.h"
#include "kontavia/core/crypto.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/uuid.h"
#include "kontavia/documents/offer_values.h"
#include "kontavia/pdf/business_document.h"
#include "kontavia/storage/journal_writer.h"
#include "kontavia/storage/letterhead.h"
#include "kontavia/storage/numbering.h"
#include "kontavia/storage/offers_store.h"
#include "kontavia/storage/row.h"
#include "kontavia/storage/statement_binding.h"

namespace kontavia {
namespace {

namespace json = boost::json;

constexpr std::string_view OFFER_DATE_LABEL = "Angebotsdatum";
constexpr std::string_view OFFER_KIND_WORD = "Angebot";
constexpr std::string_view OFFER_DOCUMENT_KIND = "offer";

// The type filter is part of the check: the id of a partner that is not a customer gives no row
// and so counts as an unknown customer. ConnectionPartyLookup::customer reads the columns by
// position.
constexpr std::string_view SELECT_CUSTOMER = R"sql(
SELECT id, name, address, partner_number FROM partners WHERE id = ? AND partner_type = 'customer'
)sql";
// Asks for both ids, so a project of another customer gives no row, exactly like a project that
// does not exist.
constexpr std::string_view SELECT_CUSTOMER_PROJECT =
    "SELECT id, project_number, name FROM projects WHERE id = ? AND partner_id = ?";

// insert_offer binds the nineteen placeholders by position, so a new column has to be added to the
// list, the placeholders and the binds together. invoice_id is not written here; the list reads it
// to show the linked invoice.
constexpr std::string_view INSERT_OFFER = R"sql(
INSERT INTO offers
    (id, offer_number, offer_date, valid_until, customer_id, project_id, subject, offer_text,
     description, net_cents, tax_rate, tax_cents, gross_cents, small_business, pdf_filename,
     pdf_content, pdf_sha256, created_by_user_id, created_at)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))sql";
constexpr std::string_view INSERT_OFFER_ITEM = R"sql(
INSERT INTO offer_items
    (offer_id, position_number, description, details, quantity_millis, unit, unit_price_cents,
     line_total_cents)
VALUES (?, ?, ?, ?, ?, ?, ?, ?))sql";

// The left joins keep offers without a project, a known user or an invoice in the list, with null
// in those columns. COALESCE turns a missing name part into an empty text and TRIM removes the
// blank left over, so a user with only the first name "Anna" appears as "Anna", and an offer
// without a user gets an empty name, not null.
constexpr std::string_view SELECT_OFFER_LIST = R"sql(
SELECT o.id, o.offer_number, o.offer_date, o.valid_until, o.customer_id,
       p.name AS customer_name, p.partner_number, o.project_id, pr.project_number,
       pr.name AS project_name, o.subject, o.offer_text, o.description, o.net_cents, o.tax_rate,
       o.tax_cents, o.gross_cents, o.small_business,
       (SELECT COUNT(*) FROM offer_items i WHERE i.offer_id = o.id) AS position_count,
       o.pdf_filename, 1 AS pdf_available, o.created_by_user_id,
       TRIM(COALESCE(u.first_name, '') || ' ' || COALESCE(u.last_name, '')) AS created_by_name,
       o.created_at, o.invoice_id, inv.invoice_number
FROM offers o
JOIN partners p ON p.id = o.customer_id
LEFT JOIN projects pr ON pr.id = o.project_id
LEFT JOIN users u ON u.id = o.created_by_user_id
LEFT JOIN invoices inv ON inv.id = o.invoice_id
ORDER BY o.offer_date DESC, o.offer_number DESC)sql";

constexpr std::string_view SELECT_OFFER_PDF =
    "SELECT pdf_filename, pdf_content FROM offers WHERE id = ?";

// The customer and project questions of the offer checks, asked on the operation's connection.
class ConnectionPartyLookup final : public OfferPartyLookup {
  public:
    explicit ConnectionPartyLookup(SQLite::Database& db) : db_(db) {}

    // No row becomes nullopt and is not an error here; what a missing customer means is left to
    // check_offer_request.
    std::optional<OfferCustomer> customer(const std::string& customer_id) const override {
        SQLite::Statement query(db_, std::string(SELECT_CUSTOMER));
        query.bind(1, customer_id);
        if (!query.executeStep()) return std::nullopt;
        return OfferCustomer{query.getColumn(0).getString(), query.getColumn(1).getString(),
                             query.getColumn(2).getString(), query.getColumn(3).getString()};
    }

    // Both parameters are texts, so swapping them would compile and merely find nothing: 1 is the
    // project, 2 the customer.
    std::optional<OfferProject> project_of_customer(const std::string& project_id,
                                                    const std::string& customer_id) const override {
        SQLite::Statement query(db_, std::string(SELECT_CUSTOMER_PROJECT));
        query.bind(1, project_id);
        query.bind(2, customer_id);
        if (!query.executeStep()) return std::nullopt;
        return OfferProject{query.getColumn(0).getString(), query.getColumn(1).getString(),
                            query.getColumn(2).getString()};
    }

  private:
    // Borrowed from the operation, so the lookup must not outlive the connection. Using the same
    // connection lets create_offer ask these questions inside its own write transaction.
    SQLite::Database& db_;
};

// Turns the checked values into the input of the PDF generator. Nothing is computed again: the
// totals come from the values as checked, so the printed amounts equal the ones insert_offer
// stores. The project is not handed over and therefore does not appear in this data.
BusinessDocumentData offer_document(const OfferValues& values, std::string_view offer_number,
                                    const LetterheadData& letterhead) {
    BusinessDocumentData data;
    data.kind = OFFER_DOCUMENT_KIND;
    data.document_number = offer_number;
    data.document_date = values.offer_date;
    data.valid_until = values.valid_until;
    fill_issuer(data, letterhead);
    // A letterhead without a logo gives empty content here, not an error.
    data.logo_content = letterhead.logo_content.value_or("");
    data.logo_mime_type = letterhead.logo_mime_type;
    data.recipient_name = values.customer.name;
    data.recipient_address = values.customer.address;
    data.recipient_number = values.customer.partner_number;
    data.subject = values.subject;
    data.offer_text = values.offer_text;
    data.description = values.description;
    for (const OfferItem& item : values.items) {
        // The initializer goes by member order. Prices stay in cents and only the quantity is
        // turned into text; the last two members are not used for offers and get an empty text and
        // no value.
        data.items.push_back({item.position_number, item.description, item.details,
                              quantity_text(item.quantity_millis), item.unit, item.unit_price_cents,
                              item.line_total_cents, "", std::nullopt});
    }
    data.net_cents = values.net_cents;
    data.tax_cents = values.tax_cents;
    data.gross_cents = values.gross_cents;
    data.tax_rate = values.tax_rate;
    data.small_business = values.small_business;
    return data;
}

// Keeps the key in the record with an explicit null, so a reader of the record need not tell a
// missing key from a missing value.
json::value optional_text_value(const std::optional<std::string>& text) {
    return text ? json::value(*text) : json::value(nullptr);
}

// Gives the quantity twice, as the stored integer for calculations and as the text that
// offer_document also prints, both from the same number.
json::array items_record(const std::vector<OfferItem>& items) {
    json::array list;
    for (const OfferItem& item : items) {
        list.push_back(json::object{{"position_number", item.position_number},
                                    {"description", item.description},
                                    {"details", item.details},
                                    {"quantity_millis", item.quantity_millis},
                                    {"quantity", quantity_text(item.quantity_millis)},
                                    {"unit", item.unit},
                                    {"unit_price_cents", item.unit_price_cents},
                                    {"line_total_cents", item.line_total_cents}});
    }
    return list;
}

// Builds the answer of create_offer from the values just stored, without reading the database
// again. Unlike a row of list_offers it carries the positions, but not the partner number, the
// creator's name or an invoice.
json::object offer_record(const std::string& id, const std::string& offer_number,
                          const StoredPdf& pdf, const std::string& created_at,
                          const OfferValues& values) {
    const auto& project = values.project;
    json::object record;
    record["id"] = id;
    record["offer_number"] = offer_number;
    record["pdf_filename"] = pdf.filename;
    record["pdf_available"] = true;
    record["created_at"] = created_at;
    record["offer_date"] = values.offer_date;
    record["valid_until"] = values.valid_until;
    record["subject"] = values.subject;
    record["offer_text"] = values.offer_text;
    record["description"] = values.description;
    record["items"] = items_record(values.items);
    record["net_cents"] = values.net_cents;
    record["tax_rate"] = values.tax_rate;
    record["tax_cents"] = values.tax_cents;
    record["gross_cents"] = values.gross_cents;
    record["small_business"] = values.small_business;
    record["customer_id"] = values.customer.id;
    record["customer_name"] = values.customer.name;
    // Without a project all three project members become null together; the conditional makes sure
    // the empty optional is not dereferenced.
    record["project_id"] = optional_text_value(project ? std::optional(project->id) : std::nullopt);
    record["project_number"] =
        optional_text_value(project ? std::optional(project->project_number) : std::nullopt);
    record["project_name"] =
        optional_text_value(project ? std::optional(project->name) : std::nullopt);
    return record;
}

// Writes the offer row and then its positions on the caller's connection. It opens no transaction
// of its own, so the caller must hold one; otherwise a failure at a later position would leave an
// incomplete offer behind.
void insert_offer(SQLite::Database& db, const std::string& id, const std::string& offer_number,
                  const StoredPdf& pdf, const std::string& created_at, const OfferValues& values) {
    SQLite::Statement offer(db, std::string(INSERT_OFFER));
    offer.bind(1, id);
    offer.bind(2, offer_number);
    offer.bind(3, values.offer_date);
    offer.bind(4, values.valid_until);
    offer.bind(5, values.customer.id);
    // Without a project parameter 6 stays unbound, and SQLite stores an unbound parameter as NULL.
    if (values.project) offer.bind(6, values.project->id);
    offer.bind(7, values.subject);
    offer.bind(8, values.offer_text);
    offer.bind(9, values.description);
    offer.bind(10, values.net_cents);
    offer.bind(11, values.tax_rate);
    offer.bind(12, values.tax_cents);
    offer.bind(13, values.gross_cents);
    offer.bind(14, values.small_business ? 1 : 0);
    offer.bind(15, pdf.filename);
    // SQLite keeps only the pointer to the PDF bytes, which avoids a second copy of the file in
    // memory. The content must stay unchanged and alive until exec has run; here the caller owns
    // it for the whole call.
    offer.bindNoCopy(16, pdf.content.data(), static_cast<int>(pdf.content.size()));
    // The hash covers exactly the bytes bound above, so it can later be compared with the stored
    // content.
    offer.bind(17, sha256_hex(pdf.content));
    bind_text_or_null(offer, 18, values.created_by_user_id);
    offer.bind(19, created_at);
    offer.exec();

    SQLite::Statement item_insert(db, std::string(INSERT_OFFER_ITEM));
    // One prepared statement serves all positions. The reset at the end of each pass is required,
    // because SQLite refuses new binds on a statement that has been run and not reset. A reset
    // keeps the old bindings, so each pass sets all eight parameters again.
    for (const OfferItem& item : values.items) {
        item_insert.bind(1, id);
        item_insert.bind(2, item.position_number);
        item_insert.bind(3, item.description);
        item_insert.bind(4, item.details);
        item_insert.bind(5, item.quantity_millis);
        item_insert.bind(6, item.unit);
        item_insert.bind(7, item.unit_price_cents);
        item_insert.bind(8, item.line_total_cents);
        item_insert.exec();
        item_insert.reset();
    }
}

// The checked values of the request, customer and project read on `db`.
OfferValues _offer_values(SQLite::Database& db, const OfferRequest& request) {
    // The temporary lookup lives until the end of this full expression, long enough for the check
    // that calls it.
    return check_offer_request(request, ConnectionPartyLookup(db));
}

// File name and PDF of the offer, with the letterhead of its creating user.
StoredPdf _render_offer_pdf(SQLite::Database& db, const OfferValues& values,
                            std::string_view offer_number) {
    const LetterheadData letterhead = letterhead_data(db, values.created_by_user_id);
    // The same number goes into the file name and into the document, so the two cannot disagree.
    return {document_file_name(OFFER_KIND_WORD, offer_number),
            generate_business_document(offer_document(values, offer_number, letterhead))};
}

}  // namespace

// Reads without a write lock, so the answer is only a proposal: an offer created right afterwards
// takes the same number, and the next call gives a later one.
std::string OffersStore::next_offer_number(std::string_view offer_date) const {
    const std::string prefix =
        dated_document_prefix(database_.clock(), offer_date, OFFER_DATE_LABEL);
    Connection db = database_.connect();
    return next_number_for_prefix(db, DocumentNumberFamily::OFFERS, prefix);
}

// Follows the steps of create_offer without the write lock, check_offer_storable and the insert. A
// preview can therefore succeed for an offer that creation then refuses, and the created offer may
// carry a different number.
OffersStore::OfferPreview OffersStore::preview_offer(const OfferRequest& request) {
    Connection db = database_.connect();
    const OfferValues values = _offer_values(db, request);
    // Takes the date from the checked values, not from the raw request, so the number and the
    // printed date rest on the same day.
    const std::string prefix =
        dated_document_prefix(database_.clock(), values.offer_date, OFFER_DATE_LABEL);
    std::string offer_number = next_number_for_prefix(db, DocumentNumberFamily::OFFERS, prefix);
    StoredPdf pdf = _render_offer_pdf(db, values, offer_number);
    return {std::move(pdf), std::move(offer_number)};
}

// Everything from the checks to the insert runs in one transaction. An exception on the way
// destroys the transaction object uncommitted, which rolls back, so a failed rendering uses up no
// number.
json::object OffersStore::create_offer(const OfferRequest& request) {
    const std::string id = new_uuid4();
    const std::string created_at = utc_timestamp(database_.clock().now());
    Connection db = database_.connect();
    // IMMEDIATE takes the write lock before the first read. With a deferred transaction two
    // creations could both read the same highest number, say 4, and both try to store 5.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Customer and project are read under the lock, so no other connection can change or remove
    // them before the insert.
    const OfferValues values = _offer_values(db, request);
    // Comes before numbering and rendering, so a refused offer does not hold the lock for the time
    // of a PDF.
    check_offer_storable(values);
    const std::string prefix =
        dated_document_prefix(database_.clock(), values.offer_date, OFFER_DATE_LABEL);
    const std::string offer_number =
        next_number_for_prefix(db, DocumentNumberFamily::OFFERS, prefix);
    // Has to stay inside the transaction because the PDF shows the final number; other writers
    // wait while it is rendered.
    const StoredPdf pdf = _render_offer_pdf(db, values, offer_number);
    insert_offer(db, id, offer_number, pdf, created_at, values);
    transaction.commit();
    return offer_record(id, offer_number, pdf, created_at, values);
}

json::array OffersStore::list_offers() {
    Connection db = database_.connect();
    SQLite::Statement query(db, std::string(SELECT_OFFER_LIST));
    json::array offers = rows_to_array(query);
    // SQLite has no boolean type, so the query delivers the integer 1. Overwriting it gives the
    // list the same JSON true that offer_record uses.
    for (json::value& offer : offers) offer.as_object()["pdf_available"] = true;
    return offers;
}

StoredPdf OffersStore::get_offer_pdf(const std::string& offer_id) {
    Connection db = database_.connect();
    SQLite::Statement query(db, std::string(SELECT_OFFER_PDF));
    query.bind(1, offer_id);
    if (!query.executeStep()) throw InvoiceNotFoundError("Das Angebot wurde nicht gefunden.");
    // Returns the bytes stored at creation and renders nothing, so a later change of the
    // letterhead or the customer does not alter the file. getString goes by the column's byte
    // count, so zero bytes inside the PDF do not cut it short.
    return {query.getColumn(0).getString(), query.getColumn(1).getString()};
}

}  // namespace kontavia
