// Bank: an account is created, an MT940 statement previewed and imported, the same file again
// brings nothing new, a CSV export of another bank is read after its columns are mapped, and the
// transactions are filtered by status.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, screenshot, expectCount, assertAccessible } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

const MT940 = [
  ":20:STARTUMS", ":25:37040044/0532013000", ":28C:1/1", ":60F:C250228EUR100,00",
  ":61:2503030303DR800,00NMSCNONREF", ":86:177?00DAUERAUFTRAG?20Miete Maerz?32Vermieter & Co <Nord>",
  ":61:2503060306CR1190,00NTRFNONREF//B-77", ":86:166?00GUTSCHRIFT?20EREF+RE-1?21SVWZ+RE-2025-0001?32M\xfcller GmbH",
  ":62F:C250306EUR490,00", "-", ""].join("\r\n");

test("a statement is imported once and its transactions are listed", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  await page.goto("/#/bank");
  await page.getByText("Noch keine Bankkonten angelegt.").waitFor();

  await page.getByLabel("IBAN", { exact: true }).fill("DE89 3704 0044 0532 0130 00");
  await page.getByLabel("Bezeichnung").fill("Girokonto");
  await page.getByRole("button", { name: "Bankkonto anlegen" }).click();
  await page.getByRole("status").filter({ hasText: "„Girokonto“ wurde angelegt (Sachkonto 1200)." }).waitFor();

  const file = { name: "maerz.sta", mimeType: "text/plain", buffer: Buffer.from(MT940, "latin1") };
  await page.getByLabel("Kontoauszug", { exact: true }).setInputFiles(file);
  await page.getByRole("button", { name: "Vorschau" }).click();
  await page.getByText("2 Umsätze, davon 2 neu und 0 bereits eingelesen.").waitFor();
  await page.getByText("geprüft: Anfangssaldo und Umsätze ergeben den Endsaldo").waitFor();
  await page.getByRole("button", { name: "Einlesen" }).click();
  await page.getByText("2 neue Umsätze eingelesen, 0 bereits bekannt.").waitFor();

  const table = page.getByRole("table", { name: "Bankumsätze" });
  await expectCount(table.getByRole("row"), 3);
  assert.match(await table.getByRole("row").nth(1).innerText(), /06\.03\.2025.*Müller GmbH.*RE-2025-0001.*1\.190,00\s€.*offen/s);
  assert.match(await table.getByRole("row").nth(2).innerText(), /Vermieter & Co <Nord>.*-800,00\s€/s);
  await screenshot(page, "bank");

  await page.getByRole("button", { name: "Einlesen" }).click();
  await page.getByText("Nichts Neues: alle 2 Umsätze waren bereits eingelesen.").waitFor();

  // A CSV of another bank: the columns are mapped, then read.
  const csv = "Datum;Empfänger;Zweck;Summe\n07.03.2025;Stadtwerke;Strom;-60,00\n";
  await page.getByLabel("Bankkonto des Auszugs").selectOption({ label: "Girokonto (DE89 3704 0044 0532 0130 00)" });
  await page.getByLabel("Kontoauszug", { exact: true }).setInputFiles({ name: "umsaetze.csv", mimeType: "text/csv", buffer: Buffer.from(csv) });
  await page.getByRole("button", { name: "Vorschau" }).click();
  await page.getByText("Die Spalten dieser Datei sind nicht bekannt.", { exact: false }).waitFor();
  await page.getByLabel("Buchungstag (Pflicht)").selectOption("Datum");
  await page.getByLabel("Betrag", { exact: true }).selectOption("Summe");
  await page.getByLabel("Begünstigter/Zahlungspflichtiger").selectOption("Empfänger");
  await page.getByRole("button", { name: "Vorschau" }).click();
  await page.getByText("1 Umsätze, davon 1 neu und 0 bereits eingelesen.").waitFor();
  await page.getByRole("button", { name: "Einlesen" }).click();
  await page.getByText("1 neue Umsätze eingelesen, 0 bereits bekannt.").waitFor();
  await expectCount(table.getByRole("row"), 4);

  await page.getByLabel("Status").selectOption("booked");
  await page.getByText("Keine Umsätze für diese Auswahl.").waitFor();
  await assertAccessible(page, "Bank");
});
