// What the browser test and the measurements share: the page served on
// 127.0.0.1, the system's Chromium driven by playwright-core (no browser of
// Playwright's own is downloaded), and pages that keep their console errors.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { accessSync, constants, existsSync, readFileSync } from 'node:fs';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

import { startServer } from '../serve.mjs';

export const REPO = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
// The built page, and the native build whose capture it is compared with.
export const PAGE_DIR = process.env.MODE13_WEB_DIR ?? join(REPO, 'build/web');
export const NATIVE_BIN = process.env.MODE13_NATIVE_BIN ?? join(REPO, 'build/release/bin');

// The effects as the page lists them (its programs.js, made by the build from
// the programs' recipes), in the program table's order: { name, input, what,
// keys, ending }. Tests take each effect's facts from here, so a new effect's
// folder is all they need.
export const PROGRAMS = (() => {
  const path = join(PAGE_DIR, 'programs.js');
  if (!existsSync(path)) throw new Error(`${path} is missing: build the web preset first`);
  return new Function(`${readFileSync(path, 'utf8')}; return MODE13_PROGRAMS;`)();
})();
export const EFFECTS = PROGRAMS.map((p) => p.name);

// The arguments capture gives an effect for its built-in file: the sample
// that samples writes for a picture, none for plasma.dat (read by name).
export const builtInArguments = (program) =>
  ['pcx', 'tga'].includes(program.input) ? [`sample.${program.input}`] : [];

// How long a wait of a test's may take before it counts as a hang.
export const HANG_GUARD_MS = 120_000;

// Runs a tool of the native build (capture, samples, brew) in folder.
export function runNative(tool, args, folder) {
  const path = join(NATIVE_BIN, tool);
  if (!existsSync(path)) throw new Error(`${path} is missing: build the release preset first`);
  execFileSync(path, args, { cwd: folder, stdio: 'ignore' });
}

// MODE13_CHROMIUM, else chromium (or chromium-browser) on PATH.
export function findChromium() {
  if (process.env.MODE13_CHROMIUM) return process.env.MODE13_CHROMIUM;
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(folder, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('Chromium not found: install it (scripts/install-deps) or set MODE13_CHROMIUM');
}

// The server (of folder, the built page unless given) and the browser,
// until close() is called.
export async function startBrowser(folder = PAGE_DIR) {
  const { server, url } = await startServer(folder);
  // playwright-core adds --no-sandbox itself where Chromium runs as root.
  const browser = await chromium.launch({ executablePath: findChromium() });
  return {
    url,
    browser,
    async close() {
      await browser.close();
      await new Promise((done) => server.close(done));
    },
  };
}

// A fresh page at index.html?query, its console errors and uncaught
// exceptions collected in errors. options: the browser context's,
// initScript, a function run in the page before its own scripts, and
// clock: true for Playwright's fake clock (page.clock), installed before
// the page loads and running at the real pace until a test holds it.
export async function openPage(session, query = '', options = {}) {
  const { initScript, clock, ...contextOptions } = options;
  const context = await session.browser.newContext({
    viewport: { width: 640, height: 480 },
    ...contextOptions,
  });
  // Tests wait on the page's states; this is only the guard against a hang,
  // long enough for a machine that other work keeps busy.
  context.setDefaultTimeout(HANG_GUARD_MS);
  if (initScript) await context.addInitScript(initScript);
  if (clock) await context.clock.install();
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${session.url}${query ? `?${query}` : ''}`);
  await page.waitForFunction(() => window.mode13 && window.mode13.state !== 'loading');
  return { page, errors, close: () => context.close() };
}

// Runs body(page) on a fresh page at index.html?query; then the page must
// have logged no console error. The page is closed whatever happened.
export async function withPage(session, query, body, options = {}) {
  const { page, errors, close } = await openPage(session, query, options);
  try {
    await body(page);
    assert.deepEqual(errors, [], 'console errors');
  } finally {
    await close();
  }
}
