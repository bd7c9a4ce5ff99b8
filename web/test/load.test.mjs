// What a first visit costs: before the first frame the browser fetches the
// page (index.html and the style, scripts and icon it names) and the effects'
// module, nothing else (no preview, no photo converter), and each file comes
// as the build compressed it (web/serve.mjs sends FILE.br or FILE.gz with
// its Content-Encoding), so the bytes of the first load are the compressed
// files' sizes, computed here from the build's folder. The picker is shown
// while the module is still on its way.
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { negotiate } from '../serve.mjs';
import { EFFECTS, PAGE_DIR, startBrowser } from './harness.mjs';

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session?.close(); });

// The files index.html names for the browser to fetch (its style, its
// scripts, the tab's icon), and the module mode13.js fetches.
function pageFiles() {
  const html = readFileSync(join(PAGE_DIR, 'index.html'), 'utf8');
  const named = [...html.matchAll(/<(?:script src|link rel="(?:stylesheet|icon)" href)="([^"]+)"/g)]
    .map((m) => m[1]);
  return ['index.html', ...named, 'mode13.wasm'].sort();
}

// Run on a page with ?effect=plasma once its first frame is shown: what it
// fetched until then, [file, bytes as sent, bytes as decoded] each, with
// the Accept-Encoding the browser sent.
async function firstLoad(page, acceptEncoding) {
  await page.waitForFunction(() => window.mode13.firstFrameAt !== null);
  const entries = await page.evaluate(() => {
    const at = window.mode13.firstFrameAt;
    return [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
      .filter((e) => e.startTime <= at)
      .map((e) => ({ name: new URL(e.name).pathname.slice(1).replace(/^$/, 'index.html'),
                     sent: e.encodedBodySize, decoded: e.decodedBodySize }));
  });
  return { entries: entries.sort((a, b) => a.name.localeCompare(b.name)), acceptEncoding: await acceptEncoding };
}

describe('the first load', () => {
  test('before the first frame only the page and the effects\' module are fetched, each as the ' +
       'build compressed it, and their bytes add up to the compressed files\'', async () => {
    const context = await session.browser.newContext({ viewport: { width: 640, height: 480 } });
    try {
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      // The browser's Accept-Encoding, as it asks for the page.
      const asked = new Promise((resolve) => page.on('request', (r) => {
        if (r.isNavigationRequest()) r.allHeaders().then((h) => resolve(h['accept-encoding'] ?? ''));
      }));
      await page.goto(`${session.url}?effect=plasma`);
      const { entries, acceptEncoding } = await firstLoad(page, asked);
      assert.deepEqual(entries.map((e) => e.name), pageFiles());
      let sent = 0, expected = 0;
      for (const entry of entries) {
        const file = await negotiate(join(PAGE_DIR, entry.name), acceptEncoding);
        // Text and WebAssembly are compressed by the build; pictures are already.
        if (!entry.name.endsWith('.png'))
          assert.ok(file.encoding, `${entry.name} has a compressed copy the browser takes (${acceptEncoding})`);
        const size = statSync(file.path).size;
        assert.deepEqual([entry.sent, entry.decoded], [size, statSync(join(PAGE_DIR, entry.name)).size], entry.name);
        sent += entry.sent;
        expected += size;
      }
      assert.equal(sent, expected, `the first load's bytes (the build's files: ${expected})`);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  test('the picker is there before the effects\' module has arrived, and a card picked then runs ' +
       'once it has', async () => {
    const context = await session.browser.newContext({ viewport: { width: 640, height: 480 } });
    try {
      // The module is held back until the test lets it through.
      let release;
      const held = new Promise((resolve) => { release = resolve; });
      await context.route('**/mode13.wasm', async (route) => {
        await held;
        await route.continue();
      });
      const page = await context.newPage();
      await page.goto(session.url);
      await page.waitForFunction((count) => document.querySelectorAll('#effects button').length === count &&
                                       !document.getElementById('picker').hidden, EFFECTS.length);
      assert.equal(await page.evaluate(() => window.mode13.state), 'loading');
      assert.ok(await page.isVisible('#effects button[data-effect="plasma"]'));
      await page.click('#effects button[data-effect="plasma"]');
      release();
      await page.waitForFunction(() => window.mode13.state === 'running' &&
                                       window.mode13.effect === 'plasma' && window.mode13.stats.presents > 0);
    } finally {
      await context.close();
    }
  });
});
