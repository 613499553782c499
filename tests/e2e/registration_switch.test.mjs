// The owner's registration switch in Einstellungen: ticking it changes nothing until it is
// saved; saved open, the sign-in page offers registration; saved closed, it no longer does. A
// further user sees no switch.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, expectCount, assertAccessible, screenshot } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

const REGISTER_LINK = { name: "Benutzerprofil registrieren" };

// A fresh visitor's sign-in page, once it has asked the server whether registration is open.
async function signInPage() {
  const visitor = await newPage(browser, server.address);
  const config = visitor.waitForResponse((answer) => answer.url().endsWith("/api/config"));
  await visitor.goto("/#/anmelden");
  await visitor.getByRole("heading", { name: "Anmelden" }).waitFor();
  await config;
  return visitor;
}

test("the owner opens and closes registration in the settings", async () => {
  const owner = await newPage(browser, server.address);
  await setupOwner(owner);
  await owner.goto("/#/einstellungen");
  const users = owner.getByRole("region", { name: "Benutzer", exact: true });
  const open = users.getByLabel("Registrierung neuer Benutzerprofile erlauben");
  await open.waitFor();
  assert.equal(await open.isChecked(), false);
  await users.getByText("kann jeder, der diesen Rechner im Netz erreicht, ein Benutzerprofil anlegen", { exact: false }).waitFor();
  await expectCount((await signInPage()).getByRole("link", REGISTER_LINK), 0);

  // Only the click on the button saves.
  await open.check();
  await open.press("Enter");
  assert.equal((await api(owner, "GET", "/api/profile")).registration_open, false);
  await users.getByRole("button", { name: "Registrierung speichern" }).click();
  await users.getByRole("status").filter({ hasText: "Die Registrierung wurde geöffnet." }).waitFor();
  assert.equal((await api(owner, "GET", "/api/profile")).registration_open, true);
  await assertAccessible(owner, "Einstellungen mit offener Registrierung");
  await users.scrollIntoViewIfNeeded();
  await screenshot(owner, "einstellungen-registrierung");
  const visitor = await signInPage();
  await visitor.getByRole("link", REGISTER_LINK).waitFor();

  // After a reload the switch shows the stored state; closed again, the link is gone.
  await owner.reload();
  assert.equal(await open.isChecked(), true);
  await open.uncheck();
  await users.getByRole("button", { name: "Registrierung speichern" }).click();
  await users.getByRole("status").filter({ hasText: "Die Registrierung wurde geschlossen." }).waitFor();
  await expectCount((await signInPage()).getByRole("link", REGISTER_LINK), 0);

  // A further user neither sees nor may use the switch.
  await api(owner, "POST", "/api/users", { first_name: "Jonas", last_name: "Becker", username: "jbecker", password: "Buchhaltung-7" });
  const colleague = await newPage(browser, server.address);
  assert.equal((await colleague.request.post("/api/auth/login", { data: { username: "jbecker", password: "Buchhaltung-7" } })).status(), 200);
  await colleague.goto("/#/einstellungen");
  await colleague.getByText("Weitere Benutzerprofile legt der Inhaber an.").waitFor();
  await expectCount(colleague.getByLabel("Registrierung neuer Benutzerprofile erlauben"), 0);
  assert.deepEqual([...owner.scriptErrors, ...colleague.scriptErrors, ...visitor.scriptErrors], []);
});
