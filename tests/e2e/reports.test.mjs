// BWA and Kennzahlen of a year with revenue and costs: the month table with section totals, EBIT
// and result, a negative month marked, the account assignment and the PDF; the ratios with their
// sentences, and "–" where a ratio cannot be computed; the EÜR of the year by the day the money
// moved, with the profit method chosen in the settings.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, expectPdf, screenshot, expectCount } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

async function seed(page) {
  const customer = await api(page, "POST", "/api/partners", { partner_type: "customer", name: "Nordlicht Design GmbH" });
  const supplier = await api(page, "POST", "/api/partners", { partner_type: "supplier", name: "Holzhandel Weber KG" });
  await api(page, "POST", "/api/invoices", { invoice_type: "outgoing", invoice_date: "2025-03-05", partner_id: customer.id,
    counter_account_code: "8400", net_amount: "1000", tax_rate: 19 });
  await api(page, "POST", "/api/invoices", { invoice_type: "incoming", invoice_number: "B-1", invoice_date: "2025-03-20",
    partner_id: supplier.id, counter_account_code: "4930", net_amount: "200", tax_rate: 19 });
  await api(page, "POST", "/api/invoices", { invoice_type: "incoming", invoice_number: "W-1", invoice_date: "2025-04-02",
    partner_id: supplier.id, counter_account_code: "5000", net_amount: "300", tax_rate: 19 });
}

test("the BWA of a year: months, totals, a negative month marked, the PDF", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  await seed(page);
  await page.goto("/#/bwa?jahr=2025");
  await page.getByRole("heading", { name: "BWA", level: 1 }).waitFor();
  const report = page.getByRole("table", { name: "BWA 2025, Werte in EUR" });
  const line = (label) => report.getByRole("row", { name: new RegExp(`^${label.replace(/[()]/g, "\\$&")}`) });
  const cells = async (label) => (await line(label).getByRole("cell").allInnerTexts()).map((text) => text.trim());
  // Jan … Dez, Gesamt
  assert.deepEqual((await cells("Umsatzerlöse")).slice(1, 4).concat((await cells("Umsatzerlöse")).slice(12)), ["0,00", "1.000,00", "0,00", "1.000,00"]);
  assert.deepEqual((await cells("Material / Wareneinkauf")).slice(3, 4), ["300,00"]);
  assert.deepEqual((await cells("Sonstige Kosten")).slice(2, 3), ["200,00"]);
  assert.deepEqual((await cells("Summe: Kostenarten")).slice(12), ["500,00"]);
  const ebit = await cells("Betriebsergebnis (EBIT)");
  assert.deepEqual([ebit[2], ebit[3], ebit[12]], ["800,00", "-300,00", "500,00"]);
  assert.deepEqual((await cells("Vorläufiges Ergebnis")).slice(12), ["500,00"]);

  // The negative April result is marked in colour, the positive March one is not.
  const color = (index) => line("Betriebsergebnis (EBIT)").getByRole("cell").nth(index).evaluate((cell) => getComputedStyle(cell).color);
  assert.notEqual(await color(3), await color(2));
  assert.equal(await color(3), "rgb(164, 38, 44)");

  const assignments = page.getByRole("region", { name: "Kontenzuordnung" });
  assert.match(await assignments.getByRole("row").filter({ hasText: "5000" }).innerText(), /Material \/ Wareneinkauf.*300,00\s€/s);
  assert.match(await assignments.getByRole("row").filter({ hasText: "8400" }).innerText(), /Umsatzerlöse.*1\.000,00\s€/s);
  await screenshot(page, "bwa");

  await expectPdf(page, "/api/bwa.pdf?year=2025", () => page.getByRole("button", { name: "PDF anzeigen" }).click());
  await page.getByRole("dialog", { name: "BWA 2025" }).getByText("BWA-2025.pdf").waitFor();
  await page.keyboard.press("Escape");
  assert.deepEqual(page.scriptErrors, []);
});

test("the ratios of a year with their sentences; what cannot be computed shows –", async () => {
  const page = await newPage(browser, server.address);
  await page.request.post("/api/auth/login", { data: { username: "inhaberin", password: "Sicher-2025!" } });
  await page.goto("/#/kennzahlen?jahr=2025");
  await page.getByRole("heading", { name: "Kennzahlen", level: 1 }).waitFor();
  const card = (label) => page.getByRole("article", { name: label, exact: true });
  await card("Umsatzrentabilität").getByText("Die Umsatzrentabilität beträgt 50,00 %; dieser Anteil des Umsatzes verbleibt als Gewinn.").waitFor();
  assert.match(await card("Umsatzrentabilität").innerText(), /Gewinn \/ Umsatzerlöse × 100/);
  assert.match(await card("Cashflow").innerText(), /500,00\s€/);
  // No fixed assets: the coverage has no base.
  assert.match(await card("Anlagendeckung I").innerText(), /^Anlagendeckung I\s*–\s*Nicht berechenbar/);
  assert.match(await card("Stundenverrechnungssatz").innerText(), /–/);
  await expectCount(page.getByText("{value}"), 0);
  const basis = page.getByRole("region", { name: "Grundlagen der Berechnung" });
  assert.match(await basis.innerText(), /Umsatzerlöse\s*1\.000,00\s€/);
  assert.match(await basis.innerText(), /Produktive Stunden\s*0,00 Std\./);
  await screenshot(page, "kennzahlen");
  assert.deepEqual(page.scriptErrors, []);
});

test("the EÜR of a year line by line, the profit method in the settings, the PDF", async () => {
  const page = await newPage(browser, server.address);
  await page.request.post("/api/auth/login", { data: { username: "inhaberin", password: "Sicher-2025!" } });
  const invoices = await api(page, "GET", "/api/invoices");
  const outgoing = invoices.find((invoice) => invoice.invoice_type === "outgoing");
  // 1,190.00 gross: half is paid, so 500.00 net and 95.00 VAT count.
  await api(page, "POST", `/api/invoices/${outgoing.id}/pay`, { payment_date: "2025-04-10", payment_account_code: "1200", payment_amount: "595" });

  await page.goto("/#/einstellungen");
  await page.getByLabel("Gewinnermittlung").selectOption("cash_basis");
  await page.getByText(/Ist-Versteuerung, § 20 UStG/).waitFor();
  await page.getByRole("button", { name: "Profil speichern" }).click();
  await page.getByText("Das Profil wurde gespeichert.").waitFor();

  await page.goto("/#/euer?jahr=2025");
  await page.getByRole("heading", { name: "EÜR", level: 1 }).waitFor();
  const table = page.getByRole("table", { name: "Anlage EÜR 2025, Werte in EUR" });
  const row = (label) => table.getByRole("row").filter({ hasText: label });
  assert.match(await row("Umsatzsteuerpflichtige Betriebseinnahmen").innerText(), /15\s+112\s+Umsatzsteuerpflichtige Betriebseinnahmen\s+500,00\s€/);
  assert.match(await row("Vereinnahmte Umsatzsteuer").innerText(), /17\s+140.*95,00\s€/s);
  assert.match(await row("Summe Betriebseinnahmen").innerText(), /23\s+159.*595,00\s€/s);
  await expectCount(page.getByText("Im Profil ist als Gewinnermittlung die Bilanzierung eingestellt."), 0);
  await page.getByText("Nicht aus der Buchführung ausgefüllt").waitFor();
  await expectCount(page.getByText("null", { exact: true }), 0);
  await screenshot(page, "euer");

  await expectPdf(page, "/api/eur.pdf?year=2025", () => page.getByRole("button", { name: "PDF anzeigen" }).click());
  await page.getByRole("dialog", { name: "EÜR 2025" }).getByText("EUER-2025.pdf").waitFor();
  await page.keyboard.press("Escape");
  assert.deepEqual(page.scriptErrors, []);
});
