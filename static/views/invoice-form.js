// Neue Rechnung: outgoing and incoming invoices with the number proposal, partner and project
// choice (new partners inline), the counter account by usage, the tax rate, a live booking
// preview from the server, and the posting. Incoming invoices can start from an uploaded
// document, whose suggestions prefill the form; an e-invoice's booking suggestion is read fresh,
// so that a supplier created since the upload is found.
import { h, replace } from "../lib/dom.js";
import { api, serverConfig } from "../lib/api.js";
import { formatMoney, formatAmountInput, amountToCents, centsToDecimal, formatPercent, formatDate, todayIso } from "../lib/format.js";
import { textField, dateField, moneyField, textareaField, selectField, setOptions, alertRegion, onSubmit, requiredAmount } from "../lib/forms.js";
import { confirmBooking } from "../lib/dialogs.js";
import { showPdf } from "../lib/pdf.js";
import { session, navigate, setNotice } from "../lib/shell.js";
import { pageHeader, linkButton, loading, PARTNER_TYPES, ACCOUNT_CATEGORIES } from "./common.js";
import { openPartnerDialog } from "./partners.js";
import { loadDocument } from "./documents.js";
import { loadEInvoice } from "./e-invoice.js";
import { positionRow } from "./offers.js";

// The units of invoice positions (UN/ECE Recommendation 20) with their German labels, as the
// server accepts them.
export const INVOICE_UNITS = [
  ["C62", "Stück"], ["HUR", "Stunde"], ["MIN", "Minute"], ["DAY", "Tag"], ["WEE", "Woche"], ["MON", "Monat"],
  ["ANN", "Jahr"], ["KGM", "Kilogramm"], ["TNE", "Tonne"], ["MTR", "Meter"], ["MTK", "Quadratmeter"],
  ["MTQ", "Kubikmeter"], ["LTR", "Liter"], ["KMT", "Kilometer"], ["KWH", "Kilowattstunde"], ["LS", "Pauschale"],
].map(([value, label]) => ({ value, label: `${label} (${value})` }));

export const TAX_TREATMENTS = [
  { value: "standard", label: "Regelbesteuerung (0/7/19 %)" },
  { value: "reverse_charge", label: "Steuerschuldnerschaft des Leistungsempfängers (§ 13b UStG)" },
  { value: "intra_eu_supply", label: "Innergemeinschaftliche Lieferung (steuerfrei)" },
  { value: "eu_service", label: "Sonstige Leistung an Unternehmer in der EU (Reverse Charge)" },
  { value: "export", label: "Ausfuhrlieferung (steuerfrei)" },
  { value: "exempt", label: "Andere Steuerbefreiung (§ 4 UStG)" },
];
const MAX_INVOICE_POSITIONS = 200;

const TYPES = {
  ausgang: { type: "outgoing", title: "Neue Ausgangsrechnung", usage: "OUTGOING", partnerTypes: ["customer"] },
  eingang: { type: "incoming", title: "Neue Eingangsrechnung", usage: "INCOMING", partnerTypes: ["supplier", "service_provider"] },
};

function accountOptions(accounts) {
  const groups = new Map();
  for (const account of accounts) {
    const group = ACCOUNT_CATEGORIES[account.category] ?? account.category;
    if (!groups.has(group)) groups.set(group, []);
    groups.get(group).push({ value: account.code, label: `${account.code} – ${account.name}` });
  }
  return [...groups].map(([group, options]) => ({ group, options }));
}

export async function newInvoice(root, { params, query }) {
  const kind = TYPES[params.typ];
  if (!kind) { navigate("/rechnungen"); return; }
  const isOutgoing = kind.type === "outgoing";
  const smallBusiness = isOutgoing && Boolean(session.user?.small_business);
  const body = h("div", {}, loading());
  root.append(pageHeader(kind.title, {
    actions: [linkButton(isOutgoing ? "Stattdessen Eingangsrechnung" : "Stattdessen Ausgangsrechnung",
      `#/rechnungen/neu/${isOutgoing ? "eingang" : "ausgang"}`)],
  }), body);

  const [config, allAccounts, allPartners] = await Promise.all([serverConfig(), api.get("/api/accounts"), api.get("/api/partners")]);
  const accounts = allAccounts.filter((a) => a.selectable && (a.usage === kind.usage || a.usage === "BOTH"));
  let partners = allPartners.filter((p) => kind.partnerTypes.includes(p.partner_type));
  const documentId = query.get("beleg") ?? "";
  const uploaded = documentId ? await loadDocument(documentId) : null;
  const eInvoice = uploaded?.e_invoice ? await loadEInvoice(documentId) : null;
  const suggestions = eInvoice?.booking_suggestion ?? uploaded?.suggestions ?? {};
  // Number and dates come from the e-invoice itself as well, also when it has no booking
  // suggestion (it is then booked by hand, but its number and dates are still right).
  const suggestedNumber = suggestions.invoice_number || eInvoice?.invoice_number || "";
  const suggestedDate = suggestions.invoice_date || eInvoice?.issue_date || todayIso();

  // Fields
  const date = dateField("Rechnungsdatum", { name: "invoice_date", required: true, value: suggestedDate });
  const yearNotice = dateYearNotice(date.input);
  const number = isOutgoing
    ? textField("Rechnungsnummer", { name: "invoice_number", readonly: true, hint: "Vorschlag; die Nummer wird beim Buchen fortlaufend vergeben." })
    : textField("Rechnungsnummer des Lieferanten", { name: "invoice_number", required: true, maxlength: 200, value: suggestedNumber });
  const partnerLabel = isOutgoing ? "Kunde" : "Lieferant oder Dienstleister";
  const partner = selectField(partnerLabel, [], { name: "partner_id", required: true });
  const newPartnerButton = h("button", { type: "button", class: "secondary" }, isOutgoing ? "Neuen Kunden anlegen" : "Neuen Partner anlegen");
  const project = selectField("Projekt (optional)", [], { name: "project_id" });
  const account = selectField("Gegenkonto", [], { name: "counter_account_code", required: true });
  const tax = selectField("Steuersatz", config.tax_rates.map((rate) => ({ value: rate, label: formatPercent(rate) })), { name: "tax_rate", value: 19 });
  const net = moneyField("Nettobetrag", { name: "net_amount", required: true,
    value: suggestions.net_amount ? formatAmountInput(amountToCents(suggestions.net_amount)) : "" });
  const description = textareaField("Leistungsbeschreibung", { name: "description", maxlength: 2000, rows: 3,
    value: suggestions.description ?? "", placeholder: isOutgoing ? "Leistung gemäß Vereinbarung" : "" });
  // Positions (optional: without them the invoice has one amount and one rate).
  const rateOptions = config.tax_rates.map((rate) => ({ value: rate, label: formatPercent(rate) }));
  const usePositions = h("input", { type: "checkbox", id: "use-positions" });
  const positionsToggle = h("div", { class: "field checkbox" }, usePositions,
    h("label", { for: "use-positions" }, "Mehrere Positionen erfassen"));
  const positionList = h("div", { class: "positions" });
  const addPositionButton = h("button", { type: "button", class: "secondary" }, "Position hinzufügen");
  const positionsArea = h("div", { hidden: true }, positionList, h("div", { class: "actions" }, addPositionButton));
  let positionRows = [];
  function renumberPositions() {
    positionRows.forEach((row, index) => row.setNumber(index + 1, positionRows.length));
    addPositionButton.disabled = positionRows.length >= MAX_INVOICE_POSITIONS;
  }
  function addPosition(item) {
    const row = positionRow(schedulePreview, (removed) => {
      positionRows = positionRows.filter((r) => r !== removed);
      removed.node.remove();
      renumberPositions();
      schedulePreview();
    }, { invoice: true, units: INVOICE_UNITS, rates: rateOptions, rate: Number(tax.input.value),
      accounts: isOutgoing ? null : accountOptions(accounts) });
    if (item) row.fill(item);
    positionRows.push(row);
    positionList.append(row.node);
    renumberPositions();
    return row;
  }
  addPositionButton.addEventListener("click", () => addPosition().focus());
  function showPositions() {
    const on = usePositions.checked;
    positionsArea.hidden = !on;
    net.node.hidden = on;
    tax.node.hidden = on;
    if (isOutgoing) account.node.hidden = on;
    description.node.hidden = on;
    if (on && positionRows.length === 0) {
      addPosition({ description: description.input.value, quantity: "1", unit: "C62",
        unit_price: net.input.value, tax_rate: Number(tax.input.value) });
    }
    schedulePreview();
  }
  usePositions.addEventListener("change", showPositions);

  // Supply, payment, tax case and references.
  const deliveryDate = dateField("Lieferdatum / Leistungsdatum", { name: "delivery_date", hint: "Leer lassen: Rechnungsdatum" });
  const periodStart = dateField("Leistungszeitraum von", { name: "service_period_start" });
  const periodEnd = dateField("Leistungszeitraum bis", { name: "service_period_end" });
  const dueDate = dateField("Fällig am", { name: "due_date", hint: "Leer lassen: Zahlungsziel des Partners oder aus den Einstellungen" });
  const termsDays = textField("Zahlungsziel in Tagen", { name: "payment_terms_days", inputmode: "numeric", maxlength: 3 });
  const discountPercent = textField("Skonto in %", { name: "cash_discount_percent", inputmode: "decimal", maxlength: 6 });
  const discountDays = textField("Skontofrist in Tagen", { name: "cash_discount_days", inputmode: "numeric", maxlength: 3 });
  const treatment = selectField("Steuerfall", TAX_TREATMENTS, { name: "tax_treatment", value: "standard" });
  const exemptionReason = textField("Befreiungsgrund", { name: "exemption_reason", maxlength: 500,
    hint: "Vorschrift der Steuerbefreiung, z. B. § 4 Nr. 14 UStG" });
  exemptionReason.node.hidden = true;
  treatment.input.addEventListener("change", () => { exemptionReason.node.hidden = treatment.input.value !== "exempt"; });
  const buyerReference = textField("Leitweg-ID / Käuferreferenz", { name: "buyer_reference", maxlength: 100 });
  const notes = textareaField("Bemerkungen auf der Rechnung", { name: "notes", maxlength: 2000, rows: 2 });
  // Folded away until asked for, so that the invoice of one amount stays as short as before.
  const detailsBody = h("div", { id: "invoice-details-body", hidden: true },
    h("div", { class: "grid-3" }, deliveryDate.node, periodStart.node, periodEnd.node),
    h("div", { class: "grid-2" }, dueDate.node, termsDays.node),
    isOutgoing ? h("div", { class: "grid-2" }, discountPercent.node, discountDays.node) : null,
    isOutgoing && !smallBusiness ? treatment.node : null,
    isOutgoing && !smallBusiness ? exemptionReason.node : null,
    isOutgoing ? buyerReference.node : null,
    isOutgoing ? notes.node : null);
  const detailsToggle = h("button", { type: "button", class: "secondary", "aria-expanded": "false",
    "aria-controls": "invoice-details-body" }, "Leistungszeitraum, Zahlung und Steuerfall");
  detailsToggle.addEventListener("click", () => {
    detailsBody.hidden = !detailsBody.hidden;
    detailsToggle.setAttribute("aria-expanded", String(!detailsBody.hidden));
  });
  const detailsSection = h("section", { class: "card invoice-details" }, detailsToggle, detailsBody);
  function showDetails() {
    detailsBody.hidden = false;
    detailsToggle.setAttribute("aria-expanded", "true");
  }
  // The due date and the supply date or period of an e-invoice; shown unfolded, so that nothing
  // taken from the file is booked unseen.
  if (eInvoice) {
    const supply = eInvoice.delivery ?? {};
    if (eInvoice.due_date) dueDate.input.value = eInvoice.due_date;
    if (supply.date) deliveryDate.input.value = supply.date;
    else if (supply.period_start && supply.period_end) {
      periodStart.input.value = supply.period_start;
      periodEnd.input.value = supply.period_end;
    }
    if (eInvoice.due_date || supply.date || (supply.period_start && supply.period_end)) showDetails();
  }

  // The members of the invoice model that were filled in; none for an invoice of one amount.
  function modelMembers({ forPreview }) {
    const members = {};
    const text = (key, field) => { if (field.input.value.trim()) members[key] = field.input.value.trim(); };
    if (usePositions.checked) {
      members.items = forPreview
        ? positionRows.map((row) => row.peek()).filter(Boolean)
        : positionRows.map((row, index) => row.read(index + 1));
    }
    text("delivery_date", deliveryDate);
    text("service_period_start", periodStart);
    text("service_period_end", periodEnd);
    text("due_date", dueDate);
    text("payment_terms_days", termsDays);
    if (isOutgoing) {
      text("cash_discount_percent", discountPercent);
      text("cash_discount_days", discountDays);
      text("buyer_reference", buyerReference);
      text("notes", notes);
      if (!smallBusiness && treatment.input.value !== "standard") {
        members.tax_treatment = treatment.input.value;
        text("exemption_reason", exemptionReason);
      }
    }
    return members;
  }

  const alert = alertRegion();
  const submit = h("button", { type: "submit", class: "primary" }, "Rechnung buchen");
  submit.title = "Zeigt zuerst eine Zusammenfassung zum Bestätigen.";

  function fillPartners(selected) {
    setOptions(partner.input, [{ value: "", label: "Bitte wählen …" },
      ...partners.map((p) => ({ value: p.id, label: `${p.name} (${p.partner_number}, ${PARTNER_TYPES[p.partner_type]})` }))], selected ?? "");
    fillProjects();
  }
  function fillProjects() {
    const chosen = partners.find((p) => p.id === partner.input.value);
    const projects = chosen?.projects ?? [];
    setOptions(project.input, [{ value: "", label: projects.length ? "Kein Projekt" : "Keine Projekte vorhanden" },
      ...projects.map((p) => ({ value: p.id, label: `${p.project_number} – ${p.name}` }))], "");
    project.input.disabled = projects.length === 0;
  }
  function accountFor(rate) {
    return accounts.find((a) => a.allowed_tax_rate === rate) ?? accounts.find((a) => a.allowed_tax_rate === null);
  }

  setOptions(account.input, [...(isOutgoing ? [] : [{ value: "", label: "Bitte wählen …" }]), ...accountOptions(accounts)],
    isOutgoing ? accountFor(19)?.code : "");
  if (suggestions.tax_rate !== undefined && suggestions.tax_rate !== null) tax.input.value = String(suggestions.tax_rate);
  const suggestedPartner = partners.find((p) => p.id === suggestions.partner_id);
  fillPartners(suggestedPartner?.id);
  if (smallBusiness) {
    account.input.value = "8100";
    tax.input.value = "0";
    account.input.disabled = true;
    tax.input.disabled = true;
  }

  account.input.addEventListener("change", () => {
    const chosen = accounts.find((a) => a.code === account.input.value);
    if (chosen && chosen.allowed_tax_rate !== null) tax.input.value = String(chosen.allowed_tax_rate);
  });
  tax.input.addEventListener("change", () => {
    const rate = Number(tax.input.value);
    const chosen = accounts.find((a) => a.code === account.input.value);
    if (chosen && chosen.allowed_tax_rate !== null && chosen.allowed_tax_rate !== rate) {
      const other = accountFor(rate);
      if (other) account.input.value = other.code;
    }
  });
  partner.input.addEventListener("change", fillProjects);
  newPartnerButton.addEventListener("click", async () => {
    const created = await openPartnerDialog({ types: kind.partnerTypes, name: partner.input.value ? "" : suggestions.partner_name ?? "" });
    if (!created) return;
    partners = [...partners, { ...created, projects: created.projects ?? [] }];
    fillPartners(created.id);
    schedulePreview();
  });

  // Number proposal of outgoing invoices for the chosen date.
  let numberRequest = 0;
  async function proposeNumber() {
    if (!isOutgoing) return;
    const current = ++numberRequest;
    try {
      const answer = await api.get("/api/invoices/next-number", { date: date.input.value });
      if (current === numberRequest) number.input.value = answer.invoice_number;
    } catch (error) {
      if (current === numberRequest) number.input.value = "";
    }
  }
  date.input.addEventListener("change", proposeNumber);
  date.input.addEventListener("change", () => yearNotice.check());

  function payload({ forPreview }) {
    const members = modelMembers({ forPreview });
    if (members.items) {
      return { invoice_type: kind.type, invoice_number: number.input.value, invoice_date: date.input.value,
        partner_id: partner.input.value, project_id: project.input.value,
        // Outgoing positions take the revenue account of their rate; incoming ones this account
        // unless they name their own.
        counter_account_code: isOutgoing ? "" : account.input.value, document_id: documentId, ...members };
    }
    const cents = amountToCents(net.input.value);
    return {
      ...members,
      invoice_type: kind.type,
      invoice_number: number.input.value,
      invoice_date: date.input.value,
      partner_id: partner.input.value,
      project_id: project.input.value,
      counter_account_code: account.input.value,
      tax_rate: Number(tax.input.value),
      net_amount: forPreview ? (cents !== null && cents > 0 ? centsToDecimal(cents) : "") : requiredAmount(net.input, "Der Nettobetrag"),
      description: description.input.value,
      document_id: documentId,
    };
  }

  // Live booking preview
  const previewBody = h("div", {}, h("p", { class: "muted" }, "Die Buchung erscheint hier, sobald Partner, Konto und Nettobetrag erfasst sind."));
  const previewSection = h("section", { class: "card preview", "aria-labelledby": "preview-title" },
    h("h2", { id: "preview-title" }, "Buchungsvorschau"), h("div", { "aria-live": "polite" }, previewBody));
  let previewTimer = null;
  let previewRequest = 0;
  function schedulePreview() {
    clearTimeout(previewTimer);
    previewTimer = setTimeout(runPreview, 250);
  }
  async function runPreview() {
    const data = payload({ forPreview: true });
    const ready = data.items ? data.items.length > 0 : Boolean(data.net_amount);
    if (!data.partner_id || (!data.counter_account_code && !isOutgoing) || !ready) {
      replace(previewBody, h("p", { class: "muted" }, "Die Buchung erscheint hier, sobald Partner, Konto und Nettobetrag erfasst sind."));
      return;
    }
    const current = ++previewRequest;
    try {
      const proposal = await api.post("/api/invoices/preview", data);
      if (current !== previewRequest) return;
      if (proposal.items && data.items && data.items.length === positionRows.length) {
        positionRows.forEach((row, index) => row.setNet(proposal.items[index]?.net_cents));
      }
      replace(previewBody, previewTable(proposal, suggestions, isOutgoing));
    } catch (error) {
      if (current !== previewRequest || error.status === 401) return;
      replace(previewBody, h("p", { class: "preview-problem" }, `Vorschau nicht möglich: ${error.message}`));
    }
  }

  const documentNote = documentId ? h("div", { class: "linked-document" },
    h("span", {}, "Verknüpfter Beleg: ", h("strong", {}, uploaded?.filename ?? "PDF-Beleg")),
    h("button", { type: "button", class: "secondary small", onclick: () => showPdf({ title: uploaded?.filename ?? "PDF-Beleg",
      path: `/api/invoice-documents/${encodeURIComponent(documentId)}` }) }, "Beleg ansehen"),
    suggestions.gross_amount ? h("span", { class: "muted" }, `Bruttobetrag laut Beleg: ${formatMoney(amountToCents(suggestions.gross_amount))}`) : null,
    eInvoice ? h("span", { class: eInvoice.booking_suggestion ? "muted" : "preview-problem" }, eInvoice.booking_suggestion
      ? "Werte aus der E-Rechnung übernommen."
      : `E-Rechnung ohne Buchungsvorschlag: ${eInvoice.booking_suggestion_reason}`) : null)
    : null;

  const form = h("form", { class: "form invoice-form", novalidate: true }, alert.node, documentNote,
    h("section", { class: "card" }, h("h2", {}, "Rechnung"),
      h("div", { class: "grid-2" }, date.node, number.node),
      h("div", { class: "field-with-action" }, partner.node, newPartnerButton),
      project.node),
    h("section", { class: "card" }, h("h2", {}, "Betrag und Konto"),
      smallBusiness ? h("p", { class: "hint-box" }, "Kleinunternehmer: Ausgangsrechnungen werden ohne Umsatzsteuer auf 8100 gebucht (§ 19 UStG).") : null,
      h("div", { class: "grid-3" }, account.node, tax.node, net.node),
      description.node, positionsToggle, positionsArea),
    detailsSection,
    previewSection,
    h("div", { class: "actions sticky-actions" }, submit, linkButton("Abbrechen", "#/rechnungen")));
  form.addEventListener("input", schedulePreview);
  form.addEventListener("change", schedulePreview);

  // The messages of empty required fields, shown at the field by the form's checks.
  date.input.dataset.requiredMessage = "Bitte das Rechnungsdatum angeben.";
  number.input.dataset.requiredMessage = "Bitte die Rechnungsnummer des Lieferanten angeben.";
  partner.input.dataset.requiredMessage = `Bitte ${isOutgoing ? "einen Kunden" : "einen Lieferanten oder Dienstleister"} auswählen.`;
  account.input.dataset.requiredMessage = "Bitte ein Gegenkonto auswählen.";
  net.input.dataset.requiredMessage = "Bitte den Nettobetrag angeben.";

  // Posting is final: the server's booking preview is shown for confirmation first.
  onSubmit(form, alert, async () => {
    const data = payload({ forPreview: false });
    const proposal = await api.post("/api/invoices/preview", data);
    const chosenPartner = partner.input.selectedOptions[0]?.textContent ?? "";
    const confirmed = await confirmBooking({
      title: `${isOutgoing ? "Ausgangsrechnung" : "Eingangsrechnung"} buchen?`,
      confirmLabel: "Jetzt buchen",
      facts: [
        [partnerLabel, chosenPartner],
        ["Rechnungsnummer", proposal.invoice_number || data.invoice_number],
        ["Rechnungsdatum", formatDate(proposal.invoice_date)],
        ["Netto", formatMoney(proposal.net_cents)],
        ...taxFacts(proposal, isOutgoing),
        ["Brutto", formatMoney(proposal.gross_cents)],
      ],
      lines: proposal.lines.map((line) => ({ account_code: line.account_code, account_name: line.account_name,
        debit: line.debit_cents ? formatMoney(line.debit_cents) : "", credit: line.credit_cents ? formatMoney(line.credit_cents) : "" })),
    });
    if (!confirmed) return;
    const result = await api.post("/api/invoices", data);
    setNotice({
      message: `${isOutgoing ? "Ausgangsrechnung" : "Eingangsrechnung"} ${result.invoice_number} ${isOutgoing ? "an" : "von"} ${result.partner_name} über ${formatMoney(result.gross_cents)} wurde gebucht.`,
      action: result.generated_pdf_available ? { label: "PDF öffnen", onclick: () => showPdf({
        title: `Rechnung ${result.invoice_number}`, path: `/api/invoices/${encodeURIComponent(result.id)}/pdf` }) } : null,
    });
    navigate("/rechnungen");
  }, { booking: true });

  // An e-invoice with several rates comes with one position per rate.
  if (suggestions.items?.length) {
    usePositions.checked = true;
    for (const item of suggestions.items) addPosition(item);
    showPositions();
  }

  body.replaceChildren(form);
  yearNotice.check();
  await proposeNumber();
  schedulePreview();
}

// The tax of a booking proposal as [label, amount] pairs: one per rate of its breakdown
// ("Vorsteuer 7 % auf 231,09 €"), or the one rate of an invoice without breakdown. Incoming
// invoices carry input tax (Vorsteuer), outgoing ones output tax (Umsatzsteuer).
function taxFacts(proposal, isOutgoing) {
  const label = isOutgoing ? "Umsatzsteuer" : "Vorsteuer";
  if (proposal.tax_breakdown && proposal.tax_breakdown.length) {
    return proposal.tax_breakdown.map((group) =>
      [`${label} ${formatPercent(group.tax_rate)} auf ${formatMoney(group.net_cents)}`, formatMoney(group.tax_cents)]);
  }
  return [[`${label} ${formatPercent(proposal.tax_rate)}`, formatMoney(proposal.tax_cents)]];
}

// Whether the fiscal year is finalized (its annual closing locks it against bookings); false
// when the server cannot tell, since the posting checks the lock itself anyway.
function isFinalizedYear(year) {
  return api.get("/api/annual-closing", { year }).then((closing) => closing.document_status === "finalized", () => false);
}

// The notice below a date field when the date lies in a finalized fiscal year (the booking will
// be refused) or before the previous year (mostly a typing error, or a receipt that belongs to
// a closing already made). Tied to the field by aria-describedby; check() runs after each change.
function dateYearNotice(input, { subject = "Das Rechnungsdatum" } = {}) {
  const note = h("p", { class: "field-warning", id: `${input.id}-year`, "aria-live": "polite" });
  input.closest(".field").append(note);
  input.setAttribute("aria-describedby", [input.getAttribute("aria-describedby"), note.id].filter(Boolean).join(" "));
  const finalized = new Map();  // year → promise, asked once per form
  let checked = 0;
  return {
    node: note,
    async check() {
      const current = ++checked;
      const match = /^(\d{4})-\d{2}-\d{2}$/.exec(input.value);
      if (!match) { note.textContent = ""; return; }
      const year = Number(match[1]);
      if (!finalized.has(year)) finalized.set(year, isFinalizedYear(year));
      const locked = await finalized.get(year);
      if (current !== checked) return;
      if (locked) {
        note.textContent = `${subject} liegt im Geschäftsjahr ${year}, das bereits abgeschlossen ist: `
          + "Mit diesem Datum kann nicht mehr gebucht werden.";
      } else if (year < new Date().getFullYear() - 1) {
        note.textContent = `${subject} liegt im Jahr ${year}, also vor dem Vorjahr. Bitte prüfen Sie, ob das Datum stimmt.`;
      } else {
        note.textContent = "";
      }
    },
  };
}

function previewTable(proposal, suggestions, isOutgoing) {
  const rows = proposal.lines.map((line) => h("tr", {},
    h("td", {}, line.account_code), h("td", {}, line.account_name), h("td", {}, line.description),
    h("td", { class: "num" }, line.debit_cents ? formatMoney(line.debit_cents) : ""),
    h("td", { class: "num" }, line.credit_cents ? formatMoney(line.credit_cents) : "")));
  const grossFromDocument = suggestions.gross_amount ? amountToCents(suggestions.gross_amount) : null;
  return h("div", {},
    h("dl", { class: "totals" },
      h("div", {}, h("dt", {}, "Rechnungsnummer"), h("dd", {}, proposal.invoice_number)),
      h("div", {}, h("dt", {}, "Datum"), h("dd", {}, formatDate(proposal.invoice_date))),
      h("div", {}, h("dt", {}, "Netto"), h("dd", {}, formatMoney(proposal.net_cents))),
      ...taxFacts(proposal, isOutgoing).map(([label, amount]) => h("div", {}, h("dt", {}, label), h("dd", {}, amount))),
      proposal.due_date ? h("div", {}, h("dt", {}, "Fällig am"), h("dd", {}, formatDate(proposal.due_date))) : null,
      h("div", {}, h("dt", {}, "Brutto"), h("dd", {}, h("strong", {}, formatMoney(proposal.gross_cents))))),
    grossFromDocument !== null && grossFromDocument !== proposal.gross_cents
      ? h("p", { class: "preview-problem" }, `Achtung: Der Bruttobetrag weicht vom Beleg ab (${formatMoney(grossFromDocument)}).`) : null,
    h("table", { class: "data compact" },
      h("caption", { class: "visually-hidden" }, "Buchungszeilen"),
      h("thead", {}, h("tr", {}, h("th", { scope: "col" }, "Konto"), h("th", { scope: "col" }, "Bezeichnung"),
        h("th", { scope: "col" }, "Buchungstext"), h("th", { scope: "col", class: "num" }, "Soll"), h("th", { scope: "col", class: "num" }, "Haben"))),
      h("tbody", {}, rows),
      h("tfoot", {}, h("tr", {}, h("td", { colspan: 3 }, "Summe"),
        h("td", { class: "num" }, formatMoney(proposal.debit_total_cents)), h("td", { class: "num" }, formatMoney(proposal.credit_total_cents))))));
}
