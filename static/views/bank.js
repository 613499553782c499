// Bank: the bank accounts with their IBAN and ledger account, the statement import (camt.053,
// MT940 or a bank's CSV export; a preview first, with a column mapping for CSV files of other
// banks, then the import with how many transactions were new and how many already known) and the
// imported transactions with filters by status and account, page by page, each open one matched
// to invoices or booked from its dialog (bank-matching.js), and the booking rules.
import { h, replace } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate } from "../lib/format.js";
import { dataTable } from "../lib/tables.js";
import { textField, selectField, setOptions, fileField, alertRegion, onSubmit, fail } from "../lib/forms.js";
import { readAsBase64 } from "../lib/upload.js";
import { pageHeader, loading, section } from "./common.js";
import { openMatching, rulesSection } from "./bank-matching.js";

const MAX_STATEMENT_BYTES = 10 * 1024 * 1024;
const PAGE_SIZE = 100;
export const TRANSACTION_STATUS = { open: "offen", matched: "zugeordnet", booked: "gebucht" };

// "DE89 3704 0044 0532 0130 00"
export function formatIban(iban) {
  return String(iban ?? "").replace(/(.{4})/g, "$1 ").trim();
}

function statementProblem(file) {
  if (!file) return "Bitte eine Kontoauszugsdatei auswählen (camt.053, MT940 oder CSV).";
  if (file.size === 0 || file.size > MAX_STATEMENT_BYTES) return "Die Kontoauszugsdatei ist leer oder größer als 10 MB.";
  return null;
}

function accountOptions(accounts, emptyLabel) {
  return [{ value: "", label: emptyLabel },
    ...accounts.map((a) => ({ value: a.id, label: `${a.name} (${formatIban(a.iban)})` }))];
}

function balanceText(balance) {
  return balance ? `${formatMoney(balance.amount_cents)} am ${formatDate(balance.date)}` : "–";
}

function counterparty(t) {
  return h("span", {}, t.counterparty_name || "–",
    t.counterparty_iban ? h("span", { class: "muted block" }, formatIban(t.counterparty_iban)) : null,
    t.ultimate_counterparty_name ? h("span", { class: "muted block" }, `im Auftrag: ${t.ultimate_counterparty_name}`) : null);
}

function purpose(t) {
  const references = [t.end_to_end_reference ? `EREF ${t.end_to_end_reference}` : "",
    t.mandate_reference ? `Mandat ${t.mandate_reference}` : ""].filter(Boolean).join(" · ");
  return h("span", {}, t.remittance_text || t.booking_text || "–",
    references ? h("span", { class: "muted block" }, references) : null,
    t.reversal ? h("span", { class: "badge badge-open" }, "Storno") : null);
}

function transactionColumns(withStatus, onMatch) {
  const columns = [
    { label: "Buchungstag", value: (t) => formatDate(t.booking_date), sort: (t) => t.booking_date, className: "nowrap" },
    { label: "Auftraggeber / Empfänger", value: counterparty, sort: (t) => t.counterparty_name },
    { label: "Verwendungszweck", value: purpose },
    { label: "Betrag", value: (t) => formatMoney(t.amount_cents), sort: (t) => t.amount_cents, numeric: true },
  ];
  if (withStatus) {
    columns.push({ label: "Status", value: (t) => h("span", { class: `badge badge-bank-${t.status}` }, TRANSACTION_STATUS[t.status] ?? t.status) });
    if (onMatch) {
      columns.push({ label: "Aktionen", value: (t) => (t.status === "open"
        ? h("button", { type: "button", class: "secondary small", onclick: () => onMatch(t) }, "Zuordnen …") : "") });
    }
  } else {
    columns.push({ label: "Neu", value: (t) => (t.is_new ? "neu" : "bereits eingelesen") });
  }
  return columns;
}

function accountsSection(accounts, onChange) {
  const iban = textField("IBAN", { required: true, maxlength: 42, autocomplete: "off" });
  const name = textField("Bezeichnung", { required: true, maxlength: 100 });
  const ledger = textField("Sachkonto (optional)", { maxlength: 4,
    hint: "Leer lassen: 1200 für das erste Bankkonto, 1210 für das zweite." });
  const alert = alertRegion();
  const saved = h("p", { class: "notice", role: "status", hidden: true });
  const form = h("form", { class: "form", novalidate: true }, alert.node, saved,
    h("div", { class: "grid-3" }, iban.node, name.node, ledger.node),
    h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Bankkonto anlegen")));
  const table = dataTable([
    { label: "Bankkonto", value: (a) => h("span", {}, h("strong", {}, a.name), h("span", { class: "muted block" }, formatIban(a.iban))), sort: (a) => a.name },
    { label: "Sachkonto", value: (a) => `${a.ledger_account_code} – ${a.ledger_account_name}`, sort: (a) => a.ledger_account_code },
    { label: "Umsätze", value: (a) => String(a.transaction_count), sort: (a) => a.transaction_count, numeric: true },
    { label: "offen", value: (a) => String(a.open_count), sort: (a) => a.open_count, numeric: true },
  ], { caption: "Bankkonten", empty: "Noch keine Bankkonten angelegt." });
  table.update(accounts);

  onSubmit(form, alert, async () => {
    saved.hidden = true;
    if (!iban.input.value.trim()) fail("Bitte die IBAN des Kontos angeben.");
    if (!name.input.value.trim()) fail("Bitte eine Bezeichnung für das Bankkonto angeben.");
    const payload = { iban: iban.input.value, name: name.input.value };
    if (ledger.input.value.trim()) payload.ledger_account_code = ledger.input.value.trim();
    const account = await api.post("/api/bank-accounts", payload);
    iban.input.value = "";
    name.input.value = "";
    ledger.input.value = "";
    saved.textContent = `Das Bankkonto „${account.name}“ wurde angelegt (Sachkonto ${account.ledger_account_code}).`;
    saved.hidden = false;
    await onChange();
  });
  return { node: section("Bankkonten", table.node, h("h3", {}, "Neues Bankkonto"), form), table };
}

function mappingFields(columns) {
  const options = [{ value: "", label: "– keine –" }, ...columns.headers.map((header) => ({ value: header, label: header }))];
  return columns.fields.map((field) => ({
    field,
    select: selectField(field.required ? `${field.label} (Pflicht)` : field.label, options,
      { value: columns.recognised_mapping[field.name] ?? "" }),
  }));
}

function importSection(accounts, onImported) {
  const account = selectField("Bankkonto des Auszugs", accountOptions(accounts, "nach der IBAN der Datei"));
  const file = fileField("Kontoauszug", { accept: ".xml,.sta,.mt940,.txt,.csv",
    hint: "camt.053 (XML), MT940 oder CSV-Export der Bank; bis 10 MB." });
  const alert = alertRegion();
  const reading = h("p", { class: "muted", role: "status" });
  const mappingArea = h("div", {});
  const previewArea = h("div", {});
  const resultArea = h("div", {});
  const previewButton = h("button", { type: "submit", class: "secondary", value: "preview" }, "Vorschau");
  const importButton = h("button", { type: "submit", class: "primary", value: "import" }, "Einlesen");
  const form = h("form", { class: "form", novalidate: true }, alert.node,
    h("div", { class: "grid-2" }, account.node, file.node), mappingArea,
    h("div", { class: "actions" }, previewButton, importButton), reading);
  let mapping = null;
  let mappedFile = null;

  file.input.addEventListener("change", () => {
    mapping = null;
    replace(mappingArea);
    replace(previewArea);
  });

  async function payloadOf(chosen) {
    const payload = { filename: chosen.name, content_base64: await readAsBase64(chosen) };
    if (account.input.value) payload.bank_account_id = account.input.value;
    if (mapping && mappedFile === chosen) {
      payload.column_mapping = {};
      for (const { field, select } of mapping) {
        if (select.input.value) payload.column_mapping[field.name] = select.input.value;
      }
      for (const { field, select } of mapping) {
        if (field.required && !select.input.value) fail(`Bitte die Spalte für „${field.label}“ zuordnen.`);
      }
      const amounts = ["amount", "debit_amount", "credit_amount"];
      if (!mapping.some(({ field, select }) => amounts.includes(field.name) && select.input.value)) {
        fail("Bitte die Spalte für den Betrag zuordnen (oder die Spalten für Soll und Haben).");
      }
    }
    return payload;
  }

  onSubmit(form, alert, async (submitter) => {
    const chosen = file.input.files[0];
    const problem = statementProblem(chosen);
    if (problem) fail(problem);
    replace(resultArea);
    reading.textContent = `${chosen.name} wird gelesen und geprüft …`;
    try {
      const payload = await payloadOf(chosen);
      if (submitter?.value === "import") {
        const result = await api.post("/api/bank-statements", payload);
        replace(previewArea);
        replace(resultArea, resultView(result));
        resultArea.querySelector("[role=status]")?.focus();
        await onImported();
        return;
      }
      const preview = await api.post("/api/bank-statements/preview", payload);
      if (preview.columns && !mapping) {
        mapping = mappingFields(preview.columns);
        mappedFile = chosen;
        replace(mappingArea, h("fieldset", { class: "group" }, h("legend", {}, "Spalten der CSV-Datei zuordnen"),
          h("div", { class: "grid-3" }, mapping.map((m) => m.select.node))));
      }
      replace(previewArea, preview.result ? previewView(preview.result)
        : h("p", { class: "notice", role: "status" }, "Die Spalten dieser Datei sind nicht bekannt. Bitte mindestens Buchungstag und Betrag (oder Soll und Haben) zuordnen und die Vorschau erneut anfordern."));
    } finally {
      reading.textContent = "";
    }
  });
  return {
    node: section("Kontoauszug einlesen", form, previewArea, resultArea),
    setAccounts: (fresh) => setOptions(account.input, accountOptions(fresh, "nach der IBAN der Datei"), account.input.value),
  };
}

function summaryList(result) {
  return h("dl", { class: "summary" },
    h("dt", {}, "Bankkonto"), h("dd", {}, result.bank_account_name),
    h("dt", {}, "Format"), h("dd", {}, `${result.source_format}, ${result.statement_count} ${result.statement_count === 1 ? "Auszug" : "Auszüge"}`),
    h("dt", {}, "Zeitraum"), h("dd", {}, result.first_booking_date ? `${formatDate(result.first_booking_date)} – ${formatDate(result.last_booking_date)}` : "–"),
    h("dt", {}, "Anfangssaldo"), h("dd", {}, balanceText(result.opening_balance)),
    h("dt", {}, "Endsaldo"), h("dd", {}, balanceText(result.closing_balance)),
    h("dt", {}, "Salden"), h("dd", {}, result.balances_checked ? "geprüft: Anfangssaldo und Umsätze ergeben den Endsaldo"
      : "nicht geprüft: die Datei nennt keine Salden"));
}

function previewView(result) {
  const table = dataTable(transactionColumns(false), { caption: "Vorschau der Umsätze", empty: "Die Datei enthält keine gebuchten Umsätze." });
  table.update(result.transactions);
  return h("div", { class: "card" }, h("h3", {}, "Vorschau"),
    h("p", { role: "status" }, `${result.transaction_count} Umsätze, davon ${result.new_count} neu und ${result.known_count} bereits eingelesen.`),
    summaryList(result), table.node);
}

function resultView(result) {
  const text = result.transaction_count === 0 ? "Die Datei enthält keine gebuchten Umsätze."
    : result.new_count === 0 ? `Nichts Neues: alle ${result.known_count} Umsätze waren bereits eingelesen.`
    : `${result.new_count} neue Umsätze eingelesen, ${result.known_count} bereits bekannt.`;
  return h("div", { class: "card" }, h("p", { class: "notice", role: "status", tabindex: "-1" }, text), summaryList(result));
}

function transactionsSection(accounts) {
  const status = selectField("Status", [{ value: "", label: "alle" },
    ...Object.entries(TRANSACTION_STATUS).map(([value, label]) => ({ value, label }))], { value: "open" });
  const account = selectField("Bankkonto der Umsätze", accountOptions(accounts, "alle Bankkonten"));
  const count = h("p", { class: "muted", role: "status" });
  const more = h("button", { type: "button", class: "secondary", hidden: true }, "Weitere laden");
  const done = h("p", { class: "notice", role: "status", tabindex: "-1", hidden: true });
  const onMatch = (t) => openMatching(t, async (message) => {
    done.textContent = message;
    done.hidden = false;
    await load(0);
    done.focus();
  });
  const table = dataTable(transactionColumns(true, onMatch), { caption: "Bankumsätze", empty: "Keine Umsätze für diese Auswahl." });
  let rows = [];

  async function load(offset) {
    const query = new URLSearchParams({ limit: String(PAGE_SIZE), offset: String(offset) });
    if (status.input.value) query.set("status", status.input.value);
    if (account.input.value) query.set("bank_account_id", account.input.value);
    const page = await api.get(`/api/bank-transactions?${query}`);
    rows = offset === 0 ? page.transactions : [...rows, ...page.transactions];
    table.update(rows);
    count.textContent = `${rows.length} von ${page.total} Umsätzen`;
    more.hidden = rows.length >= page.total;
  }
  status.input.addEventListener("change", () => load(0));
  account.input.addEventListener("change", () => load(0));
  more.addEventListener("click", () => load(rows.length));
  const node = section("Umsätze", h("div", { class: "grid-2" }, status.node, account.node), done, count, table.node,
    h("div", { class: "actions" }, more));
  return {
    node,
    refresh: () => load(0),
    setAccounts: (fresh) => setOptions(account.input, accountOptions(fresh, "alle Bankkonten"), account.input.value),
  };
}

export async function page(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Bank", { subtitle: "Bankkonten, Kontoauszüge einlesen und die Umsätze der Konten." }), body);

  const { bank_accounts: accounts } = await api.get("/api/bank-accounts");
  const transactions = transactionsSection(accounts);
  let importPart = null;
  // After a new account or an import: the account list, the account choices and the transactions.
  async function refresh() {
    const { bank_accounts: fresh } = await api.get("/api/bank-accounts");
    accountsPart.table.update(fresh);
    importPart.setAccounts(fresh);
    transactions.setAccounts(fresh);
    await transactions.refresh();
  }
  const accountsPart = accountsSection(accounts, refresh);
  importPart = importSection(accounts, refresh);
  const rules = rulesSection();
  body.replaceChildren(accountsPart.node, importPart.node, transactions.node, rules.node);
  await Promise.all([transactions.refresh(), rules.load()]);
}
