// Übersicht: income, expenses and result of the last twelve months with the monthly chart, and
// the open receivables and payables.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney } from "../lib/format.js";
import { incomeExpenseChart } from "../lib/chart.js";
import { pageHeader, linkButton, loading, figure, noticeBox } from "./common.js";

export async function overview(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Übersicht", {
    subtitle: "Erlöse, Aufwendungen und Ergebnis der letzten zwölf Monate (gebucht).",
    actions: [linkButton("Neue Ausgangsrechnung", "#/rechnungen/neu/ausgang", { primary: true }),
      linkButton("Beleg hochladen", "#/belege")],
  }), noticeBox(), body);
  const [stats, balance] = await Promise.all([api.get("/api/dashboard-statistics"), api.get("/api/trial-balance")]);
  body.replaceChildren(
    h("section", { class: "figures", "aria-label": `Kennzahlen – ${stats.period_label}` },
      figure("Erlöse", formatMoney(stats.income_cents)),
      figure("Aufwendungen", formatMoney(stats.expense_cents)),
      figure("Ergebnis", formatMoney(stats.profit_cents), { tone: stats.profit_cents < 0 ? "negative" : "positive" }),
      figure("Offene Forderungen", formatMoney(balance.receivables_cents)),
      figure("Offene Verbindlichkeiten", formatMoney(balance.payables_cents))),
    h("section", { class: "card" },
      h("h2", {}, `Erlöse und Aufwendungen – ${stats.period_label}`),
      h("ul", { class: "legend" },
        h("li", {}, h("span", { class: "swatch swatch-income", "aria-hidden": "true" }), "Erlöse"),
        h("li", {}, h("span", { class: "swatch swatch-expense", "aria-hidden": "true" }), "Aufwendungen")),
      incomeExpenseChart(stats.months),
      stats.income_cents === 0 && stats.expense_cents === 0
        ? h("p", { class: "muted" }, "Noch keine Buchungen in diesem Zeitraum.") : null));
}
