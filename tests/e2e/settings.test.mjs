// Einstellungen: the company profile, the logo, the password change that asks for the current
// password, and the owner adding a user who then logs in with the owner's company data.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { deflateSync } from "node:zlib";
import { startServer, launchBrowser, newPage, setupOwner, api, OWNER } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

// A valid 2 × 2 PNG in the documents' green.
function png() {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => { let c = 0xffffffff; for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8); return (c ^ 0xffffffff) >>> 0; };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const length = Buffer.alloc(4); length.writeUInt32BE(data.length);
    const sum = Buffer.alloc(4); sum.writeUInt32BE(crc(body));
    return Buffer.concat([length, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(2, 0); header.writeUInt32BE(2, 4); header[8] = 8; header[9] = 2;
  const row = [0, 0x15, 0x5f, 0x49, 0x15, 0x5f, 0x49];
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.from([...row, ...row]))), chunk("IEND", Buffer.alloc(0))]);
}

test("profile, logo, password change and a further user", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  await page.goto("/#/einstellungen");
  await page.getByRole("heading", { name: "Einstellungen" }).waitFor();

  await page.getByLabel("Unternehmensname").fill("Mustermann Bau & Söhne GmbH");
  await page.getByLabel("Ort", { exact: true }).fill("Potsdam");
  await page.getByRole("button", { name: "Profil speichern" }).click();
  await page.getByText("Das Profil wurde gespeichert.").waitFor();
  assert.match(await page.getByRole("banner").innerText(), /Mustermann Bau & Söhne GmbH/);
  assert.equal((await api(page, "GET", "/api/profile")).address, "Hauptstraße 5, 12345 Potsdam");

  await page.getByLabel(/Logo-Datei/).setInputFiles({ name: "logo.png", mimeType: "image/png", buffer: png() });
  await page.getByRole("button", { name: "Logo hochladen" }).click();
  await page.getByText("Das Logo wurde gespeichert.").waitFor();
  await page.getByRole("img", { name: "Logo von Mustermann Bau & Söhne GmbH" }).waitFor();
  await page.getByRole("button", { name: "Logo entfernen" }).click();
  await page.getByText("Noch kein Logo hinterlegt.").waitFor();

  await page.getByLabel("Aktuelles Passwort").fill("falsches-passwort");
  await page.getByLabel("Neues Passwort", { exact: true }).fill("Neu-und-sicher-1");
  await page.getByLabel("Neues Passwort wiederholen").fill("Neu-und-sicher-1");
  await page.getByRole("button", { name: "Passwort ändern" }).click();
  await page.getByRole("alert").filter({ hasText: "Das aktuelle Passwort ist nicht korrekt." }).waitFor();
  assert.equal(await page.getByLabel("Neues Passwort", { exact: true }).inputValue(), "Neu-und-sicher-1");
  await page.getByLabel("Aktuelles Passwort").fill(OWNER.password);
  await page.getByRole("button", { name: "Passwort ändern" }).click();
  await page.getByText("Das Passwort wurde geändert.", { exact: false }).waitFor();
  const relogin = await page.request.post("/api/auth/login", { data: { username: OWNER.username, password: "Neu-und-sicher-1" } });
  assert.equal(relogin.status(), 200);

  const users = page.getByRole("region", { name: "Benutzer", exact: true });
  await users.getByLabel("Vorname").fill("Jonas");
  await users.getByLabel("Name", { exact: true }).fill("Becker");
  await users.getByLabel("Benutzername").fill("jbecker");
  await users.getByLabel("Passwort", { exact: true }).fill("Buchhaltung-7");
  await users.getByRole("button", { name: "Benutzer anlegen" }).click();
  await users.getByText("Das Benutzerprofil „jbecker“ wurde angelegt.").waitFor();
  await users.getByRole("cell", { name: "Jonas Becker" }).waitFor();

  const other = await newPage(browser, server.address);
  await other.goto("/#/anmelden");
  await other.getByLabel("Benutzername").fill("jbecker");
  await other.getByLabel("Passwort").fill("Buchhaltung-7");
  await other.getByRole("button", { name: "Anmelden" }).click();
  await other.getByRole("heading", { name: "Übersicht" }).waitFor();
  assert.match(await other.getByRole("banner").innerText(), /Jonas Becker.*Mustermann Bau & Söhne GmbH/s);
  await other.getByRole("link", { name: "Einstellungen" }).click();
  await other.getByText("Weitere Benutzerprofile legt der Inhaber an.").waitFor();
  assert.deepEqual([...page.scriptErrors, ...other.scriptErrors], []);
});
