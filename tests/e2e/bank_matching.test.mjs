// Bank matching in the browser: a saved rule pre-fills the booking of a rent payment, which is
// booked only after the summary's explicit button; the transaction then counts as booked.
import { test, before, after } from "node:test";
import { startServer, launchBrowser, newPage, setupOwner, expectCount, assertAccessible } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

const MT940 = [
  ":20:STARTUMS", ":25:37040044/0532013000", ":28C:1/1", ":60F:C250228EUR1000,00",
  ":61:2503030303DR800,00NMSCNONREF", ":86:177?00DAUERAUFTRAG?20Miete Maerz?32Vermieter & Co <Nord>",
  ":62F:C250303EUR200,00", "-", ""].join("\r\n");

test("a rule pre-fills the booking of a transaction, booked after the summary", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  await page.goto("/#/bank");
  await page.getByLabel("IBAN", { exact: true }).fill("DE89 3704 0044 0532 0130 00");
  await page.getByLabel("Bezeichnung").fill("Girokonto");
  await page.getByRole("button", { name: "Bankkonto anlegen" }).click();
  await page.getByRole("status").filter({ hasText: "wurde angelegt" }).waitFor();
  await page.getByLabel("Kontoauszug", { exact: true }).setInputFiles({ name: "m.sta", mimeType: "text/plain", buffer: Buffer.from(MT940, "latin1") });
  await page.getByRole("button", { name: "Einlesen" }).click();
  await page.getByText("1 neue Umsätze eingelesen, 0 bereits bekannt.").waitFor();

  await page.getByLabel("Text enthält").fill("miete");
  await page.getByLabel("Konto", { exact: true }).fill("4210");
  await page.getByRole("button", { name: "Regel speichern" }).click();
  await expectCount(page.getByRole("table", { name: "Regeln" }).getByRole("row"), 2);

  await page.getByRole("button", { name: "Zuordnen …" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByText("Keine passende offene Rechnung gefunden.").waitFor();
  await dialog.getByText("Vorschlag der Regel „miete“", { exact: false }).waitFor();
  await dialog.getByRole("button", { name: "Als Buchung prüfen …" }).click();
  const summary = page.getByRole("dialog").filter({ hasText: "Bankumsatz buchen" });
  await summary.getByText("4210").waitFor();
  await summary.getByRole("button", { name: "Buchen", exact: true }).click();
  await page.getByRole("status").filter({ hasText: "wurde gebucht." }).waitFor();
  await page.getByText("Keine Umsätze für diese Auswahl.").waitFor();
  await assertAccessible(page, "Bank nach der Buchung");
});
