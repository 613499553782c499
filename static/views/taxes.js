// Steuern: the state of the journal's hash chain (every booking numbered without gaps and sealed
// with a SHA-256 over its content and the booking before it) and the change log of the master
// data, newest first, page by page. The VAT return and the DATEV export join this screen later.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatDate, formatNumber, formatTimestamp } from "../lib/format.js";
import { dataTable } from "../lib/tables.js";
import { pageHeader, loading, section, figure, errorBox } from "./common.js";

const PAGE_SIZE = 50;

const ENTITIES = {
  profile: "Unternehmensprofil", partner: "Geschäftspartner", project: "Projekt",
  employee: "Mitarbeiter", account: "Konto", setting: "Einstellung",
};
const ACTIONS = { create: "angelegt", update: "geändert", delete: "gelöscht" };
// The German names of the fields the log records most; others show as stored.
const FIELDS = {
  username: "Benutzername", first_name: "Vorname", last_name: "Nachname", address: "Anschrift",
  street: "Straße", house_number: "Hausnummer", postal_code: "PLZ", city: "Ort",
  company_name: "Firmenname", vat_id: "USt-IdNr.", small_business: "Kleinunternehmer",
  logo_filename: "Logo (Datei)", logo_mime_type: "Logo (Typ)", logo_content: "Logo (Inhalt)",
  password: "Passwort", partner_number: "Partnernummer", partner_type: "Partnerart", name: "Name",
  email: "E-Mail", phone: "Telefon", partner_id: "Geschäftspartner", project_number: "Projektnummer",
  description: "Beschreibung", employee_number: "Personalnummer", position: "Position",
  worker_number: "Arbeitnehmernummer", social_security_number: "Sozialversicherungsnummer",
  hourly_wage_cents: "Stundenlohn (Cent)", health_insurance: "Krankenkasse",
  marital_status: "Familienstand", employment_type: "Beschäftigungsart", start_date: "Eintrittsdatum",
  active: "Aktiv", registration_open: "Registrierung offen", contract_filename: "Vertrag (Datei)", contract_sha256: "Vertrag (Prüfsumme)",
};

function valueCell(value) {
  return value === null || value === undefined ? h("span", { class: "muted" }, "–") : String(value);
}

function verificationBody(result) {
  const tiles = h("section", { class: "figures", "aria-label": "Prüfergebnis" },
    figure("Zustand", result.intact ? "unverändert" : "Abweichung", { tone: result.intact ? "positive" : "negative" }),
    figure("Geprüfte Buchungen", formatNumber(result.checked_entries)),
    figure("Letzte Buchungsnummer", formatNumber(result.last_sequence_number)));
  const hash = h("p", {}, "Prüfwert der letzten Buchung: ", h("code", { class: "checksum" }, result.last_hash));
  if (result.intact) {
    return [h("p", { class: "notice", role: "status" }, result.message), tiles, hash];
  }
  const entry = result.first_mismatch;
  const details = h("dl", { class: "details" },
    h("dt", {}, "Buchungsnummer"), h("dd", {}, entry.sequence_number === null ? "keine" : formatNumber(entry.sequence_number)),
    h("dt", {}, "Buchungsdatum"), h("dd", {}, formatDate(entry.entry_date)),
    h("dt", {}, "Beleg"), h("dd", {}, entry.reference),
    h("dt", {}, "Buchungstext"), h("dd", {}, entry.description));
  return [errorBox(result.message), tiles, h("h3", {}, "Erste abweichende Buchung"), details, hash];
}

async function verificationSection() {
  const body = h("div", {}, loading("Journal wird geprüft …"));
  const button = h("button", { type: "button", class: "secondary" }, "Erneut prüfen");
  async function run() {
    button.disabled = true;
    body.replaceChildren(loading("Journal wird geprüft …"));
    try {
      body.replaceChildren(...verificationBody(await api.get("/api/journal/verification")));
    } catch (error) {
      body.replaceChildren(errorBox(error.message));
    } finally {
      button.disabled = false;
    }
  }
  button.addEventListener("click", run);
  const node = section("Unveränderbarkeit des Journals",
    h("p", { class: "muted" }, "Jede Buchung trägt eine fortlaufende Nummer und einen Prüfwert (SHA-256) über ihren Inhalt, ihre Buchungszeilen und den Prüfwert der vorigen Buchung. Die Prüfung rechnet die ganze Kette nach und nennt die erste Buchung, die nicht passt."),
    h("div", { class: "toolbar" }, button), body);
  await run();
  return node;
}

function changeLogSection() {
  let page = 1;
  const table = dataTable([
    { label: "Zeitpunkt", value: (row) => formatTimestamp(row.changed_at), sort: (row) => row.id },
    { label: "Benutzer", value: (row) => row.username || "–", sort: (row) => row.username },
    { label: "Bereich", value: (row) => ENTITIES[row.entity] ?? row.entity, sort: (row) => ENTITIES[row.entity] ?? row.entity },
    { label: "Aktion", value: (row) => ACTIONS[row.action] ?? row.action },
    { label: "Feld", value: (row) => FIELDS[row.field] ?? row.field, sort: (row) => FIELDS[row.field] ?? row.field },
    { label: "Alter Wert", value: (row) => valueCell(row.old_value) },
    { label: "Neuer Wert", value: (row) => valueCell(row.new_value) },
  ], { caption: "Änderungsprotokoll, neueste Änderung zuerst", empty: "Noch keine Änderungen an Stammdaten protokolliert.", pageSize: PAGE_SIZE });
  const status = h("span", { class: "muted", role: "status" });
  const newer = h("button", { type: "button", class: "secondary" }, "Neuere Einträge");
  const older = h("button", { type: "button", class: "secondary" }, "Ältere Einträge");
  const message = h("div");
  async function load() {
    newer.disabled = true;
    older.disabled = true;
    try {
      const answer = await api.get("/api/change-log", { page, page_size: PAGE_SIZE });
      message.replaceChildren();
      table.update(answer.entries);
      const first = answer.total === 0 ? 0 : (page - 1) * PAGE_SIZE + 1;
      const last = (page - 1) * PAGE_SIZE + answer.entries.length;
      status.textContent = `Einträge ${formatNumber(first)}–${formatNumber(last)} von ${formatNumber(answer.total)}`;
      newer.disabled = page <= 1;
      older.disabled = last >= answer.total;
    } catch (error) {
      message.replaceChildren(errorBox(error.message));
    }
  }
  newer.addEventListener("click", () => { page -= 1; load(); });
  older.addEventListener("click", () => { page += 1; load(); });
  load();
  return section("Änderungsprotokoll der Stammdaten",
    h("p", { class: "muted" }, "Wer wann welches Feld im Unternehmensprofil, bei Geschäftspartnern, Projekten, Mitarbeitern, Konten und Einstellungen geändert hat. Passwörter werden nie protokolliert."),
    message, table.node, h("div", { class: "toolbar" }, status, newer, older));
}

export async function page(root) {
  root.append(pageHeader("Steuern", { subtitle: "Unveränderbarkeit der Buchführung (GoBD) und Änderungsprotokoll." }));
  const log = changeLogSection();
  root.append(await verificationSection(), log);
}
