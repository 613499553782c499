// E-invoices at the Belege: an XML e-invoice is uploaded, its data shown, its XML downloaded,
// and the incoming invoice is prefilled from its booking suggestion and posted.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner, api, screenshot, assertAccessible, bookWithConfirmation } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

// A small XRechnung in the CII syntax: one line of 250,00 € at 19 %.
const XRECHNUNG = `<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
    xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
    xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
  <rsm:ExchangedDocumentContext>
    <ram:GuidelineSpecifiedDocumentContextParameter>
      <ram:ID>urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0</ram:ID>
    </ram:GuidelineSpecifiedDocumentContextParameter>
  </rsm:ExchangedDocumentContext>
  <rsm:ExchangedDocument>
    <ram:ID>HW-2025-0815</ram:ID>
    <ram:TypeCode>380</ram:TypeCode>
    <ram:IssueDateTime><udt:DateTimeString format="102">20250212</udt:DateTimeString></ram:IssueDateTime>
  </rsm:ExchangedDocument>
  <rsm:SupplyChainTradeTransaction>
    <ram:IncludedSupplyChainTradeLineItem>
      <ram:AssociatedDocumentLineDocument><ram:LineID>1</ram:LineID></ram:AssociatedDocumentLineDocument>
      <ram:SpecifiedTradeProduct><ram:Name>Konstruktionsholz KVH 60x120</ram:Name></ram:SpecifiedTradeProduct>
      <ram:SpecifiedLineTradeAgreement>
        <ram:NetPriceProductTradePrice><ram:ChargeAmount>12.50</ram:ChargeAmount></ram:NetPriceProductTradePrice>
      </ram:SpecifiedLineTradeAgreement>
      <ram:SpecifiedLineTradeDelivery><ram:BilledQuantity unitCode="MTR">20</ram:BilledQuantity></ram:SpecifiedLineTradeDelivery>
      <ram:SpecifiedLineTradeSettlement>
        <ram:ApplicableTradeTax><ram:TypeCode>VAT</ram:TypeCode><ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>19</ram:RateApplicablePercent></ram:ApplicableTradeTax>
        <ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>250.00</ram:LineTotalAmount></ram:SpecifiedTradeSettlementLineMonetarySummation>
      </ram:SpecifiedLineTradeSettlement>
    </ram:IncludedSupplyChainTradeLineItem>
    <ram:ApplicableHeaderTradeAgreement>
      <ram:BuyerReference>04011000-12345-03</ram:BuyerReference>
      <ram:SellerTradeParty>
        <ram:Name>Holzhandel Weber KG</ram:Name>
        <ram:PostalTradeAddress><ram:PostcodeCode>34567</ram:PostcodeCode><ram:LineOne>Sägewerkstraße 3</ram:LineOne><ram:CityName>Kassel</ram:CityName><ram:CountryID>DE</ram:CountryID></ram:PostalTradeAddress>
        <ram:SpecifiedTaxRegistration><ram:ID schemeID="VA">DE123456789</ram:ID></ram:SpecifiedTaxRegistration>
      </ram:SellerTradeParty>
      <ram:BuyerTradeParty>
        <ram:Name>Mustermann Bau GmbH</ram:Name>
        <ram:PostalTradeAddress><ram:PostcodeCode>12345</ram:PostcodeCode><ram:LineOne>Hauptstraße 5</ram:LineOne><ram:CityName>Berlin</ram:CityName><ram:CountryID>DE</ram:CountryID></ram:PostalTradeAddress>
      </ram:BuyerTradeParty>
    </ram:ApplicableHeaderTradeAgreement>
    <ram:ApplicableHeaderTradeDelivery/>
    <ram:ApplicableHeaderTradeSettlement>
      <ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
      <ram:SpecifiedTradeSettlementPaymentMeans>
        <ram:TypeCode>58</ram:TypeCode>
        <ram:PayeePartyCreditorFinancialAccount><ram:IBANID>DE02120300000000202051</ram:IBANID></ram:PayeePartyCreditorFinancialAccount>
      </ram:SpecifiedTradeSettlementPaymentMeans>
      <ram:ApplicableTradeTax>
        <ram:CalculatedAmount>47.50</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode><ram:BasisAmount>250.00</ram:BasisAmount>
        <ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>19</ram:RateApplicablePercent>
      </ram:ApplicableTradeTax>
      <ram:SpecifiedTradePaymentTerms>
        <ram:Description>Zahlbar innerhalb von 30 Tagen</ram:Description>
        <ram:DueDateDateTime><udt:DateTimeString format="102">20250314</udt:DateTimeString></ram:DueDateDateTime>
      </ram:SpecifiedTradePaymentTerms>
      <ram:SpecifiedTradeSettlementHeaderMonetarySummation>
        <ram:LineTotalAmount>250.00</ram:LineTotalAmount>
        <ram:TaxBasisTotalAmount>250.00</ram:TaxBasisTotalAmount>
        <ram:TaxTotalAmount currencyID="EUR">47.50</ram:TaxTotalAmount>
        <ram:GrandTotalAmount>297.50</ram:GrandTotalAmount>
        <ram:DuePayableAmount>297.50</ram:DuePayableAmount>
      </ram:SpecifiedTradeSettlementHeaderMonetarySummation>
    </ram:ApplicableHeaderTradeSettlement>
  </rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>
`;

test("an XML e-invoice is shown and prefills the incoming invoice", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  await api(page, "POST", "/api/partners", { partner_type: "supplier", name: "Holzhandel Weber KG" });
  await page.goto("/#/belege");
  await page.getByLabel("PDF-Belege oder E-Rechnungen (XML) auswählen").setInputFiles({ name: "HW-2025-0815.xml", mimeType: "application/xml",
    buffer: Buffer.from(XRECHNUNG, "utf8") });
  await page.getByRole("button", { name: "Hochladen" }).click();
  const row = page.getByRole("row").filter({ has: page.getByText("E-Rechnung", { exact: true }) });
  await row.waitFor();
  assert.match(await row.innerText(), /Nr\. HW-2025-0815.*12\.02\.2025.*Holzhandel Weber KG.*netto 250,00\s€.*brutto 297,50\s€/s);

  await row.getByRole("button", { name: /^E-Rechnung .* ansehen$/ }).click();
  const dialog = page.getByRole("dialog", { name: /^E-Rechnung – / });
  await dialog.getByText("Konstruktionsholz KVH 60x120").waitFor();
  const text = await dialog.innerText();
  assert.match(text, /Rechnungsnummer\s*HW-2025-0815/);
  assert.match(text, /Fällig am\s*14\.03\.2025/);
  assert.match(text, /Rechnungssteller\s*Holzhandel Weber KG\s*Sägewerkstraße 3\s*34567 Kassel/);
  assert.match(text, /Zahlbetrag\s*297,50\s€/);
  assert.match(text, /IBAN\s*DE02120300000000202051/);
  assert.match(text, /Buchungsvorschlag: Eingangsrechnung HW-2025-0815/);
  assert.match(await dialog.getByRole("row").filter({ hasText: "Konstruktionsholz" }).innerText(), /20 m.*12,50\s€.*19 %.*250,00\s€/s);
  await assertAccessible(page, "E-Rechnung");
  await screenshot(page, "e-rechnung");
  const [xml] = await Promise.all([page.waitForEvent("download"), dialog.getByRole("button", { name: "XML herunterladen" }).click()]);
  assert.match(xml.suggestedFilename(), /\.xml$/);
  await page.keyboard.press("Escape");

  await row.getByRole("link", { name: "Als Eingangsrechnung buchen" }).click();
  await page.getByRole("heading", { name: "Neue Eingangsrechnung" }).waitFor();
  await page.getByText("Werte aus der E-Rechnung übernommen.").waitFor();
  assert.equal(await page.getByLabel("Rechnungsnummer des Lieferanten").inputValue(), "HW-2025-0815");
  assert.equal(await page.getByLabel("Rechnungsdatum").inputValue(), "2025-02-12");
  assert.equal(await page.getByLabel("Nettobetrag").inputValue(), "250,00");
  assert.equal(await page.getByLabel("Steuersatz").inputValue(), "19");
  assert.equal(await page.getByLabel("Leistungsbeschreibung").inputValue(), "Konstruktionsholz KVH 60x120");
  assert.match(await page.getByLabel("Lieferant oder Dienstleister").locator("option:checked").innerText(), /Holzhandel Weber KG/);
  await page.getByLabel("Gegenkonto").selectOption("5000");
  await page.getByRole("region", { name: "Buchungsvorschau" }).getByRole("cell", { name: "1600" }).waitFor();
  await bookWithConfirmation(page, page.getByRole("button", { name: "Rechnung buchen" }));
  await page.getByRole("heading", { name: "Rechnungen" }).waitFor();
  assert.match(await page.getByRole("row").filter({ hasText: "HW-2025-0815" }).innerText(), /Holzhandel Weber KG.*297,50\s€/s);
  assert.deepEqual(page.scriptErrors, []);
});
