// E-invoices of outgoing invoices and credit notes: the dialog that says who must send them from
// when, shows per format (XRechnung, ZUGFeRD) what the invoice still lacks as a checklist, and
// offers the downloads — XRechnung in CII or UBL, and the ZUGFeRD PDF (PDF/A-3 with the XML).
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { openDialog } from "../lib/dialogs.js";
import { downloadFile } from "../lib/download.js";
import { alertRegion } from "../lib/forms.js";
import { loading } from "./common.js";

export const E_INVOICE_DUTY =
  "Seit dem 1. Januar 2027 müssen Unternehmen mit mehr als 800.000 € Umsatz im Jahr 2026 anderen Unternehmen im Inland E-Rechnungen senden, ab dem 1. Januar 2028 alle Unternehmen außer Kleinunternehmern nach § 19 UStG; eine einfache PDF-Rechnung genügt dann nicht mehr.";

const FORMATS = [
  { key: "xrechnung", title: "XRechnung", downloads: [
    { label: "XRechnung (CII) herunterladen", path: "e-invoice.xml?syntax=cii", fallback: "XRechnung.xml" },
    { label: "XRechnung (UBL) herunterladen", path: "e-invoice.xml?syntax=ubl", fallback: "XRechnung.xml" },
  ] },
  { key: "zugferd", title: "ZUGFeRD / Factur-X (PDF mit XML)", downloads: [
    { label: "ZUGFeRD-PDF herunterladen", path: "e-invoice.pdf", fallback: "Rechnung.pdf" },
  ] },
];

// The checklist of one format: a confirmation, or every missing item.
function checklist(readiness) {
  if (readiness.ready) {
    return h("p", { class: "e-invoice-ready" }, "✓ Alle Pflichtangaben sind vorhanden.");
  }
  return h("div", {},
    h("p", {}, "Es fehlen noch:"),
    h("ul", { class: "e-invoice-missing" }, readiness.missing.map((item) => h("li", {}, `✗ ${item}`))));
}

// preferred: the profile's e_invoice_default ("xrechnung", "zugferd" or "none").
export function openEInvoiceDialog(invoice, { preferred = "none" } = {}) {
  const base = `/api/invoices/${encodeURIComponent(invoice.id)}/`;
  openDialog({
    title: `E-Rechnung – ${invoice.invoice_number}`,
    wide: true,
    content: () => {
      const alert = alertRegion();
      const body = h("div", {}, loading());
      const root = h("div", { class: "e-invoice-export" }, h("p", { class: "muted" }, E_INVOICE_DUTY), alert.node, body);
      (async () => {
        let readiness;
        try {
          readiness = await api.get(`${base}e-invoice`);
        } catch (error) {
          body.replaceChildren();
          alert.show(error.message);
          return;
        }
        const ordered = [...FORMATS].sort((a, b) => (b.key === preferred) - (a.key === preferred));
        body.replaceChildren(...ordered.map((format) => {
          const state = readiness[format.key];
          const buttons = format.downloads.map((download) => {
            const button = h("button", { type: "button", class: format.key === preferred ? "primary" : "secondary",
              disabled: !state.ready }, download.label);
            button.addEventListener("click", async () => {
              button.disabled = true;
              alert.clear();
              try {
                await downloadFile(base + download.path, download.fallback);
              } catch (error) {
                alert.show(error.message);
              } finally {
                button.disabled = false;
              }
            });
            return button;
          });
          return h("section", { class: "e-invoice-format", "aria-label": format.title },
            h("h3", {}, format.title + (format.key === preferred ? " (Voreinstellung)" : "")),
            checklist(state),
            h("div", { class: "actions" }, ...buttons));
        }));
      })();
      return root;
    },
  });
}
