// Shared fixtures of the browser tests: the built server on a free port with a fresh data folder,
// Chromium, an owner set up through the API, the accessibility check with axe-core, and a small
// text PDF such as a supplier would send.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, existsSync, readFileSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createRequire } from "node:module";
import { chromium } from "playwright-core";

const executable = process.env.KONTAVIA_BIN ?? "build-test/kontavia";
const browserPath = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";
const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

export const OWNER = {
  username: "inhaberin",
  password: "Sicher-2025!",
  password_confirmation: "Sicher-2025!",
  first_name: "Erika",
  last_name: "Mustermann",
  company_name: "Mustermann Bau GmbH",
  street: "Hauptstraße",
  house_number: "5",
  postal_code: "12345",
  city: "Berlin",
  vat_id: "DE123456789",
};

// Waits for the start line "Kontavia läuft auf http://HOST:PORT" and returns the port. The server
// is started with port 0, so the system picks a port nobody else holds: a port probed here and
// handed over would race with the other test files starting their servers at the same time.
function boundPort(server) {
  return new Promise((resolve, reject) => {
    let output = "";
    const timer = setTimeout(() => reject(new Error("Kontavia did not start")), 30000);
    const finish = (outcome) => { clearTimeout(timer); server.stdout.removeAllListeners("data"); outcome(); };
    server.stdout.setEncoding("utf8");
    server.stdout.on("data", (chunk) => {
      output += chunk;
      const match = /Kontavia läuft auf http:\/\/[^:\s]+:(\d+)/.exec(output);
      if (match) finish(() => resolve(Number(match[1])));
    });
    server.once("exit", (code) => finish(() => reject(new Error(`Kontavia ended at start (${code})`))));
  });
}

// Starts the server with a fresh data folder; returns {address, stop()}.
export async function startServer() {
  assert.ok(existsSync(executable), `missing ${executable}`);
  const dataDir = mkdtempSync(join(tmpdir(), "kontavia-e2e-"));
  const server = spawn(executable, ["--port", "0"], {
    env: { ...process.env, KONTAVIA_DATA_DIR: dataDir },
    stdio: ["ignore", "pipe", "ignore"],
  });
  const port = await boundPort(server);
  // The request log goes on to standard output; it is read and dropped so the pipe never fills.
  server.stdout.resume();
  const address = `http://127.0.0.1:${port}/`;
  return {
    address,
    stop() {
      server.kill("SIGINT");
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: browserPath,
    args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", "--no-first-run"],
  });
}

// A page of its own browser context, 1280 px wide; script errors fail the test at the end.
export async function newPage(browser, address) {
  const context = await browser.newContext({ baseURL: address, viewport: { width: 1280, height: 900 }, locale: "de-DE" });
  const page = await context.newPage();
  page.scriptErrors = [];
  page.on("pageerror", (error) => page.scriptErrors.push(error.message));
  return page;
}

// Sets up the owner through the API (the page's context then holds the session cookie).
export async function setupOwner(page, extra = {}) {
  const answer = await page.request.post("/api/auth/setup", { data: { ...OWNER, ...extra } });
  assert.equal(answer.status(), 201);
  return (await answer.json()).user;
}

export async function api(page, method, path, data) {
  const answer = await page.request.fetch(path, { method, data });
  const body = await answer.json();
  assert.ok(answer.ok(), `${method} ${path}: ${answer.status()} ${JSON.stringify(body)}`);
  return body;
}

// Waits until `locator` matches exactly `expected` elements (screens fill in after their data
// arrives, so a count taken at once may see the screen half-built); fails after `timeout` ms.
export async function expectCount(locator, expected, message = undefined, timeout = 10000) {
  const deadline = Date.now() + timeout;
  let actual = await locator.count();
  while (actual !== expected && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    actual = await locator.count();
  }
  assert.equal(actual, expected, message);
}

// Runs axe-core on the current page; fails on violations of the serious or critical kind.
export async function assertAccessible(page, screen) {
  if (!(await page.evaluate(() => typeof window.axe !== "undefined"))) await page.addScriptTag({ content: axeSource });
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
  const serious = result.violations.filter((violation) => ["serious", "critical"].includes(violation.impact));
  const report = serious.map((violation) => `${violation.id}: ${violation.help} — ${violation.nodes
    .slice(0, 3).map((node) => node.target.join(" ")).join(", ")}`);
  assert.deepEqual(report, [], `accessibility problems on ${screen}`);
}

// Saves a screenshot when KONTAVIA_SCREENSHOTS names a folder (for looking at the screens).
export async function screenshot(page, name) {
  const folder = process.env.KONTAVIA_SCREENSHOTS;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  await page.screenshot({ path: join(folder, `${name}.png`), fullPage: true });
}

// A one-page PDF whose text holds the given lines (Helvetica, WinAnsi), with a correct xref table.
export function textPdf(lines) {
  const escape = (text) => Buffer.from(text.replace(/[\\()]/g, (c) => `\\${c}`), "latin1").toString("latin1");
  const stream = ["BT", "/F1 12 Tf", "14 TL", "50 780 Td", ...lines.map((line) => `(${escape(line)}) Tj T*`), "ET"].join("\n");
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    `<< /Length ${Buffer.byteLength(stream, "latin1")} >>\nstream\n${stream}\nendstream`,
  ];
  let body = "%PDF-1.4\n";
  const offsets = [];
  objects.forEach((object, index) => {
    offsets.push(Buffer.byteLength(body, "latin1"));
    body += `${index + 1} 0 obj\n${object}\nendobj\n`;
  });
  const xref = Buffer.byteLength(body, "latin1");
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  body += offsets.map((offset) => `${String(offset).padStart(10, "0")} 00000 n \n`).join("");
  body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(body, "latin1");
}

// Waits for the PDF answer a click causes and checks that it is a PDF.
export async function expectPdf(page, urlPart, click) {
  const [answer] = await Promise.all([
    page.waitForResponse((response) => response.url().includes(urlPart)),
    click(),
  ]);
  assert.equal(answer.status(), 200);
  assert.match(answer.headers()["content-type"], /^application\/pdf/);
  return answer;
}

// Clicks a booking button and confirms the summary that follows; resolves with the summary's
// text (partner, date, amounts, accounts). Bookings are final, so each asks first.
export async function bookWithConfirmation(page, button, confirmLabel = /^(Jetzt buchen|Zahlung jetzt buchen)$/) {
  await button.click();
  const summary = page.getByRole("dialog", { name: /buchen\?$/ });
  await summary.waitFor();
  const text = await summary.innerText();
  await summary.getByRole("button", { name: confirmLabel }).click();
  await summary.waitFor({ state: "detached" });
  return text;
}

// A ledger with something on every screen: a customer with a project, a supplier, an outgoing
// invoice partly paid, an incoming invoice, an offer, an employee with a contract and a time
// entry, an acquisition, a GWG pool and a loan. Returns {employee}.
export async function seedLedger(page) {
  const customer = await api(page, "POST", "/api/partners", { partner_type: "customer", name: "Müller & Söhne <Nord>" });
  const project = await api(page, "POST", `/api/partners/${customer.id}/projects`, { project_number: "P-1", name: "Umbau" });
  const supplier = await api(page, "POST", "/api/partners", { partner_type: "supplier", name: "Bürowelt AG" });
  const today = new Date().toISOString().slice(0, 10);
  const sale = await api(page, "POST", "/api/invoices", { invoice_type: "outgoing", invoice_date: today, partner_id: customer.id,
    project_id: project.id, counter_account_code: "8400", net_amount: "1500", tax_rate: 19 });
  await api(page, "POST", `/api/invoices/${sale.id}/pay`, { payment_date: today, payment_account_code: "1200", payment_amount: "500" });
  await api(page, "POST", "/api/invoices", { invoice_type: "incoming", invoice_number: "BW-1", invoice_date: today,
    partner_id: supplier.id, counter_account_code: "4930", net_amount: "200", tax_rate: 19 });
  await api(page, "POST", "/api/offers", { offer_date: today, valid_until: today, customer_id: customer.id, subject: "Angebot Umbau",
    items: [{ description: "Trockenbau", quantity: "12", unit: "m²", unit_price: "45" }] });
  const contract = textPdf(["Arbeitsvertrag"]).toString("base64");
  const employee = await api(page, "POST", "/api/employees", { first_name: "Jonas", last_name: "Becker", position: "Dachdecker",
    employment_type: "full_time", start_date: "2024-02-01", hourly_wage: "18.50", contract_filename: "Vertrag.pdf", contract_content_base64: contract });
  await api(page, "POST", "/api/time-entries", { work_date: today, employee_id: employee.id, partner_id: customer.id, project_id: project.id,
    start_time: "08:00", end_time: "16:30", break_minutes: 30, description: "Montage" });
  await api(page, "POST", "/api/acquisitions", { description: "Notebook", acquisition_date: "2025-08-01", acquisition_costs: "1200",
    depreciation_enabled: true, depreciation_method: "degressive", afa_asset_key: "laptop" });
  await api(page, "POST", "/api/gwg-pools", { eligibility_confirmed: true, items: [{ description: "Bürostuhl", acquisition_date: "2024-03-01", acquisition_costs: "300" }] });
  await api(page, "POST", "/api/loan-documents", { title: "Investitionsdarlehen", lender: "Sparkasse", contract_date: "2024-05-15",
    original_amount: "25000", filename: "Darlehen.pdf", content_base64: textPdf(["Darlehensvertrag"]).toString("base64") });
  return { employee };
}

