// The ledger views: chart of accounts, journal with its lines, trial balance (Summen- und
// Saldenliste) and the preliminary profit and loss statement (GuV).
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate, formatPercent } from "../lib/format.js";
import { dataTable, matchesText } from "../lib/tables.js";
import { pageHeader, loading, filterBox, section, figure, statusBadge, ACCOUNT_CATEGORIES, ACCOUNT_USAGE } from "./common.js";
import { catalogueSection } from "./bookings.js";

const ENTRY_KINDS = { invoice: "Rechnung", payment: "Zahlung", booking: "Buchung", reversal: "Storno",
  opening_balance: "Eröffnungsbilanz" };

const money = (cents) => (cents ? formatMoney(cents) : "");

export async function accounts(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Konten", { subtitle: "Der Kontenrahmen mit der Verwendung jedes Kontos." }), body);
  const list = await api.get("/api/accounts");
  const table = dataTable([
    { label: "Konto", value: (a) => a.code, sort: (a) => a.code },
    { label: "Bezeichnung", value: (a) => a.name, sort: (a) => a.name },
    { label: "Kontenart", value: (a) => ACCOUNT_CATEGORIES[a.category] ?? a.category, sort: (a) => a.category },
    { label: "Verwendung", value: (a) => ACCOUNT_USAGE[a.usage] ?? a.usage, sort: (a) => a.usage },
    { label: "Steuersatz", value: (a) => (a.allowed_tax_rate === null ? "alle" : formatPercent(a.allowed_tax_rate)) },
    { label: "Wählbar", value: (a) => (a.selectable ? "ja" : "nein (Systemkonto)") },
  ], { caption: "Konten", empty: "Keine Konten vorhanden." });
  table.update(list);
  const catalogue = await catalogueSection(async () => table.update(await api.get("/api/accounts")));
  body.replaceChildren(table.node, catalogue);
}

export async function journal(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Journal", { subtitle: "Alle Buchungen, die neuesten zuerst." }), body);
  const entries = await api.get("/api/journal");
  const table = dataTable([
    { label: "Datum", value: (e) => formatDate(e.entry_date), sort: (e) => e.entry_date, className: "nowrap" },
    { label: "Beleg", value: (e) => e.reference, sort: (e) => e.reference, className: "nowrap" },
    { label: "Buchungstext", value: (e) => h("span", {}, e.description,
      e.created_by_name ? h("span", { class: "muted block" }, `gebucht von ${e.created_by_name}`) : null) },
    { label: "Art", value: (e) => ENTRY_KINDS[e.entry_kind] ?? e.entry_kind, sort: (e) => e.entry_kind },
    { label: "Soll", value: (e) => formatMoney(e.debit_total_cents), sort: (e) => e.debit_total_cents, numeric: true },
    { label: "Haben", value: (e) => formatMoney(e.credit_total_cents), sort: (e) => e.credit_total_cents, numeric: true },
    { label: "Rechnungsstatus", value: (e) => (e.invoice_id && e.invoice_status ? statusBadge(e.invoice_status) : "") },
  ], {
    caption: "Journal",
    empty: "Noch keine Buchungen vorhanden.",
    pageSize: 100,
    extraRows: (e) => e.lines.map((line) => h("tr", { class: "subrow" },
      h("td", {}, ""),
      h("td", { colspan: 3 }, h("strong", {}, line.account_code), ` ${line.account_name}`,
        h("span", { class: "muted" }, ` · ${line.description}`)),
      h("td", { class: "num" }, money(line.debit_cents)), h("td", { class: "num" }, money(line.credit_cents)), h("td", {}, ""))),
  });
  let text = "";
  const show = () => table.update(entries.filter((e) => matchesText(text, e.reference, e.description, e.partner_name,
    ...e.lines.map((line) => line.account_code))));
  show();
  body.replaceChildren(h("div", { class: "toolbar" }, filterBox("Suchen (Beleg, Text, Konto)", (value) => { text = value; show(); })), table.node);
}

export async function trialBalance(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Summen- und Saldenliste", { subtitle: "Summen aller Buchungen je Konto seit Beginn." }), body);
  const balance = await api.get("/api/trial-balance");
  const table = dataTable([
    { label: "Konto", value: (a) => a.code },
    { label: "Bezeichnung", value: (a) => a.name },
    { label: "Gruppe", value: (a) => a.closing_category_label ?? "" },
    { label: "Soll", value: (a) => formatMoney(a.debit_cents), numeric: true },
    { label: "Haben", value: (a) => formatMoney(a.credit_cents), numeric: true },
    { label: "Saldo", value: (a) => formatMoney(a.balance_cents), numeric: true },
    { label: "Seite", value: (a) => a.balance_side },
  ], {
    caption: "Summen- und Saldenliste",
    empty: "Noch keine Buchungen vorhanden.",
    pageSize: 1000,
    footer: () => [{ content: "Summe", colspan: 3 }, { content: formatMoney(balance.total_debit_cents), numeric: true },
      { content: formatMoney(balance.total_credit_cents), numeric: true }, { content: "", colspan: 2 }],
  });
  table.update(balance.accounts);
  body.replaceChildren(
    h("section", { class: "figures", "aria-label": "Kennzahlen der Summen- und Saldenliste" },
      figure("Rechnungen", balance.invoice_count.toLocaleString("de-DE")),
      figure("Offene Forderungen", formatMoney(balance.receivables_cents)),
      figure("Offene Verbindlichkeiten", formatMoney(balance.payables_cents)),
      figure("Soll = Haben", balance.is_balanced ? "ausgeglichen" : "nicht ausgeglichen", { tone: balance.is_balanced ? "positive" : "negative" })),
    table.node);
}

export async function profitLoss(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Gewinn- und Verlustrechnung", { subtitle: "Vorläufige GuV über alle Buchungen." }), body);
  const result = await api.get("/api/profit-loss");
  const part = (category, title, empty) => {
    const table = dataTable([
      { label: "Konto", value: (a) => a.code },
      { label: "Bezeichnung", value: (a) => a.name },
      { label: "Betrag", value: (a) => formatMoney(a.amount_cents), numeric: true },
    ], { caption: title, empty, footer: (rows) => [{ content: `Summe ${title}`, colspan: 2 },
      { content: formatMoney(rows.reduce((s, a) => s + a.amount_cents, 0)), numeric: true }] });
    table.update(result.accounts.filter((a) => a.category === category));
    return section(title, table.node);
  };
  const resultLabel = { profit: "Gewinn", loss: "Verlust", balanced: "Ausgeglichen" }[result.result_type] ?? "Ergebnis";
  body.replaceChildren(
    h("p", { class: "muted" }, result.period_start
      ? `Zeitraum: ${formatDate(result.period_start)} bis ${formatDate(result.period_end)}` : "Noch keine Erlöse oder Aufwendungen gebucht."),
    h("section", { class: "figures", "aria-label": "Ergebnis" },
      figure("Erlöse", formatMoney(result.revenue_cents)),
      figure("Aufwendungen", formatMoney(result.expense_cents)),
      figure(resultLabel, formatMoney(result.result_cents), { tone: result.result_cents < 0 ? "negative" : "positive" })),
    part("REVENUE", "Erlöse", "Noch keine Erlöse gebucht."),
    part("EXPENSE", "Aufwendungen", "Noch keine Aufwendungen gebucht."));
}
