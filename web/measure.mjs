// Measures the page in headless Chromium, for each effect: the time from
// navigation to the first frame shown, frames per second, and CPU: the
// page's main thread (Chrome's TaskDuration) and all of Chromium's
// processes together, each as a share of one core. Needs the built page
// (scripts/web) and `npm ci` in web/. Prints one line per effect.
//
//   node web/measure.mjs [SECONDS]
import { readdirSync, readFileSync } from 'node:fs';

import { openPage, startBrowser } from './test/harness.mjs';

const seconds = Number(process.argv[2] ?? 5);
const TICKS_PER_SECOND = 100;  // the kernel's USER_HZ for /proc/PID/stat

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

const session = await startBrowser();
// The effects the page lists (its programs.js, made from the programs' recipes).
const EFFECTS = await (async () => {
  const { page, close } = await openPage(session);
  const names = await page.evaluate(() => window.mode13.effects.map((e) => e.name));
  await close();
  return names;
})();
console.log('effect    first frame   frames/s   main thread CPU   all of Chromium CPU' +
            `   (${seconds} s each)`);
for (const effect of EFFECTS) {
  const { page, errors, close } = await openPage(session, `effect=${effect}`);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.waitForFunction(() => window.mode13.stats.presents >= 30);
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
  const task = (await taskSeconds()) - task0;
  const tree = childrenCpuSeconds() - tree0;
  const first = await page.evaluate(() => window.mode13.firstFrameAt);
  console.log(`${effect.padEnd(9)} ${first.toFixed(0).padStart(8)} ms` +
              ` ${rate.toFixed(2).padStart(10)}` +
              ` ${((task / wall) * 100).toFixed(1).padStart(15)} %` +
              ` ${((tree / wall) * 100).toFixed(1).padStart(19)} %` +
              (errors.length ? `   console errors: ${errors.join('; ')}` : ''));
  await close();
}
await session.close();
