// First start: no users → the owner sets up the company, lands on the dashboard with zero
// figures, logs out and in again; an ended session returns to sign-in and then to the same screen.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, OWNER, expectCount } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

test("first start, owner setup, logout and login, return after an ended session", async () => {
  const page = await newPage(browser, server.address);
  await page.goto("/");
  await page.getByRole("heading", { name: "Willkommen bei Kontavia" }).waitFor();
  assert.match(page.url(), /#\/einrichten$/);
  assert.equal(await page.getAttribute("html", "lang"), "de");

  const fields = {
    Unternehmensname: OWNER.company_name, Straße: OWNER.street, Hausnummer: OWNER.house_number,
    Postleitzahl: OWNER.postal_code, Ort: OWNER.city, Vorname: OWNER.first_name, Name: OWNER.last_name,
    Benutzername: OWNER.username, Passwort: OWNER.password,
  };
  for (const [label, value] of Object.entries(fields)) await page.getByLabel(label, { exact: true }).fill(value);
  await page.getByLabel("Passwort wiederholen").fill("etwas anderes");
  await page.getByRole("button", { name: "Einrichtung abschließen" }).click();
  const alert = page.getByRole("alert");
  await assert.doesNotReject(alert.filter({ hasText: "Die beiden Passwörter stimmen nicht überein." }).waitFor());
  assert.equal(await page.getByLabel("Unternehmensname").inputValue(), OWNER.company_name);

  await page.getByLabel("Passwort wiederholen").fill(OWNER.password);
  await page.getByRole("button", { name: "Einrichtung abschließen" }).click();
  await page.getByRole("heading", { name: "Übersicht" }).waitFor();
  const figures = page.getByRole("region", { name: /Kennzahlen/ });
  for (const label of ["Erlöse", "Aufwendungen", "Ergebnis", "Offene Forderungen"]) {
    assert.match(await figures.getByText(label, { exact: true }).locator("..").innerText(), /0,00\s€/);
  }
  await expectCount(page.getByRole("img", { name: /Erlöse und Aufwendungen je Monat/ }), 1);
  assert.match(await page.getByRole("banner").innerText(), /Erika Mustermann/);

  await page.getByRole("button", { name: "Abmelden" }).click();
  await page.getByRole("heading", { name: "Anmelden" }).waitFor();
  await page.getByLabel("Benutzername").fill(OWNER.username);
  await page.getByLabel("Passwort").fill("falsch-falsch");
  await page.getByRole("button", { name: "Anmelden" }).click();
  await page.getByRole("alert").filter({ hasText: "Benutzername oder Passwort ist falsch." }).waitFor();
  assert.equal(await page.getByLabel("Benutzername").inputValue(), OWNER.username);
  await page.getByLabel("Passwort").fill(OWNER.password);
  await page.getByRole("button", { name: "Anmelden" }).click();
  await page.getByRole("heading", { name: "Übersicht" }).waitFor();

  // The session ends behind the screen's back: the next call answers 401, sign-in follows, and
  // after the login the user is back on the screen that was asked for.
  await page.context().clearCookies();
  await page.getByRole("link", { name: "Journal" }).click();
  await page.getByRole("heading", { name: "Anmelden" }).waitFor();
  await page.getByLabel("Benutzername").fill(OWNER.username);
  await page.getByLabel("Passwort").fill(OWNER.password);
  await page.getByRole("button", { name: "Anmelden" }).click();
  await page.getByRole("heading", { name: "Journal" }).waitFor();
  assert.match(page.url(), /#\/journal$/);
  assert.deepEqual(page.scriptErrors, []);
});
