// The web page in a real browser (the system's Chromium, headless): each
// effect animates at the VGA's 70 frames a second, the keys end or advance
// it as in the window, the deterministic mode's frame N is capture's frame
// N byte for byte, and opened pictures run or show the program's failure.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { EFFECTS, PROGRAMS, REPO, builtInArguments, runNative, startBrowser, withPage } from './harness.mjs';

// A key is held for this many of the program's frames, so that programs
// that read port 60h see the press before the release.
const HOLD_FRAMES = 3;
const GREEN = [0, 255, 0];
const REFRESH_HZ = 25_175_000 / (800 * 449);  // 70.086

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session?.close(); });

// The README's table of programs, a row [name, effect, keys] per program.
function readmeTable() {
  const lines = readFileSync(join(REPO, 'README.md'), 'utf8').split('\n');
  const rows = [];
  for (const line of lines.slice(lines.indexOf('| program | effect | keys |') + 2)) {
    if (!line.startsWith('|')) break;
    rows.push(line.split(' | ').map((cell) => cell.replace(/^\| |`| \|$/g, '')));
  }
  return rows;
}

// A test on a fresh page at index.html?query that must log no console error.
const pageTest = (name, query, body, options) =>
  test(name, () => withPage(session, query, body, options));

const state = (page) => page.evaluate(() => window.mode13.state);
const presents = (page) => page.evaluate(() => window.mode13.stats.presents);

// Down until the program has drawn HOLD_FRAMES frames since (or ended on
// the key): counted in frames, so a slow machine only makes it longer.
async function hold(page, key) {
  const before = await presents(page);
  await page.keyboard.down(key);
  await page.waitForFunction((at) => window.mode13.state !== 'running' || window.mode13.stats.presents >= at,
                             before + HOLD_FRAMES);
  await page.keyboard.up(key);
}

// The effect draws on: ten more frames come (however slowly the machine
// runs; the wait is a hang guard) and it is still running.
async function assertStillRunning(page) {
  const before = await presents(page);
  await page.waitForFunction((at) => window.mode13.stats.presents > at, before + 10);
  assert.equal(await state(page), 'running');
}

// The effect ended through its normal end and the picker is back.
async function assertEnded(page, effect) {
  await page.waitForFunction(() => window.mode13.state === 'picker');
  const end = await page.evaluate(() => ({ ...window.mode13 }));
  assert.equal(end.effect, effect);
  assert.equal(end.exitCode, 0);
  assert.ok(await page.isVisible('#picker'), 'the picker shows again');
  // The key's release acts on nothing of the picker's.
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => window.mode13.runs), end.runs);
  assert.equal(await state(page), 'picker');
}

// How each effect ends, as in the window, from its recipe's ending: keys
// after which it runs on, then the one that ends it. The effects that end on
// any key take turns with a few different keys.
const ANY_KEYS = ['Space', 'Enter', 'ArrowUp'];
const ENDINGS = Object.fromEntries(PROGRAMS.map((p, i) => [p.name, {
  any_key: { runsOnAfter: [], ends: ANY_KEYS[i % ANY_KEYS.length] },
  two_phases: { runsOnAfter: ['Space'], ends: 'x' },  // phase 1, then phase 2
  escape: { runsOnAfter: ['Space', 'a'], ends: 'Escape' },
}[p.ending]]));

describe('the page', () => {
  pageTest('loads with the picker of every effect and no console error', '', async (page) => {
    assert.equal(await state(page), 'picker');
    const names = await page.$$eval('#effects button', (b) => b.map((e) => e.dataset.effect));
    assert.deepEqual(names, EFFECTS);
    // Each button says what the README's table says: name, effect, keys.
    const buttons = await page.$$eval('#effects button',
                                      (b) => b.map((e) => [...e.children].map((c) => c.textContent)));
    assert.deepEqual(buttons, readmeTable());
  });

  for (const effect of EFFECTS) {
    pageTest(`${effect}: picked, moves at 70 frames/s, and its keys work as in the window`, '',
             async (page) => {
      await page.click(`#effects button[data-effect="${effect}"]`);
      await page.waitForFunction(() => window.mode13.stats.presents >= 20);
      assert.match(await page.textContent('#help'), new RegExp(`^${effect}: `));
      // 1.5 s of the page's clock (Playwright's, held and moved by the
      // test), so the count is the same however busy the machine is.
      await page.clock.pauseAt(await page.evaluate(() => Date.now()) + 100);
      const before = await page.evaluate(() => ({ ...window.mode13.stats }));
      await page.clock.runFor(1500);
      const after = await page.evaluate(() => ({ ...window.mode13.stats }));
      await page.clock.resume();
      const frames = after.presents - before.presents;
      assert.ok(Math.abs(frames - 1.5 * REFRESH_HZ) <= 1, `${frames} frames in 1.5 s`);
      const moving = (after.changed - before.changed) / frames;
      assert.ok(moving >= 0.9, `${(moving * 100).toFixed(0)}% of frames moved`);

      const { runsOnAfter, ends } = ENDINGS[effect];
      for (const key of runsOnAfter) {
        await hold(page, key);
        await assertStillRunning(page);
      }
      await hold(page, ends);
      await assertEnded(page, effect);
    }, { clock: true });
  }

  pageTest('Alt+Enter toggles full screen and is not a key of the effect', 'effect=gyrate2',
           async (page) => {
    await page.waitForFunction(() => window.mode13.stats.presents >= 10);
    const altEnter = async () => {
      await page.keyboard.down('Alt');
      await page.keyboard.press('Enter');
      await page.keyboard.up('Alt');
    };
    await altEnter();
    await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
    await assertStillRunning(page);  // any key ends gyrate2, but not this one
    await altEnter();
    await page.waitForFunction(() => document.fullscreenElement === null);
    await assertStillRunning(page);
  });

  pageTest('Ctrl-C is the break key: gyrate3 ends at its key read with exit code 255',
           'effect=gyrate3', async (page) => {
    await page.waitForFunction(() => window.mode13.stats.presents >= 10);
    await page.keyboard.down('Control');
    await hold(page, 'c');
    await page.keyboard.up('Control');
    await page.waitForFunction(() => window.mode13.state === 'picker');
    assert.equal(await page.evaluate(() => window.mode13.exitCode), 255);
    assert.equal(await page.textContent('#message'),
                 'gyrate3: ^C\ngyrate3 ended with exit code 255.');
  });

  pageTest('a tap on the screen is Esc: it ends ripples', 'effect=ripples', async (page) => {
    await page.waitForFunction(() => window.mode13.stats.presents >= 10);
    await page.touchscreen.tap(320, 200);
    await assertEnded(page, 'ripples');
  }, { hasTouch: true });
});

describe('the page\'s address', () => {
  for (const { query, says } of [
    { query: 'effect=no-such-effect',
      says: /^There is no effect called 'no-such-effect' \(the effects are gyrate1, .*wobbler1\)\.$/ },
    { query: 'effect=plasma&frames=0',
      says: /^frames must be a whole number from 1 to 2147483647, not '0'\.$/ },
    { query: 'effect=plasma&frames=5&keys=3:nokey',
      says: /^keys must be N:NAME, N a frame from 1 and NAME one of .*, not '3:nokey'\.$/ },
    { query: 'effect=plasma&frames=5&keys=garbage',
      says: /^keys must be N:NAME, N a frame from 1 and NAME one of .*, not 'garbage'\.$/ },
    { query: 'effect=plasma&frames=5&keys=3:space&keys=',
      says: /^keys must be N:NAME, N a frame from 1 and NAME one of .*, not ''\.$/ },
  ]) {
    pageTest(`index.html?${query} says what is wrong`, query, async (page) => {
      await page.waitForFunction(() => ['failed', 'done'].includes(window.mode13.state));
      assert.equal(await page.evaluate(() => window.mode13.state), 'failed');
      assert.match(await page.textContent('#message'), says);
      assert.ok(await page.isVisible('#picker'), 'the picker is there to pick from');
    });
  }
});

describe('the deterministic mode', () => {
  const FRAMES = 200;
  // The two-phase effects change phase at frame 100, so frame 200 is a
  // phase-2 frame; the others run without keys.
  const cases = PROGRAMS.map((program) => ({
    effect: program.name, program, keys: program.ending === 'two_phases' ? ['100:space'] : [],
  }));
  // Each effect's frames as the native build's capture records them.
  let folder;
  before(() => {
    folder = mkdtempSync(join(tmpdir(), 'mode13-web-'));
    const run = (tool, args) => runNative(tool, args, folder);
    run('samples', ['.']);
    run('brew', ['-o', 'plasma.dat']);
    for (const { effect, program, keys } of cases) {
      run('capture', ['--frames', `${FRAMES}`, ...keys.flatMap((k) => ['--key', k]),
                      '--raw', effect, effect, ...builtInArguments(program)]);
    }
  });
  after(() => rmSync(folder, { recursive: true, force: true }));

  for (const { effect, keys } of cases) {
    const query = `effect=${effect}&frames=${FRAMES}${keys.map((k) => `&keys=${k}`).join('')}`;
    pageTest(`${effect}: frame ${FRAMES}${keys.length ? ` (keys ${keys})` : ''} equals capture's`,
             query, async (page) => {
      await page.waitForFunction(() => ['done', 'failed'].includes(window.mode13.state));
      const frame = await page.evaluate(() => {
        const { number, vram, dac } = window.mode13.frame;
        const text = (bytes) => String.fromCharCode(...bytes);
        let v = '';
        for (let i = 0; i < vram.length; i += 8000) v += text(vram.subarray(i, i + 8000));
        return { number, exitCode: window.mode13.exitCode, vram: btoa(v), dac: btoa(text(dac)) };
      });
      const stem = join(folder, effect, String(FRAMES).padStart(5, '0'));
      assert.equal(frame.number, FRAMES);
      assert.equal(frame.exitCode, 0);
      assert.ok(Buffer.from(frame.vram, 'base64').equals(readFileSync(`${stem}.vram`)),
                'video memory');
      assert.ok(Buffer.from(frame.dac, 'base64').equals(readFileSync(`${stem}.dac`)), 'DAC');
    });
  }
});

// --- Opened pictures ------------------------------------------------------------------

// A width x height PCX of colour 1 all over, colour 1 being `rgb`.
function solidPcx(width, height, rgb) {
  const header = Buffer.alloc(128);
  header.set([10, 5, 1, 8]);
  header.writeUInt16LE(width - 1, 8);
  header.writeUInt16LE(height - 1, 10);
  header[65] = 1;
  header.writeUInt16LE(width, 66);
  header.writeUInt16LE(1, 68);
  const row = [];
  for (let left = width; left > 0; left -= 63) row.push(0xC0 | Math.min(left, 63), 1);
  const palette = Buffer.alloc(769);
  palette[0] = 12;
  palette.set(rgb, 4);
  return Buffer.concat([header, Buffer.from(Array(height).fill(row).flat()), palette]);
}

// A 256x256 colour-mapped TGA of colour 1 all over, colour 1 being `rgb`.
function solidTga(rgb) {
  const header = Buffer.from([0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0, 0, 1, 0, 1, 8, 32]);
  const map = Buffer.alloc(768);
  map.set([...rgb].reverse(), 3);  // blue, green, red
  return Buffer.concat([header, map, Buffer.alloc(65536, 1)]);
}

// A width x height 24-bit BMP photo of one colour, rows padded to 4 bytes.
function solidBmp(width, height, rgb) {
  const stride = (width * 3 + 3) & ~3;
  const file = Buffer.alloc(54 + stride * height);
  file.write('BM', 0, 'latin1');
  file.writeUInt32LE(file.length, 2);
  file.writeUInt32LE(54, 10);
  file.writeUInt32LE(40, 14);
  file.writeInt32LE(width, 18);
  file.writeInt32LE(height, 22);
  file.writeUInt16LE(1, 26);
  file.writeUInt16LE(24, 28);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) file.set([...rgb].reverse(), 54 + y * stride + 3 * x);
  return file;
}

// A 35-byte GIF declaring a side x side picture (23170: 2 GiB as RGBA),
// with one image of that size and a few bytes of LZW data.
function hugeGif(side = 23170) {
  const file = Buffer.from(`GIF89a${'\0'.repeat(4)}\x80\0\0${'\0'.repeat(6)},` +
                           `${'\0'.repeat(9)}\x02\x02\x44\x01\0;`, 'latin1');
  for (const at of [6, 8, 24, 26]) file.writeUInt16LE(side, at);
  return file;
}

// A baseline JPEG of 48 bytes of data that declares 32768x3051 pixels
// (Huffman tables of one code each), which once converted, slowly, as a
// flat picture.
function fewBytesJpeg() {
  const segment = (marker, body) => {
    const length = Buffer.alloc(2);
    length.writeUInt16BE(body.length + 2);
    return Buffer.concat([Buffer.from([0xFF, marker]), length, Buffer.from(body)]);
  };
  return Buffer.concat([
    Buffer.from([0xFF, 0xD8]),
    segment(0xDB, [0, ...new Array(64).fill(1)]),
    segment(0xC0, [8, 3051 >> 8, 3051 & 255, 32768 >> 8, 0, 1, 1, 0x11, 0]),
    segment(0xC4, [0x00, 1, ...new Array(15).fill(0), 0]),
    segment(0xC4, [0x10, 1, ...new Array(15).fill(0), 0]),
    segment(0xDA, [1, 1, 0x00, 0, 63, 0]),
    Buffer.alloc(48),
    Buffer.from([0xFF, 0xD9]),
  ]);
}

// Run before the page's scripts: every message the page posts to a worker
// is held until window.releaseWorkers(), so a conversion lasts as long as
// the test wants, whatever the machine's speed.
function holdWorkers() {
  const held = [];
  window.releaseWorkers = () => { for (const post of held.splice(0)) post(); };
  window.Worker = class extends window.Worker {
    postMessage(...args) { held.push(() => super.postMessage(...args)); }
  };
}

// Drops the file on the page as a person dragging it from a file manager would.
async function drop(page, name, bytes) {
  const transfer = await page.evaluateHandle(({ name, data }) => {
    const t = new DataTransfer();
    t.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
    return t;
  }, { name, data: bytes.toString('base64') });
  await page.dispatchEvent('#stage', 'drop', { dataTransfer: transfer });
}

// How many pixels of the canvas have exactly that colour (its drawing
// buffer with the last frame shown in it, however the page draws).
const pixelsOf = (page, rgb) => page.evaluate(([r, g, b]) => {
  const data = window.mode13.canvasPixels();
  let n = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i] === r && data[i + 1] === g && data[i + 2] === b) n++;
  }
  return n;
}, rgb);

describe('opened pictures', () => {
  for (const { name, bytes, effect, chosen } of [
    { name: 'green.pcx', bytes: solidPcx(64, 40, GREEN), effect: 'gyrate1', chosen: 'gyrate1' },
    { name: 'green.PCX', bytes: solidPcx(64, 40, GREEN), effect: 'ripples', chosen: 'ripples' },
    // A TGA goes to the effect that reads one, whichever is chosen.
    { name: 'green.tga', bytes: solidTga(GREEN), effect: 'gyrate4', chosen: 'wobbler1' },
    // A photo is converted as the picture tool would, for the chosen effect.
    { name: 'green.bmp', bytes: solidBmp(80, 60, GREEN), effect: 'wobbler1', chosen: 'wobbler1' },
    { name: 'green photo.bmp', bytes: solidBmp(80, 60, GREEN), effect: 'gyrate4', chosen: 'gyrate4' },
  ]) {
    pageTest(`a dropped ${name} runs in ${effect}`, '', async (page) => {
      await page.selectOption('#picture-effect', chosen);
      await drop(page, name, bytes);
      await page.waitForFunction(() => window.mode13.stats.presents >= 10);
      assert.equal(await page.evaluate(() => window.mode13.effect), effect);
      assert.ok(await pixelsOf(page, GREEN) > 1000, 'the picture is on the screen');
      assert.ok(page.workers().some((w) => w.url().endsWith('/picture_worker.js')),
                'the worker converted it');
      await hold(page, 'Escape');
      if (effect === 'gyrate4') await hold(page, 'Escape');  // its second phase
      await assertEnded(page, effect);
    });
  }

  for (const { when, first } of [
    { when: 'runs', first: async () => {} },
    // The effect's clock runs again, so that it sees the end.
    { when: 'is paused', first: (page) => page.click('#share .pause') },
  ]) {
    pageTest(`a picture dropped while an effect ${when} ends it and runs next`, 'effect=plasma',
             async (page) => {
      await page.waitForFunction(() => window.mode13.stats.presents >= 10);
      await first(page);
      await drop(page, 'green.pcx', solidPcx(64, 40, GREEN));
      await page.waitForFunction(() => window.mode13.effect === 'gyrate1' &&
                                       window.mode13.stats.presents >= 10);
      assert.ok(await pixelsOf(page, GREEN) > 1000);
    });
  }

  for (const { what, chosen, name, bytes, line } of [
    { what: 'a broken PCX', chosen: 'gyrate1', name: 'broken.pcx',
      bytes: Buffer.from([10, 5, 1, 8, 1, 2, 3]), line: 'gyrate1: Allocation error.' },
    { what: 'a broken PCX', chosen: 'ripples', name: 'broken.pcx',
      bytes: Buffer.from([10, 5, 1, 8, 1, 2, 3]), line: 'ripples: Not enough memory' },
    { what: 'an empty file', chosen: 'wobbler1', name: 'empty.pcx', bytes: Buffer.alloc(0),
      line: 'wobbler1: Not enough memory' },
  ]) {
    pageTest(`${what} shows ${chosen}'s failure line`, '', async (page) => {
      await page.selectOption('#picture-effect', chosen);
      await drop(page, name, bytes);
      await page.waitForFunction(() => window.mode13.runs === 1 &&
                                       window.mode13.state === 'picker');
      assert.equal(await page.textContent('#message'), line);
      assert.equal(await page.evaluate(() => window.mode13.exitCode), 1);
    });
  }

  // Opened with "Open a picture" or dropped: words, never a number, and nothing runs.
  for (const { what, name, bytes, how } of [
    { what: 'a broken photo', name: 'photo.png', how: 'opened',
      bytes: Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0]) },
    { what: 'a GIF declaring 23170x23170 pixels', name: 'huge.gif', how: 'dropped',
      bytes: hugeGif() },
    { what: 'a JPEG of a few bytes declaring 32768x3051 pixels', name: 'few-bytes.jpg', how: 'dropped',
      bytes: fewBytesJpeg() },
  ]) {
    pageTest(`${what}, ${how}, says why in words, and nothing runs`, '', async (page) => {
      if (how === 'opened') await page.setInputFiles('#file', { name, buffer: bytes });
      else await drop(page, name, bytes);
      await page.waitForFunction(() => window.mode13.converting === null);
      const message = await page.textContent('#message');
      assert.ok(message.startsWith(`${name}: That picture cannot be read: `), message);
      assert.doesNotMatch(message, /: \d+\.?$/, 'words, not a number');
      assert.equal(await page.evaluate(() => window.mode13.runs), 0);
    });
  }
});

describe('photos being converted', () => {
  const converting = (page) => page.evaluate(() => window.mode13.converting);
  const pictureStatus = (page) => page.textContent('#picture-status');
  // The effect the next picture is for, chosen as the picker would (hidden while an effect runs).
  const choose = (page, effect) =>
    page.$eval('#picture-effect', (select, value) => { select.value = value; }, effect);

  // While the worker holds the photo, the running effect draws on.
  async function assertDrawsWhileConverting(page, name, effect) {
    await page.waitForFunction((n) => window.mode13.converting === n, name);
    assert.equal(await pictureStatus(page), `Converting ${name}…`);
    const before = await presents(page);
    await page.waitForFunction((n) => window.mode13.stats.presents > n + 10, before);
    assert.equal(await converting(page), name, 'still converting');
    assert.equal(await state(page), 'running');
    assert.equal(await page.evaluate(() => window.mode13.effect), effect);
  }

  pageTest('while a photo converts, the effect draws on; then the photo runs', 'effect=plasma',
           async (page) => {
    await page.waitForFunction(() => window.mode13.stats.presents >= 10);
    await choose(page, 'wobbler1');
    await drop(page, 'green.bmp', solidBmp(80, 60, GREEN));
    await assertDrawsWhileConverting(page, 'green.bmp', 'plasma');
    await page.evaluate(() => window.releaseWorkers());
    await page.waitForFunction(() => window.mode13.effect === 'wobbler1' &&
                                     window.mode13.stats.presents >= 10);
    assert.ok(await pixelsOf(page, GREEN) > 1000, 'the photo is on the screen');
    assert.equal(await converting(page), null);
    assert.equal(await pictureStatus(page), '');
  }, { initScript: holdWorkers });

  pageTest('a photo that cannot be converted leaves the effect running and says why',
           'effect=plasma', async (page) => {
    await page.waitForFunction(() => window.mode13.stats.presents >= 10);
    await drop(page, 'huge.gif', hugeGif());
    await assertDrawsWhileConverting(page, 'huge.gif', 'plasma');
    await page.evaluate(() => window.releaseWorkers());
    await page.waitForFunction(() => window.mode13.converting === null);
    assert.match(await pictureStatus(page), /^huge\.gif: That picture cannot be read: \D/);
    await assertStillRunning(page);
    assert.equal(await page.evaluate(() => window.mode13.effect), 'plasma');
  }, { initScript: holdWorkers });

  // A file that is no picture is said to be none; the effect draws on.
  for (const { name, bytes } of [
    { name: 'notes.txt', bytes: Buffer.from('shopping: milk, bread\n') },
    { name: 'notes.png', bytes: Buffer.from('not a PNG at all\n') },
  ]) {
    pageTest(`${name}, text dropped while an effect runs, is said to be no picture`, 'effect=plasma',
             async (page) => {
      await page.waitForFunction(() => window.mode13.stats.presents >= 10);
      await drop(page, name, bytes);
      await page.waitForFunction(() => window.mode13.converting === null);
      assert.equal(await pictureStatus(page), `${name}: That file is not a picture: the effects take ` +
                                              'PNG, JPEG, GIF, BMP, PSD, PCX and TGA files.');
      await assertStillRunning(page);
      assert.equal(await page.evaluate(() => window.mode13.effect), 'plasma');
      assert.equal(await page.evaluate(() => window.mode13.runs), 1);
    });
  }

  pageTest('the picker stays live while a photo converts, and a later photo replaces it', '',
           async (page) => {
    await drop(page, 'huge.gif', hugeGif());
    await page.waitForFunction(() => window.mode13.converting === 'huge.gif');
    assert.equal(await page.textContent('#message'), 'Converting huge.gif…');
    await page.click('#effects button[data-effect="gyrate2"]');
    await choose(page, 'gyrate4');
    await drop(page, 'green.bmp', solidBmp(80, 60, GREEN));
    await assertDrawsWhileConverting(page, 'green.bmp', 'gyrate2');
    await page.evaluate(() => window.releaseWorkers());
    await page.waitForFunction(() => window.mode13.effect === 'gyrate4' &&
                                     window.mode13.stats.presents >= 10);
    assert.ok(await pixelsOf(page, GREEN) > 1000, 'the later photo is on the screen');
    assert.doesNotMatch(await pictureStatus(page), /huge\.gif/);
  }, { initScript: holdWorkers });
});
