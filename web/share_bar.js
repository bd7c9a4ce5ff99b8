// The bar's buttons for sharing and studying the effect on screen: Save
// picture (a 4:3 PNG of the frame on screen), Record (a clip of the
// canvas), Copy link (?effect=NAME), Embed (an <iframe> of ?embed=1), and
// Pause, Step and slow motion, which act on the live run's clock in
// mode13.wasm, so a step is exactly one refresh and ½ runs exactly half as
// fast. page.js attaches it once the effects are loaded and tells it when
// the page's state changes.
'use strict';

window.mode13ShareBar = (() => {
  // The saved picture: 4:3, large enough to post, through the same scaler
  // as the screen.
  const PICTURE_WIDTH = 1280;
  const PICTURE_HEIGHT = 960;
  const SLOWDOWNS = [1, 2, 4];
  const SPEED_LABELS = { 1: '1×', 2: '½×', 4: '¼×' };
  // A download's object address is kept this long for the browser to fetch it.
  const KEEP_DOWNLOAD_MS = 60_000;

  const bar = document.getElementById('share');
  const button = (name) => bar.querySelector(`.${name}`);
  const text = button('share-text');
  let module = null;
  let status = null;
  let canvas = null;
  let run = 0;            // the run the controls were set for
  let recorder = null;    // {media, chunks, effect, type} while recording

  const live = () => status?.state === 'running';
  const frameOnScreen = () => live() || (status?.state === 'done' && status.frame?.number > 0);

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), KEEP_DOWNLOAD_MS);
  }

  function show(line) {
    text.value = line;
    text.hidden = line === '';
  }

  // --- Save picture -----------------------------------------------------------------
  async function savePicture() {
    const effect = status.effect;
    const address = module._mode13_picture(PICTURE_WIDTH, PICTURE_HEIGHT);
    if (!address) return;
    const bytes = PICTURE_WIDTH * PICTURE_HEIGHT * 4;
    const image = new ImageData(new Uint8ClampedArray(module.HEAPU8.slice(address, address + bytes).buffer),
                                PICTURE_WIDTH, PICTURE_HEIGHT);
    const picture = document.createElement('canvas');
    picture.width = PICTURE_WIDTH;
    picture.height = PICTURE_HEIGHT;
    picture.getContext('2d').putImageData(image, 0, 0);
    const blob = await new Promise((done) => picture.toBlob(done, 'image/png'));
    if (blob) download(blob, `${effect}.png`);
  }

  // --- Record -------------------------------------------------------------------------
  // MP4 where the browser makes it, H.264 in it where it can (what every
  // player and site takes), else WebM.
  const CLIP_TYPES = ['video/mp4;codecs=avc1', 'video/mp4', 'video/webm'];
  const clipType = () => CLIP_TYPES.find((type) => MediaRecorder.isTypeSupported(type)) ?? '';

  // The clip is the picture as the screen shows it, 4:3 at its size in
  // device pixels: the canvas's drawing buffer may be a whole multiple of
  // the frame, of another shape, which the browser shrinks to the box
  // (frame_presenter.js). Copied at each refresh of the screen while recording.
  function clipSource() {
    const box = canvas.getBoundingClientRect();
    const clip = document.createElement('canvas');
    clip.width = Math.max(2, Math.round(box.width * devicePixelRatio));
    clip.height = Math.max(2, Math.round(box.height * devicePixelRatio));
    const context = clip.getContext('2d', { alpha: false });
    let copying = true;
    const copy = () => {
      if (!copying) return;
      context.drawImage(canvas, 0, 0, clip.width, clip.height);
      requestAnimationFrame(copy);
    };
    copy();
    return { stream: clip.captureStream(), stop: () => { copying = false; } };
  }

  function startRecording() {
    const type = clipType();
    const source = clipSource();
    const media = new MediaRecorder(source.stream, type ? { mimeType: type } : {});
    recorder = { media, chunks: [], effect: status.effect, type, source };
    const clip = recorder;
    media.ondataavailable = (event) => { if (event.data.size > 0) clip.chunks.push(event.data); };
    media.onstop = () => {
      const type = clip.media.mimeType || clip.type;
      const extension = type.startsWith('video/mp4') ? 'mp4' : 'webm';
      download(new Blob(clip.chunks, { type }), `${clip.effect}.${extension}`);
    };
    media.start();
    button('record').textContent = 'Stop';
    button('record').classList.add('on');
  }

  function stopRecording() {
    if (!recorder) return;
    recorder.media.stop();
    recorder.source.stop();
    recorder = null;
    button('record').textContent = 'Record';
    button('record').classList.remove('on');
  }

  // --- Copy link and Embed -------------------------------------------------------------
  function addressOf(effect, extra = '') {
    return `${location.origin}${location.pathname}?effect=${encodeURIComponent(effect)}${extra}`;
  }

  // To the clipboard where the page may write it; shown in the bar either
  // way, selected whole when clicked (the keys stay the effect's until then).
  async function offer(line, what) {
    show(line);
    try {
      await navigator.clipboard.writeText(line);
      text.title = `${what} copied`;
    } catch {
      text.title = `${what}: click, then copy it from here`;
    }
  }
  text.addEventListener('focus', () => text.select());

  const copyLink = () => offer(addressOf(status.effect), 'Link');
  const embed = () => offer(
    `<iframe src="${addressOf(status.effect, '&amp;embed=1')}" width="640" height="480" ` +
    `title="mode13: ${status.effect}" style="border: 0" allowfullscreen></iframe>`, 'Embed code');

  // --- Pause, Step and slow motion -------------------------------------------------------
  function setPaused(paused) {
    module._mode13_set_paused(paused ? 1 : 0);
    status.clock.paused = paused;
    button('pause').textContent = paused ? 'Play' : 'Pause';
    button('pause').classList.toggle('on', paused);
  }

  function step() {
    module._mode13_step();
    setPaused(true);
  }

  function nextSpeed() {
    const slowdown = SLOWDOWNS[(SLOWDOWNS.indexOf(status.clock.slowdown) + 1) % SLOWDOWNS.length];
    module._mode13_set_slowdown(slowdown);
    status.clock.slowdown = slowdown;
    button('speed').textContent = SPEED_LABELS[slowdown];
  }

  // --- What page.js calls ------------------------------------------------------------------
  function attach(parts) {
    ({ module, status, canvas } = parts);
    status.clock = { paused: false, slowdown: 1 };
    const actions = {
      'save-picture': savePicture,
      record: () => (recorder ? stopRecording() : startRecording()),
      'copy-link': copyLink,
      embed,
      pause: () => setPaused(!status.clock.paused),
      step,
      speed: nextSpeed,
    };
    for (const [name, action] of Object.entries(actions)) {
      button(name).addEventListener('click', (event) => {
        // Keys stay the effect's: no button keeps the focus.
        event.currentTarget.blur();
        if (name === 'save-picture' ? frameOnScreen() : live()) action();
      });
    }
    update();
  }

  // The page's state changed: the buttons that fit it show.
  function update() {
    if (!status) return;
    bar.hidden = !frameOnScreen();
    for (const name of ['record', 'copy-link', 'embed', 'pause', 'step', 'speed'])
      button(name).hidden = !live();
    if (!live()) {
      stopRecording();
      show('');
    }
    if (live() && status.runs !== run) {
      // A new run starts with its clock running (at the slowdown chosen).
      run = status.runs;
      setPaused(false);
      show('');
    }
  }

  // The program must run on to see what the page queued for it (a picture
  // waiting to replace it ends it through its own normal end).
  function play() {
    if (live() && status.clock.paused) setPaused(false);
  }

  return { attach, update, play };
})();
