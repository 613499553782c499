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

// The region next to a form that shows the server's message; it takes the focus when filled.
export function alertRegion() {
  const node = h("div", { class: "alert", role: "alert", tabindex: "-1", hidden: true });
  return {
    node,
    show(message) {
      node.textContent = message;
      node.hidden = false;
      node.focus();
    },
    clear() {
      node.textContent = "";
      node.hidden = true;
    },
  };
}

// Wires a form: on submit the alert is cleared, the buttons are disabled, action() runs; a thrown
// error's message lands in the alert region. The form's values are never reset here.
export function onSubmit(form, alert, action) {
  let running = false;
  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (running) return;
    running = true;
    const buttons = [...form.querySelectorAll("button")];
    const before = buttons.map((button) => button.disabled);
    buttons.forEach((button) => { button.disabled = true; });
    form.setAttribute("aria-busy", "true");
    alert.clear();
    try {
      await action(event.submitter ?? null);
    } catch (error) {
      alert.show(error?.message || "Die Aktion ist fehlgeschlagen.");
    } finally {
      running = false;
      form.removeAttribute("aria-busy");
      if (form.isConnected) buttons.forEach((button, index) => { button.disabled = before[index]; });
    }
  });
}

// A client-side check that fails like a server message.
export class FormError extends Error {}
export function fail(message) {
  throw new FormError(message);
}

// Required amount from an input, as the decimal text the API reads ("1234.56").
export function requiredAmount(input, label) {
  const cents = amountToCents(input.value);
  if (cents === null) fail(`${label}: Bitte einen gültigen Betrag eingeben, z. B. 1.234,56.`);
  if (cents <= 0) fail(`${label} muss größer als 0 sein.`);
  return centsToDecimal(cents);
}
