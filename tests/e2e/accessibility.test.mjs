// axe-core on every screen of the front-end, with data on them, and on the dialogs: no
// violations of the serious or critical kind. Dialogs keep the keyboard focus inside.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, textPdf, assertAccessible, screenshot, seedLedger, OWNER } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

const SCREENS = [
  ["uebersicht", "Übersicht"],
  ["rechnungen", "Rechnungen"],
  ["rechnungen/neu/ausgang", "Neue Ausgangsrechnung"],
  ["rechnungen/neu/eingang", "Neue Eingangsrechnung"],
  ["belege", "Belege"],
  ["angebote", "Angebote"],
  ["angebote/neu", "Neues Angebot"],
  ["geschaeftspartner", "Geschäftspartner"],
  ["bank", "Bank"],
  ["konten", "Konten"],
  ["journal", "Journal"],
  ["buchungen", "Buchungen"],
  ["eroeffnungsbilanz", "Eröffnungsbilanz"],
  ["summen-salden", "Summen- und Saldenliste"],
  ["guv", "Gewinn- und Verlustrechnung"],
  ["einstellungen", "Einstellungen"],
  ["anlagen", "Anlagen"],
  ["anlagen/neu", "Neue Anschaffung"],
  ["anlagen/sammelposten", "Sammelposten erfassen"],
  ["personal", "Personal"],
  ["personal/neu", "Neuer Mitarbeiter"],
  ["arbeitszeiten", "Arbeitszeiten"],
  ["darlehen", "Darlehen"],
  ["jahresabschluss", "Jahresabschluss"],
  ["daten", "Daten"],
  ["bwa", "BWA"],
  ["euer", "EÜR"],
  ["kennzahlen", "Kennzahlen"],
  ["steuern", "Steuern"],
];

test("sign-in screens pass the accessibility check", async () => {
  const page = await newPage(browser, server.address);
  await page.goto("/");
  await page.getByRole("heading", { name: "Willkommen bei Kontavia" }).waitFor();
  await assertAccessible(page, "Ersteinrichtung");
  await screenshot(page, "einrichten");
  await setupOwner(page);
  await api(page, "PUT", "/api/profile", { registration_open: true });
  await page.request.post("/api/auth/logout", { data: {} });
  await page.goto("/#/anmelden");
  await page.getByRole("heading", { name: "Anmelden" }).waitFor();
  await page.getByRole("button", { name: "Anmelden" }).click();
  await page.getByRole("alert").filter({ hasText: "markierten Felder prüfen" }).waitFor();
  await assertAccessible(page, "Anmelden mit Fehlermeldung");
  await page.getByRole("link", { name: "Benutzerprofil registrieren" }).click();
  await page.getByRole("heading", { name: "Benutzerprofil registrieren" }).waitFor();
  await assertAccessible(page, "Registrieren");
});

test("every screen with data passes the accessibility check", async () => {
  const page = await newPage(browser, server.address);
  await page.request.post("/api/auth/login", { data: { username: OWNER.username, password: OWNER.password } });
  const { employee } = await seedLedger(page);
  await api(page, "POST", "/api/invoice-documents", { filename: "Beleg.pdf",
    content_base64: textPdf(["Rechnungsnummer: X-1", "Gesamtbetrag 119,00 EUR", "19 %"]).toString("base64") });
  await page.goto("/#/belege");
  for (const [path, heading] of SCREENS) {
    await page.goto(`/#/${path}`);
    await page.getByRole("heading", { name: heading, level: 1 }).waitFor();
    await page.getByText("Daten werden geladen …").waitFor({ state: "detached" });
    await assertAccessible(page, heading);
    await screenshot(page, path.replace(/\//g, "-"));
  }
  await page.goto(`/#/personal/${employee.id}`);
  await page.getByRole("heading", { name: "Jonas Becker bearbeiten", level: 1 }).waitFor();
  await assertAccessible(page, "Mitarbeiter bearbeiten");

  // The acquisition form with search hits, a chosen entry and its plan.
  await page.goto("/#/anlagen/neu");
  await page.getByLabel("Suchbegriff").fill("Bagger");
  await page.getByRole("button", { name: /übernehmen$/ }).first().click();
  await page.getByLabel("Anschaffungskosten (netto)").fill("50000");
  await page.getByRole("region", { name: "Abschreibungsplan (Vorschau)" }).getByRole("row").nth(1).waitFor();
  await assertAccessible(page, "Anschaffung mit Treffern und Plan");
  await screenshot(page, "anlagen-neu-mit-plan");
  assert.deepEqual(page.scriptErrors, []);
});

test("dialogs keep the focus inside, close with Escape and pass the check", async () => {
  const page = await newPage(browser, server.address);
  await page.request.post("/api/auth/login", { data: { username: OWNER.username, password: OWNER.password } });
  await page.goto("/#/rechnungen");
  const payButton = page.getByRole("button", { name: /Zahlung erfassen/ }).first();
  await payButton.click();
  const dialog = page.getByRole("dialog", { name: /Zahlung erfassen/ });
  await dialog.waitFor();
  assert.equal(await dialog.getByLabel("Betrag").evaluate((input) => input === document.activeElement), true);
  await assertAccessible(page, "Zahlungsdialog");
  await screenshot(page, "zahlung");
  for (let step = 0; step < 12; step += 1) {
    await page.keyboard.press("Tab");
    assert.equal(await dialog.evaluate((node) => node.contains(document.activeElement)), true, `Tab ${step + 1} left the dialog`);
  }
  await page.keyboard.press("Shift+Tab");
  assert.equal(await dialog.evaluate((node) => node.contains(document.activeElement)), true);
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  assert.equal(await payButton.evaluate((button) => button === document.activeElement), true);

  await page.goto("/#/geschaeftspartner");
  await page.getByRole("button", { name: "Neuer Geschäftspartner" }).click();
  await page.getByRole("dialog", { name: "Neuer Geschäftspartner" }).waitFor();
  await assertAccessible(page, "Partnerdialog");

  const year = new Date().getFullYear();
  await page.goto("/#/jahresabschluss");
  await page.getByRole("button", { name: `Geschäftsjahr ${year} abschließen` }).click();
  await page.getByRole("dialog", { name: `Geschäftsjahr ${year} endgültig abschließen` }).waitFor();
  await assertAccessible(page, "Abschlussdialog");
  assert.deepEqual(page.scriptErrors, []);
});
