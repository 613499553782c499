// An outgoing invoice for a new customer: number proposal, live booking preview, posting, the
// PDF, then a partial and a final payment; the journal and the trial balance show the entries.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, expectPdf, screenshot, expectCount, bookWithConfirmation } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

function row(page, text) {
  return page.getByRole("row").filter({ hasText: text });
}

test("post, print and pay an outgoing invoice for a new customer", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  await page.goto("/#/rechnungen");
  await page.getByText("Noch keine Rechnungen erfasst.").waitFor();
  await page.getByRole("link", { name: "Neue Ausgangsrechnung" }).click();
  await page.getByRole("heading", { name: "Neue Ausgangsrechnung" }).waitFor();

  await page.getByLabel("Rechnungsdatum").fill("2025-03-05");
  const number = page.getByLabel("Rechnungsnummer");
  await page.waitForFunction((input) => input.value === "05-03-2025-0001", await number.elementHandle());

  await page.getByRole("button", { name: "Neuen Kunden anlegen" }).click();
  const dialog = page.getByRole("dialog", { name: "Neuer Geschäftspartner" });
  await dialog.getByLabel("Name", { exact: true }).fill("Nordlicht Design GmbH");
  await dialog.getByLabel("Anschrift").fill("Hafenstraße 1\n20457 Hamburg");
  await dialog.getByRole("button", { name: "Partner anlegen" }).click();
  await dialog.waitFor({ state: "detached" });
  assert.match(await page.getByLabel("Kunde").locator("option:checked").innerText(), /Nordlicht Design GmbH \(K-0001/);

  await page.getByLabel("Nettobetrag").fill("1.000,00");
  await page.getByLabel("Leistungsbeschreibung").fill("Gestaltung Geschäftsausstattung");
  const preview = page.getByRole("region", { name: "Buchungsvorschau" });
  await preview.getByRole("cell", { name: "1776" }).waitFor();
  const lines = preview.getByRole("row");
  await expectCount(lines, 5); // head, three lines, sum
  assert.match(await lines.nth(1).innerText(), /1400.*1\.190,00\s€/s);
  assert.match(await lines.nth(2).innerText(), /8400.*1\.000,00\s€/s);
  assert.match(await lines.nth(3).innerText(), /1776.*190,00\s€/s);
  await screenshot(page, "rechnung-mit-vorschau");

  await bookWithConfirmation(page, page.getByRole("button", { name: "Rechnung buchen" }));
  await page.getByRole("heading", { name: "Rechnungen" }).waitFor();
  await page.getByRole("status").filter({ hasText: "05-03-2025-0001" }).waitFor();
  const invoiceRow = row(page, "05-03-2025-0001");
  assert.match(await invoiceRow.innerText(), /Nordlicht Design GmbH.*1\.190,00\s€.*1\.190,00\s€.*offen/s);

  await expectPdf(page, "/pdf", () => invoiceRow.getByRole("button", { name: /PDF der Rechnung/ }).click());
  const pdfDialog = page.getByRole("dialog", { name: "Rechnung 05-03-2025-0001" });
  await pdfDialog.getByRole("link", { name: "Herunterladen" }).waitFor();
  await page.keyboard.press("Escape");
  await pdfDialog.waitFor({ state: "detached" });

  // Half, then the rest; the amount defaults to the open amount.
  await invoiceRow.getByRole("button", { name: /Zahlung erfassen/ }).click();
  let payment = page.getByRole("dialog", { name: /Zahlung erfassen/ });
  assert.equal(await payment.getByLabel("Betrag").inputValue(), "1.190,00");
  await payment.getByLabel("Zahlungsdatum").fill("2025-03-20");
  await payment.getByLabel("Betrag").fill("595,00");
  await bookWithConfirmation(page, payment.getByRole("button", { name: "Zahlung buchen" }));
  await payment.waitFor({ state: "detached" });
  await invoiceRow.getByText("teilweise bezahlt").waitFor();
  assert.match(await invoiceRow.innerText(), /1\.190,00\s€.*595,00\s€/s);

  await invoiceRow.getByRole("button", { name: /Zahlung erfassen/ }).click();
  payment = page.getByRole("dialog", { name: /Zahlung erfassen/ });
  assert.equal(await payment.getByLabel("Betrag").inputValue(), "595,00");
  await payment.getByLabel("Kasse (1000)").check();
  await bookWithConfirmation(page, payment.getByRole("button", { name: "Zahlung buchen" }));
  await payment.waitFor({ state: "detached" });
  await invoiceRow.getByText("bezahlt", { exact: true }).waitFor();
  await expectCount(invoiceRow.getByRole("button", { name: /Zahlung erfassen/ }), 0);

  await page.getByLabel("Status").selectOption({ label: "Offen, ohne Zahlung" });
  await page.getByText("Noch keine Rechnungen erfasst.").or(page.getByRole("status").filter({ hasText: "0 von 1" })).first().waitFor();
  await expectCount(row(page, "05-03-2025-0001"), 0);

  await page.getByRole("link", { name: "Journal" }).click();
  await page.getByRole("heading", { name: "Journal" }).waitFor();
  for (const reference of ["05-03-2025-0001", "Z1-05-03-2025-0001", "Z2-05-03-2025-0001"]) {
    await expectCount(page.getByRole("cell", { name: reference, exact: true }), 1, reference);
  }
  await expectCount(page.getByText("Teilzahlung Ausgangsrechnung – Nordlicht Design GmbH"), 1);

  await page.getByRole("link", { name: "Summen- und Saldenliste" }).click();
  await page.getByRole("heading", { name: "Summen- und Saldenliste" }).waitFor();
  // The current fiscal year: the receivable carried from 2025 is settled in cash today.
  assert.match(await row(page, "Forderungen aus Lieferungen").innerText(), /1400.*595,00\s€.*0,00\s€.*595,00\s€.*0,00\s€/s);
  assert.match(await row(page, "Kasse").innerText(), /1000.*0,00\s€.*595,00\s€.*0,00\s€.*595,00\s€/s);
  // The fiscal year 2025: the sale, its first payment, and the revenue on the credit side.
  await page.getByLabel("Geschäftsjahr").selectOption("2025");
  await page.getByRole("table", { name: "Summen- und Saldenliste Geschäftsjahr 2025" }).waitFor();
  assert.match(await row(page, "Forderungen aus Lieferungen").innerText(), /1400.*0,00\s€.*1\.190,00\s€.*595,00\s€.*595,00\s€/s);
  assert.match(await row(page, "Bank").innerText(), /1200.*0,00\s€.*595,00\s€.*0,00\s€.*595,00\s€/s);
  assert.match(await row(page, "Erlöse 19").innerText(), /8400.*0,00\s€.*0,00\s€.*1\.000,00\s€.*-1\.000,00\s€/s);
  assert.match(await page.getByRole("table", { name: "Summen- und Saldenliste Geschäftsjahr 2025" }).locator("tfoot").innerText(), /0,00\s€.*1\.785,00\s€.*1\.785,00\s€.*0,00\s€/s);
  // One month of it: April starts with what March left on the receivable.
  await page.getByLabel("Zeitraum").selectOption({ label: "April" });
  await page.getByRole("table", { name: "Summen- und Saldenliste April 2025" }).waitFor();
  assert.match(await row(page, "Forderungen aus Lieferungen").innerText(), /1400.*595,00\s€.*0,00\s€.*0,00\s€.*595,00\s€/s);
  assert.deepEqual(page.scriptErrors, []);
});
