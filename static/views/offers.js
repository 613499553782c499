// Angebote: the offer register with the stored PDFs, and the new offer with a positions editor
// (quantity, unit, net unit price, live line and total sums), PDF preview and saving.
import { h, replace } from "../lib/dom.js";
import { api, serverConfig } from "../lib/api.js";
import { formatMoney, formatDate, formatPercent, todayIso, amountToCents, centsToDecimal, quantityToMillis, millisToDecimal, formatQuantity, divideRounded, taxCents } from "../lib/format.js";
import { dataTable, matchesText } from "../lib/tables.js";
import { textField, dateField, moneyField, textareaField, selectField, setOptions, alertRegion, onSubmit, fail } from "../lib/forms.js";
import { showPdf } from "../lib/pdf.js";
import { session, navigate, setNotice } from "../lib/shell.js";
import { pageHeader, linkButton, loading, filterBox, noticeBox, pdfButton } from "./common.js";
import { openPartnerDialog } from "./partners.js";

const UNITS = ["Stck", "m²", "m", "lfm."];
const MAX_POSITIONS = 100;

export async function list(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Angebote", { actions: [linkButton("Neues Angebot", "#/angebote/neu", { primary: true })] }), noticeBox(), body);
  const offers = await api.get("/api/offers");
  const table = dataTable([
    { label: "Datum", value: (o) => formatDate(o.offer_date), sort: (o) => o.offer_date },
    { label: "Nummer", value: (o) => o.offer_number, sort: (o) => o.offer_number },
    { label: "Kunde", value: (o) => h("span", {}, o.customer_name,
      o.project_name ? h("span", { class: "muted block" }, `${o.project_number} – ${o.project_name}`) : null), sort: (o) => o.customer_name },
    { label: "Betreff", value: (o) => o.subject, sort: (o) => o.subject },
    { label: "Gültig bis", value: (o) => formatDate(o.valid_until), sort: (o) => o.valid_until },
    { label: "Netto", value: (o) => formatMoney(o.net_cents), sort: (o) => o.net_cents, numeric: true },
    { label: "Brutto", value: (o) => formatMoney(o.gross_cents), sort: (o) => o.gross_cents, numeric: true },
    { label: "PDF", value: (o) => pdfButton("PDF", `Angebot ${o.offer_number}`, `/api/offers/${encodeURIComponent(o.id)}/pdf`) },
  ], {
    caption: "Angebote",
    empty: "Noch keine Angebote erstellt.",
    footer: (rows) => [{ content: `Summe (${rows.length} ${rows.length === 1 ? "Angebot" : "Angebote"})`, colspan: 5 },
      { content: formatMoney(rows.reduce((s, o) => s + o.net_cents, 0)), numeric: true },
      { content: formatMoney(rows.reduce((s, o) => s + o.gross_cents, 0)), numeric: true }, { content: "" }],
  });
  let text = "";
  const show = () => table.update(offers.filter((o) => matchesText(text, o.offer_number, o.customer_name, o.subject, o.project_name)));
  show();
  body.replaceChildren(h("div", { class: "toolbar" }, filterBox("Suchen", (value) => { text = value; show(); })), table.node);
}

// One position row of the editor; returns {node, read(), total()}.
function positionRow(onChange, onRemove) {
  const description = textField("Beschreibung", { maxlength: 1000, required: true, className: "pos-description" });
  const quantity = textField("Menge", { value: "1", inputmode: "decimal", autocomplete: "off", className: "pos-quantity" });
  const unit = selectField("Einheit", UNITS.map((value) => ({ value, label: value })), { className: "pos-unit" });
  const price = moneyField("Einzelpreis netto", { className: "pos-price" });
  const details = textareaField("Ausführliche Beschreibung (optional)", { maxlength: 4000, rows: 2, className: "pos-details" });
  quantity.input.addEventListener("blur", () => {
    const millis = quantityToMillis(quantity.input.value);
    if (millis !== null && millis > 0n) quantity.input.value = formatQuantity(millis);
  });
  const total = h("output", { class: "pos-total-value" }, formatMoney(0));
  const totalId = `${price.input.id}-total`;
  total.id = totalId;
  const legend = h("legend", {});
  const removeButton = h("button", { type: "button", class: "secondary small", onclick: () => onRemove(row) }, "Position entfernen");
  const node = h("fieldset", { class: "position" }, legend,
    h("div", { class: "position-grid" }, description.node, quantity.node, unit.node, price.node,
      h("div", { class: "field pos-total" }, h("span", { class: "label", id: `${totalId}-label` }, "Gesamt netto"), total)),
    details.node, h("div", { class: "actions" }, removeButton));
  total.setAttribute("aria-labelledby", `${totalId}-label`);
  node.addEventListener("input", onChange);
  node.addEventListener("change", onChange);

  function lineCents() {
    const millis = quantityToMillis(quantity.input.value);
    const cents = amountToCents(price.input.value);
    if (millis === null || millis <= 0n || cents === null || cents <= 0) return null;
    return Number(divideRounded(millis * BigInt(cents), 1000n));
  }
  const row = {
    node,
    setNumber(n, count) {
      legend.textContent = `Position ${n}`;
      removeButton.disabled = count === 1;
      removeButton.textContent = `Position ${n} entfernen`;
    },
    refresh() {
      const cents = lineCents();
      total.textContent = cents === null ? "–" : formatMoney(cents);
      return cents ?? 0;
    },
    read(n) {
      if (!description.input.value.trim()) fail(`Bitte die Beschreibung in Position ${n} angeben.`);
      const millis = quantityToMillis(quantity.input.value);
      if (millis === null || millis <= 0n) fail(`Die Menge in Position ${n} ist ungültig (höchstens drei Nachkommastellen, größer als 0).`);
      const cents = amountToCents(price.input.value);
      if (cents === null || cents <= 0) fail(`Der Netto-Einzelpreis in Position ${n} ist ungültig.`);
      return { description: description.input.value, details: details.input.value, quantity: millisToDecimal(millis),
        unit: unit.input.value, unit_price: centsToDecimal(cents) };
    },
    focus() { description.input.focus(); },
  };
  return row;
}

export async function newOffer(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Neues Angebot"), body);
  const [config, allPartners] = await Promise.all([serverConfig(), api.get("/api/partners")]);
  let customers = allPartners.filter((p) => p.partner_type === "customer");
  const smallBusiness = Boolean(session.user?.small_business);

  const offerDate = dateField("Angebotsdatum", { required: true, value: todayIso() });
  const validUntil = dateField("Gültig bis", { required: true, value: todayIso(30) });
  const number = textField("Angebotsnummer", { readonly: true, hint: "Vorschlag; die Nummer wird beim Speichern vergeben." });
  const customer = selectField("Kunde", [], { required: true });
  const newCustomer = h("button", { type: "button", class: "secondary" }, "Neuen Kunden anlegen");
  const project = selectField("Projekt (optional)", []);
  const subject = textField("Betreff", { required: true, maxlength: 200 });
  const offerText = textareaField("Angebotstext", { maxlength: 3000, rows: 4,
    hint: "Leer lassen für den Standardtext „Sehr geehrte Damen und Herren, vielen Dank für Ihre Anfrage …“." });
  const tax = selectField("Steuersatz", config.tax_rates.map((rate) => ({ value: rate, label: formatPercent(rate) })), { value: smallBusiness ? 0 : 19 });
  if (smallBusiness) tax.input.disabled = true;
  const alert = alertRegion();

  function fillCustomers(selected) {
    setOptions(customer.input, [{ value: "", label: "Bitte wählen …" },
      ...customers.map((c) => ({ value: c.id, label: `${c.name} (${c.partner_number})` }))], selected ?? "");
    fillProjects();
  }
  function fillProjects() {
    const projects = customers.find((c) => c.id === customer.input.value)?.projects ?? [];
    setOptions(project.input, [{ value: "", label: projects.length ? "Kein Projekt" : "Keine Projekte vorhanden" },
      ...projects.map((p) => ({ value: p.id, label: `${p.project_number} – ${p.name}` }))], "");
    project.input.disabled = projects.length === 0;
  }
  fillCustomers();
  customer.input.addEventListener("change", fillProjects);
  newCustomer.addEventListener("click", async () => {
    const created = await openPartnerDialog({ types: ["customer"] });
    if (!created) return;
    customers = [...customers, { ...created, projects: [] }];
    fillCustomers(created.id);
  });

  let numberRequest = 0;
  async function proposeNumber() {
    const current = ++numberRequest;
    try {
      const answer = await api.get("/api/offers/next-number", { date: offerDate.input.value });
      if (current === numberRequest) number.input.value = answer.offer_number;
    } catch {
      if (current === numberRequest) number.input.value = "";
    }
  }
  offerDate.input.addEventListener("change", proposeNumber);

  // Positions and the live sums
  const rows = [];
  const positions = h("div", { class: "positions" });
  const sums = h("dl", { class: "totals" });
  const sumsRegion = h("section", { "aria-live": "polite", "aria-label": "Summen des Angebots", class: "offer-sums" }, sums);
  const addButton = h("button", { type: "button", class: "secondary" }, "Position hinzufügen");
  function recompute() {
    const net = rows.reduce((sum, row) => sum + row.refresh(), 0);
    const rate = Number(tax.input.value);
    const taxAmount = taxCents(net, rate);
    replace(sums,
      h("div", {}, h("dt", {}, "Summe netto"), h("dd", {}, formatMoney(net))),
      h("div", {}, h("dt", {}, `Umsatzsteuer ${formatPercent(rate)}`), h("dd", {}, formatMoney(taxAmount))),
      h("div", { class: "total-gross" }, h("dt", {}, "Gesamtbetrag"), h("dd", {}, formatMoney(net + taxAmount))));
  }
  function renumber() {
    rows.forEach((row, index) => row.setNumber(index + 1, rows.length));
    addButton.disabled = rows.length >= MAX_POSITIONS;
  }
  function addRow() {
    const row = positionRow(recompute, (removed) => {
      rows.splice(rows.indexOf(removed), 1);
      removed.node.remove();
      renumber();
      recompute();
      addButton.focus();
    });
    rows.push(row);
    positions.append(row.node);
    renumber();
    recompute();
    return row;
  }
  addButton.addEventListener("click", () => addRow().focus());
  tax.input.addEventListener("change", recompute);
  addRow();

  function payload() {
    if (!customer.input.value) fail("Bitte einen Kunden auswählen.");
    if (!subject.input.value.trim()) fail("Bitte einen Betreff angeben.");
    return {
      offer_date: offerDate.input.value, valid_until: validUntil.input.value,
      customer_id: customer.input.value, project_id: project.input.value,
      subject: subject.input.value, offer_text: offerText.input.value,
      tax_rate: Number(tax.input.value),
      items: rows.map((row, index) => row.read(index + 1)),
    };
  }

  const previewButton = h("button", { type: "submit", class: "secondary", value: "preview" }, "PDF-Vorschau");
  const saveButton = h("button", { type: "submit", class: "primary", value: "save" }, "Angebot speichern");
  const form = h("form", { class: "form", novalidate: true }, alert.node,
    h("section", { class: "card" }, h("h2", {}, "Angebot"),
      h("div", { class: "grid-3" }, offerDate.node, validUntil.node, number.node),
      h("div", { class: "field-with-action" }, customer.node, newCustomer), project.node, subject.node, offerText.node),
    h("section", { class: "card" }, h("h2", {}, "Positionen"), positions, h("div", { class: "actions" }, addButton),
      h("div", { class: "offer-footer" }, tax.node, sumsRegion)),
    h("div", { class: "actions sticky-actions" }, saveButton, previewButton, linkButton("Abbrechen", "#/angebote")));

  onSubmit(form, alert, async (submitter) => {
    const data = payload();
    if (submitter?.value === "preview") {
      const file = await api.file("/api/offers/preview", { method: "POST", body: data });
      showPdf({ title: "Angebotsvorschau", load: async () => file, fallbackName: "Angebot-Vorschau.pdf" });
      return;
    }
    const offer = await api.post("/api/offers", data);
    setNotice({
      message: `Angebot ${offer.offer_number} an ${offer.customer_name} über ${formatMoney(offer.gross_cents)} wurde gespeichert.`,
      action: { label: "PDF öffnen", onclick: () => showPdf({ title: `Angebot ${offer.offer_number}`, path: `/api/offers/${encodeURIComponent(offer.id)}/pdf` }) },
    });
    navigate("/angebote");
  });

  body.replaceChildren(form);
  await proposeNumber();
}
