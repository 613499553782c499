// E-invoices (XRechnung, ZUGFeRD, Factur-X) of invoice documents: reading the record of a
// document, and the dialog that shows what the e-invoice says (parties, lines, tax, totals,
// payment, consistency findings, the booking suggestion) with the download of its XML.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate, amountToCents } from "../lib/format.js";
import { openDialog } from "../lib/dialogs.js";
import { downloadFile } from "../lib/download.js";
import { alertRegion } from "../lib/forms.js";
import { loading, errorBox } from "./common.js";

const SYNTAX = { cii: "UN/CEFACT CII (ZUGFeRD, Factur-X, XRechnung)", zugferd1: "ZUGFeRD 1.0", ubl: "UBL (XRechnung, Peppol)" };
const PAYMENT_MEANS = { 58: "SEPA-Überweisung", 59: "SEPA-Lastschrift", 30: "Überweisung", 10: "Bar", 48: "Karte" };

function documentPath(documentId) {
  return `/api/invoice-documents/${encodeURIComponent(documentId)}/e-invoice`;
}

// What a document says about its e-invoice: { record } when it carries a readable one,
// { problem } with the server's reason when it carries one that cannot be read, {} otherwise.
export async function examineEInvoice(documentId) {
  try {
    return { record: await api.get(documentPath(documentId)) };
  } catch (error) {
    if (error.status === 404) return {};
    if (error.status === 422) return { problem: error.message };
    throw error;
  }
}

// The e-invoice record of a document, or null when the document carries no readable one.
export async function loadEInvoice(documentId) {
  return (await examineEInvoice(documentId)).record ?? null;
}

const money = (cents) => (cents === null || cents === undefined ? "–" : formatMoney(cents));
// Decimal text of the XML ("12.5", "19") shown German.
const decimalText = (text) => String(text ?? "").replace(".", ",");
// A price with at least two decimals: "12.5" → "12,50 €", "0.4375" → "0,4375 €".
function priceText(text) {
  const [whole, fraction = ""] = String(text).split(".");
  return `${whole},${fraction.padEnd(2, "0")} €`;
}
// The common unit codes of UN/ECE Recommendation 20 in German; others are shown as they are.
const UNITS = { C62: "Stk", H87: "Stk", XPP: "Stk", MTR: "m", MTK: "m²", MTQ: "m³", KGM: "kg", LTR: "l", HUR: "Std.", DAY: "Tag(e)", LS: "pauschal" };

function facts(pairs) {
  return h("dl", { class: "closing-facts" }, pairs.filter(([, value]) => value).map(([term, value]) =>
    h("div", {}, h("dt", {}, term), h("dd", {}, value))));
}

function partyBlock(title, party) {
  const address = party.address ?? {};
  const lines = [party.name, address.line_one, address.line_two, address.line_three,
    [address.postcode, address.city].filter(Boolean).join(" "), address.country_code].filter(Boolean);
  return h("div", { class: "e-invoice-party" }, h("h3", {}, title),
    h("p", {}, lines.map((line, index) => [index ? h("br") : null, line])),
    facts([["USt-IdNr.", party.vat_id], ["Steuernummer", party.tax_number], ["E-Mail", party.contact?.email || party.electronic_address]]));
}

function linesTable(lines) {
  return h("div", { class: "table-scroll", tabindex: "0" }, h("table", { class: "data compact" },
    h("caption", { class: "visually-hidden" }, "Positionen der E-Rechnung"),
    h("thead", {}, h("tr", {}, ["Pos.", "Bezeichnung", "Menge", "Einzelpreis netto", "USt", "Betrag netto"].map((label, index) =>
      h("th", { scope: "col", class: index >= 2 ? "num" : null }, label)))),
    h("tbody", {}, lines.map((line) => h("tr", {},
      h("td", {}, line.id), h("td", {}, line.name),
      h("td", { class: "num" }, `${decimalText(line.quantity)} ${UNITS[line.unit_code] ?? line.unit_code}`.trim()),
      h("td", { class: "num" }, line.net_price ? priceText(line.net_price) : ""),
      h("td", { class: "num" }, line.tax_rate ? `${decimalText(line.tax_rate)} %` : line.tax_category),
      h("td", { class: "num" }, money(line.net_cents)))))));
}

function suggestionBlock(record) {
  const suggestion = record.booking_suggestion;
  if (!suggestion) return h("p", { class: "hint-box" }, `Kein Buchungsvorschlag: ${record.booking_suggestion_reason}`);
  // With several rates the suggestion has one position per rate: each net is named with its rate.
  const nets = suggestion.items?.length
    ? suggestion.items.map((item) => `${formatMoney(amountToCents(item.unit_price))} zu ${item.tax_rate} %`).join(" und ")
    : `${formatMoney(suggestion.net_cents)} zu ${suggestion.tax_rate} %`;
  return h("p", { class: "linked-document" },
    `Buchungsvorschlag: Eingangsrechnung ${suggestion.invoice_number} vom ${formatDate(suggestion.invoice_date)}, `
    + `${suggestion.partner_name}${suggestion.partner_id ? "" : " (neuer Lieferant)"}, netto ${nets}, `
    + `brutto ${formatMoney(suggestion.gross_cents)}`);
}

function recordView(record) {
  const totals = record.totals ?? {};
  const payment = record.payment ?? {};
  const alert = alertRegion();
  const xmlButton = h("button", { type: "button", class: "secondary", onclick: async () => {
    alert.clear();
    xmlButton.disabled = true;
    try {
      await downloadFile(`${documentPath(record.document_id)}.xml`, record.xml_filename || "E-Rechnung.xml");
    } catch (error) {
      alert.show(error.message);
    } finally {
      xmlButton.disabled = false;
    }
  } }, "XML herunterladen");
  return h("div", { class: "e-invoice" }, alert.node,
    facts([["Format", SYNTAX[record.syntax] ?? record.syntax], ["Profil", record.profile],
      ["Rechnungsnummer", record.invoice_number], ["Rechnungsdatum", formatDate(record.issue_date)],
      ["Fällig am", record.due_date ? formatDate(record.due_date) : ""], ["Währung", record.currency],
      ["Leitweg-ID / Käuferreferenz", record.buyer_reference]]),
    record.warnings?.length ? h("div", { class: "hint-box" }, h("p", {}, "Hinweise zur Prüfung:"),
      h("ul", {}, record.warnings.map((warning) => h("li", {}, `${warning.message} (${warning.rule})`)))) : null,
    h("div", { class: "grid-2" }, partyBlock("Rechnungssteller", record.seller ?? {}), partyBlock("Rechnungsempfänger", record.buyer ?? {})),
    record.lines?.length ? h("div", {}, h("h3", {}, "Positionen"), linesTable(record.lines)) : null,
    h("h3", {}, "Summen"),
    h("dl", { class: "totals" },
      h("div", {}, h("dt", {}, "Netto"), h("dd", {}, money(totals.tax_basis_cents ?? totals.line_total_cents))),
      h("div", {}, h("dt", {}, "Umsatzsteuer"), h("dd", {}, money(totals.tax_total_cents))),
      h("div", {}, h("dt", {}, "Brutto"), h("dd", {}, money(totals.grand_total_cents))),
      h("div", {}, h("dt", {}, "Zahlbetrag"), h("dd", {}, h("strong", {}, money(totals.amount_due_cents))))),
    payment.iban || record.payment_terms ? h("div", {}, h("h3", {}, "Zahlung"),
      facts([["Zahlungsart", PAYMENT_MEANS[payment.means_code] ?? payment.means_code], ["IBAN", payment.iban], ["BIC", payment.bic],
        ["Kontoinhaber", payment.account_holder], ["Verwendungszweck", payment.remittance_information],
        ["Bedingungen", record.payment_terms]])) : null,
    suggestionBlock(record),
    h("div", { class: "actions" }, xmlButton));
}

// The dialog with the e-invoice of a document.
export function showEInvoice(documentId, title) {
  const body = h("div", {}, loading("E-Rechnung wird geladen …"));
  openDialog({ title, wide: true, content: body });
  examineEInvoice(documentId)
    .then(({ record, problem }) => body.replaceChildren(record ? recordView(record) : errorBox(problem ?? "Dieser Beleg enthält keine E-Rechnung.")))
    .catch((error) => body.replaceChildren(errorBox(error.message)));
}
