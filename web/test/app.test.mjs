// The page as an app on a phone and offline: the bar stays one line on a
// narrow screen and the layout fills the visible height; a tap on the
// screen does what the effect's key does.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startBrowser, withPage } from './harness.mjs';

const EFFECTS = ['gyrate1', 'gyrate2', 'gyrate3', 'gyrate4', 'plasma', 'ripples', 'wobbler1'];
// A phone held upright (an iPhone 12's screen in CSS pixels), touch only.
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true,
                hasTouch: true };

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session?.close(); });

const pageTest = (name, query, body, options) =>
  test(name, () => withPage(session, query, body, options));

// The bar's box and its children's, and whether the page scrolls either way.
const layout = (page) => page.evaluate(() => {
  const box = (e) => {
    const r = e.getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, height: r.height };
  };
  const bar = document.getElementById('bar');
  const style = getComputedStyle(bar);
  const help = document.getElementById('help');
  const visible = [...bar.querySelectorAll('*')].filter((e) => e.getClientRects().length > 0);
  return {
    bar: box(bar),
    padding: parseFloat(style.paddingTop) + parseFloat(style.paddingBottom),
    children: visible.map(box),
    help: { ...box(help), lineHeight: parseFloat(getComputedStyle(help).lineHeight),
            lines: help.getClientRects().length, text: help.textContent, title: help.title },
    viewport: { width: innerWidth, height: innerHeight },
    scroll: { width: document.scrollingElement.scrollWidth,
              height: document.scrollingElement.scrollHeight },
  };
});

// The bar is one line high, at the foot of the visible height, and the
// page does not scroll.
function assertOneLine(l) {
  const tallest = Math.max(...l.children.map((c) => c.height));
  assert.ok(l.bar.height <= tallest + l.padding + 1,
            `the bar is ${l.bar.height}px high, one line is ${tallest + l.padding}px`);
  for (const child of l.children) {
    assert.ok(child.top >= l.bar.top && child.bottom <= l.bar.bottom + 0.5,
              'everything in the bar is on its one line');
  }
  assert.equal(l.help.lines, 1);
  assert.ok(l.help.height <= l.help.lineHeight + 1, 'the help is one line of text');
  assert.ok(Math.abs(l.bar.bottom - l.viewport.height) <= 0.5, 'the bar is at the foot');
  assert.deepEqual(l.scroll, l.viewport, 'the page fits the screen');
}

// Buttons such as the bar's sharing buttons, for a page that has none yet.
function addShareButtons() {
  if (document.getElementById('share')) return;
  const share = document.createElement('span');
  share.id = 'share';
  for (const label of ['Save picture', 'Record', 'Copy link', 'Embed', 'Pause']) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    share.append(button);
  }
  document.getElementById('fullscreen').before(share);
}

describe('on a phone', () => {
  pageTest('the picker and its bar fill the screen, the bar on one line', '', async (page) => {
    assertOneLine(await layout(page));
    await page.evaluate(addShareButtons);
    assertOneLine(await layout(page));
  }, PHONE);

  // gyrate3's help is the longest: its two phases and the common keys.
  pageTest('a running effect\'s help is one line, cut short, whole in its tooltip',
           'effect=gyrate3', async (page) => {
    await page.waitForFunction(() => window.mode13.stats.presents >= 10);
    await page.evaluate(addShareButtons);
    const l = await layout(page);
    assertOneLine(l);
    assert.match(l.help.text, /^gyrate3: A key starts the second phase; another key ends it\. A tap/);
    assert.equal(l.help.title, l.help.text);
    assert.ok(await page.$eval('#help', (h) => h.scrollWidth > h.clientWidth), 'it is cut short');
  }, PHONE);

  // Each tap is one press of the key the effect's help names (Esc, which
  // every effect takes): the effects of two phases take two.
  for (const effect of EFFECTS) {
    const taps = effect === 'gyrate3' || effect === 'gyrate4' ? 2 : 1;
    pageTest(`${effect}: ${taps === 1 ? 'a tap ends it' : 'a tap starts its second phase, another ends it'}`,
             `effect=${effect}`, async (page) => {
      const tap = async () => {
        const box = await page.locator('#screen').boundingBox();
        await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      };
      await page.waitForFunction(() => window.mode13.stats.presents >= 10);
      for (let i = 1; i < taps; i++) {
        await tap();
        // The tap's press and its release have reached the program.
        await page.waitForTimeout(400);
        const before = await page.evaluate(() => window.mode13.stats.presents);
        await page.waitForFunction((n) => window.mode13.stats.presents > n + 10, before);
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
