// Offene Posten: receivables and payables still open, with due date, days overdue and Skonto
// deadline; for an overdue receivable the next payment reminder (Zahlungserinnerung, then 1. and
// 2. Mahnung), created after a short summary and shown as PDF.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate } from "../lib/format.js";
import { dataTable } from "../lib/tables.js";
import { confirmBooking } from "../lib/dialogs.js";
import { selectField } from "../lib/forms.js";
import { showPdf } from "../lib/pdf.js";
import { pageHeader, loading, section, figure } from "./common.js";

const KINDS = { receivable: "Forderung", payable: "Verbindlichkeit" };
const NEXT_REMINDER = ["Zahlungserinnerung", "1. Mahnung", "2. Mahnung"];

export async function page(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Offene Posten", { subtitle: "Forderungen und Verbindlichkeiten mit Fälligkeit, Skontofrist und Mahnstufe." }), body);
  const kind = selectField("Art", [{ value: "", label: "alle" }, { value: "receivable", label: "Forderungen" },
    { value: "payable", label: "Verbindlichkeiten" }]);
  const figures = h("div", { class: "figures" });
  const notice = h("p", { class: "notice", role: "status", tabindex: "-1", hidden: true });

  async function remind(item) {
    const title = NEXT_REMINDER[item.reminder_level];
    const ok = await confirmBooking({ title: `${title} erstellen`, confirmLabel: `${title} erstellen`,
      facts: [["Rechnung", `${item.invoice_number} vom ${formatDate(item.invoice_date)}`], ["Kunde", item.partner_name],
        ["Offen", formatMoney(item.open_cents)], ["Fällig seit", `${formatDate(item.due_date)} (${item.days_overdue} Tage)`],
        ["Zahlungsfrist", "7 Tage ab heute"]],
      note: "Die Mahnstufe wird mit dem heutigen Datum gespeichert." });
    if (!ok) return;
    const sent = await api.post(`/api/invoices/${item.invoice_id}/reminders`, {});
    notice.textContent = `${sent.title} zur Rechnung ${sent.invoice_number} erstellt (Zahlungsfrist ${formatDate(sent.payment_deadline)}).`;
    notice.hidden = false;
    await load();
    showPdf({ title: `${sent.title} ${sent.invoice_number}`, path: sent.pdf_url, fallbackName: sent.pdf_filename });
  }

  const table = dataTable([
    { label: "Art", value: (i) => KINDS[i.kind], sort: (i) => i.kind },
    { label: "Rechnung", value: (i) => i.invoice_number, sort: (i) => i.invoice_number },
    { label: "Partner", value: (i) => i.partner_name, sort: (i) => i.partner_name },
    { label: "Fällig", value: (i) => formatDate(i.due_date), sort: (i) => i.due_date, className: "nowrap" },
    { label: "Tage überfällig", value: (i) => (i.days_overdue > 0 ? String(i.days_overdue) : "–"), sort: (i) => i.days_overdue, numeric: true },
    { label: "Skonto bis", value: (i) => (i.cash_discount_until ? `${formatDate(i.cash_discount_until)} (${formatMoney(i.cash_discount_cents)})` : "–") },
    { label: "Offen", value: (i) => formatMoney(i.open_cents), sort: (i) => i.open_cents, numeric: true },
    { label: "Mahnstufe", value: (i) => (i.reminder_level ? `${NEXT_REMINDER[i.reminder_level - 1]} vom ${formatDate(i.last_reminder_date)}` : "–") },
    { label: "Aktionen", value: (i) => (i.kind === "receivable" && i.days_overdue > 0 && i.reminder_level < 3
      ? h("button", { type: "button", class: "secondary small", title: `${NEXT_REMINDER[i.reminder_level]} erstellen`,
        onclick: () => remind(i) }, "Mahnen …") : "") },
  ], { caption: "Offene Posten", empty: "Keine offenen Posten." });

  async function load() {
    const query = kind.input.value ? `?kind=${kind.input.value}` : "";
    const result = await api.get(`/api/open-items${query}`);
    table.update(result.items);
    figures.replaceChildren(figure("Forderungen", formatMoney(result.receivable_cents)),
      figure("Verbindlichkeiten", formatMoney(result.payable_cents)),
      figure("davon überfällig", formatMoney(result.overdue_cents)));
  }
  kind.input.addEventListener("change", load);
  body.replaceChildren(figures, section("Liste", kind.node, notice, table.node));
  await load();
}
