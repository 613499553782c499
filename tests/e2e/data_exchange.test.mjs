// Daten: a CSV with a ready, a duplicate and an invalid row is previewed with the three states;
// the ready row is imported and shows in the invoice list. The export downloads CSV and PDF
// under their dated file names.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { startServer, launchBrowser, newPage, setupOwner, api, screenshot, assertAccessible } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

function localToday() {
  const now = new Date();
  const pad = (n) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

const CSV = [
  "Art;Rechnungsnummer;Rechnungsdatum;Partner;Netto;Steuersatz;Konto",
  "Ausgang;AR-100;15.01.2025;Nordlicht GmbH;1.000,00;19 %;8400",
  "Eingang;BW-1;01.02.2025;Bürowelt AG;100,00;19;4930",
  "Ausgang;;20.01.2025;Ohne Nummer GmbH;50,00;19;8400",
].join("\r\n");

test("a CSV import with ready, duplicate and invalid rows; the ready row is imported", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  const supplier = await api(page, "POST", "/api/partners", { partner_type: "supplier", name: "Bürowelt AG" });
  await api(page, "POST", "/api/invoices", { invoice_type: "incoming", invoice_number: "BW-1", invoice_date: "2025-02-01",
    partner_id: supplier.id, counter_account_code: "4930", net_amount: "100", tax_rate: 19 });

  await page.goto("/#/daten");
  await page.getByRole("heading", { name: "Daten", level: 1 }).waitFor();
  // Only CSV and PDF lists are taken.
  await page.getByLabel("Importdatei (CSV oder PDF)").setInputFiles({ name: "liste.xlsx", mimeType: "application/octet-stream", buffer: Buffer.from("x") });
  await page.getByRole("button", { name: "Datei prüfen" }).click();
  await page.getByRole("alert").filter({ hasText: "Unterstützt werden CSV- und PDF-Listen." }).waitFor();

  await page.getByLabel("Importdatei (CSV oder PDF)").setInputFiles({ name: "Rechnungen.csv", mimeType: "text/csv", buffer: Buffer.from(CSV, "utf8") });
  await page.getByRole("button", { name: "Datei prüfen" }).click();
  const preview = page.getByRole("region", { name: "Vorschau" });
  await preview.getByText("Rechnungen.csv · CSV", { exact: false }).waitFor();
  const row = (number) => preview.getByRole("row").filter({ has: page.getByRole("checkbox", { name: `Zeile ${number} importieren` }) });
  assert.match(await row(2).innerText(), /2.*bereit.*Ausgang.*AR-100.*15\.01\.2025.*Nordlicht GmbH.*8400.*19 %.*1\.190,00\s€/s);
  assert.match(await row(3).innerText(), /3.*bereits vorhanden.*BW-1.*Diese Rechnung ist bereits vorhanden\./s);
  assert.match(await row(4).innerText(), /4.*fehlerhaft.*Ohne Nummer GmbH.*Rechnungsnummer fehlt\./s);
  assert.equal(await row(2).getByRole("checkbox").isChecked(), true);
  assert.equal(await row(3).getByRole("checkbox").isDisabled(), true);
  assert.equal(await row(4).getByRole("checkbox").isDisabled(), true);
  await preview.getByText("1 von 3 Zeilen ausgewählt").waitFor();
  // Which column became which field.
  assert.match(await preview.getByRole("heading", { name: "Spaltenzuordnung" }).locator("..").innerText(),
    /Spalte „Art“\s+Rechnungsart.*Spalte „Netto“\s+Nettobetrag.*Spalte „Konto“\s+Gegenkonto/s);
  await screenshot(page, "import-vorschau");
  await assertAccessible(page, "Importvorschau");

  // Nothing chosen, nothing to import; then the ready row alone.
  await preview.getByRole("button", { name: "Auswahl aufheben" }).click();
  assert.equal(await preview.getByRole("button", { name: "0 Zeilen importieren" }).isDisabled(), true);
  await preview.getByRole("button", { name: "Alle bereiten Zeilen auswählen" }).click();
  await preview.getByRole("button", { name: "1 Zeile importieren" }).click();
  const summary = page.getByRole("dialog", { name: "1 Rechnung buchen?" });
  assert.match(await summary.innerText(), /Rechnungen\.csv.*Ausgangsrechnungen\s+1.*1\.000,00\s€.*1\.190,00\s€.*8400/s);
  await summary.getByRole("button", { name: "1 Rechnung jetzt buchen" }).click();
  const result = page.getByRole("region", { name: "Ergebnis des Imports" });
  await result.getByText("1 von 1 Zeilen importiert, 0 übersprungen.").waitFor();
  assert.match(await result.getByRole("row").filter({ hasText: "AR-100" }).innerText(), /2.*AR-100.*importiert/s);
  assert.equal(await preview.getByRole("button", { name: "1 Zeile importieren" }).isDisabled(), true);
  await assertAccessible(page, "Importergebnis");

  await result.getByRole("link", { name: "Zur Rechnungsliste" }).click();
  await page.getByRole("heading", { name: "Rechnungen", level: 1 }).waitFor();
  assert.match(await page.getByRole("row").filter({ hasText: "AR-100" }).innerText(), /15\.01\.2025.*Nordlicht GmbH.*1\.190,00\s€.*offen/s);
  assert.deepEqual(page.scriptErrors, []);
});

test("a list without an account column takes the account from type and rate", async () => {
  const page = await newPage(browser, server.address);
  await page.request.post("/api/auth/login", { data: { username: "inhaberin", password: "Sicher-2025!" } });
  await page.goto("/#/daten");
  await page.getByRole("heading", { name: "Daten", level: 1 }).waitFor();
  const list = ["Art;Rechnungsnummer;Rechnungsdatum;Partner;Netto;Steuersatz", "Ausgang;AR-7;15.01.2025;Buchhandel KG;100,00;7 %",
    "Ausgang;AR-19;16.01.2025;Agentur AG;200,00;19 %"].join("\r\n");
  await page.getByLabel("Importdatei (CSV oder PDF)").setInputFiles({ name: "ohne-konto.csv", mimeType: "text/csv", buffer: Buffer.from(list, "utf8") });
  await page.getByRole("button", { name: "Datei prüfen" }).click();
  const preview = page.getByRole("region", { name: "Vorschau" });
  await preview.getByText("2 von 2 Zeilen ausgewählt").waitFor();
  const row = (number) => preview.getByRole("row").filter({ has: page.getByRole("checkbox", { name: `Zeile ${number} importieren` }) });
  assert.match(await row(2).innerText(), /bereit.*AR-7.*Gegenkonto 8300 wurde aus Rechnungsart und Steuersatz bestimmt\..*8300.*7 %/s);
  assert.match(await row(3).innerText(), /bereit.*AR-19.*Gegenkonto 8400 wurde aus Rechnungsart und Steuersatz bestimmt\..*8400.*19 %/s);
  assert.deepEqual(page.scriptErrors, []);
});

test("the export downloads CSV and PDF of the chosen scope under dated names", async () => {
  const page = await newPage(browser, server.address);
  await page.request.post("/api/auth/login", { data: { username: "inhaberin", password: "Sicher-2025!" } });
  await page.goto("/#/daten");
  const exporting = page.getByRole("region", { name: "Rechnungen exportieren" });
  await exporting.getByLabel("Ausgangsrechnungen").check();

  const [csv] = await Promise.all([page.waitForEvent("download"), exporting.getByRole("button", { name: "CSV herunterladen" }).click()]);
  assert.equal(csv.suggestedFilename(), `Rechnungsexport-${localToday()}.csv`);
  const text = await readFile(await csv.path(), "utf8");
  assert.ok(text.startsWith("\uFEFFRechnungstyp;Rechnungsnummer;Rechnungsdatum;Partner;"), text.slice(0, 80));
  assert.match(text, /Ausgangsrechnung;AR-100;2025-01-15;Nordlicht GmbH;/);
  assert.doesNotMatch(text, /BW-1/);
  await exporting.getByText(`Rechnungsexport-${localToday()}.csv wurde heruntergeladen.`).waitFor();

  const [pdf] = await Promise.all([page.waitForEvent("download"), exporting.getByRole("button", { name: "PDF herunterladen" }).click()]);
  assert.equal(pdf.suggestedFilename(), `Rechnungsexport-${localToday()}.pdf`);
  assert.equal((await readFile(await pdf.path())).subarray(0, 5).toString("latin1"), "%PDF-");
  await screenshot(page, "daten");
  assert.deepEqual(page.scriptErrors, []);
});
