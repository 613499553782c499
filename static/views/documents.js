// Belege: upload of supplier PDFs and XML e-invoices with the text-analysis status and the
// suggested values (from the e-invoice where the document carries one), the step to an incoming
// invoice prefilled from them, the e-invoice data, viewing and deleting. Both lists come from the
// server (`/api/invoice-documents?status=…`, newest first, page by page), so a receipt uploaded
// in one browser is there in every other.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate, formatBytes, formatTimestamp, formatPercent, amountToCents } from "../lib/format.js";
import { dataTable } from "../lib/tables.js";
import { alertRegion } from "../lib/forms.js";
import { confirmDialog } from "../lib/dialogs.js";
import { showPdf } from "../lib/pdf.js";
import { readAsBase64, pdfProblem, xmlProblem } from "../lib/upload.js";
import { pageHeader, loading, section, linkButton, noticeBox } from "./common.js";
import { examineEInvoice, showEInvoice } from "./e-invoice.js";

const PAGE_SIZE = 50;

// Why an embedded e-invoice of a document uploaded in this visit could not be read, by document
// id; the list route names only whether a document carries a readable e-invoice.
const eInvoiceProblems = new Map();

const E_INVOICE_SYNTAX = { cii: "XRechnung/ZUGFeRD (CII)", zugferd1: "ZUGFeRD 1.0", ubl: "XRechnung (UBL)" };

export const EXTRACTION_STATUS = {
  extracted: "Text erkannt",
  needs_ocr: "Kein Text gefunden (Scan) – bitte Werte selbst eintragen",
  encrypted: "Verschlüsselt – Text nicht lesbar",
  invalid_or_unreadable: "PDF nicht lesbar",
  dependency_missing: "Textauswertung nicht verfügbar",
};

// The stored document with its suggestions (for the invoice form that starts from it), or null
// when it no longer exists.
export async function loadDocument(id) {
  try {
    return await api.get(`/api/invoice-documents/${encodeURIComponent(id)}/details`);
  } catch (error) {
    if (error.status === 404) return null;
    throw error;
  }
}

// A list of documents of one status, read from the server page by page.
function documentPages(status) {
  let loaded = [];
  let hasMore = false;
  return {
    get rows() { return loaded; },
    get hasMore() { return hasMore; },
    async reload() {
      const answer = await api.get("/api/invoice-documents", { status, limit: PAGE_SIZE, offset: 0 });
      loaded = answer.documents;
      hasMore = answer.has_more;
    },
    async more() {
      const answer = await api.get("/api/invoice-documents", { status, limit: PAGE_SIZE, offset: loaded.length });
      loaded = [...loaded, ...answer.documents];
      hasMore = answer.has_more;
    },
  };
}

function suggestionText(suggestions) {
  const parts = [];
  if (suggestions.invoice_number) parts.push(`Nr. ${suggestions.invoice_number}`);
  if (suggestions.invoice_date) parts.push(formatDate(suggestions.invoice_date));
  if (suggestions.partner_name) parts.push(suggestions.partner_name);
  if (suggestions.net_amount) parts.push(`netto ${formatMoney(amountToCents(suggestions.net_amount))}`);
  if (suggestions.gross_amount) parts.push(`brutto ${formatMoney(amountToCents(suggestions.gross_amount))}`);
  if (suggestions.tax_rate !== undefined && suggestions.tax_rate !== null) parts.push(`USt ${formatPercent(suggestions.tax_rate)}`);
  return parts.length ? parts.join(" · ") : "Keine Werte erkannt";
}

function isXml(file) {
  return /\.xml$/i.test(file.name);
}

export async function list(root) {
  const alert = alertRegion();
  const fileInput = h("input", { type: "file", id: "beleg-datei", accept: "application/pdf,.pdf,application/xml,text/xml,.xml", multiple: true });
  const uploadButton = h("button", { type: "submit", class: "primary" }, "Hochladen");
  const progress = h("progress", { max: 1, value: 0, id: "beleg-fortschritt" });
  const progressText = h("span", { role: "status" });
  const progressBox = h("div", { class: "upload-progress", hidden: true },
    h("label", { for: "beleg-fortschritt" }, "Fortschritt"), progress, progressText);
  const form = h("form", { class: "form upload-form", novalidate: true }, alert.node,
    h("div", { class: "field" }, h("label", { for: fileInput.id }, "PDF-Belege oder E-Rechnungen (XML) auswählen"), fileInput,
      h("p", { class: "field-hint" }, "PDF- oder XML-Dateien bis 10 MB. Nummer, Datum, Beträge und Partner werden aus dem Text vorgeschlagen, "
        + "bei E-Rechnungen (XRechnung, ZUGFeRD) genau aus den Rechnungsdaten.")),
    h("div", { class: "actions" }, uploadButton), progressBox);

  const openTable = dataTable([
    { label: "Hochgeladen", value: (d) => formatTimestamp(d.created_at), sort: (d) => d.created_at },
    { label: "Datei", value: (d) => h("span", {}, h("strong", {}, d.filename), h("span", { class: "muted" }, ` (${formatBytes(d.size_bytes)})`)), sort: (d) => d.filename },
    { label: "Status", value: (d) => (d.e_invoice
      ? h("span", {}, h("span", { class: "badge badge-doc-extracted" }, "E-Rechnung"),
        h("span", { class: "muted block" }, E_INVOICE_SYNTAX[d.e_invoice_syntax] ?? d.e_invoice_syntax))
      : h("span", {}, h("span", { class: `badge badge-doc-${d.extraction_status}` }, EXTRACTION_STATUS[d.extraction_status] ?? d.extraction_status),
        eInvoiceProblems.has(d.id) ? h("span", { class: "field-hint e-invoice-problem", role: "note" }, eInvoiceProblems.get(d.id)) : null)) },
    { label: "Vorschläge", value: (d) => suggestionText(d.suggestions ?? {}) },
    { label: "Aktionen", value: (d) => h("div", { class: "row-actions" },
      linkButton("Als Eingangsrechnung buchen", `#/rechnungen/neu/eingang?beleg=${encodeURIComponent(d.id)}`, { primary: true }),
      h("button", { type: "button", class: "secondary small", onclick: () => showPdf({ title: d.filename, path: `/api/invoice-documents/${encodeURIComponent(d.id)}` }) }, "Ansehen"),
      d.e_invoice ? h("button", { type: "button", class: "secondary small", "aria-label": `E-Rechnung ${d.filename} ansehen`,
        onclick: () => showEInvoice(d.id, `E-Rechnung – ${d.filename}`) }, "E-Rechnung") : null,
      h("button", { type: "button", class: "danger small", "aria-label": `${d.filename} löschen`, onclick: () => remove(d) }, "Löschen")) },
  ], { caption: "Noch nicht gebuchte Belege", empty: "Keine offenen Belege. Laden Sie eine PDF-Rechnung hoch, um sie zu buchen." });

  const bookedTable = dataTable([
    // A receipt of a free booking has no invoice: its booking number stands in the invoice's place.
    { label: "Rechnungsdatum", value: (d) => (d.invoice ? formatDate(d.invoice.invoice_date) : "–"), sort: (d) => d.invoice?.invoice_date ?? "" },
    { label: "Gebucht als", value: (d) => (d.invoice ? `Rechnung ${d.invoice.invoice_number}` : `Buchung ${d.booking_number}`),
      sort: (d) => d.invoice?.invoice_number ?? String(d.booking_number) },
    { label: "Geschäftspartner", value: (d) => d.invoice?.partner_name ?? "–", sort: (d) => d.invoice?.partner_name ?? "" },
    { label: "Brutto", value: (d) => (d.invoice ? formatMoney(d.invoice.gross_cents) : "–"), sort: (d) => d.invoice?.gross_cents ?? 0, numeric: true },
    { label: "Datei", value: (d) => d.filename },
    { label: "Aktionen", value: (d) => h("div", { class: "row-actions" },
      h("button", { type: "button", class: "secondary small", "aria-label": `${d.filename} ansehen`,
        onclick: () => showPdf({ title: d.filename, path: `/api/invoice-documents/${encodeURIComponent(d.id)}` }) }, "Ansehen"),
      d.e_invoice ? h("button", { type: "button", class: "secondary small", "aria-label": `E-Rechnung ${d.filename} ansehen`,
        onclick: () => showEInvoice(d.id, `E-Rechnung – ${d.filename}`) }, "E-Rechnung") : null) },
  ], { caption: "Gebuchte Belege", empty: "Noch keine Belege gebucht." });

  const openPages = documentPages("unbooked");
  const bookedPages = documentPages("booked");
  // Further pages come from the server; the table's own paging shows what is loaded.
  function moreButton(pages, table, label) {
    const button = h("button", { type: "button", class: "secondary", hidden: true }, label);
    button.addEventListener("click", async () => {
      button.disabled = true;
      try {
        await pages.more();
        table.update(pages.rows);
      } catch (error) {
        alert.show(error.message);
      } finally {
        button.disabled = false;
        button.hidden = !pages.hasMore;
      }
    });
    return { node: h("div", { class: "table-more" }, button), sync() { button.hidden = !pages.hasMore; } };
  }
  const openMore = moreButton(openPages, openTable, "Ältere offene Belege laden");
  const bookedMore = moreButton(bookedPages, bookedTable, "Ältere gebuchte Belege laden");

  const body = h("div", {}, loading());
  root.append(pageHeader("Belege", { subtitle: "Eingangsrechnungen als PDF hochladen und buchen." }), noticeBox(),
    section("Beleg hochladen", form), body);

  async function refresh() {
    await Promise.all([openPages.reload(), bookedPages.reload()]);
    openTable.update(openPages.rows);
    bookedTable.update(bookedPages.rows);
    openMore.sync();
    bookedMore.sync();
  }

  async function remove(entry) {
    const confirmed = await confirmDialog({ title: "Beleg löschen", danger: true, confirmLabel: "Löschen",
      message: `Den Beleg „${entry.filename}“ endgültig löschen?` });
    if (!confirmed) return;
    try {
      await api.del(`/api/invoice-documents/${encodeURIComponent(entry.id)}`);
    } catch (error) {
      if (error.status !== 404) { alert.show(error.message); return; }
    }
    await refresh();
  }

  // Stores a file: a PDF as a document, an XML file as an e-invoice with its document.
  async function upload(file, content) {
    if (isXml(file)) {
      await api.post("/api/e-invoices", { filename: file.name, content_base64: content });
      return;
    }
    const documentAnswer = await api.post("/api/invoice-documents", { filename: file.name, content_base64: content });
    const { problem } = await examineEInvoice(documentAnswer.id);
    if (problem) eInvoiceProblems.set(documentAnswer.id, problem);
  }

  let uploading = false;
  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (uploading) return;
    alert.clear();
    const files = [...fileInput.files];
    if (!files.length) { alert.show("Bitte eine PDF-Datei auswählen."); return; }
    const problemOf = (file) => {
      if (isXml(file)) return xmlProblem(file);
      if (!/\.pdf$/i.test(file.name)) return "Als Beleg sind nur PDF-Dateien oder E-Rechnungen (XML) zulässig.";
      return pdfProblem(file);
    };
    const problem = files.map((file) => problemOf(file) && `${file.name}: ${problemOf(file)}`).find(Boolean);
    if (problem) { alert.show(problem); return; }
    uploading = true;
    uploadButton.disabled = true;
    fileInput.disabled = true;
    progressBox.hidden = false;
    const failures = [];
    try {
      for (const [index, file] of files.entries()) {
        const label = files.length > 1 ? `Datei ${index + 1} von ${files.length}: ${file.name}` : file.name;
        progressText.textContent = `${label} wird gelesen …`;
        progress.value = 0;
        try {
          const content = await readAsBase64(file, (fraction) => { progress.value = fraction * 0.5; });
          progressText.textContent = `${label} wird hochgeladen und ausgewertet …`;
          progress.value = 0.5;
          await upload(file, content);
          progress.value = 1;
        } catch (error) {
          if (error.status === 401) return;
          failures.push(`${file.name}: ${error.message}`);
        }
      }
      progressText.textContent = failures.length ? "Nicht alle Dateien wurden hochgeladen." : "Hochladen abgeschlossen.";
      if (failures.length) alert.show(failures.join(" "));
      else fileInput.value = "";
      await refresh();
    } finally {
      uploading = false;
      uploadButton.disabled = false;
      fileInput.disabled = false;
    }
  });

  await refresh();
  body.replaceChildren(section("Offene Belege", openTable.node, openMore.node),
    section("Gebuchte Belege", bookedTable.node, bookedMore.node));
}
