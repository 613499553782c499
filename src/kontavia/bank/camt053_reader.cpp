/*
 * Turns a camt.053 document into statement records by walking the XML tree once. The entry
 * function parses the bytes, checks the root element and its namespace, and hands both to a reader
 * that goes statement by statement and entry by entry. Lookups are tied to the root's exact
 * namespace. While it descends, the reader keeps its current position in two counters, which must
 * be set before anything below is read, because error messages take their place from them. The
 * first unreadable amount or date in a booked entry or a used balance ends the whole read with an
 * XmlError.
 */
#include "kontavia/bank/camt053_reader.h"

#include <memory>
#include <string>
#include <vector>

#include "kontavia/core/iban.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/unicode.h"
#include "kontavia/core/xml_document.h"

namespace kontavia::bank {
namespace {

// Ends before the version number, so a namespace ending in "001.02" and one ending in "001.08"
// both pass the check in read_camt053.
constexpr std::string_view CAMT053_NAMESPACE_PREFIX =
    "urn:iso:std:iso:20022:tech:xsd:camt.053.001.";
constexpr std::string_view NOT_A_STATEMENT_MESSAGE =
    "Die XML-Datei ist kein Kontoauszug im Format camt.053.";
constexpr std::string_view NO_STATEMENT_MESSAGE = "Die camt.053-Datei enthält keinen Kontoauszug.";
constexpr std::string_view BOOKED_STATUS = "BOOK";
constexpr std::string_view CREDIT = "CRDT";
constexpr std::string_view DEBIT = "DBIT";

// Where a problem is, for messages: "Auszug 1" or "Buchung 3 in Auszug 1".
std::string where(std::size_t statement, std::size_t entry) {
    // `statement` counts from 0 and `entry` from 1; entry 0 stands for a problem outside the
    // entries, such as in a balance. where(1, 0) gives "Auszug 2".
    std::string text = "Auszug " + std::to_string(statement + 1);
    if (entry > 0) text = "Buchung " + std::to_string(entry) + " in " + text;
    return text;
}

// xmlGetProp hands over a buffer allocated by libxml2, which has to be released with xmlFree and
// not with delete.
struct XmlTextFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

// Walks element paths ("Acct/Id/IBAN") below a node, every step a child element of the
// statement's namespace. Walking the children directly keeps reading a statement of many
// thousand entries close to the parse time; an XPath expression per value would cost several
// times as much.
class Elements {
  public:
    // Keeps its own copy of the name, so the lookups don't depend on how long the caller's view
    // stays valid.
    explicit Elements(std::string_view namespace_name) : namespace_(namespace_name) {}

    // Direct children only, in document order. A null node gives an empty list, so the result of
    // at() can be passed in without a check.
    std::vector<xmlNode*> children(xmlNode* node, std::string_view name) const {
        std::vector<xmlNode*> found;
        for (xmlNode* child = node == nullptr ? nullptr : node->children; child != nullptr;
             child = child->next) {
            if (is_element(child, name)) found.push_back(child);
        }
        return found;
    }

    // The first element at `path` below `node`, or null.
    xmlNode* at(xmlNode* node, std::string_view path) const {
        // Each pass cuts one step off the path and moves to the first child of that name:
        // "Acct/Id/IBAN" goes to Acct, then Id, then IBAN. There is no going back: if the first
        // Acct has no Id, the result is null even when a second Acct has one. A null node stays
        // null.
        while (node != nullptr && !path.empty()) {
            const std::size_t slash = path.find('/');
            const std::string_view step = path.substr(0, slash);
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
            xmlNode* child = node->children;
            while (child != nullptr && !is_element(child, step)) child = child->next;
            node = child;
        }
        return node;
    }

    // Callers take an empty result as "absent" and then try another path or report the problem.
    std::string text(xmlNode* node, std::string_view path) const {
        return node_text(at(node, path));
    }

    // The trimmed value of attribute `name` of the element at `path`; empty when absent.
    std::string attribute(xmlNode* node, std::string_view path, const char* name) const {
        xmlNode* element = at(node, path);
        if (element == nullptr) return {};
        // The attribute comes as an allocated copy, or null when there is none; the unique_ptr
        // frees it after the trimmed text has been built from it.
        const std::unique_ptr<xmlChar, XmlTextFree> value(xmlGetProp(element, BAD_CAST name));
        return value ? trim_unicode(reinterpret_cast<const char*>(value.get())) : std::string();
    }

  private:
    // Indented files have text nodes between their elements, so the node type is tested before the
    // name. An element of the same name in another namespace does not match.
    bool is_element(const xmlNode* node, std::string_view name) const {
        return node->type == XML_ELEMENT_NODE && local_name_of(node) == name &&
               namespace_of(node) == namespace_;
    }

    std::string namespace_;
};

// Reads one parsed document. It holds a pointer into that document, which therefore has to outlive
// the reader. statement_ and entry_ are the reading position that fail() turns into text.
class CamtReader {
  public:
    CamtReader(const XmlDocument& document, std::string_view namespace_name)
        : root_(document.root()), elements_(namespace_name) {}

    StatementFile read() {
        StatementFile file;
        file.format = StatementFormat::CAMT053;
        const std::vector<xmlNode*> statements =
            elements_.children(elements_.at(root_, "BkToCstmrStmt"), "Stmt");
        // A document without BkToCstmrStmt ends here too, because at() then gives null and
        // children() an empty list.
        if (statements.empty()) throw XmlError(std::string(NO_STATEMENT_MESSAGE));
        for (std::size_t index = 0; index < statements.size(); ++index) {
            statement_ = index;
            file.statements.push_back(read_statement(statements[index]));
        }
        return file;
    }

  private:
    BankStatement read_statement(xmlNode* node) {
        BankStatement statement;
        statement.statement_id = elements_.text(node, "Id");
        std::string iban = elements_.text(node, "Acct/Id/IBAN");
        // An account without an IBAN is named by its other identification, so `iban` may hold
        // something that is no IBAN. It is brought to a common form here but not validated.
        if (iban.empty()) iban = elements_.text(node, "Acct/Id/Othr/Id");
        statement.iban = normalize_iban(iban);
        statement.currency = elements_.text(node, "Acct/Ccy");
        // Reset before the balances are read, so that an error in one of them is reported for the
        // statement and not for the last entry of the previous one.
        entry_ = 0;
        statement.opening_balance = balance(node, "OPBD");
        // The balance at which the previous period closed stands in for a missing opening balance.
        if (!statement.opening_balance) statement.opening_balance = balance(node, "PRCD");
        statement.closing_balance = balance(node, "CLBD");
        for (xmlNode* entry : elements_.children(node, "Ntry")) {
            // Counted before the status filter, so the number in a message is the position among
            // all Ntry elements: with a pending first entry, the first booked one is "Buchung 2".
            ++entry_;
            if (elements_.text(entry, "Sts") != BOOKED_STATUS) continue;
            read_entry(entry, statement.transactions);
        }
        return statement;
    }

    // Takes the first Bal with this code. nullopt means the statement has no such balance; one
    // that is there but has a bad sign, amount or date throws instead.
    std::optional<StatementBalance> balance(xmlNode* statement, std::string_view code) {
        xmlNode* node = nullptr;
        for (xmlNode* each : elements_.children(statement, "Bal")) {
            if (elements_.text(each, "Tp/CdOrPrtry/Cd") == code) {
                node = each;
                break;
            }
        }
        if (node == nullptr) return std::nullopt;
        StatementBalance result;
        result.amount_cents = signed_amount(node, "Saldo");
        result.currency = elements_.attribute(node, "Amt", "Ccy");
        result.date = date_of(node, "Dt", "Saldo");
        return result;
    }

    // The amount of `node`'s Amt with the sign of its CdtDbtInd.
    std::int64_t signed_amount(xmlNode* node, std::string_view what) {
        const std::string indicator = elements_.text(node, "CdtDbtInd");
        // The file states amounts without a sign, so a missing or unknown indicator can't be
        // defaulted without risking the wrong direction. "12.50" with DBIT becomes -1250.
        if (indicator != CREDIT && indicator != DEBIT) {
            fail("Soll/Haben-Kennzeichen fehlt oder ist ungültig", what);
        }
        const std::int64_t cents = amount(node, what);
        return indicator == DEBIT ? -cents : cents;
    }

    std::int64_t amount(xmlNode* node, std::string_view what) {
        const std::string text = elements_.text(node, "Amt");
        const std::optional<std::int64_t> cents = exact_cents(text);
        // A negative amount is refused because the direction comes from the indicator alone:
        // "-5.00" with DBIT would otherwise turn into money received.
        if (!cents || *cents < 0) {
            fail("Betrag \"" + text + "\" ist kein Betrag in ganzen Cent", what);
        }
        return *cents;
    }

    // The date of `path`'s Dt or DtTm (its calendar day as written).
    std::string date_of(xmlNode* node, std::string_view path, std::string_view what) {
        const std::string base(path);
        std::string text = elements_.text(node, base + "/Dt");
        // "2024-03-01T23:30:00+01:00" is cut to "2024-03-01" with no time zone conversion, so the
        // day stays the one the bank wrote. Missing text ends in the error below.
        if (text.empty()) text = elements_.text(node, base + "/DtTm").substr(0, 10);
        if (!parse_iso_date(text)) fail("Datum fehlt oder ist ungültig", what);
        return text;
    }

    // Appends one transaction for the entry, or one per detail for a batch. `base` collects what
    // the entry itself states and serves as the template that read_detail refines.
    void read_entry(xmlNode* entry, std::vector<BankTransaction>& transactions) {
        BankTransaction base;
        base.amount_cents = signed_amount(entry, "Buchung");
        base.currency = elements_.attribute(entry, "Amt", "Ccy");
        const std::string reversal = elements_.text(entry, "RvslInd");
        // XML Schema allows both spellings of a true boolean.
        base.reversal = reversal == "true" || reversal == "1";
        base.booking_date = date_of(entry, "BookgDt", "Buchung");
        // Asks for the element and not for its text, so a value date that is present but
        // unreadable is an error and only a missing one falls back to the booking date.
        base.value_date = elements_.at(entry, "ValDt") != nullptr
                              ? date_of(entry, "ValDt", "Buchung")
                              : base.booking_date;
        base.bank_reference = elements_.text(entry, "AcctSvcrRef");
        base.transaction_code = transaction_code(entry);
        base.booking_text = elements_.text(entry, "AddtlNtryInf");

        std::vector<xmlNode*> details;
        // Details may be spread over several NtryDtls groups; they form one list, and detail_index
        // counts across the groups.
        for (xmlNode* group : elements_.children(entry, "NtryDtls")) {
            for (xmlNode* each : elements_.children(group, "TxDtls")) details.push_back(each);
        }
        // Splitting must not change the account's total. An entry of -300.00 with details of
        // 100.00 and 200.00 gives -10000 - 20000 = -30000 and is split; with one of them missing
        // it stays whole.
        if (details.size() > 1 && batch_adds_up(details, base)) {
            for (std::size_t index = 0; index < details.size(); ++index) {
                BankTransaction transaction = base;
                // The fallback 0 is not reached, since batch_adds_up has already found an amount
                // in every detail. The amount must be set before read_detail, which derives the
                // counterparty's side from its sign.
                transaction.amount_cents = detail_amount(details[index], base).value_or(0);
                // Starts at 1 because 0 marks a transaction that is no part of a batch.
                transaction.detail_index = static_cast<int>(index) + 1;
                read_detail(details[index], transaction);
                transactions.push_back(std::move(transaction));
            }
            return;
        }
        // An entry that stays whole keeps its own amount and takes references, counterparty and
        // purpose from its first detail.
        if (!details.empty()) read_detail(details.front(), base);
        transactions.push_back(std::move(base));
    }

    // The signed amount of a transaction detail in the entry's currency, nullopt when it states
    // none in that currency (the transaction amount of .02 sits in AmtDtls/TxAmt, that of later
    // versions directly in the detail).
    std::optional<std::int64_t> detail_amount(xmlNode* detail, const BankTransaction& entry) {
        xmlNode* holder = elements_.at(detail, "AmtDtls/TxAmt");
        if (holder == nullptr && elements_.at(detail, "Amt") != nullptr) holder = detail;
        // `holder` is the element whose child Amt carries the value. A detail in another currency
        // can't be added to the entry, so it counts as having no amount and the entry stays whole.
        if (holder == nullptr || elements_.attribute(holder, "Amt", "Ccy") != entry.currency) {
            return std::nullopt;
        }
        const std::int64_t cents = amount(holder, "Buchung");
        std::string indicator = elements_.text(detail, "CdtDbtInd");
        // A detail without its own indicator takes the direction of the entry; a zero entry counts
        // as credit.
        if (indicator.empty()) indicator = entry.amount_cents < 0 ? DEBIT : CREDIT;
        return indicator == DEBIT ? -cents : cents;
    }

    bool batch_adds_up(const std::vector<xmlNode*>& details, const BankTransaction& entry) {
        std::int64_t sum = 0;
        for (xmlNode* detail : details) {
            const std::optional<std::int64_t> cents = detail_amount(detail, entry);
            // A single detail without a usable amount is enough to keep the entry whole.
            if (!cents) return false;
            sum += *cents;
        }
        return sum == entry.amount_cents;
    }

    // Expects amount and reversal flag to be set. The entry's bank reference and booking text
    // survive where the detail has nothing to say about them.
    void read_detail(xmlNode* detail, BankTransaction& transaction) {
        transaction.end_to_end_reference = elements_.text(detail, "Refs/EndToEndId");
        // The SEPA placeholder for a missing reference; kept, it would look like a real one shared
        // by unrelated payments.
        if (transaction.end_to_end_reference == "NOTPROVIDED")
            transaction.end_to_end_reference.clear();
        transaction.mandate_reference = elements_.text(detail, "Refs/MndtId");
        const std::string detail_reference = elements_.text(detail, "Refs/AcctSvcrRef");
        if (!detail_reference.empty()) transaction.bank_reference = detail_reference;
        // The creditor identifier of a SEPA direct debit (.02 directly, later versions in Pty).
        transaction.creditor_id = elements_.text(detail, "RltdPties/Cdtr/Id/PrvtId/Othr/Id");
        if (transaction.creditor_id.empty()) {
            transaction.creditor_id =
                elements_.text(detail, "RltdPties/Cdtr/Pty/Id/PrvtId/Othr/Id");
        }
        // Money received comes from the debtor, money paid goes to the creditor; a reversal
        // returns money to or from the party of the entry it reverses.
        const bool received = (transaction.amount_cents >= 0) != transaction.reversal;
        // The short name is the building block of the paths below: "Dbtr" leads to DbtrAcct,
        // DbtrAgt and UltmtDbtr. For a reversal of +50.00 `received` is false, so the creditor of
        // the original payment is read.
        const std::string party = received ? "Dbtr" : "Cdtr";
        transaction.counterparty_name = elements_.text(detail, "RltdPties/" + party + "/Nm");
        // Later versions wrap the party in Pty, so the name is looked for there when it does not
        // stand directly in the party.
        if (transaction.counterparty_name.empty()) {
            transaction.counterparty_name =
                elements_.text(detail, "RltdPties/" + party + "/Pty/Nm");
        }
        transaction.counterparty_iban =
            normalize_iban(elements_.text(detail, "RltdPties/" + party + "Acct/Id/IBAN"));
        transaction.ultimate_counterparty_name =
            elements_.text(detail, "RltdPties/Ultmt" + party + "/Nm");
        if (transaction.ultimate_counterparty_name.empty()) {
            transaction.ultimate_counterparty_name =
                elements_.text(detail, "RltdPties/Ultmt" + party + "/Pty/Nm");
        }
        const std::string agent = "RltdAgts/" + party + "Agt/FinInstnId/";
        transaction.counterparty_bic = elements_.text(detail, agent + "BIC");
        // Older versions call the element BIC, later ones BICFI.
        if (transaction.counterparty_bic.empty())
            transaction.counterparty_bic = elements_.text(detail, agent + "BICFI");

        std::string remittance;
        for (xmlNode* line : elements_.children(elements_.at(detail, "RmtInf"), "Ustrd")) {
            const std::string text = node_text(line);
            if (text.empty()) continue;
            if (!remittance.empty()) remittance.push_back(' ');
            remittance += text;
        }
        // A structured creditor reference is used only when there is no free text. The loop above
        // may run over nothing, as a missing RmtInf gives no lines.
        if (remittance.empty()) remittance = elements_.text(detail, "RmtInf/Strd/CdtrRefInf/Ref");
        transaction.remittance_text = remittance;
        const std::string additional = elements_.text(detail, "AddtlTxInf");
        // The entry's own text has precedence; the detail's only fills a gap.
        if (transaction.booking_text.empty()) transaction.booking_text = additional;
    }

    // "PMNT/RCDT/ESCT" of the ISO code, else the proprietary code ("NTRF+166+…").
    std::string transaction_code(xmlNode* entry) {
        // The domain decides which form is used. Missing family codes leave their place empty, as
        // in "PMNT//".
        const std::string domain = elements_.text(entry, "BkTxCd/Domn/Cd");
        if (!domain.empty()) {
            return domain + "/" + elements_.text(entry, "BkTxCd/Domn/Fmly/Cd") + "/" +
                   elements_.text(entry, "BkTxCd/Domn/Fmly/SubFmlyCd");
        }
        return elements_.text(entry, "BkTxCd/Prtry/Cd");
    }

    // Ends the read from any depth. Callers rely on it not returning: amount() dereferences its
    // optional right after.
    [[noreturn]] void fail(const std::string& problem, std::string_view what) {
        throw XmlError("Die camt.053-Datei ist fehlerhaft (" + where(statement_, entry_) + ", " +
                       std::string(what) + "): " + problem + ".");
    }

    xmlNode* root_;
    Elements elements_;
    // Counts from 0, while entry_ counts from 1 and is 0 as long as no entry is being read.
    std::size_t statement_ = 0;
    std::size_t entry_ = 0;
};

}  // namespace

// Only a look at the first character, no parse: empty or blank input is false, and well-formedness
// is left to read_camt053.
bool looks_like_xml(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes[first] == '<';
}

StatementFile read_camt053(std::string_view xml) {
    const XmlDocument document = XmlDocument::parse(xml);
    const std::string_view namespace_name = namespace_of(document.root());
    // The prefix is cut with substr, so a namespace shorter than it simply compares unequal.
    if (local_name_of(document.root()) != "Document" ||
        namespace_name.substr(0, CAMT053_NAMESPACE_PREFIX.size()) != CAMT053_NAMESPACE_PREFIX) {
        throw XmlError(std::string(NOT_A_STATEMENT_MESSAGE));
    }
    // Passes on the full namespace, version included, so elements of a different version inside
    // the document are not found. The document stays alive until read() has returned.
    return CamtReader(document, namespace_name).read();
}

}  // namespace kontavia::bank
