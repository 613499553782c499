// BWA: the monthly management report of a year in its fixed lines and sections, with section
// totals, EBIT and the preliminary result; negative amounts are marked; which account feeds
// which line; the PDF.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatAmount } from "../lib/format.js";
import { dataTable } from "../lib/tables.js";
import { showPdf } from "../lib/pdf.js";
import { pageHeader, loading, section, figure } from "./common.js";
import { chosenYear, bookedYears, yearSelect } from "./years.js";

const PATH = "/bwa";

// The report's sections with their lines and totals, in report order.
const SECTIONS = [
  { label: "1. Betrieblicher Rohertrag", total: ["gross_profit", "Summe: Betrieblicher Rohertrag"], lines: [
    ["revenue", "Umsatzerlöse"], ["inventory_changes", "Bestandsveränderungen"],
    ["capitalized_work", "Aktivierte Eigenleistungen"], ["other_operating_income", "Sonstige betriebliche Erlöse"]] },
  { label: "2. Kostenarten", total: ["cost_total", "Summe: Kostenarten"], result: ["ebit", "Betriebsergebnis (EBIT)"], lines: [
    ["personnel", "Personalkosten"], ["materials", "Material / Wareneinkauf"], ["premises", "Raumkosten"],
    ["advertising", "Werbekosten"], ["travel", "Reisekosten"], ["operating_taxes", "Betriebliche Steuern"],
    ["insurance", "Versicherungen / Beiträge"], ["vehicles", "Kfz-Kosten"], ["sales_costs", "Kosten der Warenabgabe"],
    ["depreciation", "Abschreibungen"], ["repairs", "Reparatur / Wartung"], ["special_costs", "Besondere Kosten"],
    ["other_costs", "Sonstige Kosten"]] },
  { label: "3. Zinsaufwand", total: ["neutral_expense_total", "Summe: Neutraler Aufwand"], lines: [
    ["interest_expense", "Zinsaufwand"], ["other_neutral_expense", "Sonstiger neutraler Aufwand"]] },
  { label: "4. Zinserträge", total: ["neutral_income_total", "Summe: Neutrale Erträge"], lines: [
    ["interest_income", "Zinserträge"], ["other_neutral_income", "Sonstige neutrale Erträge"]] },
];
const PERIOD_RESULT = ["period_result", "Vorläufiges Ergebnis"];
const LINE_LABELS = Object.fromEntries(SECTIONS.flatMap((s) => s.lines));

function amountCell(cents, { total = false } = {}) {
  return h("td", { class: ["num", cents < 0 ? "negative" : null, cents === 0 ? "zero" : null, total ? "year-total" : null] }, formatAmount(cents));
}

function amountRow(label, months, annual, kind) {
  return h("tr", { class: kind ? `bwa-${kind}` : null },
    h("th", { scope: "row" }, label), (months ?? []).map((cents) => amountCell(cents)), amountCell(annual ?? 0, { total: true }));
}

function reportTable(report) {
  const columns = report.month_labels.length + 2;
  const groups = SECTIONS.map((part) => {
    const [totalKey, totalLabel] = part.total;
    return h("tbody", {},
      h("tr", { class: "bwa-section" }, h("th", { scope: "rowgroup", colspan: columns }, part.label)),
      part.lines.map(([key, label]) => amountRow(label, report.values[key], report.annual_totals[key])),
      amountRow(totalLabel, report.totals[totalKey], report.annual_totals[totalKey], "total"),
      part.result ? amountRow(part.result[1], report.totals[part.result[0]], report.annual_totals[part.result[0]], "result") : null);
  });
  const [resultKey, resultLabel] = PERIOD_RESULT;
  return h("div", { class: "table-scroll", tabindex: "0" }, h("table", { class: "data bwa" },
    h("caption", { class: "visually-hidden" }, `BWA ${report.year}, Werte in EUR`),
    h("thead", {}, h("tr", {}, h("th", { scope: "col" }, "Umsätze und Kosten"),
      report.month_labels.map((month) => h("th", { scope: "col", class: "num" }, month)), h("th", { scope: "col", class: "num" }, "Gesamt"))),
    groups,
    h("tbody", {}, amountRow(resultLabel, report.totals[resultKey], report.annual_totals[resultKey], "result"))));
}

// Which account feeds which line, summed over the year.
function assignmentTable(report) {
  const byAccount = new Map();
  for (const item of report.account_assignments) {
    const entry = byAccount.get(item.code) ?? { ...item, amount_cents: 0 };
    entry.amount_cents += item.amount_cents;
    byAccount.set(item.code, entry);
  }
  const table = dataTable([
    { label: "Konto", value: (a) => a.code, sort: (a) => a.code },
    { label: "Bezeichnung", value: (a) => a.name, sort: (a) => a.name },
    { label: "BWA-Zeile", value: (a) => LINE_LABELS[a.bwa_row] ?? a.bwa_row, sort: (a) => LINE_LABELS[a.bwa_row] ?? a.bwa_row },
    { label: "Jahresbetrag", value: (a) => h("span", { class: a.amount_cents < 0 ? "negative" : null }, formatMoney(a.amount_cents)), numeric: true },
  ], { caption: "Kontenzuordnung", empty: "In diesem Jahr sind keine Erlöse oder Aufwendungen gebucht." });
  table.update([...byAccount.values()].sort((a, b) => a.code.localeCompare(b.code)));
  return table.node;
}

export async function page(root, { query }) {
  const year = chosenYear(query);
  const body = h("div", {}, loading());
  const pdfButton = h("button", { type: "button", class: "secondary", onclick: () => showPdf({
    title: `BWA ${year}`, path: `/api/bwa.pdf?year=${year}`, fallbackName: `BWA-${year}.pdf` }) }, "PDF anzeigen");
  root.append(pageHeader("BWA", { subtitle: "Betriebswirtschaftliche Auswertung: Erlöse und Kosten je Monat.", actions: [pdfButton] }), body);
  const [report, years] = await Promise.all([api.get("/api/bwa", { year }), bookedYears()]);
  const annual = report.annual_totals;
  const tone = (cents) => (cents < 0 ? "negative" : "positive");

  body.replaceChildren(
    h("div", { class: "toolbar" }, yearSelect(PATH, year, years)),
    h("section", { class: "figures", "aria-label": `Jahreswerte ${year}` },
      figure("Betrieblicher Rohertrag", formatMoney(annual.gross_profit)),
      figure("Kostenarten", formatMoney(annual.cost_total)),
      figure("Betriebsergebnis (EBIT)", formatMoney(annual.ebit), { tone: tone(annual.ebit) }),
      figure("Vorläufiges Ergebnis", formatMoney(annual.period_result), { tone: tone(annual.period_result) })),
    section(`BWA ${year}`, h("p", { class: "muted" }, "Werte in EUR; negative Beträge sind rot markiert."), reportTable(report),
      h("p", { class: "muted bwa-note" }, report.note)),
    section("Kontenzuordnung", assignmentTable(report)));
}
