// A peer of the page for web/measure.mjs: the same effect from the same
// module (mode13.js beside this file), its 320x200 frames put on a canvas in
// one plain way, so that the page's cost can be set against the cost of a
// canvas alone. <html data-peer=...> says which way:
//
// - pixelated: putImageData of the 320x200 frame into a 320x200 canvas that
//   CSS scales to its 4:3 box with image-rendering: pixelated (hard, uneven
//   pixel edges: not the page's look, the cheapest canvas there is).
// - sharp: the same 320x200 frame drawn by nearest into a whole multiple of
//   itself (the smallest at least as large as the box), which CSS shrinks to
//   the box with the browser's filter: the page's look.
//
// ?effect=NAME (plasma unless given). window.mode13 keeps what measure.mjs
// reads of the page: stats.presents, stats.times and firstFrameAt.
'use strict';

(() => {
  const WIDTH = 320, HEIGHT = 200;
  const sharp = document.documentElement.dataset.peer === 'sharp';
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const frame = sharp ? document.createElement('canvas') : canvas;
  frame.width = WIDTH;
  frame.height = HEIGHT;
  const frameContext = sharp ? frame.getContext('2d', { alpha: false }) : context;
  const image = new ImageData(WIDTH, HEIGHT);
  const pixels = new Uint32Array(image.data.buffer);
  const palette = new Uint32Array(256);
  const to8 = (v) => Math.floor(((v & 63) * 255 + 31) / 63);

  const status = { state: 'loading', effects: [], firstFrameAt: null,
                   stats: { presents: 0, changed: 0, times: [] } };
  window.mode13 = status;

  function draw() {
    frameContext.putImageData(image, 0, 0);
    if (!sharp) return;
    context.imageSmoothingEnabled = false;
    context.drawImage(frame, 0, 0, canvas.width, canvas.height);
  }

  // The stage's 4:3 box in CSS pixels; sharp: the drawing buffer the
  // smallest whole multiple of the frame at least its size in device pixels.
  function place() {
    const stage = document.getElementById('stage');
    const width = stage.clientWidth, height = stage.clientHeight;
    const w = Math.min(width, Math.floor((height * 4) / 3)), h = Math.min(height, Math.floor((width * 3) / 4));
    Object.assign(canvas.style, { left: `${(width - w) / 2}px`, top: `${(height - h) / 2}px`,
                                  width: `${w}px`, height: `${h}px` });
    if (!sharp) return;
    const k = Math.max(1, Math.ceil(Math.max((w * devicePixelRatio) / WIDTH, (h * devicePixelRatio) / HEIGHT)));
    if (canvas.width !== k * WIDTH || canvas.height !== k * HEIGHT) {
      canvas.width = k * WIDTH;
      canvas.height = k * HEIGHT;
      draw();
    }
  }
  addEventListener('resize', place);
  place();

  const page = {
    showFrame(vram, dac, changed, counted) {
      for (let i = 0; i < 256; i++)
        palette[i] = 0xFF000000 | to8(dac[3 * i + 2]) << 16 | to8(dac[3 * i + 1]) << 8 | to8(dac[3 * i]);
      for (let i = 0; i < WIDTH * HEIGHT; i++) pixels[i] = palette[vram[i]];
      draw();
      if (!counted) return;
      const now = performance.now();
      status.firstFrameAt ??= now;
      status.stats.presents++;
      if (changed) status.stats.changed++;
      status.stats.times.push(now);
      if (status.stats.times.length > 600) status.stats.times.shift();
    },
    nextInput: () => undefined,
    videoModeChanged() {},
    recordingProgress() {},
  };

  (async () => {
    const module = await createMode13({ page });
    status.state = 'running';
    const effect = new URLSearchParams(location.search).get('effect') ?? 'plasma';
    await module.ccall('mode13_run', 'number', ['string', 'string'], [effect, ''], { async: true });
    status.state = 'done';
  })();
})();
