// Self-registration: after the owner's setup the sign-in page offers no registration and the
// registration screen says it is closed; once the owner opens it in the profile, a visitor finds
// the link, registers and is signed in as a user of the owner's company.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, expectCount, OWNER } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

// Opens the sign-in screen and waits until it has asked the server whether registration is open.
async function openSignIn(page) {
  const config = page.waitForResponse((answer) => answer.url().endsWith("/api/config"));
  await page.goto("/#/anmelden");
  await page.getByRole("heading", { name: "Anmelden" }).waitFor();
  await config;
}

test("registration is offered only while the owner has opened it", async () => {
  const owner = await newPage(browser, server.address);
  await setupOwner(owner);
  assert.equal((await api(owner, "GET", "/api/profile")).registration_open, false);

  const visitor = await newPage(browser, server.address);
  await openSignIn(visitor);
  await expectCount(visitor.getByRole("link", { name: "Benutzerprofil registrieren" }), 0);
  await visitor.goto("/#/registrieren");
  await visitor.getByText("Die Registrierung ist geschlossen.", { exact: false }).waitFor();
  await expectCount(visitor.getByRole("button", { name: "Registrieren" }), 0);

  assert.equal((await api(owner, "PUT", "/api/profile", { registration_open: true })).registration_open, true);
  await openSignIn(visitor);
  await visitor.getByRole("link", { name: "Benutzerprofil registrieren" }).click();
  await visitor.getByRole("heading", { name: "Benutzerprofil registrieren" }).waitFor();
  await visitor.getByLabel("Vorname").fill("Max");
  await visitor.getByLabel("Name", { exact: true }).fill("Muster");
  await visitor.getByLabel("Benutzername").fill("kollege");
  await visitor.getByLabel("Passwort", { exact: true }).fill("Kollege-2025!");
  await visitor.getByLabel("Passwort wiederholen").fill("Kollege-2025!");
  await visitor.getByRole("button", { name: "Registrieren" }).click();
  await visitor.getByRole("heading", { name: "Übersicht" }).waitFor();
  const profile = await api(visitor, "GET", "/api/profile");
  assert.equal(profile.role, "user");
  assert.equal(profile.company_name, OWNER.company_name);
  assert.equal(visitor.scriptErrors.length, 0, visitor.scriptErrors.join("\n"));

  // Closed again: the link is gone for the next visitor.
  await api(owner, "PUT", "/api/profile", { registration_open: false });
  const later = await newPage(browser, server.address);
  await openSignIn(later);
  await expectCount(later.getByRole("link", { name: "Benutzerprofil registrieren" }), 0);
});
