// Rechnungen: all invoices with payment state and open amount, filters by type, state and text,
// sums of the filtered rows, the invoice PDF and the payment dialog (bank or cash).
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate, formatAmountInput, formatPercent, amountToCents, todayIso } from "../lib/format.js";
import { dataTable, matchesText } from "../lib/tables.js";
import { openDialog, confirmBooking } from "../lib/dialogs.js";
import { dateField, moneyField, textField, radioGroup, selectField, alertRegion, onSubmit, fail, requiredAmount } from "../lib/forms.js";
import { showPdf } from "../lib/pdf.js";
import { openEInvoiceDialog } from "./e-invoice-export.js";
import { replaceQuery, session } from "../lib/shell.js";
import { pageHeader, linkButton, loading, filterBox, statusBadge, noticeBox, INVOICE_TYPES } from "./common.js";

const TYPE_FILTER = { ausgang: "outgoing", eingang: "incoming" };
const STATUS_FILTER = { offen: "open", teilweise: "partial", bezahlt: "paid", unbezahlt: "unpaid" };

// The payment dialog; resolves with the payment result or null.
export function openPaymentDialog(invoice) {
  return new Promise((resolve) => {
    let result = null;
    openDialog({
      title: `Zahlung erfassen – ${invoice.invoice_number}`,
      onClose: () => resolve(result),
      content: (close) => {
        const date = dateField("Zahlungsdatum", { name: "payment_date", required: true, value: todayIso() });
        const account = radioGroup("Zahlungskonto", [{ value: "1200", label: "Bank (1200)" }, { value: "1000", label: "Kasse (1000)" }], { value: "1200" });
        const amount = moneyField("Betrag", { name: "payment_amount", required: true, value: formatAmountInput(invoice.remaining_cents),
          hint: `Offen: ${formatMoney(invoice.remaining_cents)} von ${formatMoney(invoice.gross_cents)}` });
        const alert = alertRegion();
        const form = h("form", { class: "form", novalidate: true }, alert.node,
          h("p", {}, `${INVOICE_TYPES[invoice.invoice_type]} ${invoice.invoice_type === "outgoing" ? "an" : "von"} ${invoice.partner_name}`),
          h("div", { class: "grid-2" }, date.node, amount.node), account.node,
          h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Zahlung buchen"),
            h("button", { type: "button", class: "secondary", onclick: () => close() }, "Abbrechen")));
        onSubmit(form, alert, async () => {
          if (!date.input.value) fail("Bitte das Zahlungsdatum angeben.", date.input);
          const payment = {
            payment_date: date.input.value,
            payment_account_code: account.value,
            payment_amount: requiredAmount(amount.input, "Der Betrag"),
          };
          const money = account.value === "1000" ? "1000 Kasse" : "1200 Bank";
          const outgoing = invoice.invoice_type === "outgoing";
          const confirmed = await confirmBooking({
            title: "Zahlung buchen?",
            confirmLabel: "Zahlung jetzt buchen",
            facts: [
              ["Rechnung", `${invoice.invoice_number} (${INVOICE_TYPES[invoice.invoice_type]})`],
              [outgoing ? "Kunde" : "Lieferant", invoice.partner_name],
              ["Zahlungsdatum", formatDate(payment.payment_date)],
              ["Betrag", formatMoney(amountToCents(amount.input.value))],
              ["Buchung", outgoing ? `${money} an 1400 Forderungen` : `1600 Verbindlichkeiten an ${money}`],
            ],
          });
          if (!confirmed) return;
          result = await api.post(`/api/invoices/${encodeURIComponent(invoice.id)}/pay`, payment);
          close();
        }, { booking: true });
        amount.input.setAttribute("autofocus", "");
        return form;
      },
    });
  });
}

const TAX_TREATMENT_LABELS = {
  standard: "Regelbesteuerung", small_business: "Kleinunternehmer (§ 19 UStG)",
  reverse_charge: "Steuerschuldnerschaft des Leistungsempfängers", intra_eu_supply: "Innergemeinschaftliche Lieferung",
  eu_service: "Sonstige Leistung in der EU (Reverse Charge)", export: "Ausfuhrlieferung", exempt: "Steuerfrei (§ 4 UStG)",
};

function quantityText(quantity) { return String(quantity).replace(".", ","); }

// The correction dialog: a Rechnungskorrektur of the whole remaining amount or of chosen
// quantities of the positions; resolves with the posted credit note or null.
export function openCorrectionDialog(invoice) {
  return new Promise((resolve) => {
    let result = null;
    openDialog({
      title: `Rechnung ${invoice.invoice_number} korrigieren`,
      wide: true,
      onClose: () => resolve(result),
      content: (close) => {
        const date = dateField("Datum der Rechnungskorrektur", { required: true, value: todayIso() });
        const number = invoice.invoice_type === "incoming"
          ? textField("Nummer der Gutschrift / Korrektur des Lieferanten", { required: true, maxlength: 100 }) : null;
        const scope = radioGroup("Umfang", [{ value: "full", label: "Vollständig (der ganze noch nicht korrigierte Betrag)" },
          { value: "partial", label: "Teilweise (Mengen je Position)" }], { value: "full" });
        const quantities = invoice.items.map((item) => textField(
          `Menge zu Position ${item.position_number} (${item.description}), berechnet: ${quantityText(item.quantity)} ${item.unit_label}`,
          { inputmode: "decimal", value: "0" }));
        const partialArea = h("div", { hidden: true }, quantities.map((field) => field.node));
        for (const input of scope.inputs) input.addEventListener("change", () => { partialArea.hidden = scope.value !== "partial"; });
        const alert = alertRegion();
        const form = h("form", { class: "form", novalidate: true }, alert.node,
          h("p", {}, `Offen: ${formatMoney(invoice.remaining_cents)} von ${formatMoney(invoice.gross_cents)}. `
            + "Die Rechnungskorrektur bucht die Positionen gegen und mindert den offenen Betrag."),
          h("div", { class: "grid-2" }, date.node, number ? number.node : null), scope.node, partialArea,
          h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Rechnungskorrektur buchen"),
            h("button", { type: "button", class: "secondary", onclick: () => close() }, "Abbrechen")));
        onSubmit(form, alert, async () => {
          if (!date.input.value) fail("Bitte das Datum der Rechnungskorrektur angeben.");
          if (number && !number.input.value.trim()) fail("Bitte die Nummer der Korrektur angeben.");
          const body = { invoice_type: invoice.invoice_type, invoice_date: date.input.value, document_kind: "credit_note",
            corrects_invoice_id: invoice.id, invoice_number: number ? number.input.value : "" };
          if (scope.value === "partial") {
            body.items = [];
            invoice.items.forEach((item, index) => {
              const quantity = quantities[index].input.value.trim().replace(",", ".");
              if (!quantity || Number(quantity) === 0) return;
              body.items.push({ description: item.description, quantity, unit: item.unit, unit_price: item.unit_price,
                tax_rate: item.tax_rate, counter_account_code: item.counter_account_code,
                corrects_position_number: item.position_number });
            });
            if (body.items.length === 0) fail("Bitte bei mindestens einer Position eine Menge angeben.");
          }
          // The server's preview checks what remains and shows the reversal before it is booked.
          const proposal = await api.post("/api/invoices/preview", body);
          const confirmed = await confirmBooking({
            title: "Rechnungskorrektur buchen?",
            confirmLabel: "Jetzt buchen",
            facts: [["Zur Rechnung", invoice.invoice_number], ["Nummer", proposal.invoice_number],
              ["Datum", formatDate(proposal.invoice_date)], ["Netto", formatMoney(proposal.net_cents)],
              ["Umsatzsteuer", formatMoney(proposal.tax_cents)], ["Brutto", formatMoney(proposal.gross_cents)]],
            lines: proposal.lines.map((line) => ({ account_code: line.account_code, account_name: line.account_name,
              debit: line.debit_cents ? formatMoney(line.debit_cents) : "", credit: line.credit_cents ? formatMoney(line.credit_cents) : "" })),
          });
          if (!confirmed) return;
          result = await api.post("/api/invoices", body);
          close();
        });
        return form;
      },
    });
  });
}

// The invoice with its positions, tax breakdown and dates; offers the correction.
function openInvoiceDetails(invoice, onCorrected) {
  openDialog({
    title: `${invoice.document_kind === "credit_note" ? "Rechnungskorrektur" : INVOICE_TYPES[invoice.invoice_type]} ${invoice.invoice_number}`,
    wide: true,
    content: (close) => {
      const rows = invoice.items.map((item) => h("tr", {},
        h("td", {}, String(item.position_number)), h("td", {}, item.description),
        h("td", { class: "num" }, quantityText(item.quantity)), h("td", {}, item.unit_label),
        h("td", { class: "num" }, `${quantityText(item.unit_price)} €`), h("td", { class: "num" }, formatPercent(item.tax_rate)),
        h("td", { class: "num" }, formatMoney(item.net_cents))));
      const facts = [
        ["Partner", invoice.partner_name], ["Rechnungsdatum", formatDate(invoice.invoice_date)],
        invoice.service_period_start ? ["Leistungszeitraum", `${formatDate(invoice.service_period_start)} – ${formatDate(invoice.service_period_end)}`]
          : ["Leistungsdatum", formatDate(invoice.delivery_date ?? invoice.invoice_date)],
        invoice.due_date ? ["Fällig am", formatDate(invoice.due_date)] : null,
        ["Steuerfall", TAX_TREATMENT_LABELS[invoice.tax_treatment] ?? invoice.tax_treatment],
        ...invoice.tax_breakdown.map((group) => [`Umsatzsteuer ${formatPercent(group.tax_rate)} auf ${formatMoney(group.net_cents)}`, formatMoney(group.tax_cents)]),
        ["Brutto", formatMoney(invoice.gross_cents)],
        invoice.credited_cents ? ["Korrigiert", formatMoney(invoice.credited_cents)] : null,
        ["Offen", formatMoney(invoice.remaining_cents)],
      ].filter(Boolean);
      const correctable = invoice.document_kind !== "credit_note" && invoice.items.length > 0;
      return h("div", {},
        h("dl", { class: "totals" }, facts.map(([label, value]) => h("div", {}, h("dt", {}, label), h("dd", {}, value)))),
        h("table", { class: "data compact" }, h("caption", {}, "Positionen"),
          h("thead", {}, h("tr", {}, ["Pos.", "Beschreibung", "Menge", "Einheit", "Einzelpreis", "USt.", "Netto"].map((label) => h("th", { scope: "col" }, label)))),
          h("tbody", {}, rows)),
        h("div", { class: "actions" },
          correctable ? h("button", { type: "button", class: "primary", onclick: async () => {
            const credit = await openCorrectionDialog(invoice);
            if (!credit) return;
            close();
            onCorrected(credit);
          } }, "Rechnung korrigieren") : null,
          h("button", { type: "button", class: "secondary", onclick: () => close() }, "Schließen")));
    },
  });
}

function invoicePdf(invoice) {
  showPdf({ title: `Rechnung ${invoice.invoice_number}`, path: `/api/invoices/${encodeURIComponent(invoice.id)}/pdf` });
}

export async function list(root, { query }) {
  const filters = {
    art: query.get("art") ?? "",
    status: query.get("status") ?? "",
    suche: query.get("suche") ?? "",
  };
  const announce = h("p", { class: "muted", role: "status" });
  const body = h("div", {}, loading());
  root.append(pageHeader("Rechnungen", {
    actions: [linkButton("Neue Ausgangsrechnung", "#/rechnungen/neu/ausgang", { primary: true }),
      linkButton("Neue Eingangsrechnung", "#/rechnungen/neu/eingang")],
  }), noticeBox(), body);

  let invoices = [];
  const table = dataTable([
    { label: "Datum", value: (i) => formatDate(i.invoice_date), sort: (i) => i.invoice_date, className: "nowrap" },
    { label: "Nummer", value: (i) => h("span", { class: "nowrap" }, i.invoice_number,
      h("span", { class: "muted block" }, INVOICE_TYPES[i.invoice_type] ?? i.invoice_type)), sort: (i) => i.invoice_number },
    { label: "Geschäftspartner", value: (i) => h("span", {}, i.partner_name,
      i.project_name ? h("span", { class: "muted block" }, `${i.project_number} – ${i.project_name}`) : null), sort: (i) => i.partner_name },
    { label: "Brutto", value: (i) => formatMoney(i.gross_cents), sort: (i) => i.gross_cents, numeric: true },
    { label: "Offen", value: (i) => formatMoney(i.remaining_cents), sort: (i) => i.remaining_cents, numeric: true },
    { label: "Status", value: (i) => statusBadge(i.status), sort: (i) => i.status },
    { label: "Aktionen", value: (i) => h("div", { class: "row-actions" },
      h("button", { type: "button", class: "secondary small", "aria-label": `Details der Rechnung ${i.invoice_number}`,
        onclick: () => openInvoiceDetails(i, async (credit) => {
          await load();
          announce.textContent = `Rechnungskorrektur ${credit.invoice_number} über ${formatMoney(credit.gross_cents)} gebucht.`;
        }) }, "Details"),
      i.status !== "paid" && i.document_kind !== "credit_note" ? h("button", { type: "button", class: "secondary small", "aria-label": `Zahlung erfassen für ${i.invoice_number}`,
        onclick: () => pay(i) }, "Zahlung") : null,
      i.generated_pdf_available ? h("button", { type: "button", class: "secondary small", "aria-label": `PDF der Rechnung ${i.invoice_number}`,
        onclick: () => invoicePdf(i) }, "PDF") : null,
      i.invoice_type === "outgoing" ? h("button", { type: "button", class: "secondary small", "aria-label": `E-Rechnung zu ${i.invoice_number}`,
        onclick: () => openEInvoiceDialog(i, { preferred: session.user?.e_invoice_default }) }, "E-Rechnung") : null,
      i.document_id ? h("button", { type: "button", class: "secondary small", "aria-label": `Beleg der Rechnung ${i.invoice_number}`,
        onclick: () => showPdf({ title: i.document_filename, path: `/api/invoice-documents/${encodeURIComponent(i.document_id)}` }) }, "Beleg") : null) },
  ], {
    caption: "Rechnungen",
    empty: "Noch keine Rechnungen erfasst.",
    pageSize: 100,
    // Incoming and outgoing invoices are summed apart: adding them would mix receivables and
    // payables.
    footer: (rows) => [["outgoing", "Ausgangsrechnungen"], ["incoming", "Eingangsrechnungen"]].map(([type, label]) => {
      const ofType = rows.filter((i) => i.invoice_type === type);
      return ofType.length === 0 ? null : [
        { content: `Summe ${label} (${ofType.length.toLocaleString("de-DE")})`, colspan: 3 },
        { content: formatMoney(ofType.reduce((sum, i) => sum + i.gross_cents, 0)), numeric: true },
        { content: formatMoney(ofType.reduce((sum, i) => sum + i.remaining_cents, 0)), numeric: true },
        { content: "", colspan: 2 },
      ];
    }).filter(Boolean),
  });

  function filtered() {
    const text = filters.suche.trim().toLocaleLowerCase("de-DE");
    const type = TYPE_FILTER[filters.art];
    const status = STATUS_FILTER[filters.status];
    return invoices.filter((i) => (!type || i.invoice_type === type)
      && (!status || (status === "unpaid" ? i.status !== "paid" : i.status === status))
      && matchesText(text, i.invoice_number, i.partner_name, i.description, i.project_name, i.project_number, i.partner_number));
  }

  function show() {
    const rows = filtered();
    table.update(rows);
    replaceQuery("/rechnungen", filters);
    announce.textContent = invoices.length ? `${rows.length.toLocaleString("de-DE")} von ${invoices.length.toLocaleString("de-DE")} Rechnungen` : "";
  }

  async function load() {
    invoices = await api.get("/api/invoices");
    show();
  }

  async function pay(invoice) {
    const payment = await openPaymentDialog(invoice);
    if (!payment) return;
    await load();
    announce.textContent = `Zahlung ${payment.reference} über ${formatMoney(payment.payment_cents)} gebucht; ${payment.remaining_cents ? `offen: ${formatMoney(payment.remaining_cents)}` : "die Rechnung ist bezahlt"}.`;
  }

  const typeSelect = selectField("Art", [{ value: "", label: "Alle" }, { value: "ausgang", label: "Ausgangsrechnungen" },
    { value: "eingang", label: "Eingangsrechnungen" }], { value: filters.art });
  // "Unbezahlt" gathers open and partly paid invoices; "ohne Zahlung" are those not paid at all.
  const statusSelect = selectField("Status", [{ value: "", label: "Alle" },
    { value: "unbezahlt", label: "Unbezahlt (offen oder teilweise bezahlt)" },
    { value: "offen", label: "Offen, ohne Zahlung" },
    { value: "teilweise", label: "Teilweise bezahlt" },
    { value: "bezahlt", label: "Bezahlt" }],
  { value: filters.status });
  typeSelect.input.addEventListener("change", () => { filters.art = typeSelect.input.value; show(); });
  statusSelect.input.addEventListener("change", () => { filters.status = statusSelect.input.value; show(); });
  const search = filterBox("Suchen (Nummer, Partner, Text)", (text) => { filters.suche = text; show(); }, filters.suche);

  await load();
  body.replaceChildren(h("div", { class: "toolbar" }, search, typeSelect.node, statusSelect.node, announce), table.node);
}
