// E-invoice downloads of an outgoing invoice: the dialog explains who must send e-invoices,
// shows per format what is missing as a checklist, puts the profile's default first and
// downloads the ZUGFeRD PDF; the profile setting for the default.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, assertAccessible } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

test("the e-invoice dialog lists what is missing and downloads the ZUGFeRD PDF", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page, { email: "rechnung@mustermann-bau.de", phone: "+49 30 1234567",
    iban: "DE89 3704 0044 0532 0130 00", e_invoice_default: "zugferd" });
  const partner = await api(page, "POST", "/api/partners", { partner_type: "customer", name: "Müller & Söhne <Nord>",
    street: "Hafenstraße", house_number: "1", postal_code: "20457", city: "Hamburg" });
  const invoice = await api(page, "POST", "/api/invoices", { invoice_type: "outgoing", invoice_date: "2025-03-05",
    partner_id: partner.id, items: [{ description: "Beratung", quantity: "2", unit: "HUR", unit_price: "95", tax_rate: 19 }] });

  await page.goto("/#/rechnungen");
  await page.getByRole("button", { name: `E-Rechnung zu ${invoice.invoice_number}` }).click();
  const dialog = page.getByRole("dialog", { name: `E-Rechnung – ${invoice.invoice_number}` });
  await dialog.getByText(/Seit dem 1\. Januar 2027 müssen Unternehmen/).waitFor();
  const xrechnung = dialog.getByRole("region", { name: "XRechnung" });
  await xrechnung.getByText("✗ E-Mail-Adresse des Kunden (elektronische Adresse der XRechnung)").waitFor();
  assert.equal(await xrechnung.getByRole("button", { name: "XRechnung (UBL) herunterladen" }).isDisabled(), true);
  const zugferd = dialog.getByRole("region", { name: "ZUGFeRD / Factur-X (PDF mit XML)" });
  await zugferd.getByText("✓ Alle Pflichtangaben sind vorhanden.").waitFor();
  await zugferd.getByRole("heading", { name: /Voreinstellung/ }).waitFor();
  await assertAccessible(page, "E-Rechnung");

  const [download] = await Promise.all([
    page.waitForEvent("download"),
    zugferd.getByRole("button", { name: "ZUGFeRD-PDF herunterladen" }).click(),
  ]);
  assert.equal(download.suggestedFilename(), `Rechnung-${invoice.invoice_number}.pdf`);
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });

  // The default is a profile setting.
  await page.goto("/#/einstellungen");
  const setting = page.getByLabel("E-Rechnung als Voreinstellung");
  assert.equal(await setting.inputValue(), "zugferd");
  await setting.selectOption("xrechnung");
  await page.getByRole("button", { name: "Profil speichern" }).click();
  await page.getByText("Das Profil wurde gespeichert.").waitFor();
  const profile = await api(page, "GET", "/api/auth/status");
  assert.equal(profile.user.e_invoice_default, "xrechnung");
});
