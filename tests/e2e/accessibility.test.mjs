// axe-core on every screen of the front-end, with data on them, and on the dialogs: no
// violations of the serious or critical kind. Dialogs keep the keyboard focus inside.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, textPdf, assertAccessible, screenshot, OWNER } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

const SCREENS = [
  ["uebersicht", "Übersicht"],
  ["rechnungen", "Rechnungen"],
  ["rechnungen/neu/ausgang", "Neue Ausgangsrechnung"],
  ["rechnungen/neu/eingang", "Neue Eingangsrechnung"],
  ["belege", "Belege"],
  ["angebote", "Angebote"],
  ["angebote/neu", "Neues Angebot"],
  ["geschaeftspartner", "Geschäftspartner"],
  ["konten", "Konten"],
  ["journal", "Journal"],
  ["buchungen", "Buchungen"],
  ["eroeffnungsbilanz", "Eröffnungsbilanz"],
  ["summen-salden", "Summen- und Saldenliste"],
  ["guv", "Gewinn- und Verlustrechnung"],
  ["einstellungen", "Einstellungen"],
  ["anlagen", "Anlagen"],
  ["anlagen/neu", "Neue Anschaffung"],
  ["anlagen/sammelposten", "Sammelposten erfassen"],
  ["personal", "Personal"],
  ["personal/neu", "Neuer Mitarbeiter"],
  ["arbeitszeiten", "Arbeitszeiten"],
  ["darlehen", "Darlehen"],
  ["jahresabschluss", "Jahresabschluss"],
  ["daten", "Daten"],
  ["bwa", "BWA"],
  ["kennzahlen", "Kennzahlen"],
];

async function seed(page) {
  const customer = await api(page, "POST", "/api/partners", { partner_type: "customer", name: "Müller & Söhne <Nord>" });
  const project = await api(page, "POST", `/api/partners/${customer.id}/projects`, { project_number: "P-1", name: "Umbau" });
  const supplier = await api(page, "POST", "/api/partners", { partner_type: "supplier", name: "Bürowelt AG" });
  const today = new Date().toISOString().slice(0, 10);
  const sale = await api(page, "POST", "/api/invoices", { invoice_type: "outgoing", invoice_date: today, partner_id: customer.id,
    project_id: project.id, counter_account_code: "8400", net_amount: "1500", tax_rate: 19 });
  await api(page, "POST", `/api/invoices/${sale.id}/pay`, { payment_date: today, payment_account_code: "1200", payment_amount: "500" });
  await api(page, "POST", "/api/invoices", { invoice_type: "incoming", invoice_number: "BW-1", invoice_date: today,
    partner_id: supplier.id, counter_account_code: "4930", net_amount: "200", tax_rate: 19 });
  await api(page, "POST", "/api/offers", { offer_date: today, valid_until: today, customer_id: customer.id, subject: "Angebot Umbau",
    items: [{ description: "Trockenbau", quantity: "12", unit: "m²", unit_price: "45" }] });
  const contract = textPdf(["Arbeitsvertrag"]).toString("base64");
  const employee = await api(page, "POST", "/api/employees", { first_name: "Jonas", last_name: "Becker", position: "Dachdecker",
    employment_type: "full_time", start_date: "2024-02-01", hourly_wage: "18.50", contract_filename: "Vertrag.pdf", contract_content_base64: contract });
  await api(page, "POST", "/api/time-entries", { work_date: today, employee_id: employee.id, partner_id: customer.id, project_id: project.id,
    start_time: "08:00", end_time: "16:30", break_minutes: 30, description: "Montage" });
  await api(page, "POST", "/api/acquisitions", { description: "Notebook", acquisition_date: "2025-08-01", acquisition_costs: "1200",
    depreciation_enabled: true, depreciation_method: "degressive", afa_asset_key: "laptop" });
  await api(page, "POST", "/api/gwg-pools", { eligibility_confirmed: true, items: [{ description: "Bürostuhl", acquisition_date: "2024-03-01", acquisition_costs: "300" }] });
  await api(page, "POST", "/api/loan-documents", { title: "Investitionsdarlehen", lender: "Sparkasse", contract_date: "2024-05-15",
    original_amount: "25000", filename: "Darlehen.pdf", content_base64: textPdf(["Darlehensvertrag"]).toString("base64") });
  return { employee };
}

test("sign-in screens pass the accessibility check", async () => {
  const page = await newPage(browser, server.address);
  await page.goto("/");
  await page.getByRole("heading", { name: "Willkommen bei Kontavia" }).waitFor();
  await assertAccessible(page, "Ersteinrichtung");
  await screenshot(page, "einrichten");
  await setupOwner(page);
  await page.request.post("/api/auth/logout", { data: {} });
  await page.goto("/#/anmelden");
  await page.getByRole("heading", { name: "Anmelden" }).waitFor();
  await page.getByRole("button", { name: "Anmelden" }).click();
  await page.getByRole("alert").filter({ hasText: "Bitte Benutzername und Passwort eingeben." }).waitFor();
  await assertAccessible(page, "Anmelden mit Fehlermeldung");
  await page.getByRole("link", { name: "Benutzerprofil registrieren" }).click();
  await page.getByRole("heading", { name: "Benutzerprofil registrieren" }).waitFor();
  await assertAccessible(page, "Registrieren");
});

test("every screen with data passes the accessibility check", async () => {
  const page = await newPage(browser, server.address);
  await page.request.post("/api/auth/login", { data: { username: OWNER.username, password: OWNER.password } });
  const { employee } = await seed(page);
  await api(page, "POST", "/api/invoice-documents", { filename: "Beleg.pdf",
    content_base64: textPdf(["Rechnungsnummer: X-1", "Gesamtbetrag 119,00 EUR", "19 %"]).toString("base64") });
  await page.goto("/#/belege");
  for (const [path, heading] of SCREENS) {
    await page.goto(`/#/${path}`);
    await page.getByRole("heading", { name: heading, level: 1 }).waitFor();
    await page.getByText("Daten werden geladen …").waitFor({ state: "detached" });
    await assertAccessible(page, heading);
    await screenshot(page, path.replace(/\//g, "-"));
  }
  await page.goto(`/#/personal/${employee.id}`);
  await page.getByRole("heading", { name: "Jonas Becker bearbeiten", level: 1 }).waitFor();
  await assertAccessible(page, "Mitarbeiter bearbeiten");

  // The acquisition form with search hits, a chosen entry and its plan.
  await page.goto("/#/anlagen/neu");
  await page.getByLabel("Suchbegriff").fill("Bagger");
  await page.getByRole("button", { name: /übernehmen$/ }).first().click();
  await page.getByLabel("Anschaffungskosten (netto)").fill("50000");
  await page.getByRole("region", { name: "Abschreibungsplan (Vorschau)" }).getByRole("row").nth(1).waitFor();
  await assertAccessible(page, "Anschaffung mit Treffern und Plan");
  await screenshot(page, "anlagen-neu-mit-plan");
  assert.deepEqual(page.scriptErrors, []);
});

test("dialogs keep the focus inside, close with Escape and pass the check", async () => {
  const page = await newPage(browser, server.address);
  await page.request.post("/api/auth/login", { data: { username: OWNER.username, password: OWNER.password } });
  await page.goto("/#/rechnungen");
  const payButton = page.getByRole("button", { name: /Zahlung erfassen/ }).first();
  await payButton.click();
  const dialog = page.getByRole("dialog", { name: /Zahlung erfassen/ });
  await dialog.waitFor();
  assert.equal(await dialog.getByLabel("Betrag").evaluate((input) => input === document.activeElement), true);
  await assertAccessible(page, "Zahlungsdialog");
  await screenshot(page, "zahlung");
  for (let step = 0; step < 12; step += 1) {
    await page.keyboard.press("Tab");
    assert.equal(await dialog.evaluate((node) => node.contains(document.activeElement)), true, `Tab ${step + 1} left the dialog`);
  }
  await page.keyboard.press("Shift+Tab");
  assert.equal(await dialog.evaluate((node) => node.contains(document.activeElement)), true);
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  assert.equal(await payButton.evaluate((button) => button === document.activeElement), true);

  await page.goto("/#/geschaeftspartner");
  await page.getByRole("button", { name: "Neuer Geschäftspartner" }).click();
  await page.getByRole("dialog", { name: "Neuer Geschäftspartner" }).waitFor();
  await assertAccessible(page, "Partnerdialog");

  const year = new Date().getFullYear();
  await page.goto("/#/jahresabschluss");
  await page.getByRole("button", { name: `Geschäftsjahr ${year} abschließen` }).click();
  await page.getByRole("dialog", { name: `Geschäftsjahr ${year} endgültig abschließen` }).waitFor();
  await assertAccessible(page, "Abschlussdialog");
  assert.deepEqual(page.scriptErrors, []);
});
