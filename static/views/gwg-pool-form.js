// Sammelposten erfassen: low-value assets of one fiscal year (above 250,00 € up to 800,00 € each)
// entered as positions, the confirmation of their eligibility, the live five-year forecast, and
// creating the year's pool or adding to the pool that exists.
import { h, replace } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, amountToCents, centsToDecimal, todayIso } from "../lib/format.js";
import { textField, dateField, moneyField, checkboxField, alertRegion, onSubmit } from "../lib/forms.js";
import { navigate, setNotice } from "../lib/shell.js";
import { pageHeader, linkButton, loading, section } from "./common.js";
import { scheduleView } from "./depreciation.js";

const MAX_POSITIONS = 100;

// Amount text → decimal text for the API; what cannot be read goes as typed, so that the
// server names the position in its message.
function amountText(value) {
  const cents = amountToCents(value);
  return cents === null ? value.trim() : centsToDecimal(cents);
}

function positionRow(onRemove, date) {
  const description = textField("Bezeichnung", { maxlength: 200, required: true });
  const acquired = dateField("Anschaffungsdatum", { required: true, value: date });
  const costs = moneyField("Anschaffungskosten (netto)", { required: true });
  const ancillary = moneyField("Nebenkosten");
  const legend = h("legend", {});
  const removeButton = h("button", { type: "button", class: "secondary small", onclick: () => onRemove(row) });
  const node = h("fieldset", { class: "position" }, legend,
    h("div", { class: "pool-grid" }, description.node, acquired.node, costs.node, ancillary.node),
    h("div", { class: "actions" }, removeButton));
  const row = {
    node,
    date: () => acquired.input.value,
    setNumber(n, count) {
      legend.textContent = `Position ${n}`;
      removeButton.textContent = `Position ${n} entfernen`;
      removeButton.disabled = count === 1;
    },
    read: () => ({ description: description.input.value, acquisition_date: acquired.input.value,
      acquisition_costs: amountText(costs.input.value), ancillary_costs: amountText(ancillary.input.value) }),
    focus: () => description.input.focus(),
  };
  return row;
}

export async function newPool(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Sammelposten erfassen", {
    subtitle: "Geringwertige Wirtschaftsgüter über 250,00 € bis 800,00 € werden je Wirtschaftsjahr gemeinsam über fünf Jahre abgeschrieben.",
    actions: [linkButton("Zur Anlagenliste", "#/anlagen")],
  }), body);
  const pools = await api.get("/api/gwg-pools");

  const alert = alertRegion();
  const rows = [];
  const list = h("div", { class: "positions" });
  const addButton = h("button", { type: "button", class: "secondary" }, "Position hinzufügen");
  const confirm = checkboxField("Alle Wirtschaftsgüter sind abnutzbar, beweglich und selbständig nutzbar.", {
    hint: "Voraussetzung für den Sammelposten nach § 6 Abs. 2a EStG." });
  const yearNote = h("p", { class: "hint-box", role: "status", hidden: true });
  const previewBody = h("div", {});
  const previewSection = section("Auflösung (Vorschau)", previewBody);
  previewSection.setAttribute("aria-live", "polite");
  const submit = h("button", { type: "submit", class: "primary" }, "Sammelposten anlegen");

  function renumber() {
    rows.forEach((row, index) => row.setNumber(index + 1, rows.length));
    addButton.disabled = rows.length >= MAX_POSITIONS;
  }
  function addRow() {
    const row = positionRow(removeRow, rows.at(-1)?.date() || todayIso());
    rows.push(row);
    list.append(row.node);
    renumber();
    return row;
  }
  function removeRow(row) {
    const index = rows.indexOf(row);
    if (index < 0 || rows.length === 1) return;
    rows.splice(index, 1);
    row.node.remove();
    renumber();
    rows[Math.min(index, rows.length - 1)].focus();
    schedulePreview();
  }
  addButton.addEventListener("click", () => { addRow().focus(); schedulePreview(); });

  // The pool of the first position's year, if one exists: new positions are added to it.
  function existingPool() {
    const year = Number(rows[0]?.date().slice(0, 4));
    return pools.find((pool) => pool.fiscal_year === year) ?? null;
  }
  function updateYear() {
    const pool = existingPool();
    submit.textContent = pool ? `Sammelposten ${pool.fiscal_year} erweitern` : "Sammelposten anlegen";
    yearNote.hidden = !pool;
    yearNote.textContent = pool
      ? `Für ${pool.fiscal_year} besteht bereits ein Sammelposten mit ${pool.item_count} Positionen (${formatMoney(pool.total_pool_cents)}). Die neuen Positionen werden hinzugefügt.`
      : "";
  }

  const payload = () => ({ items: rows.map((row) => row.read()), eligibility_confirmed: confirm.input.checked });

  let previewTimer = null;
  let previewRequest = 0;
  function schedulePreview() {
    clearTimeout(previewTimer);
    previewTimer = setTimeout(runPreview, 300);
  }
  async function runPreview() {
    updateYear();
    const current = ++previewRequest;
    if (!rows.some((row) => amountToCents(row.read().acquisition_costs) > 0)) {
      replace(previewBody, h("p", { class: "muted" }, "Die Auflösung erscheint, sobald die Positionen erfasst sind."));
      return;
    }
    if (!confirm.input.checked) {
      replace(previewBody, h("p", { class: "muted" }, "Bitte bestätigen Sie die Voraussetzungen, dann erscheint die Auflösung."));
      return;
    }
    try {
      const forecast = await api.post("/api/gwg-pools/preview", payload());
      if (current !== previewRequest) return;
      replace(previewBody, h("p", {}, `${forecast.item_count} neue Positionen im Wirtschaftsjahr ${forecast.fiscal_year}.`), scheduleView(forecast));
    } catch (error) {
      if (current !== previewRequest || error.status === 401) return;
      replace(previewBody, h("p", { class: "preview-problem" }, `Vorschau nicht möglich: ${error.message}`));
    }
  }

  const form = h("form", { class: "form", novalidate: true }, alert.node,
    section("Positionen", yearNote, list, h("div", { class: "actions" }, addButton), confirm.node),
    previewSection,
    h("div", { class: "actions sticky-actions" }, submit, linkButton("Abbrechen", "#/anlagen")));
  form.addEventListener("input", schedulePreview);
  form.addEventListener("change", schedulePreview);

  onSubmit(form, alert, async () => {
    const extended = existingPool();
    const pool = await api.post("/api/gwg-pools", payload());
    setNotice({ message: `${extended ? "Der Sammelposten wurde erweitert" : "Der Sammelposten wurde angelegt"}: ${pool.fiscal_year}, ${pool.item_count} Positionen, Gesamtwert ${formatMoney(pool.total_pool_cents)}.` });
    navigate("/anlagen");
  });

  addRow();
  body.replaceChildren(form);
  runPreview();
}
