/*
 * Holds a fixed table of ledger accounts, compiled into the program, and looks accounts up in it
 * by code. The table is sorted by code, a compile-time check enforces that order, and the lookup
 * relies on it for its binary search. Callers receive a view of the table or a pointer to one of
 * its rows, not copies; as the rows are constants with static storage, both stay valid for the
 * whole run and can be read from several threads. In the rows, selectable and usage go together:
 * the SYSTEM rows are not selectable, while the INCOMING and OUTGOING rows are.
 */
#include "kontavia/booking/account_catalogue.h"

#include <algorithm>
#include <array>

namespace kontavia {

namespace {

// No value here means that the account accepts every tax rate, which is not the same as 0. Account
// 8100 carries 0 and is thereby bound to that rate, so check_counter_account refuses it for an
// invoice line at 19 %, while 4930 with ANY_RATE passes at 0, 7 or 19. Use ANY_RATE for a new row
// without a fixed rate; writing 0 instead would shut out taxed bookings.
constexpr std::optional<int> ANY_RATE = std::nullopt;

// Ordered by code: find_catalogue_account searches it by bisection.
constexpr std::array CATALOGUE = {
    CatalogueAccount{"0027", "EDV-Software", "ASSET", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"0400", "Maschinen und technische Anlagen", "ASSET", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"0480", "Geringwertige Wirtschaftsgüter", "ASSET", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"0485", "Sammelposten GWG", "ASSET", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"0500", "Betriebs- und Geschäftsausstattung", "ASSET", true, "INCOMING",
                     ANY_RATE},
    CatalogueAccount{"0650", "Büroeinrichtung", "ASSET", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"0860", "Gewinnvortrag vor Verwendung", "EQUITY", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"0880", "Variables Kapital", "EQUITY", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"0960", "Verbindlichkeiten gegenüber Kreditinstituten (Darlehen)", "LIABILITY",
                     false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"1000", "Kasse", "ASSET", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"1200", "Bank", "ASSET", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"1210", "Bank 2", "ASSET", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"1360", "Geldtransit", "ASSET", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"1400", "Forderungen aus Lieferungen und Leistungen", "ASSET", false, "SYSTEM",
                     ANY_RATE},
    CatalogueAccount{"1548", "Vorsteuer laufendes Jahr", "ASSET", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"1571", "Abziehbare Vorsteuer 7 %", "ASSET", false, "SYSTEM", 7},
    CatalogueAccount{"1576", "Abziehbare Vorsteuer 19 %", "ASSET", false, "SYSTEM", 19},
    CatalogueAccount{"1577", "Abziehbare Vorsteuer nach § 13b UStG 19 %", "ASSET", false, "SYSTEM",
                     19},
    CatalogueAccount{"1588", "Bezahlte Einfuhrumsatzsteuer", "ASSET", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"1590", "Durchlaufende Posten", "ASSET", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"1600", "Verbindlichkeiten aus Lieferungen und Leistungen", "LIABILITY", false,
                     "SYSTEM", ANY_RATE},
    CatalogueAccount{"1740", "Verbindlichkeiten aus Lohn und Gehalt", "LIABILITY", false, "SYSTEM",
                     ANY_RATE},
    CatalogueAccount{"1742", "Verbindlichkeiten im Rahmen der sozialen Sicherheit", "LIABILITY",
                     false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"1771", "Umsatzsteuer 7 %", "LIABILITY", false, "SYSTEM", 7},
    CatalogueAccount{"1776", "Umsatzsteuer 19 %", "LIABILITY", false, "SYSTEM", 19},
    CatalogueAccount{"1780", "Umsatzsteuer-Vorauszahlungen", "LIABILITY", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"1787", "Umsatzsteuer nach § 13b UStG 19 %", "LIABILITY", false, "SYSTEM", 19},
    CatalogueAccount{"1790", "Umsatzsteuer Vorjahr", "LIABILITY", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"1800", "Privatentnahmen allgemein", "EQUITY", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"1890", "Privateinlagen", "EQUITY", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"2100", "Zinsen und ähnliche Aufwendungen", "EXPENSE", true, "INCOMING",
                     ANY_RATE},
    CatalogueAccount{"3000", "Warenbestand", "ASSET", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"3100", "Fremdleistungen", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"3123", "Sonstige Leistungen eines im anderen EU-Land ansässigen Unternehmers "
                             "19 % Vorsteuer und 19 % Umsatzsteuer",
                     "EXPENSE", true, "INCOMING", 19},
    CatalogueAccount{"3125", "Leistungen eines im Ausland ansässigen Unternehmers 19 % Vorsteuer "
                             "und 19 % Umsatzsteuer",
                     "EXPENSE", true, "INCOMING", 19},
    CatalogueAccount{"3200", "Roh-, Hilfs- und Betriebsstoffe", "ASSET", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"3730", "Erhaltene Skonti", "EXPENSE", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"3731", "Erhaltene Skonti 7 % Vorsteuer", "EXPENSE", false, "SYSTEM", 7},
    CatalogueAccount{"3736", "Erhaltene Skonti 19 % Vorsteuer", "EXPENSE", false, "SYSTEM", 19},
    CatalogueAccount{"4120", "Gehälter", "EXPENSE", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"4130", "Gesetzliche soziale Aufwendungen", "EXPENSE", false, "SYSTEM",
                     ANY_RATE},
    CatalogueAccount{"4210", "Miete", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"4240", "Gas, Strom, Wasser", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"4360", "Versicherungen", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"4500", "Fahrzeugkosten", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"4530", "Laufende Kfz-Betriebskosten", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"4600", "Werbekosten", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"4650", "Bewirtungskosten", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"4670", "Reisekosten Unternehmer", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"4806", "Wartungskosten für Hard- und Software", "EXPENSE", true, "INCOMING",
                     ANY_RATE},
    CatalogueAccount{"4822", "Abschreibungen auf immaterielle Vermögensgegenstände", "EXPENSE",
                     false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"4830", "Abschreibungen auf Sachanlagen", "EXPENSE", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"4855", "Sofortabschreibung geringwertiger Wirtschaftsgüter", "EXPENSE", false,
                     "SYSTEM", ANY_RATE},
    CatalogueAccount{"4862", "Abschreibung auf den Sammelposten GWG", "EXPENSE", false, "SYSTEM",
                     ANY_RATE},
    CatalogueAccount{"4910", "Porto", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"4920", "Telefon", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"4925", "Internetkosten", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"4930", "Bürobedarf", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"4940", "Zeitschriften, Bücher", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"4950", "Rechts- und Beratungskosten", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"4955", "Buchführungskosten", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"4970", "Nebenkosten des Geldverkehrs", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"5000", "Material- und Warenaufwand", "EXPENSE", true, "INCOMING", ANY_RATE},
    CatalogueAccount{"8100", "Steuerfreie Erlöse", "REVENUE", true, "OUTGOING", 0},
    CatalogueAccount{"8120", "Steuerfreie Umsätze § 4 Nr. 1a UStG (Ausfuhr)", "REVENUE", true,
                     "OUTGOING", 0},
    CatalogueAccount{"8125", "Steuerfreie innergemeinschaftliche Lieferungen § 4 Nr. 1b UStG",
                     "REVENUE", true, "OUTGOING", 0},
    CatalogueAccount{"8300", "Erlöse 7 %", "REVENUE", true, "OUTGOING", 7},
    CatalogueAccount{"8336", "Erlöse aus im anderen EU-Land steuerpflichtigen sonstigen Leistungen, "
                             "für die der Leistungsempfänger die Umsatzsteuer schuldet",
                     "REVENUE", true, "OUTGOING", 0},
    CatalogueAccount{"8337", "Erlöse aus Leistungen, für die der Leistungsempfänger die Steuer nach "
                             "§ 13b UStG schuldet",
                     "REVENUE", true, "OUTGOING", 0},
    CatalogueAccount{"8338", "Erlöse aus im Drittland steuerbaren Leistungen, im Inland nicht "
                             "steuerbare Umsätze",
                     "REVENUE", true, "OUTGOING", 0},
    CatalogueAccount{"8400", "Erlöse 19 %", "REVENUE", true, "OUTGOING", 19},
    CatalogueAccount{"8730", "Gewährte Skonti", "REVENUE", false, "SYSTEM", ANY_RATE},
    CatalogueAccount{"8731", "Gewährte Skonti 7 % USt", "REVENUE", false, "SYSTEM", 7},
    CatalogueAccount{"8736", "Gewährte Skonti 19 % USt", "REVENUE", false, "SYSTEM", 19},
    CatalogueAccount{"9000", "Saldenvorträge, Sachkonten", "EQUITY", false, "SYSTEM", ANY_RATE},
};

// Compares each row with the one before it, starting at 1 so that the index i - 1 exists. The
// codes are compared as text, which matches numeric order only because all of them have four
// digits with leading zeros: "0960" sorts before "1000", whereas "960" would sort after it. A new
// code must therefore keep the four-digit form.
constexpr bool ordered_by_code() {
    for (std::size_t i = 1; i < CATALOGUE.size(); ++i) {
        // The test demands strictly smaller, so two rows with the same code fail as well as two
        // rows in the wrong order. Without that, a lookup would return the first of the duplicates
        // and the second could not be reached.
        if (!(CATALOGUE[i - 1].code < CATALOGUE[i].code)) return false;
    }
    return true;
}
// Evaluated while compiling: a row inserted in the wrong place or a repeated code stops the build
// instead of making some lookups miss at run time.
static_assert(ordered_by_code(), "the catalogue must stay ordered by code");

}  // namespace

// The span refers to the table itself, so handing it out copies no rows, and the const element
// type keeps callers from altering them.
std::span<const CatalogueAccount> account_catalogue() { return CATALOGUE; }

const CatalogueAccount* find_catalogue_account(std::string_view code) {
    // lower_bound halves the range until it finds the first row whose code is not smaller than the
    // wanted one. That row is not necessarily a match: for "8125" it is the row 8125, for "8126"
    // it is the next higher row, 8300, and for "9001" it is the end of the table. The comparison
    // must use the same text order as ordered_by_code, or the search could skip a row that exists.
    const auto found = std::lower_bound(
        CATALOGUE.begin(), CATALOGUE.end(), code,
        [](const CatalogueAccount& account, std::string_view wanted) { return account.code < wanted; });
    // The end must be tested first, because dereferencing it is undefined. The second test turns
    // the next higher row into a miss, so "8126" gives nullptr rather than account 8300. A code
    // that is empty, too short or not numeric needs no check of its own: it equals no row and ends
    // here too.
    if (found == CATALOGUE.end() || found->code != code) return nullptr;
    return &*found;
}

}  // namespace kontavia
