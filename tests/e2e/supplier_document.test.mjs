// A supplier's PDF: uploaded, its text analysed, the suggestions prefill the incoming invoice,
// and posting links the document. A document without text can be deleted.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, textPdf, expectPdf, expectCount, bookWithConfirmation } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

test("a supplier PDF prefills the incoming invoice and is linked on posting", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  await api(page, "POST", "/api/partners", { partner_type: "supplier", name: "Holzhandel Weber KG" });
  await page.goto("/#/belege");
  await page.getByText("Keine offenen Belege.", { exact: false }).waitFor();

  const pdf = textPdf(["Holzhandel Weber KG, Sägewerkstraße 3, 34567 Kassel", "Rechnung",
    "Rechnungsnummer: HW-2025-0815", "Rechnungsdatum: 12.02.2025", "Nettobetrag 250,00 EUR",
    "MwSt 19 % 47,50 EUR", "Gesamtbetrag 297,50 EUR"]);
  await page.getByLabel("PDF-Belege oder E-Rechnungen (XML) auswählen").setInputFiles({ name: "Weber-0815.pdf", mimeType: "application/pdf", buffer: pdf });
  await page.getByRole("button", { name: "Hochladen" }).click();
  const documentRow = page.getByRole("row").filter({ hasText: "Weber-0815.pdf" });
  await documentRow.getByText("Text erkannt").waitFor();
  assert.match(await documentRow.innerText(), /Nr\. HW-2025-0815.*12\.02\.2025.*Holzhandel Weber KG.*netto 250,00\s€.*brutto 297,50\s€/s);

  await documentRow.getByRole("link", { name: "Als Eingangsrechnung buchen" }).click();
  await page.getByRole("heading", { name: "Neue Eingangsrechnung" }).waitFor();
  assert.equal(await page.getByLabel("Rechnungsnummer des Lieferanten").inputValue(), "HW-2025-0815");
  assert.equal(await page.getByLabel("Rechnungsdatum").inputValue(), "2025-02-12");
  assert.equal(await page.getByLabel("Nettobetrag").inputValue(), "250,00");
  assert.equal(await page.getByLabel("Steuersatz").inputValue(), "19");
  assert.match(await page.getByLabel("Lieferant oder Dienstleister").locator("option:checked").innerText(), /Holzhandel Weber KG/);
  await page.getByText("Verknüpfter Beleg:").waitFor();

  await page.getByLabel("Gegenkonto").selectOption("5000");
  const preview = page.getByRole("region", { name: "Buchungsvorschau" });
  await preview.getByRole("cell", { name: "1600" }).waitFor();
  assert.match(await preview.innerText(), /5000.*250,00\s€.*1576.*47,50\s€.*1600.*297,50\s€/s);
  await bookWithConfirmation(page, page.getByRole("button", { name: "Rechnung buchen" }));
  await page.getByRole("heading", { name: "Rechnungen" }).waitFor();

  const invoiceRow = page.getByRole("row").filter({ hasText: "HW-2025-0815" });
  assert.match(await invoiceRow.innerText(), /Eingang.*Holzhandel Weber KG.*297,50\s€.*offen/s);
  await expectPdf(page, "/api/invoice-documents/", () => invoiceRow.getByRole("button", { name: /Beleg der Rechnung/ }).click());
  await page.keyboard.press("Escape");
  const [invoice] = await api(page, "GET", "/api/invoices");
  assert.equal(invoice.document_filename, "Weber-0815.pdf");

  await page.getByRole("link", { name: "Belege" }).click();
  await page.getByText("Keine offenen Belege.", { exact: false }).waitFor();
  await expectCount(page.getByRole("row").filter({ hasText: "Weber-0815.pdf" }), 1);

  // A scan without text: stored with its status, then deleted after the confirmation.
  await page.getByLabel("PDF-Belege oder E-Rechnungen (XML) auswählen").setInputFiles({ name: "Scan.pdf", mimeType: "application/pdf", buffer: textPdf([]) });
  await page.getByRole("button", { name: "Hochladen" }).click();
  const scanRow = page.getByRole("row").filter({ hasText: "Scan.pdf" });
  await scanRow.getByText("Kein Text gefunden", { exact: false }).waitFor();
  await scanRow.getByRole("button", { name: "Scan.pdf löschen" }).click();
  await page.getByRole("dialog", { name: "Beleg löschen" }).getByRole("button", { name: "Löschen" }).click();
  await scanRow.waitFor({ state: "detached" });
  await page.getByText("Keine offenen Belege.", { exact: false }).waitFor();

  // Something that is no PDF is refused before it is sent.
  await page.getByLabel("PDF-Belege oder E-Rechnungen (XML) auswählen").setInputFiles({ name: "notiz.txt", mimeType: "text/plain", buffer: Buffer.from("Hallo") });
  await page.getByRole("button", { name: "Hochladen" }).click();
  await page.getByRole("alert").filter({ hasText: "nur PDF-Dateien" }).waitFor();
  assert.deepEqual(page.scriptErrors, []);
});
