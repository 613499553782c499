// Buchungen: free bookings (bank fees, private deposits and withdrawals, salaries, tax payments,
// loans) with their list and the reversal (Storno), the opening balances, and the SKR03
// catalogue in the Konten screen. Bookings are final: each needs a click on its button and a
// confirmation of its summary; Enter never books.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate, amountToCents, centsToDecimal, todayIso, formatPercent } from "../lib/format.js";
import { textField, dateField, moneyField, selectField, alertRegion, fail } from "../lib/forms.js";
import { confirmDialog } from "../lib/dialogs.js";
import { dataTable } from "../lib/tables.js";
import { pageHeader, linkButton, loading, section } from "./common.js";

const TAX_RATES = [{ value: "0", label: "ohne Steuer" }, { value: "7", label: "7 %" }, { value: "19", label: "19 %" }];

// Runs `action` on a click of `button`, with the alert cleared and the button disabled meanwhile.
function bookingButton(button, alert, action) {
  let running = false;
  button.addEventListener("click", async () => {
    if (running) return;
    running = true;
    button.disabled = true;
    alert.clear();
    try {
      await action();
    } catch (error) {
      alert.show(error?.message || "Die Buchung ist fehlgeschlagen.");
    } finally {
      running = false;
      if (button.isConnected) button.disabled = false;
    }
  });
}

// A status line for what was just booked or added.
function statusLine() {
  const node = h("p", { class: "notice", role: "status", hidden: true });
  return {
    node,
    show(message) { node.textContent = message; node.hidden = false; },
    clear() { node.hidden = true; },
  };
}

// A form that Enter never sends.
function bookingForm(...children) {
  const form = h("form", { novalidate: true }, ...children);
  form.addEventListener("submit", (event) => event.preventDefault());
  return form;
}

function accountOptions(accounts) {
  return [{ value: "", label: "Bitte wählen" },
    ...accounts.map((a) => ({ value: a.code, label: `${a.code} ${a.name}` }))];
}

export async function page(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Buchungen", {
    subtitle: "Buchungen ohne Rechnung: Gebühren, Privatentnahmen und -einlagen, Löhne, Steuerzahlungen, Darlehen.",
    actions: [linkButton("Eröffnungsbilanz", "#/eroeffnungsbilanz")],
  }), body);
  const [chart, catalogue] = await Promise.all([api.get("/api/accounts"), api.get("/api/account-catalogue")]);
  // Every account of the chart and of the catalogue; a catalogue account joins the chart when booked.
  const byCode = new Map(catalogue.map((a) => [a.code, a]));
  chart.forEach((a) => byCode.set(a.code, a));
  const accounts = [...byCode.values()].sort((a, b) => a.code.localeCompare(b.code));

  const alert = alertRegion();
  const saved = statusLine();
  const date = dateField("Buchungsdatum", { required: true, value: todayIso() });
  const debit = selectField("Sollkonto", accountOptions(accounts), { required: true });
  const credit = selectField("Habenkonto", accountOptions(accounts), { required: true });
  const amount = moneyField("Betrag (brutto)", { required: true });
  const rate = selectField("Steuersatz", TAX_RATES, { value: "0",
    hint: "Die Steuer wird vom Aufwands- oder Erlöskonto auf das Vor- oder Umsatzsteuerkonto abgespalten." });
  const text = textField("Buchungstext", { required: true, maxlength: 500 });
  const reference = textField("Belegnummer", { maxlength: 100 });
  const book = h("button", { type: "button", class: "primary" }, "Buchen …");
  const form = bookingForm(alert.node, saved.node,
    h("div", { class: "form-grid" }, date.node, debit.node, credit.node, amount.node, rate.node, text.node, reference.node),
    h("div", { class: "actions" }, book));

  const list = dataTable([
    { label: "Nr.", value: (b) => String(b.booking_number), sort: (b) => b.booking_number, numeric: true },
    { label: "Datum", value: (b) => formatDate(b.booking_date), sort: (b) => b.booking_date, className: "nowrap" },
    { label: "Beleg", value: (b) => b.reference },
    { label: "Buchungstext", value: (b) => b.description },
    { label: "Soll", value: (b) => b.debit_account_code },
    { label: "Haben", value: (b) => b.credit_account_code },
    { label: "Betrag", value: (b) => formatMoney(b.amount_cents), sort: (b) => b.amount_cents, numeric: true },
    { label: "Aktion", value: (b) => (b.booking_kind === "reversal" ? "Storno"
      : b.reversed_by_booking_id ? "storniert"
        : h("button", { type: "button", class: "secondary small", onclick: () => reverse(b) }, `Buchung ${b.booking_number} stornieren`)) },
  ], { caption: "Buchungen", empty: "Noch keine Buchungen erfasst." });

  async function refresh() {
    const result = await api.get("/api/bookings?page_size=500");
    list.update(result.bookings);
  }
  async function reverse(booking) {
    const ok = await confirmDialog({ title: "Buchung stornieren",
      message: `Buchung ${booking.booking_number} „${booking.description}“ über ${formatMoney(booking.amount_cents)} wird mit heutigem Datum storniert.`,
      confirmLabel: "Stornieren", danger: true });
    if (!ok) return;
    saved.clear();
    alert.clear();
    try {
      await api.post(`/api/bookings/${encodeURIComponent(booking.id)}/reversal`, {});
      saved.show(`Buchung ${booking.booking_number} wurde storniert.`);
    } catch (error) {
      alert.show(error?.message || "Das Storno ist fehlgeschlagen.");
    }
    await refresh();
  }

  bookingButton(book, alert, async () => {
    saved.clear();
    if (!date.input.value) fail("Bitte das Buchungsdatum angeben.");
    if (!debit.input.value) fail("Bitte ein Sollkonto wählen.");
    if (!credit.input.value) fail("Bitte ein Habenkonto wählen.");
    const cents = amountToCents(amount.input.value);
    if (cents === null || cents <= 0) fail("Bitte einen Betrag größer als 0 eingeben, z. B. 1.234,56.");
    if (!text.input.value.trim()) fail("Bitte einen Buchungstext angeben.");
    const ok = await confirmDialog({ title: "Buchung bestätigen",
      message: `${formatDate(date.input.value)}: ${debit.input.value} an ${credit.input.value}, ${formatMoney(cents)}`
        + `${rate.input.value === "0" ? "" : ` mit ${formatPercent(Number(rate.input.value))} Steuer`} – „${text.input.value.trim()}“. Buchungen sind endgültig.`,
      confirmLabel: "Jetzt buchen" });
    if (!ok) return;
    const booked = await api.post("/api/bookings", { booking_date: date.input.value,
      debit_account_code: debit.input.value, credit_account_code: credit.input.value,
      amount: centsToDecimal(cents), tax_rate: Number(rate.input.value),
      description: text.input.value, reference: reference.input.value });
    saved.show(`Buchung ${booked.booking_number} über ${formatMoney(booked.amount_cents)} wurde gebucht.`);
    amount.input.value = "";
    text.input.value = "";
    reference.input.value = "";
    await refresh();
  });

  body.replaceChildren(section("Neue Buchung", form), section("Gebuchte Buchungen", list.node));
  await refresh();
}

function balanceRow(accounts, onRemove) {
  const account = selectField("Konto", accountOptions(accounts), { required: true });
  const amount = moneyField("Saldo", { required: true });
  const side = selectField("Seite", [{ value: "debit", label: "Soll" }, { value: "credit", label: "Haben" }], { value: "debit" });
  const remove = h("button", { type: "button", class: "secondary small", onclick: () => onRemove(row) }, "Zeile entfernen");
  const row = {
    node: h("div", { class: "form-grid" }, account.node, amount.node, side.node, h("div", { class: "actions" }, remove)),
    read: () => ({ account_code: account.input.value, cents: amountToCents(amount.input.value), side: side.input.value }),
  };
  return row;
}

export async function openingBalances(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Eröffnungsbilanz", {
    subtitle: "Die Salden der Bestandskonten zu Beginn, gebucht gegen 9000 Saldenvorträge. Soll und Haben müssen sich ausgleichen.",
    actions: [linkButton("Zu den Buchungen", "#/buchungen")],
  }), body);
  const [chart, catalogue] = await Promise.all([api.get("/api/accounts"), api.get("/api/account-catalogue")]);
  const byCode = new Map(catalogue.map((a) => [a.code, a]));
  chart.forEach((a) => byCode.set(a.code, a));
  const accounts = [...byCode.values()]
    .filter((a) => ["ASSET", "LIABILITY", "EQUITY"].includes(a.category) && a.code !== "9000")
    .sort((a, b) => a.code.localeCompare(b.code));

  const alert = alertRegion();
  const date = dateField("Eröffnungsdatum", { required: true, value: `${new Date().getFullYear()}-01-01` });
  const rows = [];
  const list = h("div", {});
  const sums = h("p", { role: "status" });
  const addRow = () => {
    const row = balanceRow(accounts, (r) => {
      if (rows.length === 1) return;
      rows.splice(rows.indexOf(r), 1);
      r.node.remove();
      showSums();
    });
    rows.push(row);
    list.append(row.node);
  };
  function totals() {
    let debit = 0;
    let credit = 0;
    for (const row of rows) {
      const { cents, side } = row.read();
      if (cents === null) continue;
      if (side === "debit") debit += cents; else credit += cents;
    }
    return { debit, credit };
  }
  function showSums() {
    const { debit, credit } = totals();
    sums.textContent = `Soll ${formatMoney(debit)} · Haben ${formatMoney(credit)}${debit === credit ? "" : ` · Differenz ${formatMoney(Math.abs(debit - credit))}`}`;
  }
  const add = h("button", { type: "button", class: "secondary", onclick: addRow }, "Zeile hinzufügen");
  const book = h("button", { type: "button", class: "primary" }, "Eröffnungsbilanz buchen …");
  const form = bookingForm(alert.node, date.node, list, sums, h("div", { class: "actions" }, add, book));
  form.addEventListener("input", showSums);
  form.addEventListener("change", showSums);
  addRow();
  addRow();
  showSums();

  bookingButton(book, alert, async () => {
    if (!date.input.value) fail("Bitte das Eröffnungsdatum angeben.");
    const balances = rows.map((row, index) => {
      const { account_code, cents, side } = row.read();
      if (!account_code) fail(`Zeile ${index + 1}: Bitte ein Konto wählen.`);
      if (cents === null || cents <= 0) fail(`Zeile ${index + 1}: Bitte einen Saldo größer als 0 eingeben.`);
      return { account_code, amount: centsToDecimal(cents), side };
    });
    const { debit, credit } = totals();
    if (debit !== credit) fail(`Soll (${formatMoney(debit)}) und Haben (${formatMoney(credit)}) gleichen sich nicht aus.`);
    const ok = await confirmDialog({ title: "Eröffnungsbilanz bestätigen",
      message: `${balances.length} Salden zum ${formatDate(date.input.value)} über je ${formatMoney(debit)} im Soll und Haben werden gegen 9000 gebucht. Buchungen sind endgültig.`,
      confirmLabel: "Jetzt buchen" });
    if (!ok) return;
    await api.post("/api/opening-balances", { opening_date: date.input.value, balances });
    body.replaceChildren(h("p", { class: "notice", role: "status" }, "Die Eröffnungsbilanz wurde gebucht. Sie steht im Journal und in der Summen- und Saldenliste."),
      linkButton("Zum Journal", "#/journal"));
  });
  body.replaceChildren(form);
}

// The SKR03 catalogue with "Hinzufügen" for the accounts the chart lacks, and a form for an own
// account; `onAdded` refreshes the chart above it.
export async function catalogueSection(onAdded) {
  const alert = alertRegion();
  const saved = statusLine();
  const catalogue = dataTable([
    { label: "Konto", value: (a) => a.code, sort: (a) => a.code },
    { label: "Bezeichnung", value: (a) => a.name, sort: (a) => a.name },
    { label: "Steuersatz", value: (a) => (a.allowed_tax_rate === null ? "alle" : formatPercent(a.allowed_tax_rate)) },
    { label: "Jahresabschluss", value: (a) => a.closing_group },
    { label: "BWA", value: (a) => a.bwa_row_label ?? "–" },
    { label: "Im Kontenplan", value: (a) => (a.in_chart ? "ja"
      : h("button", { type: "button", class: "secondary small", onclick: () => addAccount({ code: a.code }) }, `Konto ${a.code} hinzufügen`)) },
  ], { caption: "SKR03-Kontenkatalog", empty: "Der Katalog ist leer." });
  async function refresh() {
    catalogue.update(await api.get("/api/account-catalogue"));
  }
  async function addAccount(payload) {
    alert.clear();
    saved.clear();
    try {
      const account = await api.post("/api/accounts", payload);
      saved.show(`Konto ${account.code} ${account.name} wurde in den Kontenplan übernommen.`);
      await refresh();
      await onAdded?.();
      return true;
    } catch (error) {
      alert.show(error?.message || "Das Konto konnte nicht angelegt werden.");
      return false;
    }
  }
  const code = textField("Kontonummer", { required: true, maxlength: 4, inputmode: "numeric" });
  const name = textField("Bezeichnung", { required: true, maxlength: 120 });
  const category = selectField("Kontenart", [
    { value: "EXPENSE", label: "Aufwand" }, { value: "REVENUE", label: "Erlös" }, { value: "ASSET", label: "Aktiv" },
    { value: "LIABILITY", label: "Passiv" }, { value: "EQUITY", label: "Eigenkapital" }], { value: "EXPENSE" });
  const create = h("button", { type: "submit", class: "secondary" }, "Eigenes Konto anlegen");
  const form = h("form", { novalidate: true }, h("div", { class: "form-grid" }, code.node, name.node, category.node),
    h("div", { class: "actions" }, create));
  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    create.disabled = true;
    if (await addAccount({ code: code.input.value, name: name.input.value, category: category.input.value })) {
      code.input.value = "";
      name.input.value = "";
    }
    create.disabled = false;
  });
  await refresh();
  return section("SKR03-Kontenkatalog", alert.node, saved.node, catalogue.node, h("h3", {}, "Eigenes Konto"), form);
}
