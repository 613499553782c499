// An offer with three positions: the live sums match what the server stores, the preview and the
// stored PDF open.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, expectPdf, screenshot } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

test("an offer with three positions keeps its live total", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  const customer = await api(page, "POST", "/api/partners", { partner_type: "customer", name: "Stadtwerke Kassel", address: "Königsplatz 1\n34117 Kassel" });
  await api(page, "POST", `/api/partners/${customer.id}/projects`, { project_number: "P-7", name: "Neubau Lager" });
  await page.goto("/#/angebote");
  await page.getByText("Noch keine Angebote erstellt.").waitFor();
  await page.getByRole("link", { name: "Neues Angebot" }).click();
  await page.getByRole("heading", { name: "Neues Angebot" }).waitFor();

  await page.getByLabel("Angebotsdatum").fill("2025-04-01");
  await page.getByLabel("Gültig bis").fill("2025-04-30");
  const number = page.getByLabel("Angebotsnummer");
  await page.waitForFunction((input) => input.value === "01-04-2025-0001", await number.elementHandle());
  await page.getByLabel("Kunde").selectOption({ label: "Stadtwerke Kassel (K-0001)" });
  await page.getByLabel("Projekt (optional)").selectOption({ label: "P-7 – Neubau Lager" });
  await page.getByLabel("Betreff").fill("Bodenbeschichtung Halle 2");

  // Quantities with comma and point, a half cent that rounds up: 1,5 × 3,33 = 4,995 → 5,00.
  const positions = [
    ["Untergrund fräsen", "120,5", "m²", "12,40"],
    ["Randleisten", "1.5", "lfm.", "3,33"],
    ["Baustelleneinrichtung", "1", "Stck", "1.234,56"],
  ];
  for (const [index, [description, quantity, unit, price]] of positions.entries()) {
    if (index > 0) await page.getByRole("button", { name: "Position hinzufügen" }).click();
    const position = page.getByRole("group", { name: `Position ${index + 1}` });
    await position.getByLabel("Beschreibung", { exact: true }).fill(description);
    await position.getByLabel("Menge").fill(quantity);
    await position.getByLabel("Einheit").selectOption(unit);
    await position.getByLabel("Einzelpreis netto").fill(price);
  }
  const sums = page.getByRole("region", { name: "Summen des Angebots" });
  // 120,5 × 12,40 = 1.494,20; 5,00; 1.234,56 → net 2.733,76; tax 519,41; gross 3.253,17
  assert.match(await page.getByRole("group", { name: "Position 2" }).innerText(), /5,00\s€/);
  assert.match(await sums.innerText(), /2\.733,76\s€.*519,41\s€.*3\.253,17\s€/s);
  await screenshot(page, "angebot-positionen");

  await expectPdf(page, "/api/offers/preview", () => page.getByRole("button", { name: "PDF-Vorschau" }).click());
  await page.getByRole("dialog", { name: "Angebotsvorschau" }).getByRole("link", { name: "Herunterladen" }).waitFor();
  await page.keyboard.press("Escape");

  await page.getByRole("button", { name: "Angebot speichern" }).click();
  await page.getByRole("heading", { name: "Angebote" }).waitFor();
  await page.getByRole("status").filter({ hasText: "01-04-2025-0001" }).waitFor();
  const offerRow = page.getByRole("row").filter({ hasText: "01-04-2025-0001" });
  assert.match(await offerRow.innerText(), /Stadtwerke Kassel.*Bodenbeschichtung Halle 2.*30\.04\.2025.*2\.733,76\s€.*3\.253,17\s€/s);
  const [stored] = await api(page, "GET", "/api/offers");
  assert.equal(stored.gross_cents, 325317);
  assert.equal(stored.position_count, 3);
  assert.equal(stored.project_name, "Neubau Lager");

  await expectPdf(page, `/api/offers/${stored.id}/pdf`, () => offerRow.getByRole("button", { name: "PDF" }).click());
  assert.deepEqual(page.scriptErrors, []);
});
