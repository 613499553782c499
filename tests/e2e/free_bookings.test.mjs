// Buchungen: a free booking is booked only after its button and the confirmed summary (Enter
// never books), shows in the list and is reversed once; the opening balances are entered and
// booked against 9000; a catalogue account joins the chart from the Konten screen.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, screenshot, expectCount } from "./helpers.mjs";

let server;
let browser;
let page;  // one signed-in page for both workflows
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

test("a free booking is confirmed, listed and reversed; Enter never books", async () => {
  page = await newPage(browser, server.address);
  await setupOwner(page);
  await page.goto("/#/buchungen");
  await page.getByText("Noch keine Buchungen erfasst.").waitFor();

  await page.getByLabel("Buchungsdatum").fill("2026-03-02");
  await page.getByLabel("Sollkonto").selectOption("4970");
  await page.getByLabel("Habenkonto").selectOption("1200");
  await page.getByLabel("Betrag (brutto)").fill("12,50");
  await page.getByLabel("Buchungstext").fill("Kontoführung März");
  await page.getByLabel("Buchungstext").press("Enter");
  await expectCount(page.getByRole("dialog"), 0);
  assert.equal((await api(page, "GET", "/api/bookings")).total_count, 0);

  await page.getByRole("button", { name: "Buchen …" }).click();
  const dialog = page.getByRole("dialog", { name: "Buchung bestätigen" });
  await dialog.getByText("02.03.2026: 4970 an 1200, 12,50", { exact: false }).waitFor();
  await dialog.getByRole("button", { name: "Jetzt buchen" }).click();
  await page.getByRole("status").filter({ hasText: "Buchung 1 über 12,50 € wurde gebucht." }).waitFor();
  await expectCount(page.getByRole("row").filter({ hasText: "Kontoführung März" }), 1);
  await screenshot(page, "buchungen");

  await page.getByRole("button", { name: "Buchung 1 stornieren" }).click();
  await page.getByRole("dialog", { name: "Buchung stornieren" }).getByRole("button", { name: "Stornieren" }).click();
  await page.getByRole("status").filter({ hasText: "Buchung 1 wurde storniert." }).waitFor();
  await expectCount(page.getByRole("row").filter({ hasText: "storniert" }), 1);
  await expectCount(page.getByRole("button", { name: "Buchung 1 stornieren" }), 0);

  // The server's refusal lands in the alert and the form keeps its values.
  await page.getByLabel("Sollkonto").selectOption("1200");
  await page.getByLabel("Habenkonto").selectOption("1890");
  await page.getByLabel("Betrag (brutto)").fill("100");
  await page.getByLabel("Steuersatz").selectOption("19");
  await page.getByLabel("Buchungstext").fill("Einlage");
  await page.getByRole("button", { name: "Buchen …" }).click();
  await page.getByRole("dialog", { name: "Buchung bestätigen" }).getByRole("button", { name: "Jetzt buchen" }).click();
  await page.getByRole("alert").filter({ hasText: "Ein Steuersatz ist nur mit einem Aufwands- oder Erlöskonto möglich." }).waitFor();
  assert.equal(await page.getByLabel("Buchungstext").inputValue(), "Einlage");

  // The journal names no invoice state for a booking without an invoice ("offen" would suggest
  // an unpaid invoice).
  await page.goto("/#/journal");
  const journal = page.getByRole("table", { name: "Journal" });
  await journal.getByRole("row").filter({ hasText: "Kontoführung März" }).first().waitFor();
  await expectCount(journal.getByText(/^(offen|teilweise bezahlt|bezahlt)$/), 0);
  assert.deepEqual(page.scriptErrors, []);
});

test("opening balances are booked against 9000 and a catalogue account is added", async () => {
  await page.goto("/#/eroeffnungsbilanz");
  const accounts = page.getByLabel("Konto", { exact: true });
  await expectCount(accounts, 2);
  await accounts.nth(0).selectOption("1200");
  await page.getByLabel("Saldo", { exact: true }).nth(0).fill("5.000,00");
  await accounts.nth(1).selectOption("0880");
  await page.getByLabel("Saldo", { exact: true }).nth(1).fill("4.000,00");
  await page.getByLabel("Seite").nth(1).selectOption("credit");
  await page.getByText("Differenz 1.000,00", { exact: false }).waitFor();
  await page.getByRole("button", { name: "Eröffnungsbilanz buchen …" }).click();
  await page.getByRole("alert").filter({ hasText: "gleichen sich nicht aus" }).waitFor();
  await page.getByLabel("Saldo", { exact: true }).nth(1).fill("5.000,00");
  await page.getByRole("button", { name: "Eröffnungsbilanz buchen …" }).click();
  await page.getByRole("dialog", { name: "Eröffnungsbilanz bestätigen" }).getByRole("button", { name: "Jetzt buchen" }).click();
  await page.getByRole("status").filter({ hasText: "Die Eröffnungsbilanz wurde gebucht." }).waitFor();
  const balance = await api(page, "GET", "/api/trial-balance");
  const bank = balance.accounts.find((row) => row.code === "1200");
  assert.ok(bank.debit_cents >= 500000);

  await page.goto("/#/konten");
  await page.getByRole("button", { name: "Konto 4210 hinzufügen" }).click();
  await page.getByRole("status").filter({ hasText: "Konto 4210 Miete wurde in den Kontenplan übernommen." }).waitFor();
  await expectCount(page.getByRole("button", { name: "Konto 4210 hinzufügen" }), 0);
  await page.getByLabel("Kontonummer").fill("8212");
  await page.getByLabel("Bezeichnung", { exact: true }).fill("Provisionen");
  await page.getByRole("button", { name: "Eigenes Konto anlegen" }).click();
  await page.getByRole("alert").filter({ hasText: "passt nicht zur Kategorie Aufwandskonten" }).waitFor();
  assert.deepEqual(page.scriptErrors, []);
});
