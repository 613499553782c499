// Anlagen: the register of acquisitions with their depreciation basis and plan, and the GWG pools
// (Sammelposten) of each fiscal year with their members and five-year forecast.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate, formatBasisPoints, centsToDecimal } from "../lib/format.js";
import { dataTable, matchesText } from "../lib/tables.js";
import { openDialog } from "../lib/dialogs.js";
import { pageHeader, linkButton, loading, filterBox, noticeBox, section, errorBox } from "./common.js";
import { scheduleView } from "./depreciation.js";

const METHOD_LABELS = { linear: "Linear", degressive: "Degressiv" };

function depreciationText(a) {
  if (!a.depreciation_enabled) return "keine";
  if (a.gwg_immediate) return "GWG-Sofortabschreibung";
  return `${METHOD_LABELS[a.depreciation_method] ?? a.depreciation_method}, ${a.afa_useful_life_years} Jahre (${formatBasisPoints(a.depreciation_rate_basis_points)})`;
}

function basisText(a) {
  if (!a.depreciation_enabled) return "";
  if (a.gwg_immediate) return h("span", {}, a.afa_reference, h("span", { class: "muted block" }, "Voraussetzungen bestätigt"));
  return h("span", {}, a.afa_asset_name, h("span", { class: "muted block" }, `Nr. ${a.afa_reference}`));
}

// The plan of a registered acquisition, computed again from its stored data.
function showPlan(a) {
  const body = h("div", {}, loading("Plan wird berechnet …"));
  openDialog({ title: `Abschreibungsplan – ${a.description}`, wide: true, content: body });
  api.post("/api/acquisitions/depreciation-preview", {
    acquisition_date: a.acquisition_date,
    acquisition_costs: centsToDecimal(a.acquisition_costs_cents),
    ancillary_costs: centsToDecimal(a.ancillary_costs_cents),
    depreciation_method: a.depreciation_method,
    gwg_immediate: a.gwg_immediate,
    afa_asset_key: a.afa_asset_key,
  }).then((plan) => body.replaceChildren(scheduleView(plan)))
    .catch((error) => body.replaceChildren(errorBox(error.message)));
}

function poolCard(pool) {
  const members = dataTable([
    { label: "Anschaffung", value: (i) => formatDate(i.acquisition_date) },
    { label: "Bezeichnung", value: (i) => i.description },
    { label: "Anschaffungskosten", value: (i) => formatMoney(i.acquisition_costs_cents), numeric: true },
    { label: "Nebenkosten", value: (i) => formatMoney(i.ancillary_costs_cents), numeric: true },
    { label: "Maßgeblicher Wert", value: (i) => formatMoney(i.total_costs_cents), numeric: true },
  ], {
    caption: `Positionen des Sammelpostens ${pool.fiscal_year}`,
    footer: (rows) => [{ content: `Summe (${rows.length} Positionen)`, colspan: 4 }, { content: formatMoney(pool.total_pool_cents), numeric: true }],
  });
  members.update(pool.items);
  return section(`Sammelposten ${pool.fiscal_year}`,
    h("p", { class: "muted" }, `${pool.item_count} Positionen · Gesamtwert ${formatMoney(pool.total_pool_cents)} · 20 % pro Jahr über fünf Jahre`),
    members.node,
    pool.depreciation_preview ? h("div", {}, h("h3", {}, "Auflösung"), scheduleView(pool.depreciation_preview, { caption: `Auflösung des Sammelpostens ${pool.fiscal_year}` })) : null);
}

export async function list(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Anlagen", {
    subtitle: "Anschaffungen mit Abschreibung nach den amtlichen AfA-Tabellen und GWG-Sammelposten.",
    actions: [linkButton("Neue Anschaffung", "#/anlagen/neu", { primary: true }), linkButton("Sammelposten erfassen", "#/anlagen/sammelposten")],
  }), noticeBox(), body);
  const [acquisitions, pools] = await Promise.all([api.get("/api/acquisitions"), api.get("/api/gwg-pools")]);

  const table = dataTable([
    { label: "Anschaffung", value: (a) => formatDate(a.acquisition_date), sort: (a) => a.acquisition_date, className: "nowrap" },
    { label: "Bezeichnung", value: (a) => h("strong", {}, a.description), sort: (a) => a.description },
    { label: "Kosten", value: (a) => formatMoney(a.total_acquisition_costs_cents), sort: (a) => a.total_acquisition_costs_cents, numeric: true },
    { label: "Anlagekonto", value: (a) => a.asset_account_code ?? "", sort: (a) => a.asset_account_code ?? "" },
    { label: "Abschreibung", value: depreciationText },
    { label: "Grundlage", value: basisText },
    { label: "Erfasst von", value: (a) => a.created_by_name },
    { label: "Plan", value: (a) => (a.depreciation_enabled ? h("button", { type: "button", class: "secondary small",
      "aria-label": `Plan ${a.description}`, onclick: () => showPlan(a) }, "Plan") : "") },
  ], {
    caption: "Anschaffungen",
    empty: "Noch keine Anschaffungen erfasst.",
    footer: (rows) => [{ content: `Summe (${rows.length} ${rows.length === 1 ? "Anschaffung" : "Anschaffungen"})`, colspan: 2 },
      { content: formatMoney(rows.reduce((sum, a) => sum + a.total_acquisition_costs_cents, 0)), numeric: true }, { content: "", colspan: 4 }],
  });
  let text = "";
  const show = () => table.update(acquisitions.filter((a) => matchesText(text, a.description, a.afa_asset_name, a.afa_reference)));
  show();

  body.replaceChildren(
    section("Anschaffungen",
      acquisitions.length > 10 ? h("div", { class: "toolbar" }, filterBox("Suchen", (value) => { text = value; show(); })) : null,
      table.node),
    pools.length ? h("div", {}, pools.map(poolCard))
      : section("GWG-Sammelposten", h("p", { class: "empty" }, "Noch keine Sammelposten gebildet.")));
}
