// Neue Anschaffung: search in the official depreciation tables (useful life, straight-line and
// declining-balance rate, whether declining-balance is allowed on the acquisition date), the
// acquisition form with the choice of depreciation, the live year-by-year plan, and saving.
import { h, replace } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate, formatBasisPoints, amountToCents, centsToDecimal, todayIso } from "../lib/format.js";
import { textField, dateField, moneyField, selectField, setOptions, radioGroup, checkboxField, alertRegion, onSubmit, fail, requiredAmount } from "../lib/forms.js";
import { navigate, setNotice } from "../lib/shell.js";
import { pageHeader, linkButton, section } from "./common.js";
import { scheduleView } from "./depreciation.js";

const DEGRESSIVE_RULE = "Degressive AfA ist nur für bewegliche Wirtschaftsgüter mit Anschaffung vom 01.07.2025 bis 31.12.2027 zulässig.";
const MODES = { catalogue: "catalogue", gwg: "gwg", none: "none" };

function degressiveHint(entry) {
  return entry.degressive_allowed
    ? h("span", { class: "badge badge-paid" }, `Degressiv möglich: ${formatBasisPoints(entry.degressive_rate_basis_points)}`)
    : h("span", { class: "muted" }, "degressiv nicht zulässig");
}

// Optional amount input → decimal text for the API, "" when empty.
function optionalAmount(input, label) {
  if (!input.value.trim()) return "";
  const cents = amountToCents(input.value);
  if (cents === null) fail(`${label}: Bitte einen gültigen Betrag eingeben, z. B. 1.234,56.`);
  return centsToDecimal(cents);
}

// The fixed-asset accounts an acquisition can be carried on (SKR03); empty: by method.
const ASSET_ACCOUNTS = [
  { value: "", label: "Automatisch (GWG 0480, sonst 0500)" },
  { value: "0500", label: "0500 Betriebs- und Geschäftsausstattung" },
  { value: "0650", label: "0650 Büroeinrichtung" },
  { value: "0027", label: "0027 EDV-Software" },
  { value: "0480", label: "0480 Geringwertige Wirtschaftsgüter" },
];

export async function newAcquisition(root) {
  root.append(pageHeader("Neue Anschaffung", { subtitle: "Anlagegut erfassen und den Abschreibungsplan prüfen.",
    actions: [linkButton("Zur Anlagenliste", "#/anlagen")] }));

  // Form fields
  const description = textField("Bezeichnung", { required: true, maxlength: 200 });
  const date = dateField("Anschaffungsdatum", { required: true, value: todayIso() });
  const costs = moneyField("Anschaffungskosten (netto)", { required: true });
  const ancillary = moneyField("Anschaffungsnebenkosten (optional)", { hint: "z. B. Lieferung oder Montage" });
  const mode = radioGroup("Abschreibung", [
    { value: MODES.catalogue, label: "Nach AfA-Tabelle" },
    { value: MODES.gwg, label: "GWG-Sofortabschreibung (bis 800,00 €)" },
    { value: MODES.none, label: "Keine Abschreibung erfassen" },
  ], { value: MODES.catalogue });
  const method = radioGroup("Methode", [{ value: "linear", label: "Linear" }, { value: "degressive", label: "Degressiv" }], { value: "linear" });
  const degressiveInput = method.inputs[1];
  const methodHint = h("p", { class: "field-hint" }, DEGRESSIVE_RULE);
  const confirm = checkboxField("Das Wirtschaftsgut ist beweglich, abnutzbar und selbständig nutzbar.",
    { hint: "Voraussetzung der Sofortabschreibung nach § 6 Abs. 2 EStG." });
  const chosenBox = h("div", { class: "chosen-asset", role: "status" });
  const catalogueBox = h("div", { class: "form-rows" }, chosenBox, method.node, methodHint);
  const gwgBox = h("div", { class: "form-rows" }, confirm.node);
  const assetAccount = selectField("Anlagekonto", ASSET_ACCOUNTS, { value: "",
    hint: "Das Konto, auf dem das Anlagegut geführt wird; die Abschreibung wird gegen dieses Konto gebucht." });
  const invoice = selectField("Eingangsrechnung (optional)", [{ value: "", label: "Keine Rechnung verknüpfen" }], { value: "",
    hint: "Eine auf das Anlagekonto gebuchte Eingangsrechnung, mit der das Anlagegut gekauft wurde." });
  const alert = alertRegion();
  const previewBody = h("div", {});
  const previewSection = section("Abschreibungsplan (Vorschau)", previewBody);
  previewSection.setAttribute("aria-live", "polite");
  const submit = h("button", { type: "submit", class: "primary" }, "Anschaffung speichern");

  let chosen = null;

  // Catalogue search
  const searchInput = h("input", { type: "search", id: "afa-suche", autocomplete: "off", "aria-describedby": "afa-suche-hint" });
  const searchStatus = h("p", { class: "muted", role: "status" });
  const results = h("div", {});
  let searchTimer = null;
  let searchRequest = 0;

  async function search() {
    const text = searchInput.value.trim();
    const current = ++searchRequest;
    if (text.length < 2) {
      results.replaceChildren();
      searchStatus.textContent = text ? "Bitte mindestens zwei Zeichen eingeben." : "";
      return;
    }
    searchStatus.textContent = "Suche läuft …";
    try {
      const hits = await api.get("/api/afa-assets", { q: text, date: date.input.value });
      if (current !== searchRequest) return;
      searchStatus.textContent = hits.length ? `${hits.length} Treffer für „${text}“` : `Keine Treffer für „${text}“.`;
      replace(results, hits.length ? resultTable(hits) : null);
    } catch (error) {
      if (current !== searchRequest || error.status === 401) return;
      searchStatus.textContent = error.message;
    }
  }

  function resultTable(hits) {
    return h("div", { class: "table-scroll", tabindex: "0" }, h("table", { class: "data compact" },
      h("caption", { class: "visually-hidden" }, "Treffer in der AfA-Tabelle"),
      h("thead", {}, h("tr", {}, ["Anlagegut", "Nutzungsdauer und AfA-Sätze", ""].map((label) => h("th", { scope: "col" }, label)))),
      h("tbody", {}, hits.map((entry) => h("tr", {},
        h("td", {}, h("strong", {}, entry.name), h("span", { class: "muted block" }, `Nr. ${entry.reference} · ${entry.source_name}`)),
        h("td", {}, h("span", { class: "block" }, `${entry.useful_life_years} Jahre · linear ${formatBasisPoints(entry.linear_rate_basis_points)}`),
          degressiveHint(entry)),
        h("td", {}, h("button", { type: "button", class: "secondary small", "aria-label": `${entry.name} übernehmen`,
          onclick: () => take(entry) }, "Übernehmen")))))));
  }

  function take(entry) {
    chosen = entry;
    if (!description.input.value.trim()) description.input.value = entry.name;
    mode.inputs.find((input) => input.value === MODES.catalogue).checked = true;
    showChosen();
    updateMode();
    schedulePreview();
    description.input.focus();
  }

  function showChosen() {
    if (!chosen) {
      replace(chosenBox, h("p", { class: "hint-box" }, "Noch kein Anlagegut gewählt: Suchen Sie oben in der AfA-Tabelle und übernehmen Sie einen Treffer."));
      return;
    }
    replace(chosenBox, h("p", { class: "linked-document" },
      h("span", {}, "Gewählt: ", h("strong", {}, chosen.name)),
      h("span", {}, `Nutzungsdauer ${chosen.useful_life_years} Jahre · linear ${formatBasisPoints(chosen.linear_rate_basis_points)}`),
      h("a", { href: chosen.source_url, target: "_blank", rel: "noopener noreferrer" }, `${chosen.source_name}, Nr. ${chosen.reference}`)));
  }

  // The degressive choice follows the chosen entry and the acquisition date.
  async function refreshChosen() {
    if (!chosen) return;
    try {
      const hits = await api.get("/api/afa-assets", { q: chosen.name, date: date.input.value });
      const again = hits.find((entry) => entry.asset_key === chosen.asset_key);
      if (again) chosen = again;
    } catch {
      // The search only refines the hint; the server checks the method on saving anyway.
    }
    updateMode();
    schedulePreview();
  }

  function updateMode() {
    const current = mode.value;
    catalogueBox.hidden = current !== MODES.catalogue;
    gwgBox.hidden = current !== MODES.gwg;
    const degressiveAllowed = Boolean(chosen?.degressive_allowed);
    degressiveInput.disabled = !degressiveAllowed;
    if (!degressiveAllowed && degressiveInput.checked) method.inputs[0].checked = true;
    methodHint.textContent = degressiveAllowed
      ? `Degressiv mit ${formatBasisPoints(chosen.degressive_rate_basis_points)} pro Jahr und Wechsel zur linearen AfA, sobald diese höher ist.`
      : DEGRESSIVE_RULE;
  }

  function payload({ forPreview }) {
    const current = mode.value;
    return {
      description: description.input.value,
      acquisition_date: date.input.value,
      acquisition_costs: forPreview ? centsToDecimal(amountToCents(costs.input.value) ?? 0) : requiredAmount(costs.input, "Die Anschaffungskosten"),
      ancillary_costs: forPreview ? centsToDecimal(Math.max(0, amountToCents(ancillary.input.value) ?? 0)) : optionalAmount(ancillary.input, "Die Anschaffungsnebenkosten"),
      depreciation_enabled: current !== MODES.none,
      depreciation_method: current === MODES.catalogue ? method.value : "linear",
      gwg_immediate: current === MODES.gwg,
      gwg_eligibility_confirmed: current === MODES.gwg && confirm.input.checked,
      afa_asset_key: current === MODES.catalogue ? chosen?.asset_key ?? "" : "",
      asset_account_code: assetAccount.input.value,
      invoice_id: invoice.input.value,
    };
  }

  let previewTimer = null;
  let previewRequest = 0;
  function schedulePreview() {
    clearTimeout(previewTimer);
    previewTimer = setTimeout(runPreview, 250);
  }
  async function runPreview() {
    const current = ++previewRequest;
    const data = payload({ forPreview: true });
    const cents = amountToCents(costs.input.value);
    let waiting = null;
    if (mode.value === MODES.none) waiting = "Ohne Abschreibung wird nur die Anschaffung erfasst.";
    else if (mode.value === MODES.catalogue && !chosen) waiting = "Der Plan erscheint, sobald ein Anlagegut aus der AfA-Tabelle gewählt ist.";
    else if (!date.input.value || cents === null || cents <= 0) waiting = "Der Plan erscheint, sobald Datum und Anschaffungskosten erfasst sind.";
    if (waiting) { replace(previewBody, h("p", { class: "muted" }, waiting)); return; }
    try {
      const plan = await api.post("/api/acquisitions/depreciation-preview", data);
      if (current !== previewRequest) return;
      replace(previewBody, scheduleView(plan));
    } catch (error) {
      if (current !== previewRequest || error.status === 401) return;
      replace(previewBody, h("p", { class: "preview-problem" }, `Vorschau nicht möglich: ${error.message}`));
    }
  }

  const form = h("form", { class: "form", novalidate: true }, alert.node,
    h("section", { class: "card" }, h("h2", {}, "Anschaffung"),
      description.node,
      h("div", { class: "grid-3" }, date.node, costs.node, ancillary.node),
      mode.node, catalogueBox, gwgBox,
      h("div", { class: "grid-2" }, assetAccount.node, invoice.node)),
    previewSection,
    h("div", { class: "actions sticky-actions" }, submit, linkButton("Abbrechen", "#/anlagen")));
  form.addEventListener("input", schedulePreview);
  form.addEventListener("change", schedulePreview);
  mode.inputs.forEach((input) => input.addEventListener("change", updateMode));
  date.input.addEventListener("change", () => {
    refreshChosen();
    if (searchInput.value.trim()) search();
  });

  onSubmit(form, alert, async () => {
    if (!description.input.value.trim()) fail("Bitte die Bezeichnung des Anlageguts angeben.");
    if (!date.input.value) fail("Bitte das Anschaffungsdatum angeben.");
    if (mode.value === MODES.catalogue && !chosen) fail("Bitte ein Anlagegut aus der AfA-Tabelle übernehmen oder eine andere Abschreibung wählen.");
    const saved = await api.post("/api/acquisitions", payload({ forPreview: false }));
    setNotice({ message: `Die Anschaffung „${saved.description}“ über ${formatMoney(saved.total_acquisition_costs_cents)} wurde gespeichert.` });
    navigate("/anlagen");
  });

  searchInput.addEventListener("input", () => {
    clearTimeout(searchTimer);
    searchTimer = setTimeout(search, 250);
  });
  searchInput.addEventListener("keydown", (event) => {
    if (event.key === "Enter") { event.preventDefault(); clearTimeout(searchTimer); search(); }
  });

  root.append(
    section("In der AfA-Tabelle suchen",
      h("div", { class: "field filter" }, h("label", { for: searchInput.id }, "Suchbegriff"), searchInput,
        h("p", { class: "field-hint", id: "afa-suche-hint" }, "z. B. Laptop, Bürostuhl, Bagger – durchsucht die amtlichen AfA-Tabellen (allgemein und Baugewerbe).")),
      searchStatus, results),
    form);
  showChosen();
  updateMode();
  runPreview();
  const invoices = await api.get("/api/invoices");
  setOptions(invoice.input, [{ value: "", label: "Keine Rechnung verknüpfen" },
    ...invoices.filter((entry) => entry.invoice_type === "incoming").map((entry) => ({
      value: entry.id,
      label: `${entry.invoice_number} – ${entry.partner_name} (${formatDate(entry.invoice_date)}, Konto ${entry.counter_account_code})`,
    }))], "");
}
