// The page as an app on a phone and offline (the bar's layout on a phone
// is phone.test.mjs's): a tap on the screen does what the effect's key
// does; the manifest is valid, and the page reloads and runs with no
// network once its service worker is active; the picker's cards show each
// effect moving, and a link to the page has a title, a description and an
// image.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startServer } from '../serve.mjs';
import { EFFECTS, PAGE_DIR, PROGRAMS, REPO, openPage, startBrowser, withPage } from './harness.mjs';

// A phone held upright (an iPhone 12's screen in CSS pixels), touch only.
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true,
                hasTouch: true };

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session?.close(); });

const pageTest = (name, query, body, options) =>
  test(name, () => withPage(session, query, body, options));

describe('on a phone', () => {
  // Each tap is one press of the key the effect's help names (Esc, which
  // every effect takes): the effects of two phases take two.
  for (const { name: effect, ending } of PROGRAMS) {
    const taps = ending === 'two_phases' ? 2 : 1;
    pageTest(`${effect}: ${taps === 1 ? 'a tap ends it' : 'a tap starts its second phase, another ends it'}`,
             `effect=${effect}`, async (page) => {
      const tap = async () => {
        const box = await page.locator('#screen').boundingBox();
        await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      };
      await page.waitForFunction(() => window.mode13.stats.presents >= 10);
      const frames = () => page.evaluate(() => window.mode13.stats.presents);
      const tenFramesOn = async () =>
        page.waitForFunction((n) => window.mode13.stats.presents > n + 10, await frames());
      for (let i = 1; i < taps; i++) {
        await tap();
        // Ten frames (at least 140 ms of the live clock) and the tap's release
        // is queued, ten more and the program has taken it: counted in frames,
        // so a slow machine only makes the wait longer.
        await tenFramesOn();
        await tenFramesOn();
        assert.equal(await page.evaluate(() => window.mode13.state), 'running');
      }
      await tap();
      await page.waitForFunction(() => window.mode13.state === 'picker');
      // Nothing of the tap reaches the picker that comes back.
      await page.waitForTimeout(200);
      const end = await page.evaluate(() => ({ ...window.mode13 }));
      assert.equal(end.effect, effect);
      assert.equal(end.exitCode, 0);
      assert.equal(end.runs, 1);
    }, PHONE);
  }
});

// A PNG's width and height, from its header.
function pngSize(bytes) {
  assert.ok(bytes.subarray(0, 8).equals(Buffer.from('\x89PNG\r\n\x1a\n', 'latin1')), 'a PNG');
  return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

// Fetched from the page's server: its type and its bytes.
async function fetched(url) {
  const response = await fetch(url);
  assert.equal(response.status, 200, url);
  return { type: response.headers.get('content-type'),
           bytes: Buffer.from(await response.arrayBuffer()) };
}

describe('installed as an app', () => {
  pageTest('the manifest is valid: its fields, and icons that exist at the sizes it says', '',
           async (page) => {
    const href = await page.$eval('link[rel=manifest]', (l) => l.href);
    const { type, bytes } = await fetched(href);
    assert.equal(type, 'application/manifest+json');
    const manifest = JSON.parse(bytes.toString('utf8'));
    assert.equal(manifest.short_name, 'mode13');
    assert.match(manifest.name, /^mode13: /);
    assert.equal(manifest.start_url, '.');
    assert.equal(manifest.display, 'standalone');
    for (const colour of [manifest.background_color, manifest.theme_color])
      assert.match(colour, /^#[0-9a-f]{6}$/);
    assert.equal(await page.$eval('meta[name=theme-color]', (m) => m.content),
                 manifest.theme_color);
    assert.deepEqual(manifest.icons.map((i) => i.sizes), ['192x192', '512x512']);
    for (const icon of manifest.icons) {
      const file = await fetched(new URL(icon.src, href));
      assert.equal(file.type, icon.type);
      assert.equal(pngSize(file.bytes), icon.sizes, icon.src);
    }
    // As the browser reads it: no error, and installable.
    const cdp = await page.context().newCDPSession(page);
    const { errors } = await cdp.send('Page.getAppManifest');
    assert.deepEqual(errors, []);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    // The test's browser context is a private one, which never installs.
    assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);
  });

  // A server of its own, which the test stops: nothing can come from it then.
  test('the page reloads and runs with the network off once its service worker is active',
       async () => {
    const { server, url } = await startServer(PAGE_DIR);
    const { page, errors, close } = await openPage({ browser: session.browser, url });
    try {
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
      server.closeAllConnections();
      await new Promise((done) => server.close(done));
      await page.context().setOffline(true);
      await page.reload();
      await page.waitForFunction(() => window.mode13?.state === 'picker');
      await page.click('#effects button[data-effect="plasma"]');
      await page.waitForFunction(() => window.mode13.stats.presents >= 10);
      // Every file the page may still need: the photo converter's, the previews.
      const missing = await page.evaluate(async () => {
        const files = ['picture_worker.js', 'mode13_picture.js', 'mode13_picture.wasm',
                       'manifest.webmanifest', 'icons/icon-512.png',
                       ...Object.values(MODE13_PREVIEWS)];
        const answers = await Promise.all(files.map((f) => fetch(f).then((r) => r.ok, () => false)));
        return files.filter((f, i) => !answers[i]);
      });
      assert.deepEqual(missing, []);
      assert.deepEqual(errors, [], 'console errors');
    } finally {
      await close();
      server.closeAllConnections();
      server.close();
    }
  });
});

// A build landing on the server while the worker fills its cache: the
// cache must not keep one build's script with the other's WebAssembly.
describe('a build deployed while the service worker fills its cache', () => {
  // The page's worker, as its install ends: 'activated' or 'redundant'.
  function watchInstall() {
    const register = ServiceWorkerContainer.prototype.register;
    ServiceWorkerContainer.prototype.register = function watched(...args) {
      const registered = register.apply(this, args);
      window.installOutcome = registered.then((registration) => new Promise((done) => {
        const worker = registration.installing ?? registration.waiting ?? registration.active;
        if (!worker || worker.state === 'activated' || worker.state === 'redundant')
          return done(worker?.state ?? 'redundant');
        worker.addEventListener('statechange', () => {
          if (worker.state === 'activated' || worker.state === 'redundant') done(worker.state);
        });
      }), () => 'refused');
      return registered;
    };
  }
  const versionOf = (folder) =>
    readFileSync(join(folder, 'service_worker.js'), 'utf8').match(/^const PAGE_VERSION = '([0-9a-f]{16})';$/m)[1];

  test('no cache of two builds is kept; the new build is, once it is all there', async () => {
    const top = mkdtempSync(join(tmpdir(), 'mode13-deploy-'));
    const served = join(top, 'served');
    const next = join(top, 'next');
    cpSync(PAGE_DIR, served, { recursive: true });
    cpSync(PAGE_DIR, next, { recursive: true });
    // The next build: a script that differs, and WebAssembly with a custom
    // section more (its name "next"), which the old script still runs.
    writeFileSync(join(next, 'mode13.js'), `${readFileSync(join(next, 'mode13.js'))}\n// the next build\n`);
    writeFileSync(join(next, 'mode13.wasm'),
                  Buffer.concat([readFileSync(join(next, 'mode13.wasm')), Buffer.from([0, 5, 4, 110, 101, 120, 116])]));
    execFileSync('cmake', [`-DOUT=${next}`, `-DSOURCE=${join(REPO, 'web/service_worker.js')}`,
                           '-P', join(REPO, 'cmake/page_precache.cmake')]);
    // Its compressed copies, as the build makes them; a file lands with them.
    execFileSync('cmake', [`-DOUT=${next}`, '-DBROTLI=brotli', '-DGZIP=gzip',
                           '-P', join(REPO, 'cmake/page_compress.cmake')]);
    const land = (file) => {
      for (const copy of [file, `${file}.br`, `${file}.gz`])
        if (existsSync(join(next, copy))) cpSync(join(next, copy), join(served, copy));
    };
    const { server, url } = await startServer(served);
    // The WebAssembly lands as the browser fetches the worker, before the
    // worker fetches any file: the old script and the new WebAssembly.
    let landed = false;
    server.prependListener('request', (request) => {
      if (!landed && request.url === '/service_worker.js') {
        landed = true;
        land('mode13.wasm');
      }
    });
    const { page, close } = await openPage({ browser: session.browser, url }, '', { initScript: watchInstall });
    try {
      await page.waitForFunction(() => window.installOutcome !== undefined);
      assert.equal(await page.evaluate(() => window.installOutcome), 'redundant', 'the install failed');
      assert.deepEqual(await page.evaluate(() => caches.keys()), [], 'no cache kept');
      // The rest of the build lands; the next visit installs it, all of it.
      for (const file of ['mode13.js', 'service_worker.js']) land(file);
      await page.reload();
      await page.waitForFunction(() => window.installOutcome !== undefined);
      assert.equal(await page.evaluate(() => window.installOutcome), 'activated');
      const kept = await page.evaluate(async () => {
        const names = await caches.keys();
        const cache = await caches.open(names[0]);
        const text = async (file) => (await cache.match(file))?.text();
        return { names, script: await text('mode13.js') };
      });
      assert.deepEqual(kept.names, [`mode13-${versionOf(next)}`]);
      assert.ok(kept.script.endsWith('// the next build\n'), 'the next build\'s script');
    } finally {
      await close();
      server.closeAllConnections();
      server.close();
      rmSync(top, { recursive: true, force: true });
    }
  });
});

// The files of a folder and its subfolders, relative to it.
function filesIn(folder, prefix = '') {
  return readdirSync(join(folder, prefix), { withFileTypes: true }).flatMap((entry) => {
    const name = `${prefix}${entry.name}`;
    return entry.isDirectory() ? filesIn(folder, `${name}/`) : [name];
  });
}

describe('the service worker\'s list', () => {
  // The files and the version the worker in the folder has.
  function workerOf(folder) {
    const script = readFileSync(join(folder, 'service_worker.js'), 'utf8');
    return {
      version: script.match(/^const PAGE_VERSION = '([0-9a-f]{16})';$/m)[1],
      files: JSON.parse(script.match(/^const PAGE_FILES = (\[[^\]]*\]);$/m)[1]
        .replace(/'/g, '"').replace(/,\n\]/, ']')),
    };
  }
  // What the build's step writes for a folder.
  function precache(folder) {
    execFileSync('cmake', [`-DOUT=${folder}`, `-DSOURCE=${join(REPO, 'web/service_worker.js')}`,
                           '-P', join(REPO, 'cmake/page_precache.cmake')]);
    return workerOf(folder);
  }
  // Everything the page's folder holds but the worker and the link preview's image.
  // Their compressed copies are the server's.
  const pageFiles = (folder) => ['./', ...filesIn(folder)
    .filter((f) => f !== 'service_worker.js' && f !== 'link-preview.png' && !/\.(br|gz)$/.test(f)).sort()];

  test('the built page\'s worker lists every file of the page but the link preview\'s image', () => {
    assert.deepEqual(workerOf(PAGE_DIR).files, pageFiles(PAGE_DIR));
  });

  for (const { change, edit, newVersion } of [
    { change: 'nothing changed', edit: () => {}, newVersion: false },
    { change: 'a byte added to page.js', newVersion: true,
      edit: (folder) => writeFileSync(join(folder, 'page.js'), `${readFileSync(join(folder, 'page.js'))} `) },
    { change: 'a file added', newVersion: true,
      edit: (folder) => writeFileSync(join(folder, 'new.txt'), '') },
  ]) {
    test(`${change}: ${newVersion ? 'a new' : 'the same'} version`, () => {
      const folder = mkdtempSync(join(tmpdir(), 'mode13-sw-'));
      try {
        cpSync(PAGE_DIR, folder, { recursive: true });
        const before = precache(folder);
        edit(folder);
        const later = precache(folder);
        assert.equal(later.version !== before.version, newVersion);
        assert.deepEqual(later.files, pageFiles(folder));
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    });
  }
});

// An animated WebP's canvas size and frame count, from its chunks.
function webpAnimation(bytes) {
  assert.equal(bytes.toString('latin1', 0, 4), 'RIFF');
  assert.equal(bytes.toString('latin1', 8, 12), 'WEBP');
  let size = null;
  let frames = 0;
  for (let at = 12; at + 8 <= bytes.length; at += 8 + ((bytes.readUInt32LE(at + 4) + 1) & ~1)) {
    const chunk = bytes.toString('latin1', at, at + 4);
    if (chunk === 'VP8X') {
      size = `${bytes.readUIntLE(at + 12, 3) + 1}x${bytes.readUIntLE(at + 15, 3) + 1}`;
    }
    if (chunk === 'ANMF') frames++;
  }
  return { size, frames };
}

describe('previews', () => {
  pageTest('each card shows its effect moving: a 4:3 preview that loads once it comes into view', '',
           async (page) => {
    const preview = (effect) => page.$eval(`#effects button[data-effect="${effect}"]`, (b) => {
      const before = getComputedStyle(b, '::before');
      return { effect: b.dataset.effect, image: before.backgroundImage,
               width: parseFloat(before.width), height: parseFloat(before.height) };
    });
    // The last card is below the fold of a 640x300 window: no preview yet.
    assert.equal((await preview(EFFECTS.at(-1))).image, 'none');
    const cards = [];
    for (const effect of EFFECTS) {
      await page.locator(`#effects button[data-effect="${effect}"]`).scrollIntoViewIfNeeded();
      await page.waitForFunction((e) => getComputedStyle(
        document.querySelector(`#effects button[data-effect="${e}"]`), '::before').backgroundImage !== 'none',
      effect);
      cards.push(await preview(effect));
    }
    for (const card of cards) {
      const url = card.image.match(/^url\("(.*)"\)$/)?.[1];
      assert.ok(url?.endsWith(`/previews/${card.effect}.webp`), card.image);
      assert.ok(card.width > 50 && Math.abs(card.width / card.height - 4 / 3) < 0.02,
                `${card.effect}'s preview is ${card.width}x${card.height}`);
      const { type, bytes } = await fetched(url);
      assert.equal(type, 'image/webp');
      assert.deepEqual(webpAnimation(bytes), { size: '128x96', frames: 21 });
      assert.ok(bytes.length < 64 * 1024, `${card.effect}'s preview is ${bytes.length} bytes`);
      // The browser decodes it.
      assert.equal(await page.evaluate(async (src) => {
        const image = new Image();
        image.src = src;
        await image.decode();
        return `${image.naturalWidth}x${image.naturalHeight}`;
      }, url), '128x96');
    }
  }, { viewport: { width: 640, height: 300 } });

  pageTest('a link to the page shows a title, a description and an image that exists', '',
           async (page) => {
    const head = await page.evaluate(() => {
      const meta = (key) => document.querySelector(`meta[property="${key}"], meta[name="${key}"]`)
        ?.content;
      return {
        title: document.title,
        description: meta('description'),
        og: Object.fromEntries(['og:type', 'og:title', 'og:description', 'og:image',
                                'og:image:type', 'og:image:width', 'og:image:height',
                                'twitter:card'].map((k) => [k, meta(k)])),
        image: new URL(meta('og:image'), location.href).href,
      };
    });
    assert.equal(head.og['og:type'], 'website');
    assert.equal(head.og['og:title'], head.title);
    assert.equal(head.og['og:description'], head.description);
    assert.match(head.description, /^Seven full-screen effects of the VGA mode-13h era/);
    assert.equal(head.og['twitter:card'], 'summary_large_image');
    const { type, bytes } = await fetched(head.image);
    assert.equal(type, head.og['og:image:type']);
    assert.equal(pngSize(bytes), `${head.og['og:image:width']}x${head.og['og:image:height']}`);
    assert.equal(pngSize(bytes), '1200x630');
  });
});
