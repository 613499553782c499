// Arbeitszeiten: time entries of active employees on customer projects (day, start, end, break,
// activity) and the list of all entries, filtered by employee and by project, with the hours.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatDate, formatMinutes, todayIso } from "../lib/format.js";
import { dataTable } from "../lib/tables.js";
import { textField, dateField, selectField, setOptions, alertRegion, onSubmit, fail } from "../lib/forms.js";
import { pageHeader, linkButton, loading, section } from "./common.js";
import { employeeName } from "./employees.js";

// "08:00", "16:30", 30 → worked minutes, or null while the times are incomplete.
function workedMinutes(start, end, pause) {
  if (!/^\d\d:\d\d$/.test(start) || !/^\d\d:\d\d$/.test(end)) return null;
  const minutes = (text) => Number(text.slice(0, 2)) * 60 + Number(text.slice(3));
  return minutes(end) - minutes(start) - (Number(pause) || 0);
}

export async function page(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Arbeitszeiten", { subtitle: "Arbeitszeiten der Mitarbeiter auf Kundenprojekten.",
    actions: [linkButton("Zum Personal", "#/personal")] }), body);
  const [employees, partners] = await Promise.all([api.get("/api/employees"), api.get("/api/partners")]);
  let entries = await api.get("/api/time-entries");
  const activeEmployees = employees.filter((e) => e.active);
  const customers = partners.filter((p) => p.partner_type === "customer");
  const projects = customers.flatMap((c) => c.projects.map((project) => ({ ...project, customer: c })));

  // Form
  const employee = selectField("Mitarbeiter", [{ value: "", label: "Bitte wählen …" },
    ...activeEmployees.map((e) => ({ value: e.id, label: `${employeeName(e)} (${e.employee_number})` }))], { required: true });
  const customer = selectField("Kunde", [{ value: "", label: "Bitte wählen …" },
    ...customers.map((c) => ({ value: c.id, label: `${c.name} (${c.partner_number})` }))], { required: true });
  const project = selectField("Projekt", [], { required: true });
  const day = dateField("Arbeitstag", { required: true, value: todayIso() });
  const start = textField("Beginn", { type: "time", required: true, value: "08:00" });
  const end = textField("Ende", { type: "time", required: true, value: "16:30" });
  const pause = textField("Pause (Minuten)", { type: "number", value: "30", inputmode: "numeric" });
  pause.input.min = "0";
  pause.input.step = "1";
  const activity = textField("Tätigkeit", { maxlength: 500 });
  const worked = h("output", { class: "worked" });
  const alert = alertRegion();
  const saved = h("p", { class: "notice", role: "status", hidden: true });

  function fillProjects() {
    const own = projects.filter((p) => p.customer.id === customer.input.value);
    setOptions(project.input, own.length
      ? [{ value: "", label: "Bitte wählen …" }, ...own.map((p) => ({ value: p.id, label: `${p.project_number} – ${p.name}` }))]
      : [{ value: "", label: customer.input.value ? "Keine Projekte bei diesem Kunden" : "Erst den Kunden wählen" }], "");
    project.input.disabled = own.length === 0;
  }
  function showWorked() {
    const minutes = workedMinutes(start.input.value, end.input.value, pause.input.value);
    worked.textContent = minutes === null ? "–" : minutes > 0 ? formatMinutes(minutes) : "Ende muss nach Beginn und Pause liegen";
  }
  customer.input.addEventListener("change", fillProjects);
  fillProjects();

  const missing = !activeEmployees.length
    ? h("p", { class: "hint-box" }, "Es gibt noch keinen aktiven Mitarbeiter. ", h("a", { href: "#/personal/neu" }, "Mitarbeiter anlegen"))
    : !projects.length
      ? h("p", { class: "hint-box" }, "Arbeitszeiten werden Kundenprojekten zugeordnet. ", h("a", { href: "#/geschaeftspartner" }, "Kunden und Projekte anlegen"))
      : null;
  const submit = h("button", { type: "submit", class: "primary", disabled: Boolean(missing) }, "Arbeitszeit speichern");
  const form = h("form", { class: "form", novalidate: true }, alert.node, saved, missing,
    h("div", { class: "grid-3" }, employee.node, customer.node, project.node),
    h("div", { class: "time-grid" }, day.node, start.node, end.node, pause.node,
      h("div", { class: "field" }, h("span", { class: "label", id: "arbeitszeit-label" }, "Arbeitszeit"), worked)),
    activity.node,
    h("div", { class: "actions" }, submit));
  worked.setAttribute("aria-labelledby", "arbeitszeit-label");
  form.addEventListener("input", showWorked);
  showWorked();

  onSubmit(form, alert, async () => {
    saved.hidden = true;
    if (!employee.input.value) fail("Bitte einen Mitarbeiter auswählen.");
    if (!customer.input.value) fail("Bitte einen Kunden auswählen.");
    if (!project.input.value) fail("Bitte ein Projekt des Kunden auswählen.");
    const entry = await api.post("/api/time-entries", {
      work_date: day.input.value, employee_id: employee.input.value, partner_id: customer.input.value,
      project_id: project.input.value, start_time: start.input.value, end_time: end.input.value,
      break_minutes: pause.input.value, description: activity.input.value,
    });
    entries = await api.get("/api/time-entries");
    show();
    activity.input.value = "";
    saved.textContent = `${formatMinutes(entry.duration_minutes)} für ${entry.first_name} ${entry.last_name} am ${formatDate(entry.work_date)} (${entry.project_name}) gespeichert.`;
    saved.hidden = false;
  });

  // List with filters
  const employeeFilter = selectField("Mitarbeiter", [{ value: "", label: "Alle" },
    ...employees.map((e) => ({ value: e.id, label: employeeName(e) }))]);
  const projectFilter = selectField("Kundenprojekt", [{ value: "", label: "Alle" },
    ...projects.map((p) => ({ value: p.id, label: `${p.customer.name}: ${p.project_number} – ${p.name}` }))]);
  const table = dataTable([
    { label: "Datum", value: (t) => formatDate(t.work_date), sort: (t) => `${t.work_date} ${t.start_time}`, className: "nowrap" },
    { label: "Mitarbeiter", value: (t) => `${t.first_name} ${t.last_name}`, sort: (t) => `${t.last_name} ${t.first_name}` },
    { label: "Kunde / Projekt", value: (t) => h("span", {}, t.partner_name,
      h("span", { class: "muted block" }, `${t.project_number} – ${t.project_name}`)), sort: (t) => `${t.partner_name} ${t.project_number}` },
    { label: "Zeit", value: (t) => h("span", { class: "nowrap" }, `${t.start_time}–${t.end_time}`,
      h("span", { class: "muted block" }, `${t.break_minutes} Min. Pause`)) },
    { label: "Arbeitszeit", value: (t) => formatMinutes(t.duration_minutes), sort: (t) => t.duration_minutes, numeric: true },
    { label: "Tätigkeit", value: (t) => h("span", {}, t.description,
      t.created_by_name ? h("span", { class: "muted block" }, `erfasst von ${t.created_by_name}`) : null) },
  ], {
    caption: "Arbeitszeiten",
    empty: "Noch keine Arbeitszeiten erfasst.",
    footer: (rows) => [{ content: `Summe (${rows.length} ${rows.length === 1 ? "Eintrag" : "Einträge"})`, colspan: 4 },
      { content: formatMinutes(rows.reduce((sum, t) => sum + t.duration_minutes, 0)), numeric: true }, { content: "" }],
  });
  function show() {
    table.update(entries.filter((t) => (!employeeFilter.input.value || t.employee_id === employeeFilter.input.value)
      && (!projectFilter.input.value || t.project_id === projectFilter.input.value)));
  }
  employeeFilter.input.addEventListener("change", show);
  projectFilter.input.addEventListener("change", show);
  show();

  body.replaceChildren(section("Arbeitszeit erfassen", form),
    section("Erfasste Arbeitszeiten", h("div", { class: "toolbar" }, employeeFilter.node, projectFilter.node), table.node));
}
