// Bank matching: a transaction beside the open invoices it may pay (with the reasons the server
// gives), several of them chosen at once with Skonto where the server found it, booked after a
// short summary; or booked as a free booking, pre-filled from the saved rule that fits. Also the
// rules "text contains … → account, tax rate" themselves. Nothing books without the explicit
// button in the summary dialog; Enter never books.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate } from "../lib/format.js";
import { dataTable } from "../lib/tables.js";
import { openDialog, confirmBooking, confirmDialog } from "../lib/dialogs.js";
import { textField, selectField, checkboxField, alertRegion, onSubmit, fail } from "../lib/forms.js";
import { section } from "./common.js";

const TAX_RATES = [{ value: "0", label: "0 %" }, { value: "7", label: "7 %" }, { value: "19", label: "19 %" }];
const INVOICE_KIND = { outgoing: "Ausgangsrechnung", incoming: "Eingangsrechnung" };

function transactionFacts(t) {
  return h("dl", { class: "summary" },
    h("dt", {}, "Buchungstag"), h("dd", {}, formatDate(t.booking_date)),
    h("dt", {}, "Betrag"), h("dd", {}, formatMoney(t.amount_cents)),
    h("dt", {}, "Auftraggeber / Empfänger"), h("dd", {}, t.counterparty_name || "–"),
    h("dt", {}, "IBAN"), h("dd", {}, t.counterparty_iban || "–"),
    h("dt", {}, "Verwendungszweck"), h("dd", {}, t.remittance_text || t.booking_text || "–"),
    h("dt", {}, "Referenz"), h("dd", {}, t.end_to_end_reference || "–"));
}

// One suggestion with its checkbox and, where the server found a Skonto, the Skonto choice.
function suggestionRow(s, preselect) {
  const choose = checkboxField(`${INVOICE_KIND[s.invoice_type]} ${s.invoice_number} – ${s.partner_name}`, { checked: preselect });
  const skonto = s.cash_discount_cents > 0
    ? checkboxField(`Rest von ${formatMoney(s.cash_discount_cents)} als Skonto buchen (${s.cash_discount_percent} %, bis ${formatDate(s.cash_discount_until)})`, { checked: true })
    : null;
  const node = h("li", { class: "card suggestion" }, choose.node,
    h("p", { class: "muted" }, `offen ${formatMoney(s.open_cents)} · Zahlung ${formatMoney(s.payment_cents)} · vom ${formatDate(s.invoice_date)}`),
    h("ul", { class: "reasons" }, s.reasons.map((reason) => h("li", {}, reason))),
    skonto ? skonto.node : null);
  return { node, suggestion: s, chosen: () => choose.input.checked, skonto: () => Boolean(skonto?.input.checked) };
}

function matchForm(t, suggestions, done) {
  const alert = alertRegion();
  const rows = suggestions.map((s, index) => suggestionRow(s, index === 0 && s.number_found));
  const form = h("form", { class: "form", novalidate: true }, alert.node,
    rows.length ? h("ul", { class: "plain suggestions" }, rows.map((row) => row.node))
      : h("p", { class: "muted" }, "Keine passende offene Rechnung gefunden."),
    rows.length ? h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Zuordnung prüfen …")) : null);
  onSubmit(form, alert, async () => {
    const chosen = rows.filter((row) => row.chosen());
    if (!chosen.length) fail("Bitte mindestens eine Rechnung auswählen.");
    const invoices = chosen.map((row) => ({ invoice_id: row.suggestion.invoice_id, cash_discount: row.skonto() }));
    const facts = [["Bankumsatz", `${formatDate(t.booking_date)} · ${formatMoney(t.amount_cents)}`],
      ...chosen.map((row) => [`Rechnung ${row.suggestion.invoice_number}`,
        `${row.suggestion.partner_name}, offen ${formatMoney(row.suggestion.open_cents)}${row.skonto() ? `, Skonto ${formatMoney(row.suggestion.cash_discount_cents)}` : ""}`])];
    const ok = await confirmBooking({ title: "Zahlung zuordnen", facts, confirmLabel: "Zahlung buchen" });
    if (!ok) return;
    await api.post(`/api/bank-transactions/${t.id}/match`, { invoices });
    await done(`Der Umsatz vom ${formatDate(t.booking_date)} wurde ${chosen.length === 1 ? "der Rechnung" : `${chosen.length} Rechnungen`} zugeordnet.`);
  }, { booking: true });
  return form;
}

function bookingForm(t, rule, done) {
  const alert = alertRegion();
  const account = textField("Gegenkonto", { required: true, maxlength: 20, value: rule?.account_code ?? "",
    hint: rule ? `Vorschlag der Regel „${rule.pattern}“: ${rule.account_code} ${rule.account_name}` : "Kontonummer, z. B. 4970 Nebenkosten des Geldverkehrs" });
  const rate = selectField("Steuersatz", TAX_RATES, { value: String(rule?.tax_rate ?? 0) });
  const text = textField("Buchungstext (optional)", { maxlength: 500, value: rule?.description ?? "" });
  const form = h("form", { class: "form", novalidate: true }, alert.node,
    h("div", { class: "grid-3" }, account.node, rate.node, text.node),
    h("div", { class: "actions" }, h("button", { type: "submit", class: "secondary" }, "Als Buchung prüfen …")));
  onSubmit(form, alert, async () => {
    const code = account.input.value.trim();
    if (!code) fail("Bitte das Gegenkonto angeben.", account.input);
    const received = t.amount_cents > 0;
    const ok = await confirmBooking({ title: "Bankumsatz buchen", confirmLabel: "Buchen",
      facts: [["Datum", formatDate(t.booking_date)], ["Betrag", formatMoney(t.amount_cents)],
        ["Soll", received ? "Bankkonto" : code], ["Haben", received ? code : "Bankkonto"],
        ["Steuersatz", `${rate.input.value} %`]] });
    if (!ok) return;
    const payload = { account_code: code, tax_rate: rate.input.value };
    if (text.input.value.trim()) payload.description = text.input.value.trim();
    await api.post(`/api/bank-transactions/${t.id}/booking`, payload);
    await done(`Der Umsatz vom ${formatDate(t.booking_date)} wurde gebucht.`);
  }, { booking: true });
  return form;
}

// The dialog for one open transaction: the transaction beside its suggestions, and the booking.
export async function openMatching(t, onDone) {
  const found = await api.get(`/api/bank-transactions/${t.id}/suggestions`);
  openDialog({
    title: "Bankumsatz zuordnen",
    wide: true,
    content: (close) => {
      const done = async (message) => { close(true); await onDone(message); };
      const matching = matchForm(found.transaction, found.suggestions, done);
      return h("div", { class: "grid-2 matching" },
        h("div", {}, h("h3", {}, "Bankumsatz"), transactionFacts(found.transaction)),
        h("div", {}, h("h3", {}, "Offene Rechnungen"), matching,
          h("h3", {}, "Oder als Buchung erfassen"), bookingForm(found.transaction, found.rule, done)));
    },
  });
}

export function rulesSection() {
  const pattern = textField("Text enthält", { required: true, maxlength: 100 });
  const account = textField("Konto", { required: true, maxlength: 20 });
  const rate = selectField("Steuersatz", TAX_RATES, { value: "0" });
  const text = textField("Buchungstext (optional)", { maxlength: 500 });
  const alert = alertRegion();
  const table = dataTable([
    { label: "Text enthält", value: (r) => r.pattern, sort: (r) => r.pattern },
    { label: "Konto", value: (r) => `${r.account_code} ${r.account_name}`, sort: (r) => r.account_code },
    { label: "Steuersatz", value: (r) => `${r.tax_rate} %` },
    { label: "Buchungstext", value: (r) => r.description || "–" },
    { label: "Aktionen", value: (r) => h("button", { type: "button", class: "secondary small", onclick: async () => {
      if (!(await confirmDialog({ title: "Regel löschen", message: `Die Regel „${r.pattern}“ löschen?`, confirmLabel: "Löschen", danger: true }))) return;
      await api.del(`/api/bank-rules/${r.id}`);
      await load();
    } }, "Löschen") },
  ], { caption: "Regeln", empty: "Noch keine Regeln gespeichert." });
  async function load() {
    table.update((await api.get("/api/bank-rules")).rules);
  }
  const form = h("form", { class: "form", novalidate: true }, alert.node,
    h("div", { class: "grid-2" }, pattern.node, account.node, rate.node, text.node),
    h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Regel speichern")));
  onSubmit(form, alert, async () => {
    if (!pattern.input.value.trim()) fail("Bitte den Text angeben, den der Umsatz enthält.", pattern.input);
    if (!account.input.value.trim()) fail("Bitte das Konto angeben.", account.input);
    await api.post("/api/bank-rules", { pattern: pattern.input.value, account_code: account.input.value.trim(),
      tax_rate: rate.input.value, description: text.input.value });
    pattern.input.value = "";
    account.input.value = "";
    text.input.value = "";
    await load();
  });
  return { node: section("Regeln für Buchungen", h("p", { class: "muted" },
    "Enthält ein Umsatz den Text, schlägt Kontavia das Konto und den Steuersatz vor."), table.node, form), load };
}

