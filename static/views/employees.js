// Personal: the employee directory (active first) and the employee form for new and existing
// employees with payroll data, the active flag and the employment contract as PDF (upload,
// replace, view, remove).
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate, formatBytes, formatAmountInput, amountToCents, centsToDecimal, todayIso } from "../lib/format.js";
import { dataTable, matchesText } from "../lib/tables.js";
import { textField, dateField, moneyField, selectField, checkboxField, fileField, alertRegion, onSubmit, fail } from "../lib/forms.js";
import { readAsBase64, pdfProblem } from "../lib/upload.js";
import { showPdf } from "../lib/pdf.js";
import { navigate, setNotice } from "../lib/shell.js";
import { pageHeader, linkButton, loading, filterBox, noticeBox, section, pdfButton } from "./common.js";

export const EMPLOYMENT_TYPES = {
  full_time: "Vollzeit",
  part_time: "Teilzeit",
  mini_job: "Minijob",
  apprentice: "Auszubildende/r",
  contractor: "Freie Mitarbeit",
};

export function employeeName(e) {
  return `${e.first_name} ${e.last_name}`.trim();
}

function contractPath(e) {
  return `/api/employees/${encodeURIComponent(e.id)}/contract`;
}

export async function list(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Personal", {
    subtitle: "Mitarbeiter mit Stammdaten, Stundenlohn und Arbeitsvertrag.",
    actions: [linkButton("Neuer Mitarbeiter", "#/personal/neu", { primary: true }), linkButton("Arbeitszeiten", "#/arbeitszeiten")],
  }), noticeBox(), body);
  const employees = await api.get("/api/employees");
  const table = dataTable([
    { label: "Personalnr.", value: (e) => e.employee_number, sort: (e) => e.employee_number },
    { label: "Name", value: (e) => h("span", {}, h("strong", {}, `${e.last_name}, ${e.first_name}`),
      e.email || e.phone ? h("span", { class: "muted block" }, [e.email, e.phone].filter(Boolean).join(" · ")) : null), sort: (e) => `${e.last_name} ${e.first_name}` },
    { label: "Position", value: (e) => h("span", {}, e.position,
      h("span", { class: "muted block" }, EMPLOYMENT_TYPES[e.employment_type] ?? e.employment_type)), sort: (e) => e.position },
    { label: "Eintritt", value: (e) => formatDate(e.start_date), sort: (e) => e.start_date, className: "nowrap" },
    { label: "Stundenlohn", value: (e) => (e.hourly_wage_cents ? formatMoney(e.hourly_wage_cents) : "–"), sort: (e) => e.hourly_wage_cents, numeric: true },
    { label: "Status", value: (e) => h("span", { class: ["badge", e.active ? "badge-paid" : "badge-open"] }, e.active ? "aktiv" : "inaktiv"), sort: (e) => (e.active ? 0 : 1) },
    { label: "Aktionen", value: (e) => h("div", { class: "row-actions stacked" },
      linkButton("Bearbeiten", `#/personal/${encodeURIComponent(e.id)}`, { small: true, label: `${employeeName(e)} bearbeiten` }),
      e.contract_available ? h("button", { type: "button", class: "secondary small", "aria-label": `Vertrag von ${employeeName(e)} ansehen`,
        onclick: () => showPdf({ title: `Arbeitsvertrag ${employeeName(e)}`, path: contractPath(e) }) }, "Vertrag") : null) },
  ], { caption: "Mitarbeiter", empty: "Noch keine Mitarbeiter erfasst." });
  let text = "";
  const show = () => table.update(employees.filter((e) => matchesText(text, e.employee_number, e.first_name, e.last_name, e.position, e.email)));
  show();
  body.replaceChildren(h("div", { class: "toolbar" }, filterBox("Suchen", (value) => { text = value; show(); })), table.node);
}

// New employee (no id) or an existing one (params.id).
export async function form(root, { params }) {
  const editing = Boolean(params.id);
  const body = h("div", {}, loading());
  root.append(pageHeader(editing ? "Mitarbeiter bearbeiten" : "Neuer Mitarbeiter", { actions: [linkButton("Zur Mitarbeiterliste", "#/personal")] }), body);
  let employee = null;
  if (editing) {
    employee = (await api.get("/api/employees")).find((e) => e.id === params.id) ?? null;
    if (!employee) {
      body.replaceChildren(h("p", { class: "empty" }, "Dieser Mitarbeiter wurde nicht gefunden. ", h("a", { href: "#/personal" }, "Zur Mitarbeiterliste")));
      return;
    }
    root.querySelector("h1").textContent = `${employeeName(employee)} bearbeiten`;
  }
  const value = (key, fallback = "") => (employee ? employee[key] ?? fallback : fallback);

  const fields = {
    employee_number: textField("Personalnummer", { maxlength: 50, required: editing, value: value("employee_number"),
      hint: editing ? null : "Leer lassen für die nächste freie Nummer (z. B. MA-0001)." }),
    first_name: textField("Vorname", { required: true, maxlength: 100, value: value("first_name") }),
    last_name: textField("Nachname", { required: true, maxlength: 100, value: value("last_name") }),
    position: textField("Position", { required: true, maxlength: 200, value: value("position") }),
    employment_type: selectField("Beschäftigungsart", Object.entries(EMPLOYMENT_TYPES).map(([key, label]) => ({ value: key, label })),
      { value: value("employment_type", "full_time") }),
    start_date: dateField("Eintrittsdatum", { required: true, value: value("start_date", todayIso()) }),
    email: textField("E-Mail", { type: "email", maxlength: 200, value: value("email"), autocomplete: "off" }),
    phone: textField("Telefon", { type: "tel", maxlength: 100, value: value("phone"), autocomplete: "off" }),
    hourly_wage: moneyField("Stundenlohn brutto (€)", { value: employee?.hourly_wage_cents ? formatAmountInput(employee.hourly_wage_cents) : "",
      hint: "Für die Bewertung der Arbeitszeiten in den Kennzahlen." }),
    worker_number: textField("Arbeitnehmernummer", { maxlength: 50, value: value("worker_number") }),
    social_security_number: textField("Sozialversicherungsnummer", { maxlength: 50, value: value("social_security_number") }),
    health_insurance: textField("Krankenkasse", { maxlength: 200, value: value("health_insurance") }),
    marital_status: textField("Familienstand", { maxlength: 100, value: value("marital_status") }),
  };
  const active = editing ? checkboxField("Aktiv (kann Arbeitszeiten erhalten)", { checked: employee.active }) : null;
  const contractFile = fileField(employee?.contract_available ? "Neuen Arbeitsvertrag hochladen (PDF)" : "Arbeitsvertrag (PDF, optional)",
    { accept: "application/pdf,.pdf", hint: "PDF-Datei bis 10 MB." });
  const removeContract = employee?.contract_available ? checkboxField("Gespeicherten Arbeitsvertrag entfernen") : null;
  const progress = h("p", { class: "muted", role: "status" });
  const alert = alertRegion();
  const submit = h("button", { type: "submit", class: "primary" }, editing ? "Änderungen speichern" : "Mitarbeiter anlegen");

  const currentContract = employee?.contract_available
    ? h("div", { class: "linked-document" },
      h("span", {}, "Gespeichert: ", h("strong", {}, employee.contract_filename), h("span", { class: "muted" }, ` (${formatBytes(employee.contract_size_bytes)})`)),
      pdfButton("Vertrag ansehen", `Arbeitsvertrag ${employeeName(employee)}`, contractPath(employee)))
    : null;

  const formNode = h("form", { class: "form", novalidate: true }, alert.node,
    section("Person und Beschäftigung",
      h("div", { class: "grid-2" }, fields.first_name.node, fields.last_name.node),
      h("div", { class: "grid-2" }, fields.employee_number.node, fields.position.node),
      h("div", { class: "grid-2" }, fields.employment_type.node, fields.start_date.node),
      h("div", { class: "grid-2" }, fields.email.node, fields.phone.node),
      active?.node),
    section("Lohn und Sozialversicherung",
      h("div", { class: "grid-2" }, fields.hourly_wage.node, fields.worker_number.node),
      h("div", { class: "grid-2" }, fields.social_security_number.node, fields.health_insurance.node),
      h("div", { class: "grid-2" }, fields.marital_status.node, h("div", {}))),
    section("Arbeitsvertrag", currentContract, contractFile.node, removeContract?.node, progress),
    h("div", { class: "actions sticky-actions" }, submit, linkButton("Abbrechen", "#/personal")));

  onSubmit(formNode, alert, async () => {
    const payload = {};
    for (const [key, field] of Object.entries(fields)) payload[key] = field.input.value;
    const wage = fields.hourly_wage.input.value.trim();
    if (wage) {
      const cents = amountToCents(wage);
      if (cents === null) fail("Stundenlohn: Bitte einen gültigen Betrag eingeben, z. B. 14,50.");
      payload.hourly_wage = centsToDecimal(cents);
    }
    const file = contractFile.input.files[0];
    const removing = Boolean(removeContract?.input.checked);
    if (file && !removing) {
      const problem = pdfProblem(file, "Arbeitsvertrag");
      if (problem) fail(problem);
      progress.textContent = `${file.name} wird gelesen …`;
      payload.contract_filename = file.name;
      payload.contract_content_base64 = await readAsBase64(file, (fraction) => {
        progress.textContent = `${file.name} wird gelesen … ${Math.round(fraction * 100)} %`;
      });
      progress.textContent = `${file.name} wird hochgeladen …`;
    }
    let saved;
    try {
      if (editing) {
        payload.active = active.input.checked;
        payload.remove_contract = removing;
        saved = await api.put(`/api/employees/${encodeURIComponent(employee.id)}`, payload);
      } else {
        saved = await api.post("/api/employees", payload);
      }
    } finally {
      progress.textContent = "";
    }
    setNotice({ message: editing
      ? `Die Angaben von ${employeeName(saved)} wurden gespeichert.`
      : `${employeeName(saved)} wurde als Mitarbeiter ${saved.employee_number} angelegt.` });
    navigate("/personal");
  });

  body.replaceChildren(formNode);
}
