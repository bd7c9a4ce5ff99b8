// The page on a phone and on the desktop: every control of the bar on
// screen and the one a finger at its centre reaches, the help line whole,
// the page never scrolling, and the effect filling the height at 4:3 on a
// phone on its side or in full screen; ?reel=1 moving on from effect to
// effect; the screen kept awake while an effect runs.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { EFFECTS, startBrowser, withPage } from './harness.mjs';

// A phone (an iPhone 12's screen in CSS pixels), touch only, upright and on its side.
const TOUCH = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const SCREENS = [
  { name: 'a phone held upright', options: { viewport: { width: 390, height: 844 }, ...TOUCH }, touch: true },
  { name: 'a phone on its side', options: { viewport: { width: 844, height: 390 }, ...TOUCH }, touch: true },
  { name: 'the desktop', options: { viewport: { width: 1280, height: 800 } }, touch: false },
];
// A finger's height, less a little for rounding.
const FINGER_PX = 40;

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session?.close(); });

const pageTest = (name, query, body, options) =>
  test(name, () => withPage(session, query, body, options));

// Run before the page's scripts: a share sheet that takes files, so that
// the bar shows every button it has.
function stubShareSheet() {
  navigator.canShare = (data) => Array.isArray(data?.files);
  navigator.share = async () => {};
}

// Each control of the bar that shows: its name, its box, and whether the
// element at its centre is it; the help line's box and whether its text is
// cut; the page's scroll size and the viewport's.
const barLayout = (page) => page.evaluate(() => {
  const rect = (e) => {
    const { left, top, right, bottom, width, height } = e.getBoundingClientRect();
    return { left, top, right, bottom, width, height };
  };
  const controls = [...document.querySelectorAll('#bar button, #bar input')]
    .filter((e) => e.getClientRects().length > 0)
    .map((e) => {
      const box = rect(e);
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return { name: e.className || e.id, box, hit: hit === e || e.contains(hit) };
    });
  const help = document.getElementById('help');
  return {
    bar: rect(document.getElementById('bar')),
    controls,
    help: { box: rect(help), cut: help.scrollWidth > help.clientWidth + 1 || help.scrollHeight > help.clientHeight + 1,
            text: help.textContent, title: help.title },
    viewport: { width: innerWidth, height: innerHeight },
    scroll: { width: document.scrollingElement.scrollWidth, height: document.scrollingElement.scrollHeight },
  };
});

const inside = (box, { width, height }) =>
  box.left >= -0.5 && box.top >= -0.5 && box.right <= width + 0.5 && box.bottom <= height + 0.5;

describe('the bar', () => {
  for (const { name, options, touch } of SCREENS) {
    // gyrate3's help is the longest: its two phases (and the tap). Picture
    // made and Link pressed, so that Share and the link's field show too.
    pageTest(`on ${name}: every control inside the screen and hit at its centre, the help whole, ` +
             'no scrolling', 'effect=gyrate3', async (page) => {
      await page.waitForFunction(() => window.mode13.state === 'running' && window.mode13.stats.presents >= 10);
      await Promise.all([page.waitForEvent('download'), page.click('#share .save-picture')]);
      await page.click('#share .copy-link');
      await page.waitForSelector('#share .share-text', { state: 'visible' });
      await page.waitForSelector('#share .share-file', { state: 'visible' });

      const l = await barLayout(page);
      const names = l.controls.map((c) => c.name);
      assert.deepEqual(names, ['save-picture', 'record', 'share-file', 'copy-link', 'embed', 'pause', 'step',
                               'speed', 'share-text', 'fullscreen']);
      for (const control of l.controls) {
        assert.ok(inside(control.box, l.viewport), `${control.name} inside the screen: ${JSON.stringify(control.box)}`);
        assert.ok(control.hit, `${control.name} is what its centre reaches`);
        if (touch && control.name !== 'share-text')
          assert.ok(control.box.height >= FINGER_PX, `${control.name} is ${control.box.height}px high`);
      }
      assert.ok(inside(l.help.box, l.viewport), 'the help line on screen');
      assert.equal(l.help.cut, false, `the help line whole: ${l.help.text}`);
      // On a touch screen the tap comes first, and the keyboard's own keys are left out.
      assert.equal(l.help.text, touch
        ? 'gyrate3: A tap is Esc. A key starts the second phase; another key ends it.'
        : 'gyrate3: A key starts the second phase; another key ends it. A tap is Esc. ' +
          'Ctrl-C is the break key. Alt+Enter: full screen.');
      assert.equal(l.help.title, l.help.text, 'the help line is its tooltip too');
      assert.deepEqual(l.scroll, l.viewport, 'the page fits the screen');
      // Below the effect, at the foot of the screen; on a phone on its side, beside it.
      const { width, height } = l.viewport;
      const sideways = width > height && touch;
      assert.ok(Math.abs((sideways ? l.bar.right : l.bar.bottom) - (sideways ? width : height)) <= 0.5,
                `the bar at the ${sideways ? 'right' : 'foot'}: ${JSON.stringify(l.bar)}`);
      if (sideways) assert.deepEqual([l.bar.top, l.bar.bottom], [0, height], 'the bar the whole height');

      // A tap on Pause, at its centre, pauses the clock.
      if (touch) {
        const pause = l.controls.find((c) => c.name === 'pause').box;
        await page.touchscreen.tap(pause.left + pause.width / 2, pause.top + pause.height / 2);
        await page.waitForFunction(() => window.mode13.clock.paused);
      }
    }, { ...options, initScript: stubShareSheet });

    pageTest(`on ${name}: the picker's bar fits too`, '', async (page) => {
      const l = await barLayout(page);
      assert.deepEqual(l.controls.map((c) => c.name), ['fullscreen']);
      assert.ok(inside(l.controls[0].box, l.viewport) && l.controls[0].hit, 'Full screen on screen');
      assert.equal(l.help.cut, false);
      assert.deepEqual(l.scroll, l.viewport, 'the page fits the screen');
    }, options);
  }
});

describe('the effect fills the screen at 4:3', () => {
  const screenBox = (page) => page.$eval('#screen', (c) => {
    const { left, top, width, height } = c.getBoundingClientRect();
    return { left, top, width, height };
  });

  pageTest('on a phone on its side: the whole height, 4:3 wide, the bar beside it', 'effect=plasma',
           async (page) => {
    await page.waitForFunction(() => window.mode13.stats.presents >= 5);
    const box = await screenBox(page);
    assert.equal(box.height, 390);
    assert.ok(Math.abs(box.width - 520) <= 1, `the screen is ${box.width}px wide`);
  }, SCREENS[1].options);

  for (const { name, options } of SCREENS.slice(0, 2)) {
    pageTest(`on ${name} in full screen: the stage is the whole screen, the effect its 4:3 box`, 'effect=plasma',
             async (page) => {
      await page.waitForFunction(() => window.mode13.stats.presents >= 5);
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
      const { width, height } = options.viewport;
      const stage = await page.$eval('#stage', (e) => {
        const { left, top, width, height } = e.getBoundingClientRect();
        return { left, top, width, height };
      });
      assert.deepEqual(stage, { left: 0, top: 0, width, height });
      // The picture is the largest 4:3 box the screen holds, inside it.
      const box = await screenBox(page);
      const fit = Math.min(width / 4, height / 3);
      for (const [side, want] of [[box.width, 4 * fit], [box.height, 3 * fit]])
        assert.ok(Math.abs(side - want) <= 1, `${JSON.stringify(box)} in ${width}x${height}`);
      assert.ok(box.left >= 0 && box.top >= 0 && box.left + box.width <= width + 1 &&
                box.top + box.height <= height + 1, `${JSON.stringify(box)} in ${width}x${height}`);
    }, options);
  }
});

// Run before the page's scripts: the help line's texts, in window.helpLines.
function collectHelpLines() {
  window.helpLines = [];
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver(() => window.helpLines.push(document.getElementById('help').textContent))
      .observe(document.getElementById('help'), { childList: true, characterData: true, subtree: true });
  });
}

describe('?reel=1', () => {
  const REEL_LINE = /^(\w+) \(the reel, (\d+) s each\): /;
  const reelLines = (page) => page.evaluate(() => window.helpLines)
    .then((lines) => lines.map((l) => l.match(REEL_LINE)).filter(Boolean)
      .map(([, effect, seconds]) => ({ effect, seconds: Number(seconds) })));

  pageTest('plays every effect in the page\'s order, each for its seconds, then the first again',
           'reel=1&seconds=1', async (page) => {
    const effects = await page.evaluate(() => window.mode13.effects.map((e) => e.name));
    assert.deepEqual(effects, EFFECTS);
    await page.waitForFunction((n) => window.mode13.runs >= n + 2, effects.length, { timeout: 120_000 });
    const played = (await reelLines(page)).slice(0, effects.length + 1);
    assert.deepEqual(played, [...effects, effects[0]].map((effect) => ({ effect, seconds: 1 })));
    assert.deepEqual(await page.evaluate(() => window.mode13.reel), { seconds: 1 });
  }, { initScript: collectHelpLines });

  pageTest('a key that ends an effect moves it on; the break key ends the reel', 'reel=1&seconds=600',
           async (page) => {
    await page.waitForFunction(() => window.mode13.effect === 'gyrate1' && window.mode13.stats.presents >= 5);
    await page.keyboard.press('Space');  // gyrate1's own end
    await page.waitForFunction(() => window.mode13.effect === 'gyrate2' && window.mode13.stats.presents >= 5);
    assert.equal(await page.evaluate(() => window.mode13.state), 'running');
    await page.keyboard.press('Control+KeyC');
    await page.waitForFunction(() => window.mode13.state === 'picker');
    assert.equal(await page.evaluate(() => window.mode13.reel), null);
    assert.deepEqual((await reelLines(page)).map((l) => l.effect), ['gyrate1', 'gyrate2']);
  }, { initScript: collectHelpLines });

  pageTest('bad seconds are refused in words', 'reel=1&seconds=0', async (page) => {
    await page.waitForFunction(() => window.mode13.state === 'failed');
    assert.match(await page.textContent('#message'), /seconds must be a whole number of seconds from 1 to 86400, not '0'/);
  });
});

// Run before the page's scripts: a wake lock that records what is held,
// and whose locks the page's hiding releases, as the browser's are.
function stubWakeLock() {
  const held = new Set();
  window.wakeLocks = { requests: 0, held: () => held.size };
  const wakeLock = {
    async request(type) {
      if (type !== 'screen') throw new TypeError(type);
      window.wakeLocks.requests++;
      const sentinel = new EventTarget();
      sentinel.released = false;
      sentinel.release = async () => {
        if (sentinel.released) return;
        sentinel.released = true;
        held.delete(sentinel);
        sentinel.dispatchEvent(new Event('release'));
      };
      held.add(sentinel);
      return sentinel;
    },
  };
  Object.defineProperty(Navigator.prototype, 'wakeLock', { get: () => wakeLock, configurable: true });
  // The page's visibility, as the test sets it.
  let visibility = 'visible';
  Object.defineProperty(Document.prototype, 'visibilityState', { get: () => visibility, configurable: true });
  window.setVisibility = (state) => {
    visibility = state;
    if (state === 'hidden') for (const sentinel of [...held]) sentinel.release();
    document.dispatchEvent(new Event('visibilitychange'));
  };
}

describe('the screen kept awake', () => {
  pageTest('while an effect runs: released when paused or hidden or ended, asked for again after',
           'effect=plasma', async (page) => {
    const held = () => page.evaluate(() => window.wakeLocks.held());
    const heldBecomes = (n) => page.waitForFunction((want) => window.wakeLocks.held() === want, n);
    await page.waitForFunction(() => window.mode13.state === 'running' && window.mode13.stats.presents >= 5);
    await heldBecomes(1);

    await page.click('#share .pause');
    await heldBecomes(0);
    await page.click('#share .pause');  // Play
    await heldBecomes(1);

    await page.evaluate(() => window.setVisibility('hidden'));
    await heldBecomes(0);
    await page.evaluate(() => window.setVisibility('visible'));
    await heldBecomes(1);

    await page.keyboard.press('Space');  // plasma's end
    await page.waitForFunction(() => window.mode13.state === 'picker');
    await heldBecomes(0);
    assert.equal(await held(), 0);
    assert.equal(await page.evaluate(() => window.wakeLocks.requests), 3, 'one request each time it was wanted');
  }, { initScript: stubWakeLock });
});
