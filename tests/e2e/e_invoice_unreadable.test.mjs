// A supplier PDF that carries an e-invoice which cannot be read: the Belege say why, on the
// document's row and in its e-invoice dialog, and the document itself is kept.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser, newPage, setupOwner } from "./helpers.mjs";

let server;
let browser;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

// A one-page PDF with the uncompressed embedded file `name` holding `content`.
function pdfWithAttachment(name, content) {
  const page = "BT /F1 12 Tf 50 800 Td (Rechnung 4711) Tj ET";
  const objects = [
    `<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(${name}) 4 0 R] >> >> >>`,
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
    `<< /Type /Filespec /F (${name}) /UF (${name}) /EF << /F 5 0 R >> >>`,
    `<< /Type /EmbeddedFile /Subtype /text#2Fxml /Length ${content.length} >>\nstream\n${content}\nendstream`,
    `<< /Length ${page.length} >>\nstream\n${page}\nendstream`,
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  ];
  let pdf = "%PDF-1.7\n";
  const offsets = objects.map((body, index) => {
    const offset = pdf.length;
    pdf += `${index + 1} 0 obj\n${body}\nendobj\n`;
    return offset;
  });
  const xref = pdf.length;
  pdf += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) pdf += `${String(offset).padStart(10, "0")} 00000 n \n`;
  pdf += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(pdf, "latin1");
}

test("the Belege name the reason when an embedded e-invoice cannot be read", async () => {
  const page = await newPage(browser, server.address);
  await setupOwner(page);
  await page.goto("/#/belege");
  await page.getByLabel("PDF-Belege oder E-Rechnungen (XML) auswählen").setInputFiles({ name: "Weber-4711.pdf", mimeType: "application/pdf",
    buffer: pdfWithAttachment("factur-x.xml", "kein XML") });
  await page.getByRole("button", { name: "Hochladen" }).click();
  const reason = "Die eingebettete E-Rechnung „factur-x.xml“ konnte nicht gelesen werden: Die XML-Datei ist nicht wohlgeformt (Zeile 1).";
  const row = page.getByRole("row").filter({ hasText: "Weber-4711.pdf" });
  await row.getByText(reason).waitFor();
  await page.getByText("Hochladen abgeschlossen.").waitFor();
  assert.match(await row.innerText(), /Text erkannt/);
});
