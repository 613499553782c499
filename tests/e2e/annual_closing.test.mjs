// Jahresabschluss: the draft of a year with invoices, the finalization that needs an explicit
// confirmation, the locked state with checksum and finalizer, the PDF, and the lock message
// when an invoice is posted in the finalized year.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, expectPdf, screenshot, expectCount, OWNER } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

const LOCK_MESSAGE = "Das Geschäftsjahr 2025 wurde bereits abgeschlossen. Für diesen Zeitraum sind keine neuen Buchungen mehr zulässig.";

test("a year with invoices is finalized only after the confirmation and then locked", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  const customer = await api(page, "POST", "/api/partners", { partner_type: "customer", name: "Nordlicht Design GmbH" });
  const supplier = await api(page, "POST", "/api/partners", { partner_type: "supplier", name: "Bürowelt AG" });
  await api(page, "POST", "/api/invoices", { invoice_type: "outgoing", invoice_date: "2025-03-05", partner_id: customer.id,
    counter_account_code: "8400", net_amount: "1000", tax_rate: 19 });
  await api(page, "POST", "/api/invoices", { invoice_type: "incoming", invoice_number: "BW-7", invoice_date: "2025-06-10",
    partner_id: supplier.id, counter_account_code: "4930", net_amount: "200", tax_rate: 19 });

  await page.goto("/#/jahresabschluss?jahr=2025");
  await page.getByRole("heading", { name: "Jahresabschluss", level: 1 }).waitFor();
  await page.getByText("Entwurf – nicht festgestellt").waitFor();
  const figures = page.getByRole("region", { name: "Kennzahlen 2025" });
  assert.match(await figures.innerText(), /Buchungen\s*2.*Rechnungen\s*2.*ausgeglichen.*Erlöse\s*1\.000,00\s€.*Aufwendungen\s*200,00\s€.*Gewinn\s*800,00\s€/s);
  const profitLoss = page.getByRole("region", { name: "Gewinn- und Verlustrechnung 2025" });
  assert.match(await profitLoss.getByRole("row").filter({ hasText: "8400" }).innerText(), /Erlös.*1\.000,00\s€/s);
  const balances = page.getByRole("region", { name: "Saldenliste zum 31.12.2025" });
  assert.match(await balances.getByRole("row").filter({ hasText: "1400" }).innerText(), /Forderungen.*1\.190,00\s€.*Soll/s);
  await expectCount(page.getByRole("region", { name: "Offene Abschlussarbeiten" }).getByRole("listitem"), 5);

  // The year choice offers the booked year and the current one; an empty year cannot be finalized.
  const currentYear = String(new Date().getFullYear());
  await page.getByLabel("Geschäftsjahr").selectOption(currentYear);
  await page.getByText(`Das Geschäftsjahr ${currentYear} enthält noch keine Buchungen.`).waitFor();
  assert.equal(await page.getByRole("button", { name: `Geschäftsjahr ${currentYear} abschließen` }).isDisabled(), true);
  await page.goBack();
  await page.getByText("Entwurf – nicht festgestellt").waitFor();
  await page.getByRole("button", { name: "Geschäftsjahr 2025 abschließen" }).waitFor();

  // Without the tick the final button stays disabled; cancelling changes nothing.
  await page.getByRole("button", { name: "Geschäftsjahr 2025 abschließen" }).click();
  let dialog = page.getByRole("dialog", { name: "Geschäftsjahr 2025 endgültig abschließen" });
  await dialog.getByText("endgültig gesperrt", { exact: false }).waitFor();
  assert.equal(await dialog.getByRole("button", { name: "Endgültig abschließen" }).isDisabled(), true);
  await screenshot(page, "jahresabschluss-bestaetigung");
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  assert.equal((await api(page, "GET", "/api/annual-closing?year=2025")).document_status, "draft");

  await page.getByRole("button", { name: "Geschäftsjahr 2025 abschließen" }).click();
  dialog = page.getByRole("dialog", { name: "Geschäftsjahr 2025 endgültig abschließen" });
  await dialog.getByLabel("Ich möchte das Geschäftsjahr 2025 endgültig sperren.").check();
  await dialog.getByRole("button", { name: "Endgültig abschließen" }).click();
  await page.getByRole("status").filter({ hasText: "Das Geschäftsjahr 2025 wurde abgeschlossen" }).waitFor();
  await page.getByText("Abgeschlossen – Zeitraum gesperrt").waitFor();
  const status = page.getByRole("region", { name: "Status" });
  assert.match(await status.innerText(), /Abgeschlossen von\s*Erika Mustermann/);
  const stored = await api(page, "GET", "/api/annual-closing?year=2025");
  assert.match(stored.snapshot_sha256, /^[0-9a-f]{64}$/);
  assert.match(await status.innerText(), new RegExp(stored.snapshot_sha256));
  await expectCount(page.getByRole("button", { name: "Geschäftsjahr 2025 abschließen" }), 0);
  await screenshot(page, "jahresabschluss-gesperrt");

  await expectPdf(page, "/api/annual-closing.pdf", () => page.getByRole("button", { name: "PDF anzeigen" }).click());
  await page.getByRole("dialog", { name: "Jahresabschluss 2025" }).getByText("Jahresabschluss-2025.pdf").waitFor();
  await page.keyboard.press("Escape");

  // Posting into the locked year: the preview and the posting say so, the form keeps its values.
  await page.goto("/#/rechnungen/neu/ausgang");
  await page.getByLabel("Rechnungsdatum").fill("2025-12-31");
  await page.getByLabel("Kunde").selectOption({ label: "Nordlicht Design GmbH (K-0001, Kunde)" });
  await page.getByLabel("Nettobetrag").fill("500");
  await page.getByRole("region", { name: "Buchungsvorschau" }).getByText(LOCK_MESSAGE, { exact: false }).waitFor();
  await page.getByRole("button", { name: "Rechnung buchen" }).click();
  await page.getByRole("alert").filter({ hasText: LOCK_MESSAGE }).waitFor();
  assert.equal(await page.getByLabel("Nettobetrag").inputValue(), "500,00");
  assert.equal((await api(page, "GET", "/api/invoices")).length, 2);
  assert.deepEqual(page.scriptErrors, []);
});

test("the year's depreciation is listed among the closing work and booked with one confirmation", async () => {
  const page = await newPage(browser, server.address);
  await api(page, "POST", "/api/auth/login", { username: OWNER.username, password: OWNER.password });
  await api(page, "POST", "/api/acquisitions", { description: "Bürostuhl Ergo", acquisition_date: "2026-04-01",
    acquisition_costs: "500", depreciation_enabled: true, gwg_immediate: true, gwg_eligibility_confirmed: true });

  await page.goto("/#/jahresabschluss?jahr=2026");
  const work = page.getByRole("region", { name: "Abschreibungen 2026" });
  await work.waitFor();
  assert.match(await work.getByRole("row").filter({ hasText: "Bürostuhl Ergo" }).innerText(),
    /Anlage.*GWG-Sofortabschreibung 2026: Bürostuhl Ergo.*4855.*0480.*500,00\s€/s);

  await page.getByText("Vor dem Abschluss: 1 Abschreibungen des Jahres sind noch nicht gebucht", { exact: false }).waitFor();
  // Cancelling books nothing; confirming books the proposal once.
  await work.getByRole("button", { name: "Abschreibungen buchen …" }).click();
  let dialog = page.getByRole("dialog", { name: "Abschreibungen 2026 buchen" });
  await dialog.getByText("1 Abschreibungen über insgesamt 500,00 € werden zum 31.12.2026 gebucht.", { exact: false }).waitFor();
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  assert.equal((await api(page, "GET", "/api/depreciation-bookings?year=2026")).proposals.length, 1);

  await work.getByRole("button", { name: "Abschreibungen buchen …" }).click();
  dialog = page.getByRole("dialog", { name: "Abschreibungen 2026 buchen" });
  await dialog.getByRole("button", { name: "Abschreibungen buchen" }).click();
  await page.getByRole("status").filter({ hasText: "1 Abschreibungen für 2026 wurden gebucht." }).waitFor();
  await page.getByText("Alle Abschreibungen laut Anlagenverzeichnis und Sammelposten sind für dieses Jahr gebucht.").waitFor();
  await expectCount(page.getByText("Vor dem Abschluss:", { exact: false }), 0);
  const profitLoss = page.getByRole("region", { name: "Gewinn- und Verlustrechnung 2026" });
  assert.match(await profitLoss.getByRole("row").filter({ hasText: "4855" }).innerText(), /500,00\s€/);
  assert.deepEqual(page.scriptErrors, []);
});
