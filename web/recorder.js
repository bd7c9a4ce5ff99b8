// Record's clip: the effect alone, 4:3 at 960x720, drawn through the same
// scaler as the Picture (never the canvas on screen with its bars), at a
// constant 60 frames a second. Frame k of the clip is the refresh that was
// on screen at the effect's instant k/60 s, as the desktop's --fps picks
// them, so a second of the clip is a second of the effect (the effect's
// own time: a pause leaves no still stretch, slow motion plays at speed).
//
// Where the browser encodes H.264 into MP4 and takes frames it is handed
// (MediaStreamTrackGenerator), each frame goes in as 4:2:0 limited-range
// YUV, so the file is yuv420p as sites and players expect, and its frame
// times are put on the exact 1/60 s grid afterwards (mp4_frame_times.js).
// Elsewhere the frames are drawn on a canvas of that size and the clip is
// the browser's own (WebM, its rate as the browser writes it).
//
// 960x720 rather than 1280x960: the browsers' encoders run in real time,
// and at 1280x960 VP9 kept about half of 60 frames a second here, at
// 960x720 nearly all; it is three of the screen's pixels to one across.
'use strict';

window.mode13Recorder = (() => {
  const WIDTH = 960;
  const HEIGHT = 720;
  const FPS = 60;
  // The VGA's refresh, 25.175 MHz over 800 dots by 449 lines, as a
  // fraction: frame k shows refresh floor(k * DOTS_HZ / (FRAME_DOTS * FPS)).
  const DOTS_HZ = 25_175_000;
  const FRAME_DOTS = 800 * 449;
  const BITS_PER_SECOND = 8_000_000;
  const H264_MP4 = 'video/mp4;codecs=avc1.42E01E';
  const OTHER_TYPES = ['video/mp4;codecs=avc1', 'video/mp4', 'video/webm;codecs=vp9', 'video/webm'];

  // The refresh clip frame k shows.
  const refreshOf = (k) => Math.floor((k * DOTS_HZ) / (FRAME_DOTS * FPS));

  // RGBA to I420 (BT.709, limited range), each chroma sample the mean of
  // its 2x2 block.
  function toI420(rgba, out) {
    const y = out;
    const u = out.subarray(WIDTH * HEIGHT, WIDTH * HEIGHT * 5 / 4);
    const v = out.subarray(WIDTH * HEIGHT * 5 / 4);
    for (let i = 0, p = 0; i < WIDTH * HEIGHT; i++, p += 4) {
      y[i] = 16 + ((47 * rgba[p] + 157 * rgba[p + 1] + 16 * rgba[p + 2] + 128) >> 8);
    }
    const half = WIDTH / 2;
    for (let cy = 0; cy < HEIGHT / 2; cy++) {
      for (let cx = 0; cx < half; cx++) {
        const a = ((cy * 2) * WIDTH + cx * 2) * 4;
        const b = a + WIDTH * 4;
        const r = rgba[a] + rgba[a + 4] + rgba[b] + rgba[b + 4];
        const g = rgba[a + 1] + rgba[a + 5] + rgba[b + 1] + rgba[b + 5];
        const bl = rgba[a + 2] + rgba[a + 6] + rgba[b + 2] + rgba[b + 6];
        u[cy * half + cx] = 128 + ((-26 * r - 87 * g + 113 * bl + 512) >> 10);
        v[cy * half + cx] = 128 + ((112 * r - 102 * g - 10 * bl + 512) >> 10);
      }
    }
  }

  // Where frames go: a track generator fed YUV frames, or a canvas.
  function frameSink() {
    if (typeof MediaStreamTrackGenerator === 'function' && typeof VideoFrame === 'function' &&
        MediaRecorder.isTypeSupported(H264_MP4)) {
      const track = new MediaStreamTrackGenerator({ kind: 'video' });
      const writer = track.writable.getWriter();
      const yuv = new Uint8Array(WIDTH * HEIGHT * 3 / 2);
      return {
        type: H264_MP4,
        stream: new MediaStream([track]),
        exactTimes: true,
        put(rgba, k) {
          toI420(rgba, yuv);
          const frame = new VideoFrame(yuv, {
            format: 'I420', codedWidth: WIDTH, codedHeight: HEIGHT,
            timestamp: Math.round((k * 1e6) / FPS), duration: Math.round(1e6 / FPS),
            colorSpace: { primaries: 'bt709', transfer: 'bt709', matrix: 'bt709', fullRange: false },
          });
          writer.write(frame).catch(() => frame.close());
        },
        end: () => writer.close().catch(() => {}),
      };
    }
    const canvas = document.createElement('canvas');
    canvas.width = WIDTH;
    canvas.height = HEIGHT;
    const context = canvas.getContext('2d', { alpha: false });
    const stream = canvas.captureStream(0);
    const [track] = stream.getVideoTracks();
    const image = new ImageData(WIDTH, HEIGHT);
    return {
      type: OTHER_TYPES.find((t) => MediaRecorder.isTypeSupported(t)) ?? '',
      stream,
      exactTimes: false,
      put(rgba) {
        image.data.set(rgba);
        context.putImageData(image, 0, 0);
        track.requestFrame?.();
      },
      end: () => track.stop(),
    };
  }

  // A clip from now on. picture(width, height): the frame on screen through
  // the scaler as RGBA bytes, or null. The clip's refreshed() is called once
  // per refresh of the effect; stop() resolves to {blob, extension}.
  function start(picture) {
    const sink = frameSink();
    const media = new MediaRecorder(sink.stream, {
      ...(sink.type ? { mimeType: sink.type } : {}), videoBitsPerSecond: BITS_PER_SECOND,
    });
    const chunks = [];
    media.ondataavailable = (event) => { if (event.data.size > 0) chunks.push(event.data); };
    media.start();
    const shown = [];   // the period each frame handed over shows
    const handedAt = [];  // and when it was handed over, in seconds
    let refresh = 0;    // refreshes since Record was pressed
    let next = 0;       // the next clip frame

    return {
      width: WIDTH,
      height: HEIGHT,
      refreshed() {
        const now = refresh++;
        // At 60 frames a second of 70.086 refreshes, a refresh gives one or none.
        for (; refreshOf(next) <= now; next++) {
          if (refreshOf(next) !== now) continue;
          const rgba = picture(WIDTH, HEIGHT);
          if (!rgba) continue;
          sink.put(rgba, next);
          shown.push(next);
          handedAt.push(performance.now() / 1000);
        }
      },
      async stop() {
        sink.end();
        await new Promise((done) => {
          media.onstop = done;
          media.stop();
        });
        const type = media.mimeType || sink.type || 'video/webm';
        let blob = new Blob(chunks, { type });
        const mp4 = type.startsWith('video/mp4');
        if (mp4 && sink.exactTimes && shown.length > 0) {
          const exact = window.mode13Mp4FrameTimes?.retime(new Uint8Array(await blob.arrayBuffer()),
                                                           shown, FPS, handedAt.map((t) => t - handedAt[0]));
          if (exact) blob = new Blob([exact], { type });
        }
        return { blob, extension: mp4 ? 'mp4' : 'webm' };
      },
    };
  }

  return { start, width: WIDTH, height: HEIGHT, fps: FPS };
})();
