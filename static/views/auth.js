// Sign-in screens: the first start (owner and company data), the login, and the registration
// of a further user profile, whose company data is taken over from the owner; registration is
// offered only while the owner has opened it.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { textField, checkboxField, alertRegion, onSubmit, fail } from "../lib/forms.js";

let signedIn = () => {};
// app.js passes the function that continues after a successful sign-in.
export function onSignedIn(handler) {
  signedIn = handler;
}

function authCard(title, intro, form, footer) {
  return h("div", { class: "auth" },
    h("div", { class: "auth-brand" }, h("span", { class: "brand-mark", "aria-hidden": "true" }, "K"), "Kontavia"),
    h("section", { class: "card auth-card" }, h("h1", { tabindex: "-1" }, title),
      intro ? h("p", { class: "muted" }, intro) : null, form, footer));
}

function credentialFields({ newPassword }) {
  return {
    username: textField("Benutzername", { name: "username", required: true, maxlength: 80, autocomplete: "username",
      hint: newPassword ? "Mindestens 3 Zeichen, ohne Leerzeichen." : undefined }),
    password: textField("Passwort", { name: "password", type: "password", required: true,
      autocomplete: newPassword ? "new-password" : "current-password",
      hint: newPassword ? "Mindestens 8 Zeichen." : undefined }),
  };
}

function nameFields() {
  return {
    first_name: textField("Vorname", { name: "first_name", required: true, maxlength: 100, autocomplete: "given-name" }),
    last_name: textField("Name", { name: "last_name", required: true, maxlength: 100, autocomplete: "family-name" }),
  };
}

export async function login(root) {
  const fields = credentialFields({ newPassword: false });
  const alert = alertRegion();
  const form = h("form", { class: "form", novalidate: true }, alert.node, fields.username.node, fields.password.node,
    h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Anmelden")));
  onSubmit(form, alert, async () => {
    if (!fields.username.input.value.trim() || !fields.password.input.value) fail("Bitte Benutzername und Passwort eingeben.");
    const answer = await api.publicPost("/api/auth/login", {
      username: fields.username.input.value, password: fields.password.input.value });
    signedIn(answer.user);
  });
  const footer = h("p", { class: "auth-footer", hidden: true }, "Noch kein Benutzerprofil? ",
    h("a", { href: "#/registrieren" }, "Benutzerprofil registrieren"));
  root.append(authCard("Anmelden", "Melden Sie sich mit Ihrem Benutzerprofil an.", form, footer));
  fields.username.input.focus();
  if (await registrationOpen()) footer.hidden = false;
}

// True while the server lets a visitor register a profile (the owner decides; /api/config lists
// "account_registration" only then). Asked afresh each time: the owner may have changed it.
async function registrationOpen() {
  try {
    const config = await api.publicGet("/api/config");
    return (config.features ?? []).includes("account_registration");
  } catch {
    return false;
  }
}

function passwordConfirmation() {
  return textField("Passwort wiederholen", { name: "password_confirmation", type: "password", required: true, autocomplete: "new-password" });
}

function values(fields) {
  const payload = {};
  for (const [key, field] of Object.entries(fields)) {
    payload[key] = field.input.type === "checkbox" ? field.input.checked : field.input.value;
  }
  return payload;
}

export async function setup(root) {
  const company = {
    company_name: textField("Unternehmensname", { name: "company_name", required: true, maxlength: 200, autocomplete: "organization" }),
    street: textField("Straße", { name: "street", required: true, maxlength: 200, autocomplete: "address-line1" }),
    house_number: textField("Hausnummer", { name: "house_number", required: true, maxlength: 20 }),
    postal_code: textField("Postleitzahl", { name: "postal_code", required: true, maxlength: 20, autocomplete: "postal-code", inputmode: "numeric" }),
    city: textField("Ort", { name: "city", required: true, maxlength: 100, autocomplete: "address-level2" }),
    vat_id: textField("Umsatzsteuer-ID (optional)", { name: "vat_id", maxlength: 50 }),
    small_business: checkboxField("Kleinunternehmer (ohne Umsatzsteuer nach § 19 UStG)", { name: "small_business" }),
  };
  const person = { ...nameFields(), ...credentialFields({ newPassword: true }), password_confirmation: passwordConfirmation() };
  const alert = alertRegion();
  const form = h("form", { class: "form", novalidate: true }, alert.node,
    h("fieldset", { class: "group" }, h("legend", {}, "Unternehmen"),
      h("div", { class: "grid-2" }, company.company_name.node, company.vat_id.node),
      h("div", { class: "grid-address" }, company.street.node, company.house_number.node),
      h("div", { class: "grid-city" }, company.postal_code.node, company.city.node),
      company.small_business.node),
    h("fieldset", { class: "group" }, h("legend", {}, "Inhaber und Anmeldung"),
      h("div", { class: "grid-2" }, person.first_name.node, person.last_name.node),
      person.username.node,
      h("div", { class: "grid-2" }, person.password.node, person.password_confirmation.node)),
    h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Einrichtung abschließen")));
  onSubmit(form, alert, async () => {
    const payload = { ...values(company), ...values(person) };
    if (payload.password !== payload.password_confirmation) fail("Die beiden Passwörter stimmen nicht überein.");
    const answer = await api.publicPost("/api/auth/setup", payload);
    signedIn(answer.user);
  });
  root.append(authCard("Willkommen bei Kontavia",
    "Richten Sie zuerst Ihr Unternehmen und Ihr Benutzerprofil als Inhaber ein. Die Angaben erscheinen auf Ihren Rechnungen und Angeboten.",
    form));
  company.company_name.input.focus();
}

export async function register(root) {
  if (!(await registrationOpen())) {
    root.append(authCard("Benutzerprofil registrieren",
      "Die Registrierung ist geschlossen. Neue Benutzerprofile legt der Kontoinhaber unter Einstellungen an.", null,
      h("p", { class: "auth-footer" }, h("a", { href: "#/anmelden" }, "Zurück zur Anmeldung"))));
    return;
  }
  const fields = { ...nameFields(), ...credentialFields({ newPassword: true }), password_confirmation: passwordConfirmation() };
  const alert = alertRegion();
  const form = h("form", { class: "form", novalidate: true }, alert.node,
    h("div", { class: "grid-2" }, fields.first_name.node, fields.last_name.node),
    fields.username.node,
    h("div", { class: "grid-2" }, fields.password.node, fields.password_confirmation.node),
    h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Registrieren")));
  onSubmit(form, alert, async () => {
    const payload = values(fields);
    if (payload.password !== payload.password_confirmation) fail("Die beiden Passwörter stimmen nicht überein.");
    const answer = await api.publicPost("/api/auth/register", payload);
    signedIn(answer.user);
  });
  root.append(authCard("Benutzerprofil registrieren",
    "Ein weiteres Profil für Ihr Unternehmen. Die Firmendaten werden vom Inhaberprofil übernommen.", form,
    h("p", { class: "auth-footer" }, h("a", { href: "#/anmelden" }, "Zurück zur Anmeldung"))));
  fields.first_name.input.focus();
}
