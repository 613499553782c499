// Kennzahlen: the preliminary business ratios of a fiscal year in groups, each with its value,
// formula, answer sentence and note; values that cannot be computed show "–". Below them the
// components the ratios are built from.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatBasisPoints, formatDate } from "../lib/format.js";
import { pageHeader, loading, section } from "./common.js";
import { chosenYear, bookedYears, yearSelect } from "./years.js";

const PATH = "/kennzahlen";
const MISSING = "–";

const GROUPS = [
  ["Vermögens- und Kapitalstruktur", ["asset_intensity", "current_asset_intensity", "equity_ratio", "debt_ratio"]],
  ["Anlagendeckung", ["asset_coverage_1", "asset_coverage_2"]],
  ["Liquidität", ["liquidity_1", "liquidity_2", "liquidity_3"]],
  ["Rentabilität und Cashflow", ["return_on_equity", "return_on_total_capital", "return_on_sales", "cashflow"]],
  ["Kosten, Forderungen und Stundensatz", ["wage_intensity", "material_intensity", "receivables_days", "hourly_billing_rate"]],
];

const COMPONENTS = [
  ["Vermögen und Kapital", [
    ["fixed_assets_cents", "Anlagevermögen"], ["current_assets_cents", "Umlaufvermögen"],
    ["total_assets_cents", "Gesamtvermögen"], ["total_capital_cents", "Gesamtkapital"],
    ["equity_cents", "Eigenkapital"], ["debt_cents", "Fremdkapital"],
    ["long_term_debt_cents", "Langfristiges Fremdkapital"], ["documented_long_term_debt_cents", "Hinterlegte Darlehen"],
    ["payment_funds_cents", "Zahlungsmittel (Bank und Kasse)"], ["receivables_cents", "Forderungen aus Lieferungen und Leistungen"],
    ["trade_payables_cents", "Verbindlichkeiten aus Lieferungen und Leistungen"]]],
  ["Ergebnis und Leistung", [
    ["annual_result_cents", "Jahresergebnis (vorläufig)"], ["planned_depreciation_cents", "Geplante Abschreibungen"],
    ["operating_revenue_cents", "Umsatzerlöse"], ["business_performance_cents", "Betriebsleistung"],
    ["interest_expense_cents", "Zinsaufwand"], ["personnel_costs_cents", "Personalkosten (gebucht)"],
    ["material_costs_cents", "Materialaufwand"]]],
  ["Stundenverrechnungssatz", [
    ["captured_wage_costs_cents", "Mit Stundenlohn bewertete Arbeitszeiten"], ["personnel_cost_basis_cents", "Personalkostenbasis"],
    ["operating_overhead_cents", "Gemeinkosten"], ["hourly_profit_component_cents", "Ergebnisanteil"],
    ["productive_hours", "Produktive Stunden"], ["hourly_billing_rate_cents", "Stundenverrechnungssatz"]]],
];

const decimal = (digits) => new Intl.NumberFormat("de-DE", { minimumFractionDigits: digits, maximumFractionDigits: digits });

// The indicator's value as text, or null when it cannot be computed.
function indicatorValue(indicator) {
  switch (indicator.value_type) {
    case "percent": return indicator.value_basis_points === null ? null : formatBasisPoints(indicator.value_basis_points);
    case "money": return indicator.value_cents === null ? null : formatMoney(indicator.value_cents);
    case "hourly_rate": return indicator.value_cents === null ? null : `${formatMoney(indicator.value_cents)} je Stunde`;
    case "days": return indicator.value_days === null ? null : `${decimal(1).format(indicator.value_days)} Tage`;
    default: return null;
  }
}

function componentValue(key, value) {
  if (value === null || value === undefined) return MISSING;
  if (key === "productive_hours") return `${decimal(2).format(value)} Std.`;
  return formatMoney(value);
}

function indicatorCard(indicator) {
  const value = indicatorValue(indicator);
  const negative = (indicator.value_basis_points ?? indicator.value_cents ?? 0) < 0;
  return h("article", { class: "indicator", "aria-label": indicator.label },
    h("h3", {}, indicator.label),
    h("p", { class: ["indicator-value", value === null ? "muted" : null, negative ? "negative" : null] }, value ?? MISSING),
    h("p", { class: "indicator-answer" }, value === null
      ? (indicator.value_type === "hourly_rate"
        ? "Nicht berechenbar: In diesem Geschäftsjahr sind keine Arbeitszeiten erfasst."
        : "Nicht berechenbar: Die Bezugsgröße ist in diesem Geschäftsjahr 0.")
      : indicator.answer_template.split("{value}").join(value)),
    h("p", { class: "indicator-formula" }, indicator.formula),
    h("p", { class: "muted indicator-note" }, indicator.note));
}

export async function page(root, { query }) {
  const year = chosenYear(query);
  const body = h("div", {}, loading());
  root.append(pageHeader("Kennzahlen", { subtitle: "Vorläufige betriebswirtschaftliche Kennzahlen aus Jahresabschluss, BWA, Darlehen, Anlagen und Arbeitszeiten." }), body);
  const [result, years] = await Promise.all([api.get("/api/calculations", { year }), bookedYears()]);
  const byKey = new Map(result.indicators.map((indicator) => [indicator.key, indicator]));
  const grouped = new Set(GROUPS.flatMap(([, keys]) => keys));
  const others = result.indicators.filter((indicator) => !grouped.has(indicator.key));
  const groups = [...GROUPS.map(([title, keys]) => [title, keys.map((key) => byKey.get(key)).filter(Boolean)]),
    ["Weitere Kennzahlen", others]].filter(([, items]) => items.length);

  body.replaceChildren(
    h("div", { class: "toolbar" }, yearSelect(PATH, year, years),
      h("p", { class: "muted" }, `Stichtag ${formatDate(result.as_of_date)} · vorläufige Werte, keine steuerliche Prüfung`)),
    ...groups.map(([title, items]) => section(title, h("div", { class: "indicators" }, items.map(indicatorCard)))),
    section("Grundlagen der Berechnung", h("div", { class: "component-groups" }, COMPONENTS.map(([title, entries]) =>
      h("div", {}, h("h3", {}, title), h("dl", { class: "components" }, entries.map(([key, label]) =>
        h("div", {}, h("dt", {}, label), h("dd", {}, componentValue(key, result.components[key]))))))))));
}
