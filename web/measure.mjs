// Measures the page in headless Chromium: the time from navigation to the
// first frame shown, frames per second, and CPU: the page's main thread
// (Chrome's TaskDuration) and all of Chromium's processes together, each as
// a share of one core. Needs the built page (scripts/web) and `npm ci` in web/.
//
//   node web/measure.mjs [SECONDS]
//       each effect on the page, one line each (640x480)
//   node web/measure.mjs --peers [--runs N] [--effect NAME] [--draw webgl|2d] [SECONDS]
//       the effect (plasma) on the page and on its two peers (web/peers: the
//       320x200 frame by putImageData scaled by CSS with image-rendering:
//       pixelated, and the sharp one, drawn by nearest into a whole multiple
//       and shrunk by CSS), at 1280x800 and at 640x480, the three pages'
//       runs interleaved N times (3); prints medians with their ranges and
//       the page's CPU over each peer's, run by run. --draw: the page's way
//       of drawing chosen, whatever the machine would take. --markdown: the
//       page's goals as rows of scripts/bench-table's table instead.
//
// MODE13_WEB_DIR is the page measured (build/web); MODE13_PEER_MODULE_DIR
// the build whose mode13.js the peers run (the same unless given), so that
// an older page can be set against the same peers.
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { PAGE_DIR, openPage, startBrowser } from './test/harness.mjs';

const TICKS_PER_SECOND = 100;  // the kernel's USER_HZ for /proc/PID/stat
const HERE = dirname(fileURLToPath(import.meta.url));

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const [value] = args.splice(at, 2).slice(1);
  return value;
};
const flag = (name) => {
  const at = args.indexOf(name);
  if (at >= 0) args.splice(at, 1);
  return at >= 0;
};
const peers = flag('--peers');
const markdown = flag('--markdown');  // only the goals' table rows (scripts/bench-table)
const runs = Number(option('--runs', 3));
const peerEffect = option('--effect', 'plasma');
const drawing = option('--draw', null);  // the page's way of drawing, chosen (frame_presenter.js)
const seconds = Number(args[0] ?? 5);
if (!(seconds > 0) || !Number.isInteger(runs) || runs < 1) {
  console.error('usage: node web/measure.mjs [--peers [--runs N] [--effect NAME] [--draw webgl|2d] [--markdown]] [SECONDS]');
  process.exit(2);
}

// CPU seconds used so far by the descendants of this process (Chromium
// runs as a child of playwright-core, in this process).
function childrenCpuSeconds() {
  const root = process.pid;
  const parent = new Map();
  const cpu = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(name), Number(fields[1]));
      cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND);
    } catch {
      // the process has gone
    }
  }
  let total = 0;
  for (const [pid, used] of cpu) {
    for (let p = parent.get(pid) ?? 0; p > 1; p = parent.get(p) ?? 0) {
      if (p === root) {
        total += used;
        break;
      }
    }
  }
  return total;
}

// One page at address (relative to the server), measured for `seconds` once
// 30 frames are on screen: {first, rate, main, all, errors, drawing}.
async function measure(session, address, viewport) {
  const context = await session.browser.newContext({ viewport });
  if (drawing) await context.addInitScript(`window.mode13Draw = ${JSON.stringify(drawing)};`);
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await page.goto(`${session.url}${address}`);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    await page.waitForFunction(() => window.mode13?.stats.presents >= 30, null, { timeout: 120_000 });
    const taskSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics
      .find((m) => m.name === 'TaskDuration').value;
    const task0 = await taskSeconds();
    const tree0 = childrenCpuSeconds();
    const wall0 = performance.now();
    const rate = await page.evaluate(async (span) => {
      const start = performance.now();
      await new Promise((done) => setTimeout(done, span));
      const times = window.mode13.stats.times.filter((t) => t >= start);
      return ((times.length - 1) * 1000) / (times.at(-1) - times[0]);
    }, seconds * 1000);
    const wall = (performance.now() - wall0) / 1000;
    const main = ((await taskSeconds()) - task0) / wall * 100;
    const all = (childrenCpuSeconds() - tree0) / wall * 100;
    const { first, drawing } = await page.evaluate(() => ({ first: window.mode13.firstFrameAt,
                                                           drawing: window.mode13.drawing }));
    return { first, rate, main, all, errors, drawing };
  } finally {
    await context.close();
  }
}

async function eachEffect() {
  const session = await startBrowser();
  try {
    const { page, close } = await openPage(session);
    const effects = await page.evaluate(() => window.mode13.effects.map((e) => e.name));
    await close();
    console.log('effect    first frame   frames/s   main thread CPU   all of Chromium CPU' +
                `   (${seconds} s each)`);
    for (const effect of effects) {
      const r = await measure(session, `?effect=${effect}`, { width: 640, height: 480 });
      console.log(`${effect.padEnd(9)} ${r.first.toFixed(0).padStart(8)} ms` +
                  ` ${r.rate.toFixed(2).padStart(10)}` +
                  ` ${r.main.toFixed(1).padStart(15)} %` +
                  ` ${r.all.toFixed(1).padStart(19)} %` +
                  (r.errors.length ? `   console errors: ${r.errors.join('; ')}` : ''));
    }
  } finally {
    await session.close();
  }
}

const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const spread = (values, digits = 1) =>
  `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)})`;

async function againstPeers() {
  // The page's folder with the peers beside it, each peer running the same module.
  const folder = mkdtempSync(join(tmpdir(), 'mode13-measure-'));
  const moduleDir = process.env.MODE13_PEER_MODULE_DIR ?? PAGE_DIR;
  cpSync(PAGE_DIR, folder, { recursive: true });
  cpSync(join(HERE, 'peers'), join(folder, 'peers'), { recursive: true });
  for (const file of ['mode13.js', 'mode13.wasm']) cpSync(join(moduleDir, file), join(folder, 'peers', file));
  const session = await startBrowser(folder);
  const PAGES = [
    { name: 'page', address: `?effect=${peerEffect}` },
    { name: 'sharp peer', address: `peers/sharp.html?effect=${peerEffect}` },
    { name: 'pixelated peer', address: `peers/pixelated.html?effect=${peerEffect}` },
  ];
  // The page's goals: all of Chromium at most these times each peer's.
  const GOALS = { 'sharp peer': 1.0, 'pixelated peer': 1.3 };
  const say = (line) => { if (!markdown) console.log(line); };
  try {
    say(`${peerEffect}, ${runs} runs of ${seconds} s, the three pages interleaved; ` +
        'medians (ranges), CPU as a share of one core');
    for (const viewport of [{ width: 1280, height: 800 }, { width: 640, height: 480 }]) {
      const results = new Map(PAGES.map((p) => [p.name, []]));
      for (let run = 0; run < runs; run++) {
        // A different order each run, so that no page always comes first.
        const order = PAGES.map((p, i) => PAGES[(i + run) % PAGES.length]);
        for (const { name, address } of order) results.get(name).push(await measure(session, address, viewport));
      }
      const drawing = results.get('page')[0].drawing;
      say(`\n${viewport.width}x${viewport.height}${drawing ? ` (the page draws by ${drawing})` : ''}`);
      say('                 frames/s              main thread CPU %     all of Chromium CPU %');
      for (const { name } of PAGES) {
        const r = results.get(name);
        const errors = r.flatMap((x) => x.errors);
        say(`${name.padEnd(16)} ${spread(r.map((x) => x.rate), 2).padEnd(21)} ` +
            `${spread(r.map((x) => x.main)).padEnd(21)} ${spread(r.map((x) => x.all))}` +
            (errors.length ? `   console errors: ${errors.join('; ')}` : ''));
      }
      const page = results.get('page');
      for (const peer of ['sharp peer', 'pixelated peer']) {
        const ratios = page.map((x, i) => x.all / results.get(peer)[i].all);
        say(`page / ${peer.padEnd(15)} all of Chromium ${spread(ratios, 2)}x`);
        const ratio = median(ratios);
        const cpu = (name) => `${median(results.get(name).map((x) => x.all)).toFixed(1)}%`;
        if (markdown) {
          console.log(`| ${peerEffect} on the page at ${viewport.width}x${viewport.height} (${drawing}), ` +
                      `all of Chromium vs the ${peer} (web/peers) | ${ratio.toFixed(2)}× (${cpu('page')} vs ` +
                      `${cpu(peer)}) | ≤ ${GOALS[peer].toFixed(1)}× | ${ratio <= GOALS[peer] ? 'yes' : 'no'} | ` +
                      `(${Math.min(...ratios).toFixed(2)}–${Math.max(...ratios).toFixed(2)}) |`);
        }
      }
    }
  } finally {
    await session.close();
    rmSync(folder, { recursive: true, force: true });
  }
}

await (peers ? againstPeers() : eachEffect());
