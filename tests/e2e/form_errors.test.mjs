// What the server refuses reaches the user: its German message in the form's alert region, with
// the focus there and every entered value kept. Names with markup characters show as typed.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, expectCount } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

test("a duplicate invoice number is reported in the alert region and the values stay", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  const supplier = await api(page, "POST", "/api/partners", { partner_type: "supplier", name: "Baustoffe Schmidt" });
  await api(page, "POST", "/api/invoices", { invoice_type: "incoming", invoice_number: "BS-100", invoice_date: "2025-05-02",
    partner_id: supplier.id, counter_account_code: "5000", net_amount: "80.00", tax_rate: 19 });

  await page.goto("/#/rechnungen/neu/eingang");
  await page.getByRole("heading", { name: "Neue Eingangsrechnung" }).waitFor();
  const values = { "Rechnungsnummer des Lieferanten": "BS-100", Rechnungsdatum: "2025-05-03", Nettobetrag: "1234,5", Leistungsbeschreibung: "Zement, 40 Sack" };
  for (const [label, value] of Object.entries(values)) await page.getByLabel(label).fill(value);
  await page.getByLabel("Lieferant oder Dienstleister").selectOption({ label: "Baustoffe Schmidt (L-0001, Lieferant)" });
  await page.getByLabel("Gegenkonto").selectOption("5000");
  await page.getByLabel("Steuersatz").selectOption("7");
  await page.getByRole("region", { name: "Buchungsvorschau" }).getByRole("cell", { name: "1571" }).waitFor();
  await page.getByRole("button", { name: "Rechnung buchen" }).click();
  await page.getByRole("dialog", { name: "Eingangsrechnung buchen?" }).getByRole("button", { name: "Jetzt buchen" }).click();

  const alert = page.getByRole("alert");
  await alert.filter({ hasText: "Diese Rechnungsnummer wurde für den Geschäftspartner bereits gebucht." }).waitFor();
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("role")), "alert");
  assert.equal(await page.getByRole("button", { name: "Rechnung buchen" }).isEnabled(), true);
  for (const [label, value] of Object.entries({ ...values, Nettobetrag: "1.234,50" })) {
    assert.equal(await page.getByLabel(label).inputValue(), value, label);
  }
  assert.equal(await page.getByLabel("Steuersatz").inputValue(), "7");
  assert.equal(await page.getByLabel("Gegenkonto").inputValue(), "5000");
  assert.equal((await api(page, "GET", "/api/invoices")).length, 1);

  // An amount the client cannot read never reaches the server.
  await page.getByLabel("Nettobetrag").fill("12,3,4");
  await page.getByRole("button", { name: "Rechnung buchen" }).click();
  const net = page.getByLabel("Nettobetrag");
  await page.locator("#" + (await net.getAttribute("id")) + "-error").filter({ hasText: "Bitte einen gültigen Betrag eingeben, z. B. 1.234,56." }).waitFor();
  assert.equal(await net.getAttribute("aria-invalid"), "true");
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("name")), "net_amount");
  assert.deepEqual(page.scriptErrors, []);
});

test("a partner name with markup characters shows exactly as typed", async () => {
  const page = await newPage(browser, server.address);
  await page.request.post("/api/auth/login", { data: { username: "inhaberin", password: "Sicher-2025!" } });
  await page.goto("/#/geschaeftspartner");
  await page.getByRole("heading", { name: "Geschäftspartner" }).waitFor();
  await page.getByRole("button", { name: "Neuer Geschäftspartner" }).click();
  const dialog = page.getByRole("dialog", { name: "Neuer Geschäftspartner" });
  await dialog.getByLabel("Name", { exact: true }).fill("Müller & Söhne <Nord>");
  await dialog.getByLabel("Anschrift").fill("<img src=x onerror=alert(1)>");
  await dialog.getByRole("button", { name: "Partner anlegen" }).click();
  await dialog.waitFor({ state: "detached" });
  const cell = page.getByRole("cell", { name: "Müller & Söhne <Nord>", exact: true });
  await cell.waitFor();
  assert.equal(await cell.innerText(), "Müller & Söhne <Nord>");
  await expectCount(page.locator("nord, img[src=x]"), 0);

  // Creating it again under the same type is refused with the server's message, inside the dialog.
  await page.getByRole("button", { name: "Neuer Geschäftspartner" }).click();
  await dialog.getByLabel("Name", { exact: true }).fill("müller & söhne <nord>");
  await dialog.getByRole("button", { name: "Partner anlegen" }).click();
  await dialog.getByRole("alert").filter({ hasText: "bereits vorhanden" }).waitFor();
  assert.equal(await dialog.getByLabel("Name", { exact: true }).inputValue(), "müller & söhne <nord>");
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  assert.deepEqual(page.scriptErrors, []);
});
