// Angebote: the offer register with the stored PDFs, and the new offer with a positions editor
// (quantity, unit, net unit price, live line and total sums), PDF preview and saving.
import { h, replace } from "../lib/dom.js";
import { api, serverConfig } from "../lib/api.js";
import { formatMoney, formatDate, formatPercent, todayIso, amountToCents, parseAmount, centsToDecimal, quantityToMillis, millisToDecimal, formatQuantity, divideRounded, taxCents } from "../lib/format.js";
import { dataTable, matchesText } from "../lib/tables.js";
import { textField, dateField, moneyField, textareaField, selectField, setOptions, alertRegion, onSubmit, fail } from "../lib/forms.js";
import { showPdf } from "../lib/pdf.js";
import { session, navigate, setNotice } from "../lib/shell.js";
import { pageHeader, linkButton, loading, filterBox, noticeBox, pdfButton } from "./common.js";
import { openPartnerDialog } from "./partners.js";
import { openDialog, confirmBooking } from "../lib/dialogs.js";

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
    { label: "Rechnung", value: (o) => o.invoice_id
      ? h("span", {}, `Rechnung ${o.invoice_number}`)
      : h("button", { type: "button", class: "secondary small", "aria-label": `In Rechnung umwandeln: Angebot ${o.offer_number}`,
        onclick: () => invoiceFromOffer(o) }, "In Rechnung umwandeln") },
  ], {
    caption: "Angebote",
    empty: "Noch keine Angebote erstellt.",
    footer: (rows) => [{ content: `Summe (${rows.length} ${rows.length === 1 ? "Angebot" : "Angebote"})`, colspan: 5 },
      { content: formatMoney(rows.reduce((s, o) => s + o.net_cents, 0)), numeric: true },
      { content: formatMoney(rows.reduce((s, o) => s + o.gross_cents, 0)), numeric: true }, { content: "", colspan: 2 }],
  });
  async function invoiceFromOffer(offer) {
    const invoice = await openOfferInvoiceDialog(offer);
    if (!invoice) return;
    const index = offers.findIndex((o) => o.id === offer.id);
    if (index >= 0) offers[index] = { ...offers[index], invoice_id: invoice.id, invoice_number: invoice.invoice_number };
    show();
    setNotice({ message: `Rechnung ${invoice.invoice_number} über ${formatMoney(invoice.gross_cents)} aus Angebot ${offer.offer_number} gebucht.`,
      action: { label: "PDF öffnen", onclick: () => showPdf({ title: `Rechnung ${invoice.invoice_number}`,
        path: `/api/invoices/${encodeURIComponent(invoice.id)}/pdf` }) } });
    navigate("/rechnungen");
  }
  let text = "";
  const show = () => table.update(offers.filter((o) => matchesText(text, o.offer_number, o.customer_name, o.subject, o.project_name)));
  show();
  body.replaceChildren(h("div", { class: "toolbar" }, filterBox("Suchen", (value) => { text = value; show(); })), table.node);
}

// Asks for the invoice date and the date of supply, then posts the offer's positions as an
// outgoing invoice; resolves with the posting result or null.
function openOfferInvoiceDialog(offer) {
  return new Promise((resolve) => {
    let result = null;
    openDialog({
      title: `Rechnung aus Angebot ${offer.offer_number}`,
      onClose: () => resolve(result),
      content: (close) => {
        const date = dateField("Rechnungsdatum", { required: true, value: todayIso() });
        const delivery = dateField("Lieferdatum / Leistungsdatum", { hint: "Leer lassen: Rechnungsdatum" });
        const alert = alertRegion();
        const form = h("form", { class: "form", novalidate: true }, alert.node,
          h("p", {}, `${offer.position_count} ${offer.position_count === 1 ? "Position" : "Positionen"} an ${offer.customer_name}, `
            + `${formatMoney(offer.gross_cents)} brutto. Die Rechnung wird gebucht und fortlaufend nummeriert.`),
          h("div", { class: "grid-2" }, date.node, delivery.node),
          h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Rechnung buchen"),
            h("button", { type: "button", class: "secondary", onclick: () => close() }, "Abbrechen")));
        onSubmit(form, alert, async () => {
          if (!date.input.value) fail("Bitte das Rechnungsdatum angeben.");
          const body = { invoice_date: date.input.value };
          if (delivery.input.value) body.delivery_date = delivery.input.value;
          const confirmed = await confirmBooking({
            title: "Rechnung aus dem Angebot buchen?",
            confirmLabel: "Jetzt buchen",
            facts: [["Kunde", offer.customer_name], ["Angebot", offer.offer_number],
              ["Rechnungsdatum", formatDate(body.invoice_date)], ["Netto", formatMoney(offer.net_cents)],
              ["Brutto laut Angebot", formatMoney(offer.gross_cents)]],
          });
          if (!confirmed) return;
          result = await api.post(`/api/offers/${encodeURIComponent(offer.id)}/invoice`, body);
          close();
        });
        return form;
      },
    });
  });
}

// One position row of the editor; returns {node, read(), refresh(), ...}. Offers compute the
// line sum of their cents prices here; invoices (options.invoice) take quantities and prices
// with four places, a rate and an optional account per position, and show the line net that the
// server's preview computed (setNet).
export function positionRow(onChange, onRemove, options = {}) {
  const invoice = Boolean(options.invoice);
  const units = options.units ?? UNITS.map((value) => ({ value, label: value }));
  const description = textField("Beschreibung", { maxlength: 1000, required: true, className: "pos-description" });
  const quantity = textField("Menge", { value: "1", inputmode: "decimal", autocomplete: "off", className: "pos-quantity" });
  const unit = selectField("Einheit", units, { className: "pos-unit" });
  const price = invoice
    ? textField("Einzelpreis netto", { inputmode: "decimal", autocomplete: "off", className: "pos-price",
      hint: "bis zu 4 Nachkommastellen" })
    : moneyField("Einzelpreis netto", { className: "pos-price" });
  const rate = invoice ? selectField("Steuersatz", options.rates ?? [], { className: "pos-rate", value: options.rate ?? 19 }) : null;
  const account = invoice && options.accounts
    ? selectField("Gegenkonto (optional)", [{ value: "", label: "wie Rechnung" }, ...options.accounts], { className: "pos-account" }) : null;
  const details = invoice ? null : textareaField("Ausführliche Beschreibung (optional)", { maxlength: 4000, rows: 2, className: "pos-details" });
  quantity.input.addEventListener("blur", () => {
    if (invoice) return;
    const millis = quantityToMillis(quantity.input.value);
    if (millis !== null && millis > 0n) quantity.input.value = formatQuantity(millis);
  });
  const total = h("output", { class: "pos-total-value" }, invoice ? "–" : formatMoney(0));
  const totalId = `${price.input.id}-total`;
  total.id = totalId;
  const legend = h("legend", {});
  const removeButton = h("button", { type: "button", class: "secondary small", onclick: () => onRemove(row) }, "Position entfernen");
  const node = h("fieldset", { class: "position" }, legend,
    h("div", { class: "position-grid" }, description.node, quantity.node, unit.node, price.node,
      rate ? rate.node : null, account ? account.node : null,
      h("div", { class: "field pos-total" }, h("span", { class: "label", id: `${totalId}-label` }, "Gesamt netto"), total)),
    details ? details.node : null, h("div", { class: "actions" }, removeButton));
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
      if (invoice) return 0;
      const cents = lineCents();
      total.textContent = cents === null ? "–" : formatMoney(cents);
      return cents ?? 0;
    },
    setNet(cents) { total.textContent = cents === null || cents === undefined ? "–" : formatMoney(cents); },
    fill(item) {
      description.input.value = item.description ?? "";
      quantity.input.value = String(item.quantity ?? "1").replace(".", ",");
      if (item.unit) unit.input.value = item.unit;
      price.input.value = String(item.unit_price ?? "").replace(".", ",");
      if (rate && item.tax_rate !== undefined) rate.input.value = String(item.tax_rate);
    },
    read(n) {
      if (!description.input.value.trim()) fail(`Bitte die Beschreibung in Position ${n} angeben.`);
      if (invoice) {
        const amount = parseAmount(quantity.input.value);
        if (amount === null) fail(`Die Menge in Position ${n} ist ungültig.`);
        const unitPrice = parseAmount(price.input.value);
        if (unitPrice === null) fail(`Der Netto-Einzelpreis in Position ${n} ist ungültig.`);
        const item = { description: description.input.value, quantity: amount, unit: unit.input.value,
          unit_price: unitPrice, tax_rate: Number(rate.input.value) };
        if (account?.input.value) item.counter_account_code = account.input.value;
        return item;
      }
      const millis = quantityToMillis(quantity.input.value);
      if (millis === null || millis <= 0n) fail(`Die Menge in Position ${n} ist ungültig (höchstens drei Nachkommastellen, größer als 0).`);
      const cents = amountToCents(price.input.value);
      if (cents === null || cents <= 0) fail(`Der Netto-Einzelpreis in Position ${n} ist ungültig.`);
      return { description: description.input.value, details: details.input.value, quantity: millisToDecimal(millis),
        unit: unit.input.value, unit_price: centsToDecimal(cents) };
    },
    // The row's values without checks, for the live preview; null while incomplete.
    peek() {
      const amount = parseAmount(quantity.input.value);
      const unitPrice = parseAmount(price.input.value);
      if (!description.input.value.trim() || amount === null || unitPrice === null) return null;
      const item = { description: description.input.value, quantity: amount, unit: unit.input.value,
        unit_price: unitPrice, tax_rate: Number(rate?.input.value ?? 19) };
      if (account?.input.value) item.counter_account_code = account.input.value;
      return item;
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
