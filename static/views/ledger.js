// The ledger views: chart of accounts, journal with its lines, trial balance (Summen- und
// Saldenliste) and the preliminary profit and loss statement (GuV).
import { h, uid } from "../lib/dom.js";
import { navigate } from "../lib/shell.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate, formatPercent } from "../lib/format.js";
import { dataTable, matchesText } from "../lib/tables.js";
import { pageHeader, loading, filterBox, section, figure, statusBadge, ACCOUNT_CATEGORIES, ACCOUNT_USAGE } from "./common.js";
import { catalogueSection } from "./bookings.js";
import { bookedYears, chosenYear, yearSelect } from "./years.js";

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

const TRIAL_BALANCE_PATH = "/summen-salden";
const PROFIT_LOSS_PATH = "/guv";
const MONTHS = ["Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September",
  "Oktober", "November", "Dezember"];

// The period in the address: ?jahr=2026 (the whole fiscal year, the default being the current
// one) and optionally &monat=3 for one month of it.
function chosenPeriod(query) {
  const year = chosenYear(query);
  const month = Number(query.get("monat") ?? "");
  if (!Number.isInteger(month) || month < 1 || month > 12) return { year, month: null, params: { year } };
  const pad = (n) => String(n).padStart(2, "0");
  const last = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return { year, month, params: { from: `${year}-${pad(month)}-01`, to: `${year}-${pad(month)}-${pad(last)}` } };
}

function periodLabel(period) {
  return period.month ? `${MONTHS[period.month - 1]} ${period.year}` : `Geschäftsjahr ${period.year}`;
}

// Year and month choice; a choice shows the screen at `path` for that period.
function periodToolbar(path, period, years) {
  const month = h("select", { id: uid("monat") },
    h("option", { value: "" }, "Ganzes Jahr"), MONTHS.map((name, index) => h("option", { value: String(index + 1) }, name)));
  month.value = period.month ? String(period.month) : "";
  month.addEventListener("change", () => navigate(path, { jahr: String(period.year), monat: month.value }));
  return h("div", { class: "toolbar" }, yearSelect(path, period.year, years),
    h("div", { class: "field" }, h("label", { for: month.id }, "Zeitraum"), month));
}

// The equity development of the period: opening equity, deposits, withdrawals, result, closing.
function equityDevelopment(balance) {
  const equity = balance.equity_development;
  if (!equity) return null;
  const lines = [
    ["Eigenkapital zu Beginn", equity.opening_equity_cents],
    ["Einlagen (1890)", equity.private_deposits_cents],
    ["Entnahmen (1800)", -equity.private_withdrawals_cents],
    ["Ergebnis des Zeitraums", equity.result_cents],
    ["Eigenkapital am Ende", equity.closing_equity_cents],
  ];
  const table = dataTable([
    { label: "Position", value: (line) => line[0] },
    { label: "Betrag", value: (line) => formatMoney(line[1]), numeric: true },
  ], { caption: "Entwicklung des Eigenkapitals", pageSize: 10 });
  table.update(lines);
  return section("Entwicklung des Eigenkapitals",
    h("p", { class: "muted" }, `Ergebnisse der Vorjahre auf Konto ${balance.retained_earnings_account_code}.`), table.node);
}

export async function trialBalance(root, { query } = { query: new URLSearchParams() }) {
  const period = chosenPeriod(query);
  const body = h("div", {}, loading());
  root.append(pageHeader("Summen- und Saldenliste", { subtitle: `Saldenvortrag, Verkehrszahlen und Salden je Konto – ${periodLabel(period)}.` }), body);
  const [balance, years] = await Promise.all([api.get("/api/trial-balance", period.params), bookedYears()]);
  const table = dataTable([
    { label: "Konto", value: (a) => a.code, sort: (a) => a.code },
    { label: "Bezeichnung", value: (a) => a.name, sort: (a) => a.name },
    { label: "Saldenvortrag", value: (a) => formatMoney(a.opening_balance_cents), numeric: true },
    { label: "Soll", value: (a) => formatMoney(a.period_debit_cents), numeric: true },
    { label: "Haben", value: (a) => formatMoney(a.period_credit_cents), numeric: true },
    { label: "Saldo", value: (a) => formatMoney(a.closing_balance_cents), numeric: true },
  ], {
    caption: `Summen- und Saldenliste ${periodLabel(period)}`,
    empty: "In diesem Zeitraum gibt es keine Salden oder Buchungen.",
    pageSize: 1000,
    footer: () => [{ content: "Summe", colspan: 2 },
      { content: formatMoney(balance.total_opening_balance_cents), numeric: true },
      { content: formatMoney(balance.total_period_debit_cents), numeric: true },
      { content: formatMoney(balance.total_period_credit_cents), numeric: true },
      { content: formatMoney(balance.total_closing_balance_cents), numeric: true }],
  });
  table.update(balance.accounts);
  body.replaceChildren(
    periodToolbar(TRIAL_BALANCE_PATH, period, years),
    h("p", { class: "muted" }, `Zeitraum: ${formatDate(balance.period_start)} bis ${formatDate(balance.period_end)}. Salden im Soll positiv, im Haben negativ.`),
    h("section", { class: "figures", "aria-label": "Kennzahlen der Summen- und Saldenliste" },
      figure("Ergebnisvortrag", formatMoney(balance.carried_result_cents)),
      figure("Ergebnis", formatMoney(balance.result_cents), { tone: balance.result_cents < 0 ? "negative" : "positive" }),
      figure("Soll = Haben", balance.is_balanced ? "ausgeglichen" : "nicht ausgeglichen", { tone: balance.is_balanced ? "positive" : "negative" })),
    table.node,
    equityDevelopment(balance) ?? "");
}

export async function profitLoss(root, { query } = { query: new URLSearchParams() }) {
  const period = chosenPeriod(query);
  const body = h("div", {}, loading());
  root.append(pageHeader("Gewinn- und Verlustrechnung", { subtitle: `Vorläufige GuV – ${periodLabel(period)}.` }), body);
  const [result, years] = await Promise.all([api.get("/api/profit-loss", period.params), bookedYears()]);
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
    periodToolbar(PROFIT_LOSS_PATH, period, years),
    h("p", { class: "muted" }, result.period_start
      ? `Zeitraum: ${formatDate(result.period_start)} bis ${formatDate(result.period_end)}` : "Noch keine Erlöse oder Aufwendungen gebucht."),
    h("section", { class: "figures", "aria-label": "Ergebnis" },
      figure("Erlöse", formatMoney(result.revenue_cents)),
      figure("Aufwendungen", formatMoney(result.expense_cents)),
      figure(resultLabel, formatMoney(result.result_cents), { tone: result.result_cents < 0 ? "negative" : "positive" })),
    part("REVENUE", "Erlöse", "Noch keine Erlöse gebucht."),
    part("EXPENSE", "Aufwendungen", "Noch keine Aufwendungen gebucht."));
}
