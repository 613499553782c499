// A first month as a bookkeeper does it: nothing is booked by Enter or without the summary, an
// uploaded receipt is there in any browser, errors stand at their fields, the invoice sums keep
// incoming and outgoing apart, a project number is proposed, and every screen works at 390,
// 1024 and 1440 px without sideways scrolling of the page and with every action reachable.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, textPdf, assertAccessible, expectCount, seedLedger, OWNER } from "./helpers.mjs";

let server;
let browser;
let supplier;
let customer;
before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  supplier = await api(page, "POST", "/api/partners", { partner_type: "supplier", name: "Lieferant GmbH" });
  customer = await api(page, "POST", "/api/partners", { partner_type: "customer", name: "Agenturkunde AG" });
  // Rows in every list, so the width checks meet tables with their actions.
  await seedLedger(page);
  await page.context().close();
});
after(async () => { await browser?.close(); server?.stop(); });

async function signedInPage(viewport) {
  const page = await newPage(browser, server.address);
  if (viewport) await page.setViewportSize(viewport);
  await page.request.post("/api/auth/login", { data: { username: OWNER.username, password: OWNER.password } });
  return page;
}

const invoiceCount = async (page) => (await api(page, "GET", "/api/invoices")).length;
const euro = (cents) => new Intl.NumberFormat("de-DE", { style: "currency", currency: "EUR" }).format(cents / 100).replace(/\s/g, " ");

test("Enter never books; the summary names partner, date, amounts and accounts before the booking", async () => {
  const page = await signedInPage();
  const before = await invoiceCount(page);
  await page.goto("/#/rechnungen/neu/eingang");
  await page.getByRole("heading", { name: "Neue Eingangsrechnung" }).waitFor();
  await page.getByLabel("Rechnungsnummer des Lieferanten").fill("471102");
  await page.getByLabel("Rechnungsdatum").fill("2025-03-04");
  await page.getByLabel("Lieferant oder Dienstleister").selectOption(supplier.id);
  await page.getByLabel("Gegenkonto").selectOption("4930");
  await page.getByLabel("Nettobetrag").fill("100");
  await page.getByRole("region", { name: "Buchungsvorschau" }).getByRole("cell", { name: "1576" }).waitFor();
  for (const label of ["Nettobetrag", "Rechnungsnummer des Lieferanten", "Rechnungsdatum"]) {
    await page.getByLabel(label).press("Enter");
  }
  await new Promise((resolve) => setTimeout(resolve, 300));
  await expectCount(page.getByRole("dialog"), 0, "Enter opened nothing");
  assert.equal(await invoiceCount(page), before);

  // The button asks first; Enter in the summary is the focused "Abbrechen".
  await page.getByRole("button", { name: "Rechnung buchen" }).click();
  const summary = page.getByRole("dialog", { name: "Eingangsrechnung buchen?" });
  await summary.waitFor();
  assert.match(await summary.innerText(), /Lieferant GmbH.*471102.*04\.03\.2025.*100,00\s€.*19,00\s€.*119,00\s€.*4930.*1576.*1600/s);
  await assertAccessible(page, "Buchungsbestätigung");
  await page.keyboard.press("Enter");
  await summary.waitFor({ state: "detached" });
  assert.equal(await invoiceCount(page), before);

  await page.getByRole("button", { name: "Rechnung buchen" }).click();
  await summary.getByRole("button", { name: "Jetzt buchen" }).click();
  await page.getByRole("heading", { name: "Rechnungen" }).waitFor();
  await page.getByText("Eingangsrechnung 471102 von Lieferant GmbH über 119,00 € wurde gebucht.").waitFor();

  // A payment: Enter in its amount books nothing either.
  const row = page.getByRole("row").filter({ hasText: "471102" });
  await row.getByRole("button", { name: /Zahlung erfassen/ }).click();
  const payment = page.getByRole("dialog", { name: /Zahlung erfassen/ });
  await payment.getByLabel("Betrag").press("Enter");
  await new Promise((resolve) => setTimeout(resolve, 300));
  await expectCount(page.getByRole("dialog", { name: "Zahlung buchen?" }), 0);
  await payment.getByRole("button", { name: "Zahlung buchen" }).click();
  const paymentSummary = page.getByRole("dialog", { name: "Zahlung buchen?" });
  assert.match(await paymentSummary.innerText(), /471102.*Lieferant GmbH.*119,00\s€.*1600 Verbindlichkeiten an 1200 Bank/s);
  await paymentSummary.getByRole("button", { name: "Abbrechen" }).click();
  await payment.getByRole("button", { name: "Abbrechen" }).click();
  const invoice = (await api(page, "GET", "/api/invoices")).find((i) => i.invoice_number === "471102");
  assert.equal(invoice.remaining_cents, 11900);
  assert.deepEqual(page.scriptErrors, []);
});

test("errors stand at their fields with aria-invalid and aria-describedby", async () => {
  const page = await signedInPage();
  const before = await invoiceCount(page);
  await page.goto("/#/rechnungen/neu/eingang");
  await page.getByRole("heading", { name: "Neue Eingangsrechnung" }).waitFor();
  await page.getByLabel("Nettobetrag").fill("abc");
  await page.getByRole("button", { name: "Rechnung buchen" }).click();
  const expected = {
    "Rechnungsnummer des Lieferanten": "Bitte die Rechnungsnummer des Lieferanten angeben.",
    "Lieferant oder Dienstleister": "Bitte einen Lieferanten oder Dienstleister auswählen.",
    Gegenkonto: "Bitte ein Gegenkonto auswählen.",
    Nettobetrag: "Bitte einen gültigen Betrag eingeben, z. B. 1.234,56.",
  };
  await page.getByRole("alert").filter({ hasText: "Bitte die 4 markierten Felder prüfen." }).waitFor();
  for (const [label, message] of Object.entries(expected)) {
    const field = page.getByLabel(label);
    assert.equal(await field.getAttribute("aria-invalid"), "true", label);
    const described = await field.evaluate((input) => input.getAttribute("aria-describedby").split(" ")
      .map((id) => document.getElementById(id)?.textContent).join(" | "));
    assert.match(described, new RegExp(message.replace(/[.*+?()[\]]/g, "\\$&")), label);
  }
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("name")), "invoice_number");
  await assertAccessible(page, "Feldfehler");
  // Typing clears the mark of that field.
  await page.getByLabel("Rechnungsnummer des Lieferanten").fill("R-1");
  assert.equal(await page.getByLabel("Rechnungsnummer des Lieferanten").getAttribute("aria-invalid"), null);
  assert.equal(await invoiceCount(page), before);

  // A new partner without a name is marked in its dialog.
  await page.goto("/#/geschaeftspartner");
  await page.getByRole("button", { name: "Neuer Geschäftspartner" }).click();
  const dialog = page.getByRole("dialog", { name: "Neuer Geschäftspartner" });
  await dialog.getByRole("button", { name: "Partner anlegen" }).click();
  assert.equal(await dialog.getByLabel("Name", { exact: true }).getAttribute("aria-invalid"), "true");
  assert.deepEqual(page.scriptErrors, []);
});

test("an uploaded receipt is listed in a new browser context and prefills the invoice there", async () => {
  const first = await signedInPage();
  await first.goto("/#/belege");
  await first.getByLabel("PDF-Belege oder E-Rechnungen (XML) auswählen").setInputFiles({ name: "Versand-März.pdf", mimeType: "application/pdf",
    buffer: textPdf(["Lieferant GmbH", "Rechnungsnummer: V-77", "Rechnungsdatum: 03.03.2025", "Nettobetrag 40,00 EUR", "MwSt 19 % 7,60 EUR"]) });
  await first.getByRole("button", { name: "Hochladen" }).click();
  await first.getByRole("row").filter({ hasText: "Versand-März.pdf" }).getByText("Text erkannt").waitFor();
  await first.context().close();

  const second = await signedInPage();
  await second.goto("/#/belege");
  const row = second.getByRole("row").filter({ hasText: "Versand-März.pdf" });
  await row.waitFor();
  assert.match(await row.innerText(), /Nr\. V-77.*03\.03\.2025.*Lieferant GmbH.*netto 40,00\s€/s);
  await row.getByRole("link", { name: "Als Eingangsrechnung buchen" }).click();
  await second.getByRole("heading", { name: "Neue Eingangsrechnung" }).waitFor();
  assert.equal(await second.getByLabel("Rechnungsnummer des Lieferanten").inputValue(), "V-77");
  assert.equal(await second.getByLabel("Nettobetrag").inputValue(), "40,00");
  await second.getByText("Verknüpfter Beleg:").waitFor();
  assert.deepEqual(second.scriptErrors, []);
});

test("the invoice list sums outgoing and incoming invoices apart; a project number is proposed", async () => {
  const page = await signedInPage();
  await api(page, "POST", "/api/invoices", { invoice_type: "outgoing", invoice_date: "2025-03-10", partner_id: customer.id,
    counter_account_code: "8400", net_amount: "1000", tax_rate: 19 });
  await page.goto("/#/rechnungen");
  const foot = page.locator("tfoot");
  await foot.getByText(/Summe Ausgangsrechnungen/).waitFor();
  const invoices = await api(page, "GET", "/api/invoices");
  const lines = (await foot.innerText()).replace(/\s/g, " ");
  for (const [type, label] of [["outgoing", "Ausgangsrechnungen"], ["incoming", "Eingangsrechnungen"]]) {
    const ofType = invoices.filter((i) => i.invoice_type === type);
    const gross = ofType.reduce((sum, i) => sum + i.gross_cents, 0);
    const open = ofType.reduce((sum, i) => sum + i.remaining_cents, 0);
    assert.ok(lines.includes(`Summe ${label} (${ofType.length}) ${euro(gross)} ${euro(open)}`), `${label}: ${lines}`);
  }
  assert.ok(!lines.includes(euro(invoices.reduce((sum, i) => sum + i.gross_cents, 0))), "no sum over both types");
  const statusOptions = await page.getByLabel("Status").locator("option").allInnerTexts();
  assert.deepEqual(statusOptions, ["Alle", "Unbezahlt (offen oder teilweise bezahlt)", "Offen, ohne Zahlung", "Teilweise bezahlt", "Bezahlt"]);

  await api(page, "POST", `/api/partners/${customer.id}/projects`, { project_number: "2025-07", name: "Relaunch" });
  await page.goto("/#/geschaeftspartner");
  await page.getByRole("button", { name: "Projekt anlegen für Agenturkunde AG" }).click();
  await page.getByRole("dialog", { name: /Neues Projekt/ }).waitFor();
  await page.waitForFunction(() => document.querySelector("dialog input[name=project_number]")?.value === "2025-08");
  assert.deepEqual(page.scriptErrors, []);
});

// Every screen of the navigation (so screens added later are checked too) and the forms that
// are reached by links.
const FORM_SCREENS = ["rechnungen/neu/ausgang", "rechnungen/neu/eingang", "angebote/neu", "anlagen/neu", "anlagen/sammelposten", "personal/neu"];
async function allScreens(page) {
  await page.goto("/#/uebersicht");
  await page.locator("#nav a").first().waitFor({ state: "attached" });
  const navigation = await page.locator("#nav a").evaluateAll((links) => links.map((link) => link.getAttribute("href").replace(/^#\//, "")));
  return [...navigation, ...FORM_SCREENS];
}

// Controls of the screen that cannot be reached: outside the window after scrolling to them,
// or covered by something else there.
function unreachableControls() {
  const missing = [];
  const width = document.documentElement.clientWidth;
  for (const control of document.querySelectorAll("main button, main a[href], main input, main select, main textarea")) {
    if (control.closest("[hidden]") || control.offsetParent === null || control.type === "hidden") continue;
    control.scrollIntoView({ block: "center", inline: "center" });
    const box = control.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) continue;
    const x = Math.min(box.left + box.width / 2, width - 1);
    const y = box.top + box.height / 2;
    const hit = document.elementFromPoint(x, y);
    const inside = box.left >= -1 && box.right <= width + 1;
    if (!inside || !hit || !(control === hit || control.contains(hit) || hit.contains(control) || hit.closest("label")?.control === control)) {
      missing.push(`${control.tagName} ${control.textContent.trim() || control.name || control.id}`.slice(0, 60));
    }
  }
  return missing;
}

for (const width of (process.env.KONTAVIA_WIDTHS ?? "390,1024,1440").split(",").map(Number)) {
  test(`every screen at ${width} px: no sideways page scrolling, every action reachable, accessible`, async () => {
    const page = await signedInPage({ width, height: 900 });
    const screens = await allScreens(page);
    assert.ok(screens.length >= 25, screens.join(", "));
    for (const path of screens) {
      await page.goto(`/#/${path}`);
      await page.locator("main h1").waitFor();
      await page.getByText("Daten werden geladen …").waitFor({ state: "detached" });
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
      assert.ok(overflow <= 0, `${path} at ${width} px scrolls sideways by ${overflow} px`);
      assert.deepEqual(await page.evaluate(unreachableControls), [], `${path} at ${width} px`);
      await assertAccessible(page, `${path} at ${width} px`);
    }
    // The navigation: beside the screen on wide windows, behind the menu button on narrow ones.
    const menu = page.getByRole("button", { name: "Menü" });
    if (width < 900) {
      assert.equal(await page.getByRole("navigation").isVisible(), false);
      await menu.click();
      await page.getByRole("navigation").getByRole("link", { name: "Belege" }).click();
      await page.getByRole("heading", { name: "Belege", level: 1 }).waitFor();
      assert.equal(await page.getByRole("navigation").isVisible(), false);
    } else {
      assert.equal(await menu.isVisible(), false);
      assert.equal(await page.getByRole("navigation").isVisible(), true);
    }
    assert.deepEqual(page.scriptErrors, []);
  });
}
