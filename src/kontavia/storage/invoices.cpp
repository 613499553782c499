// Invoices: preview and posting, the invoice list, the duplicate probe, the stored PDFs and the
// number proposal of outgoing invoices.
#include <unordered_map>

#include "kontavia/booking/booking_proposal.h"
#include "kontavia/booking/invoice_model.h"
#include "kontavia/core/clock.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/decimal.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"
#include "kontavia/core/uuid.h"
#include "kontavia/pdf/business_document.h"
#include "kontavia/storage/invoice_model_store.h"
#include "kontavia/storage/invoice_match_keys.h"
#include "kontavia/storage/invoice_parties.h"
#include "kontavia/storage/invoicing_store.h"
#include "kontavia/storage/journal_writer.h"
#include "kontavia/storage/ledger_sql.h"
#include "kontavia/storage/ledger_store.h"
#include "kontavia/storage/letterhead.h"
#include "kontavia/storage/numbering.h"
#include "kontavia/storage/partners_store.h"
#include "kontavia/storage/period_lock.h"
#include "kontavia/storage/row.h"
#include "kontavia/storage/schema/partners.h"
#include "kontavia/storage/statement_binding.h"

namespace kontavia {

namespace {

// Counted in code points, not bytes, so an umlaut counts once: post_invoice_on measures the joined
// position texts with code_point_count against this limit.
constexpr std::size_t MAX_DESCRIPTION_LENGTH = 2000;
// Stands in for a missing description of an outgoing invoice, and for position texts that together
// exceed the limit above.
constexpr const char* DEFAULT_SERVICE_DESCRIPTION = "Leistung gemäß Vereinbarung";
// This word and the next begin both the subject line of the PDF and its file name; the document
// kind decides which one is used.
constexpr const char* INVOICE_KIND_WORD = "Rechnung";
constexpr const char* CREDIT_NOTE_KIND_WORD = "Rechnungskorrektur";
// Passed along with the date wherever a number prefix is built from it, in the preparation of an
// invoice as well as in next_invoice_number.
constexpr const char* INVOICE_DATE_LABEL = "Rechnungsdatum";

// The partner and project an invoice resolves to before it is booked.
struct InvoiceAssignment {
    // The partner record (id, partner_number, partner_type, name, email, phone, address,
    // created_at), nullopt when the invoice has no partner.
    std::optional<boost::json::object> partner;
    // The project record (id, partner_id, project_number, name, description, created_at).
    std::optional<boost::json::object> project;
};

// What the preview and the posting share. prepare_invoice fills it, the preview hands out `record`
// alone, and post_invoice_on stores the other parts and then moves the members of `record` into
// its answer.
struct PreparedInvoice {
    InvoiceAssignment assignment;
    // The uploaded document to be linked at posting; nullopt when the request names none.
    std::optional<boost::json::object> document;
    // Number, date, partner name, amounts and booking lines as they will be stored. `record` is
    // built from it, so a change made after that step would not reach the answer.
    BookingProposal proposal;
    // The positions, breakdown and model members: read from an invoice of the new shape, or the
    // one position of an invoice of the old shape.
    std::optional<ModelInvoice> model;
    bool extended = false;
    // The preview record.
    boost::json::object record;
};

// Gives JSON null both for a missing record and for a missing key, so that the preview record
// carries the same assignment keys with and without partner, project or document.
boost::json::value member_or_null(const std::optional<boost::json::object>& record,
                                  std::string_view key) {
    if (!record) return nullptr;
    const auto* value = record->if_contains(key);
    return value ? *value : boost::json::value();
}

// Partner and project of an invoice request; with `created_at` (posting) the automatic partner
// is found or created inside the caller's write transaction, without it (preview) none is.
InvoiceAssignment _resolve_invoice_assignment(SQLite::Database& db, const InvoiceRequest& request,
                                              const std::optional<std::string>& created_at,
                                              const std::string& fallback_partner_id = {}) {
    InvoiceAssignment assignment;
    const auto invoice_type = request.invoice_type;

    // A partner id in the request comes first. The fallback, the partner of a corrected invoice,
    // counts when the request gives neither an id nor a name; a typed name therefore overrides it
    // and goes the automatic way below.
    if (!request.partner_id.empty() ||
        (!fallback_partner_id.empty() && trim_unicode(request.partner_name).empty())) {
        assignment.partner =
            find_partner(db, request.partner_id.empty() ? fallback_partner_id : request.partner_id);
        if (!assignment.partner) {
            throw AccountingError("Der gewählte Geschäftspartner wurde nicht gefunden.");
        }
    } else if (created_at && invoice_type) {
        // Without a valid invoice type the proposal fails later; no partner is made for it.
        const std::string partner_name = trim_unicode(request.partner_name);
        // A name of blanks leaves the assignment empty instead of creating a nameless partner.
        if (!partner_name.empty()) {
            const std::string id = automatic_partner_id(db, invoice_type_name(*invoice_type),
                                                        partner_name, *created_at);
            assignment.partner = find_partner(db, id);
        }
    }

    // The type check applies whichever way the partner was found: chosen, fallback or automatic. A
    // request without an invoice type passes both conditions, because an empty optional equals
    // neither value.
    if (assignment.partner) {
        const auto& partner_type = assignment.partner->at("partner_type").as_string();
        if (invoice_type == InvoiceType::OUTGOING && partner_type != "customer") {
            throw AccountingError("Ausgangsrechnungen können nur Kunden zugeordnet werden.");
        }
        if (invoice_type == InvoiceType::INCOMING && partner_type != "supplier" &&
            partner_type != "service_provider") {
            throw AccountingError(
                "Eingangsrechnungen können nur Lieferanten oder Dienstleistern zugeordnet "
                "werden.");
        }
    }

    if (!request.project_id.empty()) {
        // The query below ties the project to the partner's id, so a project needs a partner
        // first. An unknown project and one of another partner end in the same error.
        if (!assignment.partner) {
            throw AccountingError(
                "Ein Projekt kann nur zusammen mit einem Partner gewählt werden.");
        }
        SQLite::Statement query(db,
                                "SELECT id, partner_id, project_number, name, description, "
                                "created_at FROM projects WHERE id = ? AND partner_id = ?");
        query.bind(1, request.project_id);
        query.bind(2, std::string(assignment.partner->at("id").as_string()));
        assignment.project = first_row(query);
        if (!assignment.project) {
            throw AccountingError("Das gewählte Projekt gehört nicht zum Geschäftspartner.");
        }
    }
    return assignment;
}

// The unlinked uploaded document named by the request, nullopt when none is named.
std::optional<boost::json::object> _resolve_invoice_document(SQLite::Database& db,
                                                             const InvoiceRequest& request) {
    if (request.document_id.empty()) return std::nullopt;
    SQLite::Statement query(db,
                            "SELECT id, invoice_id, filename, mime_type, size_bytes, sha256, "
                            "extraction_status, created_at FROM invoice_documents WHERE id = ?");
    query.bind(1, request.document_id);
    auto document = first_row(query);
    if (!document) throw AccountingError("Der ausgewählte PDF-Beleg wurde nicht gefunden.");
    // A document that already has an invoice is refused. In a posting this check and the linking
    // in post_invoice_on share one write transaction, so no other connection can link the document
    // in between.
    if (!document->at("invoice_id").is_null()) {
        throw AccountingError("Der PDF-Beleg wurde bereits einer anderen Rechnung zugeordnet.");
    }
    return document;
}

// The preview steps on the caller's connection, in their order: counter account, assignment,
// document, number, proposal, period lock, record. With `created_at` (posting) inside the
// caller's write transaction.
PreparedInvoice prepare_model(const Clock& clock, SQLite::Database& db,
                              const InvoiceRequest& request,
                              const std::optional<std::string>& created_at);
void add_assignment_members(SQLite::Database& db, PreparedInvoice& prepared);

// Prepares an invoice of the old shape, with one counter account and one tax rate; the new shape
// branches off at once. The partner comes before the proposal because its stored name is booked,
// and the number because the proposal takes it over. Errors leave by exception, and in a posting
// the caller's transaction then also undoes a partner created on the way.
PreparedInvoice prepare_invoice(const Clock& clock, SQLite::Database& db,
                                const InvoiceRequest& request,
                                const std::optional<std::string>& created_at) {
    if (request.extended) return prepare_model(clock, db, request, created_at);
    const auto account = get_account(db, request.counter_account_code);
    PreparedInvoice prepared;
    prepared.assignment = _resolve_invoice_assignment(db, request, created_at);
    prepared.document = _resolve_invoice_document(db, request);

    // The booking takes the assigned partner's stored name and the automatic number.
    InvoiceRequest booking = request;
    if (prepared.assignment.partner) {
        booking.partner_name = prepared.assignment.partner->at("name").as_string();
    }
    // An incoming invoice keeps the number given in the request, and so does an outgoing one with
    // preserve_invoice_number. Otherwise the request's number is replaced by the next one for the
    // prefix made from the invoice date.
    if (request.invoice_type == InvoiceType::OUTGOING && !request.preserve_invoice_number) {
        const std::string prefix = dated_document_prefix(clock, request.invoice_date,
                                                         request.invoice_day, INVOICE_DATE_LABEL);
        booking.invoice_number =
            next_number_for_prefix(db, DocumentNumberFamily::OUTGOING_INVOICES, prefix);
    }
    // Built from `booking`, not from `request`: the copy carries the replaced name and number,
    // while the request stays as it came in.
    prepared.proposal = build_booking_proposal(booking, account);
    assert_period_open(db, prepared.proposal.invoice_date);
    add_assignment_members(db, prepared);
    return prepared;
}

// The assignment members of the preview record after the proposal's members.
void add_assignment_members(SQLite::Database& db, PreparedInvoice& prepared) {
    // The old and the new shape both pass through here, and the proposal must be complete by then,
    // lines included, because its JSON form is taken now. The lines are replaced by their
    // decorated form.
    boost::json::object record = prepared.proposal.to_json();
    record["lines"] = decorate_lines(db, record.at("lines").as_array());
    const auto& partner = prepared.assignment.partner;
    const auto& project = prepared.assignment.project;
    record["partner_id"] = member_or_null(partner, "id");
    record["partner_number"] = member_or_null(partner, "partner_number");
    record["partner_type"] = member_or_null(partner, "partner_type");
    record["project_id"] = member_or_null(project, "id");
    record["project_number"] = member_or_null(project, "project_number");
    record["project_name"] = member_or_null(project, "name");
    record["document_id"] = member_or_null(prepared.document, "id");
    record["document_filename"] = member_or_null(prepared.document, "filename");
    prepared.record = std::move(record);
}

// An invoice of the new shape: kind and corrected invoice, partner, document, number, the
// booking fields, the model members, the lines, the period lock.
PreparedInvoice prepare_model(const Clock& clock, SQLite::Database& db,
                              const InvoiceRequest& request,
                              const std::optional<std::string>& created_at) {
    const auto type = request.invoice_type;
    // The type steers the assignment, the numbering and the booking lines, so a missing one is
    // refused before anything is read from the database.
    if (!type) throw AccountingError("Rechnungsart muss Eingangs- oder Ausgangsrechnung sein.");
    const ModelKind kind = read_model_kind(db, request);
    PreparedInvoice prepared;
    prepared.extended = true;
    // An ordinary invoice passes an empty fallback id, which switches that way off in the
    // assignment.
    prepared.assignment = _resolve_invoice_assignment(
        db, request, created_at, kind.corrects ? kind.corrects->partner_id : std::string());
    prepared.document = _resolve_invoice_document(db, request);

    BookingProposal& proposal = prepared.proposal;
    proposal.invoice_type = *type;
    proposal.invoice_number = request.invoice_number;
    if (*type == InvoiceType::OUTGOING && !request.preserve_invoice_number) {
        const std::string prefix = dated_document_prefix(clock, request.invoice_date,
                                                         request.invoice_day, INVOICE_DATE_LABEL);
        proposal.invoice_number =
            next_number_for_prefix(db, DocumentNumberFamily::OUTGOING_INVOICES, prefix);
    }
    // Three sources in order: the assigned partner's stored name, then the name in the request,
    // then the name on the corrected invoice. The last one serves a credit note whose corrected
    // invoice was booked with a name but without a partner record.
    std::string partner_name = request.partner_name;
    if (prepared.assignment.partner) {
        partner_name = prepared.assignment.partner->at("name").as_string();
    } else if (kind.corrects && trim_unicode(partner_name).empty()) {
        partner_name = kind.corrects->partner_name;
    }
    // Checked after the numbering and the name lookup, so that the checks see the values to be
    // booked: an empty number in the request does not matter once an automatic one has replaced
    // it.
    proposal.invoice_number =
        required_text(proposal.invoice_number, "Rechnungsnummer", MAX_INVOICE_NUMBER_LENGTH);
    proposal.partner_name =
        required_text(partner_name, "Geschäftspartner", MAX_PARTNER_NAME_LENGTH);
    proposal.invoice_date = required_text(request.invoice_date, "Rechnungsdatum", MAX_DATE_LENGTH);
    // The date text may be filled and still be no valid date; `invoice_day` is empty then.
    if (!request.invoice_day) {
        throw AccountingError("Das Rechnungsdatum muss ein gültiges ISO-Datum sein.");
    }
    proposal.small_business = request.small_business;

    const LetterheadData letterhead = letterhead_data(db, request.created_by_user_id);
    // The last argument is true exactly when created_at is set, which tells the model whether it
    // works for a preview or inside the posting's write transaction.
    ModelInvoice model =
        prepare_model_invoice(db, request, *type, kind, proposal.invoice_date,
                              prepared.assignment.partner, letterhead, created_at.has_value());
    // The invoice row holds one counter account, taken from the first position, while the booking
    // lines below are built from the whole list of positions. Positions and breakdown must each
    // have at least one entry here, because front() on an empty vector is undefined.
    proposal.counter_account_code = model.positions.front().counter_account_code;
    // The invoice row keeps one rate: the rate of the largest net (the highest rate on a tie).
    const TaxGroup* main_group = &model.breakdown.front();
    // The strict comparison keeps the earlier group on equal nets. With 100.00 at 19 percent
    // listed before 300.00 at 7 percent the row gets 7; with 100.00 in each group it keeps 19.
    for (const auto& group : model.breakdown) {
        if (group.net > main_group->net) main_group = &group;
    }
    // The totals cover all groups while the rate names one, so the tax cannot be worked out again
    // from the row: 100.00 at 19 and 300.00 at 7 percent give 19.00 + 21.00 = 40.00 tax on 400.00,
    // stored beside the rate 7.
    proposal.tax_rate = main_group->tax_rate;
    proposal.net_cents = model.totals.net.cents();
    proposal.tax_cents = model.totals.tax.cents();
    proposal.gross_cents = model.totals.gross.cents();
    proposal.lines = invoice_booking_lines(*type, model.kind, model.positions, model.breakdown,
                                           request.small_business);
    // Both sums are added up from the finished lines, so they describe what the journal will hold
    // and not what the invoice totals say.
    for (const auto& line : proposal.lines) {
        proposal.debit_total_cents += line.debit_cents;
        proposal.credit_total_cents += line.credit_cents;
    }
    assert_period_open(db, proposal.invoice_date);
    // The record is made from the proposal first and then extended by the model members. `model`
    // is moved away last, since add_model_members still reads it.
    add_assignment_members(db, prepared);
    add_model_members(prepared.record, model);
    prepared.model = std::move(model);
    return prepared;
}

}  // namespace

// The model members of the PDF of an invoice of the new shape.
void fill_invoice_details(BusinessDocumentData& data, const ModelInvoice& model) {
    // Adds to `data` instead of starting afresh: items are appended, and the recipient address may
    // grow by a line. It therefore has to run once per document, after the address is set.
    InvoiceDocumentDetails details;
    details.credit_note = model.kind == DocumentKind::CREDIT_NOTE;
    if (model.corrects) {
        details.corrected_number = model.corrects->invoice_number;
        details.corrected_date = model.corrects->invoice_date;
    }
    details.delivery_date = model.delivery_date;
    details.service_period_start = model.service_period_start;
    details.service_period_end = model.service_period_end;
    details.due_date = model.due_date;
    details.cash_discount_percent = model.cash_discount_percent;
    details.cash_discount_until = model.cash_discount_until;
    details.cash_discount_cents = model.cash_discount.cents();
    details.tax_note = tax_treatment_note(model.treatment, model.exemption_reason);
    // In these three tax cases the buyer's id goes into the document; in the others it is not
    // handed over, even if the model has one.
    const bool buyer_id_needed = model.treatment == TaxTreatment::REVERSE_CHARGE ||
                                 model.treatment == TaxTreatment::INTRA_EU_SUPPLY ||
                                 model.treatment == TaxTreatment::EU_SERVICE;
    if (buyer_id_needed) {
        details.buyer_vat_id = model.buyer_vat_id;
        // The tax number steps in when the VAT id is missing. It has no member of its own in the
        // details and goes under the address as a further line.
        if (details.buyer_vat_id.empty() && !model.buyer_tax_number.empty()) {
            data.recipient_address += "\nSteuernummer: " + model.buyer_tax_number;
        }
    }
    details.buyer_reference = model.buyer_reference;
    details.notes = model.notes;
    // One entry per tax group, so an invoice with 19 and 7 percent hands over two, each with its
    // own net and tax in cents.
    for (const auto& group : model.breakdown) {
        details.tax_lines.push_back({group.tax_rate, group.net.cents(), group.tax.cents()});
    }
    // The unit code is replaced by its label. The unit price stays decimal text and is not forced
    // into cents here, while the line total is an amount in cents.
    for (const auto& position : model.positions) {
        BusinessDocumentItem item;
        item.position_number = position.position_number;
        item.description = position.description;
        item.quantity = position.quantity;
        item.unit = std::string(invoice_unit_label(position.unit));
        item.unit_price_text = position.unit_price;
        item.line_total_cents = position.net.cents();
        item.tax_rate = position.tax_rate;
        data.items.push_back(std::move(item));
    }
    data.invoice_details = std::move(details);
}

namespace {

// A null `model` means the old shape: one description, one rate, and the address from the partner
// record, or none without a partner. With a model the same base data is filled first; then the
// address is replaced, a credit note gets its own subject, and the details are added.
StoredPdf generate_invoice_pdf(const BookingProposal& proposal, const LetterheadData& letterhead,
                               const std::optional<boost::json::object>& partner,
                               const std::string& description, const ModelInvoice* model) {
    BusinessDocumentData data;
    data.kind = "invoice";
    data.document_number = proposal.invoice_number;
    data.document_date = proposal.invoice_date;
    fill_issuer(data, letterhead);
    data.recipient_name = proposal.partner_name;
    data.recipient_address = partner ? std::string(partner->at("address").as_string()) : "";
    data.subject = std::string(INVOICE_KIND_WORD) + " " + proposal.invoice_number;
    data.description = description;
    data.net_cents = proposal.net_cents;
    data.tax_rate = proposal.tax_rate;
    data.tax_cents = proposal.tax_cents;
    data.gross_cents = proposal.gross_cents;
    data.small_business = proposal.small_business;
    if (model == nullptr) {
        return {document_file_name(INVOICE_KIND_WORD, proposal.invoice_number),
                generate_business_document(data)};
    }
    // The address as the invoice is written, and the model members.
    data.recipient_address = model->recipient_address;
    const bool credit_note = model->kind == DocumentKind::CREDIT_NOTE;
    // A credit note must carry `corrects` here, because its number and date are read without a
    // check. The subject names both documents: the correction's own number, then the number and
    // German date of the invoice it corrects.
    if (credit_note) {
        data.subject = std::string(CREDIT_NOTE_KIND_WORD) + " " + proposal.invoice_number +
                       " zur Rechnung " + model->corrects->invoice_number + " vom " +
                       format_german_date(model->corrects->invoice_date);
    }
    // Has to follow the address set above, since it may append the buyer's tax number to it.
    fill_invoice_details(data, *model);
    return {document_file_name(credit_note ? CREDIT_NOTE_KIND_WORD : INVOICE_KIND_WORD,
                               proposal.invoice_number),
            generate_business_document(data)};
}

// In SQLiteCpp, bind with an index alone binds NULL, so an invoice without a partner or project
// stores NULL and not an empty id.
void bind_member_or_null(SQLite::Statement& statement, int index,
                         const std::optional<boost::json::object>& record) {
    if (record) {
        statement.bind(index, std::string(record->at("id").as_string()));
    } else {
        statement.bind(index);
    }
}

}  // namespace

boost::json::object InvoicingStore::preview_invoice(const InvoiceRequest& request) const {
    Connection db = database_.connect();
    // Passing no timestamp is what makes this a preview: no automatic partner is looked up or
    // created, so partner_id is null for a name typed without a chosen partner. An automatic
    // number shown here is not held; the posting works it out again.
    return prepare_invoice(database_.clock(), db, request, std::nullopt).record;
}

boost::json::object InvoicingStore::post_invoice(const InvoiceRequest& request) {
    Connection db = database_.connect();
    // The write lock is taken before the first read: numbering, duplicate check and insert
    // cannot interleave with another posting.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // An exception leaves before the commit, and the transaction's destructor then rolls back the
    // whole posting, including a partner created for this invoice.
    boost::json::object result = post_invoice_on(db, request);
    transaction.commit();
    return result;
}

// Turns an offer into an invoice of the new shape. Type, partner, project and positions come from
// the offer and replace what the request says; invoice date and description are kept when given.
// Reading the offer, posting and linking run under one write lock, so two calls for the same offer
// cannot both get past the check for an existing invoice.
boost::json::object InvoicingStore::post_offer_invoice(const std::string& offer_id,
                                                       InvoiceRequest request) {
    Connection db = database_.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement offer(db,
                            "SELECT o.customer_id, o.project_id, o.tax_rate, o.invoice_id, "
                            "i.invoice_number, o.offer_number FROM offers o "
                            "LEFT JOIN invoices i ON i.id = o.invoice_id WHERE o.id = ?");
    offer.bind(1, offer_id);
    if (!offer.executeStep()) throw InvoiceNotFoundError("Das Angebot wurde nicht gefunden.");
    if (!offer.getColumn(3).isNull()) {
        throw AccountingError("Aus diesem Angebot wurde bereits die Rechnung " +
                              offer.getColumn(4).getString() + " erstellt.");
    }
    request.invoice_type = InvoiceType::OUTGOING;
    request.partner_id = offer.getColumn(0).getString();
    request.partner_name.clear();
    request.project_id = offer.getColumn(1).isNull() ? "" : offer.getColumn(1).getString();
    const std::string tax_rate = std::to_string(offer.getColumn(2).getInt());
    const std::string offer_number = offer.getColumn(5).getString();
    // Text and parsed day are set as a pair: prepare_model refuses a request whose invoice_day is
    // empty, even when the text is a date.
    if (request.invoice_date.empty()) {
        request.invoice_date = local_date(database_.clock().now());
        request.invoice_day = parse_iso_date(request.invoice_date);
    }
    if (trim_unicode(request.description).empty()) {
        request.description = "Leistungen gemäß Angebot " + offer_number;
    }
    request.extended = true;
    // Puts a fresh, empty list in place of items the request may carry, so that the invoice has
    // the offer's positions alone.
    request.items.emplace();
    SQLite::Statement items(db,
                            "SELECT description, quantity_millis, unit, unit_price_cents "
                            "FROM offer_items WHERE offer_id = ? ORDER BY position_number");
    items.bind(1, offer_id);
    while (items.executeStep()) {
        PositionRequest position;
        position.description = items.getColumn(0).getString();
        // Quantities are stored in thousandths and prices in cents: 2500 stands for 2.5 and 12050
        // for 120.50. No line amounts are read from the offer; the invoice model computes them
        // from quantity and price.
        position.quantity = Decimal::from_scaled(items.getColumn(1).getInt64(), 3).to_plain_text();
        position.unit = std::string(offer_unit_code(items.getColumn(2).getString()));
        position.unit_price =
            Decimal::from_scaled(items.getColumn(3).getInt64(), 2).to_plain_text();
        // The offer has one tax rate for the whole document, which is repeated on each position.
        position.tax_rate = tax_rate;
        request.items->push_back(std::move(position));
    }
    // Works on the connection that is already open. post_invoice would open a second one and ask
    // for the write lock this transaction holds.
    boost::json::object result = post_invoice_on(db, request);
    // The link needs the id of the new invoice and is committed together with it, so an offer is
    // not marked as invoiced when the posting fails. A second call then stops at the check above.
    SQLite::Statement link(db, "UPDATE offers SET invoice_id = ? WHERE id = ?");
    link.bind(1, std::string(result.at("id").as_string()));
    link.bind(2, offer_id);
    link.exec();
    result["offer_id"] = offer_id;
    transaction.commit();
    return result;
}

// Does the posting on a connection whose write transaction the caller has opened and will commit:
// prepare, duplicate check, description, PDF, invoice row, dependent rows, document link, journal
// entry, answer. It neither begins nor commits a transaction itself, which lets post_offer_invoice
// add its own link to the same unit.
boost::json::object InvoicingStore::post_invoice_on(SQLite::Database& db,
                                                    const InvoiceRequest& request) {
    const std::string& creator = request.created_by_user_id;
    // One timestamp serves the invoice, its journal entry and a partner created automatically, so
    // the three agree. Handing it to prepare_invoice also marks the call as a posting.
    const std::string created_at = utc_timestamp(database_.clock().now());
    const std::string invoice_id = new_uuid4();
    const std::string entry_id = new_uuid4();
    PreparedInvoice prepared = prepare_invoice(database_.clock(), db, request, created_at);
    const BookingProposal& proposal = prepared.proposal;
    const std::string type_name(invoice_type_name(proposal.invoice_type));

    // Asked after the preparation, because the booked name and an automatic number are not known
    // earlier. Type, partner name and number count together, so two suppliers may each have an
    // invoice with the number 1001.
    SQLite::Statement duplicate(db,
                                "SELECT 1 FROM invoices WHERE invoice_type = ? "
                                "AND partner_name = ? AND invoice_number = ? LIMIT 1");
    duplicate.bind(1, type_name);
    duplicate.bind(2, proposal.partner_name);
    duplicate.bind(3, proposal.invoice_number);
    if (duplicate.executeStep()) {
        throw DuplicateInvoiceError(
            "Diese Rechnungsnummer wurde für den Geschäftspartner bereits gebucht.");
    }

    std::string description =
        optional_text(request.description, "Leistungsbeschreibung", MAX_DESCRIPTION_LENGTH);
    // An invoice of the new shape without a description takes its position texts, one per line.
    // Ten positions of 250 characters make 2500 plus 9 line breaks, 2509 in all and above 2000, so
    // the default text is stored instead of a list cut off in the middle.
    if (prepared.model && description.empty()) {
        for (const auto& position : prepared.model->positions) {
            if (!description.empty()) description += '\n';
            description += position.description;
        }
        if (code_point_count(description) > MAX_DESCRIPTION_LENGTH) {
            description = DEFAULT_SERVICE_DESCRIPTION;
        }
    }
    const bool outgoing = proposal.invoice_type == InvoiceType::OUTGOING;
    std::optional<LetterheadData> letterhead;
    std::optional<StoredPdf> pdf;
    // An incoming invoice gets neither a letterhead nor a PDF, and one of the old shape may keep
    // its empty description. The PDF is made before the model is moved out of `prepared` and
    // before the INSERT that stores it with the row.
    if (outgoing) {
        if (description.empty()) description = DEFAULT_SERVICE_DESCRIPTION;
        // The same letterhead serves the PDF and the party record further down, so both name the
        // seller alike.
        letterhead = letterhead_data(db, creator);
        pdf = generate_invoice_pdf(proposal, *letterhead, prepared.assignment.partner, description,
                                   prepared.model ? &*prepared.model : nullptr);
    }

    // Every invoice keeps its positions and breakdown; one of each for the old shape, which is
    // written with the partner's address as it stands now.
    ModelInvoice model = prepared.model
                             ? std::move(*prepared.model)
                             : single_position_invoice(description, proposal.counter_account_code,
                                                       proposal.net_cents, proposal.tax_rate,
                                                       proposal.tax_cents, proposal.invoice_date);
    // After the move `prepared.model` still holds an object, though an emptied one, so this test
    // keeps telling the two shapes apart. Its contents must not be read from here on; `model` has
    // taken their place.
    if (!prepared.model && prepared.assignment.partner) {
        model.recipient_address = prepared.assignment.partner->at("address").as_string();
    }
    // The 17 columns named here and the 16 model columns make 33 placeholders. The binds below go
    // by position, so the column order and the numbers must change together.
    static const std::string INSERT_INVOICE_SQL =
        std::string(
            "INSERT INTO invoices (id, invoice_type, invoice_number, invoice_date, "
            "partner_name, partner_id, project_id, counter_account_code, net_cents, "
            "tax_rate, tax_cents, gross_cents, description, generated_pdf_filename, "
            "generated_pdf_content, created_by_user_id, created_at, ") +
        INVOICE_MODEL_COLUMN_NAMES +
        ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // The placeholders are written out by hand, so a changed column count stops the build here
    // until they are brought into line.
    static_assert(INVOICE_MODEL_COLUMN_COUNT == 16);
    SQLite::Statement insert_invoice(db, INSERT_INVOICE_SQL);
    insert_invoice.bind(1, invoice_id);
    insert_invoice.bind(2, type_name);
    insert_invoice.bind(3, proposal.invoice_number);
    insert_invoice.bind(4, proposal.invoice_date);
    insert_invoice.bind(5, proposal.partner_name);
    bind_member_or_null(insert_invoice, 6, prepared.assignment.partner);
    bind_member_or_null(insert_invoice, 7, prepared.assignment.project);
    insert_invoice.bind(8, proposal.counter_account_code);
    insert_invoice.bind(9, static_cast<std::int64_t>(proposal.net_cents));
    insert_invoice.bind(10, proposal.tax_rate);
    insert_invoice.bind(11, static_cast<std::int64_t>(proposal.tax_cents));
    insert_invoice.bind(12, static_cast<std::int64_t>(proposal.gross_cents));
    insert_invoice.bind(13, description);
    // File name and content are either both set or both NULL, and get_generated_invoice_pdf
    // recognises a PDF by its content not being NULL. The content is bound with its length as a
    // blob, because PDF data may contain zero bytes.
    if (pdf) {
        insert_invoice.bind(14, pdf->filename);
        insert_invoice.bind(15, pdf->content.data(), static_cast<int>(pdf->content.size()));
    } else {
        insert_invoice.bind(14);
        insert_invoice.bind(15);
    }
    bind_text_or_null(insert_invoice, 16, creator);
    insert_invoice.bind(17, created_at);
    // Given 17, the function goes on at parameter 18, and its 16 columns end at 33, the last
    // placeholder.
    bind_model_columns(insert_invoice, 17, model);
    insert_invoice.exec();
    // The positions and tax groups refer to the invoice by its id and therefore follow its row.
    // This runs for the old shape as well, with the single position made above.
    store_model_rows(db, invoice_id, model);
    if (outgoing) {
        // The parties the invoice is issued with, kept for every e-invoice written from it later.
        const InvoiceBuyerFields buyer{
            prepared.assignment.partner
                ? std::string(prepared.assignment.partner->at("id").as_string())
                : std::string(),
            proposal.partner_name, model.buyer_vat_id, model.buyer_reference};
        store_invoice_parties(db, invoice_id, current_invoice_parties(db, *letterhead, buyer));
    }
    // Takes the number and gross amount just booked and the discount percent, in the same
    // transaction, so that the keys appear together with the invoice or not at all.
    store_invoice_match_keys(db, invoice_id, proposal.invoice_number,
                             static_cast<std::int64_t>(proposal.gross_cents),
                             model.cash_discount_percent);

    if (prepared.document) {
        // The NULL condition leaves a document alone that already has an invoice. The preparation
        // has checked this within the same transaction, so the named row still matches.
        SQLite::Statement link(db,
                               "UPDATE invoice_documents SET invoice_id = ? "
                               "WHERE id = ? AND invoice_id IS NULL");
        link.bind(1, invoice_id);
        link.bind(2, std::string(prepared.document->at("id").as_string()));
        link.exec();
    }

    // A correction is described by the number of the invoice it corrects, whether incoming or
    // outgoing; other invoices by their direction. The partner's name follows after the separator
    // in both cases.
    const std::string entry_description =
        (model.corrects
             ? "Rechnungskorrektur zu " + model.corrects->invoice_number
             : std::string(proposal.invoice_type == InvoiceType::INCOMING ? "Eingangsrechnung"
                                                                          : "Ausgangsrechnung")) +
        ENTRY_PARTNER_SEPARATOR + proposal.partner_name;
    // The entry takes the prepared lines together with the invoice's own date and number, so the
    // journal shows the same posting the caller gets back in the answer.
    insert_journal_entry(db,
                         {entry_id, invoice_id, "invoice", proposal.invoice_date,
                          proposal.invoice_number, entry_description, creator, created_at},
                         proposal.lines);

    boost::json::object result{
        {"id", invoice_id}, {"journal_entry_id", entry_id}, {"created_at", created_at}};
    // The values are moved, so `prepared.record` is spent after this loop. The description and PDF
    // members are set afterwards, so that the description as stored replaces one the record may
    // bring along.
    for (auto& member : prepared.record) result[member.key()] = std::move(member.value());
    result["description"] = description;
    result["generated_pdf_available"] = pdf.has_value();
    result["generated_pdf_filename"] =
        pdf ? boost::json::value(pdf->filename) : boost::json::value();
    return result;
}

namespace {

// Room for an invoice record of usual length, so that the text of a long list is seldom moved
// while it grows; pages reserved beyond what is written are never touched.
constexpr std::size_t USUAL_INVOICE_RECORD_BYTES = 1024;

// The invoice list record layout: the PDF flag as a boolean and the creator's name trimmed.
RowShape invoice_list_shape(SQLite::Statement& query) {
    RowShape shape(query);
    shape.set_kind("generated_pdf_available", ColumnKind::flag);
    shape.set_kind("created_by_name", ColumnKind::trimmed_text);
    return shape;
}

// The positions and tax breakdown of every invoice as the JSON text of their two lists, read in
// two queries whatever the number of invoices.
struct InvoiceModelLists {
    // Both maps go from invoice id to finished JSON text. An invoice without rows has no entry,
    // which of() answers with an empty list.
    std::unordered_map<std::string, std::string> items;
    std::unordered_map<std::string, std::string> breakdown;

    // Builds the lists by runs of equal ids: for rows A, A, B the list of A is stored when B
    // appears, and that of B by the flush after the loop. The queries must therefore deliver the
    // rows of one invoice side by side; a second run with the same id would replace the first
    // list.
    explicit InvoiceModelLists(SQLite::Database& db) {
        {
            SQLite::Statement query(db, ledger_sql::INVOICE_ITEMS);
            std::string current;
            boost::json::array positions;
            const auto flush = [&] {
                // `current` is empty before the first row, when there is no list to store yet.
                // Clearing the array afterwards keeps one invoice's positions out of the next
                // one's list.
                if (!current.empty()) items[current] = write_json(positions);
                positions.clear();
            };
            while (query.executeStep()) {
                const std::string invoice_id = query.getColumn(0).getString();
                if (invoice_id != current) {
                    flush();
                    current = invoice_id;
                }
                const std::string unit = query.getColumn(4).getString();
                boost::json::object position{
                    {"position_number", query.getColumn(1).getInt()},
                    {"description", query.getColumn(2).getString()},
                    {"quantity", query.getColumn(3).getString()},
                    {"unit", unit},
                    {"unit_label", invoice_unit_label(unit)},
                    {"unit_price", query.getColumn(5).getString()},
                    {"tax_rate", query.getColumn(6).getInt()},
                    {"counter_account_code", query.getColumn(7).getString()},
                    {"net_cents", query.getColumn(8).getInt64()}};
                const SQLite::Column corrected = query.getColumn(9);
                // Reading a NULL column as an integer would give 0, which looks like a position
                // number. JSON null keeps the key present and says that no position is corrected.
                position["corrects_position_number"] = corrected.isNull()
                                                           ? boost::json::value()
                                                           : boost::json::value(corrected.getInt());
                positions.push_back(std::move(position));
            }
            flush();
        }
        SQLite::Statement query(db, ledger_sql::INVOICE_TAX_BREAKDOWN);
        std::string current;
        boost::json::array groups;
        // Groups the tax rows in the same way as the positions above, and depends on the same row
        // order.
        const auto flush = [&] {
            if (!current.empty()) breakdown[current] = write_json(groups);
            groups.clear();
        };
        while (query.executeStep()) {
            const std::string invoice_id = query.getColumn(0).getString();
            if (invoice_id != current) {
                flush();
                current = invoice_id;
            }
            groups.push_back(boost::json::object{{"tax_rate", query.getColumn(1).getInt()},
                                                 {"tax_category", query.getColumn(2).getString()},
                                                 {"net_cents", query.getColumn(3).getInt64()},
                                                 {"tax_cents", query.getColumn(4).getInt64()}});
        }
        flush();
    }

    static std::string_view of(const std::unordered_map<std::string, std::string>& lists,
                               const std::string& invoice_id) {
        // The result is a view into the map or of a constant text, not a copy, so the lists must
        // outlive its use.
        const auto found = lists.find(invoice_id);
        return found == lists.end() ? std::string_view("[]") : std::string_view(found->second);
    }
};

}  // namespace

boost::json::array InvoicingStore::list_invoices() const {
    Connection db = database_.connect();
    // Positions, tax groups and invoices come from three queries, and one read transaction lets
    // them see the same state. Without it an invoice posted in between could appear with empty
    // lists. There is no commit, because the rollback at the end of a mere read loses nothing.
    SQLite::Transaction snapshot(db);
    const InvoiceModelLists model(db);
    SQLite::Statement query(db, ledger_sql::invoice_list());
    const RowShape shape = invoice_list_shape(query);
    boost::json::array invoices;
    while (query.executeStep()) {
        boost::json::object invoice = row_to_dict(query, shape);
        const std::string id(invoice.at("id").as_string());
        // The lists were written as text while they were grouped and are parsed back here;
        // list_invoices_json puts the same text out unchanged and saves that round trip.
        invoice["items"] = boost::json::parse(InvoiceModelLists::of(model.items, id));
        invoice["tax_breakdown"] = boost::json::parse(InvoiceModelLists::of(model.breakdown, id));
        invoices.push_back(std::move(invoice));
    }
    return invoices;
}

// Uses the same query, record layout and lists as list_invoices, but writes the text directly into
// one string instead of building a JSON object per invoice first.
std::string InvoicingStore::list_invoices_json() const {
    Connection db = database_.connect();
    SQLite::Transaction snapshot(db);
    const auto count = db.execAndGet("SELECT COUNT(*) FROM invoices").getInt64();
    SQLite::Statement query(db, ledger_sql::invoice_list());
    const RowShape shape = invoice_list_shape(query);
    std::string body;
    // The count comes from the same snapshot as the list. For 2000 invoices this reserves 2000 *
    // 1024 = 2,048,000 bytes; longer records just make the string grow.
    body.reserve(static_cast<std::size_t>(count) * USUAL_INVOICE_RECORD_BYTES);
    JsonWriter out(body);
    out.begin_array();
    const InvoiceModelLists model(db);
    // The column is looked up by name once, before the loop, and read by number for each row.
    const int id_column = shape.column_index("id");
    while (query.executeStep()) {
        out.begin_object();
        write_record_members(out, query, shape);
        const std::string id = query.getColumn(id_column).getString();
        out.key("items");
        // Goes out without quoting or escaping, because the text is already JSON: either written
        // by write_json or the constant empty list.
        out.raw_value(InvoiceModelLists::of(model.items, id));
        out.key("tax_breakdown");
        out.raw_value(InvoiceModelLists::of(model.breakdown, id));
        out.end_object();
    }
    out.end_array();
    return body;
}

bool InvoicingStore::invoice_exists(std::string_view invoice_type, std::string_view partner_name,
                                    std::string_view invoice_number) const {
    Connection db = database_.connect();
    // The same question the posting's duplicate check asks, on the name the posting would book.
    const std::string booked_name =
        automatic_partner_name(db, invoice_type, trim_unicode(partner_name));
    SQLite::Statement query(db,
                            "SELECT 1 FROM invoices WHERE invoice_type = ? "
                            "AND partner_name = ? AND invoice_number = ? LIMIT 1");
    // Type and number go into the query as passed, while the name has been trimmed and replaced by
    // the one a posting would use.
    query.bind(1, std::string(invoice_type));
    query.bind(2, booked_name);
    query.bind(3, std::string(invoice_number));
    // True when a row was found. The answer holds for the moment of the query; the posting asks
    // again under its write lock, and that check decides.
    return query.executeStep();
}

StoredPdf InvoicingStore::get_generated_invoice_pdf(std::string_view invoice_id) const {
    Connection db = database_.connect();
    SQLite::Statement query(db,
                            "SELECT generated_pdf_filename, generated_pdf_content FROM invoices "
                            "WHERE id = ? AND generated_pdf_content IS NOT NULL");
    query.bind(1, std::string(invoice_id));
    // An unknown id and an invoice stored without a PDF, such as an incoming one, end in the same
    // error.
    if (!query.executeStep()) {
        throw InvoiceNotFoundError("Für diese Rechnung wurde kein PDF erzeugt.");
    }
    const SQLite::Column content = query.getColumn(1);
    // The blob pointer belongs to the statement, so the bytes are copied before the statement goes
    // out of scope. The explicit length matters because PDF data may contain zero bytes.
    return {query.getColumn(0).getString(),
            std::string(static_cast<const char*>(content.getBlob()), content.getBytes())};
}

std::string InvoicingStore::next_invoice_number(std::string_view invoice_date) const {
    const std::string prefix =
        dated_document_prefix(database_.clock(), invoice_date, INVOICE_DATE_LABEL);
    Connection db = database_.connect();
    // A proposal, not a reservation: the posting takes the next number again under its write lock,
    // so it may differ if another invoice was booked in the meantime. Number family and date label
    // are the same as there.
    return next_number_for_prefix(db, DocumentNumberFamily::OUTGOING_INVOICES, prefix);
}

}  // namespace kontavia
