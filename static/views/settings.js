// Einstellungen: the company profile with the logo, the password change (with the current
// password) and, for the owner, the user profiles of the company.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatTimestamp } from "../lib/format.js";
import { dataTable } from "../lib/tables.js";
import { textField, checkboxField, selectField, alertRegion, onSubmit, fail } from "../lib/forms.js";
import { readAsBase64 } from "../lib/upload.js";
import { setUser } from "../lib/shell.js";
import { pageHeader, section, loading } from "./common.js";
import { E_INVOICE_DUTY } from "./e-invoice-export.js";

const E_INVOICE_DEFAULTS = [
  { value: "none", label: "Keine Voreinstellung" },
  { value: "xrechnung", label: "XRechnung (XML)" },
  { value: "zugferd", label: "ZUGFeRD / Factur-X (PDF mit XML)" },
];

const MAX_LOGO_BYTES = 2 * 1024 * 1024;
const LEGAL_FORMS = [
  { value: "sole_proprietorship", label: "Einzelunternehmen (Kapital 0880, Privat 1800/1890)" },
  { value: "partnership", label: "Personengesellschaft (Kapital 0880, Privat 1800/1890)" },
  { value: "corporation", label: "Kapitalgesellschaft – GmbH, UG, AG (Gewinnvortrag 0860)" },
];

const PROFIT_METHODS = [
  { value: "balance_sheet", label: "Bilanzierung (Jahresabschluss mit Bilanz und GuV)" },
  { value: "cash_basis", label: "Einnahmen-Überschuss-Rechnung (EÜR)" },
];
const PROFIT_METHOD_HINT = "Die EÜR dürfen Freiberufler und Gewerbetreibende ohne Buchführungspflicht wählen "
  + "(§ 141 AO: höchstens 800.000 € Umsatz und 80.000 € Gewinn im Jahr); die Umsatzsteuer nach vereinnahmten "
  + "Entgelten (Ist-Versteuerung, § 20 UStG) gestattet das Finanzamt auf Antrag, etwa bei höchstens 800.000 € "
  + "Vorjahresumsatz oder für Freiberufler.";

function success(node, message) {
  node.textContent = message;
  node.hidden = false;
}

function profileSection(user, onSaved) {
  const fields = {
    first_name: textField("Vorname", { value: user.first_name, required: true, maxlength: 100, autocomplete: "given-name" }),
    last_name: textField("Name", { value: user.last_name, required: true, maxlength: 100, autocomplete: "family-name" }),
    username: textField("Benutzername", { value: user.username, required: true, maxlength: 80, autocomplete: "username" }),
    company_name: textField("Unternehmensname", { value: user.company_name, required: true, maxlength: 200, autocomplete: "organization" }),
    street: textField("Straße", { value: user.street, required: true, maxlength: 200 }),
    house_number: textField("Hausnummer", { value: user.house_number, required: true, maxlength: 20 }),
    postal_code: textField("Postleitzahl", { value: user.postal_code, required: true, maxlength: 20, inputmode: "numeric" }),
    city: textField("Ort", { value: user.city, required: true, maxlength: 100 }),
    vat_id: textField("Umsatzsteuer-ID", { value: user.vat_id, maxlength: 50 }),
    small_business: checkboxField("Kleinunternehmer (ohne Umsatzsteuer nach § 19 UStG)", { checked: user.small_business }),
    legal_form: selectField("Rechtsform", LEGAL_FORMS, { value: user.legal_form ?? "sole_proprietorship",
      hint: "Bestimmt das Eigenkapitalkonto, auf das die Ergebnisse der Vorjahre vorgetragen werden (0880 oder 0860)." }),
    profit_method: selectField("Gewinnermittlung", PROFIT_METHODS, { value: user.profit_method ?? "balance_sheet", hint: PROFIT_METHOD_HINT }),
    tax_number: textField("Steuernummer", { value: user.tax_number ?? "", maxlength: 30 }),
    country_code: textField("Ländercode", { value: user.country_code ?? "DE", maxlength: 2, hint: "ISO 3166-1, z. B. DE" }),
    email: textField("E-Mail", { value: user.email ?? "", type: "email", maxlength: 200 }),
    phone: textField("Telefon", { value: user.phone ?? "", type: "tel", maxlength: 100 }),
    iban: textField("IBAN", { value: user.iban ?? "", maxlength: 42, autocomplete: "off" }),
    bic: textField("BIC", { value: user.bic ?? "", maxlength: 14, autocomplete: "off" }),
    bank_name: textField("Name der Bank", { value: user.bank_name ?? "", maxlength: 200 }),
    payment_terms_days: textField("Zahlungsziel in Tagen", { value: String(user.payment_terms_days ?? 14), inputmode: "numeric", maxlength: 3 }),
    register_court: textField("Registergericht", { value: user.register_court ?? "", maxlength: 200, hint: "Nur für eingetragene Unternehmen, z. B. Amtsgericht Berlin-Charlottenburg" }),
    register_number: textField("Registernummer", { value: user.register_number ?? "", maxlength: 100, hint: "z. B. HRB 12345" }),
    managing_directors: textField("Geschäftsführung", { value: user.managing_directors ?? "", maxlength: 500 }),
    e_invoice_default: selectField("E-Rechnung als Voreinstellung", E_INVOICE_DEFAULTS, { name: "e_invoice_default",
      value: user.e_invoice_default ?? "none", hint: E_INVOICE_DUTY }),
  };
  const alert = alertRegion();
  const saved = h("p", { class: "notice", role: "status", hidden: true });
  const form = h("form", { class: "form", novalidate: true }, alert.node, saved,
    h("div", { class: "grid-2" }, fields.first_name.node, fields.last_name.node),
    fields.username.node,
    h("div", { class: "grid-2" }, fields.company_name.node, fields.vat_id.node),
    h("div", { class: "grid-address" }, fields.street.node, fields.house_number.node),
    h("div", { class: "grid-city" }, fields.postal_code.node, fields.city.node),
    fields.small_business.node,
    fields.legal_form.node,
    fields.profit_method.node,
    h("h3", {}, "Steuer, Kontakt und Bank (für Rechnungen)"),
    h("div", { class: "grid-2" }, fields.tax_number.node, fields.country_code.node),
    h("div", { class: "grid-2" }, fields.email.node, fields.phone.node),
    h("div", { class: "grid-2" }, fields.iban.node, fields.bic.node),
    h("div", { class: "grid-2" }, fields.bank_name.node, fields.payment_terms_days.node),
    h("div", { class: "grid-2" }, fields.register_court.node, fields.register_number.node),
    fields.managing_directors.node,
    fields.e_invoice_default.node,
    h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Profil speichern")));
  onSubmit(form, alert, async () => {
    saved.hidden = true;
    const payload = {};
    for (const [key, field] of Object.entries(fields)) {
      payload[key] = field.input.type === "checkbox" ? field.input.checked : field.input.value;
    }
    onSaved(await api.put("/api/profile", payload));
    success(saved, "Das Profil wurde gespeichert.");
  });
  return section("Unternehmensprofil", h("p", { class: "muted" }, "Diese Angaben stehen im Briefkopf Ihrer Rechnungen und Angebote."), form);
}

function logoSection(user, onSaved) {
  const alert = alertRegion();
  const saved = h("p", { class: "notice", role: "status", hidden: true });
  const preview = h("div", { class: "logo-preview" });
  const fileInput = h("input", { type: "file", id: "logo-datei", accept: "image/png,image/jpeg" });
  const removeButton = h("button", { type: "button", class: "danger" }, "Logo entfernen");
  let current = user;

  function showLogo() {
    preview.replaceChildren(current.logo_available
      ? h("img", { src: `/api/profile/logo?v=${encodeURIComponent(current.updated_at)}`, alt: `Logo von ${current.company_name}` })
      : h("p", { class: "muted" }, "Noch kein Logo hinterlegt."));
    removeButton.hidden = !current.logo_available;
  }
  const form = h("form", { class: "form", novalidate: true }, alert.node, saved, preview,
    h("div", { class: "field" }, h("label", { for: fileInput.id }, "Logo-Datei (PNG oder JPEG, höchstens 2 MB)"), fileInput),
    h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Logo hochladen"), removeButton));
  onSubmit(form, alert, async () => {
    saved.hidden = true;
    const file = fileInput.files[0];
    if (!file) fail("Bitte eine Bilddatei auswählen.");
    if (!["image/png", "image/jpeg"].includes(file.type)) fail("Als Logo sind PNG- oder JPEG-Dateien zulässig.");
    if (file.size === 0 || file.size > MAX_LOGO_BYTES) fail("Das Logo ist leer oder größer als 2 MB.");
    const content = await readAsBase64(file);
    current = await api.post("/api/profile/logo", { filename: file.name, mime_type: file.type, content_base64: content });
    onSaved(current);
    fileInput.value = "";
    showLogo();
    success(saved, "Das Logo wurde gespeichert.");
  });
  removeButton.addEventListener("click", async () => {
    alert.clear();
    removeButton.disabled = true;
    try {
      current = await api.del("/api/profile/logo");
      onSaved(current);
      showLogo();
      success(saved, "Das Logo wurde entfernt.");
    } catch (error) {
      alert.show(error.message);
    } finally {
      removeButton.disabled = false;
    }
  });
  showLogo();
  return section("Logo", form);
}

function passwordSection() {
  const current = textField("Aktuelles Passwort", { type: "password", required: true, autocomplete: "current-password" });
  const next = textField("Neues Passwort", { type: "password", required: true, autocomplete: "new-password", hint: "Mindestens 8 Zeichen." });
  const repeat = textField("Neues Passwort wiederholen", { type: "password", required: true, autocomplete: "new-password" });
  const alert = alertRegion();
  const saved = h("p", { class: "notice", role: "status", hidden: true });
  const form = h("form", { class: "form narrow", novalidate: true }, alert.node, saved, current.node, next.node, repeat.node,
    h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Passwort ändern")));
  onSubmit(form, alert, async () => {
    saved.hidden = true;
    if (!current.input.value) fail("Bitte das aktuelle Passwort eingeben.");
    if (!next.input.value) fail("Bitte ein neues Passwort eingeben.");
    if (next.input.value !== repeat.input.value) fail("Die beiden neuen Passwörter stimmen nicht überein.");
    await api.put("/api/profile", { current_password: current.input.value, password: next.input.value });
    for (const field of [current, next, repeat]) field.input.value = "";
    success(saved, "Das Passwort wurde geändert. Andere Anmeldungen mit dem alten Passwort sind beendet.");
  });
  return section("Passwort ändern", form);
}

// The owner's switch for self-registration: while it is open, anyone who reaches this computer
// over the network may create a user profile of the company. Saved only by its button.
function registrationForm(user) {
  const open = checkboxField("Registrierung neuer Benutzerprofile erlauben", { checked: Boolean(user.registration_open),
    hint: "Solange die Registrierung offen ist, kann jeder, der diesen Rechner im Netz erreicht, ein Benutzerprofil anlegen "
      + "und damit die Buchhaltung des Unternehmens einsehen und bebuchen. Schließen Sie sie wieder, sobald alle Mitarbeitenden registriert sind." });
  const alert = alertRegion();
  const saved = h("p", { class: "notice", role: "status", hidden: true });
  const state = (isOpen) => (isOpen ? "Die Registrierung ist offen: Die Anmeldeseite bietet „Benutzerprofil registrieren“ an."
    : "Die Registrierung ist geschlossen: Neue Profile legt nur der Inhaber an.");
  const current = h("p", { class: "muted" }, state(Boolean(user.registration_open)));
  const form = h("form", { class: "form", novalidate: true }, h("h3", {}, "Selbstregistrierung"), alert.node, saved,
    current, open.node,
    h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Registrierung speichern")));
  onSubmit(form, alert, async () => {
    saved.hidden = true;
    const answer = await api.put("/api/profile", { registration_open: open.input.checked });
    open.input.checked = Boolean(answer.registration_open);
    current.textContent = state(open.input.checked);
    success(saved, open.input.checked ? "Die Registrierung wurde geöffnet." : "Die Registrierung wurde geschlossen.");
  }, { booking: true });  // Enter on the box does not save: only the button does
  return form;
}

function usersSection(user) {
  const table = dataTable([
    { label: "Name", value: (u) => u.display_name, sort: (u) => u.display_name },
    { label: "Benutzername", value: (u) => u.username, sort: (u) => u.username },
    { label: "Rolle", value: (u) => (u.role === "owner" ? "Inhaber" : "Benutzer"), sort: (u) => u.role },
    { label: "Angelegt", value: (u) => formatTimestamp(u.created_at), sort: (u) => u.created_at },
  ], { caption: "Benutzerprofile", empty: "Keine Benutzerprofile vorhanden." });
  const content = h("div", {}, loading());
  const load = async () => table.update(await api.get("/api/users"));
  let form = null;
  if (user.role === "owner") {
    const fields = {
      first_name: textField("Vorname", { required: true, maxlength: 100 }),
      last_name: textField("Name", { required: true, maxlength: 100 }),
      username: textField("Benutzername", { required: true, maxlength: 80, autocomplete: "off", hint: "Mindestens 3 Zeichen, ohne Leerzeichen." }),
      password: textField("Passwort", { type: "password", required: true, autocomplete: "new-password", hint: "Mindestens 8 Zeichen." }),
    };
    const alert = alertRegion();
    const saved = h("p", { class: "notice", role: "status", hidden: true });
    form = h("form", { class: "form", novalidate: true }, h("h3", {}, "Weiteres Benutzerprofil anlegen"),
      h("p", { class: "muted" }, "Das neue Profil übernimmt die Firmendaten des Inhabers."), alert.node, saved,
      h("div", { class: "grid-2" }, fields.first_name.node, fields.last_name.node),
      h("div", { class: "grid-2" }, fields.username.node, fields.password.node),
      h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Benutzer anlegen")));
    onSubmit(form, alert, async () => {
      saved.hidden = true;
      const payload = {};
      for (const [key, field] of Object.entries(fields)) payload[key] = field.input.value;
      const created = await api.post("/api/users", payload);
      for (const field of Object.values(fields)) field.input.value = "";
      success(saved, `Das Benutzerprofil „${created.username}“ wurde angelegt.`);
      await load();
    });
  }
  load().then(() => content.replaceChildren(...[table.node, form ?? h("p", { class: "muted" }, "Weitere Benutzerprofile legt der Inhaber an."),
    user.role === "owner" ? registrationForm(user) : null].filter(Boolean)),
    (error) => content.replaceChildren(h("div", { class: "alert", role: "alert" }, error.message)));
  return section("Benutzer", content);
}

export async function page(root) {
  const body = h("div", {}, loading());
  root.append(pageHeader("Einstellungen"), body);
  const user = await api.get("/api/profile");
  const updated = (next) => setUser(next);
  body.replaceChildren(h("div", { class: "settings-grid" },
    profileSection(user, updated),
    h("div", {}, logoSection(user, updated), passwordSection())),
    usersSection(user));
}
