// The depreciation schedule as the asset screens show it: the key data of a plan (method, base,
// useful life, rate, switch year) and its year-by-year table with the remaining book value.
import { h } from "../lib/dom.js";
import { formatMoney, formatBasisPoints } from "../lib/format.js";

function years(count) {
  return count === 1 ? "1 Jahr" : `${count} Jahre`;
}

// preview: a depreciation plan as the server returns it (acquisition preview, pool forecast).
export function scheduleView(preview, { caption = "Abschreibungsplan" } = {}) {
  const total = preview.rows.reduce((sum, row) => sum + row.depreciation_cents, 0);
  const facts = [
    ["Methode", preview.method_label],
    ["Bemessungsgrundlage", formatMoney(preview.total_costs_cents)],
    preview.useful_life_years ? ["Nutzungsdauer", years(preview.useful_life_years)] : null,
    ["Satz pro Jahr", formatBasisPoints(preview.rate_basis_points)],
    preview.switch_year ? ["Wechsel zur linearen AfA", String(preview.switch_year)] : null,
    ["Restwert am Ende", formatMoney(preview.residual_value_cents)],
  ].filter(Boolean);
  return h("div", { class: "schedule" },
    h("dl", { class: "totals" }, facts.map(([term, value]) => h("div", {}, h("dt", {}, term), h("dd", {}, value)))),
    h("div", { class: "table-scroll", tabindex: "0" }, h("table", { class: "data compact" },
      h("caption", { class: "visually-hidden" }, caption),
      h("thead", {}, h("tr", {},
        h("th", { scope: "col" }, "Jahr"), h("th", { scope: "col" }, "Methode"), h("th", { scope: "col", class: "num" }, "Monate"),
        h("th", { scope: "col", class: "num" }, "Abschreibung"), h("th", { scope: "col", class: "num" }, "Restbuchwert"))),
      h("tbody", {}, preview.rows.map((row) => h("tr", {},
        h("th", { scope: "row" }, String(row.year)),
        h("td", {}, row.method_label, row.switched_to_linear ? h("span", { class: "badge badge-partial switch-note" }, "Wechsel zu linear") : null),
        h("td", { class: "num" }, String(row.months)),
        h("td", { class: "num" }, formatMoney(row.depreciation_cents)),
        h("td", { class: "num" }, formatMoney(row.remaining_book_value_cents))))),
      h("tfoot", {}, h("tr", {}, h("td", { colspan: 3 }, "Summe"), h("td", { class: "num" }, formatMoney(total)), h("td", {}, ""))))));
}
