// Darlehen: loan contracts kept as PDFs with title, lender, contract number, date and amount;
// upload, the list (newest contract first, undated last), viewing and deleting.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate, formatBytes, formatTimestamp, amountToCents, centsToDecimal } from "../lib/format.js";
import { dataTable } from "../lib/tables.js";
import { textField, dateField, moneyField, fileField, alertRegion, onSubmit, fail } from "../lib/forms.js";
import { confirmDialog } from "../lib/dialogs.js";
import { showPdf } from "../lib/pdf.js";
import { readAsBase64, pdfProblem } from "../lib/upload.js";
import { pageHeader, loading, section } from "./common.js";

function filePath(loan) {
  return `/api/loan-documents/${encodeURIComponent(loan.id)}/file`;
}

export async function list(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Darlehen", { subtitle: "Darlehensverträge als PDF mit ihren Eckdaten. Die Beträge fließen in die Kennzahlen ein." }), body);

  const fields = {
    title: textField("Bezeichnung", { required: true, maxlength: 200, placeholder: "z. B. Investitionsdarlehen Maschinen" }),
    lender: textField("Darlehensgeber", { maxlength: 200 }),
    contract_number: textField("Vertragsnummer", { maxlength: 100 }),
    contract_date: dateField("Vertragsdatum"),
    original_amount: moneyField("Darlehensbetrag"),
  };
  const file = fileField("Vertrag (PDF)", { accept: "application/pdf,.pdf", hint: "PDF-Datei bis 10 MB." });
  const alert = alertRegion();
  const saved = h("p", { class: "notice", role: "status", hidden: true });
  const progress = h("p", { class: "muted", role: "status" });
  const form = h("form", { class: "form", novalidate: true }, alert.node, saved,
    h("div", { class: "grid-2" }, fields.title.node, fields.lender.node),
    h("div", { class: "grid-3" }, fields.contract_number.node, fields.contract_date.node, fields.original_amount.node),
    file.node, progress,
    h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Vertrag hochladen")));

  const table = dataTable([
    { label: "Vertragsdatum", value: (l) => (l.contract_date ? formatDate(l.contract_date) : "–"), className: "nowrap" },
    { label: "Vertrag", value: (l) => h("span", {}, h("strong", {}, l.title),
      l.lender || l.contract_number ? h("span", { class: "muted block" },
        [l.lender, l.contract_number ? `Vertrag Nr. ${l.contract_number}` : ""].filter(Boolean).join(" · ")) : null) },
    { label: "Betrag", value: (l) => (l.original_amount_cents === null ? "–" : formatMoney(l.original_amount_cents)), numeric: true },
    { label: "Datei", value: (l) => h("span", {}, l.filename,
      h("span", { class: "muted block" }, `${formatBytes(l.size_bytes)} · hochgeladen ${formatTimestamp(l.created_at)}${l.created_by_name ? ` von ${l.created_by_name}` : ""}`)) },
    { label: "Aktionen", value: (l) => h("div", { class: "row-actions stacked" },
      h("button", { type: "button", class: "secondary small", "aria-label": `${l.title} ansehen`,
        onclick: () => showPdf({ title: l.title, path: filePath(l), fallbackName: l.filename }) }, "Ansehen"),
      h("button", { type: "button", class: "danger small", "aria-label": `${l.title} löschen`, onclick: () => remove(l) }, "Löschen")) },
  ], {
    caption: "Darlehensverträge",
    empty: "Noch keine Darlehensverträge hinterlegt.",
    footer: (rows) => [{ content: `Summe (${rows.length} ${rows.length === 1 ? "Vertrag" : "Verträge"})`, colspan: 2 },
      { content: formatMoney(rows.reduce((sum, l) => sum + (l.original_amount_cents ?? 0), 0)), numeric: true }, { content: "", colspan: 2 }],
  });

  async function refresh() {
    table.update(await api.get("/api/loan-documents"));
  }

  async function remove(loan) {
    const confirmed = await confirmDialog({ title: "Darlehensvertrag löschen", danger: true, confirmLabel: "Endgültig löschen",
      message: `Den Darlehensvertrag „${loan.title}“ (${loan.filename}) endgültig löschen? Die PDF-Datei wird dabei entfernt.` });
    if (!confirmed) return;
    saved.hidden = true;
    alert.clear();
    try {
      await api.del(`/api/loan-documents/${encodeURIComponent(loan.id)}`);
      saved.textContent = `Der Darlehensvertrag „${loan.title}“ wurde gelöscht.`;
      saved.hidden = false;
    } catch (error) {
      if (error.status !== 404) alert.show(error.message);
    }
    await refresh();
  }

  onSubmit(form, alert, async () => {
    saved.hidden = true;
    if (!fields.title.input.value.trim()) fail("Bitte eine Bezeichnung für den Vertrag angeben.");
    const chosen = file.input.files[0];
    const problem = pdfProblem(chosen, "Darlehensvertrag");
    if (problem) fail(problem);
    const payload = {};
    for (const [key, field] of Object.entries(fields)) payload[key] = field.input.value;
    if (payload.original_amount.trim()) {
      const cents = amountToCents(payload.original_amount);
      if (cents === null) fail("Darlehensbetrag: Bitte einen gültigen Betrag eingeben, z. B. 25.000,00.");
      payload.original_amount = centsToDecimal(cents);
    }
    payload.filename = chosen.name;
    try {
      payload.content_base64 = await readAsBase64(chosen, (fraction) => {
        progress.textContent = `${chosen.name} wird gelesen … ${Math.round(fraction * 100)} %`;
      });
      progress.textContent = `${chosen.name} wird hochgeladen …`;
      const loan = await api.post("/api/loan-documents", payload);
      for (const field of Object.values(fields)) field.input.value = "";
      file.input.value = "";
      saved.textContent = `Der Darlehensvertrag „${loan.title}“ wurde gespeichert.`;
      saved.hidden = false;
    } finally {
      progress.textContent = "";
    }
    await refresh();
  });

  await refresh();
  body.replaceChildren(section("Darlehensvertrag hochladen", form), section("Darlehensverträge", table.node));
}
