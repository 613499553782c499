/*
 * Builds the cash-basis profit statement of one year from journal lines, invoices and the asset
 * register. A Collector sorts money movements into running totals per form position. Entries that
 * touch a money account count through their counter lines, except payments on an invoice, which
 * are split over that invoice's nets and taxes. Depreciation comes from the register's plans, so
 * booked depreciation and asset purchases stay out of the expenses. build_eur_statement runs both
 * collecting steps before statement(), which turns the totals into form lines, sums income and
 * expense and lists what found no position.
 */
#include "kontavia/tax/eur_statement.h"

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <stdexcept>

#include "kontavia/assets/depreciation.h"
#include "kontavia/core/dates.h"

namespace kontavia {
namespace {

// The positions of the form that the program fills, in the order of the form's lines.
enum class Position {
    // The value of each position is its index into FORM_LINES and totals_. The income positions
    // come first, up to VAT_REFUNDED, because section_of tells income from expense by that order
    // alone; an income position inserted further down would be subtracted from the profit.
    SMALL_BUSINESS,
    TAXABLE,
    TAX_FREE,
    VAT_RECEIVED,
    VAT_REFUNDED,
    GOODS,
    SUBCONTRACTED,
    PERSONNEL,
    AFA_REAL_ESTATE,
    AFA_MOVABLE,
    GWG,
    POOL,
    RENT,
    PREMISES_OTHER,
    TELECOM,
    TRAVEL,
    ADVICE,
    MAINTENANCE,
    INSURANCE,
    IT,
    WORK_MATERIALS,
    ADVERTISING,
    INTEREST,
    INPUT_TAX,
    VAT_PAID,
    OTHER,
    ENTERTAINMENT,
    VEHICLE,
    // Sizes FORM_LINES and, through it, totals_. A new position without a row of its own would
    // still compile, because an array accepts too few initialisers, and would leave the last row
    // with empty texts.
    COUNT
};

// A line of the Anlage EÜR with its number in the forms of 2025 and 2026.
//
// Line numbers: Anlage EÜR 2025 (BMF-Schreiben of 29 August 2025, IV C 6 – S 2142/00023/010/001,
// form and instructions "Anleitung zur Anlage EÜR 2025") and Anlage EÜR 2026 (BMF-Schreiben of
// 1 September 2026). From line 27 on the 2026 form counts one line more (two from line 28 of
// 2025), because a line was added above the expenses.
struct FormLine {
    std::string_view code;  // Kennzahl
    std::string_view label;
    int line_2025;
    int line_2026;
};

// The rows must follow the order of Position: statement() takes row i for position i, so two
// swapped rows would print amounts under the wrong Kennzahl without any error.
constexpr std::array<FormLine, static_cast<std::size_t>(Position::COUNT)> FORM_LINES = {{
    {"111", "Betriebseinnahmen als umsatzsteuerlicher Kleinunternehmer", 12, 12},
    {"112", "Umsatzsteuerpflichtige Betriebseinnahmen", 15, 15},
    {"103",
     "Umsatzsteuerfreie, nicht umsatzsteuerbare Betriebseinnahmen sowie Betriebseinnahmen, für "
     "die der Leistungsempfänger die Umsatzsteuer schuldet",
     16, 16},
    {"140", "Vereinnahmte Umsatzsteuer sowie Umsatzsteuer auf unentgeltliche Wertabgaben", 17, 17},
    {"141", "Vom Finanzamt erstattete und ggf. verrechnete Umsatzsteuer", 18, 18},
    {"100", "Waren, Rohstoffe und Hilfsstoffe einschließlich der Nebenkosten", 27, 29},
    {"110", "Bezogene Fremdleistungen", 29, 30},
    {"120", "Ausgaben für eigenes Personal", 30, 31},
    {"136", "AfA auf Grundstücke/grundstücksgleiche Rechte", 31, 32},
    {"130", "AfA auf bewegliche Wirtschaftsgüter", 33, 34},
    {"132", "Aufwendungen für geringwertige Wirtschaftsgüter nach § 6 Abs. 2 EStG", 36, 37},
    {"137", "Auflösung Sammelposten nach § 6 Abs. 2a EStG", 37, 38},
    {"150", "Miete/Pacht für Geschäftsräume und betrieblich genutzte Grundstücke", 39, 40},
    {"151", "Sonstige Aufwendungen für betrieblich genutzte Grundstücke", 41, 42},
    {"280", "Aufwendungen für Telekommunikation", 43, 44},
    {"221", "Übernachtungs- und Reisenebenkosten bei Geschäftsreisen des Steuerpflichtigen", 44,
     45},
    {"194", "Kosten für Rechts- und Steuerberatung, Buchführung", 46, 47},
    {"225", "Erhaltungsaufwendungen (ohne solche für Gebäude und Kfz)", 48, 49},
    {"223", "Beiträge, Gebühren, Abgaben und Versicherungen (ohne solche für Gebäude und Kfz)", 49,
     50},
    {"228", "Laufende EDV-Kosten", 50, 51},
    {"229", "Arbeitsmittel (z. B. Bürobedarf, Porto, Fachliteratur)", 51, 52},
    {"224", "Werbekosten", 54, 55},
    {"234", "Übrige Schuldzinsen", 56, 57},
    {"185", "Gezahlte und nach § 15 UStG abziehbare Vorsteuerbeträge", 57, 58},
    {"186", "An das Finanzamt gezahlte und ggf. verrechnete Umsatzsteuer", 58, 59},
    {"183", "Übrige unbeschränkt abziehbare Betriebsausgaben", 60, 61},
    {"175", "Bewirtungsaufwendungen (abziehbarer Teil)", 63, 64},
    {"146", "Kfz: sonstige tatsächliche Fahrtkosten ohne AfA und Zinsen", 70, 71},
}};

constexpr FormLine INCOME_TOTAL_LINE{"159", "Summe Betriebseinnahmen", 23, 23};
constexpr FormLine EXPENSE_TOTAL_LINE{"199", "Summe Betriebsausgaben", 75, 76};
// Entnahmen and Einlagen are asked for by Kennzahl; their line is not given here.
constexpr FormLine WITHDRAWALS_LINE{
    "122", "Entnahmen einschließlich Sach-, Leistungs- und Nutzungsentnahmen", 0, 0};
constexpr FormLine DEPOSITS_LINE{
    "123", "Einlagen einschließlich Sach-, Leistungs- und Nutzungseinlagen", 0, 0};

// Lines the books hold no data for: the user fills them from their own records.
constexpr std::array<FormLine, 9> OPEN_LINES = {{
    {"102", "Veräußerung oder Entnahme von Anlagevermögen", 19, 19},
    {"106", "Private Kfz-Nutzung", 20, 20},
    {"108", "Sonstige Sach-, Nutzungs- und Leistungsentnahmen", 21, 21},
    {"135", "Restbuchwerte der ausgeschiedenen Anlagegüter", 38, 39},
    {"171", "Verpflegungsmehraufwendungen", 64, 65},
    {"172", "Aufwendungen für ein häusliches Arbeitszimmer", 65, 66},
    {"163", "Tagespauschale für die Tätigkeit in der häuslichen Wohnung", 66, 67},
    {"147", "Fahrtkosten für nicht zum Betriebsvermögen gehörende Fahrzeuge (Nutzungseinlage)", 71,
     72},
    {"142", "Fahrtkosten für Wege zwischen Wohnung und erster Betriebsstätte", 72, 73},
}};

constexpr std::string_view FORM_SOURCE_2025 =
    "Anlage EÜR 2025 (BMF-Schreiben vom 29.08.2025, IV C 6 – S 2142/00023/010/001)";
constexpr std::string_view FORM_SOURCE_2026 = "Anlage EÜR 2026 (BMF-Schreiben vom 01.09.2026)";
constexpr int FIRST_FORM_YEAR = 2025;
constexpr int LAST_FORM_YEAR = 2026;

// The deductible share of entertainment expenses (§ 4 Abs. 5 Satz 1 Nr. 2 EStG), in percent.
constexpr std::int64_t ENTERTAINMENT_DEDUCTIBLE_PERCENT = 70;
constexpr std::int64_t PERCENT = 100;

// What a counter line of a cash entry is, by its account.
enum class Kind {
    MONEY,           // cash, bank, transit
    POSITION,        // an income or expense line of the form
    REVENUE,         // income; its line depends on the tax of the entry
    VAT_SETTLEMENT,  // payments to and refunds from the tax office
    PRIVATE,         // withdrawals and deposits
    ASSET_PURCHASE,  // fixed assets: in the profit through the register's depreciation
    DEPRECIATION,    // booked depreciation: the register's plans count instead
    UNASSIGNED,
};

struct Classification {
    Kind kind = Kind::UNASSIGNED;
    // Read only when kind is POSITION; the other kinds leave it at this default or carry it
    // without use.
    Position position = Position::OTHER;
};

// Expense accounts of SKR03 by range, first match wins; every other expense is "Übrige".
struct ExpenseRange {
    int first;
    int last;
    Kind kind;
    Position position;
};

// Narrow ranges have to stand before the wide ones that contain them. 3125 stops at 3100 to 3199
// and becomes SUBCONTRACTED, while 3400 goes on to 3000 to 3999 and becomes GOODS; likewise 4806
// is IT although 4800 to 4819 is MAINTENANCE.
constexpr std::array<ExpenseRange, 20> EXPENSE_RANGES = {{
    {2100, 2149, Kind::POSITION, Position::INTEREST},
    {3100, 3199, Kind::POSITION, Position::SUBCONTRACTED},
    {3000, 3999, Kind::POSITION, Position::GOODS},
    {5000, 5999, Kind::POSITION, Position::GOODS},
    {4100, 4199, Kind::POSITION, Position::PERSONNEL},
    {4210, 4219, Kind::POSITION, Position::RENT},
    {4200, 4299, Kind::POSITION, Position::PREMISES_OTHER},
    {4360, 4399, Kind::POSITION, Position::INSURANCE},
    {4500, 4599, Kind::POSITION, Position::VEHICLE},
    {4600, 4649, Kind::POSITION, Position::ADVERTISING},
    {4650, 4659, Kind::POSITION, Position::ENTERTAINMENT},
    {4660, 4679, Kind::POSITION, Position::TRAVEL},
    {4806, 4806, Kind::POSITION, Position::IT},
    {4800, 4819, Kind::POSITION, Position::MAINTENANCE},
    {4820, 4869, Kind::DEPRECIATION, Position::OTHER},
    {4910, 4910, Kind::POSITION, Position::WORK_MATERIALS},
    {4920, 4929, Kind::POSITION, Position::TELECOM},
    {4930, 4949, Kind::POSITION, Position::WORK_MATERIALS},
    {4950, 4959, Kind::POSITION, Position::ADVICE},
    {0, 9999, Kind::POSITION, Position::OTHER},
}};

// The four-digit number of an account code, nullopt for any other code.
std::optional<int> account_number(std::string_view code) {
    // Exactly four digits are required, leading zeros included: "0480" gives 480, which classify
    // then recognises as a fixed asset below 1000, while "480" and "04800" give nullopt.
    if (code.size() != 4) return std::nullopt;
    int number = 0;
    for (char c : code) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

bool in_range(int number, int first, int last) { return number >= first && number <= last; }

Classification classify(std::string_view code, std::string_view category) {
    const std::optional<int> number = account_number(code);
    if (number) {
        // The number decides before the category does, so money, tax and private accounts in these
        // ranges are recognised whatever category they were given.
        if (in_range(*number, 1000, 1299) || *number == 1360) return {Kind::MONEY};
        if (in_range(*number, 1540, 1589)) return {Kind::POSITION, Position::INPUT_TAX};
        // Has to be tested before the wider range 1780 to 1799 below, which contains 1785 to 1788:
        // 1787 is tax received, 1780 a settlement with the tax office.
        if (in_range(*number, 1770, 1779) || in_range(*number, 1785, 1788)) {
            return {Kind::POSITION, Position::VAT_RECEIVED};
        }
        if (in_range(*number, 1780, 1799)) return {Kind::VAT_SETTLEMENT};
        if (in_range(*number, 1800, 1899)) return {Kind::PRIVATE};
    }
    if (category == "REVENUE") return {Kind::REVENUE};
    if (category == "EXPENSE") {
        // A code that is not a four-digit number becomes -1, which lies in no range, so the loop
        // ends without a match and the expense lands in OTHER.
        const int value = number.value_or(-1);
        for (const ExpenseRange& range : EXPENSE_RANGES) {
            if (in_range(value, range.first, range.last)) return {range.kind, range.position};
        }
        return {Kind::POSITION, Position::OTHER};
    }
    if (category == "ASSET" && number) {
        // Only asset accounts with a four-digit code get here. Below 1000 they are fixed assets,
        // from 3000 to 3999 goods that count as an expense when paid; the remaining ones fall
        // through to UNASSIGNED.
        if (*number < 1000) return {Kind::ASSET_PURCHASE};
        if (in_range(*number, 3000, 3999)) return {Kind::POSITION, Position::GOODS};
    }
    // Reached, for example, by an asset account 1400 or a liability account 1600. Such amounts are
    // reported to the user by account instead of being forced into a form line.
    return {Kind::UNASSIGNED};
}

EurSection section_of(Position position) {
    return position <= Position::VAT_REFUNDED ? EurSection::INCOME : EurSection::EXPENSE;
}

std::optional<int> line_number(const FormLine& line, int form_year) {
    const int number = form_year >= LAST_FORM_YEAR ? line.line_2026 : line.line_2025;
    if (number == 0) return std::nullopt;
    return number;
}

EurLine form_line(const FormLine& line, int form_year, EurSection section, std::int64_t amount) {
    return EurLine{line_number(line, form_year), line.code, line.label, section, amount};
}

// The date of a stored ISO date text.
CalendarDate date_of(const std::string& text) {
    const std::optional<CalendarDate> date = parse_iso_date(text);
    // Throws rather than skipping the entry, since a dropped entry would change the profit
    // unnoticed.
    if (!date) throw std::runtime_error("stored journal date is no date: " + text);
    return *date;
}

// The running totals while the lines are read.
class Collector {
  public:
    explicit Collector(const EurInputs& inputs) : inputs_(inputs) {
        // Keeps pointers into the inputs, so the inputs must outlive the collector and their
        // invoices must not be moved or changed meanwhile. If an id occurs twice, emplace keeps
        // the first invoice.
        for (const EurInvoice& invoice : inputs.invoices) invoices_.emplace(invoice.id, &invoice);
    }

    void add_entries() {
        // An entry is a run of neighbouring lines with the same entry_id, so the lines must arrive
        // grouped by entry. If other lines stood between them, the entry would be handled in
        // pieces, and a piece without a money line would be left out.
        std::size_t begin = 0;
        const auto& lines = inputs_.lines;
        while (begin < lines.size()) {
            std::size_t end = begin + 1;
            while (end < lines.size() && lines[end].entry_id == lines[begin].entry_id) ++end;
            add_entry(begin, end);
            begin = end;
        }
    }

    void add_depreciation() {
        for (const EurAcquisition& acquisition : inputs_.acquisitions) {
            // An acquisition without a plan contributes nothing. Otherwise immediate write-off
            // takes precedence over the choice between movable and real estate.
            const std::optional<DepreciationPreview> plan = acquisition_plan(acquisition.figures);
            if (!plan) continue;
            const Position position = acquisition.figures.gwg_immediate ? Position::GWG
                                      : acquisition.movable             ? Position::AFA_MOVABLE
                                                                        : Position::AFA_REAL_ESTATE;
            for (const DepreciationRow& row : plan->rows) {
                // The plan covers all its years, so only the row of the statement's year may
                // count. These positions get no amounts from the journal, as classify does not
                // return them, hence nothing is counted twice.
                if (row.year == inputs_.year) add(position, row.depreciation_cents);
            }
        }
        for (const EurPool& pool : inputs_.pools) {
            if (pool.total_cents <= 0) continue;
            for (const DepreciationRow& row :
                 build_gwg_pool_preview(pool.total_cents, pool.fiscal_year).rows) {
                if (row.year == inputs_.year) add(Position::POOL, row.depreciation_cents);
            }
        }
    }

    EurStatement statement() const {
        EurStatement result;
        result.year = inputs_.year;
        result.form_year = eur_form_year(inputs_.year);
        result.form_source =
            result.form_year >= LAST_FORM_YEAR ? FORM_SOURCE_2026 : FORM_SOURCE_2025;
        std::int64_t income = 0;
        std::int64_t expense = 0;
        for (std::size_t i = 0; i < FORM_LINES.size(); ++i) {
            const auto position = static_cast<Position>(i);
            std::int64_t amount = totals_[i];
            if (position == Position::ENTERTAINMENT) {
                // totals_ holds the full entertainment cost; the form line gets only the
                // deductible share. The rest is found by subtraction, not by a second rounding, so
                // both parts add up to the total: 105 cents give 74 and 31.
                amount = deductible_entertainment(totals_[i]);
                result.entertainment_non_deductible_cents = totals_[i] - amount;
            }
            const EurSection section = section_of(position);
            (section == EurSection::INCOME ? income : expense) += amount;
            result.lines.push_back(form_line(FORM_LINES[i], result.form_year, section, amount));
        }
        // The totals include the VAT positions, so tax received raises the result and tax paid
        // lowers it. Withdrawals, deposits, asset purchases and unassigned amounts are reported
        // beside the result and do not enter it.
        result.income_total =
            form_line(INCOME_TOTAL_LINE, result.form_year, EurSection::INCOME, income);
        result.expense_total =
            form_line(EXPENSE_TOTAL_LINE, result.form_year, EurSection::EXPENSE, expense);
        result.result_cents = income - expense;
        result.private_withdrawals =
            form_line(WITHDRAWALS_LINE, result.form_year, EurSection::INCOME, withdrawals_);
        result.private_deposits =
            form_line(DEPOSITS_LINE, result.form_year, EurSection::EXPENSE, deposits_);
        result.asset_purchases_cents = asset_purchases_;
        result.ten_day_payments = ten_day_payments_;
        for (const auto& [code, entry] : unassigned_) {
            // Accounts whose movements cancel out are left out. The map is ordered by account
            // code, and so is the list.
            if (entry.amount_cents != 0) result.unassigned.push_back(entry);
        }
        for (const FormLine& line : OPEN_LINES) {
            result.open_lines.push_back(
                EurOpenLine{line_number(line, result.form_year), line.code, line.label});
        }
        return result;
    }

  private:
    static std::int64_t deductible_entertainment(std::int64_t total) {
        // Rounds half cents away from zero, the same for both signs: 105 gives 7350, plus 50 is
        // 7400, so 74; -105 gives -74. A total that was taken back therefore cancels exactly.
        const std::int64_t product = total * ENTERTAINMENT_DEDUCTIBLE_PERCENT;
        const std::int64_t half = PERCENT / 2;
        return product >= 0 ? (product + half) / PERCENT : -((-product + half) / PERCENT);
    }

    void add(Position position, std::int64_t amount) {
        totals_[static_cast<std::size_t>(position)] += amount;
    }

    // The lines [begin, end) of one entry.
    void add_entry(std::size_t begin, std::size_t end) {
        const auto& lines = inputs_.lines;
        std::int64_t money_in = 0;
        bool has_money = false;
        bool has_output_tax = false;
        for (std::size_t i = begin; i < end; ++i) {
            // This first pass must see the whole entry before any line is counted, because the
            // entry's tax and money lines may follow its revenue lines.
            const Classification c = classify(lines[i].account_code, lines[i].account_category);
            if (c.kind == Kind::MONEY) {
                has_money = true;
                // Several money lines are netted: a receipt of 100 in the bank and a payout of 30
                // from cash give 70.
                money_in += lines[i].debit_cents - lines[i].credit_cents;
            }
            if (c.kind == Kind::POSITION && c.position == Position::VAT_RECEIVED) {
                has_output_tax = true;
            }
        }
        // Without a money line nothing was paid or received, so an entry that only records a
        // claim, a debt or depreciation has no effect on a cash-basis profit.
        if (!has_money) return;
        const EurJournalLine& head = lines[begin];
        const CalendarDate date = date_of(head.entry_date);
        // The first line speaks for the whole entry: its date, kind and invoice are taken as those
        // of the group. The counter lines of an invoice payment are not read, because the
        // invoice's positions tell what was paid for.
        if (head.entry_kind == "payment" && head.invoice_id) {
            if (date.year == inputs_.year) add_payment(*head.invoice_id, money_in);
            return;
        }
        for (std::size_t i = begin; i < end; ++i) add_counter_line(lines[i], date, has_output_tax);
    }

    void add_counter_line(const EurJournalLine& line, const CalendarDate& date,
                          bool has_output_tax) {
        const Classification c = classify(line.account_code, line.account_category);
        // A reversal books the original's sides exchanged: it takes back from the same figure.
        const bool reversal = line.entry_kind == "reversal";
        // A withdrawal of 500 is a debit of 500; its reversal is a credit of 500 and becomes a
        // natural debit of -500. The withdrawals return to 0 instead of a deposit of 500
        // appearing.
        const std::int64_t natural_debit = reversal ? -line.credit_cents : line.debit_cents;
        const std::int64_t natural_credit = reversal ? -line.debit_cents : line.credit_cents;
        // Net figures need no such exchange: the reversal's opposite sides already give the
        // opposite sign.
        const std::int64_t paid_out = line.debit_cents - line.credit_cents;

        // Stands before the year check, which would drop a payment from January of the following
        // year. The inputs must therefore reach into that January for the rule to take effect.
        if (c.kind == Kind::VAT_SETTLEMENT && line.account_code == VAT_PREPAYMENT_ACCOUNT &&
            natural_debit != 0 && date.month == 1 && date.day <= TEN_DAY_RULE_DAYS) {
            // Paid within the first ten days of a year: the prepayment of December (or the
            // fourth quarter), due on 10 January, belongs to the year before.
            ten_day_payments_.push_back(
                {line.entry_date, line.reference, natural_debit, date.year - 1});
            // For the statement of 2025, a payment on 5 January 2026 is added here. One on 5
            // January 2025 is only listed, with 2024 as its year, and stays out of the totals.
            if (date.year == inputs_.year + 1) add(Position::VAT_PAID, natural_debit);
            return;
        }
        if (date.year != inputs_.year) return;
        switch (c.kind) {
            case Kind::MONEY:
                return;
            case Kind::POSITION:
                // Both sections are kept as positive amounts, so income accounts, which grow on
                // the credit side, change the sign.
                add(c.position,
                    section_of(c.position) == EurSection::INCOME ? -paid_out : paid_out);
                return;
            case Kind::REVENUE:
                // One output tax line anywhere in the entry makes its revenue taxable, but the
                // small-business setting takes precedence over that.
                add(inputs_.small_business ? Position::SMALL_BUSINESS
                    : has_output_tax       ? Position::TAXABLE
                                           : Position::TAX_FREE,
                    -paid_out);
                return;
            case Kind::VAT_SETTLEMENT:
                add(Position::VAT_PAID, natural_debit);
                add(Position::VAT_REFUNDED, natural_credit);
                return;
            case Kind::PRIVATE:
                withdrawals_ += natural_debit;
                deposits_ += natural_credit;
                return;
            case Kind::ASSET_PURCHASE:
                asset_purchases_ += paid_out;
                return;
            case Kind::DEPRECIATION:
                // Added here, booked depreciation would count a second time next to the rows from
                // add_depreciation.
                return;
            case Kind::UNASSIGNED: {
                EurUnassigned& entry = unassigned_[line.account_code];
                entry.account_code = line.account_code;
                entry.account_name = line.account_name;
                entry.amount_cents += paid_out;
                return;
            }
        }
    }

    // A payment of `money_in` (negative: paid out) on an invoice, split like the invoice.
    void add_payment(const std::string& invoice_id, std::int64_t money_in) {
        const auto found = invoices_.find(invoice_id);
        // Every invoice a payment refers to must be among the inputs, including those issued in
        // earlier years, because the payment's date decides the year.
        if (found == invoices_.end()) {
            throw std::runtime_error("payment without its invoice: " + invoice_id);
        }
        const EurInvoice& invoice = *found->second;
        if (invoice.items.empty()) {
            throw std::runtime_error("invoice without positions: " + invoice_id);
        }
        std::vector<std::int64_t> parts;
        std::int64_t nets = 0;
        for (const EurInvoiceItem& item : invoice.items) {
            // The nets come first in the order of the items, then the taxes. The loops over shares
            // below rely on this layout.
            parts.push_back(item.net_cents);
            nets += item.net_cents;
        }
        std::int64_t taxes = 0;
        for (const auto& [rate, tax] : invoice.tax_by_rate) taxes += tax;
        // The tax a reverse-charge purchase books is owed by the buyer and not part of the gross
        // the payment settles.
        const bool tax_in_gross = taxes > 0 && nets + taxes == invoice.gross_cents;
        // With a net of 10000, tax of 1900 and a gross of 11900, a payment of 5950 splits into
        // 5000 and 950. If the gross is only 10000, the tax is left out and the whole payment goes
        // to the nets.
        if (tax_in_gross) {
            for (const auto& [rate, tax] : invoice.tax_by_rate) parts.push_back(tax);
        }
        const std::vector<std::int64_t> shares = split_in_proportion(money_in, parts);
        // Money paid out on a purchase arrives negative, so -5950 becomes an expense of 5000 and
        // input tax of 950. A refund from the supplier turns out negative and reduces the same
        // positions.
        const std::int64_t sign = invoice.incoming ? -1 : 1;  // income positive, expense positive
        for (std::size_t i = 0; i < invoice.items.size(); ++i) {
            add_invoice_net(invoice, invoice.items[i], sign * shares[i]);
        }
        if (!tax_in_gross) return;
        std::int64_t tax_share = 0;
        for (std::size_t i = invoice.items.size(); i < shares.size(); ++i) tax_share += shares[i];
        add(invoice.incoming ? Position::INPUT_TAX : Position::VAT_RECEIVED, sign * tax_share);
    }

    void add_invoice_net(const EurInvoice& invoice, const EurInvoiceItem& item,
                         std::int64_t amount) {
        if (!invoice.incoming) {
            // An item counts as taxed only if the invoice charges tax above zero at the item's own
            // rate, so one invoice can feed both TAXABLE and TAX_FREE.
            const bool taxed = std::any_of(
                invoice.tax_by_rate.begin(), invoice.tax_by_rate.end(), [&](const auto& group) {
                    return group.first == item.tax_rate && group.second > 0;
                });
            add(inputs_.small_business || invoice.small_business ? Position::SMALL_BUSINESS
                : taxed                                          ? Position::TAXABLE
                                                                 : Position::TAX_FREE,
                amount);
            return;
        }
        const Classification c = classify(item.account_code, item.account_category);
        switch (c.kind) {
            case Kind::POSITION:
                add(c.position, amount);
                return;
            case Kind::ASSET_PURCHASE:
                asset_purchases_ += amount;
                return;
            case Kind::DEPRECIATION:
                return;
            // Purchase items on any other kind of account, such as money or private ones, are
            // collected by account code. account_name is not set here; it is filled only if a
            // counter line meets the same account.
            default: {
                EurUnassigned& entry = unassigned_[item.account_code];
                entry.account_code = item.account_code;
                entry.amount_cents += amount;
                return;
            }
        }
    }

    const EurInputs& inputs_;
    std::map<std::string, const EurInvoice*> invoices_;
    std::array<std::int64_t, FORM_LINES.size()> totals_{};
    std::int64_t withdrawals_ = 0;
    std::int64_t deposits_ = 0;
    std::int64_t asset_purchases_ = 0;
    std::vector<EurTenDayPayment> ten_day_payments_;
    std::map<std::string, EurUnassigned> unassigned_;
};

}  // namespace

// Years outside the known forms use the nearest one: 2024 is shown on the form of 2025, 2030 on
// that of 2026.
int eur_form_year(int year) { return std::clamp(year, FIRST_FORM_YEAR, LAST_FORM_YEAR); }

std::vector<std::int64_t> split_in_proportion(std::int64_t amount_cents,
                                              const std::vector<std::int64_t>& parts) {
    // The sum and the products below are formed in 128 bits, since the product of two cent amounts
    // can exceed 64 bits. A total of zero or less has no proportions and throws.
    const __int128 total = std::accumulate(parts.begin(), parts.end(), __int128{0});
    if (total <= 0) throw std::runtime_error("nothing to split in proportion to");
    const bool negative = amount_cents < 0;
    // The split works on the absolute amount and restores the sign at the end, so a refund of -100
    // mirrors a payment of 100 cent for cent.
    const __int128 magnitude = negative ? -static_cast<__int128>(amount_cents) : amount_cents;
    std::vector<std::int64_t> shares(parts.size());
    std::vector<__int128> remainders(parts.size());
    __int128 assigned = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const __int128 product = magnitude * parts[i];
        // Division rounds down and keeps the remainder. 100 over the parts 1, 1, 1 gives 33 each
        // with remainder 1, so 99 cents are assigned and one is left.
        shares[i] = static_cast<std::int64_t>(product / total);
        remainders[i] = product % total;
        assigned += shares[i];
    }
    std::vector<std::size_t> order(parts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so equal remainders keep the order of the parts and the same input gives the same
    // shares.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    // Hands out the missing cents one by one, largest remainder first: 33, 33, 33 becomes 34, 33,
    // 33. With parts that are not negative, fewer cents are missing than there are parts, so k
    // stays within order.
    for (std::size_t k = 0; assigned < magnitude; ++k, ++assigned) ++shares[order[k]];
    if (negative) {
        for (std::int64_t& share : shares) share = -share;
    }
    return shares;
}

EurStatement build_eur_statement(const EurInputs& inputs) {
    Collector collector(inputs);
    // The two collecting steps only add to totals and could change places, but statement() has to
    // come last because it reads them.
    collector.add_entries();
    collector.add_depreciation();
    return collector.statement();
}

}  // namespace kontavia
