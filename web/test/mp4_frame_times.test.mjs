// mp4_frame_times.js on small fragmented MP4s made here: the frame times
// put on the exact grid from the periods the page handed over, matched by
// time where the encoder dropped frames, the old random-access index set
// aside, and anything else left alone.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { runInNewContext } from 'node:vm';

const script = readFileSync(new URL('../mp4_frame_times.js', import.meta.url), 'utf8');
const context = { window: {} };
runInNewContext(script, context);
const { retime } = context.window.mode13Mp4FrameTimes;

// Boxes as bytes: box(type, ...parts), parts being byte arrays.
const u32 = (n) => [n >>> 24, (n >>> 16) & 0xFF, (n >>> 8) & 0xFF, n & 0xFF];
const u64 = (n) => [...u32(Math.floor(n / 2 ** 32)), ...u32(n >>> 0)];
const box = (type, ...parts) => {
  const body = parts.flat();
  return [...u32(8 + body.length), ...[...type].map((c) => c.charCodeAt(0)), ...body];
};
const full = (type, version, flags, ...parts) => box(type, [version, ...u32(flags).slice(1)], ...parts);

const OLD_SCALE = 30000;
// A file of one video track whose fragments hold frames of these durations
// (in OLD_SCALE ticks), each frame's bytes its index.
function fragmented(fragments) {
  const mdhd = full('mdhd', 0, 0, u32(0), u32(0), u32(OLD_SCALE), u32(0), [0x55, 0xC4, 0, 0]);
  const file = [...box('ftyp', [...'isom'].map((c) => c.charCodeAt(0)), u32(0)),
                ...box('moov', box('trak', box('mdia', mdhd)))];
  let time = 0;
  let frame = 0;
  for (const durations of fragments) {
    // Duration and size for each sample, a data offset before them.
    const samples = durations.flatMap((d) => [...u32(d), ...u32(1)]);
    const trun = full('trun', 0, 0x301, u32(durations.length), u32(0), samples);
    const traf = box('traf', full('tfhd', 0, 0, u32(1)), full('tfdt', 1, 0, u64(time)), trun);
    file.push(...box('moof', full('mfhd', 0, 0, u32(1)), traf),
              ...box('mdat', durations.map(() => frame++)));
    time += durations.reduce((a, b) => a + b, 0);
  }
  file.push(...box('mfra', full('tfra', 0, 0, u32(1))));
  return new Uint8Array(file);
}

// What a file says: the track's timescale and duration, each frame's
// duration and start, the top-level boxes, and the frames' bytes.
function read(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const type = (at) => String.fromCharCode(...bytes.subarray(at + 4, at + 8));
  const out = { top: [], durations: [], starts: [], frames: [] };
  const walk = (start, end) => {
    for (let at = start; at < end; at += view.getUint32(at)) {
      const t = type(at);
      if (start === 0) out.top.push(t);
      if (['moov', 'trak', 'mdia', 'moof', 'traf'].includes(t)) walk(at + 8, at + view.getUint32(at));
      if (t === 'mdhd') Object.assign(out, { scale: view.getUint32(at + 20), duration: view.getUint32(at + 24) });
      if (t === 'tfdt') out.starts.push(Number(view.getBigUint64(at + 12)));
      if (t === 'trun') {
        for (let i = 0; i < view.getUint32(at + 12); i++) out.durations.push(view.getUint32(at + 20 + i * 8));
      }
      if (t === 'mdat') out.frames.push(...bytes.subarray(at + 8, at + view.getUint32(at)));
    }
  };
  walk(0, bytes.length);
  return out;
}

describe('mp4_frame_times', () => {
  // Each period 1000 ticks of 60000 a second.
  const cases = [
    { name: 'every frame handed over is in the file: each lasts the periods to the next',
      fragments: [[510, 480, 505], [498, 530]], periods: [0, 1, 2, 4, 5],
      durations: [1000, 1000, 2000, 1000, 1000], starts: [0, 4000] },
    { name: 'the last frames handed over never reached the file: those kept keep their periods',
      fragments: [[530, 470], [500]], periods: [0, 1, 2, 3, 4], handedAt: [0, 1, 2, 3, 4].map((p) => p / 60),
      durations: [1000, 1000, 1000], starts: [0, 2000] },
    { name: 'the encoder dropped one: each frame kept is the one handed over nearest its time',
      fragments: [[510, 990, 500]], periods: [0, 1, 2, 3], handedAt: [0, 0.0167, 0.0333, 0.05],
      durations: [1000, 2000, 1000], starts: [0] },
    { name: 'the encoder dropped one, and no times handed over: the file\'s own times rounded to the grid',
      fragments: [[510, 980, 505], [498]], periods: [0, 1, 2, 3, 4],
      durations: [1000, 2000, 1000, 1000], starts: [0, 4000] },
    { name: 'times that round to the same period still rise, one period apart',
      fragments: [[100, 100, 800]], periods: [0, 1],
      durations: [1000, 1000, 1000], starts: [0] },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const before = fragmented(c.fragments);
      const after = retime(before, c.periods, 60, c.handedAt);
      assert.ok(after, 'retimed');
      const r = read(after);
      assert.equal(r.scale, 60000);
      assert.deepEqual(r.durations, c.durations);
      assert.deepEqual(r.starts, c.starts);
      assert.equal(r.duration, c.durations.reduce((a, b) => a + b, 0));
      assert.deepEqual(r.top, ['ftyp', 'moov', ...c.fragments.flatMap(() => ['moof', 'mdat']), 'free'],
                       'the old index set aside, nothing moved');
      assert.deepEqual(r.frames, read(before).frames, 'the frames\' bytes untouched');
      assert.equal(after.length, before.length);
      assert.deepEqual(read(before).durations, c.fragments.flat(), 'the file given is left as it was');
    });
  }

  test('anything but a fragmented MP4 of per-frame durations is left alone', () => {
    const noDurations = fragmented([[500]]);
    // The same file with its trun's duration flag cleared.
    const trunAt = noDurations.findIndex((_, i) => String.fromCharCode(...noDurations.subarray(i, i + 4)) === 'trun');
    noDurations[trunAt + 6] &= ~0x01;
    for (const bytes of [new Uint8Array(0), new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 9]),
                         new TextEncoder().encode('not a video at all'), noDurations,
                         fragmented([[500, 500]]).subarray(0, 60)]) {
      assert.equal(retime(bytes, [0], 60), null);
    }
  });
});
