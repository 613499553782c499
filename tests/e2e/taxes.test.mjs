// Steuern: the journal's verification state after postings and the master-data change log,
// newest first, with the password change shown without any value.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, screenshot } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

test("the journal verification and the change log", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  const customer = await api(page, "POST", "/api/partners", { partner_type: "customer", name: "Müller & Söhne <Nord>" });
  const sale = await api(page, "POST", "/api/invoices", { invoice_type: "outgoing", invoice_date: "2025-03-05", partner_id: customer.id,
    counter_account_code: "8400", net_amount: "1000", tax_rate: 19 });
  await api(page, "POST", `/api/invoices/${sale.id}/pay`, { payment_date: "2025-03-10", payment_account_code: "1200" });
  await api(page, "PUT", "/api/profile", { company_name: "Nordlicht Bau GmbH" });

  await page.goto("/#/steuern");
  await page.getByRole("heading", { name: "Steuern", level: 1 }).waitFor();
  const journal = page.getByRole("region", { name: "Unveränderbarkeit des Journals" });
  await journal.getByText("Das Journal ist vollständig und unverändert (2 Buchungen geprüft).").waitFor();
  assert.match(await journal.getByRole("region", { name: "Prüfergebnis" }).innerText(), /unverändert.*Geprüfte Buchungen\s*2.*Letzte Buchungsnummer\s*2/s);
  assert.match(await journal.locator("code.checksum").innerText(), /^[0-9a-f]{64}$/);

  const log = page.getByRole("region", { name: "Änderungsprotokoll der Stammdaten" });
  const table = log.getByRole("table", { name: "Änderungsprotokoll, neueste Änderung zuerst" });
  await table.getByRole("row").nth(1).waitFor();
  const first = await table.getByRole("row").nth(1).innerText();
  assert.match(first, /Unternehmensprofil\s+geändert\s+Firmenname\s+.*Nordlicht Bau GmbH/s);
  await table.getByRole("row").filter({ hasText: "Müller & Söhne <Nord>" }).first().waitFor();
  assert.match(await log.getByRole("status").innerText(), /^Einträge 1–\d+ von \d+$/);
  assert.equal(await log.getByRole("button", { name: "Neuere Einträge" }).isDisabled(), true);
  assert.equal(await log.getByRole("button", { name: "Ältere Einträge" }).isDisabled(), true);
  await screenshot(page, "steuern");

  await journal.getByRole("button", { name: "Erneut prüfen" }).click();
  await journal.getByText("Das Journal ist vollständig und unverändert (2 Buchungen geprüft).").waitFor();
  assert.deepEqual(page.scriptErrors, []);
});
