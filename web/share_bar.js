// The bar's buttons for sharing and studying the effect on screen: Save
// picture (a 4:3 PNG of the frame on screen), Record (a 4:3 clip of the
// effect, recorder.js), Share (the last of them, where the system's share
// sheet takes files), Copy link (?effect=NAME), Embed (an <iframe> of ?embed=1), and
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

  // --- Share ----------------------------------------------------------------------------
  // Where the browser can hand files to the system's share sheet, the last
  // picture or clip made is offered there too (it is downloaded either way).
  let shared = null;  // the File the Share button offers
  function canShareFiles() {
    try {
      const probe = new File([new Uint8Array(1)], 'probe.png', { type: 'image/png' });
      return typeof navigator.share === 'function' && navigator.canShare?.({ files: [probe] }) === true;
    } catch {
      return false;
    }
  }
  function offerToShare(blob, name) {
    if (!canShareFiles()) return;
    const file = new File([blob], name, { type: blob.type });
    if (!navigator.canShare({ files: [file] })) return;
    shared = file;
    button('share-file').hidden = false;
    button('share-file').title = `Share ${name} through the system's share sheet`;
  }
  async function shareFile() {
    if (!shared) return;
    try {
      await navigator.share({ files: [shared], title: shared.name });
    } catch {
      // Closed without sharing, or refused: the file is downloaded anyway.
    }
  }

  // --- Save picture -----------------------------------------------------------------
  // The frame on screen through the scaler, width x height RGBA bytes, or null.
  function scaledFrame(width, height) {
    const address = module._mode13_picture(width, height);
    if (!address) return null;
    return module.HEAPU8.subarray(address, address + width * height * 4);
  }

  async function savePicture() {
    const effect = status.effect;
    const bytes = scaledFrame(PICTURE_WIDTH, PICTURE_HEIGHT);
    if (!bytes) return;
    const image = new ImageData(new Uint8ClampedArray(bytes), PICTURE_WIDTH, PICTURE_HEIGHT);
    const picture = document.createElement('canvas');
    picture.width = PICTURE_WIDTH;
    picture.height = PICTURE_HEIGHT;
    picture.getContext('2d').putImageData(image, 0, 0);
    const blob = await new Promise((done) => picture.toBlob(done, 'image/png'));
    if (!blob) return;
    download(blob, `${effect}.png`);
    offerToShare(blob, `${effect}.png`);
  }

  // --- Record -------------------------------------------------------------------------
  // The clip is recorder.js's: the effect alone through the scaler, fed
  // once a refresh (the page's showFrame counts a refresh in status.stats).
  function startRecording() {
    const clip = window.mode13Recorder.start(scaledFrame);
    recorder = { clip, effect: status.effect };
    button('record').textContent = 'Stop';
    button('record').classList.add('on');
  }

  function stopRecording() {
    if (!recorder) return;
    const { clip, effect } = recorder;
    recorder = null;
    button('record').textContent = 'Record';
    button('record').classList.remove('on');
    clip.stop().then(({ blob, extension }) => {
      download(blob, `${effect}.${extension}`);
      offerToShare(blob, `${effect}.${extension}`);
    });
  }

  // Each refresh the program shows reaches the clip being recorded.
  function followRefreshes() {
    const showFrame = module.page?.showFrame;
    if (typeof showFrame !== 'function') return;
    module.page.showFrame = function (...args) {
      const before = status.stats.presents;
      const result = showFrame.apply(this, args);
      if (recorder && status.stats.presents !== before) recorder.clip.refreshed();
      return result;
    };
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
    // A held clock lets the screen sleep; a running one keeps it awake.
    window.mode13WakeLock?.keepAwake(live() && !paused);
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
    ({ module, status } = parts);
    followRefreshes();
    status.clock = { paused: false, slowdown: 1 };
    const actions = {
      'save-picture': savePicture,
      'share-file': shareFile,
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
        if (['save-picture', 'share-file'].includes(name) ? frameOnScreen() : live()) action();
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
