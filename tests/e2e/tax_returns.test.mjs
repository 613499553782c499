// Steuern: the VAT return of a month with its Kennzahlen, the check, the PDF and the booking of
// the payment; the DATEV settings with the server's message and the export with its summary.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, expectPdf, assertAccessible, screenshot } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

test("the VAT return of a month: Kennzahlen, check, PDF and the payment booked", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  const customer = await api(page, "POST", "/api/partners", { partner_type: "customer", name: "Nordlicht Design GmbH" });
  await api(page, "POST", "/api/invoices", { invoice_type: "outgoing", invoice_date: "2025-03-05", partner_id: customer.id,
    counter_account_code: "8400", net_amount: "1000.50", tax_rate: 19 });
  await api(page, "POST", "/api/invoices", { invoice_type: "incoming", invoice_number: "B-1", invoice_date: "2025-03-20",
    partner_name: "Holzhandel Weber KG", counter_account_code: "4930", net_amount: "200", tax_rate: 19 });

  await page.goto("/#/steuern/umsatzsteuer?zeitraum=2025-03");
  await page.getByRole("heading", { name: "Umsatzsteuer-Voranmeldung", level: 1 }).waitFor();
  const table = page.getByRole("table", { name: "Kennzahlen der Voranmeldung März 2025" });
  const row = (label) => table.getByRole("row", { name: new RegExp(`^${label.replace(/[()%]/g, "\\$&")}`) });
  assert.match(await row("Umsätze zum Steuersatz von 19 %").innerText(), /81\s+1\.000\s€\s+190,00\s€/);
  assert.match(await row("Vorsteuerbeträge aus Rechnungen").innerText(), /66\s+38,00\s€/);
  assert.match(await row("Verbleibende Umsatzsteuer-Vorauszahlung").innerText(), /83\s+152,00\s€/);
  await page.getByText("Mein ELSTER", { exact: false }).first().waitFor();
  // Booked 190.10 € output tax, the form computes 190.00 €.
  assert.match(await page.getByRole("region", { name: "Abgleich mit den Steuerkonten" }).innerText(), /Differenz\s+0,10\s€/);
  await assertAccessible(page, "Umsatzsteuer-Voranmeldung");
  await screenshot(page, "umsatzsteuer");

  await expectPdf(page, "/api/vat-return.pdf?period=2025-03", () => page.getByRole("button", { name: "PDF anzeigen" }).click());
  await page.keyboard.press("Escape");

  const payment = page.getByRole("region", { name: "Vorauszahlung buchen" });
  await payment.getByLabel("Buchungsdatum").fill("2025-04-10");
  await payment.getByRole("button", { name: "Zahlung buchen" }).click();
  const confirm = page.getByRole("dialog", { name: "Buchung bestätigen" });
  assert.match(await confirm.innerText(), /1780 an 1200, 152,00\s€/);
  await confirm.getByRole("button", { name: "Jetzt buchen" }).click();
  await payment.getByText(/Buchung \d+ über 152,00\s€ wurde gebucht\./).waitFor();
  assert.deepEqual(page.scriptErrors, []);
});

test("DATEV: the settings are checked by the server, the export reports what it holds", async () => {
  const page = await newPage(browser, server.address);
  await page.request.post("/api/auth/login", { data: { username: "inhaberin", password: "Sicher-2025!" } });
  await page.goto("/#/steuern/datev");
  await page.getByRole("heading", { name: "DATEV und Einstellungen", level: 1 }).waitFor();
  const settings = page.getByRole("region", { name: "Steuerliche Einstellungen" });
  await settings.getByLabel("DATEV-Beraternummer").fill("99");
  await settings.getByRole("button", { name: "Einstellungen speichern" }).click();
  await settings.getByRole("alert").getByText("Die DATEV-Beraternummer muss eine ganze Zahl von 1001 bis 9999999 sein.").waitFor();
  await settings.getByLabel("DATEV-Beraternummer").fill("1234567");
  await settings.getByLabel("DATEV-Mandantennummer").fill("42");
  await settings.getByRole("button", { name: "Einstellungen speichern" }).click();
  await settings.getByText("Die Einstellungen wurden gespeichert.").waitFor();

  const exporting = page.getByRole("region", { name: "DATEV-Export" });
  await exporting.getByLabel("Von").fill("2025-01-01");
  await exporting.getByLabel("Bis").fill("2025-12-31");
  const [download] = await Promise.all([
    page.waitForEvent("download"),
    exporting.getByRole("button", { name: "Buchungsstapel herunterladen" }).click(),
  ]);
  assert.equal(download.suggestedFilename(), "EXTF_Buchungsstapel_2025-01-01_2025-12-31.csv");
  await exporting.getByText(/\d+ Buchungszeilen über .* exportiert\./).waitFor();

  const audit = page.getByRole("region", { name: "Datenüberlassung für die Betriebsprüfung" });
  await audit.getByLabel("Geschäftsjahr").fill("2025");
  const [archive] = await Promise.all([
    page.waitForEvent("download"),
    audit.getByRole("button", { name: "Datenüberlassung herunterladen" }).click(),
  ]);
  assert.equal(archive.suggestedFilename(), "Datenueberlassung-2025.zip");
  await audit.getByText("Datenueberlassung-2025.zip wurde erstellt.").waitFor();
  await assertAccessible(page, "DATEV-Export");
  assert.deepEqual(page.scriptErrors, []);
});
