// Belege: upload of supplier PDFs and XML e-invoices with the text-analysis status and the
// suggested values (from the e-invoice where the document carries one), the step to an incoming
// invoice prefilled from them, the e-invoice data, viewing and deleting. The server lists no
// unattached documents, so this browser keeps the upload answers of documents not yet booked;
// booked documents come from the invoice list.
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

const STORE_KEY = "kontavia.belege";

export const EXTRACTION_STATUS = {
  extracted: "Text erkannt",
  needs_ocr: "Kein Text gefunden (Scan) – bitte Werte selbst eintragen",
  encrypted: "Verschlüsselt – Text nicht lesbar",
  invalid_or_unreadable: "PDF nicht lesbar",
  dependency_missing: "Textauswertung nicht verfügbar",
};

function readStore() {
  try {
    const entries = JSON.parse(localStorage.getItem(STORE_KEY) ?? "[]");
    return Array.isArray(entries) ? entries : [];
  } catch {
    return [];
  }
}

function writeStore(entries) {
  localStorage.setItem(STORE_KEY, JSON.stringify(entries));
}

// The stored upload answer of a document (for the prefilled invoice form), or null.
export function storedDocument(id) {
  return readStore().find((entry) => entry.id === id) ?? null;
}

function forget(id) {
  writeStore(readStore().filter((entry) => entry.id !== id));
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
      ? h("span", { class: "badge badge-doc-extracted" }, "E-Rechnung")
      : h("span", {}, h("span", { class: `badge badge-doc-${d.extraction_status}` }, EXTRACTION_STATUS[d.extraction_status] ?? d.extraction_status),
        d.e_invoice_problem ? h("span", { class: "field-hint e-invoice-problem", role: "note" }, d.e_invoice_problem) : null)) },
    { label: "Vorschläge", value: (d) => suggestionText(d.suggestions ?? {}) },
    { label: "Aktionen", value: (d) => h("div", { class: "row-actions" },
      linkButton("Als Eingangsrechnung buchen", `#/rechnungen/neu/eingang?beleg=${encodeURIComponent(d.id)}`, { primary: true }),
      h("button", { type: "button", class: "secondary small", onclick: () => showPdf({ title: d.filename, path: `/api/invoice-documents/${encodeURIComponent(d.id)}` }) }, "Ansehen"),
      d.e_invoice ? h("button", { type: "button", class: "secondary small", "aria-label": `E-Rechnung ${d.filename} ansehen`,
        onclick: () => showEInvoice(d.id, `E-Rechnung – ${d.filename}`) }, "E-Rechnung") : null,
      h("button", { type: "button", class: "danger small", "aria-label": `${d.filename} löschen`, onclick: () => remove(d) }, "Löschen")) },
  ], { caption: "Noch nicht gebuchte Belege", empty: "Keine offenen Belege. Laden Sie eine PDF-Rechnung hoch, um sie zu buchen." });

  const bookedTable = dataTable([
    { label: "Rechnungsdatum", value: (i) => formatDate(i.invoice_date), sort: (i) => i.invoice_date },
    { label: "Rechnung", value: (i) => i.invoice_number, sort: (i) => i.invoice_number },
    { label: "Geschäftspartner", value: (i) => i.partner_name, sort: (i) => i.partner_name },
    { label: "Brutto", value: (i) => formatMoney(i.gross_cents), sort: (i) => i.gross_cents, numeric: true },
    { label: "Datei", value: (i) => i.document_filename },
    { label: "Aktionen", value: (i) => h("button", { type: "button", class: "secondary small",
      onclick: () => showPdf({ title: i.document_filename, path: `/api/invoice-documents/${encodeURIComponent(i.document_id)}` }) }, "Ansehen") },
  ], { caption: "Gebuchte Belege", empty: "Noch keine Belege gebucht.", initialSort: { index: 0, direction: "descending" } });

  const body = h("div", {}, loading());
  root.append(pageHeader("Belege", { subtitle: "Eingangsrechnungen als PDF hochladen und buchen." }), noticeBox(),
    section("Beleg hochladen", form), body);

  async function refresh() {
    const invoices = await api.get("/api/invoices");
    const booked = invoices.filter((invoice) => invoice.document_id);
    const bookedIds = new Set(booked.map((invoice) => invoice.document_id));
    const open = readStore().filter((entry) => !bookedIds.has(entry.id));
    writeStore(open);
    openTable.update(open.slice().reverse());
    bookedTable.update(booked);
  }

  async function remove(entry) {
    const confirmed = await confirmDialog({ title: "Beleg löschen", danger: true, confirmLabel: "Löschen",
      message: `Den Beleg „${entry.filename}“ endgültig löschen?` });
    if (!confirmed) return;
    try {
      await api.del(`/api/invoice-documents/${encodeURIComponent(entry.id)}`);
      forget(entry.id);
    } catch (error) {
      if (error.status === 404) forget(entry.id);
      else { alert.show(error.message); return; }
    }
    await refresh();
  }

  // Stores a file; an e-invoice's booking suggestion replaces the values read from the text.
  async function upload(file, content) {
    let documentAnswer;
    let eInvoice;
    let eInvoiceProblem = null;
    if (isXml(file)) {
      const answer = await api.post("/api/e-invoices", { filename: file.name, content_base64: content });
      documentAnswer = answer.document;
      eInvoice = answer.e_invoice;
    } else {
      documentAnswer = await api.post("/api/invoice-documents", { filename: file.name, content_base64: content });
      const { record, problem } = await examineEInvoice(documentAnswer.id);
      eInvoice = record;
      eInvoiceProblem = problem ?? null;
    }
    const { id, filename, size_bytes, extraction_status, extracted_character_count, suggestions, created_at } = documentAnswer;
    return { id, filename, size_bytes, extraction_status, extracted_character_count, created_at,
      e_invoice: Boolean(eInvoice), e_invoice_problem: eInvoiceProblem, suggestions: eInvoice?.booking_suggestion ?? suggestions };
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
          writeStore([...readStore(), await upload(file, content)]);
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
  body.replaceChildren(section("Offene Belege", openTable.node), section("Gebuchte Belege", bookedTable.node));
}
