/*
 * Turns an invoice request into a checked model invoice, writes that model to the database and
 * renders it as JSON. The document kind is read first, because a credit note takes its tax
 * treatment from the stored original and may not exceed what earlier credit notes left of it.
 * Preparation then goes from positions to tax groups to totals, and on to dates and cash discount,
 * which need the totals and the due date. The finished model is the common input of the row
 * inserts, the column binding and the JSON members. Input that breaks a rule is refused with an
 * AccountingError carrying a German message.
 */
#include "kontavia/storage/invoice_model_store.h"

#include <chrono>
#include <map>

#include "kontavia/booking/account_catalogue.h"
#include "kontavia/booking/account_rules.h"
#include "kontavia/booking/tax.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/decimal.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"
#include "kontavia/storage/ledger_store.h"
#include "kontavia/storage/row.h"
#include "kontavia/storage/statement_binding.h"

namespace kontavia {

namespace {

namespace json = boost::json;

constexpr std::size_t MAX_POSITION_DESCRIPTION_LENGTH = 1000;
constexpr std::size_t MAX_NOTES_LENGTH = 2000;
constexpr std::size_t MAX_BUYER_REFERENCE_LENGTH = 100;
constexpr std::size_t MAX_EXEMPTION_REASON_LENGTH = 500;
constexpr int MAX_DAYS = 365;
// Scaling a percentage by two places gives basis points, so 2.5 becomes 250 and 100 becomes 10000.
constexpr int PERCENT_PLACES = 2;

std::string position_label(int number) { return "Position " + std::to_string(number); }

// A failure inside position `number`, with the position named in front of the message.
[[noreturn]] void refuse_position(int number, std::string_view message) {
    throw AccountingError(position_label(number) + ": " + std::string(message));
}

// Adds through sys_days, a plain count of days, so month ends and leap years need no special case:
// 2024-02-28 plus 2 days gives 2024-03-01. The date passed in must be valid, because
// year_month_day does not check its parts.
std::string add_days(const CalendarDate& date, int days) {
    using namespace std::chrono;
    const sys_days start = year_month_day{year{date.year}, month{static_cast<unsigned>(date.month)},
                                          day{static_cast<unsigned>(date.day)}};
    const year_month_day end{start + std::chrono::days{days}};
    return format_iso_date({static_cast<int>(end.year()), static_cast<int>(unsigned(end.month())),
                            static_cast<int>(unsigned(end.day()))});
}

// Empty text gives nullopt, so a caller can tell "not given" from a given 0 and fall back to a
// default. Anything that is not a whole number from 0 to MAX_DAYS throws with the caller's
// message.
std::optional<int> whole_days(std::string_view text, const char* message) {
    if (text.empty()) return std::nullopt;
    const auto number = Decimal::parse(text);
    const auto days = number && number->is_integer() ? number->to_scaled_integer(0) : std::nullopt;
    if (!days || *days < 0 || *days > MAX_DAYS) throw AccountingError(message);
    return static_cast<int>(*days);
}

// An ISO date member, empty when not given.
std::string checked_date(const std::string& text, const char* message) {
    if (text.empty()) return text;
    if (!parse_iso_date(text)) throw AccountingError(message);
    return text;
}

// Builds the record of a catalogue account without touching the accounts table. model_account
// returns it in place of a get_account record, so its members have to suit the same readers, such
// as check_counter_account.
json::object catalogue_record(const CatalogueAccount& account) {
    json::object record{{"code", account.code},
                        {"name", account.name},
                        {"category", account.category},
                        {"selectable", account.selectable},
                        {"usage", account.usage}};
    // The member is present even without an allowed rate, as JSON null.
    record["allowed_tax_rate"] =
        account.allowed_tax_rate ? json::value(*account.allowed_tax_rate) : json::value();
    return record;
}

// Amounts of one tax rate. They start as those of the corrected invoice and shrink with each
// earlier credit note, down to zero when the rate is fully credited.
struct OriginalGroup {
    Money net;
    Money tax;
};

// What remains of the corrected invoice per rate after its earlier credit notes.
struct Remainder {
    // Keyed by tax rate, highest first; remaining_positions numbers its positions in this order.
    std::map<int, OriginalGroup, std::greater<>> groups;
    // The original's positions as stored; earlier credit notes are not deducted from them, only
    // from the groups.
    std::vector<InvoicePosition> positions;
    TaxTreatment treatment = TaxTreatment::STANDARD;
    std::string exemption_reason;
    // Tells remaining_positions whether the original positions can be repeated as they are or only
    // the reduced groups still hold.
    bool credited_before = false;
};

// Loads the original's treatment, adds up its tax groups, deducts the groups of its earlier credit
// notes and finally copies its positions. Credit notes are stored with positive amounts, hence the
// subtraction: an original with 10000 net and 1900 tax, less a credit note of 4000 and 760, leaves
// 6000 and 1140.
Remainder read_remainder(SQLite::Database& db, const CorrectedInvoice& original) {
    Remainder remainder;
    {
        SQLite::Statement query(
            db, "SELECT tax_treatment, exemption_reason FROM invoices WHERE id = ?");
        query.bind(1, original.id);
        if (query.executeStep()) {
            // A stored name that cannot be parsed is treated as the standard case.
            remainder.treatment = parse_tax_treatment(query.getColumn(0).getString())
                                      .value_or(TaxTreatment::STANDARD);
            remainder.exemption_reason = query.getColumn(1).getString();
        }
    }
    {
        SQLite::Statement query(db,
                                "SELECT tax_rate, net_cents, tax_cents FROM invoice_tax_breakdown "
                                "WHERE invoice_id = ?");
        query.bind(1, original.id);
        while (query.executeStep()) {
            // The first access to a rate creates an empty group, and further rows of the same rate
            // add to it.
            auto& group = remainder.groups[query.getColumn(0).getInt()];
            group.net += Money::from_cents(query.getColumn(1).getInt64());
            group.tax += Money::from_cents(query.getColumn(2).getInt64());
        }
    }
    {
        // GROUP BY matters for more than the sums: without any credit note the query returns no
        // row, so credited_before stays false. A bare SUM would return one row of NULLs and set
        // it.
        SQLite::Statement query(
            db,
            "SELECT b.tax_rate, SUM(b.net_cents), SUM(b.tax_cents) FROM invoice_tax_breakdown b "
            "JOIN invoices c ON c.id = b.invoice_id WHERE c.corrects_invoice_id = ? "
            "AND c.document_kind = 'credit_note' GROUP BY b.tax_rate");
        query.bind(1, original.id);
        while (query.executeStep()) {
            remainder.credited_before = true;
            auto& group = remainder.groups[query.getColumn(0).getInt()];
            group.net -= Money::from_cents(query.getColumn(1).getInt64());
            group.tax -= Money::from_cents(query.getColumn(2).getInt64());
        }
    }
    SQLite::Statement query(db,
                            "SELECT position_number, description, quantity, unit, unit_price, "
                            "tax_rate, counter_account_code, net_cents FROM invoice_items "
                            "WHERE invoice_id = ? ORDER BY position_number");
    query.bind(1, original.id);
    while (query.executeStep()) {
        InvoicePosition position;
        position.position_number = query.getColumn(0).getInt();
        position.description = query.getColumn(1).getString();
        position.quantity = query.getColumn(2).getString();
        // The scaled units are derived from the stored text, with 0 for text that cannot be read.
        // The amount does not depend on them, as the net comes from its own column below.
        position.quantity_units = read_four_place_decimal(position.quantity).value_or(0);
        position.unit = query.getColumn(3).getString();
        position.unit_price = query.getColumn(4).getString();
        position.unit_price_units = read_four_place_decimal(position.unit_price).value_or(0);
        position.tax_rate = query.getColumn(5).getInt();
        position.counter_account_code = query.getColumn(6).getString();
        position.net = Money::from_cents(query.getColumn(7).getInt64());
        // A credit note that repeats these positions refers to each one by its own number.
        position.corrects_position_number = position.position_number;
        remainder.positions.push_back(std::move(position));
    }
    return remainder;
}

// The positions of a credit note without items: the corrected invoice's positions when nothing
// was credited before, else one position per rate with what remains.
std::vector<InvoicePosition> remaining_positions(const Remainder& remainder,
                                                 const CorrectedInvoice& original) {
    if (!remainder.credited_before) return remainder.positions;
    std::vector<InvoicePosition> positions;
    for (const auto& [rate, group] : remainder.groups) {
        // A rate that is already credited in full gets no position.
        if (group.net <= Money()) continue;
        InvoicePosition position;
        // Counted from the positions made so far, not from the groups, so a skipped rate leaves no
        // gap in the numbering.
        position.position_number = static_cast<int>(positions.size()) + 1;
        position.description = "Restbetrag zu Rechnung " + original.invoice_number;
        position.quantity = "1";
        position.quantity_units = INVOICE_DECIMAL_SCALE;
        position.unit = "LS";
        // Converts cents to the scale of unit prices, in which INVOICE_DECIMAL_SCALE stands for
        // one euro and a hundredth of it for one cent. With quantity 1 the unit price then equals
        // the remaining net.
        position.unit_price_units = group.net.cents() * (INVOICE_DECIMAL_SCALE / 100);
        position.unit_price = four_place_text(position.unit_price_units);
        position.tax_rate = rate;
        // The remainder of a rate is a single sum, so it can go to one account only: that of the
        // first original position with this rate.
        for (const auto& original_position : remainder.positions) {
            if (original_position.tax_rate == rate) {
                position.counter_account_code = original_position.counter_account_code;
                break;
            }
        }
        position.net = group.net;
        positions.push_back(std::move(position));
    }
    // No rate has a positive net left, so there is nothing a further credit note could take back.
    if (positions.empty()) {
        throw AccountingError("Die Rechnung " + original.invoice_number +
                              " ist bereits vollständig korrigiert.");
    }
    return positions;
}

// The small business flag decides first for outgoing invoices, so the requested treatment is then
// not even parsed. Otherwise empty text means standard, an unknown name is refused, and an
// incoming invoice may only use the standard case.
TaxTreatment read_treatment(const InvoiceRequest& request, InvoiceType type) {
    if (request.small_business && type == InvoiceType::OUTGOING) {
        return TaxTreatment::SMALL_BUSINESS;
    }
    if (request.tax_treatment.empty()) return TaxTreatment::STANDARD;
    const auto treatment = parse_tax_treatment(request.tax_treatment);
    if (!treatment) {
        throw AccountingError(
            "Steuerfall ist unbekannt. Zulässig sind standard, small_business, reverse_charge, "
            "intra_eu_supply, eu_service, export und exempt.");
    }
    if (*treatment != TaxTreatment::STANDARD && type == InvoiceType::INCOMING) {
        throw AccountingError(
            "Steuerfall: Eingangsrechnungen werden mit ihrem Steuersatz gebucht; die Steuerfälle "
            "gelten für Ausgangsrechnungen.");
    }
    return *treatment;
}

// The account records the positions of one invoice use, each looked up once.
using AccountCache = std::map<std::string, json::object>;

// Rate and account of a position in its tax case; the account record is checked for the type.
void settle_rate_and_account(SQLite::Database& db, InvoicePosition& position,
                             const PositionRequest& item, const InvoiceRequest& request,
                             InvoiceType type, TaxTreatment treatment, bool posting,
                             AccountCache& accounts) {
    const int number = position.position_number;
    const auto case_account = tax_treatment_revenue_account(treatment);
    // A treatment with its own revenue account fixes both rate and account of an outgoing
    // position. Whatever rate or account the request names is ignored here without an error.
    if (case_account && type == InvoiceType::OUTGOING) {
        position.tax_rate = 0;
        // § 19 keeps today's rule (8100); the other cases book on their own account.
        position.counter_account_code = std::string(*case_account);
    } else {
        // The rate of the position goes before the rate of the request, and the default applies
        // when neither is given. The error of the rate parser does not know the position, so it is
        // caught and thrown again with the number in front.
        try {
            position.tax_rate = item.tax_rate      ? tax_rate_from_text(*item.tax_rate)
                                : request.tax_rate ? tax_rate_from_text(*request.tax_rate)
                                                   : DEFAULT_TAX_RATE;
        } catch (const AccountingError& error) {
            refuse_position(number, error.what());
        }
        position.counter_account_code = item.counter_account_code;
        if (position.counter_account_code.empty()) {
            position.counter_account_code = request.counter_account_code;
        }
        // The default account depends on the rate, which is why the rate is settled first. An
        // incoming position gets no default; an empty code goes on to the lookup below.
        if (position.counter_account_code.empty() && type == InvoiceType::OUTGOING) {
            position.counter_account_code = std::string(default_revenue_account(position.tax_rate));
        }
    }
    try {
        // The lookup is shared between positions with the same code, but the check runs for each
        // position, since two positions on one account can have different rates. A lookup that
        // throws adds nothing to the cache.
        auto found = accounts.find(position.counter_account_code);
        if (found == accounts.end()) {
            found = accounts
                        .emplace(position.counter_account_code,
                                 model_account(db, position.counter_account_code, posting))
                        .first;
        }
        check_counter_account(found->second, type, position.tax_rate);
    } catch (const AccountingError& error) {
        refuse_position(number, error.what());
    }
}

// Checks one requested position and stops at the first rule it breaks. The account is settled last
// because with `posting` set that step can insert a row into the accounts table, which a position
// with a bad quantity or price should not reach.
InvoicePosition read_position(SQLite::Database& db, const std::optional<PositionRequest>& entry,
                              int number, const InvoiceRequest& request, InvoiceType type,
                              TaxTreatment treatment, bool posting, AccountCache& accounts) {
    if (!entry) throw AccountingError(position_label(number) + " ist ungültig.");
    const PositionRequest& item = *entry;
    InvoicePosition position;
    position.position_number = number;
    position.description =
        required_text(item.description, "Beschreibung in " + position_label(number),
                      MAX_POSITION_DESCRIPTION_LENGTH);
    // A missing quantity counts as 1, whereas a missing price has no such default.
    const std::string quantity = item.quantity.empty() ? "1" : item.quantity;
    const auto quantity_units = read_four_place_decimal(quantity);
    if (!quantity_units) {
        refuse_position(number,
                        "Die Menge muss größer als 0 sein und darf höchstens 4 Nachkommastellen "
                        "haben.");
    }
    position.quantity_units = *quantity_units;
    // The text is written anew from the parsed units, so the stored text and the number used for
    // calculating describe the same value however it was typed.
    position.quantity = four_place_text(*quantity_units);
    position.unit = item.unit.empty() ? std::string(DEFAULT_INVOICE_UNIT) : item.unit;
    if (find_invoice_unit(position.unit) == nullptr) {
        refuse_position(number, "Die Einheit \"" + position.unit + "\" ist nicht bekannt.");
    }
    const auto price_units = read_four_place_decimal(item.unit_price);
    if (!price_units) {
        refuse_position(number,
                        "Der Netto-Einzelpreis muss größer als 0 sein und darf höchstens 4 "
                        "Nachkommastellen haben.");
    }
    position.unit_price_units = *price_units;
    position.unit_price = four_place_text(*price_units);
    position.net = line_net(position.quantity_units, position.unit_price_units);
    // Quantity and price above zero can still yield no amount in whole cents: 1 times 0.0001 € is
    // far below one cent.
    if (position.net.is_zero()) refuse_position(number, "Der Nettobetrag ergibt 0,00 €.");
    if (!item.corrects_position_number.empty()) {
        // Parsed as a decimal so that a fraction is refused instead of being cut off. The range
        // follows the numbering of positions, from 1 up to MAX_INVOICE_ITEMS.
        const auto corrected = Decimal::parse(item.corrects_position_number);
        const auto value =
            corrected && corrected->is_integer() ? corrected->to_scaled_integer(0) : std::nullopt;
        if (!value || *value < 1 || *value > static_cast<std::int64_t>(MAX_INVOICE_ITEMS)) {
            refuse_position(number, "Die korrigierte Positionsnummer ist ungültig.");
        }
        position.corrects_position_number = static_cast<int>(*value);
    }
    settle_rate_and_account(db, position, item, request, type, treatment, posting, accounts);
    return position;
}

// The positions of the request: `items`, or one position from net_amount and description.
std::vector<InvoicePosition> requested_positions(SQLite::Database& db,
                                                 const InvoiceRequest& request, InvoiceType type,
                                                 TaxTreatment treatment, bool posting) {
    std::vector<std::optional<PositionRequest>> items;
    // Only a missing list leads to the single amount form below; a list that is present but empty
    // is refused.
    if (request.items) {
        items = *request.items;
        if (items.empty())
            throw AccountingError("Bitte mindestens eine Rechnungsposition angeben.");
        if (items.size() > MAX_INVOICE_ITEMS) {
            throw AccountingError("Eine Rechnung darf höchstens 200 Positionen enthalten.");
        }
    } else {
        // The single amount is turned into an ordinary item and then takes the same path as a
        // listed one, so both forms obey the same checks on text, price and account.
        const Money net = Money::from_cents(money_text_to_cents(request.net_amount));
        PositionRequest single;
        // A description of nothing but white space is replaced too; the required text check in
        // read_position would otherwise have to deal with it.
        single.description = trim_unicode(request.description).empty()
                                 ? std::string("Leistung gemäß Vereinbarung")
                                 : request.description;
        single.quantity = "1";
        single.unit = std::string(DEFAULT_INVOICE_UNIT);
        // Cents are brought to the four-place scale, as in remaining_positions, so that quantity 1
        // times this price gives the requested net again.
        single.unit_price = four_place_text(net.cents() * (INVOICE_DECIMAL_SCALE / 100));
        single.tax_rate = request.tax_rate;
        // No account is set on the item; settle_rate_and_account falls back to the account of the
        // request.
        items.emplace_back(single);
    }
    std::vector<InvoicePosition> positions;
    positions.reserve(items.size());
    // Lives for this one call, so the account records cannot go stale between invoices.
    AccountCache accounts;
    for (std::size_t i = 0; i < items.size(); ++i) {
        positions.push_back(read_position(db, items[i], static_cast<int>(i) + 1, request, type,
                                          treatment, posting, accounts));
    }
    return positions;
}

// A credit note's groups: never above what remains per rate; what remains in full takes the
// remaining tax, so that full reversals are exact to the cent.
void check_against_remainder(std::vector<TaxGroup>& groups, const Remainder& remainder,
                             const CorrectedInvoice& original) {
    Money remaining_gross;
    // Sums all rates of the original, including those the new credit note does not touch.
    for (const auto& [rate, group] : remainder.groups) remaining_gross += group.net + group.tax;
    for (auto& group : groups) {
        const auto found = remainder.groups.find(group.tax_rate);
        if (found == remainder.groups.end()) {
            throw AccountingError("Die Rechnung " + original.invoice_number +
                                  " enthält keinen Betrag zu " + std::to_string(group.tax_rate) +
                                  " %.");
        }
        // Compared per rate, so an amount left at one rate cannot cover too much credited at
        // another.
        if (group.net > found->second.net) {
            throw AccountingError(
                "Die Rechnungskorrektur übersteigt den noch nicht korrigierten Betrag der "
                "Rechnung " +
                original.invoice_number + ".");
        }
        // Tax rounded separately for each part can drift from the original. Take 6 cents net at 19
        // % with 1 cent tax, of which 3 cents net and 1 cent tax are already credited: 3 cents net
        // and 0 tax remain, while 19 % of 3 cents would round to 1 again. Taking over the
        // remaining tax makes the credit notes add up to the original.
        if (group.net == found->second.net) group.tax = found->second.tax;
    }
    // The net checks above do not see the tax. A partial credit whose rounded tax pushes the total
    // above the remaining gross is caught here, after full groups have received their remaining
    // tax.
    if (invoice_totals(groups).gross > remaining_gross) {
        throw AccountingError(
            "Die Rechnungskorrektur übersteigt den noch nicht korrigierten Betrag der Rechnung " +
            original.invoice_number + ".");
    }
}

// No partner reads as empty text, so callers need not tell a missing partner from a missing
// detail.
std::string partner_text(const std::optional<json::object>& partner, std::string_view key) {
    return partner ? read_text(*partner, key) : std::string();
}

}  // namespace

// Returns the record of an account, also when the account is so far only in the catalogue. With
// `join_chart` it is first inserted into the accounts table and then read like any other; without
// it the record is built in memory and the database stays unchanged. A code found in neither place
// is left to get_account, which reports the error.
json::object model_account(SQLite::Database& db, const std::string& code, bool join_chart) {
    SQLite::Statement exists(db, "SELECT 1 FROM accounts WHERE code = ?");
    exists.bind(1, code);
    if (!exists.executeStep()) {
        const CatalogueAccount* account = find_catalogue_account(code);
        if (account == nullptr) return get_account(db, code);  // "existiert nicht"
        if (!join_chart) return catalogue_record(*account);
        // OR IGNORE makes the insert a no-op if the code is already there; the record returned is
        // in either case the stored one.
        SQLite::Statement insert(db,
                                 "INSERT OR IGNORE INTO accounts (code, name, category, "
                                 "selectable, usage, allowed_tax_rate) VALUES (?, ?, ?, ?, ?, ?)");
        insert.bind(1, std::string(account->code));
        insert.bind(2, std::string(account->name));
        insert.bind(3, std::string(account->category));
        insert.bind(4, account->selectable ? 1 : 0);
        insert.bind(5, std::string(account->usage));
        // A missing rate is stored as NULL, which keeps it apart from an allowed rate of 0.
        if (account->allowed_tax_rate) {
            insert.bind(6, *account->allowed_tax_rate);
        } else {
            insert.bind(6);
        }
        insert.exec();
    }
    return get_account(db, code);
}

// Settles whether the request is an invoice or a credit note and, for the latter, loads the key
// data of the corrected invoice. Later steps test `corrects` to tell the two apart, so it is
// filled for each accepted credit note and stays empty for an invoice.
ModelKind read_model_kind(SQLite::Database& db, const InvoiceRequest& request) {
    ModelKind result;
    if (request.document_kind.empty() || request.document_kind == "invoice") {
        // A reference on an ordinary invoice is refused, not dropped, as it would otherwise vanish
        // without notice.
        if (!request.corrects_invoice_id.empty()) {
            throw AccountingError(
                "Eine korrigierte Rechnung kann nur bei einer Rechnungskorrektur angegeben "
                "werden.");
        }
        return result;
    }
    if (request.document_kind != "credit_note") {
        throw AccountingError("Die Belegart muss Rechnung oder Rechnungskorrektur sein.");
    }
    result.kind = DocumentKind::CREDIT_NOTE;
    if (request.corrects_invoice_id.empty()) {
        throw AccountingError("Bitte die Rechnung angeben, die korrigiert wird.");
    }
    SQLite::Statement query(db,
                            "SELECT id, invoice_type, invoice_number, invoice_date, partner_id, "
                            "partner_name, document_kind FROM invoices WHERE id = ?");
    query.bind(1, request.corrects_invoice_id);
    if (!query.executeStep()) {
        throw AccountingError("Die zu korrigierende Rechnung wurde nicht gefunden.");
    }
    // Credit notes cannot form chains. read_remainder relies on this: it deducts just those credit
    // notes that point directly at the invoice.
    if (query.getColumn(6).getString() != "invoice") {
        throw AccountingError("Eine Rechnungskorrektur kann nicht erneut korrigiert werden.");
    }
    // The type is compared only if the request names one.
    if (request.invoice_type &&
        query.getColumn(1).getString() != invoice_type_name(*request.invoice_type)) {
        throw AccountingError(
            "Die Rechnungskorrektur muss dieselbe Rechnungsart haben wie die korrigierte "
            "Rechnung.");
    }
    CorrectedInvoice original;
    original.id = query.getColumn(0).getString();
    original.invoice_number = query.getColumn(2).getString();
    original.invoice_date = query.getColumn(3).getString();
    // A NULL partner becomes empty text, which the partner check in prepare_model_invoice reads as
    // "invoice without partner".
    original.partner_id = query.getColumn(4).isNull() ? "" : query.getColumn(4).getString();
    original.partner_name = query.getColumn(5).getString();
    result.corrects = std::move(original);
    return result;
}

// Builds the complete model and throws at the first rule that is broken. It does not store the
// invoice; `posting` is merely handed down to the account lookup, where it allows a catalogue
// account to be added to the accounts table. `kind` is the result of read_model_kind.
ModelInvoice prepare_model_invoice(SQLite::Database& db, const InvoiceRequest& request,
                                   InvoiceType type, const ModelKind& kind,
                                   const std::string& invoice_date,
                                   const std::optional<json::object>& partner,
                                   const LetterheadData& letterhead, bool posting) {
    ModelInvoice invoice;
    invoice.kind = kind.kind;
    invoice.corrects = kind.corrects;
    // The caller has to pass a valid ISO date: value() throws std::bad_optional_access, not an
    // AccountingError, if it cannot be parsed.
    const auto invoice_day = parse_iso_date(invoice_date).value();

    std::optional<Remainder> remainder;
    if (invoice.corrects) {
        const CorrectedInvoice& original = *invoice.corrects;
        const std::string partner_id = partner_text(partner, "id");
        // With a partner the ids have to match; without one the original must have had none
        // either.
        const bool same_partner =
            partner ? partner_id == original.partner_id : original.partner_id.empty();
        if (!same_partner) {
            throw AccountingError(
                "Die Rechnungskorrektur muss an denselben Geschäftspartner gehen wie die "
                "korrigierte Rechnung.");
        }
        remainder = read_remainder(db, original);
        // Treatment and reason are taken from the original, so a credit note ignores those of the
        // request, including the small business flag.
        invoice.treatment = remainder->treatment;
        invoice.exemption_reason = remainder->exemption_reason;
    } else {
        invoice.treatment = read_treatment(request, type);
        invoice.exemption_reason =
            optional_text(request.exemption_reason, "Befreiungsgrund", MAX_EXEMPTION_REASON_LENGTH);
        if (invoice.treatment == TaxTreatment::EXEMPT && invoice.exemption_reason.empty()) {
            throw AccountingError(
                "Befreiungsgrund ist erforderlich: Bitte die Vorschrift der Steuerbefreiung "
                "angeben (z. B. § 4 Nr. 14 UStG).");
        }
    }

    // Without items a credit note takes back everything that remains, and those positions keep
    // their stored accounts without a new lookup. With items it is read like an invoice and
    // limited afterwards.
    if (remainder && !request.items) {
        invoice.positions = remaining_positions(*remainder, *invoice.corrects);
    } else {
        invoice.positions = requested_positions(db, request, type, invoice.treatment, posting);
    }
    invoice.breakdown = tax_breakdown(invoice.positions, invoice.treatment);
    // Has to run between the breakdown and the totals: it can replace the tax of a group, and
    // totals taken earlier would still contain the old tax.
    if (remainder) check_against_remainder(invoice.breakdown, *remainder, *invoice.corrects);
    invoice.totals = invoice_totals(invoice.breakdown);

    // Date or period of supply; by default the invoice date, as printed so far.
    invoice.delivery_date =
        checked_date(request.delivery_date, "Das Lieferdatum muss ein gültiges ISO-Datum sein.");
    invoice.service_period_start =
        checked_date(request.service_period_start,
                     "Der Beginn des Leistungszeitraums muss ein gültiges ISO-Datum sein.");
    invoice.service_period_end =
        checked_date(request.service_period_end,
                     "Das Ende des Leistungszeitraums muss ein gültiges ISO-Datum sein.");
    // True when exactly one end of the period is given; both or neither may pass.
    if (invoice.service_period_start.empty() != invoice.service_period_end.empty()) {
        throw AccountingError("Leistungszeitraum: Bitte Beginn und Ende angeben.");
    }
    if (!invoice.service_period_start.empty()) {
        // ISO dates put year, month and day in order with fixed widths, so comparing the text
        // compares the dates. The due date and discount checks below use the same property.
        if (invoice.service_period_end < invoice.service_period_start) {
            throw AccountingError("Leistungszeitraum: Das Ende liegt vor dem Beginn.");
        }
        if (!invoice.delivery_date.empty()) {
            throw AccountingError(
                "Bitte entweder ein Lieferdatum oder einen Leistungszeitraum angeben.");
        }
    } else if (invoice.delivery_date.empty()) {
        invoice.delivery_date = invoice_date;
    }

    // Due date: given, or from the payment terms of the request, the partner, the profile.
    invoice.payment_terms_days =
        whole_days(request.payment_terms_days,
                   "Zahlungsziel in Tagen: Bitte eine ganze Zahl von 0 bis 365 angeben.");
    // A given due date takes precedence over any payment terms. It may equal the invoice date but
    // not precede it.
    if (!request.due_date.empty()) {
        invoice.due_date = checked_date(request.due_date,
                                        "Das Fälligkeitsdatum muss ein gültiges ISO-Datum sein.");
        if (invoice.due_date < invoice_date) {
            throw AccountingError("Das Fälligkeitsdatum darf nicht vor dem Rechnungsdatum liegen.");
        }
        // Terms sent along with a due date are validated above and then dropped, so the stored
        // days cannot contradict the stored date.
        invoice.payment_terms_days.reset();
    } else {
        // The optional is tested, not the number, so terms of 0 days in the request count as
        // given. A partner value that is null or not an integer is passed over, and the letterhead
        // decides.
        if (!invoice.payment_terms_days && partner) {
            const auto* terms = partner->if_contains("payment_terms_days");
            if (terms != nullptr && terms->is_int64()) {
                invoice.payment_terms_days = static_cast<int>(terms->get_int64());
            }
        }
        if (!invoice.payment_terms_days) invoice.payment_terms_days = letterhead.payment_terms_days;
        // For example, 2024-01-20 with terms of 14 days is due on 2024-02-03.
        invoice.due_date = add_days(invoice_day, *invoice.payment_terms_days);
    }

    // Skonto: a percentage with up to two places below 100, and its days within the terms.
    if (!request.cash_discount_percent.empty() || !request.cash_discount_days.empty()) {
        // Either field alone leads here, so days without a percentage are refused just like a
        // percentage without days.
        const auto percent = parse_decimal_with_comma(request.cash_discount_percent);
        // The upper bound is in basis points: 99.99 becomes 9999 and passes, 100 becomes 10000 and
        // is refused.
        if (!percent || !percent->is_finite() || percent->sign() <= 0 ||
            percent->decimal_places() > PERCENT_PLACES ||
            percent->to_scaled_integer(PERCENT_PLACES).value_or(0) >= 100 * 100) {
            throw AccountingError(
                "Skonto in Prozent: Bitte einen Wert über 0 und unter 100 mit höchstens zwei "
                "Nachkommastellen angeben.");
        }
        invoice.cash_discount_days =
            whole_days(request.cash_discount_days,
                       "Skontofrist in Tagen: Bitte eine ganze Zahl von 0 bis 365 angeben.");
        if (!invoice.cash_discount_days) {
            throw AccountingError("Skontofrist in Tagen ist erforderlich.");
        }
        const std::string deadline = add_days(invoice_day, *invoice.cash_discount_days);
        // The discount period may end on the due date itself. The due date must therefore be
        // settled before this block.
        if (deadline > invoice.due_date) {
            throw AccountingError("Die Skontofrist darf nicht nach dem Fälligkeitsdatum enden.");
        }
        const auto basis_points = *percent->to_scaled_integer(PERCENT_PLACES);
        // Kept as the plain text of the parsed number, not as entered, so a decimal comma in the
        // input is not carried into the stored value.
        invoice.cash_discount_percent = percent->to_plain_text();
        invoice.cash_discount_until = deadline;
        // A gross of 11900 cents at 2 % gives 11900 * 200 / 10000 = 238 cents. cash_discount_of in
        // invoice_match_keys.cpp calculates in the same way for the bank matching; changing the
        // scale or rounding in one place alone would make the two disagree.
        invoice.cash_discount = Money::from_cents(
            rounded_product_quotient(invoice.totals.gross.cents(), basis_points, 10000)
                .value_or(0));
    }

    invoice.buyer_reference =
        optional_text(request.buyer_reference, "Leitweg-ID", MAX_BUYER_REFERENCE_LENGTH);
    // The reference of the request takes precedence; that of the partner fills in only when it is
    // empty.
    if (invoice.buyer_reference.empty())
        invoice.buyer_reference = partner_text(partner, "buyer_reference");
    invoice.notes = optional_text(request.notes, "Bemerkungen", MAX_NOTES_LENGTH);
    // The partner's details are copied into the model, and bind_model_columns binds them as values
    // of the invoice itself.
    invoice.recipient_address = partner_text(partner, "address");
    invoice.buyer_vat_id = partner_text(partner, "vat_id");
    invoice.buyer_tax_number = partner_text(partner, "tax_number");

    // These requirements apply to outgoing invoices and their credit notes; an incoming invoice is
    // accepted without them.
    if (type == InvoiceType::OUTGOING) {
        // § 14 Abs. 4 Nr. 2 UStG: the seller's Steuernummer or USt-IdNr.
        if (letterhead.tax_number.empty() && letterhead.vat_id.empty()) {
            throw AccountingError(
                "Steuernummer oder USt-IdNr. des Unternehmens fehlt: Bitte in den Einstellungen "
                "hinterlegen.");
        }
        // The check above is satisfied by a tax number alone. These two treatments need the VAT id
        // on both sides, so they are tested separately.
        const bool both_vat_ids = invoice.treatment == TaxTreatment::INTRA_EU_SUPPLY ||
                                  invoice.treatment == TaxTreatment::EU_SERVICE;
        if (both_vat_ids && letterhead.vat_id.empty()) {
            throw AccountingError(
                "USt-IdNr. des Unternehmens fehlt: Sie ist für diesen Steuerfall erforderlich.");
        }
        if (both_vat_ids && invoice.buyer_vat_id.empty()) {
            throw AccountingError(
                "USt-IdNr. des Kunden fehlt: Sie ist für diesen Steuerfall erforderlich "
                "(Stammdaten des Geschäftspartners).");
        }
        // Less strict than the two EU cases: either of the buyer's numbers will do.
        if (invoice.treatment == TaxTreatment::REVERSE_CHARGE && invoice.buyer_vat_id.empty() &&
            invoice.buyer_tax_number.empty()) {
            throw AccountingError(
                "USt-IdNr. oder Steuernummer des Kunden fehlt: Sie ist bei Steuerschuldnerschaft "
                "des Leistungsempfängers erforderlich.");
        }
        // § 33 UStDV: only small-amount invoices may leave out the buyer's address.
        if (trim_unicode(invoice.recipient_address).empty() &&
            invoice.totals.gross.cents() > SMALL_AMOUNT_INVOICE_LIMIT_CENTS) {
            // A gross exactly at the limit still passes without an address, and an address of only
            // white space counts as missing.
            throw AccountingError(
                "Anschrift des Kunden fehlt: Nur Kleinbetragsrechnungen bis 250 € brutto dürfen "
                "ohne Anschrift ausgestellt werden.");
        }
    }
    return invoice;
}

// Wraps amounts that are already settled into a model with one position. Net and tax are taken
// over as given, with no recalculation from the rate and no checks, so the caller answers for
// their consistency. Due date, terms and discount keep their defaults.
ModelInvoice single_position_invoice(const std::string& description, const std::string& account,
                                     std::int64_t net_cents, int tax_rate, std::int64_t tax_cents,
                                     const std::string& invoice_date) {
    ModelInvoice invoice;
    InvoicePosition position;
    position.position_number = 1;
    position.description = description;
    position.quantity = "1";
    position.quantity_units = INVOICE_DECIMAL_SCALE;
    position.unit = std::string(DEFAULT_INVOICE_UNIT);
    // The cents are read as a number with two places: 12345 becomes 123.45.
    position.unit_price = Decimal::from_scaled(net_cents, 2).to_plain_text();
    // The scaled price is not filled in here; store_model_rows and position_records use the text
    // and the net, so code that calculates from the units must not expect them in such a model.
    position.unit_price_units = 0;
    position.tax_rate = tax_rate;
    position.counter_account_code = account;
    position.net = Money::from_cents(net_cents);
    invoice.positions.push_back(position);
    // Without tax the category is looked up for rate 0, while the group itself keeps the rate that
    // was passed in.
    invoice.breakdown.push_back(
        {tax_rate, std::string(tax_category(TaxTreatment::STANDARD, tax_cents > 0 ? tax_rate : 0)),
         Money::from_cents(net_cents), Money::from_cents(tax_cents)});
    invoice.totals = invoice_totals(invoice.breakdown);
    invoice.delivery_date = invoice_date;
    return invoice;
}

// Writes the rows that hang on an invoice, one per position and one per tax group. The invoice's
// own row is not written here; bind_model_columns supplies values for it.
void store_model_rows(SQLite::Database& db, const std::string& invoice_id,
                      const ModelInvoice& invoice) {
    const ReusedStatement reused_item(
        db,
        "INSERT INTO invoice_items (invoice_id, position_number, description, quantity, unit, "
        "unit_price, tax_rate, counter_account_code, net_cents, corrects_position_number) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    SQLite::Statement& item = *reused_item;
    for (const auto& position : invoice.positions) {
        // SQLite rejects new bindings on a statement that has been stepped until it is reset, so
        // the reset has to come before the first bind of each round.
        item.reset();
        item.bind(1, invoice_id);
        item.bind(2, position.position_number);
        item.bind(3, position.description);
        item.bind(4, position.quantity);
        item.bind(5, position.unit);
        item.bind(6, position.unit_price);
        item.bind(7, position.tax_rate);
        item.bind(8, position.counter_account_code);
        item.bind(9, static_cast<std::int64_t>(position.net.cents()));
        // The NULL must be bound explicitly, because a reset keeps earlier bindings: after a
        // position that corrects number 3, the next one without a reference would otherwise store
        // 3 as well.
        if (position.corrects_position_number) {
            item.bind(10, *position.corrects_position_number);
        } else {
            item.bind(10);
        }
        item.exec();
    }
    const ReusedStatement reused_group_insert(db,
                                              "INSERT INTO invoice_tax_breakdown (invoice_id, "
                                              "tax_rate, tax_category, net_cents, tax_cents) "
                                              "VALUES (?, ?, ?, ?, ?)");
    SQLite::Statement& group_insert = *reused_group_insert;
    // read_remainder later reads these rows back, both as the starting amounts of a corrected
    // invoice and as the deductions of its credit notes.
    for (const auto& group : invoice.breakdown) {
        group_insert.reset();
        group_insert.bind(1, invoice_id);
        group_insert.bind(2, group.tax_rate);
        group_insert.bind(3, group.tax_category);
        group_insert.bind(4, static_cast<std::int64_t>(group.net.cents()));
        group_insert.bind(5, static_cast<std::int64_t>(group.tax.cents()));
        group_insert.exec();
    }
}

// Binds the model's columns one after another. `index` is the last position already used, and the
// return value is the last one used here, so with 10 passed in the first value goes to 11 and 26
// comes back. The order of the binds has to match the columns in the caller's SQL; a new column
// must be added in both places.
int bind_model_columns(SQLite::Statement& statement, int index, const ModelInvoice& invoice) {
    statement.bind(++index, std::string(document_kind_name(invoice.kind)));
    // Both branches advance the index. Skipping the bind for an ordinary invoice would shift all
    // later values by one column.
    if (invoice.corrects) {
        statement.bind(++index, invoice.corrects->id);
    } else {
        statement.bind(++index);
    }
    statement.bind(++index, std::string(tax_treatment_name(invoice.treatment)));
    statement.bind(++index, invoice.exemption_reason);
    // Missing dates are stored as NULL, unlike texts such as the notes or the discount percentage,
    // which are stored empty.
    bind_text_or_null(statement, ++index, invoice.delivery_date);
    bind_text_or_null(statement, ++index, invoice.service_period_start);
    bind_text_or_null(statement, ++index, invoice.service_period_end);
    bind_text_or_null(statement, ++index, invoice.due_date);
    if (invoice.payment_terms_days) {
        statement.bind(++index, *invoice.payment_terms_days);
    } else {
        statement.bind(++index);
    }
    statement.bind(++index, invoice.cash_discount_percent);
    // The days and the percentage are bound, but not the discount amount or its deadline, which
    // appear only in the JSON members.
    if (invoice.cash_discount_days) {
        statement.bind(++index, *invoice.cash_discount_days);
    } else {
        statement.bind(++index);
    }
    statement.bind(++index, invoice.buyer_reference);
    statement.bind(++index, invoice.notes);
    statement.bind(++index, invoice.recipient_address);
    statement.bind(++index, invoice.buyer_vat_id);
    statement.bind(++index, invoice.buyer_tax_number);
    return index;
}

// Gives the positions as JSON in their existing order. The unit appears both as its code and as a
// label looked up from that code; the net is in cents, while quantity and price stay text and so
// keep their decimal places.
json::array position_records(const std::vector<InvoicePosition>& positions) {
    json::array records;
    for (const auto& position : positions) {
        json::object record{{"position_number", position.position_number},
                            {"description", position.description},
                            {"quantity", position.quantity},
                            {"unit", position.unit},
                            {"unit_label", invoice_unit_label(position.unit)},
                            {"unit_price", position.unit_price},
                            {"tax_rate", position.tax_rate},
                            {"counter_account_code", position.counter_account_code},
                            {"net_cents", position.net.cents()}};
        // Present in each record, as null when the position corrects none, so readers need not
        // test for the member.
        record["corrects_position_number"] = position.corrects_position_number
                                                 ? json::value(*position.corrects_position_number)
                                                 : json::value();
        records.push_back(std::move(record));
    }
    return records;
}

// Gives the tax groups as JSON in the order of the breakdown, with amounts in cents.
json::array breakdown_records(const std::vector<TaxGroup>& groups) {
    json::array records;
    for (const auto& group : groups) {
        records.push_back(json::object{{"tax_rate", group.tax_rate},
                                       {"tax_category", group.tax_category},
                                       {"net_cents", group.net.cents()},
                                       {"tax_cents", group.tax.cents()}});
    }
    return records;
}

// Adds the model's members to a record the caller has already begun; members of the same name are
// overwritten. The recipient's address and tax ids are not among them.
void add_model_members(json::object& record, const ModelInvoice& invoice) {
    // Turns empty text into null for dates and the discount percentage. Exemption reason, buyer
    // reference and notes bypass it and appear as empty strings.
    const auto text_or_null = [](const std::string& text) {
        return text.empty() ? json::value() : json::value(text);
    };
    record["document_kind"] = document_kind_name(invoice.kind);
    record["corrects_invoice_id"] =
        invoice.corrects ? json::value(invoice.corrects->id) : json::value();
    record["corrects_invoice_number"] =
        invoice.corrects ? json::value(invoice.corrects->invoice_number) : json::value();
    record["tax_treatment"] = tax_treatment_name(invoice.treatment);
    record["exemption_reason"] = invoice.exemption_reason;
    // Derived from treatment and reason at this point; the model holds no note of its own.
    record["tax_note"] = tax_treatment_note(invoice.treatment, invoice.exemption_reason);
    record["items"] = position_records(invoice.positions);
    record["tax_breakdown"] = breakdown_records(invoice.breakdown);
    record["delivery_date"] = text_or_null(invoice.delivery_date);
    record["service_period_start"] = text_or_null(invoice.service_period_start);
    record["service_period_end"] = text_or_null(invoice.service_period_end);
    record["due_date"] = text_or_null(invoice.due_date);
    record["payment_terms_days"] =
        invoice.payment_terms_days ? json::value(*invoice.payment_terms_days) : json::value();
    record["cash_discount_percent"] = text_or_null(invoice.cash_discount_percent);
    record["cash_discount_days"] =
        invoice.cash_discount_days ? json::value(*invoice.cash_discount_days) : json::value();
    // A plain number even without a discount, so the percentage or the days tell whether one was
    // agreed.
    record["cash_discount_cents"] = invoice.cash_discount.cents();
    record["cash_discount_until"] = text_or_null(invoice.cash_discount_until);
    record["buyer_reference"] = invoice.buyer_reference;
    record["notes"] = invoice.notes;
}

}  // namespace kontavia
