// Anlagen: a catalogue hit taken into an acquisition with its declining-balance plan, saved and
// listed; the immediate write-off with its limits and confirmation; a GWG pool created and then
// offered for extension.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, screenshot, expectCount } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

test("a catalogue hit becomes an acquisition with its plan, saved and listed", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  await page.goto("/#/anlagen");
  await page.getByText("Noch keine Anschaffungen erfasst.").waitFor();
  await page.getByRole("link", { name: "Neue Anschaffung" }).click();
  await page.getByRole("heading", { name: "Neue Anschaffung", level: 1 }).waitFor();

  // The declining-balance hint follows the acquisition date.
  await page.getByLabel("Anschaffungsdatum").fill("2025-06-30");
  await page.getByLabel("Suchbegriff").fill("Laptop");
  const hit = page.getByRole("row").filter({ hasText: "Laptops" });
  await hit.getByText("degressiv nicht zulässig").waitFor();
  assert.match(await hit.innerText(), /Laptops.*Nr\. 6\.14\.3\.2 · BMF AfA-Tabelle AV.*3 Jahre.*linear 33,33 %/s);
  await page.getByLabel("Anschaffungsdatum").fill("2025-08-01");
  await hit.getByText("Degressiv möglich: 30,00 %").waitFor();

  await hit.getByRole("button", { name: "Laptops übernehmen" }).click();
  assert.equal(await page.getByLabel("Bezeichnung").inputValue(), "Laptops");
  await page.getByText("Gewählt:").waitFor();
  await page.getByLabel("Bezeichnung").fill("Notebook Vertrieb");
  await page.getByLabel("Anschaffungskosten (netto)").fill("1.200,00");
  await page.getByLabel("Degressiv").check();
  const preview = page.getByRole("region", { name: "Abschreibungsplan (Vorschau)" });
  await preview.getByText("Degressiv mit Wechselprüfung").waitFor();
  const rows = preview.getByRole("row");
  await expectCount(rows, 6); // head, 2025–2028, sum
  assert.match(await rows.nth(1).innerText(), /2025.*Degressiv.*5.*150,00\s€.*1\.050,00\s€/s);
  assert.match(await rows.nth(2).innerText(), /2026.*Linear.*Wechsel zu linear.*12.*406,06\s€/s);
  assert.match(await rows.nth(4).innerText(), /2028.*7.*236,87\s€.*1,00\s€/s);
  await screenshot(page, "anschaffung-vorschau");

  await page.getByRole("button", { name: "Anschaffung speichern" }).click();
  await page.getByRole("heading", { name: "Anlagen", level: 1 }).waitFor();
  await page.getByRole("status").filter({ hasText: "„Notebook Vertrieb“ über 1.200,00 €" }).waitFor();
  const listed = page.getByRole("row").filter({ hasText: "Notebook Vertrieb" });
  assert.match(await listed.innerText(), /01\.08\.2025.*1\.200,00\s€.*Degressiv, 3 Jahre \(30,00 %\).*Laptops.*Nr\. 6\.14\.3\.2.*Erika Mustermann/s);
  await listed.getByRole("button", { name: "Plan Notebook Vertrieb" }).click();
  const plan = page.getByRole("dialog", { name: "Abschreibungsplan – Notebook Vertrieb" });
  await plan.getByRole("row").filter({ hasText: "2028" }).waitFor();
  await page.keyboard.press("Escape");
  assert.deepEqual(page.scriptErrors, []);
});

test("immediate write-off: the 800 € limit and the confirmation are required", async () => {
  const page = await newPage(browser, server.address);
  await page.request.post("/api/auth/login", { data: { username: "inhaberin", password: "Sicher-2025!" } });
  await page.goto("/#/anlagen/neu");
  await page.getByLabel("Bezeichnung").fill("Akkuschrauber");
  await page.getByLabel("Anschaffungsdatum").fill("2025-03-10");
  await page.getByLabel("GWG-Sofortabschreibung (bis 800,00 €)").check();
  await page.getByLabel("Anschaffungskosten (netto)").fill("700");
  await page.getByLabel("Anschaffungsnebenkosten (optional)").fill("100,01");
  const preview = page.getByRole("region", { name: "Abschreibungsplan (Vorschau)" });
  await preview.getByText("darf nach § 6 Abs. 2 EStG 800,00 € nicht übersteigen").waitFor();
  await page.getByLabel("Anschaffungsnebenkosten (optional)").fill("100");
  await preview.getByRole("row").filter({ hasText: "GWG 100 %" }).waitFor();
  assert.match(await preview.getByRole("row").filter({ hasText: "GWG 100 %" }).innerText(), /2025.*12.*800,00\s€.*0,00\s€/s);

  await page.getByRole("button", { name: "Anschaffung speichern" }).click();
  await page.getByRole("alert").filter({ hasText: "Bitte bestätigen, dass das Wirtschaftsgut beweglich" }).waitFor();
  assert.equal(await page.getByLabel("Bezeichnung").inputValue(), "Akkuschrauber");
  await page.getByLabel("Das Wirtschaftsgut ist beweglich, abnutzbar und selbständig nutzbar.").check();
  await page.getByRole("button", { name: "Anschaffung speichern" }).click();
  await page.getByRole("heading", { name: "Anlagen", level: 1 }).waitFor();
  assert.match(await page.getByRole("row").filter({ hasText: "Akkuschrauber" }).innerText(), /800,00\s€.*GWG-Sofortabschreibung.*§ 6 Abs\. 2 EStG/s);
  assert.deepEqual(page.scriptErrors, []);
});

test("a GWG pool is created with its forecast and then offered for extension", async () => {
  const page = await newPage(browser, server.address);
  await page.request.post("/api/auth/login", { data: { username: "inhaberin", password: "Sicher-2025!" } });
  await page.goto("/#/anlagen");
  await page.getByRole("link", { name: "Sammelposten erfassen" }).click();
  await page.getByRole("heading", { name: "Sammelposten erfassen", level: 1 }).waitFor();
  const first = page.getByRole("group", { name: "Position 1" });
  await first.getByLabel("Bezeichnung").fill("Bürostuhl");
  await first.getByLabel("Anschaffungsdatum").fill("2024-04-02");
  await first.getByLabel("Anschaffungskosten (netto)").fill("300");
  await page.getByRole("button", { name: "Position hinzufügen" }).click();
  const second = page.getByRole("group", { name: "Position 2" });
  assert.equal(await second.getByLabel("Anschaffungsdatum").inputValue(), "2024-04-02");
  await second.getByLabel("Bezeichnung").fill("Rollcontainer");
  await second.getByLabel("Anschaffungskosten (netto)").fill("500,03");
  await page.getByLabel("Alle Wirtschaftsgüter sind abnutzbar, beweglich und selbständig nutzbar.").check();

  const preview = page.getByRole("region", { name: "Auflösung (Vorschau)" });
  await preview.getByText("2 neue Positionen im Wirtschaftsjahr 2024.").waitFor();
  await expectCount(preview.getByRole("row").filter({ hasText: "Sammelposten 20 %" }), 5);
  assert.match(await preview.getByRole("row").filter({ hasText: "2024" }).innerText(), /160,01\s€.*640,02\s€/s);
  assert.match(await preview.getByRole("row").filter({ hasText: "2028" }).innerText(), /159,99\s€.*0,00\s€/s);
  await screenshot(page, "sammelposten");

  await page.getByRole("button", { name: "Sammelposten anlegen" }).click();
  await page.getByRole("heading", { name: "Anlagen", level: 1 }).waitFor();
  const pool = page.getByRole("region", { name: "Sammelposten 2024" });
  assert.match(await pool.innerText(), /2 Positionen · Gesamtwert 800,03\s€/);
  assert.match(await pool.getByRole("row").filter({ hasText: "Rollcontainer" }).innerText(), /02\.04\.2024.*500,03\s€/s);
  await screenshot(page, "anlagen");

  await page.goto("/#/anlagen/sammelposten");
  await page.getByRole("group", { name: "Position 1" }).getByLabel("Anschaffungsdatum").fill("2024-11-11");
  await page.getByRole("button", { name: "Sammelposten 2024 erweitern" }).waitFor();
  assert.deepEqual(page.scriptErrors, []);
});
