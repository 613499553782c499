// An incoming e-invoice with lines at 19 % and 7 %: the incoming-invoice form is prefilled with
// one position per rate, the supplier's number, the invoice, supply and due dates; the preview
// shows the input tax of each rate (56,87 €, not 19 % of the whole net, 84,60 €); the date field
// warns of a long-past and of a finalized year; the invoice is posted after its confirmation.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, assertAccessible, screenshot, expectCount, bookWithConfirmation } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

// Text with every run of white space (the non-breaking ones of money and percent included) as one space.
const flat = (text) => text.replace(/\s+/g, " ");
const isoDate = (date) => date.toISOString().slice(0, 10);
const cii = (iso) => iso.replaceAll("-", "");

function line(id, name, quantity, unit, price, rate, total) {
  return `
    <ram:IncludedSupplyChainTradeLineItem>
      <ram:AssociatedDocumentLineDocument><ram:LineID>${id}</ram:LineID></ram:AssociatedDocumentLineDocument>
      <ram:SpecifiedTradeProduct><ram:Name>${name}</ram:Name></ram:SpecifiedTradeProduct>
      <ram:SpecifiedLineTradeAgreement>
        <ram:NetPriceProductTradePrice><ram:ChargeAmount>${price}</ram:ChargeAmount></ram:NetPriceProductTradePrice>
      </ram:SpecifiedLineTradeAgreement>
      <ram:SpecifiedLineTradeDelivery><ram:BilledQuantity unitCode="${unit}">${quantity}</ram:BilledQuantity></ram:SpecifiedLineTradeDelivery>
      <ram:SpecifiedLineTradeSettlement>
        <ram:ApplicableTradeTax><ram:TypeCode>VAT</ram:TypeCode><ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>${rate}</ram:RateApplicablePercent></ram:ApplicableTradeTax>
        <ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>${total}</ram:LineTotalAmount></ram:SpecifiedTradeSettlementLineMonetarySummation>
      </ram:SpecifiedLineTradeSettlement>
    </ram:IncludedSupplyChainTradeLineItem>`;
}

function taxGroup(tax, basis, rate) {
  return `
      <ram:ApplicableTradeTax>
        <ram:CalculatedAmount>${tax}</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode><ram:BasisAmount>${basis}</ram:BasisAmount>
        <ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>${rate}</ram:RateApplicablePercent>
      </ram:ApplicableTradeTax>`;
}

// A CII invoice of an office supplier: paper and toner at 19 % (214,17 €), books and a journal
// at 7 % (231,09 €); 445,26 € net, 40,69 € + 16,18 € = 56,87 € tax, 502,13 € gross.
function twoRateInvoice({ number, issue, delivery, due }) {
  return `<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
    xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
    xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
  <rsm:ExchangedDocumentContext>
    <ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>urn:cen.eu:en16931:2017</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter>
  </rsm:ExchangedDocumentContext>
  <rsm:ExchangedDocument>
    <ram:ID>${number}</ram:ID>
    <ram:TypeCode>380</ram:TypeCode>
    <ram:IssueDateTime><udt:DateTimeString format="102">${cii(issue)}</udt:DateTimeString></ram:IssueDateTime>
  </rsm:ExchangedDocument>
  <rsm:SupplyChainTradeTransaction>${line(1, "Druckerpapier A4", "10", "C62", "8.50", "19", "85.00")}${line(2, "Toner schwarz", "1", "C62", "129.17", "19", "129.17")}${line(3, "Fachbuch Umsatzsteuer", "3", "C62", "49.90", "7", "149.70")}${line(4, "Fachzeitschrift Jahresabo", "1", "C62", "81.39", "7", "81.39")}
    <ram:ApplicableHeaderTradeAgreement>
      <ram:SellerTradeParty>
        <ram:Name>Bürobedarf Schulz GmbH</ram:Name>
        <ram:PostalTradeAddress><ram:PostcodeCode>20095</ram:PostcodeCode><ram:LineOne>Mönckebergstraße 7</ram:LineOne><ram:CityName>Hamburg</ram:CityName><ram:CountryID>DE</ram:CountryID></ram:PostalTradeAddress>
        <ram:SpecifiedTaxRegistration><ram:ID schemeID="VA">DE987654321</ram:ID></ram:SpecifiedTaxRegistration>
      </ram:SellerTradeParty>
      <ram:BuyerTradeParty><ram:Name>Mustermann Bau GmbH</ram:Name></ram:BuyerTradeParty>
    </ram:ApplicableHeaderTradeAgreement>
    <ram:ApplicableHeaderTradeDelivery>
      <ram:ActualDeliverySupplyChainEvent><ram:OccurrenceDateTime><udt:DateTimeString format="102">${cii(delivery)}</udt:DateTimeString></ram:OccurrenceDateTime></ram:ActualDeliverySupplyChainEvent>
    </ram:ApplicableHeaderTradeDelivery>
    <ram:ApplicableHeaderTradeSettlement>
      <ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>${taxGroup("40.69", "214.17", "19")}${taxGroup("16.18", "231.09", "7")}
      <ram:SpecifiedTradePaymentTerms>
        <ram:Description>Zahlbar innerhalb von 14 Tagen</ram:Description>
        <ram:DueDateDateTime><udt:DateTimeString format="102">${cii(due)}</udt:DateTimeString></ram:DueDateDateTime>
      </ram:SpecifiedTradePaymentTerms>
      <ram:SpecifiedTradeSettlementHeaderMonetarySummation>
        <ram:LineTotalAmount>445.26</ram:LineTotalAmount>
        <ram:TaxBasisTotalAmount>445.26</ram:TaxBasisTotalAmount>
        <ram:TaxTotalAmount currencyID="EUR">56.87</ram:TaxTotalAmount>
        <ram:GrandTotalAmount>502.13</ram:GrandTotalAmount>
        <ram:DuePayableAmount>502.13</ram:DuePayableAmount>
      </ram:SpecifiedTradeSettlementHeaderMonetarySummation>
    </ram:ApplicableHeaderTradeSettlement>
  </rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>
`;
}

test("a two-rate e-invoice prefills one position per rate and books the right input tax", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  const supplier = await api(page, "POST", "/api/partners", { partner_type: "supplier", name: "Bürobedarf Schulz GmbH" });
  // A finalized year three years back, for the warning at the date field.
  const year = new Date().getFullYear();
  const lockedYear = year - 3;
  await api(page, "POST", "/api/invoices", { invoice_type: "incoming", invoice_number: "ALT-1", invoice_date: `${lockedYear}-05-10`,
    partner_id: supplier.id, counter_account_code: "4930", net_amount: "100", tax_rate: 19 });
  await api(page, "POST", "/api/annual-closing/finalize", { year: lockedYear, confirmed: true });

  const today = new Date();
  const issue = isoDate(today);
  const delivery = isoDate(new Date(today.getTime() - 2 * 86400000));
  const due = isoDate(new Date(today.getTime() + 14 * 86400000));
  await page.goto("/#/belege");
  await page.getByLabel("PDF-Belege oder E-Rechnungen (XML) auswählen").setInputFiles({ name: "RE-77104.xml", mimeType: "application/xml",
    buffer: Buffer.from(twoRateInvoice({ number: "RE-77104", issue, delivery, due }), "utf8") });
  await page.getByRole("button", { name: "Hochladen" }).click();
  const row = page.getByRole("row").filter({ hasText: "RE-77104" });
  await row.getByRole("button", { name: /^E-Rechnung .* ansehen$/ }).click();
  const dialog = page.getByRole("dialog", { name: /^E-Rechnung – / });
  await dialog.getByText("netto 214,17 € zu 19 % und 231,09 € zu 7 %, brutto 502,13 €", { exact: false }).waitFor();
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  await row.getByRole("link", { name: "Als Eingangsrechnung buchen" }).click();
  await page.getByRole("heading", { name: "Neue Eingangsrechnung" }).waitFor();
  await page.getByText("Werte aus der E-Rechnung übernommen.").waitFor();

  assert.equal(await page.getByLabel("Rechnungsnummer des Lieferanten").inputValue(), "RE-77104");
  assert.equal(await page.getByLabel("Rechnungsdatum").inputValue(), issue);
  assert.equal(await page.getByLabel("Lieferdatum / Leistungsdatum").inputValue(), delivery);
  assert.equal(await page.getByLabel("Fällig am").inputValue(), due);
  assert.match(await page.getByLabel("Lieferant oder Dienstleister").locator("option:checked").innerText(), /Bürobedarf Schulz GmbH/);
  assert.equal(await page.getByLabel("Mehrere Positionen erfassen").isChecked(), true);
  const positions = page.locator("fieldset.position");
  await expectCount(positions, 2);
  const expected = [["19", "214,17", "Druckerpapier A4, Toner schwarz"], ["7", "231,09", "Fachbuch Umsatzsteuer, Fachzeitschrift Jahresabo"]];
  for (const [index, [rate, price, description]] of expected.entries()) {
    const position = positions.nth(index);
    assert.equal(await position.getByLabel("Steuersatz").inputValue(), rate);
    assert.equal(await position.getByLabel("Einzelpreis netto").inputValue(), price);
    assert.equal(await position.getByLabel("Menge").inputValue(), "1");
    assert.equal(await position.getByLabel("Beschreibung").inputValue(), description);
  }

  await page.getByLabel("Gegenkonto", { exact: true }).selectOption("4930");
  const preview = page.getByRole("region", { name: "Buchungsvorschau" });
  await preview.getByText("Vorsteuer 19 % auf 214,17 €").waitFor();
  const previewText = flat(await preview.innerText());
  assert.match(previewText, /Vorsteuer 19 % auf 214,17 € 40,69 €/);
  assert.match(previewText, /Vorsteuer 7 % auf 231,09 € 16,18 €/);
  assert.match(previewText, /Brutto 502,13 €/);
  assert.doesNotMatch(previewText, /84,60|weicht vom Beleg ab/);
  await assertAccessible(page, "Eingangsrechnung aus zweisätziger E-Rechnung");
  await screenshot(page, "e-rechnung-zwei-steuersaetze");

  // The date field warns of a year before the previous one and of a finalized year, and is
  // quiet again for this year's date.
  const dateInput = page.getByLabel("Rechnungsdatum");
  const notice = page.locator(".field-warning");
  await dateInput.fill(`${year - 2}-12-30`);
  await notice.getByText(`Das Rechnungsdatum liegt im Jahr ${year - 2}, also vor dem Vorjahr.`, { exact: false }).waitFor();
  await dateInput.fill(`${lockedYear}-12-30`);
  await notice.getByText(`im Geschäftsjahr ${lockedYear}, das bereits abgeschlossen ist`, { exact: false }).waitFor();
  assert.match(await dateInput.getAttribute("aria-describedby"), new RegExp(await notice.getAttribute("id")));
  await assertAccessible(page, "Warnung am Rechnungsdatum");
  await dateInput.fill(`${year - 1}-12-30`);
  await expectCount(notice.filter({ hasText: /\S/ }), 0);
  await dateInput.fill(issue);

  // At 390 px the form with its positions stays within the width.
  await page.setViewportSize({ width: 390, height: 844 });
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth), 0);
  await page.setViewportSize({ width: 1280, height: 900 });

  await preview.getByText("Vorsteuer 7 % auf 231,09 €").waitFor();
  const summary = flat(await bookWithConfirmation(page, page.getByRole("button", { name: "Rechnung buchen" })));
  assert.match(summary, /Vorsteuer 19 % auf 214,17 € 40,69 €/);
  assert.match(summary, /Vorsteuer 7 % auf 231,09 € 16,18 €/);
  assert.match(summary, /Brutto 502,13 €/);
  await page.getByRole("heading", { name: "Rechnungen" }).waitFor();
  assert.match(await page.getByRole("row").filter({ hasText: "RE-77104" }).innerText(), /Bürobedarf Schulz GmbH.*502,13\s€/s);

  const booked = (await api(page, "GET", "/api/invoices")).find((invoice) => invoice.invoice_number === "RE-77104");
  assert.equal(booked.tax_cents, 5687);
  assert.equal(booked.gross_cents, 50213);
  assert.equal(booked.invoice_date, issue);
  assert.equal(booked.due_date, due);
  assert.equal(booked.delivery_date, delivery);
  assert.deepEqual(booked.tax_breakdown.map((group) => [group.tax_rate, group.net_cents, group.tax_cents]), [[19, 21417, 4069], [7, 23109, 1618]]);
  assert.ok(booked.document_id);
  assert.deepEqual(page.scriptErrors, []);
});
