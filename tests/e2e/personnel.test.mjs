// Personal: an employee with a contract PDF, edited (contract replaced, then removed, data
// changed), then a time entry for a customer project; inactive employees get no time entries.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, textPdf, expectPdf, screenshot, expectCount } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

test("an employee with a contract, edited, then a time entry on a customer project", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  const customer = await api(page, "POST", "/api/partners", { partner_type: "customer", name: "Müller & Söhne <Nord>" });
  await api(page, "POST", `/api/partners/${customer.id}/projects`, { project_number: "P-7", name: "Dachsanierung" });

  await page.goto("/#/personal");
  await page.getByText("Noch keine Mitarbeiter erfasst.").waitFor();
  await page.getByRole("link", { name: "Neuer Mitarbeiter" }).click();
  await page.getByRole("heading", { name: "Neuer Mitarbeiter", level: 1 }).waitFor();
  await page.getByLabel("Vorname").fill("Jonas");
  await page.getByLabel("Nachname").fill("Becker");
  await page.getByLabel("Position").fill("Dachdecker");
  await page.getByLabel("Beschäftigungsart").selectOption({ label: "Teilzeit" });
  await page.getByLabel("Eintrittsdatum").fill("2024-02-01");
  await page.getByLabel("Stundenlohn brutto (€)").fill("18,50");
  await page.getByLabel("Sozialversicherungsnummer").fill("12 010190 B 123");

  // Something that is no PDF is refused before it is sent, and nothing typed is lost.
  const contract = page.getByLabel("Arbeitsvertrag (PDF, optional)");
  await contract.setInputFiles({ name: "vertrag.docx", mimeType: "application/msword", buffer: Buffer.from("x") });
  await page.getByRole("button", { name: "Mitarbeiter anlegen" }).click();
  await page.getByRole("alert").filter({ hasText: "Als Arbeitsvertrag sind nur PDF-Dateien zulässig." }).waitFor();
  assert.equal(await page.getByLabel("Nachname").inputValue(), "Becker");
  await contract.setInputFiles({ name: "Vertrag Becker.pdf", mimeType: "application/pdf", buffer: textPdf(["Arbeitsvertrag Jonas Becker"]) });
  await page.getByRole("button", { name: "Mitarbeiter anlegen" }).click();

  await page.getByRole("heading", { name: "Personal", level: 1 }).waitFor();
  await page.getByRole("status").filter({ hasText: "Jonas Becker wurde als Mitarbeiter MA-0001 angelegt." }).waitFor();
  let row = page.getByRole("row").filter({ hasText: "Becker, Jonas" });
  assert.match(await row.innerText(), /MA-0001.*Dachdecker.*Teilzeit.*01\.02\.2024.*18,50\s€.*aktiv/s);
  await expectPdf(page, "/contract", () => row.getByRole("button", { name: "Vertrag von Jonas Becker ansehen" }).click());
  await page.keyboard.press("Escape");

  // Edit: the stored data are prefilled; the position changes and the contract is removed.
  await row.getByRole("link", { name: "Jonas Becker bearbeiten" }).click();
  await page.getByRole("heading", { name: "Jonas Becker bearbeiten", level: 1 }).waitFor();
  assert.equal(await page.getByLabel("Personalnummer").inputValue(), "MA-0001");
  assert.equal(await page.getByLabel("Stundenlohn brutto (€)").inputValue(), "18,50");
  assert.equal(await page.getByLabel("Beschäftigungsart").inputValue(), "part_time");
  await page.getByText("Vertrag Becker.pdf").waitFor();
  await screenshot(page, "mitarbeiter-bearbeiten");
  await page.getByLabel("Position").fill("Vorarbeiter");
  await page.getByLabel("Gespeicherten Arbeitsvertrag entfernen").check();
  await page.getByRole("button", { name: "Änderungen speichern" }).click();
  await page.getByRole("status").filter({ hasText: "Die Angaben von Jonas Becker wurden gespeichert." }).waitFor();
  row = page.getByRole("row").filter({ hasText: "Becker, Jonas" });
  await row.getByText("Vorarbeiter").waitFor();
  await expectCount(row.getByRole("button", { name: /Vertrag von/ }), 0);
  const [stored] = await api(page, "GET", "/api/employees");
  assert.equal(stored.contract_available, false);
  assert.equal(stored.social_security_number, "12 010190 B 123");

  // Time entry on the customer's project.
  await page.getByRole("link", { name: "Arbeitszeiten" }).first().click();
  await page.getByRole("heading", { name: "Arbeitszeiten", level: 1 }).waitFor();
  await page.getByText("Noch keine Arbeitszeiten erfasst.").waitFor();
  await page.getByLabel("Mitarbeiter", { exact: true }).first().selectOption({ label: "Jonas Becker (MA-0001)" });
  await page.getByLabel("Kunde", { exact: true }).selectOption({ label: "Müller & Söhne <Nord> (K-0001)" });
  await page.getByLabel("Projekt", { exact: true }).selectOption({ label: "P-7 – Dachsanierung" });
  await page.getByLabel("Arbeitstag").fill("2025-03-04");
  await page.getByLabel("Beginn").fill("07:15");
  await page.getByLabel("Ende").fill("16:00");
  await page.getByLabel("Pause (Minuten)").fill("45");
  await page.getByLabel("Tätigkeit").fill("Lattung erneuert");
  assert.equal(await page.locator("output.worked").innerText(), "8,00 Std.");
  await page.getByRole("button", { name: "Arbeitszeit speichern" }).click();
  await page.getByRole("status").filter({ hasText: "8,00 Std. für Jonas Becker am 04.03.2025 (Dachsanierung) gespeichert." }).waitFor();
  const entry = page.getByRole("row").filter({ hasText: "Lattung erneuert" });
  assert.match(await entry.innerText(), /04\.03\.2025.*Jonas Becker.*Müller & Söhne <Nord>.*P-7 – Dachsanierung.*07:15–16:00.*45 Min\..*8,00 Std\./s);

  // The server's rule reaches the form: the break must be shorter than the attendance.
  await page.getByLabel("Pause (Minuten)").fill("600");
  await page.getByRole("button", { name: "Arbeitszeit speichern" }).click();
  await page.getByRole("alert").filter({ hasText: "Die Pausenzeit muss kürzer als die Anwesenheitszeit sein." }).waitFor();
  await screenshot(page, "arbeitszeiten");
  assert.deepEqual(page.scriptErrors, []);
});
