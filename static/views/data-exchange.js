// Daten: invoice import from CSV or PDF lists (file and defaults, the preview with ready,
// duplicate and invalid rows and their errors and warnings, the choice of rows, the commit in
// steps with progress, the result per row) and the invoice export as CSV or PDF by scope.
import { h, replace } from "../lib/dom.js";
import { api, serverConfig } from "../lib/api.js";
import { formatMoney, formatDate, formatPercent, amountToCents, todayIso } from "../lib/format.js";
import { selectField, radioGroup, fileField, alertRegion, onSubmit, fail } from "../lib/forms.js";
import { readAsBase64 } from "../lib/upload.js";
import { downloadFile } from "../lib/download.js";
import { showPdf } from "../lib/pdf.js";
import { confirmBooking } from "../lib/dialogs.js";
import { pageHeader, loading, section } from "./common.js";

const MAX_IMPORT_BYTES = 10 * 1024 * 1024;
const COMMIT_STEP = 20;
const TYPE_SHORT = { incoming: "Eingang", outgoing: "Ausgang" };
const ROW_STATUS = { ready: "bereit", duplicate: "bereits vorhanden", invalid: "fehlerhaft" };
const RESULT_STATUS = { imported: "importiert", skipped: "übersprungen", invalid: "ungültig" };
const SCOPES = [
  { value: "all", label: "Alle Rechnungen" },
  { value: "incoming", label: "Eingangsrechnungen" },
  { value: "outgoing", label: "Ausgangsrechnungen" },
];

function importFileProblem(file) {
  if (!file) return "Bitte eine CSV- oder PDF-Datei auswählen.";
  if (!/\.(csv|pdf)$/i.test(file.name)) return "Unterstützt werden CSV- und PDF-Listen.";
  if (file.size === 0 || file.size > MAX_IMPORT_BYTES) return "Die Importdatei ist leer oder größer als 10 MB.";
  return null;
}

function accountChoices(accounts, usage) {
  return [{ value: "", label: "keines – aus der Datei" },
    ...accounts.filter((a) => a.selectable && (a.usage === usage || a.usage === "BOTH"))
      .map((a) => ({ value: a.code, label: `${a.code} – ${a.name}` }))];
}

// Moves the focus to the heading of a section that has just appeared.
function focusHeading(area) {
  const heading = area.querySelector("h2");
  if (!heading) return;
  heading.tabIndex = -1;
  heading.focus();
}

function rowAmount(row) {
  if (row.status === "ready") return h("span", {}, formatMoney(row.gross_cents), h("span", { class: "muted block" }, "brutto"));
  const net = amountToCents(row.payload?.net_amount ?? "");
  return net === null ? "–" : h("span", {}, formatMoney(net), h("span", { class: "muted block" }, "netto"));
}

function messages(row) {
  const items = [...(row.errors ?? []).map((text) => h("li", { class: "row-error" }, text)),
    ...(row.warnings ?? []).map((text) => h("li", { class: "row-warning" }, text))];
  return items.length ? h("ul", { class: "row-messages" }, items) : "";
}

// The import: file and defaults, preview, choice, commit, result.
function importSection(config, accounts) {
  const alert = alertRegion();
  const file = fileField("Importdatei (CSV oder PDF)", { accept: ".csv,.pdf,text/csv,application/pdf",
    hint: "Kopfzeile mit Rechnungsnummer, Rechnungsdatum, Partner und Netto- oder Bruttobetrag; bis 10 MB und 1.000 Zeilen." });
  const type = selectField("Rechnungsart, wenn nicht erkannt", [
    { value: "auto", label: "Nicht vorgeben" }, { value: "incoming", label: "Eingangsrechnung" }, { value: "outgoing", label: "Ausgangsrechnung" }]);
  const tax = selectField("Steuersatz, wenn nicht erkannt", config.tax_rates.map((rate) => ({ value: rate, label: formatPercent(rate) })), { value: 19 });
  const outgoingAccount = selectField("Gegenkonto für Ausgangsrechnungen", accountChoices(accounts, "OUTGOING"),
    { hint: "Ohne Konto in der Datei: das Erlöskonto des Steuersatzes (8100, 8300 oder 8400)." });
  const incomingAccount = selectField("Gegenkonto für Eingangsrechnungen", accountChoices(accounts, "INCOMING"),
    { hint: "Ohne Konto in der Datei: 5000 Material- und Warenaufwand." });
  const previewButton = h("button", { type: "submit", class: "primary" }, "Datei prüfen");
  const reading = h("p", { class: "muted", role: "status" });
  const form = h("form", { class: "form", novalidate: true }, alert.node, file.node,
    h("fieldset", { class: "group" }, h("legend", {}, "Vorgaben für Zeilen ohne Angabe"),
      h("div", { class: "grid-2" }, type.node, tax.node),
      h("div", { class: "grid-2" }, outgoingAccount.node, incomingAccount.node)),
    h("div", { class: "actions" }, previewButton), reading);
  const previewArea = h("div", {});

  onSubmit(form, alert, async () => {
    const chosen = file.input.files[0];
    const problem = importFileProblem(chosen);
    if (problem) fail(problem);
    replace(previewArea);
    reading.textContent = `${chosen.name} wird gelesen und geprüft …`;
    try {
      const content = await readAsBase64(chosen);
      const preview = await api.post("/api/data-import/preview", { filename: chosen.name, content_base64: content, defaults: {
        invoice_type: type.input.value, tax_rate: tax.input.value,
        outgoing_account_code: outgoingAccount.input.value, incoming_account_code: incomingAccount.input.value } });
      replace(previewArea, previewView(preview));
      focusHeading(previewArea);
    } finally {
      reading.textContent = "";
    }
  });
  return h("div", {}, section("Rechnungen importieren", form), previewArea);
}

// Which column of the file became which field.
function columnMapping(columns) {
  if (!columns.length) return null;
  return h("div", { class: "column-mapping" }, h("h3", {}, "Spaltenzuordnung"),
    h("dl", { class: "closing-facts" }, columns.map((use) => h("div", {},
      h("dt", {}, `Spalte „${use.column}“`), h("dd", {}, use.label)))));
}

function previewView(preview) {
  const { summary } = preview;
  const selectable = preview.rows.filter((row) => row.status === "ready");
  const boxes = new Map();
  const selection = h("p", { class: "muted", role: "status" });
  const commitButton = h("button", { type: "button", class: "primary" });
  const progress = h("progress", { max: 1, value: 0, id: "import-fortschritt" });
  const progressText = h("span", { role: "status" });
  const progressBox = h("div", { class: "upload-progress", hidden: true },
    h("label", { for: "import-fortschritt" }, "Fortschritt"), progress, progressText);
  const alert = alertRegion();
  const resultArea = h("div", {});

  function updateSelection() {
    const count = [...boxes.values()].filter((box) => box.checked).length;
    selection.textContent = `${count} von ${summary.total_count} Zeilen ausgewählt`;
    commitButton.textContent = count === 1 ? "1 Zeile importieren" : `${count} Zeilen importieren`;
    commitButton.disabled = count === 0;
  }
  function selectAll(checked) {
    for (const box of boxes.values()) if (!box.disabled) box.checked = checked;
    updateSelection();
  }

  const rows = preview.rows.map((row) => {
    const box = h("input", { type: "checkbox", checked: row.status === "ready", disabled: row.status !== "ready",
      "aria-label": `Zeile ${row.row_number} importieren`, onchange: updateSelection });
    boxes.set(row, box);
    const p = row.payload ?? {};
    return h("tr", { class: `import-${row.status}` },
      h("td", {}, box),
      h("td", { class: "num" }, String(row.row_number)),
      h("td", {}, h("span", { class: `badge badge-import-${row.status}` }, ROW_STATUS[row.status] ?? row.status)),
      h("td", {}, TYPE_SHORT[p.invoice_type] ?? "–"),
      h("td", {}, p.invoice_number || "–"),
      h("td", { class: "nowrap" }, p.invoice_date ? formatDate(p.invoice_date) : "–"),
      h("td", {}, p.partner_name || "–", messages(row)),
      h("td", {}, row.counter_account_code ?? p.counter_account_code ?? ""),
      h("td", { class: "num" }, row.status === "ready" ? formatPercent(row.tax_rate) : ""),
      h("td", { class: "num" }, rowAmount(row)));
  });

  async function commit() {
    const chosen = preview.rows.filter((row) => boxes.get(row).checked);
    if (!chosen.length) return;
    const confirmed = await confirmBooking({
      title: chosen.length === 1 ? "1 Rechnung buchen?" : `${chosen.length} Rechnungen buchen?`,
      confirmLabel: chosen.length === 1 ? "1 Rechnung jetzt buchen" : `${chosen.length} Rechnungen jetzt buchen`,
      facts: [
        ["Datei", preview.filename],
        ["Ausgangsrechnungen", String(chosen.filter((row) => row.payload.invoice_type === "outgoing").length)],
        ["Eingangsrechnungen", String(chosen.filter((row) => row.payload.invoice_type === "incoming").length)],
        ["Summe netto", formatMoney(chosen.reduce((sum, row) => sum + row.net_cents, 0))],
        ["Summe brutto", formatMoney(chosen.reduce((sum, row) => sum + row.gross_cents, 0))],
        ["Gegenkonten", [...new Set(chosen.map((row) => row.counter_account_code))].join(", ")],
      ],
    });
    if (!confirmed) return;
    alert.clear();
    commitButton.disabled = true;
    for (const box of boxes.values()) box.disabled = true;
    progressBox.hidden = false;
    const results = [];
    try {
      for (let start = 0; start < chosen.length; start += COMMIT_STEP) {
        const part = chosen.slice(start, start + COMMIT_STEP);
        progressText.textContent = `${start} von ${chosen.length} Zeilen importiert …`;
        progress.value = start / chosen.length;
        const answer = await api.post("/api/data-import/commit", { rows: part.map((row) => row.payload) });
        answer.results.forEach((result, index) => results.push({ ...result, row: part[index] }));
      }
      progress.value = 1;
      progressText.textContent = "Import abgeschlossen.";
    } catch (error) {
      if (error.status === 401) return;
      alert.show(`Der Import wurde unterbrochen: ${error.message} Bereits importierte Zeilen bleiben gebucht.`);
    }
    replace(resultArea, resultView(results, chosen.length));
    focusHeading(resultArea);
  }
  commitButton.addEventListener("click", commit);
  updateSelection();

  return h("div", {},
    section("Vorschau",
      h("p", {}, `${preview.filename} · ${preview.source_format} · ${preview.extraction_status}`),
      columnMapping(preview.columns ?? []),
      h("dl", { class: "totals" },
        h("div", {}, h("dt", {}, "Zeilen"), h("dd", {}, String(summary.total_count))),
        h("div", {}, h("dt", {}, "bereit"), h("dd", {}, String(summary.ready_count))),
        h("div", {}, h("dt", {}, "bereits vorhanden"), h("dd", {}, String(summary.duplicate_count))),
        h("div", {}, h("dt", {}, "fehlerhaft"), h("dd", {}, String(summary.invalid_count)))),
      h("div", { class: "toolbar" },
        h("button", { type: "button", class: "secondary small", disabled: !selectable.length, onclick: () => selectAll(true) }, "Alle bereiten Zeilen auswählen"),
        h("button", { type: "button", class: "secondary small", onclick: () => selectAll(false) }, "Auswahl aufheben"),
        selection),
      h("div", { class: "table-scroll", tabindex: "0" }, h("table", { class: "data compact" },
        h("caption", { class: "visually-hidden" }, "Zeilen der Importdatei"),
        h("thead", {}, h("tr", {}, h("th", { scope: "col" }, h("span", { class: "visually-hidden" }, "Auswahl")),
          ["Zeile", "Status", "Art", "Nummer", "Datum", "Partner", "Konto", "USt", "Betrag"]
            .map((label, index) => h("th", { scope: "col", class: [0, 7, 8].includes(index) ? "num" : null }, label)))),
        h("tbody", {}, rows))),
      alert.node,
      h("div", { class: "actions import-commit" }, commitButton, progressBox)),
    resultArea);
}

function resultView(results, total) {
  const imported = results.filter((r) => r.status === "imported").length;
  const rows = results.map((result) => h("tr", {},
    h("td", { class: "num" }, String(result.row.row_number)),
    h("td", {}, result.invoice_number ?? result.row.payload?.invoice_number ?? ""),
    h("td", {}, h("span", { class: `badge badge-result-${result.status}` }, RESULT_STATUS[result.status] ?? result.status)),
    h("td", {}, result.error ?? "")));
  return section("Ergebnis des Imports",
    h("p", { role: "status" }, `${imported} von ${total} Zeilen importiert, ${results.length - imported} übersprungen.`
      + (results.length < total ? ` ${total - results.length} Zeilen wurden nicht mehr gesendet.` : "")),
    h("div", { class: "table-scroll", tabindex: "0" }, h("table", { class: "data compact" },
      h("caption", { class: "visually-hidden" }, "Ergebnis je Zeile"),
      h("thead", {}, h("tr", {}, ["Zeile", "Rechnung", "Ergebnis", "Hinweis"].map((label, index) =>
        h("th", { scope: "col", class: index === 0 ? "num" : null }, label)))),
      h("tbody", {}, rows))),
    h("p", {}, h("a", { href: "#/rechnungen" }, "Zur Rechnungsliste")));
}

// The export: scope, CSV and PDF.
function exportSection() {
  const scope = radioGroup("Umfang", SCOPES, { value: "all" });
  const alert = alertRegion();
  const done = h("p", { class: "muted", role: "status" });
  const path = (kind) => `/api/data-export.${kind}?invoice_type=${scope.value}`;
  const buttons = [];
  async function run(action) {
    alert.clear();
    done.textContent = "Export wird erstellt …";
    buttons.forEach((button) => { button.disabled = true; });
    try {
      done.textContent = await action();
    } catch (error) {
      done.textContent = "";
      if (error.status !== 401) alert.show(error.message);
    } finally {
      buttons.forEach((button) => { button.disabled = false; });
    }
  }
  const today = todayIso();
  const download = (kind) => run(async () => `${await downloadFile(path(kind), `Rechnungsexport-${today}.${kind}`)} wurde heruntergeladen.`);
  buttons.push(
    h("button", { type: "button", class: "primary", onclick: () => download("csv") }, "CSV herunterladen"),
    h("button", { type: "button", class: "secondary", onclick: () => download("pdf") }, "PDF herunterladen"),
    h("button", { type: "button", class: "secondary", onclick: () => {
      const label = SCOPES.find((s) => s.value === scope.value)?.label ?? "";
      showPdf({ title: `Rechnungsexport – ${label}`, path: path("pdf") });
    } }, "PDF ansehen"));
  return section("Rechnungen exportieren",
    h("p", { class: "muted" }, "Die Rechnungsliste mit Zahlungsstatus und offenen Beträgen – als CSV für Tabellenkalkulation und andere Programme oder als PDF-Tabelle mit Summen."),
    alert.node, h("div", { class: "form" }, scope.node, h("div", { class: "actions" }, buttons)), done);
}

export async function page(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Daten", { subtitle: "Rechnungen aus CSV- oder PDF-Listen übernehmen und die Rechnungsliste exportieren." }), body);
  const [config, accounts] = await Promise.all([serverConfig(), api.get("/api/accounts")]);
  body.replaceChildren(importSection(config, accounts), exportSection());
}
