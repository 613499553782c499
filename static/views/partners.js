// Geschäftspartner: customers, suppliers and service providers with their projects and invoice
// totals; the dialogs to create a partner or a project, also used inline by the invoice and
// offer forms.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney } from "../lib/format.js";
import { dataTable, matchesText } from "../lib/tables.js";
import { openDialog } from "../lib/dialogs.js";
import { textField, textareaField, selectField, alertRegion, onSubmit } from "../lib/forms.js";
import { pageHeader, loading, filterBox, PARTNER_TYPES, noticeBox } from "./common.js";

// Opens the dialog for a new partner; resolves with the created partner record or null.
// types: the partner types offered (e.g. only "customer" on outgoing invoices).
// The structured address, tax ids, bank data and invoicing defaults of a partner.
function partnerDetailFields(partner = {}) {
  return {
    street: textField("Straße", { name: "street", maxlength: 200, value: partner.street ?? "" }),
    house_number: textField("Hausnummer", { name: "house_number", maxlength: 20, value: partner.house_number ?? "" }),
    postal_code: textField("Postleitzahl", { name: "postal_code", maxlength: 20, value: partner.postal_code ?? "" }),
    city: textField("Ort", { name: "city", maxlength: 100, value: partner.city ?? "" }),
    country_code: textField("Ländercode", { name: "country_code", maxlength: 2, value: partner.country_code ?? "DE" }),
    vat_id: textField("USt-IdNr.", { name: "vat_id", maxlength: 50, value: partner.vat_id ?? "" }),
    tax_number: textField("Steuernummer", { name: "tax_number", maxlength: 30, value: partner.tax_number ?? "" }),
    iban: textField("IBAN", { name: "iban", maxlength: 50, value: partner.iban ?? "", autocomplete: "off" }),
    bic: textField("BIC", { name: "bic", maxlength: 14, value: partner.bic ?? "", autocomplete: "off" }),
    buyer_reference: textField("Leitweg-ID (öffentliche Auftraggeber)", { name: "buyer_reference", maxlength: 100, value: partner.buyer_reference ?? "" }),
    payment_terms_days: textField("Zahlungsziel in Tagen (optional)", { name: "payment_terms_days", maxlength: 3, inputmode: "numeric",
      value: partner.payment_terms_days === null || partner.payment_terms_days === undefined ? "" : String(partner.payment_terms_days) }),
  };
}

function partnerDetailNodes(details) {
  return [
    h("div", { class: "grid-address" }, details.street.node, details.house_number.node),
    h("div", { class: "grid-city" }, details.postal_code.node, details.city.node),
    h("div", { class: "grid-2" }, details.country_code.node, details.payment_terms_days.node),
    h("div", { class: "grid-2" }, details.vat_id.node, details.tax_number.node),
    h("div", { class: "grid-2" }, details.iban.node, details.bic.node),
    details.buyer_reference.node,
  ];
}

export function openPartnerDialog({ types = Object.keys(PARTNER_TYPES), name = "", partner = null } = {}) {
  return new Promise((resolve) => {
    let created = null;
    openDialog({
      title: partner ? `Geschäftspartner ${partner.partner_number} bearbeiten` : "Neuer Geschäftspartner",
      onClose: () => resolve(created),
      content: (close) => {
        const type = selectField("Partnerart", types.map((value) => ({ value, label: PARTNER_TYPES[value] })),
          { name: "partner_type", value: partner?.partner_type });
        const fields = {
          name: textField("Name", { name: "name", required: true, maxlength: 200, value: partner?.name ?? name }),
          partner_number: textField("Partnernummer (optional)", { name: "partner_number", maxlength: 50, value: partner?.partner_number ?? "",
            hint: "Leer lassen für die nächste freie Nummer (z. B. K-0001)." }),
          email: textField("E-Mail", { name: "email", type: "email", maxlength: 200, autocomplete: "off", value: partner?.email ?? "" }),
          phone: textField("Telefon", { name: "phone", type: "tel", maxlength: 100, autocomplete: "off", value: partner?.phone ?? "" }),
          address: textareaField("Anschrift", { name: "address", maxlength: 500, rows: 3, value: partner?.address ?? "",
            hint: "Erscheint als Empfängeranschrift auf Rechnungen und Angeboten; leer lassen, um sie aus Straße, PLZ und Ort zu bilden." }),
        };
        const details = partnerDetailFields(partner ?? {});
        if (partner) {
          type.input.disabled = true;
          fields.partner_number.input.readOnly = true;
        }
        const alert = alertRegion();
        const form = h("form", { class: "form", novalidate: true }, alert.node,
          h("div", { class: "grid-2" }, type.node, fields.partner_number.node),
          fields.name.node,
          h("div", { class: "grid-2" }, fields.email.node, fields.phone.node),
          ...partnerDetailNodes(details),
          fields.address.node,
          h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, partner ? "Änderungen speichern" : "Partner anlegen"),
            h("button", { type: "button", class: "secondary", onclick: () => close() }, "Abbrechen")));
        onSubmit(form, alert, async () => {
          const payload = partner ? {} : { partner_type: type.input.value };
          for (const [key, field] of Object.entries({ ...fields, ...details })) {
            if (partner && key === "partner_number") continue;
            payload[key] = field.input.value;
          }
          created = partner
            ? await api.put(`/api/partners/${encodeURIComponent(partner.id)}`, payload)
            : await api.post("/api/partners", payload);
          close();
        });
        fields.name.input.setAttribute("autofocus", "");
        return form;
      },
    });
  });
}

// Opens the dialog for a new project of a partner; resolves with the project or null.
export function openProjectDialog(partner) {
  return new Promise((resolve) => {
    let created = null;
    openDialog({
      title: `Neues Projekt für ${partner.name}`,
      onClose: () => resolve(created),
      content: (close) => {
        const fields = {
          project_number: textField("Projektnummer", { name: "project_number", required: true, maxlength: 100,
            hint: "Vorschlag: die nächste freie Nummer; sie kann geändert werden." }),
          name: textField("Projektname", { name: "name", required: true, maxlength: 200 }),
          description: textareaField("Projektbeschreibung", { name: "description", maxlength: 1000, rows: 3 }),
        };
        const alert = alertRegion();
        const form = h("form", { class: "form", novalidate: true }, alert.node,
          h("div", { class: "grid-2" }, fields.project_number.node, fields.name.node), fields.description.node,
          h("div", { class: "actions" }, h("button", { type: "submit", class: "primary" }, "Projekt anlegen"),
            h("button", { type: "button", class: "secondary", onclick: () => close() }, "Abbrechen")));
        onSubmit(form, alert, async () => {
          const payload = {};
          for (const [key, field] of Object.entries(fields)) payload[key] = field.input.value;
          created = await api.post(`/api/partners/${encodeURIComponent(partner.id)}/projects`, payload);
          close();
        });
        fields.name.input.setAttribute("autofocus", "");
        // The proposal fills the number unless the user has typed one meanwhile.
        api.get("/api/projects/next-number").then((answer) => {
          if (!fields.project_number.input.value) fields.project_number.input.value = answer.project_number;
        }).catch(() => {});
        return form;
      },
    });
  });
}

export async function list(root) {
  const body = h("div", {}, loading());
  const addButton = h("button", { type: "button", class: "primary" }, "Neuer Geschäftspartner");
  root.append(pageHeader("Geschäftspartner", { subtitle: "Kunden, Lieferanten und Dienstleister mit ihren Projekten.", actions: [addButton] }),
    noticeBox(), body);
  let partners = [];
  let filterText = "";
  let typeFilter = "";

  const table = dataTable([
    { label: "Nummer", value: (p) => p.partner_number, sort: (p) => p.partner_number },
    { label: "Name", value: (p) => h("strong", {}, p.name), sort: (p) => p.name },
    { label: "Art", value: (p) => PARTNER_TYPES[p.partner_type] ?? p.partner_type, sort: (p) => p.partner_type },
    { label: "Kontakt", value: (p) => [p.email, p.phone].filter(Boolean).join(" · ") },
    { label: "Rechnungen", value: (p) => String(p.invoice_count), sort: (p) => p.invoice_count, numeric: true },
    { label: "Brutto gesamt", value: (p) => formatMoney(p.gross_cents), sort: (p) => p.gross_cents, numeric: true },
    { label: "Offen", value: (p) => formatMoney(p.remaining_cents), sort: (p) => p.remaining_cents, numeric: true },
    { label: "Aktionen", actions: true, value: (p) => h("div", { class: "row-actions" },
      h("button", { type: "button", class: "secondary small", "aria-label": `${p.name} bearbeiten`,
        onclick: () => editPartner(p) }, "Bearbeiten"),
      h("button", { type: "button", class: "secondary small",
        "aria-label": `Projekt anlegen für ${p.name}`, onclick: () => addProject(p) }, "Projekt anlegen")) },
  ], {
    caption: "Geschäftspartner",
    empty: "Noch keine Geschäftspartner angelegt.",
    extraRows: (p) => p.projects.map((project) => h("tr", { class: "subrow" },
      h("td", {}, ""),
      h("td", { colspan: 3 }, h("span", { class: "muted" }, "Projekt "), `${project.project_number} – ${project.name}`,
        project.description ? h("span", { class: "muted" }, ` · ${project.description}`) : null),
      h("td", { class: "num" }, String(project.invoice_count)),
      h("td", { class: "num" }, formatMoney(project.gross_cents)),
      h("td", { class: "num" }, formatMoney(project.remaining_cents)),
      h("td", {}, ""))),
  });

  function show() {
    table.update(partners.filter((p) => (!typeFilter || p.partner_type === typeFilter)
      && matchesText(filterText, p.name, p.partner_number, p.email, p.phone, p.address,
        ...p.projects.flatMap((project) => [project.project_number, project.name]))));
  }

  async function load() {
    partners = await api.get("/api/partners");
    show();
  }

  async function editPartner(partner) {
    if (await openPartnerDialog({ types: [partner.partner_type], partner })) await load();
  }

  async function addProject(partner) {
    if (await openProjectDialog(partner)) await load();
  }

  addButton.addEventListener("click", async () => {
    if (await openPartnerDialog()) await load();
  });

  const typeSelect = selectField("Art", [{ value: "", label: "Alle" },
    ...Object.entries(PARTNER_TYPES).map(([value, label]) => ({ value, label }))]);
  typeSelect.input.addEventListener("change", () => { typeFilter = typeSelect.input.value; show(); });
  await load();
  body.replaceChildren(h("div", { class: "toolbar" },
    filterBox("Suchen", (text) => { filterText = text; show(); }), typeSelect.node), table.node);
}
