// Invoices of the invoice model in the browser: an outgoing invoice with two positions at two
// rates and a period of supply, its correction from the detail view, an offer that becomes an
// invoice, and the new partner members.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, expectCount, OWNER } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

// A page of its own context, signed in as the owner that the first test set up.
async function signedInPage() {
  const page = await newPage(browser, server.address);
  await api(page, "POST", "/api/auth/login", { username: OWNER.username, password: OWNER.password });
  return page;
}

function row(page, text) {
  return page.getByRole("row").filter({ hasText: text });
}

test("an invoice with positions at two rates is booked and then corrected in full", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page, { tax_number: "27/123/45678" });
  await api(page, "POST", "/api/partners", { partner_type: "customer", name: "Nordlicht Design GmbH",
    street: "Hafenstraße", house_number: "1", postal_code: "20457", city: "Hamburg" });
  await page.goto("/#/rechnungen/neu/ausgang");
  await page.getByRole("heading", { name: "Neue Ausgangsrechnung" }).waitFor();
  await page.getByLabel("Rechnungsdatum").fill("2025-03-05");
  await page.getByLabel("Kunde").selectOption({ index: 1 });

  await page.getByLabel(/Mehrere Positionen erfassen/).check();
  const first = page.getByRole("group", { name: "Position 1" });
  await first.getByLabel("Beschreibung").fill("Gestaltung Logo");
  await first.getByLabel("Menge").fill("12,5");
  await first.getByLabel("Einheit").selectOption("HUR");
  await first.getByLabel("Einzelpreis netto").fill("80");
  await page.getByRole("button", { name: "Position hinzufügen" }).click();
  const second = page.getByRole("group", { name: "Position 2" });
  await second.getByLabel("Beschreibung").fill("Fachbuch Typografie");
  await second.getByLabel("Einzelpreis netto").fill("39,90");
  await second.getByLabel("Steuersatz").selectOption("7");

  await page.getByText("Leistungszeitraum, Zahlung und Steuerfall").click();
  await page.getByLabel("Leistungszeitraum von").fill("2025-02-01");
  await page.getByLabel("Leistungszeitraum bis").fill("2025-02-28");

  const preview = page.getByRole("region", { name: "Buchungsvorschau" });
  await preview.getByText("Umsatzsteuer 7 % auf 39,90 €").waitFor();
  await preview.getByText("Umsatzsteuer 19 % auf 1.000,00 €").waitFor();
  await first.getByText("1.000,00 €").waitFor();  // the line net from the server
  assert.match(await preview.innerText(), /1\.232,69\s€/);

  await page.getByRole("button", { name: "Rechnung buchen" }).click();
  await page.getByRole("dialog", { name: "Ausgangsrechnung buchen?" }).getByRole("button", { name: "Jetzt buchen" }).click();
  await page.getByRole("heading", { name: "Rechnungen" }).waitFor();
  const invoiceRow = row(page, "05-03-2025-0001");
  assert.match(await invoiceRow.innerText(), /1\.232,69\s€.*offen/s);

  await invoiceRow.getByRole("button", { name: /Details der Rechnung/ }).click();
  const details = page.getByRole("dialog", { name: /05-03-2025-0001/ });
  await details.getByRole("cell", { name: "Gestaltung Logo" }).waitFor();
  assert.match(await details.innerText(), /Leistungszeitraum.*01\.02\.2025 – 28\.02\.2025/s);
  await details.getByRole("button", { name: "Rechnung korrigieren" }).click();
  const correction = page.getByRole("dialog", { name: "Rechnung 05-03-2025-0001 korrigieren" });
  await correction.getByLabel("Datum der Rechnungskorrektur").fill("2025-03-12");
  await correction.getByRole("button", { name: "Rechnungskorrektur buchen" }).click();
  const summary = page.getByRole("dialog", { name: "Rechnungskorrektur buchen?" });
  assert.match(await summary.innerText(), /8400.*1\.000,00\s€/s);
  await summary.getByRole("button", { name: "Jetzt buchen" }).click();
  await correction.waitFor({ state: "detached" });
  await page.getByRole("status").filter({ hasText: "Rechnungskorrektur 12-03-2025-0001" }).waitFor();
  assert.match(await row(page, "05-03-2025-0001").innerText(), /1\.232,69\s€.*0,00\s€.*bezahlt/s);
  await expectCount(row(page, "12-03-2025-0001"), 1);
});

test("a partial correction of chosen quantities, refused above what remains", async () => {
  const page = await signedInPage();
  const customer = await api(page, "POST", "/api/partners", { partner_type: "customer", name: "Teil AG",
    address: "Weg 1\n12345 Ort" });
  await api(page, "POST", "/api/invoices", { invoice_type: "outgoing", invoice_date: "2025-04-01",
    partner_id: customer.id, items: [{ description: "Fliesen", quantity: "10", unit: "MTK", unit_price: "20", tax_rate: 19 }] });
  await page.goto("/#/rechnungen");
  const invoiceRow = row(page, "01-04-2025-0001");
  await invoiceRow.getByRole("button", { name: /Details der Rechnung/ }).click();
  await page.getByRole("dialog", { name: /01-04-2025-0001/ }).getByRole("button", { name: "Rechnung korrigieren" }).click();
  const correction = page.getByRole("dialog", { name: /korrigieren/ });
  await correction.getByLabel(/Teilweise/).check();
  await correction.getByLabel(/Menge zu Position 1/).fill("11");
  await correction.getByRole("button", { name: "Rechnungskorrektur buchen" }).click();
  await correction.getByRole("alert").filter({ hasText: "übersteigt den noch nicht korrigierten Betrag" }).waitFor();
  await correction.getByLabel(/Menge zu Position 1/).fill("2,5");
  await correction.getByRole("button", { name: "Rechnungskorrektur buchen" }).click();
  await page.getByRole("dialog", { name: "Rechnungskorrektur buchen?" }).getByRole("button", { name: "Jetzt buchen" }).click();
  await correction.waitFor({ state: "detached" });
  // 7,5 m² remain: 150,00 € net, 178,50 € gross.
  assert.match(await row(page, "01-04-2025-0001").innerText(), /238,00\s€.*178,50\s€.*teilweise/s);
});

test("an offer becomes an invoice once, and a partner gets its tax and bank data", async () => {
  const page = await signedInPage();
  const customer = await api(page, "POST", "/api/partners", { partner_type: "customer", name: "Angebot KG",
    address: "Allee 2\n10115 Berlin" });
  await api(page, "POST", "/api/offers", { offer_date: "2025-03-01", valid_until: "2025-04-01", customer_id: customer.id,
    subject: "Fliesen", items: [{ description: "Fliesen legen", quantity: "1,5", unit: "m²", unit_price: "10,00" }] });
  await page.goto("/#/angebote");
  await page.getByRole("button", { name: /In Rechnung umwandeln: Angebot/ }).click();
  const dialog = page.getByRole("dialog", { name: /Rechnung aus Angebot/ });
  await dialog.getByLabel("Rechnungsdatum").fill("2025-03-20");
  await dialog.getByRole("button", { name: "Rechnung buchen" }).click();
  await page.getByRole("dialog", { name: "Rechnung aus dem Angebot buchen?" }).getByRole("button", { name: "Jetzt buchen" }).click();
  await page.getByRole("heading", { name: "Rechnungen" }).waitFor();
  assert.match(await row(page, "20-03-2025-0001").innerText(), /Angebot KG.*17,85\s€/s);
  await page.goto("/#/angebote");
  await page.getByRole("cell", { name: "Rechnung 20-03-2025-0001" }).waitFor();

  await page.goto("/#/geschaeftspartner");
  const partnerRow = row(page, "Angebot KG");
  await partnerRow.getByRole("button", { name: "Angebot KG bearbeiten" }).click();
  const edit = page.getByRole("dialog", { name: /bearbeiten/ });
  await edit.getByLabel("IBAN").fill("DE00 1234");
  await edit.getByRole("button", { name: "Änderungen speichern" }).click();
  await edit.getByRole("alert").filter({ hasText: "IBAN ist ungültig" }).waitFor();
  await edit.getByLabel("IBAN").fill("DE89 3704 0044 0532 0130 00");
  await edit.getByLabel("USt-IdNr.").fill("DE987654321");
  await edit.getByRole("button", { name: "Änderungen speichern" }).click();
  await edit.waitFor({ state: "detached" });
  const [stored] = (await api(page, "GET", "/api/partners")).filter((p) => p.name === "Angebot KG");
  assert.equal(stored.iban, "DE89370400440532013000");
  assert.equal(stored.vat_id, "DE987654321");
});
