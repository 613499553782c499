// E-invoices of posted outgoing invoices: the e-invoice record built from the stored invoice and
// the parties it was issued with (or, for invoices posted before those were kept, its customer
// and the company profile as they stand), the XRechnung files and the Factur-X PDF.
#include <chrono>
#include <map>

#include "kontavia/booking/invoice_model.h"
#include "kontavia/core/clock.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/decimal.h"
#include "kontavia/core/errors.h"
#include "kontavia/pdf/business_document.h"
#include "kontavia/storage/e_invoice_export_store.h"
#include "kontavia/storage/invoice_model_store.h"
#include "kontavia/storage/invoice_parties.h"
#include "kontavia/storage/letterhead.h"
#include "kontavia/storage/numbering.h"

namespace kontavia {

namespace {

using einvoice::EInvoice;
using einvoice::OutgoingEInvoice;

// Written as the currency of each record, so the cent amounts read from the database are taken as
// euro cents without conversion.
constexpr const char* CURRENCY = "EUR";
constexpr const char* XRECHNUNG_KIND_WORD = "XRechnung";
// Used for the invoice subject and file name, and also as the line name where a position has no
// description.
constexpr const char* INVOICE_KIND_WORD = "Rechnung";
constexpr const char* CREDIT_NOTE_KIND_WORD = "Rechnungskorrektur";
constexpr const char* SMALL_BUSINESS_REASON = "Kleinunternehmer gemäß § 19 UStG";
// Percents are turned into whole hundredths: "2.5" becomes 250. The divisor 10000 in printed_model
// depends on this scale, so the two must change together.
constexpr int PERCENT_PLACES = 2;

// The stored invoice as the e-invoice needs it.
struct StoredInvoice {
    // Optional text columns arrive here as empty strings, so later code tests them with empty()
    // and needs no separate case for NULL.
    std::string id;
    std::string type;
    std::string number;
    std::string date;
    std::string partner_name;
    std::string partner_id;
    std::int64_t net_cents = 0;
    std::int64_t tax_cents = 0;
    std::int64_t gross_cents = 0;
    int tax_rate = 0;
    std::string description;
    std::string creator;
    DocumentKind kind = DocumentKind::INVOICE;
    TaxTreatment treatment = TaxTreatment::STANDARD;
    std::string exemption_reason;
    std::string delivery_date;
    std::string period_start;
    std::string period_end;
    std::string due_date;
    // No value means that no term was stored, which differs from a term of 0 days.
    std::optional<int> payment_terms_days;
    // Decimal text such as "2.5". A discount is written only when this is filled and
    // cash_discount_days has a value too.
    std::string cash_discount_percent;
    std::optional<int> cash_discount_days;
    std::string buyer_reference;
    std::string notes;
    std::string recipient_address;
    std::string buyer_vat_id;
    std::string buyer_tax_number;
    // Number and date of the invoice that a credit note corrects; both stay empty when the row
    // points to no other invoice.
    std::string corrected_number;
    std::string corrected_date;
    // Sum of the debit side of the payment entries linked to this invoice, in cents; 0 when there
    // are none.
    std::int64_t paid_cents = 0;
};

// Quantity and unit price stay decimal text, so no digit is lost on the way to the XML. The net
// amount is the stored one and is not recomputed from quantity times price, which could round
// differently.
struct StoredLine {
    int position_number = 0;
    std::string description;
    std::string quantity;
    std::string unit;
    std::string unit_price;
    int tax_rate = 0;
    std::int64_t net_cents = 0;
};

// One row of the tax breakdown. The category is the stored code; the XML takes it through
// category_of, which can replace it.
struct StoredGroup {
    int tax_rate = 0;
    std::string category;
    std::int64_t net_cents = 0;
    std::int64_t tax_cents = 0;
};

// Everything one e-invoice is written from, read in one snapshot.
struct InvoiceSource {
    StoredInvoice invoice;
    // The parties kept at posting; for an invoice posted before they were kept, the current
    // profile of its creator and the current record of its partner.
    InvoiceParties parties;
    // In order of position number, the order in which they appear in the XML and in the printed
    // invoice.
    std::vector<StoredLine> lines;
    std::vector<StoredGroup> groups;
};

// NULL and empty text become the same value here, for columns where the difference carries no
// meaning.
std::string text_or_empty(const SQLite::Column& column) {
    return column.isNull() ? std::string() : column.getString();
}
// Keeps NULL apart from 0, because payment_terms asks whether a number of days exists, not whether
// it is positive.
std::optional<int> int_or_none(const SQLite::Column& column) {
    return column.isNull() ? std::nullopt : std::optional<int>(column.getInt());
}

// Runs several queries one after the other, so the caller must hold a transaction on `db`; without
// it a write in between could pair the head of an invoice with lines or parties of another state.
// Throws when the id is unknown or the invoice is not an outgoing one.
InvoiceSource read_source(SQLite::Database& db, std::string_view invoice_id) {
    InvoiceSource source;
    StoredInvoice& invoice = source.invoice;
    {
        // The LEFT JOIN keeps invoices that correct nothing; an inner join would make them look
        // not found. COALESCE turns the sum over no payment entries into 0, so paid_cents can be
        // read without a NULL check.
        SQLite::Statement query(
            db,
            "SELECT i.id, i.invoice_type, i.invoice_number, i.invoice_date, i.partner_name, "
            "i.partner_id, i.net_cents, i.tax_cents, i.gross_cents, i.tax_rate, i.description, "
            "i.created_by_user_id, i.document_kind, i.tax_treatment, i.exemption_reason, "
            "i.delivery_date, i.service_period_start, i.service_period_end, i.due_date, "
            "i.payment_terms_days, i.cash_discount_percent, i.cash_discount_days, "
            "i.buyer_reference, i.notes, i.recipient_address, i.buyer_vat_id, "
            "i.buyer_tax_number, c.invoice_number, c.invoice_date, "
            "(SELECT COALESCE(SUM(l.debit_cents), 0) FROM journal_entries e "
            " JOIN journal_lines l ON l.journal_entry_id = e.id "
            " WHERE e.invoice_id = i.id AND e.entry_kind = 'payment') "
            "FROM invoices i LEFT JOIN invoices c ON c.id = i.corrects_invoice_id "
            "WHERE i.id = ?");
        query.bind(1, std::string(invoice_id));
        if (!query.executeStep()) throw InvoiceNotFoundError("Die Rechnung wurde nicht gefunden.");
        int column = 0;
        // Each call takes the next column, so the assignments below must follow the SELECT list
        // exactly. A column added to the query needs its assignment at the same place, or each
        // later field receives its neighbour's value.
        const auto next = [&]() { return query.getColumn(column++); };
        invoice.id = next().getString();
        invoice.type = next().getString();
        invoice.number = next().getString();
        invoice.date = next().getString();
        invoice.partner_name = next().getString();
        invoice.partner_id = text_or_empty(next());
        invoice.net_cents = next().getInt64();
        invoice.tax_cents = next().getInt64();
        invoice.gross_cents = next().getInt64();
        invoice.tax_rate = next().getInt();
        invoice.description = text_or_empty(next());
        invoice.creator = text_or_empty(next());
        // A stored kind other than "credit_note" counts as an ordinary invoice.
        invoice.kind =
            next().getString() == "credit_note" ? DocumentKind::CREDIT_NOTE : DocumentKind::INVOICE;
        // A treatment text that cannot be parsed falls back to the standard case instead of
        // failing the export.
        invoice.treatment =
            parse_tax_treatment(next().getString()).value_or(TaxTreatment::STANDARD);
        invoice.exemption_reason = next().getString();
        invoice.delivery_date = text_or_empty(next());
        invoice.period_start = text_or_empty(next());
        invoice.period_end = text_or_empty(next());
        invoice.due_date = text_or_empty(next());
        invoice.payment_terms_days = int_or_none(next());
        invoice.cash_discount_percent = next().getString();
        invoice.cash_discount_days = int_or_none(next());
        invoice.buyer_reference = next().getString();
        invoice.notes = next().getString();
        invoice.recipient_address = next().getString();
        invoice.buyer_vat_id = next().getString();
        invoice.buyer_tax_number = next().getString();
        invoice.corrected_number = text_or_empty(next());
        invoice.corrected_date = text_or_empty(next());
        invoice.paid_cents = next().getInt64();
    }
    // Tested after the row is read, so an unknown id is reported as not found, and before parties
    // and lines are loaded, which an incoming invoice has no use for here.
    if (invoice.type != "outgoing") {
        throw AccountingError("E-Rechnungen gibt es nur für Ausgangsrechnungen.");
    }
    // The parties kept at posting take precedence; current master data is consulted only if there
    // are none, so a later change of address does not reach an invoice that has its own copy.
    if (std::optional<InvoiceParties> kept = stored_invoice_parties(db, invoice_id)) {
        source.parties = std::move(*kept);
    } else {
        // The name, VAT ID and buyer reference stored on the invoice are handed over together with
        // the partner id, and the issuer is looked up through the user who created the invoice.
        source.parties = current_invoice_parties(db, letterhead_data(db, invoice.creator),
                                                 {invoice.partner_id, invoice.partner_name,
                                                  invoice.buyer_vat_id, invoice.buyer_reference});
    }
    {
        SQLite::Statement query(db,
                                "SELECT position_number, description, quantity, unit, unit_price, "
                                "tax_rate, net_cents FROM invoice_items WHERE invoice_id = ? "
                                "ORDER BY position_number");
        query.bind(1, std::string(invoice_id));
        while (query.executeStep()) {
            source.lines.push_back({query.getColumn(0).getInt(), query.getColumn(1).getString(),
                                    query.getColumn(2).getString(), query.getColumn(3).getString(),
                                    query.getColumn(4).getString(), query.getColumn(5).getInt(),
                                    query.getColumn(6).getInt64()});
        }
    }
    {
        // The fixed order by rate and category gives the breakdown the same sequence in each
        // export of an invoice.
        SQLite::Statement query(db,
                                "SELECT tax_rate, tax_category, net_cents, tax_cents "
                                "FROM invoice_tax_breakdown WHERE invoice_id = ? "
                                "ORDER BY tax_rate DESC, tax_category");
        query.bind(1, std::string(invoice_id));
        while (query.executeStep()) {
            source.groups.push_back({query.getColumn(0).getInt(), query.getColumn(1).getString(),
                                     query.getColumn(2).getInt64(), query.getColumn(3).getInt64()});
        }
    }
    return source;
}

// Line breaks as the XML reader gives them back: CR LF and CR become LF; outer blanks go.
std::string xml_text(std::string_view text) {
    // Applied before writing, so that the text in the record equals the text read back from the
    // finished XML. For example, a blank, "A", CR LF, "B", CR becomes "A", LF, "B".
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            // Skips the LF of a CR LF pair, which would otherwise give two line breaks.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    const auto first = out.find_first_not_of(" \t\n");
    // Text of blanks alone becomes empty, so the empty() tests in build_e_invoice treat it like a
    // field that was not filled in.
    if (first == std::string::npos) return {};
    const auto last = out.find_last_not_of(" \t\n");
    return out.substr(first, last - first + 1);
}

// The exact decimal text the reader gives back: "1.50" -> "1.5".
std::string plain_decimal(const std::string& text) {
    // Text that is not a decimal is passed on unchanged rather than dropped or replaced by zero.
    const auto number = Decimal::parse(text);
    return number ? number->to_plain_text() : text;
}

// The tax category of a stored group; an invoice of one amount written while the profile was
// a small business (rate 0 in the standard case) is exempt under § 19 UStG.
std::string category_of(const InvoiceSource& source, const StoredGroup& group) {
    // All three conditions are needed: a group with a rate above 0 keeps its stored category even
    // for a small business, and so does a group of an invoice with an explicit treatment.
    if (source.invoice.treatment == TaxTreatment::STANDARD && group.tax_rate == 0 &&
        source.parties.seller.small_business) {
        return "E";
    }
    return group.category;
}

// True for the explicit treatment, or for a standard invoice without tax whose seller is marked as
// a small business. The tax test matters when the current profile stands in for the kept seller:
// an invoice that charged VAT must not turn exempt because the profile changed afterwards.
bool is_small_business(const InvoiceSource& source) {
    return source.invoice.treatment == TaxTreatment::SMALL_BUSINESS ||
           (source.invoice.treatment == TaxTreatment::STANDARD &&
            source.parties.seller.small_business && source.invoice.tax_cents == 0);
}

// BT-120 and BT-121 of a category without German VAT.
std::pair<std::string, std::string> exemption_of(const InvoiceSource& source,
                                                 const std::string& category) {
    const TaxTreatment treatment = source.invoice.treatment;
    // Category E gives a reason text without a code, while the three below carry a fixed VATEX
    // code as well. The small business test comes first because such an invoice may be stored with
    // the standard treatment, whose note would not name the exemption.
    if (category == "E") {
        if (is_small_business(source)) return {SMALL_BUSINESS_REASON, ""};
        return {xml_text(tax_treatment_note(treatment, source.invoice.exemption_reason)), ""};
    }
    if (category == "AE") return {tax_treatment_note(treatment, {}), "VATEX-EU-AE"};
    if (category == "K") return {tax_treatment_note(treatment, {}), "VATEX-EU-IC"};
    if (category == "G") return {tax_treatment_note(treatment, {}), "VATEX-EU-G"};
    // Other categories, such as S, need no exemption, so both parts stay empty.
    return {"", ""};
}

// BT-20: the Skonto line in the form XRechnung reads (BR-DE-18) first, then the sentence.
std::string payment_terms(const StoredInvoice& invoice) {
    // With 2.5 percent, 10 days and no due date or term, the result is
    // "#SKONTO#TAGE=10#PROZENT=2.50#", a line break, then "Bei Zahlung innerhalb von 10 Tagen 2.5
    // % Skonto. Zahlbar sofort ohne Abzug."
    std::string terms;
    if (!invoice.cash_discount_percent.empty() && invoice.cash_discount_days) {
        const auto percent = Decimal::parse(invoice.cash_discount_percent);
        const auto hundredths = percent ? percent->to_scaled_integer(PERCENT_PLACES) : std::nullopt;
        // If the percent cannot be expressed in hundredths, the whole discount part is left out
        // and the payment term below is still written.
        if (hundredths) {
            const std::string text =
                Decimal::from_scaled(*hundredths, PERCENT_PLACES).to_plain_text();
            std::string fixed = text;
            // The structured line needs exactly two decimals, while the sentence keeps the short
            // form. "3" becomes "3.00"; in "2.5" the point and one digit make 2 characters, so a
            // zero is added; "2.25" stays as it is.
            const auto point = fixed.find('.');
            if (point == std::string::npos) {
                fixed += ".00";
            } else if (fixed.size() - point == 2) {
                fixed += "0";
            }
            // The line break belongs to the structured form: it ends the machine-readable line, so
            // the sentence must not be joined to it.
            terms += "#SKONTO#TAGE=" + std::to_string(*invoice.cash_discount_days) +
                     "#PROZENT=" + fixed + "#\n";
            terms += "Bei Zahlung innerhalb von " + std::to_string(*invoice.cash_discount_days) +
                     " Tagen " + text + " % Skonto. ";
        }
    }
    // A fixed due date wins over a number of days; with neither, the amount is due at once.
    if (!invoice.due_date.empty()) {
        terms += "Zahlbar ohne Abzug bis " + format_german_date(invoice.due_date) + ".";
    } else if (invoice.payment_terms_days) {
        terms += "Zahlbar innerhalb von " + std::to_string(*invoice.payment_terms_days) +
                 " Tagen ohne Abzug.";
    } else {
        terms += "Zahlbar sofort ohne Abzug.";
    }
    return terms;
}

// Maps the stored data to the record without refusing anything: absent data stays empty, so that
// missing_e_invoice_data can list it afterwards. It touches no database, and `kind` decides only
// the profile.
OutgoingEInvoice build_e_invoice(const InvoiceSource& source, EInvoiceKind kind) {
    const StoredInvoice& invoice = source.invoice;
    const SellerParty& issuer = source.parties.seller;
    const BuyerParty& customer = source.parties.buyer;
    OutgoingEInvoice out;
    EInvoice& record = out.record;
    const bool credit = invoice.kind == DocumentKind::CREDIT_NOTE;
    // Set to CII for both kinds; the syntax of an XRechnung download is passed to
    // checked_e_invoice separately.
    record.syntax = einvoice::InvoiceSyntax::CII;
    record.profile =
        std::string(kind == EInvoiceKind::XRECHNUNG ? einvoice::XRECHNUNG_PROFILE
                                                    : einvoice::FACTUR_X_EN16931_PROFILE);
    // The type code tells a credit note from an invoice; the amounts are taken as stored, without
    // a change of sign.
    record.type_code =
        std::string(credit ? einvoice::CREDIT_NOTE_TYPE_CODE : einvoice::INVOICE_TYPE_CODE);
    record.credit_note = credit;
    record.invoice_number = xml_text(invoice.number);
    record.issue_date = invoice.date;
    record.due_date = invoice.due_date;
    record.currency = CURRENCY;

    const std::string reference = xml_text(customer.buyer_reference);
    // A blank reference is replaced by a fixed placeholder, so this field is not left empty.
    record.buyer_reference =
        reference.empty() ? std::string(einvoice::NO_BUYER_REFERENCE) : reference;

    einvoice::TradeParty& seller = record.seller;
    seller.name = xml_text(issuer.name);
    seller.vat_id = xml_text(issuer.vat_id);
    seller.tax_number = xml_text(issuer.tax_number);
    seller.address.line_one = xml_text(issuer.street_line);
    seller.address.postcode = xml_text(issuer.postal_code);
    seller.address.city = xml_text(issuer.city);
    seller.address.country_code = xml_text(issuer.country_code);
    seller.contact.name = xml_text(issuer.contact_name);
    seller.contact.phone = xml_text(issuer.phone);
    seller.contact.email = xml_text(issuer.email);
    // The contact e-mail doubles as the electronic address. Address and scheme are set together,
    // so there is no scheme without an address.
    if (!seller.contact.email.empty()) {
        seller.electronic_address = seller.contact.email;
        seller.electronic_address_scheme = std::string(einvoice::EMAIL_ADDRESS_SCHEME);
    }

    einvoice::TradeParty& buyer = record.buyer;
    buyer.name = xml_text(customer.name);
    buyer.vat_id = xml_text(customer.vat_id);
    buyer.address.line_one = xml_text(customer.street_line);
    buyer.address.postcode = xml_text(customer.postal_code);
    buyer.address.city = xml_text(customer.city);
    buyer.address.country_code = xml_text(customer.country_code);
    const std::string email = xml_text(customer.email);
    if (!email.empty()) {
        buyer.electronic_address = email;
        buyer.electronic_address_scheme = std::string(einvoice::EMAIL_ADDRESS_SCHEME);
    }

    const std::string iban = xml_text(issuer.iban);
    // The payment details are written as a unit: without an IBAN, the means code, BIC and
    // remittance text stay unset too.
    if (!iban.empty()) {
        record.payment.means_code = std::string(einvoice::SEPA_CREDIT_TRANSFER);
        record.payment.iban = iban;
        record.payment.bic = xml_text(issuer.bic);
        record.payment.remittance_information = record.invoice_number;
    }

    // A service period counts only with both ends. Otherwise one date is written: the delivery
    // date, or the invoice date if there is none.
    if (!invoice.period_start.empty() && !invoice.period_end.empty()) {
        record.delivery.period_start = invoice.period_start;
        record.delivery.period_end = invoice.period_end;
    } else {
        record.delivery.date = invoice.delivery_date.empty() ? invoice.date : invoice.delivery_date;
    }

    // Maps a tax rate to the category written for it. The group loop fills it and the line loop
    // reads it, so the groups must be handled first for lines and breakdown to agree.
    std::map<int, std::string> categories;
    for (const StoredGroup& group : source.groups) {
        const std::string category = category_of(source, group);
        categories[group.tax_rate] = category;
        einvoice::TaxBreakdown breakdown;
        breakdown.category = category;
        breakdown.rate = std::to_string(group.tax_rate);
        breakdown.basis_cents = group.net_cents;
        breakdown.tax_cents = group.tax_cents;
        // Assigns the returned pair to both fields at once; they are empty for a category without
        // an exemption.
        std::tie(breakdown.exemption_reason, breakdown.exemption_reason_code) =
            exemption_of(source, category);
        record.tax_breakdown.push_back(std::move(breakdown));
        // K is the intra-Community supply, for which EN 16931 asks for a place of delivery; the
        // buyer's address serves as that place and must already be filled in at this point.
        if (category == "K") out.delivery_address = buyer.address;
    }
    // Added up from the lines, while the other totals come from the stored invoice.
    std::int64_t line_total = 0;
    for (const StoredLine& line : source.lines) {
        einvoice::InvoiceLine written;
        written.id = std::to_string(line.position_number);
        written.name = xml_text(line.description);
        // EN 16931 requires a name on each line, so an empty description gets a general word.
        if (written.name.empty()) written.name = INVOICE_KIND_WORD;
        written.quantity = plain_decimal(line.quantity);
        written.unit_code = line.unit;
        written.net_price = plain_decimal(line.unit_price);
        written.price_base_quantity = "1";
        written.net_cents = line.net_cents;
        // The same amount as net_cents in decimal form: 12345 becomes "123.45".
        written.net_amount = Decimal::from_scaled(line.net_cents, 2).to_plain_text();
        // The count() test comes first because reading an unknown rate with [] would insert an
        // empty category; a rate without a group is written as S.
        written.tax_category = categories.count(line.tax_rate) ? categories[line.tax_rate] : "S";
        written.tax_rate = std::to_string(line.tax_rate);
        line_total += line.net_cents;
        record.lines.push_back(std::move(written));
    }

    einvoice::DocumentTotals& totals = record.totals;
    totals.line_total_cents = line_total;
    totals.tax_basis_cents = invoice.net_cents;
    totals.tax_total_cents = invoice.tax_cents;
    totals.grand_total_cents = invoice.gross_cents;
    // Payments are capped at the gross amount so that the amount due cannot fall below zero: with
    // 11900 gross and 12000 paid, 11900 is prepaid and 0 is due. A credit note shows no
    // prepayment.
    totals.prepaid_cents = credit ? 0 : std::min(invoice.paid_cents, invoice.gross_cents);
    totals.amount_due_cents = invoice.gross_cents - totals.prepaid_cents;
    record.payment_terms = payment_terms(invoice);

    if (credit) {
        out.preceding_invoice_number = xml_text(invoice.corrected_number);
        out.preceding_invoice_date = invoice.corrected_date;
    }
    const std::string notes = xml_text(invoice.notes);
    if (!notes.empty()) out.notes.push_back(notes);
    // Follows the invoice's own notes, and uses the same test as the exemption reason, so both
    // statements appear together.
    if (is_small_business(source)) {
        out.notes.push_back(tax_treatment_note(TaxTreatment::SMALL_BUSINESS, {}));
    }
    return out;
}

// Joins the items as "A; B." and always throws, so callers need no return after it. They call it
// only with a list that has entries.
[[noreturn]] void refuse_missing(const std::vector<std::string>& missing) {
    std::string message = "Für eine gültige E-Rechnung fehlen: ";
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) message += "; ";
        message += missing[i];
    }
    throw AccountingError(message + ".");
}

boost::json::object readiness_record(const OutgoingEInvoice& invoice) {
    boost::json::array missing;
    for (std::string& item : einvoice::missing_e_invoice_data(invoice)) missing.emplace_back(item);
    // Must be read before the array is moved into the result, since a moved-from array no longer
    // tells whether anything was listed.
    const bool ready = missing.empty();
    return {{"ready", ready}, {"missing", std::move(missing)}};
}

// Relies on document_file_name returning a name that ends in ".pdf": those four characters are cut
// off and ".xml" is put in their place.
std::string xml_file_name(std::string_view number) {
    std::string name = document_file_name(XRECHNUNG_KIND_WORD, number);
    return name.substr(0, name.size() - std::string_view(".pdf").size()) + ".xml";
}

// "2025-03-05" plus `days` days.
std::string date_after(const std::string& iso, int days) {
    using namespace std::chrono;
    // A date that cannot be parsed gives an empty string instead of an error.
    const auto date = parse_iso_date(iso);
    if (!date) return {};
    // Counting on the day line handles month ends and leap years: "2025-01-31" plus 10 days is
    // "2025-02-10".
    const sys_days start =
        year_month_day{year{date->year}, month{static_cast<unsigned>(date->month)},
                       day{static_cast<unsigned>(date->day)}};
    const year_month_day end{start + std::chrono::days{days}};
    return format_iso_date({static_cast<int>(end.year()), static_cast<int>(unsigned(end.month())),
                            static_cast<int>(unsigned(end.day()))});
}

// The invoice model of the stored record, as the invoice PDF printed it at posting.
ModelInvoice printed_model(const InvoiceSource& source) {
    // Copies the stored texts as they are; the clean-up by xml_text and plain_decimal is for the
    // XML only.
    const StoredInvoice& invoice = source.invoice;
    ModelInvoice model;
    model.kind = invoice.kind;
    model.treatment = invoice.treatment;
    model.exemption_reason = invoice.exemption_reason;
    for (const StoredLine& line : source.lines) {
        InvoicePosition position;
        position.position_number = line.position_number;
        position.description = line.description;
        position.quantity = line.quantity;
        position.unit = line.unit;
        position.unit_price = line.unit_price;
        position.tax_rate = line.tax_rate;
        position.net = Money::from_cents(line.net_cents);
        model.positions.push_back(std::move(position));
    }
    for (const StoredGroup& group : source.groups) {
        model.breakdown.push_back({group.tax_rate, group.category,
                                   Money::from_cents(group.net_cents),
                                   Money::from_cents(group.tax_cents)});
    }
    model.delivery_date = invoice.delivery_date;
    model.service_period_start = invoice.period_start;
    model.service_period_end = invoice.period_end;
    model.due_date = invoice.due_date;
    model.payment_terms_days = invoice.payment_terms_days;
    model.cash_discount_percent = invoice.cash_discount_percent;
    model.cash_discount_days = invoice.cash_discount_days;
    // The same condition as in payment_terms, so print and XML both show a discount only when
    // percent and days are present.
    if (!invoice.cash_discount_percent.empty() && invoice.cash_discount_days) {
        const auto percent = Decimal::parse(invoice.cash_discount_percent);
        const auto hundredths = percent ? percent->to_scaled_integer(PERCENT_PLACES) : std::nullopt;
        if (hundredths) {
            // The Skonto amount: percent of the gross, rounded half away from zero.
            constexpr std::int64_t PER_TEN_THOUSAND = 10000;
            // With 11900 cents gross and 2.5 percent, the product is 11900 * 250 = 2975000; adding
            // 5000 and dividing by 10000 gives 298 cents for the exact 297.5. Multiplying first
            // keeps the fraction until the single rounding step.
            const std::int64_t product = invoice.gross_cents * *hundredths;
            model.cash_discount =
                Money::from_cents((product + PER_TEN_THOUSAND / 2) / PER_TEN_THOUSAND);
        }
        // The discount days count from the invoice date, not from delivery or posting.
        model.cash_discount_until = date_after(invoice.date, *invoice.cash_discount_days);
    }
    model.buyer_reference = invoice.buyer_reference;
    model.notes = invoice.notes;
    model.recipient_address = invoice.recipient_address;
    model.buyer_vat_id = invoice.buyer_vat_id;
    model.buyer_tax_number = invoice.buyer_tax_number;
    if (invoice.kind == DocumentKind::CREDIT_NOTE) {
        // Only the number and date of the corrected invoice were read from the database, so the
        // other parts stay empty.
        model.corrects =
            CorrectedInvoice{"", invoice.corrected_number, invoice.corrected_date, "", ""};
    }
    return model;
}

// The printed invoice of the stored record, laid out as the invoice PDF is at posting.
BusinessDocumentData invoice_document_data(const InvoiceSource& source) {
    const StoredInvoice& invoice = source.invoice;
    const bool credit = invoice.kind == DocumentKind::CREDIT_NOTE;
    BusinessDocumentData data;
    data.kind = "invoice";
    data.document_number = invoice.number;
    data.document_date = invoice.date;
    // Takes the same seller as the XML, so the letterhead and the embedded data name one issuer.
    fill_issuer(data, source.parties.seller);
    data.recipient_name = invoice.partner_name;
    data.recipient_address = invoice.recipient_address;
    data.subject =
        std::string(credit ? CREDIT_NOTE_KIND_WORD : INVOICE_KIND_WORD) + " " + invoice.number;
    data.description = invoice.description;
    data.net_cents = invoice.net_cents;
    data.tax_rate = invoice.tax_rate;
    data.tax_cents = invoice.tax_cents;
    data.gross_cents = invoice.gross_cents;
    // Decided by the same function as the XML exemption, which keeps the printed page and the
    // attached data in agreement.
    data.small_business = is_small_business(source);
    if (credit) {
        // Replaces the short subject set above, so that a credit note also names the invoice it
        // corrects and its date.
        data.subject = std::string(CREDIT_NOTE_KIND_WORD) + " " + invoice.number +
                       " zur Rechnung " + invoice.corrected_number + " vom " +
                       format_german_date(invoice.corrected_date);
    }
    fill_invoice_details(data, printed_model(source));
    return data;
}

// "2025-01-31T09:15:00+00:00" -> "2025-01-31T09:15:00Z".
std::string archive_timestamp(const Clock& clock) {
    // Length of "2025-01-31T09:15:00": 10 characters of date, the T and 8 of time. What follows is
    // the UTC offset, which "Z" expresses as well.
    constexpr std::size_t SECONDS_END = 19;
    return utc_timestamp(clock.now()).substr(0, SECONDS_END) + "Z";
}

}  // namespace

einvoice::OutgoingEInvoice EInvoiceExportStore::outgoing_e_invoice(std::string_view invoice_id,
                                                                   EInvoiceKind kind) const {
    Connection db = database_.connect();
    // Groups the reads into one snapshot. It is not committed, and its rollback on leaving the
    // method discards nothing, since only reads took place.
    SQLite::Transaction snapshot(db);
    return build_e_invoice(read_source(db, invoice_id), kind);
}

boost::json::object EInvoiceExportStore::readiness(std::string_view invoice_id) const {
    Connection db = database_.connect();
    SQLite::Transaction snapshot(db);
    // Read once and built twice, so both answers describe the same state. Absent data is part of
    // the answer here, while an unknown or incoming invoice still throws.
    const InvoiceSource source = read_source(db, invoice_id);
    return {{"xrechnung", readiness_record(build_e_invoice(source, EInvoiceKind::XRECHNUNG))},
            {"zugferd", readiness_record(build_e_invoice(source, EInvoiceKind::ZUGFERD))}};
}

EInvoiceFile EInvoiceExportStore::xrechnung(std::string_view invoice_id,
                                            einvoice::InvoiceSyntax syntax) const {
    const OutgoingEInvoice invoice = outgoing_e_invoice(invoice_id, EInvoiceKind::XRECHNUNG);
    const auto missing = einvoice::missing_e_invoice_data(invoice);
    // Refuses before the writer runs, so the user gets the full list of gaps instead of an error
    // from producing or reading back the XML.
    if (!missing.empty()) refuse_missing(missing);
    return {xml_file_name(invoice.record.invoice_number), "application/xml",
            einvoice::checked_e_invoice(invoice, syntax)};
}

EInvoiceFile EInvoiceExportStore::zugferd_pdf(std::string_view invoice_id) const {
    // Declared outside the block because both the XML and the printed page are made from it. The
    // block ends the transaction and gives up the connection before the slower work of writing and
    // rendering starts.
    InvoiceSource source;
    {
        Connection db = database_.connect();
        SQLite::Transaction snapshot(db);
        source = read_source(db, invoice_id);
    }
    const OutgoingEInvoice invoice = build_e_invoice(source, EInvoiceKind::ZUGFERD);
    const auto missing = einvoice::missing_e_invoice_data(invoice);
    if (!missing.empty()) refuse_missing(missing);
    FacturXAttachment attachment;
    // Factur-X embeds the CII syntax, so this method offers no choice of syntax.
    attachment.xml = einvoice::checked_e_invoice(invoice, einvoice::InvoiceSyntax::CII);
    attachment.timestamp = archive_timestamp(database_.clock());
    const bool credit = source.invoice.kind == DocumentKind::CREDIT_NOTE;
    // The file is named after the printed document, "Rechnung" or "Rechnungskorrektur" with the
    // number, as it is the invoice itself that carries the XML.
    return {document_file_name(credit ? CREDIT_NOTE_KIND_WORD : INVOICE_KIND_WORD,
                               source.invoice.number),
            "application/pdf",
            generate_factur_x_document(invoice_document_data(source), attachment)};
}

}  // namespace kontavia
