// Front-end timing with a large ledger: seeds 10,000 invoices through the API into a fresh server,
// then opens the dashboard and the invoice list five times each in Chromium and prints the median
// of the first contentful paint and of the time until the screen shows its data.
//   KONTAVIA_BIN=build-test/kontavia node bench/frontend_first_paint.mjs [invoice count]
import { startServer, launchBrowser, OWNER } from "../tests/e2e/helpers.mjs";

const COUNT = Number(process.argv[2] ?? 10000);
const RUNS = 5;
const PARALLEL = 6;

async function post(address, cookie, path, body) {
  const answer = await fetch(address + path.slice(1), {
    method: "POST", headers: { "Content-Type": "application/json", Cookie: cookie }, body: JSON.stringify(body) });
  if (!answer.ok) throw new Error(`${path}: ${answer.status} ${await answer.text()}`);
  return answer;
}

async function seed(address) {
  const setup = await post(address, "", "/api/auth/setup", OWNER);
  const cookie = setup.headers.get("set-cookie").split(";")[0];
  const partners = [];
  for (let index = 0; index < 40; index += 1) {
    const type = index % 2 ? "supplier" : "customer";
    partners.push(await (await post(address, cookie, "/api/partners", { partner_type: type, name: `Partner ${index + 1}` })).json());
  }
  let next = 0;
  const started = Date.now();
  async function worker() {
    while (next < COUNT) {
      const index = next++;
      const partner = partners[index % partners.length];
      const outgoing = partner.partner_type === "customer";
      const month = String((index % 12) + 1).padStart(2, "0");
      const day = String((index % 28) + 1).padStart(2, "0");
      await post(address, cookie, "/api/invoices", {
        invoice_type: outgoing ? "outgoing" : "incoming", invoice_number: `E-${index}`, invoice_date: `2025-${month}-${day}`,
        partner_id: partner.id, counter_account_code: outgoing ? "8400" : "5000", net_amount: `${100 + (index % 900)}.${String(index % 100).padStart(2, "0")}`,
        tax_rate: 19, description: `Leistung ${index}` });
    }
  }
  await Promise.all(Array.from({ length: PARALLEL }, worker));
  console.log(`seeded ${COUNT} invoices in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  return cookie;
}

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function measure(browser, address, cookie, hash, ready) {
  const paints = [];
  const readies = [];
  for (let run = 0; run < RUNS; run += 1) {
    const context = await browser.newContext({ baseURL: address, viewport: { width: 1280, height: 900 } });
    const [name, value] = cookie.split("=");
    await context.addCookies([{ name, value, url: address }]);
    const page = await context.newPage();
    await page.goto(`/${hash}`);
    await ready(page).waitFor();
    const timing = await page.evaluate(() => ({
      fcp: performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? NaN,
      now: performance.now(),
    }));
    paints.push(timing.fcp);
    readies.push(timing.now);
    await context.close();
  }
  return { fcp: median(paints), ready: median(readies) };
}

const server = await startServer();
const browser = await launchBrowser();
try {
  const cookie = await seed(server.address);
  const dashboard = await measure(browser, server.address, cookie, "#/uebersicht",
    (page) => page.getByRole("img", { name: /Einnahmen und Ausgaben/ }));
  const invoices = await measure(browser, server.address, cookie, "#/rechnungen",
    (page) => page.getByRole("row").filter({ hasText: /Partner \d+/ }).first());
  console.log(`dashboard:    first contentful paint ${dashboard.fcp.toFixed(0)} ms, data shown after ${dashboard.ready.toFixed(0)} ms (median of ${RUNS})`);
  console.log(`invoice list: first contentful paint ${invoices.fcp.toFixed(0)} ms, data shown after ${invoices.ready.toFixed(0)} ms (median of ${RUNS})`);
} finally {
  await browser.close();
  server.stop();
}
