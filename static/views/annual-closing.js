// Jahresabschluss: the draft of a fiscal year (key figures, profit and loss, year-end balances,
// the closing work that stays manual), its finalization after an explicit confirmation that the
// year will be locked for good, the finalized state with checksum and who finalized it, the PDF.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate, formatTimestamp } from "../lib/format.js";
import { dataTable } from "../lib/tables.js";
import { openDialog } from "../lib/dialogs.js";
import { checkboxField, alertRegion, onSubmit } from "../lib/forms.js";
import { showPdf } from "../lib/pdf.js";
import { navigate, setNotice } from "../lib/shell.js";
import { pageHeader, loading, section, figure, noticeBox } from "./common.js";
import { chosenYear, yearSelect } from "./years.js";

const PATH = "/jahresabschluss";
const CATEGORY_LABELS = { REVENUE: "Erlös", EXPENSE: "Aufwand" };

function resultLabel(cents) {
  if (cents > 0) return "Gewinn";
  if (cents < 0) return "Verlust";
  return "Ergebnis";
}

// Asks for the explicit confirmation; resolves with the finalized closing or null.
function openFinalizeDialog(closing) {
  const year = closing.year;
  return new Promise((resolve) => {
    let finalized = null;
    openDialog({
      title: `Geschäftsjahr ${year} endgültig abschließen`,
      onClose: () => resolve(finalized),
      content: (close) => {
        const alert = alertRegion();
        const confirm = checkboxField(`Ich möchte das Geschäftsjahr ${year} endgültig sperren.`);
        const submit = h("button", { type: "submit", class: "danger", disabled: true }, "Endgültig abschließen");
        confirm.input.addEventListener("change", () => { submit.disabled = !confirm.input.checked; });
        const form = h("form", { class: "form", novalidate: true }, alert.node,
          h("p", { class: "hint-box" }, `Mit dem Abschluss wird das Geschäftsjahr ${year} endgültig gesperrt. Danach können keine Rechnungen, `
            + `Zahlungen, Anschaffungen oder Sammelposten mit einem Datum in ${year} mehr gebucht werden. Der Abschluss kann nicht rückgängig gemacht werden.`),
          h("dl", { class: "totals" },
            h("div", {}, h("dt", {}, "Buchungen"), h("dd", {}, closing.entry_count.toLocaleString("de-DE"))),
            h("div", {}, h("dt", {}, "Rechnungen"), h("dd", {}, closing.invoice_count.toLocaleString("de-DE"))),
            h("div", {}, h("dt", {}, resultLabel(closing.result_cents)), h("dd", {}, formatMoney(closing.result_cents)))),
          confirm.node,
          h("div", { class: "actions" }, submit,
            h("button", { type: "button", class: "secondary", autofocus: true, onclick: () => close() }, "Abbrechen")));
        onSubmit(form, alert, async () => {
          finalized = await api.post("/api/annual-closing/finalize", { year, confirmed: confirm.input.checked });
          close();
        }, { booking: true });
        return form;
      },
    });
  });
}

const SOURCE_LABELS = { acquisition: "Anlage", gwg_pool: "Sammelposten" };

// Books every open depreciation proposal of the year after one confirmation; resolves with the
// answer of the booking or null.
function openDepreciationDialog(year, proposals) {
  const total = proposals.reduce((sum, p) => sum + p.amount_cents, 0);
  return new Promise((resolve) => {
    let booked = null;
    openDialog({
      title: `Abschreibungen ${year} buchen`,
      onClose: () => resolve(booked),
      content: (close) => {
        const alert = alertRegion();
        const submit = h("button", { type: "submit", class: "primary" }, "Abschreibungen buchen");
        const form = h("form", { class: "form", novalidate: true }, alert.node,
          h("p", {}, `${proposals.length.toLocaleString("de-DE")} Abschreibungen über insgesamt ${formatMoney(total)} werden zum `
            + `${formatDate(`${year}-12-31`)} gebucht. Gebuchte Abschreibungen lassen sich nur durch ein Storno korrigieren.`),
          h("div", { class: "actions" }, submit,
            h("button", { type: "button", class: "secondary", autofocus: true, onclick: () => close() }, "Abbrechen")));
        onSubmit(form, alert, async () => {
          booked = await api.post("/api/depreciation-bookings", { year, proposal_ids: proposals.map((p) => p.proposal_id) });
          close();
        });
        return form;
      },
    });
  });
}

// The year's depreciation from the register's plans that is not booked yet, with one button
// that books all of it.
function depreciationSection(year, proposals, onBook) {
  if (proposals.length === 0) {
    return section(`Abschreibungen ${year}`,
      h("p", { class: "muted" }, "Alle Abschreibungen laut Anlagenverzeichnis und Sammelposten sind für dieses Jahr gebucht."));
  }
  const table = dataTable([
    { label: "Herkunft", value: (p) => SOURCE_LABELS[p.source] ?? p.source },
    { label: "Buchungstext", value: (p) => p.description },
    { label: "Soll", value: (p) => p.debit_account_code },
    { label: "Haben", value: (p) => p.credit_account_code },
    { label: "Betrag", value: (p) => formatMoney(p.amount_cents), numeric: true },
  ], {
    caption: `Offene Abschreibungen ${year}`,
    footer: (rows) => [{ content: "Summe", colspan: 4 },
      { content: formatMoney(rows.reduce((sum, p) => sum + p.amount_cents, 0)), numeric: true }],
  });
  table.update(proposals);
  return section(`Abschreibungen ${year}`,
    h("p", { class: "muted" }, "Diese Abschreibungen folgen aus den Abschreibungsplänen und sind noch nicht gebucht. Bitte vor dem Abschluss buchen."),
    table.node,
    h("div", { class: "actions" }, h("button", { type: "button", class: "primary", onclick: onBook }, "Abschreibungen buchen …")));
}

function statusCard(closing, onFinalize, openDepreciation = 0) {
  const year = closing.year;
  const period = `Zeitraum ${formatDate(closing.period_start)} bis ${formatDate(closing.period_end)}`;
  if (closing.document_status === "finalized") {
    return section("Status",
      h("p", {}, h("span", { class: "badge badge-locked" }, "Abgeschlossen – Zeitraum gesperrt"), " ", period),
      h("dl", { class: "closing-facts" },
        h("div", {}, h("dt", {}, "Abgeschlossen am"), h("dd", {}, formatTimestamp(closing.finalized_at))),
        h("div", {}, h("dt", {}, "Abgeschlossen von"), h("dd", {}, closing.finalized_by_name || "unbekannt")),
        h("div", {}, h("dt", {}, "Prüfsumme (SHA-256)"), h("dd", {}, h("code", { class: "checksum" }, closing.snapshot_sha256)))),
      h("p", { class: "muted" }, `Rechnungen, Zahlungen, Anschaffungen und Sammelposten mit einem Datum in ${year} werden nicht mehr angenommen. `
        + "Angezeigt wird der beim Abschluss gespeicherte Stand."));
  }
  let blocker = null;
  if (!closing.has_entries) blocker = `Das Geschäftsjahr ${year} enthält noch keine Buchungen.`;
  else if (!closing.is_balanced) blocker = "Soll und Haben sind nicht ausgeglichen.";
  else if (year > new Date().getFullYear()) blocker = "Ein zukünftiges Geschäftsjahr kann nicht abgeschlossen werden.";
  const button = h("button", { type: "button", class: "primary", disabled: Boolean(blocker), onclick: onFinalize }, `Geschäftsjahr ${year} abschließen`);
  return section("Status",
    h("p", {}, h("span", { class: "badge badge-open" }, "Entwurf – nicht festgestellt"), " ", period,
      closing.first_entry_date ? ` · Buchungen vom ${formatDate(closing.first_entry_date)} bis ${formatDate(closing.last_entry_date)}` : ""),
    h("div", { class: "actions" }, button, blocker ? h("span", { class: "muted" }, blocker) : null),
    openDepreciation > 0
      ? h("p", { class: "hint-box" }, `Vor dem Abschluss: ${openDepreciation.toLocaleString("de-DE")} Abschreibungen des Jahres sind noch nicht gebucht (siehe „Abschreibungen ${year}“).`)
      : null);
}

function profitLossTable(closing) {
  const table = dataTable([
    { label: "Konto", value: (a) => a.code },
    { label: "Bezeichnung", value: (a) => a.name },
    { label: "Art", value: (a) => CATEGORY_LABELS[a.category] ?? a.category },
    { label: "Soll", value: (a) => formatMoney(a.debit_cents), numeric: true },
    { label: "Haben", value: (a) => formatMoney(a.credit_cents), numeric: true },
    { label: "Betrag", value: (a) => formatMoney(a.amount_cents), numeric: true },
  ], {
    caption: `Gewinn- und Verlustrechnung ${closing.year}`,
    empty: "Keine Erlöse oder Aufwendungen in diesem Jahr.",
    footer: () => [{ content: `${resultLabel(closing.result_cents)} (Erlöse ${formatMoney(closing.revenue_cents)} − Aufwendungen ${formatMoney(closing.expense_cents)})`, colspan: 5 },
      { content: formatMoney(closing.result_cents), numeric: true }],
  });
  table.update(closing.profit_loss_accounts);
  return table.node;
}

function balanceTable(closing) {
  const table = dataTable([
    { label: "Konto", value: (a) => a.code },
    { label: "Bezeichnung", value: (a) => a.name },
    { label: "Gruppe", value: (a) => a.closing_group },
    { label: "Soll", value: (a) => formatMoney(a.debit_cents), numeric: true },
    { label: "Haben", value: (a) => formatMoney(a.credit_cents), numeric: true },
    { label: "Saldo", value: (a) => h("span", {}, formatMoney(a.balance_cents), h("span", { class: "muted block" }, a.balance_side)), numeric: true },
  ], {
    caption: `Saldenliste zum ${formatDate(closing.period_end)}`,
    empty: "Bis zum Jahresende gibt es keine Buchungen.",
    pageSize: 1000,
    footer: (rows) => [{ content: "Summe", colspan: 3 },
      { content: formatMoney(rows.reduce((sum, a) => sum + a.debit_cents, 0)), numeric: true },
      { content: formatMoney(rows.reduce((sum, a) => sum + a.credit_cents, 0)), numeric: true }, { content: "" }],
  });
  table.update(closing.accounts);
  return table.node;
}

export async function page(root, { query }) {
  const year = chosenYear(query);
  const body = h("div", {}, loading());
  const pdfButton = h("button", { type: "button", class: "secondary", onclick: () => showPdf({
    title: `Jahresabschluss ${year}`, path: `/api/annual-closing.pdf?year=${year}`, fallbackName: `Jahresabschluss-${year}.pdf` }) }, "PDF anzeigen");
  root.append(pageHeader("Jahresabschluss", { subtitle: "Entwurf, Abschluss und Sperre eines Geschäftsjahres.", actions: [pdfButton] }),
    noticeBox(), body);
  const closing = await api.get("/api/annual-closing", { year });
  const open = closing.document_status === "finalized"
    ? [] : (await api.get("/api/depreciation-bookings", { year })).proposals;

  async function bookDepreciation() {
    const booked = await openDepreciationDialog(year, open);
    if (!booked) return;
    setNotice({ message: `${booked.bookings.length.toLocaleString("de-DE")} Abschreibungen für ${year} wurden gebucht.` });
    navigate(PATH, { jahr: year });
  }

  async function finalize() {
    const finalized = await openFinalizeDialog(closing);
    if (!finalized) return;
    setNotice({ message: `Das Geschäftsjahr ${finalized.year} wurde abgeschlossen und ist jetzt für Buchungen gesperrt.` });
    navigate(PATH, { jahr: finalized.year });
  }

  body.replaceChildren(
    h("div", { class: "toolbar" }, yearSelect(PATH, year, closing.available_years)),
    statusCard(closing, finalize, open.length),
    h("section", { class: "figures", "aria-label": `Kennzahlen ${year}` },
      figure("Buchungen", closing.entry_count.toLocaleString("de-DE")),
      figure("Rechnungen", closing.invoice_count.toLocaleString("de-DE")),
      figure("Soll = Haben", closing.is_balanced ? "ausgeglichen" : "nicht ausgeglichen", { tone: closing.is_balanced ? "positive" : "negative" }),
      figure("Erlöse", formatMoney(closing.revenue_cents)),
      figure("Aufwendungen", formatMoney(closing.expense_cents)),
      figure(resultLabel(closing.result_cents), formatMoney(closing.result_cents), { tone: closing.result_cents < 0 ? "negative" : "positive" })),
    section(`Gewinn- und Verlustrechnung ${year}`, profitLossTable(closing)),
    section(`Saldenliste zum ${formatDate(closing.period_end)}`, balanceTable(closing)),
    section("Offene Abschlussarbeiten",
      h("p", { class: "muted" }, "Diese Arbeiten erledigt Kontavia nicht automatisch; bitte vor dem Abschluss prüfen."),
      h("ol", { class: "review-items" }, closing.manual_review_items.map((item) => h("li", {}, item)))),
    closing.document_status === "finalized" ? "" : depreciationSection(year, open, bookDepreciation));
}
