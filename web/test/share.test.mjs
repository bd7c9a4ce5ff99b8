// The bar's buttons in a real browser: Save picture writes the frame on
// screen as a 4:3 PNG named after the effect, Record a clip that decodes,
// Copy link and Embed give addresses that start the effect (embedded: the
// canvas alone, started again when it ends), Pause, Step and slow motion
// act exactly on the live clock, and long ?frames=N runs show their
// progress. Time is driven through the page's own clock (Playwright's fake
// clock, or a performance.now that counts calls): waits are hang guards only.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { inflateSync } from 'node:zlib';

import { PROGRAMS, builtInArguments, runNative, startBrowser, withPage } from './harness.mjs';

const REFRESH_HZ = 25_175_000 / (800 * 449);  // 70.086
// The browser's filter weighs the two colours of an edge as the scaler does
// to within this much (of 255); inside a block both are exact.
const SCREEN_TOLERANCE = 4;

let session;
let folder;
before(async () => {
  session = await startBrowser();
  folder = mkdtempSync(join(tmpdir(), 'mode13-share-'));
});
after(async () => {
  await session?.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const pageTest = (name, query, body, options) =>
  test(name, () => withPage(session, query, body, options));
const presents = (page) => page.evaluate(() => window.mode13.stats.presents);
const live = (page, n = 5) =>
  page.waitForFunction((at) => window.mode13.state === 'running' && window.mode13.stats.presents >= at, n);

// A button of the bar, clicked as a person would.
const press = (page, name) => page.click(`#share .${name}`);
// Pause (or Play) pressed, once the page says its clock is held (or runs).
async function pressPause(page, paused = true) {
  await press(page, 'pause');
  await page.waitForFunction((p) => window.mode13.clock.paused === p, paused);
}

// The file the page downloads when act(page) is done: [suggested name, path].
async function downloaded(page, act) {
  const [download] = await Promise.all([page.waitForEvent('download'), act(page)]);
  const path = join(folder, `${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(path);
  return [download.suggestedFilename(), path];
}

// An 8-bit RGB or RGBA PNG, non-interlaced (what a browser's encoder
// writes), as {width, height, rgba}.
function decodePng(file) {
  assert.ok(file.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4E, 0x47, 13, 10, 26, 10])), 'a PNG');
  let header = null;
  const data = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8],
                 colour: body[9], interlace: body[12] };
    }
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const { width, height, depth, colour, interlace } = header;
  assert.equal(depth, 8);
  assert.equal(interlace, 0);
  assert.ok(colour === 2 || colour === 6, `colour type ${colour}`);
  const channels = colour === 6 ? 4 : 3;
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
        : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predictor = [0, a, b, (a + b) >> 1, paeth][filter];
      rows[y * stride + i] = (line[i] + predictor) & 0xFF;
    }
  }
  const rgba = Buffer.alloc(width * height * 4, 0xFF);
  for (let i = 0; i < width * height; i++) rows.copy(rgba, i * 4, i * channels, i * channels + 3);
  return { width, height, rgba };
}

// The canvas's drawing buffer, RGBA, as the page drew it (frame_presenter.js).
const canvasPixels = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  const data = window.mode13.canvasPixels();
  let text = '';
  for (let i = 0; i < data.length; i += 8192) text += String.fromCharCode(...data.subarray(i, i + 8192));
  return { width: canvas.width, height: canvas.height, rgba: btoa(text) };
}).then(({ width, height, rgba }) => ({ width, height, rgba: Buffer.from(rgba, 'base64') }));

// The viewport made so that the canvas's box is 1280x960 device pixels
// (the stage's whole width, below it the bar).
async function showAt1280x960(page) {
  // The bar held at a whole number of pixels, whatever its line holds.
  await page.addStyleTag({ content: '#bar { height: 40px; box-sizing: border-box; overflow: hidden; }' });
  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.waitForFunction(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return box.width === 1280 && box.height === 960;
  });
}

// What the screen shows in the canvas's 1280x960 box, RGBA.
async function onScreen(page) {
  const shot = await page.screenshot({ clip: { x: 0, y: 0, width: 1280, height: 960 } });
  return decodePng(shot);
}

// How far apart two RGBA pictures of one size are: the largest difference
// of a channel, and how many channels differ by more than `by`.
function difference(a, b, by) {
  let largest = 0, beyond = 0;
  for (let i = 0; i < a.length; i++) {
    if ((i & 3) === 3) continue;
    const d = Math.abs(a[i] - b[i]);
    largest = Math.max(largest, d);
    if (d > by) beyond++;
  }
  return { largest, beyond };
}

// The canvas at 1280x960 shows the PNG (the frame through the scaler).
// The 2D canvas's drawing buffer is the frame by nearest at a whole
// multiple, 1280x1000, exactly; WebGL's is the box itself, the shader's
// blend of the same edges as the scaler's (to within rounding). On
// screen, the browser's filter shrinks the 2D canvas's buffer to the box:
// blocks' insides are exact, edges as soft as the scaler's.
async function assertShowsPicture(page, png) {
  const drawing = await page.evaluate(() => window.mode13.drawing);
  const canvas = await canvasPixels(page);
  if (drawing === 'webgl') {
    assert.deepEqual([canvas.width, canvas.height], [1280, 960]);
    const d = difference(canvas.rgba, png.rgba, 1);
    assert.equal(d.beyond, 0, `the shader's frame is the PNG to within 1 (largest difference ${d.largest})`);
  } else {
    assert.deepEqual([canvas.width, canvas.height], [1280, 1000]);
    // Each 4x5 block of the buffer is the colour at the middle of the PNG's 4x4.8 block.
    let wrong = 0;
    for (let y = 0; y < 1000; y++) {
      const py = Math.floor(Math.floor(y / 5) * 4.8 + 2.4);
      for (let x = 0; x < 1280; x++) {
        for (let c = 0; c < 3; c++)
          if (canvas.rgba[(y * 1280 + x) * 4 + c] !== png.rgba[(py * 1280 + x) * 4 + c]) wrong++;
      }
    }
    assert.equal(wrong, 0, 'the drawing buffer is the frame at 4x5');
  }
  const screen = await onScreen(page);
  const d = difference(screen.rgba, png.rgba, SCREEN_TOLERANCE);
  assert.equal(d.beyond, 0, `the screen is the PNG to within ${SCREEN_TOLERANCE} (largest difference ${d.largest})`);
}

describe('Save picture', () => {
  const FRAMES = 120;
  // Each effect's frame as the native build's capture records it.
  const captured = (effect) => {
    const run = (tool, args) => runNative(tool, args, folder);
    if (!existsSync(join(folder, 'sample.pcx'))) run('samples', ['.']);
    const program = PROGRAMS.find((p) => p.name === effect);
    if (program.input === 'plasma.dat') run('brew', ['-o', 'plasma.dat']);
    run('capture', ['--frames', `${FRAMES}`, '--raw', effect, effect, ...builtInArguments(program)]);
    const stem = join(folder, effect, String(FRAMES).padStart(5, '0'));
    return { vram: readFileSync(`${stem}.vram`), dac: readFileSync(`${stem}.dac`) };
  };

  // The canvas drawn by each way there is, whichever this machine would take.
  const cases = [['gyrate1', '2d'], ['gyrate4', '2d'], ['plasma', '2d'], ['gyrate1', 'webgl']];
  for (const [effect, drawing] of cases) {
    pageTest(`${effect}: the PNG is ${effect}.png, 1280x960, capture's frame through the scaler, ` +
             `and the canvas (${drawing}) shows it at that size`, `effect=${effect}&frames=${FRAMES}`,
             async (page) => {
      await page.waitForFunction(() => window.mode13.state === 'done');
      const [name, path] = await downloaded(page, (p) => press(p, 'save-picture'));
      assert.equal(name, `${effect}.png`);
      const png = decodePng(readFileSync(path));
      assert.deepEqual([png.width, png.height], [1280, 960], '4:3');

      // Each source pixel's block (4 columns, 4.8 rows) holds its DAC
      // colour at its centre, where no edge blends in.
      const { vram, dac } = captured(effect);
      const to8 = (v) => Math.floor(((v & 0x3F) * 255 + 31) / 63);
      let wrong = 0;
      for (let sy = 0; sy < 200; sy++) {
        const y = Math.floor(sy * 4.8 + 2.4);
        for (let sx = 0; sx < 320; sx++) {
          const at = (y * 1280 + sx * 4 + 2) * 4;
          const index = vram[sy * 320 + sx];
          for (let c = 0; c < 3; c++) if (png.rgba[at + c] !== to8(dac[index * 3 + c])) wrong++;
        }
      }
      assert.equal(wrong, 0, 'channels unlike capture\'s frame');

      // The canvas drawn at 1280x960 by the page (the frame again, at its new size).
      await showAt1280x960(page);
      await assertShowsPicture(page, png);
    }, { initScript: `window.mode13Draw = '${drawing}';` });
  }

  pageTest('while an effect runs, the PNG is the frame on screen', 'effect=gyrate2', async (page) => {
    await live(page);
    // A pause holds the frame on screen from the press on: none of the
    // program's comes after it, however late the program's timer fires.
    await pressPause(page);
    const held = await presents(page);
    const [name, path] = await downloaded(page, (p) => press(p, 'save-picture'));
    assert.equal(name, 'gyrate2.png');
    const png = decodePng(readFileSync(path));
    await showAt1280x960(page);
    assert.equal(await presents(page), held, 'paused: no frame of the program\'s came since');
    await assertShowsPicture(page, png);
  });
});

// Run before the page's scripts: the clipboard refuses to be written.
function refuseClipboard() {
  navigator.clipboard.writeText = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
}

describe('Copy link and Embed', () => {
  const shown = (page) => page.$eval('#share .share-text', (t) => (t.hidden ? null : t.value));

  for (const { how, options } of [
    { how: 'to the clipboard', options: { permissions: ['clipboard-read', 'clipboard-write'] } },
    { how: 'in the bar where the clipboard is refused', options: { initScript: refuseClipboard } },
  ]) {
    pageTest(`Copy link gives ?effect=NAME ${how}, and the link starts the effect`, 'effect=ripples',
             async (page) => {
      await live(page);
      await press(page, 'copy-link');
      const link = `${session.url}?effect=ripples`;
      await page.waitForFunction(() => !document.querySelector('#share .share-text').hidden);
      assert.equal(await shown(page), link);
      if (options.permissions) {
        assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
      }
      const opened = await page.context().newPage();
      await opened.goto(link);
      await live(opened, 10);
      assert.equal(await opened.evaluate(() => window.mode13.effect), 'ripples');
    }, options);
  }

  pageTest('Embed gives an <iframe> of ?embed=1: the canvas alone, filling it, started again when it ends',
           'effect=gyrate1', async (page) => {
    await live(page);
    await press(page, 'embed');
    await page.waitForFunction(() => !document.querySelector('#share .share-text').hidden);
    const snippet = await shown(page);
    assert.match(snippet,
                 /^<iframe src="[^"]+\?effect=gyrate1&amp;embed=1" width="640" height="480" .*><\/iframe>$/);

    // The snippet itself, in a page of another site's.
    await page.setContent(`<!doctype html><body style="margin:0">${snippet}</body>`);
    const frame = await (await page.waitForSelector('iframe')).contentFrame();
    await frame.waitForFunction(() => window.mode13?.state === 'running' && window.mode13.stats.presents >= 5);
    const seen = await frame.evaluate(() => {
      const visible = (id) => {
        const box = document.getElementById(id).getBoundingClientRect();
        return box.width > 0 && box.height > 0;
      };
      const box = document.getElementById('screen').getBoundingClientRect();
      return { bar: visible('bar'), picker: visible('picker'),
               screen: [box.left, box.top, box.width, box.height] };
    });
    assert.deepEqual(seen, { bar: false, picker: false, screen: [0, 0, 640, 480] });

    // gyrate1 ends on Space, and starts again.
    await page.click('iframe');
    await page.keyboard.press('Space');
    await frame.waitForFunction(() => window.mode13.runs === 2 && window.mode13.stats.presents >= 5);
    assert.equal(await frame.evaluate(() => window.mode13.state), 'running');
  });

  pageTest('?embed=1 without an effect says what it needs', 'embed=1', async (page) => {
    await page.waitForFunction(() => window.mode13.state === 'failed');
    assert.match(await page.textContent('#message'), /add effect=NAME/);
    assert.ok(await page.isVisible('#message'));
  });
});

describe('Pause, Step and slow motion', () => {
  // The canvas's pixels, as a string to compare.
  const picture = (page) => canvasPixels(page).then(({ rgba }) => rgba.toString('base64'));

  // On Playwright's clock, held still: time moves only by clock.runFor.
  pageTest('Pause holds the frame, Step moves on exactly one refresh, ½ and ¼ run at those rates',
           'effect=gyrate1', async (page) => {
    await live(page);
    await page.clock.pauseAt(await page.evaluate(() => Date.now()) + 100);

    await pressPause(page);
    const held = await presents(page);
    const heldPicture = await picture(page);
    await page.clock.runFor(2000);
    assert.equal(await presents(page), held, 'paused: no frame in two seconds');
    assert.equal(await picture(page), heldPicture, 'the frame held');

    for (const step of [1, 2, 3]) {
      await press(page, 'step');
      await page.clock.runFor(500);
      assert.equal(await presents(page), held + step, `step ${step}: one refresh`);
    }
    assert.notEqual(await picture(page), heldPicture, 'the steps moved the effect on');
    assert.deepEqual(await page.evaluate(() => window.mode13.clock), { paused: true, slowdown: 1 });

    await pressPause(page, false);  // Play
    for (const { label, slowdown } of [{ label: '½×', slowdown: 2 }, { label: '¼×', slowdown: 4 },
                                       { label: '1×', slowdown: 1 }]) {
      await press(page, 'speed');
      assert.equal(await page.textContent('#share .speed'), label);
      const before = await presents(page);
      await page.clock.runFor(4000);
      const frames = (await presents(page)) - before;
      const expected = (4 * REFRESH_HZ) / slowdown;
      assert.ok(Math.abs(frames - expected) <= 1, `${label}: ${frames} frames in 4 s, not ${expected}`);
    }
  }, { clock: true });

  pageTest('a new run starts with its clock running, at the speed chosen', 'effect=gyrate1',
           async (page) => {
    await live(page);
    await press(page, 'speed');
    await pressPause(page);
    // Held, gyrate1 sees the Space only when its clock runs again, and ends.
    await page.keyboard.press('Space');
    assert.equal(await page.evaluate(() => window.mode13.state), 'running');
    await pressPause(page, false);
    await page.waitForFunction(() => window.mode13.state === 'picker');
    await page.click('#effects button[data-effect="gyrate2"]');
    await live(page);
    assert.deepEqual(await page.evaluate(() => window.mode13.clock), { paused: false, slowdown: 2 });
    assert.equal(await page.textContent('#share .pause'), 'Pause');
    assert.equal(await page.textContent('#share .speed'), '½×');
  });
});

describe('Record', () => {
  // What ffprobe reads of a clip: its stream's codec, size, pixel format and
  // rates, the frames it decodes, and each packet's time.
  function probe(path) {
    const json = execFileSync('ffprobe', [
      '-v', 'error', '-select_streams', 'v:0', '-count_frames',
      '-show_entries', 'stream=codec_name,width,height,pix_fmt,r_frame_rate,avg_frame_rate,nb_read_frames,time_base',
      '-show_entries', 'packet=pts', '-show_entries', 'format=duration', '-of', 'json', path]);
    return JSON.parse(json);
  }

  // The clip recorded while 140 refreshes (two seconds) are drawn, ended by `end`.
  for (const { until, effect, end } of [
    { until: 'Record is pressed again', effect: 'plasma', end: (page) => press(page, 'record') },
    { until: 'the effect ends', effect: 'gyrate1', end: (page) => page.keyboard.press('Space') },
  ]) {
    pageTest(`Record until ${until}: NAME.mp4 or NAME.webm, 960x720 whatever the canvas, 60 frames ` +
             'a second on an exact grid, yuv420p where it is H.264', `effect=${effect}`, async (page) => {
      await live(page);
      await press(page, 'record');
      assert.equal(await page.textContent('#share .record'), 'Stop');
      const start = await presents(page);
      await page.waitForFunction((n) => window.mode13.stats.presents >= n + 140, start);
      const [name, path] = await downloaded(page, end);
      assert.equal(await page.textContent('#share .record'), 'Record');
      const mp4 = await page.evaluate(() => MediaRecorder.isTypeSupported('video/mp4'));
      assert.equal(name, `${effect}.${mp4 ? 'mp4' : 'webm'}`);
      const { streams: [video], packets, format } = probe(path);
      assert.deepEqual([video.width, video.height], [960, 720], 'the clip\'s own size, not the canvas\'s');
      assert.ok(Number(video.nb_read_frames) > 0, 'frames decode');
      assert.ok(Number(format.duration) > 0, `a duration (${format.duration})`);
      if (video.codec_name === 'h264') assert.equal(video.pix_fmt, 'yuv420p');
      if (!mp4) return;  // WebM's times are the browser's own
      assert.equal(video.r_frame_rate, '60/1');
      // Every frame starts a whole number of 1/60 s after the one before
      // (one, where the browser's encoder dropped none).
      const [, ticksPerSecond] = video.time_base.split('/').map(Number);
      const period = ticksPerSecond / 60;
      const starts = packets.map(({ pts }) => Number(pts)).sort((a, b) => a - b);
      for (const [i, pts] of starts.entries()) {
        assert.equal(pts % period, 0, `a frame at ${pts} of ${ticksPerSecond}`);
        if (i > 0) assert.ok(pts > starts[i - 1], `two frames at ${pts}`);
      }
      assert.ok(packets.length >= 100, `${packets.length} frames for two seconds at 60`);
    });
  }
});

// Run before the page's scripts: a share sheet that takes files and records
// what it was handed in window.sharedFiles.
function stubShareSheet() {
  window.sharedFiles = [];
  navigator.canShare = (data) => Array.isArray(data?.files) && data.files.every((f) => f instanceof File);
  navigator.share = async ({ files }) => {
    for (const file of files) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      window.sharedFiles.push({ name: file.name, type: file.type, size: file.size,
                                head: [...bytes.subarray(0, 8)] });
    }
  };
}

describe('Share', () => {
  const shareShown = (page) => page.isVisible('#share .share-file');
  const PNG_HEAD = [0x89, 0x50, 0x4E, 0x47, 13, 10, 26, 10];

  pageTest('where the share sheet takes files, Share hands it the picture, then the clip, after ' +
           'each is downloaded', 'effect=plasma', async (page) => {
    await live(page);
    assert.equal(await shareShown(page), false, 'nothing made yet: nothing to share');

    const [picture] = await downloaded(page, (p) => press(p, 'save-picture'));
    await page.waitForSelector('#share .share-file', { state: 'visible' });
    await press(page, 'share-file');
    await page.waitForFunction(() => window.sharedFiles.length === 1);
    const [png] = await page.evaluate(() => window.sharedFiles);
    assert.deepEqual({ name: png.name, type: png.type, head: png.head },
                     { name: picture, type: 'image/png', head: PNG_HEAD });

    await press(page, 'record');
    const start = await presents(page);
    await page.waitForFunction((n) => window.mode13.stats.presents >= n + 30, start);
    const [clip, path] = await downloaded(page, (p) => press(p, 'record'));
    // The Share button now offers the clip.
    await page.waitForFunction((name) =>
      document.querySelector('#share .share-file').title.includes(name), clip);
    await press(page, 'share-file');
    await page.waitForFunction(() => window.sharedFiles.length === 2);
    const shared = (await page.evaluate(() => window.sharedFiles))[1];
    assert.equal(shared.name, clip);
    assert.match(shared.type, /^video\/(mp4|webm)/);
    assert.equal(shared.size, readFileSync(path).length, 'the clip downloaded is the clip shared');
  }, { initScript: stubShareSheet });

  pageTest('where the browser cannot share files, there is no Share button', 'effect=plasma',
           async (page) => {
    await live(page);
    await downloaded(page, (p) => press(p, 'save-picture'));
    assert.equal(await shareShown(page), false);
  }, { initScript: () => { delete Navigator.prototype.share; delete Navigator.prototype.canShare; } });
});

// Run before the page's scripts: performance.now moves 1 ms each time the
// page's own scripts (mode13.js, page.js) read it, and stands still
// otherwise, so "a second" is the same amount of work on any machine. The
// help line's texts are collected in window.helpLines.
function countingClock() {
  let now = 0;
  const own = /\/(mode13|page)\.js/;
  performance.now = () => {
    if (own.test(new Error().stack)) now += 1;
    return now;
  };
  window.helpLines = [];
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver((records) => {
      for (const record of records)
        for (const node of record.addedNodes) window.helpLines.push(node.textContent);
    }).observe(document.getElementById('help'), { childList: true });
  });
}

describe('the progress of a ?frames=N run', () => {
  const LINE = /^plasma: (\d+) of (\d+) frames, (\d+) frames\/s, (\d+) s left$/;
  const recorded = (page) => page.waitForFunction(() => window.mode13.state === 'done')
    .then(() => page.evaluate(() => ({ lines: window.helpLines, progress: window.mode13.progress })));

  pageTest('a run of more than a second shows frames done of the total, frames a second and time left',
           'effect=plasma&frames=4000', async (page) => {
    const { lines, progress } = await recorded(page);
    const shown = lines.map((l) => l.match(LINE)).filter(Boolean).map((m) => m.slice(1).map(Number));
    assert.ok(shown.length >= 2, `progress lines: ${shown.length}`);
    for (const [done, total, fps, left] of shown) {
      assert.equal(total, 4000);
      assert.ok(done > 0 && done < total);
      // About what the rest takes at that pace.
      assert.ok(Math.abs(left * fps - (total - done)) <= fps + 1, `${done} done, ${fps}/s, ${left} s left`);
    }
    for (let i = 1; i < shown.length; i++) assert.ok(shown[i][0] > shown[i - 1][0], 'frames done grow');
    // A second in: about a thousand of this clock's milliseconds, a frame each.
    assert.ok(shown[0][0] >= 300, `the first line came after ${shown[0][0]} frames`);
    assert.equal(progress.done, shown.at(-1)[0]);
    assert.equal(lines.at(-1), 'plasma: frame 4000 of 4000, recorded on virtual time (exit code 0).');
  }, { initScript: countingClock });

  pageTest('a run of less than a second shows none', 'effect=plasma&frames=100', async (page) => {
    const { lines, progress } = await recorded(page);
    assert.deepEqual(lines.filter((l) => LINE.test(l)), []);
    assert.equal(progress, null);
    assert.equal(lines.at(-1), 'plasma: frame 100 of 100, recorded on virtual time (exit code 0).');
  }, { initScript: countingClock });
});
