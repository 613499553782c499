#include "kontavia/bank/camt053_reader.h"

#include <string>
#include <vector>

#include "kontavia/bank/iban.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/xml_document.h"

namespace kontavia::bank {
namespace {

constexpr std::string_view CAMT053_NAMESPACE_PREFIX = "urn:iso:std:iso:20022:tech:xsd:camt.053.001.";
constexpr std::string_view NOT_A_STATEMENT_MESSAGE =
    "Die XML-Datei ist kein Kontoauszug im Format camt.053.";
constexpr std::string_view NO_STATEMENT_MESSAGE = "Die camt.053-Datei enthält keinen Kontoauszug.";
constexpr std::string_view BOOKED_STATUS = "BOOK";
constexpr std::string_view CREDIT = "CRDT";
constexpr std::string_view DEBIT = "DBIT";

// Leaves room for the entry's position in messages ("Buchung 3 des Auszugs 1").
std::string where(std::size_t statement, std::size_t entry) {
    std::string text = "Auszug " + std::to_string(statement + 1);
    if (entry > 0) text = "Buchung " + std::to_string(entry) + " in " + text;
    return text;
}

class CamtReader {
  public:
    CamtReader(const XmlDocument& document, std::string_view namespace_name)
        : query_(document, {{"c", namespace_name}}) {}

    StatementFile read() {
        StatementFile file;
        file.format = StatementFormat::CAMT053;
        const std::vector<xmlNode*> statements = query_.nodes("/c:Document/c:BkToCstmrStmt/c:Stmt");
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
        statement.statement_id = query_.text("c:Id", node);
        std::string iban = query_.text("c:Acct/c:Id/c:IBAN", node);
        if (iban.empty()) iban = query_.text("c:Acct/c:Id/c:Othr/c:Id", node);
        statement.iban = normalize_iban(iban);
        statement.currency = query_.text("c:Acct/c:Ccy", node);
        entry_ = 0;
        statement.opening_balance = balance(node, "OPBD");
        if (!statement.opening_balance) statement.opening_balance = balance(node, "PRCD");
        statement.closing_balance = balance(node, "CLBD");
        for (xmlNode* entry : query_.nodes("c:Ntry", node)) {
            ++entry_;
            if (query_.text("c:Sts", entry) != BOOKED_STATUS) continue;
            read_entry(entry, statement.transactions);
        }
        return statement;
    }

    std::optional<StatementBalance> balance(xmlNode* statement, std::string_view code) {
        const std::string expression = "c:Bal[c:Tp/c:CdOrPrtry/c:Cd='" + std::string(code) + "']";
        xmlNode* node = query_.first(expression, statement);
        if (node == nullptr) return std::nullopt;
        StatementBalance result;
        result.amount_cents = signed_amount(node, "Saldo");
        result.currency = query_.text("c:Amt/@Ccy", node);
        result.date = date_of(node, "c:Dt", "Saldo");
        return result;
    }

    // The amount of `node`'s Amt with the sign of its CdtDbtInd.
    std::int64_t signed_amount(xmlNode* node, std::string_view what) {
        const std::string indicator = query_.text("c:CdtDbtInd", node);
        if (indicator != CREDIT && indicator != DEBIT) {
            fail("Soll/Haben-Kennzeichen fehlt oder ist ungültig", what);
        }
        const std::int64_t cents = amount(node, what);
        return indicator == DEBIT ? -cents : cents;
    }

    std::int64_t amount(xmlNode* node, std::string_view what) {
        const std::string text = query_.text("c:Amt", node);
        const std::optional<std::int64_t> cents = exact_cents(text);
        if (!cents || *cents < 0) {
            fail("Betrag \"" + text + "\" ist kein Betrag in ganzen Cent", what);
        }
        return *cents;
    }

    // The date of `path`'s Dt or DtTm (its calendar day as written).
    std::string date_of(xmlNode* node, std::string_view path, std::string_view what) {
        const std::string base(path);
        std::string text = query_.text(base + "/c:Dt", node);
        if (text.empty()) text = query_.text(base + "/c:DtTm", node).substr(0, 10);
        if (!parse_iso_date(text)) fail("Datum fehlt oder ist ungültig", what);
        return text;
    }

    void read_entry(xmlNode* entry, std::vector<BankTransaction>& transactions) {
        BankTransaction base;
        base.amount_cents = signed_amount(entry, "Buchung");
        base.currency = query_.text("c:Amt/@Ccy", entry);
        const std::string reversal = query_.text("c:RvslInd", entry);
        base.reversal = reversal == "true" || reversal == "1";
        base.booking_date = date_of(entry, "c:BookgDt", "Buchung");
        base.value_date = query_.first("c:ValDt", entry) != nullptr
                              ? date_of(entry, "c:ValDt", "Buchung")
                              : base.booking_date;
        base.bank_reference = query_.text("c:AcctSvcrRef", entry);
        base.transaction_code = transaction_code(entry);
        base.booking_text = query_.text("c:AddtlNtryInf", entry);

        const std::vector<xmlNode*> details = query_.nodes("c:NtryDtls/c:TxDtls", entry);
        if (details.size() > 1 && batch_adds_up(details, base)) {
            for (std::size_t index = 0; index < details.size(); ++index) {
                BankTransaction transaction = base;
                transaction.amount_cents = detail_amount(details[index], base).value_or(0);
                transaction.detail_index = static_cast<int>(index) + 1;
                read_detail(details[index], transaction);
                transactions.push_back(std::move(transaction));
            }
            return;
        }
        if (!details.empty()) read_detail(details.front(), base);
        transactions.push_back(std::move(base));
    }

    // The signed amount of a transaction detail in the entry's currency, nullopt when it states
    // none in that currency (the transaction amount of .02 sits in AmtDtls/TxAmt, that of later
    // versions directly in the detail).
    std::optional<std::int64_t> detail_amount(xmlNode* detail, const BankTransaction& entry) {
        xmlNode* holder = query_.first("c:AmtDtls/c:TxAmt", detail);
        if (holder == nullptr && query_.first("c:Amt", detail) != nullptr) holder = detail;
        if (holder == nullptr || query_.text("c:Amt/@Ccy", holder) != entry.currency) {
            return std::nullopt;
        }
        const std::int64_t cents = amount(holder, "Buchung");
        std::string indicator = query_.text("c:CdtDbtInd", detail);
        if (indicator.empty()) indicator = entry.amount_cents < 0 ? DEBIT : CREDIT;
        return indicator == DEBIT ? -cents : cents;
    }

    bool batch_adds_up(const std::vector<xmlNode*>& details, const BankTransaction& entry) {
        std::int64_t sum = 0;
        for (xmlNode* detail : details) {
            const std::optional<std::int64_t> cents = detail_amount(detail, entry);
            if (!cents) return false;
            sum += *cents;
        }
        return sum == entry.amount_cents;
    }

    void read_detail(xmlNode* detail, BankTransaction& transaction) {
        transaction.end_to_end_reference = query_.text("c:Refs/c:EndToEndId", detail);
        if (transaction.end_to_end_reference == "NOTPROVIDED") transaction.end_to_end_reference.clear();
        transaction.mandate_reference = query_.text("c:Refs/c:MndtId", detail);
        const std::string detail_reference = query_.text("c:Refs/c:AcctSvcrRef", detail);
        if (!detail_reference.empty()) transaction.bank_reference = detail_reference;
        transaction.creditor_id = query_.text("c:RltdPties/c:Cdtr//c:PrvtId/c:Othr/c:Id", detail);
        if (transaction.creditor_id.empty()) {
            transaction.creditor_id = query_.text("c:RltdPties/c:Cdtr//c:Othr[c:SchmeNm/c:Prtry='SEPA']/c:Id", detail);
        }
        // Money received comes from the debtor, money paid goes to the creditor; a reversal
        // returns money to or from the party of the entry it reverses.
        const bool received = (transaction.amount_cents >= 0) != transaction.reversal;
        const std::string party = received ? "Dbtr" : "Cdtr";
        transaction.counterparty_name = query_.text("c:RltdPties/c:" + party + "/c:Nm", detail);
        if (transaction.counterparty_name.empty()) {
            transaction.counterparty_name = query_.text("c:RltdPties/c:" + party + "/c:Pty/c:Nm", detail);
        }
        transaction.counterparty_iban =
            normalize_iban(query_.text("c:RltdPties/c:" + party + "Acct/c:Id/c:IBAN", detail));
        transaction.ultimate_counterparty_name =
            query_.text("c:RltdPties/c:Ultmt" + party + "/c:Nm", detail);
        if (transaction.ultimate_counterparty_name.empty()) {
            transaction.ultimate_counterparty_name =
                query_.text("c:RltdPties/c:Ultmt" + party + "/c:Pty/c:Nm", detail);
        }
        const std::string agent = "c:RltdAgts/c:" + party + "Agt/c:FinInstnId/";
        transaction.counterparty_bic = query_.text(agent + "c:BIC", detail);
        if (transaction.counterparty_bic.empty()) transaction.counterparty_bic = query_.text(agent + "c:BICFI", detail);

        std::string remittance;
        for (xmlNode* line : query_.nodes("c:RmtInf/c:Ustrd", detail)) {
            const std::string text = node_text(line);
            if (text.empty()) continue;
            if (!remittance.empty()) remittance.push_back(' ');
            remittance += text;
        }
        if (remittance.empty()) remittance = query_.text("c:RmtInf/c:Strd/c:CdtrRefInf/c:Ref", detail);
        transaction.remittance_text = remittance;
        const std::string additional = query_.text("c:AddtlTxInf", detail);
        if (transaction.booking_text.empty()) transaction.booking_text = additional;
    }

    // "PMNT/RCDT/ESCT" of the ISO code, else the proprietary code ("NTRF+166+…").
    std::string transaction_code(xmlNode* entry) {
        const std::string domain = query_.text("c:BkTxCd/c:Domn/c:Cd", entry);
        if (!domain.empty()) {
            return domain + "/" + query_.text("c:BkTxCd/c:Domn/c:Fmly/c:Cd", entry) + "/" +
                   query_.text("c:BkTxCd/c:Domn/c:Fmly/c:SubFmlyCd", entry);
        }
        return query_.text("c:BkTxCd/c:Prtry/c:Cd", entry);
    }

    [[noreturn]] void fail(const std::string& problem, std::string_view what) {
        throw XmlError("Die camt.053-Datei ist fehlerhaft (" + where(statement_, entry_) + ", " +
                       std::string(what) + "): " + problem + ".");
    }

    XPathQuery query_;
    std::size_t statement_ = 0;
    std::size_t entry_ = 0;
};

}  // namespace

bool looks_like_xml(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes[first] == '<';
}

StatementFile read_camt053(std::string_view xml) {
    const XmlDocument document = XmlDocument::parse(xml);
    const std::string_view namespace_name = namespace_of(document.root());
    if (local_name_of(document.root()) != "Document" ||
        namespace_name.substr(0, CAMT053_NAMESPACE_PREFIX.size()) != CAMT053_NAMESPACE_PREFIX) {
        throw XmlError(std::string(NOT_A_STATEMENT_MESSAGE));
    }
    return CamtReader(document, namespace_name).read();
}

}  // namespace kontavia::bank
