// The checks around the e-invoice writers: what an invoice lacks before it is written, and the
// comparison of a written file, read back, with the record it was meant to state.
#include <stdexcept>

#include "kontavia/einvoice/consistency_checks.h"
#include "kontavia/einvoice/e_invoice_reader.h"
#include "kontavia/einvoice/e_invoice_writer.h"

namespace kontavia::einvoice {
namespace {

// The tax categories whose rules (BR-IC-02, BR-AE-02, BR-G-02) want the seller's VAT id, and
// those that want the buyer's (BR-IC-04, BR-AE-04).
bool needs_seller_vat_id(std::string_view category) {
    // The letters are EN 16931 category codes: K for intra-community supply, AE for reverse
    // charge, G for export outside the EU.
    return category == "K" || category == "AE" || category == "G";
}
// G is left out on purpose of the rules named above: for an export they ask for the seller's id
// alone.
bool needs_buyer_vat_id(std::string_view category) { return category == "K" || category == "AE"; }

// Items are appended in the order of the calls, so the sequence of the calls in
// missing_e_invoice_data is the sequence the user reads.
void require(std::vector<std::string>& missing, bool present, std::string item) {
    if (!present) missing.push_back(std::move(item));
}

// Keeps an unset amount apart from zero: no value gives "keiner", 0 gives "0 Cent". Cents stay
// undivided, so 1234 reads "1234 Cent".
std::string cents_text(const std::optional<std::int64_t>& cents) {
    return cents ? std::to_string(*cents) + " Cent" : std::string("keiner");
}

// Collects one German line per deviation, in the order of the calls, and stays empty when all
// values agree. Amounts go through `cents`, which quotes both values; other members go through
// `check`, which names the member alone.
class Differences {
  public:
    // Both values must have the same type, as `Value` is deduced from each of them. Texts are
    // compared character by character, with no notion of equal numbers.
    template <typename Value>
    void check(std::string_view what, const Value& meant, const Value& read) {
        if (!(meant == read)) lines_.push_back(std::string(what) + " weicht ab");
    }
    // An unset amount differs from 0 here. A plain integer such as the prepaid amount is converted
    // to a set optional, so it is compared by value.
    void cents(std::string_view what, const std::optional<std::int64_t>& meant,
               const std::optional<std::int64_t>& read) {
        if (meant != read) {
            lines_.push_back(std::string(what) + ": geschrieben " + cents_text(meant) +
                             ", gelesen " + cents_text(read));
        }
    }
    void add(std::string line) { lines_.push_back(std::move(line)); }
    // Moves the lines out, so it is meant as the last call on the object.
    std::vector<std::string> take() { return std::move(lines_); }

  private:
    std::vector<std::string> lines_;
};

// `role` goes in front of each label, so a wrong city of the buyer reads "Käufer: Ort weicht ab"
// and cannot be mistaken for the seller's.
void compare_party(Differences& out, std::string_view role, const TradeParty& meant,
                   const TradeParty& read) {
    const std::string prefix = std::string(role) + ": ";
    out.check(prefix + "Name", meant.name, read.name);
    out.check(prefix + "USt-IdNr.", meant.vat_id, read.vat_id);
    out.check(prefix + "Steuernummer", meant.tax_number, read.tax_number);
    out.check(prefix + "Straße", meant.address.line_one, read.address.line_one);
    out.check(prefix + "Postleitzahl", meant.address.postcode, read.address.postcode);
    out.check(prefix + "Ort", meant.address.city, read.address.city);
    out.check(prefix + "Land", meant.address.country_code, read.address.country_code);
    out.check(prefix + "elektronische Adresse", meant.electronic_address, read.electronic_address);
}

}  // namespace

// Collects all gaps in one go instead of stopping at the first, seller first and then buyer. It
// tests whether members are filled, not whether their content is well formed.
std::vector<std::string> missing_e_invoice_data(const OutgoingEInvoice& invoice) {
    const EInvoice& record = invoice.record;
    // An exact comparison of the profile text: with any other profile the additional XRechnung
    // demands below are skipped.
    const bool xrechnung = record.profile == XRECHNUNG_PROFILE;
    bool seller_vat_needed = false;
    bool buyer_vat_needed = false;
    // One group is enough to raise a demand for the whole invoice. Groups "S" and "K" together
    // require both VAT ids; "S" and "G" require the seller's alone; with no groups neither flag is
    // set.
    for (const TaxBreakdown& group : record.tax_breakdown) {
        seller_vat_needed = seller_vat_needed || needs_seller_vat_id(group.category);
        buyer_vat_needed = buyer_vat_needed || needs_buyer_vat_id(group.category);
    }

    std::vector<std::string> missing;
    const TradeParty& seller = record.seller;
    require(missing, !seller.name.empty(), "Firmenname Ihres Unternehmens (Profil)");
    require(missing, !seller.address.line_one.empty(),
            "Straße und Hausnummer Ihres Unternehmens (Profil)");
    require(missing, !seller.address.postcode.empty(), "Postleitzahl Ihres Unternehmens (Profil)");
    require(missing, !seller.address.city.empty(), "Ort Ihres Unternehmens (Profil)");
    require(missing, !seller.address.country_code.empty(), "Land Ihres Unternehmens (Profil)");
    // A category that needs the VAT id cannot be satisfied by the national tax number. In the
    // other cases either one will do, so a seller with a tax number alone passes.
    if (seller_vat_needed) {
        require(missing, !seller.vat_id.empty(),
                "USt-IdNr. Ihres Unternehmens (Profil), die dieser Steuerfall verlangt");
    } else {
        require(missing, !seller.vat_id.empty() || !seller.tax_number.empty(),
                "Steuernummer oder USt-IdNr. Ihres Unternehmens (Profil)");
    }
    if (xrechnung) {
        require(missing, !seller.contact.name.empty(),
                "Vor- und Nachname als Ansprechpartner (Profil)");
        require(missing, !seller.contact.phone.empty(),
                "Telefonnummer Ihres Unternehmens (Profil)");
        require(missing, !seller.contact.email.empty(),
                "E-Mail-Adresse Ihres Unternehmens (Profil)");
        require(missing, !record.payment.iban.empty(), "IBAN Ihres Bankkontos (Profil)");
    }

    const TradeParty& buyer = record.buyer;
    require(missing, !buyer.name.empty(), "Name des Kunden");
    require(missing, !buyer.address.line_one.empty(), "Straße und Hausnummer des Kunden");
    require(missing, !buyer.address.postcode.empty(), "Postleitzahl des Kunden");
    require(missing, !buyer.address.city.empty(), "Ort des Kunden");
    require(missing, !buyer.address.country_code.empty(), "Land des Kunden");
    // The buyer has no fallback like the seller's tax number, and outside these categories a
    // missing VAT id is no gap.
    if (buyer_vat_needed) {
        require(missing, !buyer.vat_id.empty(),
                "USt-IdNr. des Kunden, die dieser Steuerfall verlangt");
    }
    if (xrechnung) {
        require(missing, !buyer.electronic_address.empty(),
                "E-Mail-Adresse des Kunden (elektronische Adresse der XRechnung)");
    }
    return missing;
}

// Goes through document data, parties, payment, totals, tax groups and lines in turn and reports
// everything that deviates. Neither record is changed, and the labels are built from `meant`, so
// the messages use the caller's own numbering.
std::vector<std::string> compare_read_back(const EInvoice& meant, const EInvoice& read) {
    Differences out;
    out.check("Leitlinie (BT-24)", meant.profile, read.profile);
    out.check("Rechnungsnummer", meant.invoice_number, read.invoice_number);
    out.check("Rechnungsdatum", meant.issue_date, read.issue_date);
    out.check("Rechnungsart", meant.type_code, read.type_code);
    out.check("Währung", meant.currency, read.currency);
    out.check("Käuferreferenz", meant.buyer_reference, read.buyer_reference);
    out.check("Fälligkeitsdatum", meant.due_date, read.due_date);
    out.check("Zahlungsbedingungen", meant.payment_terms, read.payment_terms);
    out.check("Leistungsdatum", meant.delivery.date, read.delivery.date);
    // Start and end are joined into one text, so a deviation in either gives a single line:
    // "2025-03-01" and "2025-03-31" are compared as "2025-03-012025-03-31".
    out.check("Leistungszeitraum", meant.delivery.period_start + meant.delivery.period_end,
              read.delivery.period_start + read.delivery.period_end);
    compare_party(out, "Verkäufer", meant.seller, read.seller);
    compare_party(out, "Käufer", meant.buyer, read.buyer);
    out.check("Zahlungsart", meant.payment.means_code, read.payment.means_code);
    out.check("IBAN", meant.payment.iban, read.payment.iban);

    const DocumentTotals& a = meant.totals;
    const DocumentTotals& b = read.totals;
    out.cents("Summe der Positionen (BT-106)", a.line_total_cents, b.line_total_cents);
    out.cents("Nettobetrag (BT-109)", a.tax_basis_cents, b.tax_basis_cents);
    out.cents("Umsatzsteuer (BT-110)", a.tax_total_cents, b.tax_total_cents);
    out.cents("Bruttobetrag (BT-112)", a.grand_total_cents, b.grand_total_cents);
    out.cents("Anzahlungen (BT-113)", a.prepaid_cents, b.prepaid_cents);
    out.cents("Zahlbetrag (BT-115)", a.amount_due_cents, b.amount_due_cents);

    // Groups are paired by index. Unequal counts would read past the end of the shorter list or
    // pair unrelated groups, so in that case the count is the only thing reported about them.
    if (meant.tax_breakdown.size() != read.tax_breakdown.size()) {
        out.add("Anzahl der Steuergruppen weicht ab");
    } else {
        for (std::size_t i = 0; i < meant.tax_breakdown.size(); ++i) {
            const TaxBreakdown& x = meant.tax_breakdown[i];
            const TaxBreakdown& y = read.tax_breakdown[i];
            const std::string label = "Steuergruppe " + x.category + " " + x.rate + " %";
            out.check(label + ": Kategorie", x.category, y.category);
            // Rates are compared as text: "19" and "19.00" count as different. The reader
            // therefore has to hand back the decimals just as the writer put them down.
            out.check(label + ": Satz", x.rate, y.rate);
            out.cents(label + ": Basis", x.basis_cents, y.basis_cents);
            out.cents(label + ": Steuer", x.tax_cents, y.tax_cents);
            out.check(label + ": Befreiungsgrund", x.exemption_reason, y.exemption_reason);
        }
    }
    // Same guard as for the tax groups. Lines are paired by position and not by id, so a changed
    // id shows up as a deviation of "Nummer".
    if (meant.lines.size() != read.lines.size()) {
        out.add("Anzahl der Positionen weicht ab");
    } else {
        for (std::size_t i = 0; i < meant.lines.size(); ++i) {
            const InvoiceLine& x = meant.lines[i];
            const InvoiceLine& y = read.lines[i];
            const std::string label = "Position " + x.id;
            out.check(label + ": Nummer", x.id, y.id);
            out.check(label + ": Bezeichnung", x.name, y.name);
            // Quantity and unit price are decimal texts as well and must come back with the same
            // digits, while the net amount below is compared in cents.
            out.check(label + ": Menge", x.quantity, y.quantity);
            out.check(label + ": Einheit", x.unit_code, y.unit_code);
            out.check(label + ": Einzelpreis", x.net_price, y.net_price);
            out.cents(label + ": Nettobetrag", x.net_cents, y.net_cents);
            out.check(label + ": Steuerkategorie", x.tax_category, y.tax_category);
            out.check(label + ": Steuersatz", x.tax_rate, y.tax_rate);
        }
    }
    return out.take();
}

// Write, read back, compare, then judge. An exception from writing or reading passes through to
// the caller, as nothing is caught here.
std::string checked_e_invoice(const OutgoingEInvoice& invoice, InvoiceSyntax syntax) {
    std::string xml = write_e_invoice(invoice, syntax);
    const EInvoice read = read_e_invoice(xml);
    std::vector<std::string> problems = compare_read_back(invoice.record, read);
    // What the reader noted while reading counts as a failure too, even if all compared members
    // agree.
    for (const ConsistencyWarning& warning : read.reading_warnings) {
        problems.push_back(warning.rule + ": " + warning.message);
    }
    // The sum rules are applied to the record read from the file, not to the one handed in, so
    // they judge what a recipient would see.
    for (const ConsistencyWarning& warning : check_e_invoice(read)) {
        problems.push_back(warning.rule + ": " + warning.message);
    }
    // Problems from all three sources are gathered before throwing, so that a single message lists
    // them all, one indented line each after the invoice number.
    if (!problems.empty()) {
        std::string text = "Die geschriebene E-Rechnung " + invoice.record.invoice_number +
                           " stimmt nicht mit der Rechnung überein:";
        for (const std::string& problem : problems) text += "\n  " + problem;
        throw std::logic_error(text);
    }
    // Returns the very text that was read back; writing it anew would return something that has
    // not been compared.
    return xml;
}

}  // namespace kontavia::einvoice
