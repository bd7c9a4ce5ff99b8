// The frame times of a fragmented MP4 that MediaRecorder wrote, put on an
// exact grid. The browser stamps each frame with the moment it reached the
// encoder, which wobbles by milliseconds; the page knows which instant of
// the effect each frame shows (a whole number of the clip's frame periods),
// so the file is made to say that: every frame lasts a whole number of
// periods, one where none was dropped, and the rate in the file is constant.
// Only the times change: no byte of a frame is touched.
'use strict';

window.mode13Mp4FrameTimes = (() => {
  // Each period of the clip is this many ticks of the track's new timescale.
  const TICKS_PER_PERIOD = 1000;
  // The boxes that hold other boxes, as far down as the times are.
  const CONTAINERS = new Set(['moov', 'trak', 'mdia', 'moof', 'traf']);

  function* boxes(view, start, end) {
    for (let at = start; at + 8 <= end;) {
      let size = view.getUint32(at);
      const type = String.fromCharCode(view.getUint8(at + 4), view.getUint8(at + 5),
                                       view.getUint8(at + 6), view.getUint8(at + 7));
      let header = 8;
      if (size === 1) {
        size = Number(view.getBigUint64(at + 8));
        header = 16;
      } else if (size === 0) {
        size = end - at;
      }
      if (size < header || at + size > end) throw new Error(`a ${type} box runs past its parent`);
      yield { type, at, body: at + header, end: at + size };
      at += size;
    }
  }

  // Every box of these types, in file order, looking inside the containers.
  function find(view, types, start = 0, end = view.byteLength, found = []) {
    for (const box of boxes(view, start, end)) {
      if (types.has(box.type)) found.push(box);
      if (CONTAINERS.has(box.type)) find(view, types, box.body, box.end, found);
    }
    return found;
  }

  const getTime = (view, at, wide) => (wide ? Number(view.getBigUint64(at)) : view.getUint32(at));
  const setTime = (view, at, wide, value) =>
    (wide ? view.setBigUint64(at, BigInt(value)) : view.setUint32(at, value));

  // A trun's samples: where each one's duration and composition offset are.
  function samplesOf(view, trun) {
    const flags = view.getUint32(trun.body) & 0xFFFFFF;
    if (!(flags & 0x100)) throw new Error('the frames have no durations of their own');
    const count = view.getUint32(trun.body + 4);
    let at = trun.body + 8 + (flags & 0x1 ? 4 : 0) + (flags & 0x4 ? 4 : 0);
    const step = 4 * [0x100, 0x200, 0x400, 0x800].filter((f) => flags & f).length;
    const samples = [];
    for (let i = 0; i < count; i++, at += step) {
      samples.push({ duration: at, offset: flags & 0x800 ? at + step - 4 : null,
                     signedOffset: (view.getUint32(trun.body) >>> 24) === 1 });
    }
    if (at > trun.end) throw new Error('a trun runs past its box');
    return samples;
  }

  // The period each of the file's frames shows, where the encoder kept
  // fewer (or more) than were handed over: each frame is matched to the
  // frame handed over nearest its own time (handedAt[i]: seconds after the
  // first, when frame i was handed over), or without those its own time
  // is rounded to the grid. Rising, whatever the times say.
  function periodsOfKept(times, periods, handedAt, fps) {
    const shows = [];
    let j = 0;
    for (const time of times) {
      let period;
      if (handedAt && j < periods.length) {
        while (j + 1 < periods.length && Math.abs(handedAt[j + 1] - time) <= Math.abs(handedAt[j] - time)) j++;
        period = periods[j++];
      } else {
        period = Math.round(time * fps);
      }
      shows.push(Math.max(period, shows.length ? shows.at(-1) + 1 : 0));
    }
    return shows;
  }

  // bytes: the file; periods[i]: the period clip frame i handed over shows,
  // rising; handedAt: optional, see periodsOfKept; fps: periods a second.
  // The file with exact times, or null where it is not a fragmented MP4 of
  // one video track laid out as expected.
  function retime(bytes, periods, fps, handedAt = null) {
    const file = bytes.slice();
    const view = new DataView(file.buffer);
    try {
      const headers = find(view, new Set(['mdhd']));
      if (headers.length !== 1) return null;
      const mdhd = headers[0];
      const wideHeader = view.getUint8(mdhd.body) === 1;
      const scaleAt = mdhd.body + (wideHeader ? 20 : 12);
      const oldScale = view.getUint32(scaleAt);
      const newScale = fps * TICKS_PER_PERIOD;

      const fragments = find(view, new Set(['tfdt', 'trun']));
      const samples = [];
      let decodeTime = 0;
      for (const box of fragments) {
        if (box.type === 'tfdt') {
          decodeTime = getTime(view, box.body + 4, view.getUint8(box.body) === 1);
          continue;
        }
        for (const sample of samplesOf(view, box)) {
          samples.push({ ...sample, time: decodeTime });
          decodeTime += view.getUint32(sample.duration);
        }
      }
      if (samples.length === 0) return null;

      // The period each frame in the file shows.
      const first = samples[0].time;
      const shows = periods.length === samples.length ? periods
        : periodsOfKept(samples.map(({ time }) => (time - first) / oldScale), periods, handedAt, fps);
      const start = shows[0];
      const periodsOf = (i) => (i + 1 < shows.length ? shows[i + 1] - shows[i] : 1);

      // The new times: each fragment starts where the frames before it end.
      let index = 0;
      let ticks = 0;
      for (const box of fragments) {
        if (box.type === 'tfdt') {
          setTime(view, box.body + 4, view.getUint8(box.body) === 1, ticks);
          continue;
        }
        for (const sample of samplesOf(view, box)) {
          const duration = periodsOf(index++) * TICKS_PER_PERIOD;
          view.setUint32(sample.duration, duration);
          if (sample.offset !== null) {
            const old = sample.signedOffset ? view.getInt32(sample.offset) : view.getUint32(sample.offset);
            view.setInt32(sample.offset, Math.round((old * newScale) / oldScale));
          }
          ticks += duration;
        }
      }
      view.setUint32(scaleAt, newScale);
      const total = (shows.at(-1) - start + 1) * TICKS_PER_PERIOD;
      if (wideHeader) view.setBigUint64(scaleAt + 4, BigInt(total));
      else view.setUint32(scaleAt + 4, total);
      // The random-access index holds the old times: a player that finds
      // none reads the fragments themselves.
      for (const box of boxes(view, 0, view.byteLength)) {
        if (box.type === 'mfra') for (const [i, c] of [...'free'].entries()) view.setUint8(box.at + 4 + i, c.charCodeAt(0));
      }
      return file;
    } catch {
      return null;
    }
  }

  return { retime };
})();
