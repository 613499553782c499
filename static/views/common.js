// Pieces every screen uses: the page heading, link buttons, loading and error states, the notice
// of the previous screen, filter boxes, and the German labels of the API's codes.
import { h, uid } from "../lib/dom.js";
import { takeNotice } from "../lib/shell.js";
import { showPdf } from "../lib/pdf.js";

export const INVOICE_TYPES = { outgoing: "Ausgangsrechnung", incoming: "Eingangsrechnung" };
export const INVOICE_STATUS = { open: "offen", partial: "teilweise bezahlt", paid: "bezahlt" };
export const PARTNER_TYPES = { customer: "Kunde", supplier: "Lieferant", service_provider: "Dienstleister" };
export const ACCOUNT_CATEGORIES = { ASSET: "Aktivkonto", LIABILITY: "Passivkonto", EQUITY: "Eigenkapital", REVENUE: "Erlöskonto", EXPENSE: "Aufwandskonto" };
export const ACCOUNT_USAGE = { INCOMING: "Eingangsrechnungen", OUTGOING: "Ausgangsrechnungen", BOTH: "Ein- und Ausgang", SYSTEM: "nur automatisch" };

// The screen's heading (focused after navigation) with optional actions on the right.
export function pageHeader(title, { subtitle, actions = [] } = {}) {
  return h("header", { class: "page-header" },
    h("div", {}, h("h1", { tabindex: "-1" }, title), subtitle ? h("p", { class: "muted" }, subtitle) : null),
    actions.length ? h("div", { class: "actions" }, actions) : null);
}

// label: an accessible name when the visible text alone is ambiguous (a "Bearbeiten" per row).
export function linkButton(text, href, { primary = false, small = false, label } = {}) {
  return h("a", { class: ["button", primary ? "primary" : "secondary", small ? "small" : null], href, "aria-label": label }, text);
}

// A card with a heading; the heading names the region for assistive technology.
export function section(title, ...children) {
  const id = uid("section");
  return h("section", { class: "card", "aria-labelledby": id }, h("h2", { id }, title), children);
}

export function loading(text = "Daten werden geladen …") {
  return h("p", { class: "muted loading", role: "status" }, text);
}

export function errorBox(message) {
  return h("div", { class: "alert", role: "alert" }, message);
}

// The notice left by the previous screen, if any.
export function noticeBox() {
  const notice = takeNotice();
  if (!notice) return document.createDocumentFragment();
  return h("div", { class: "notice", role: "status" }, h("span", {}, notice.message),
    notice.action ? h("button", { type: "button", class: "secondary small", onclick: notice.action.onclick }, notice.action.label) : null);
}

export function statusBadge(status) {
  return h("span", { class: `badge badge-${status}` }, INVOICE_STATUS[status] ?? status);
}

// A search box for a list; onFilter gets the lower-cased text.
export function filterBox(label, onFilter, value = "") {
  const input = h("input", { type: "search", value, autocomplete: "off" });
  input.id = uid("filter");
  input.addEventListener("input", () => onFilter(input.value.trim().toLocaleLowerCase("de-DE")));
  return h("div", { class: "field filter" }, h("label", { for: input.id }, label), input);
}

export function pdfButton(label, title, path, { small = true } = {}) {
  return h("button", { type: "button", class: ["secondary", small ? "small" : null], onclick: () => showPdf({ title, path }) }, label);
}

// Key figure tile: label and a formatted value.
export function figure(label, value, { tone } = {}) {
  return h("div", { class: ["figure", tone ? `figure-${tone}` : null] },
    h("span", { class: "figure-label" }, label), h("span", { class: "figure-value" }, value));
}
