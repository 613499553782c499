// Form building blocks: labelled fields, the alert region for the server's message, and the
// submit helper that disables the buttons while a request runs and keeps every value on failure.
import { h, uid } from "./dom.js";
import { formatAmountInput, amountToCents, centsToDecimal } from "./format.js";

// One labelled field. The label is always visible and tied to the control by for/id.
function wrap(label, control, { hint, className } = {}) {
  const id = control.id || uid("f");
  control.id = id;
  let hintNode = null;
  if (hint) {
    hintNode = h("p", { class: "field-hint", id: `${id}-hint` }, hint);
    control.setAttribute("aria-describedby", hintNode.id);
  }
  const node = h("div", { class: ["field", className] }, h("label", { for: id }, label), control, hintNode);
  return { node, input: control };
}

// Text-like input: type text, password, email, tel, date, number …
export function textField(label, { name, type = "text", value = "", required, maxlength, autocomplete,
  inputmode, placeholder, readonly, hint, className } = {}) {
  const input = h("input", { name, type, value, required, maxlength, autocomplete, inputmode,
    placeholder, readonly });
  return wrap(label, input, { hint, className });
}

export function dateField(label, options = {}) {
  return textField(label, { ...options, type: "date" });
}

// Amount input: accepts "1.234,56", "1234,56" and "1234.56" and shows it German after leaving.
export function moneyField(label, { name, value = "", required, hint, className } = {}) {
  const field = textField(label, { name, value, required, inputmode: "decimal", autocomplete: "off",
    placeholder: "0,00", hint, className });
  field.input.classList.add("amount");
  field.input.addEventListener("blur", () => {
    const cents = amountToCents(field.input.value);
    if (cents !== null && cents >= 0) field.input.value = formatAmountInput(cents);
  });
  return field;
}

export function textareaField(label, { name, value = "", rows = 3, maxlength, required, placeholder, hint, className } = {}) {
  const input = h("textarea", { name, rows, maxlength, required, placeholder });
  input.value = value;
  return wrap(label, input, { hint, className });
}

// options: [{value, label}] or [{group, options: [...]}]
export function selectField(label, options, { name, value, required, hint, className } = {}) {
  const input = h("select", { name, required });
  setOptions(input, options, value);
  return wrap(label, input, { hint, className });
}

export function setOptions(select, options, value) {
  const build = (option) => h("option", { value: option.value, disabled: option.disabled }, option.label);
  select.replaceChildren(...options.map((option) => option.group
    ? h("optgroup", { label: option.group }, option.options.map(build))
    : build(option)));
  if (value !== undefined && value !== null) select.value = String(value);
}

// File choice with a visible label; accept limits the offered file types (".pdf,application/pdf").
export function fileField(label, { name, accept, multiple, hint, className } = {}) {
  const input = h("input", { type: "file", name, accept, multiple });
  return wrap(label, input, { hint, className });
}

export function checkboxField(label, { name, checked = false, hint } = {}) {
  const input = h("input", { type: "checkbox", name, checked, id: uid("f") });
  const hintNode = hint ? h("p", { class: "field-hint", id: `${input.id}-hint` }, hint) : null;
  if (hintNode) input.setAttribute("aria-describedby", hintNode.id);
  const node = h("div", { class: "field field-check" }, input, h("label", { for: input.id }, label), hintNode);
  return { node, input };
}

// A group of radio buttons inside a fieldset with a visible legend.
export function radioGroup(legend, options, { name, value } = {}) {
  const groupName = name ?? uid("r");
  const inputs = options.map((option) => h("input", { type: "radio", name: groupName, value: option.value,
    checked: String(option.value) === String(value), id: uid("r") }));
  const node = h("fieldset", { class: "field radio-group" }, h("legend", {}, legend),
    options.map((option, index) => h("span", { class: "radio" }, inputs[index],
      h("label", { for: inputs[index].id }, option.label))));
  return { node, inputs, get value() { return inputs.find((input) => input.checked)?.value ?? ""; } };
}

// The region next to a form that shows the server's message; it takes the focus when filled
// (unless the focus belongs to a marked field).
export function alertRegion() {
  const node = h("div", { class: "alert", role: "alert", tabindex: "-1", hidden: true });
  return {
    node,
    show(message, { focus = true } = {}) {
      node.textContent = message;
      node.hidden = false;
      if (focus) node.focus();
    },
    clear() {
      node.textContent = "";
      node.hidden = true;
    },
  };
}

// A client-side check that fails like a server message.
export class FormError extends Error {}

// Checks that failed at their fields: [{input, message}].
export class FieldErrors extends Error {
  constructor(errors) {
    super(errors.map((error) => error.message).join(" "));
    this.errors = errors;
  }
}

// Throws the message; with an input it is shown at that field.
export function fail(message, input) {
  if (input) throw new FieldErrors([{ input, message }]);
  throw new FormError(message);
}

function describedBy(input) {
  return (input.getAttribute("aria-describedby") ?? "").split(/\s+/).filter(Boolean);
}

// Marks a field as wrong: aria-invalid, and the message below it, tied by aria-describedby.
export function showFieldError(input, message) {
  clearFieldError(input);
  const target = input.closest(".field") ?? input.parentElement;
  const errorId = `${input.id || (input.id = uid("f"))}-error`;
  const note = h("p", { class: "field-error", id: errorId }, message);
  target.append(note);
  input.setAttribute("aria-invalid", "true");
  input.setAttribute("aria-describedby", [...describedBy(input), errorId].join(" "));
  input.addEventListener("input", () => clearFieldError(input), { once: true });
  input.addEventListener("change", () => clearFieldError(input), { once: true });
}

export function clearFieldError(input) {
  if (!input.id) return;
  const errorId = `${input.id}-error`;
  document.getElementById(errorId)?.remove();
  input.removeAttribute("aria-invalid");
  const rest = describedBy(input).filter((id) => id !== errorId);
  if (rest.length) input.setAttribute("aria-describedby", rest.join(" "));
  else input.removeAttribute("aria-describedby");
}

export function clearFieldErrors(form) {
  for (const input of form.querySelectorAll("[aria-invalid='true']")) clearFieldError(input);
}

const AMOUNT_MESSAGE = "Bitte einen gültigen Betrag eingeben, z. B. 1.234,56.";
const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

// The checks the browser can make before sending: every enabled, editable required control is
// filled (the message of an empty one: its data-required-message, else a general one), amounts read as amounts, dates are complete and e-mail addresses look like ones.
export function fieldProblems(form) {
  const problems = [];
  for (const input of form.querySelectorAll("input, select, textarea")) {
    if (input.disabled || input.readOnly || input.type === "hidden" || input.closest("[hidden]")) continue;
    if (input.type === "checkbox" || input.type === "radio" || input.type === "file") continue;
    const value = input.value.trim();
    if (input.type === "date" && input.validity.badInput) {
      problems.push({ input, message: "Bitte ein vollständiges Datum eingeben (TT.MM.JJJJ)." });
    } else if (!value) {
      if (input.required) {
        problems.push({ input, message: input.dataset.requiredMessage
          ?? (input.tagName === "SELECT" ? "Bitte auswählen." : "Bitte ausfüllen.") });
      }
    } else if (input.classList.contains("amount") && amountToCents(value) === null) {
      problems.push({ input, message: AMOUNT_MESSAGE });
    } else if (input.type === "email" && !EMAIL_PATTERN.test(value)) {
      problems.push({ input, message: "Bitte eine gültige E-Mail-Adresse eingeben, z. B. name@firma.de." });
    }
  }
  return problems;
}

// Enter in a field does not send the form: bookings need a click on their button.
export function keepEnterFromSubmitting(form) {
  form.addEventListener("keydown", (event) => {
    const target = event.target;
    if (event.key !== "Enter" || !(target instanceof HTMLElement)) return;
    if (target.tagName === "TEXTAREA" || target.tagName === "BUTTON" || target.tagName === "A") return;
    if (target.tagName === "INPUT" && ["submit", "button", "reset"].includes(target.type)) return;
    event.preventDefault();
  });
}

// Wires a form: on submit the alert and the field marks are cleared, the browser's checks run
// (each problem is shown at its field and the first such field takes the focus), the buttons
// are disabled and action() runs; a thrown error's message lands in the alert region, a
// FieldErrors at its fields. The form's values are never reset here. With `booking`, Enter in a
// field never sends the form.
export function onSubmit(form, alert, action, { booking = false } = {}) {
  let running = false;
  if (booking) keepEnterFromSubmitting(form);
  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (running) return;
    alert.clear();
    clearFieldErrors(form);
    const problems = fieldProblems(form);
    if (problems.length) {
      showProblems(form, alert, problems);
      return;
    }
    running = true;
    const buttons = [...form.querySelectorAll("button")];
    const before = buttons.map((button) => button.disabled);
    buttons.forEach((button) => { button.disabled = true; });
    form.setAttribute("aria-busy", "true");
    try {
      await action(event.submitter ?? null);
    } catch (error) {
      if (error instanceof FieldErrors) showProblems(form, alert, error.errors);
      else alert.show(error?.message || "Die Aktion ist fehlgeschlagen.");
    } finally {
      running = false;
      form.removeAttribute("aria-busy");
      if (form.isConnected) buttons.forEach((button, index) => { button.disabled = before[index]; });
    }
  });
}

function showProblems(form, alert, problems) {
  for (const { input, message } of problems) showFieldError(input, message);
  const count = problems.length;
  alert.show(count === 1 ? "Bitte das markierte Feld prüfen." : `Bitte die ${count} markierten Felder prüfen.`, { focus: false });
  // After the buttons are enabled again, so that the focus is not lost to a disabled control.
  setTimeout(() => problems[0].input.focus(), 0);
}

// Required amount from an input, as the decimal text the API reads ("1234.56"); the problem is
// shown at the field. `subject` names the amount in the sentence "… muss größer als 0 sein.".
export function requiredAmount(input, subject) {
  const cents = amountToCents(input.value);
  if (cents === null) fail(AMOUNT_MESSAGE, input);
  if (cents <= 0) fail(`${subject} muss größer als 0 sein.`, input);
  return centsToDecimal(cents);
}
