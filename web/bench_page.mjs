// Lighthouse on the built page as web/serve.mjs serves it (mobile: a phone
// on a simulated slow 4G network with a slowed CPU), RUNS times (3): each
// run's scores and the times they come from, then their medians and ranges.
// Scores move with the machine's load, so this is a benchmark, not a test
// (web/test/load.test.mjs holds what is exact). Needs `npm ci` in web/.
//
//   node web/bench_page.mjs [RUNS] [--markdown]
//
// --markdown: the goals as rows of scripts/bench-table's table instead.
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { startServer } from './serve.mjs';
import { PAGE_DIR, findChromium } from './test/harness.mjs';

const args = process.argv.slice(2);
const markdown = args.includes('--markdown');
const runs = Number(args.filter((a) => a !== '--markdown')[0] ?? 3);
if (!Number.isInteger(runs) || runs < 1) {
  console.error('usage: node web/bench_page.mjs [RUNS] [--markdown]');
  process.exit(2);
}
const LIGHTHOUSE = join(dirname(fileURLToPath(import.meta.url)), 'node_modules/.bin/lighthouse');
const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];
const TIMES = [['first-contentful-paint', 'FCP'], ['largest-contentful-paint', 'LCP'],
               ['speed-index', 'SI'], ['interactive', 'TTI'], ['total-blocking-time', 'TBT']];

// Chromium headless, without a GPU; as root it has no sandbox to run in.
const flags = ['--headless=new', '--disable-gpu', '--disable-dev-shm-usage',
               ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])];

const { server, url } = await startServer(PAGE_DIR);
const results = [];
try {
  for (let run = 1; run <= runs; run++) {
    const { stdout } = await promisify(execFile)(LIGHTHOUSE, [
      url, '--output=json', '--output-path=stdout', '--quiet',
      `--only-categories=${CATEGORIES.join(',')}`, `--chrome-flags=${flags.join(' ')}`,
    ], { env: { ...process.env, CHROME_PATH: findChromium() }, maxBuffer: 256 * 1024 * 1024 });
    const report = JSON.parse(stdout);
    const result = {
      scores: Object.fromEntries(CATEGORIES.map((c) => [c, report.categories[c].score])),
      times: Object.fromEntries(TIMES.map(([audit, short]) => [short, report.audits[audit].numericValue])),
      bytes: report.audits['total-byte-weight'].numericValue,
      failed: CATEGORIES.filter((c) => c !== 'performance').flatMap((c) => report.categories[c].auditRefs
        .filter((ref) => ref.weight > 0 && report.audits[ref.id].score !== null && report.audits[ref.id].score < 1)
        .map((ref) => ref.id)),
    };
    results.push(result);
    if (!markdown) console.log(`run ${run}: ${CATEGORIES.map((c) => `${c} ${result.scores[c].toFixed(2)}`).join(', ')}; ` +
                `${TIMES.map(([, s]) => `${s} ${(result.times[s] / 1000).toFixed(2)} s`).join(', ')}; ` +
                `${(result.bytes / 1024).toFixed(0)} KiB transferred` +
                (result.failed.length ? `; failing: ${result.failed.join(', ')}` : ''));
  }
} finally {
  server.close();
}

const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const spread = (values, show) => `${show(median(values))} (${show(Math.min(...values))}–${show(Math.max(...values))})`;
if (markdown) {
  const range = (values) => `(${Math.min(...values).toFixed(2)}–${Math.max(...values).toFixed(2)})`;
  const perf = results.map((r) => r.scores.performance);
  console.log(`| Lighthouse mobile (simulated slow 4G), the page's performance, ${runs} runs | ` +
              `${median(perf).toFixed(2)} | ≥ 0.95 | ${median(perf) >= 0.95 ? 'yes' : 'no'} | ${range(perf)} |`);
  const others = CATEGORIES.slice(1).map((c) => results.map((r) => r.scores[c]));
  console.log(`| Lighthouse mobile, accessibility, best practices, SEO | ` +
              `${others.map((s) => median(s).toFixed(2)).join(', ')} | 1.0 each | ` +
              `${others.every((s) => median(s) === 1) ? 'yes' : 'no'} | ${others.map(range).join(', ')} |`);
  process.exit(0);
}
console.log(`\nLighthouse ${runs} runs, medians (ranges), mobile:`);
for (const c of CATEGORIES) console.log(`  ${c.padEnd(15)} ${spread(results.map((r) => r.scores[c]), (v) => v.toFixed(2))}`);
for (const [, s] of TIMES) console.log(`  ${s.padEnd(15)} ${spread(results.map((r) => r.times[s]), (v) => `${(v / 1000).toFixed(2)} s`)}`);
console.log(`  transferred     ${spread(results.map((r) => r.bytes), (v) => `${(v / 1024).toFixed(0)} KiB`)}`);
