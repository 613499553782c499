// Darlehen: two contracts uploaded with their data, listed newest contract first with the undated
// one last, a repeated upload refused, one viewed and one deleted after the confirmation.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, textPdf, expectPdf, screenshot, expectCount } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

async function upload(page, { title, lender = "", date = "", amount = "", file }) {
  await page.getByLabel("Bezeichnung").fill(title);
  await page.getByLabel("Darlehensgeber").fill(lender);
  await page.getByLabel("Vertragsdatum").fill(date);
  await page.getByLabel("Darlehensbetrag").fill(amount);
  await page.getByLabel("Vertrag (PDF)").setInputFiles(file);
  await page.getByRole("button", { name: "Vertrag hochladen" }).click();
}

test("loan contracts are uploaded, listed in order, viewed and deleted", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  await page.goto("/#/darlehen");
  await page.getByText("Noch keine Darlehensverträge hinterlegt.").waitFor();

  const machine = { name: "Darlehen Maschinen.pdf", mimeType: "application/pdf", buffer: textPdf(["Darlehensvertrag 4711"]) };
  await upload(page, { title: "Bürgschaft", file: { name: "Buergschaft.pdf", mimeType: "application/pdf", buffer: textPdf(["Buergschaft"]) } });
  await page.getByRole("status").filter({ hasText: "„Bürgschaft“ wurde gespeichert." }).waitFor();
  assert.equal(await page.getByLabel("Bezeichnung").inputValue(), "");
  await upload(page, { title: "Investitionsdarlehen Maschinen", lender: "Sparkasse Nord", date: "2024-05-15", amount: "25.000,00", file: machine });
  await page.getByRole("status").filter({ hasText: "„Investitionsdarlehen Maschinen“ wurde gespeichert." }).waitFor();

  const rows = page.getByRole("row");
  await expectCount(rows, 4); // head, two contracts, sum
  assert.match(await rows.nth(1).innerText(), /15\.05\.2024.*Investitionsdarlehen Maschinen.*Sparkasse Nord.*25\.000,00\s€.*Darlehen Maschinen\.pdf/s);
  assert.match(await rows.nth(2).innerText(), /–.*Bürgschaft.*–.*Buergschaft\.pdf/s);
  assert.match(await rows.nth(3).innerText(), /Summe \(2 Verträge\).*25\.000,00\s€/s);
  await screenshot(page, "darlehen");

  // The same PDF again is refused, and the form keeps what was typed.
  await upload(page, { title: "Doppelt", file: machine });
  await page.getByRole("alert").filter({ hasText: "Dieser Darlehensvertrag wurde bereits hochgeladen." }).waitFor();
  assert.equal(await page.getByLabel("Bezeichnung").inputValue(), "Doppelt");

  await expectPdf(page, "/file", () => page.getByRole("button", { name: "Investitionsdarlehen Maschinen ansehen" }).click());
  await page.getByRole("dialog", { name: "Investitionsdarlehen Maschinen" }).getByRole("link", { name: "Herunterladen" }).waitFor();
  await page.keyboard.press("Escape");

  // Deleting asks first; cancelling keeps the contract.
  await page.getByRole("button", { name: "Bürgschaft löschen" }).click();
  let dialog = page.getByRole("dialog", { name: "Darlehensvertrag löschen" });
  await dialog.getByText("endgültig löschen?", { exact: false }).waitFor();
  await dialog.getByRole("button", { name: "Abbrechen" }).click();
  await expectCount(page.getByRole("row").filter({ hasText: "Bürgschaft" }), 1);
  await page.getByRole("button", { name: "Bürgschaft löschen" }).click();
  dialog = page.getByRole("dialog", { name: "Darlehensvertrag löschen" });
  await dialog.getByRole("button", { name: "Endgültig löschen" }).click();
  await page.getByRole("status").filter({ hasText: "„Bürgschaft“ wurde gelöscht." }).waitFor();
  await expectCount(page.getByRole("row").filter({ hasText: "Bürgschaft" }), 0);
  assert.deepEqual(page.scriptErrors, []);
});
