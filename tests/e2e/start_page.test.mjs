// The start page in a real browser: the built server is started on a free port with a fresh data
// folder, Chromium opens it, and the German greeting must be there.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createServer } from "node:net";
import { chromium } from "playwright-core";

const executable = process.env.KONTAVIA_BIN ?? "build-test/kontavia";
const browserPath = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";

let server;
let dataDir;
let address;

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function waitUntilServing(url) {
  for (let attempt = 0; attempt < 100; attempt += 1) {
    try {
      const answer = await fetch(url + "api/config");
      if (answer.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error("Kontavia did not start");
}

before(async () => {
  assert.ok(existsSync(executable), `missing ${executable}`);
  dataDir = mkdtempSync(join(tmpdir(), "kontavia-e2e-"));
  const port = await freePort();
  address = `http://127.0.0.1:${port}/`;
  server = spawn(executable, ["--port", String(port)], {
    env: { ...process.env, KONTAVIA_DATA_DIR: dataDir },
    stdio: "ignore",
  });
  await waitUntilServing(address);
});

after(() => {
  server?.kill("SIGINT");
  rmSync(dataDir, { recursive: true, force: true });
});

test("the start page greets the user in German", async () => {
  const browser = await chromium.launch({
    executablePath: browserPath,
    args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", "--no-first-run"],
  });
  try {
    const page = await browser.newPage();
    const answer = await page.goto(address);
    assert.equal(answer.status(), 200);
    assert.equal(await page.locator("h1").innerText(), "Kontavia läuft");
    assert.equal(await page.getAttribute("html", "lang"), "de");
  } finally {
    await browser.close();
  }
});
