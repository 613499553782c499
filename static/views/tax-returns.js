// Steuern: the VAT return of a month or quarter with its Kennzahlen, the check of the booked tax,
// its print form and the booking of the payment or refund; the DATEV export with its settings.
// Kontavia does not file electronically: the figures are copied into Mein ELSTER.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate } from "../lib/format.js";
import { showPdf } from "../lib/pdf.js";
import { downloadFile } from "../lib/download.js";
import { confirmDialog } from "../lib/dialogs.js";
import { alertRegion, onSubmit, selectField, checkboxField, textField, dateField, fail } from "../lib/forms.js";
import { pageHeader, loading, section, figure, errorBox } from "./common.js";

const VAT_PATH = "/steuern/umsatzsteuer";
const MONTHS = ["Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September",
  "Oktober", "November", "Dezember"];
const euros = new Intl.NumberFormat("de-DE", { maximumFractionDigits: 0 });

function pad(number) { return String(number).padStart(2, "0"); }

// The period before today's: the return that is due next.
function defaultPeriod(interval) {
  const today = new Date();
  if (interval === "quarterly") {
    const quarter = Math.floor(today.getMonth() / 3);
    return quarter === 0 ? `${today.getFullYear() - 1}-Q4` : `${today.getFullYear()}-Q${quarter}`;
  }
  const month = today.getMonth();
  return month === 0 ? `${today.getFullYear() - 1}-12` : `${today.getFullYear()}-${pad(month)}`;
}

function periodOptions(interval, chosen) {
  const year = Number(chosen.slice(0, 4)) || new Date().getFullYear();
  const options = [];
  for (const y of [year + 1, year, year - 1]) {
    if (interval === "quarterly") {
      for (let q = 4; q >= 1; q -= 1) options.push({ value: `${y}-Q${q}`, label: `${q}. Quartal ${y}` });
    } else {
      for (let m = 12; m >= 1; m -= 1) options.push({ value: `${y}-${pad(m)}`, label: `${MONTHS[m - 1]} ${y}` });
    }
  }
  return options;
}

function fieldRows(figures) {
  const groups = [];
  let current = null;
  for (const field of figures.fields) {
    if (!current || current.section !== field.section) {
      current = { section: field.section, fields: [] };
      groups.push(current);
    }
    current.fields.push(field);
  }
  return groups.map((group) => h("tbody", {},
    h("tr", { class: "bwa-section" }, h("th", { scope: "rowgroup", colspan: 5 }, group.section)),
    group.fields.map((field) => h("tr", { class: field.tax_code === "83" ? "bwa-result" : null },
      h("th", { scope: "row" }, field.label),
      h("td", {}, field.base_code),
      h("td", { class: "num" }, field.base_euros === null ? "" : `${euros.format(field.base_euros)} €`),
      h("td", {}, field.tax_code),
      h("td", { class: "num" }, field.tax_cents === null ? "" : formatMoney(field.tax_cents))))));
}

function figuresTable(figures) {
  return h("div", { class: "table-scroll", tabindex: "0" }, h("table", { class: "data" },
    h("caption", { class: "visually-hidden" }, `Kennzahlen der Voranmeldung ${figures.period_title}`),
    h("thead", {}, h("tr", {},
      h("th", { scope: "col" }, "Zeile des Formulars"), h("th", { scope: "col" }, "Kz"),
      h("th", { scope: "col", class: "num" }, "Bemessungsgrundlage"), h("th", { scope: "col" }, "Kz"),
      h("th", { scope: "col", class: "num" }, "Steuer"))),
    fieldRows(figures)));
}

// The free booking the return offers: the payment to the tax office or the refund.
function paymentSection(figures, alert) {
  const offered = figures.payment_booking;
  if (!offered) return section("Zahlung", h("p", { class: "muted" }, "Die Voranmeldung ergibt keine Zahlung."));
  const date = dateField("Buchungsdatum", { name: "booking_date", required: true });
  const form = h("form", { novalidate: true }, h("div", { class: "form-grid" }, date.node),
    h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" },
      offered.kind === "payment" ? "Zahlung buchen" : "Erstattung buchen")));
  onSubmit(form, alert, async () => {
    if (!date.input.value) fail("Bitte das Buchungsdatum angeben.", date.input);
    const ok = await confirmDialog({ title: "Buchung bestätigen",
      message: `${formatDate(date.input.value)}: ${offered.debit_account_code} an ${offered.credit_account_code}, `
        + `${formatMoney(offered.amount_cents)} – „${offered.description}“. Buchungen sind endgültig.`,
      confirmLabel: "Jetzt buchen" });
    if (!ok) return;
    const booked = await api.post("/api/bookings", { booking_date: date.input.value,
      debit_account_code: offered.debit_account_code, credit_account_code: offered.credit_account_code,
      amount: offered.amount, tax_rate: 0, description: offered.description, reference: offered.reference });
    form.replaceWith(h("p", { role: "status" }, `Buchung ${booked.booking_number} über ${formatMoney(booked.amount_cents)} wurde gebucht.`));
  }, { booking: true });
  return section(offered.kind === "payment" ? "Vorauszahlung buchen" : "Erstattung buchen",
    h("p", {}, offered.kind === "payment"
      ? `${formatMoney(offered.amount_cents)} an das Finanzamt: Konto 1780 an Bank (1200).`
      : `${formatMoney(offered.amount_cents)} vom Finanzamt: Bank (1200) an Konto 1780.`),
    form);
}

export async function vatReturn(root, { query }) {
  const profile = await api.get("/api/profile");
  const interval = profile.vat_return_period ?? "monthly";
  const period = query.get("zeitraum") || defaultPeriod(interval);
  const body = h("div", {}, loading());
  const pdfButton = h("button", { type: "button", class: "secondary", onclick: () => showPdf({
    title: `Umsatzsteuer-Voranmeldung ${period}`, path: `/api/vat-return.pdf?period=${encodeURIComponent(period)}`,
    fallbackName: `UStVA-${period}.pdf` }) }, "PDF anzeigen");
  root.append(pageHeader("Umsatzsteuer-Voranmeldung", {
    subtitle: "Die Kennzahlen des Formulars USt 1 A aus dem Journal.", actions: [pdfButton] }), body);

  const choice = selectField("Voranmeldungszeitraum", periodOptions(interval, period), { name: "period", value: period });
  choice.input.addEventListener("change", () => { window.location.hash = `#${VAT_PATH}?zeitraum=${choice.input.value}`; });
  let figures;
  try {
    figures = await api.get("/api/vat-return", { period });
  } catch (error) {
    body.replaceChildren(h("div", { class: "toolbar" }, choice.node), errorBox(error.message));
    return;
  }
  if (figures.small_business) {
    pdfButton.disabled = true;
    body.replaceChildren(h("div", { class: "toolbar" }, choice.node), h("p", { class: "notice", role: "status" }, figures.message));
    return;
  }
  const alert = alertRegion();
  const check = figures.check;
  body.replaceChildren(
    h("div", { class: "toolbar" }, choice.node),
    h("p", { class: "notice" }, figures.filing_note),
    h("section", { class: "figures", "aria-label": `Ergebnis ${figures.period_title}` },
      figure("Umsatzsteuer", formatMoney(figures.output_tax_cents)),
      figure("Vorsteuer", formatMoney(figures.input_tax_cents)),
      figure(figures.payable_cents >= 0 ? "Zahllast (Kz 83)" : "Erstattung (Kz 83)", formatMoney(figures.payable_cents),
        { tone: figures.payable_cents > 0 ? "negative" : "positive" })),
    section(`Kennzahlen ${figures.period_title}`,
      h("p", { class: "muted" }, figures.vat_basis === "cash"
        ? "Besteuerung nach vereinnahmten Entgelten (Ist-Versteuerung, § 20 UStG)."
        : "Besteuerung nach vereinbarten Entgelten (Soll-Versteuerung)."),
      figuresTable(figures)),
    section("Abgleich mit den Steuerkonten",
      h("dl", { class: "booking-facts" },
        h("dt", {}, "Gebuchte Umsatzsteuer"), h("dd", {}, formatMoney(check.booked_output_tax_cents)),
        h("dt", {}, "Aus den Bemessungsgrundlagen"), h("dd", {}, formatMoney(check.computed_output_tax_cents)),
        h("dt", {}, "Differenz"), h("dd", { class: check.difference_cents === 0 ? null : "negative" }, formatMoney(check.difference_cents))),
      h("p", { class: "muted" }, "Kleine Differenzen entstehen, weil das Formular die Bemessungsgrundlagen ohne Cent nimmt und die Steuer je Rechnung gerundet gebucht ist."),
      figures.notes.length ? h("ul", {}, figures.notes.map((note) => h("li", {}, note))) : null),
    alert.node,
    paymentSection(figures, alert));
}

// ---------------------------------------------------------------- DATEV

function settingsForm(user) {
  const alert = alertRegion();
  const saved = h("p", { role: "status" });
  const period = selectField("Voranmeldungszeitraum", [
    { value: "monthly", label: "monatlich" }, { value: "quarterly", label: "vierteljährlich" }],
  { name: "vat_return_period", value: user?.vat_return_period ?? "monthly" });
  const basis = selectField("Versteuerung", [
    { value: "accrual", label: "nach vereinbarten Entgelten (Soll)" },
    { value: "cash", label: "nach vereinnahmten Entgelten (Ist, § 20 UStG)" }],
  { name: "vat_basis", value: user?.vat_basis ?? "accrual" });
  const extension = checkboxField("Dauerfristverlängerung", { name: "vat_permanent_extension",
    checked: Boolean(user?.vat_permanent_extension),
    hint: "Monatszahler leisten dafür eine Sondervorauszahlung von 1/11 der Vorauszahlungen des Vorjahres (Kz 39 im Dezember)." });
  const consultant = textField("DATEV-Beraternummer", { name: "datev_consultant_number", inputmode: "numeric",
    value: user?.datev_consultant_number ?? "", hint: "1001 bis 9999999" });
  const client = textField("DATEV-Mandantennummer", { name: "datev_client_number", inputmode: "numeric",
    value: user?.datev_client_number ?? "", hint: "1 bis 99999" });
  const form = h("form", { novalidate: true },
    h("div", { class: "form-grid" }, period.node, basis.node, consultant.node, client.node),
    extension.node,
    h("p", { class: "muted" }, "Die Ist-Versteuerung ist auf Antrag möglich, etwa bei einem Vorjahresumsatz bis 800.000 € (§ 20 UStG)."),
    h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Einstellungen speichern")));
  onSubmit(form, alert, async () => {
    saved.textContent = "";
    await api.put("/api/profile", {
      vat_return_period: period.input.value, vat_basis: basis.input.value,
      vat_permanent_extension: extension.input.checked,
      datev_consultant_number: consultant.input.value.trim(), datev_client_number: client.input.value.trim() });
    saved.textContent = "Die Einstellungen wurden gespeichert.";
  });
  return section("Steuerliche Einstellungen", alert.node, form, saved);
}

function exportForm() {
  const alert = alertRegion();
  const year = new Date().getFullYear();
  const from = dateField("Von", { name: "from", required: true, value: `${year}-01-01` });
  const to = dateField("Bis", { name: "to", required: true, value: `${year}-12-31` });
  const result = h("div", { "aria-live": "polite" });
  const form = h("form", { novalidate: true }, h("div", { class: "form-grid" }, from.node, to.node),
    h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Buchungsstapel herunterladen")));
  onSubmit(form, alert, async () => {
    if (!from.input.value) fail("Bitte den Beginn des Zeitraums angeben.", from.input);
    if (!to.input.value) fail("Bitte das Ende des Zeitraums angeben.", to.input);
    const query = `from=${from.input.value}&to=${to.input.value}`;
    const check = await api.get(`/api/datev/check?${query}`);
    await downloadFile(`/api/datev/bookings.csv?${query}`, "EXTF_Buchungsstapel.csv");
    result.replaceChildren(
      h("p", { role: "status" }, `${check.line_count} Buchungszeilen über ${formatMoney(check.amount_cents)} exportiert.`),
      check.warnings.length ? h("div", { class: "alert" }, h("p", {}, "Hinweise:"), h("ul", {}, check.warnings.map((w) => h("li", {}, w)))) : null,
      check.replaced_characters.length ? h("div", { class: "alert" },
        h("p", {}, "Diese Zeichen kennt der DATEV-Zeichensatz nicht; sie wurden ersetzt:"),
        h("ul", {}, check.replaced_characters.map((text) => h("li", {}, text)))) : null);
  });
  const partners = h("button", { type: "button", class: "secondary", onclick: async () => {
    try {
      await downloadFile("/api/datev/partners.csv", "EXTF_Debitoren_Kreditoren.csv");
    } catch (error) {
      alert.show(error.message);
    }
  } }, "Debitoren/Kreditoren herunterladen");
  return section("DATEV-Export", alert.node,
    h("p", { class: "muted" }, "DATEV-Format EXTF 700 (Buchungsstapel, Sachkontenrahmen SKR03) für die Steuerberatung; Kunden auf Debitoren ab 10001, Lieferanten auf Kreditoren ab 70001."),
    form, result, h("div", { class: "actions" }, partners));
}

// The data for the tax audit of a year as one ZIP archive.
function auditExportForm() {
  const alert = alertRegion();
  const year = textField("Geschäftsjahr", { name: "year", inputmode: "numeric", value: String(new Date().getFullYear() - 1) });
  const done = h("p", { role: "status" });
  const form = h("form", { novalidate: true }, h("div", { class: "form-grid" }, year.node),
    h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Datenüberlassung herunterladen")));
  onSubmit(form, alert, async () => {
    done.textContent = "";
    if (!/^\d{4}$/.test(year.input.value.trim())) fail("Bitte ein Geschäftsjahr wie 2025 angeben.", year.input);
    const name = await downloadFile(`/api/audit-export.zip?year=${year.input.value.trim()}`, "Datenueberlassung.zip");
    done.textContent = `${name} wurde erstellt.`;
  });
  return section("Datenüberlassung für die Betriebsprüfung", alert.node,
    h("p", { class: "muted" }, "Journal, Konten, Geschäftspartner, Rechnungen mit Positionen, Bankumsätze und Belege mit SHA-256 als CSV-Dateien mit Beschreibung (index.xml) nach dem GDPdU-Beschreibungsstandard (§ 147 Abs. 6 AO)."),
    form, done);
}

export async function datev(root) {
  const profile = await api.get("/api/profile");
  root.append(pageHeader("DATEV und Einstellungen", { subtitle: "Übergabe an die Steuerberatung und die Betriebsprüfung." }),
    settingsForm(profile), exportForm(), auditExportForm());
}
