// The page around the effects: the picker, the keys, taps, opened and
// dropped pictures, full screen, the embedded mode (?effect=NAME&embed=1),
// the reel (?reel=1, reel.js), the screen kept awake while an effect runs
// (wake_lock.js), and the deterministic mode (index.html?effect=NAME&frames=N[&keys=N:NAME,...])
// that tests read frame N from. The programs themselves run in mode13.wasm;
// the bar's sharing and clock buttons are share_bar.js's.
'use strict';

(() => {
  // What each effect is, and which keys do what in it (as in the window):
  // programs.js, which the build makes from the programs' recipes.
  const PROGRAMS = typeof MODE13_PROGRAMS === 'undefined' ? [] : MODE13_PROGRAMS;
  const programNamed = (name) => PROGRAMS.find((p) => p.name === name);
  // Each effect's looping preview for its card (previews.js, which the build
  // makes from capture's frames; none when it had no native build).
  const PREVIEWS = typeof MODE13_PREVIEWS === 'undefined' ? {} : MODE13_PREVIEWS;
  const COMMON_KEYS = 'A tap is Esc. Ctrl-C is the break key. Alt+Enter: full screen.';
  // A tap is held at least this long, so that a program watching the
  // keyboard port (ripples, wobbler1) sees the press before the release.
  const TAP_HOLD_MS = 100;
  // Presents kept for the frame rate.
  const KEPT_PRESENT_TIMES = 600;

  const $ = (id) => document.getElementById(id);
  const stage = $('stage');
  // The frames onto the canvas, scaled by the browser (frame_presenter.js),
  // which may put a fresh canvas in the place of #screen.
  const presenter = window.mode13Presenter.create($('screen'));
  const canvas = presenter.canvas;
  const picker = $('picker');
  const message = $('message');
  const help = $('help');
  const pictureEffect = $('picture-effect');
  const fileInput = $('file');
  const pictureStatus = $('picture-status');

  // What tests and the curious can read: window.mode13.
  const status = {
    state: 'loading',       // loading, picker, running, recording, done, failed
    effects: PROGRAMS.map(({ name, input }) => ({ name, input })),  // in the table's order
    effect: null,           // the effect running or last run
    exitCode: null,
    output: '',             // the last run's lines (usage, failure), or the page's own
    firstFrameAt: null,     // performance.now() of the first frame shown
    drawing: presenter.kind,  // what scales the frames: 'webgl' or '2d'
    canvasPixels: () => presenter.pixels(),  // the drawing buffer, RGBA rows from the top
    stats: { presents: 0, changed: 0, times: [] },
    videoMode: null,        // the running program's video mode (0x13 graphics, 3 text)
    frame: null,            // deterministic mode: {number, vram, dac}
    runs: 0,
    converting: null,       // the name of the photo the worker is converting
    progress: null,         // deterministic mode: {done, total, fps, secondsLeft} once shown
    reel: null,             // the reel playing: {seconds}
  };
  window.mode13 = status;

  let module = null;
  let running = false;
  let pending = null;       // {effect, bytes}: a picture ready while an effect ran, run once it has ended
  const queue = [];         // input for the program, taken by mode13.wasm
  const held = new Set();   // codes of keys down, released should the page lose focus
  let swallowEnterUp = false;
  // ?embed=1: the effect alone, started again when it ends (no bar shows while loading).
  const embedded = new URLSearchParams(location.search).get('embed') === '1';
  document.body.classList.toggle('embed', embedded);
  let onProgress = null;    // the running recording's progress line
  const shareBar = window.mode13ShareBar;
  let reel = null;          // ?reel=1: {seconds, first, after(effect)}, while it plays

  // The screen stays awake while an effect runs and its clock is not held.
  function keepAwake() {
    window.mode13WakeLock?.keepAwake(status.state === 'running' && !status.clock?.paused);
  }

  // --- What mode13.wasm calls ----------------------------------------------------
  const page = {
    showFrame(vram, dac, changed, counted) {
      presenter.show(vram, dac);
      if (!counted) return;  // the frame on screen drawn again
      const now = performance.now();
      if (status.firstFrameAt === null) status.firstFrameAt = now;
      const stats = status.stats;
      stats.presents++;
      if (changed) stats.changed++;
      stats.times.push(now);
      if (stats.times.length > KEPT_PRESENT_TIMES) stats.times.shift();
    },
    nextInput: () => queue.shift(),
    videoModeChanged(mode) {
      status.videoMode = mode;
    },
    recordingProgress: (done) => onProgress?.(done),
  };

  // --- The canvas: the stage's 4:3 box, by its size in device pixels ----------------
  function fitCanvas(width, height, ratio) {
    // A drawing buffer of a new size is cleared: the frame on screen again,
    // since a paused effect or a recorded frame draws no other.
    if (width > 0 && height > 0 && presenter.place(width, height, ratio)) module?._mode13_redraw();
  }
  new ResizeObserver((entries) => {
    for (const entry of entries) {
      const box = entry.devicePixelContentBoxSize?.[0];
      const { width, height } = entry.contentRect;
      if (box && width > 0) fitCanvas(box.inlineSize, box.blockSize, box.inlineSize / width);
      else fitCanvas(Math.round(width * devicePixelRatio), Math.round(height * devicePixelRatio),
                     devicePixelRatio);
    }
  }).observe(stage);

  // The help line's whole text is its tooltip too, whoever sets it.
  new MutationObserver(() => { help.title = help.textContent; })
    .observe(help, { childList: true, characterData: true, subtree: true });

  // --- Messages ------------------------------------------------------------------------
  function say(text) {
    message.textContent = text;
  }
  function fail(text) {
    document.body.classList.remove('embed');  // what is wrong shows
    status.state = 'failed';
    status.output = text;
    $('loading').hidden = true;
    picker.hidden = false;
    say(text);
  }
  // The program's lines as it wrote them, and its exit code when not 0,
  // but for a failure line's 1, which the line already explains.
  function report(effect, code, output) {
    const lines = output.trimEnd().split('\n').filter((l) => l !== '');
    let text = lines.map((l) => `${effect}: ${l}`).join('\n');
    const explained = code === 1 && lines.length > 0;
    if (code !== 0 && !explained) text += `${text ? '\n' : ''}${effect} ended with exit code ${code}.`;
    return text;
  }

  // --- Running an effect ------------------------------------------------------------
  function showPicker() {
    running = false;
    status.state = 'picker';
    picker.hidden = false;
    help.textContent = 'Pick an effect.';
    queue.length = 0;
    shareBar?.update();
    keepAwake();
  }

  async function run(effect, picture = '') {
    const timed = reel !== null && picture === '';
    status.reel = timed ? { seconds: reel.seconds } : null;
    running = true;
    status.state = 'running';
    status.effect = effect;
    status.exitCode = null;
    status.output = '';
    status.stats = { presents: 0, changed: 0, times: [] };
    status.runs++;
    picker.hidden = true;
    // Keys are the program's now: none may act on a button of the picker.
    document.activeElement?.blur?.();
    say('');
    if (status.converting === null) showConverting('');
    // On a touch screen the tap comes first (a phone's bar shows the start
    // of the line), and the keys it has no keyboard for are left out.
    const keys = programNamed(effect)?.keys ?? '';
    const title = timed ? `${effect} (the reel, ${reel.seconds} s each)` : effect;
    help.textContent = matchMedia('(pointer: coarse)').matches
      ? `${title}: A tap is Esc. ${keys}` : `${title}: ${keys} ${COMMON_KEYS}`;
    pictureEffectFollows(effect);
    shareBar?.update();
    keepAwake();
    let code, output;
    try {
      code = timed
        ? await module.ccall('mode13_run_reel', 'number', ['string', 'number'],
                             [effect, reel.seconds], { async: true })
        : await module.ccall('mode13_run', 'number', ['string', 'string'],
                             [effect, picture], { async: true });
      output = module.UTF8ToString(module._mode13_output());
    } catch (error) {
      code = 1;
      output = `The effect stopped: ${error}`;
    }
    status.exitCode = code;
    status.output = output;
    // The reel goes on where the effect's time or its own keys ended it;
    // the break key, a failure or a picture waiting to run end the reel.
    if (timed && !pending && module._mode13_may_go_on()) {
      run(reel.after(effect));
      return;
    }
    reel = null;
    status.reel = null;
    // Embedded, an effect that ran starts again; one that could not start says why.
    if (embedded && !pending && status.stats.presents > 0) {
      run(effect, picture);
      return;
    }
    showPicker();
    say(report(effect, code, output));
    if (embedded) document.body.classList.remove('embed');  // what is wrong shows
    if (pending) {
      const next = pending;
      pending = null;
      runPicture(next);
    }
  }

  // --- The deterministic mode -------------------------------------------------------
  async function record(effect, frames, keys) {
    status.state = 'recording';
    status.effect = effect;
    help.textContent = `${effect}: recording ${frames} frames on virtual time…`;
    // Past a second, the bar says how far it is and how long the rest takes.
    const started = performance.now();
    onProgress = (done) => {
      const seconds = (performance.now() - started) / 1000;
      if (seconds <= 1 || done < 1) return;
      const fps = done / seconds;
      const secondsLeft = Math.ceil((frames - done) / fps);
      status.progress = { done, total: frames, fps, secondsLeft };
      help.textContent = `${effect}: ${done} of ${frames} frames, ${Math.round(fps)} frames/s, ` +
                         `${secondsLeft} s left`;
    };
    let code;
    try {
      code = await module.ccall('mode13_record', 'number',
                                ['string', 'string', 'number', 'string'],
                                [effect, '', frames, keys], { async: true });
    } catch (error) {
      fail(`The recording stopped: ${error}`);
      return;
    } finally {
      onProgress = null;
    }
    const output = module.UTF8ToString(module._mode13_output());
    const number = module._mode13_frame_number();
    const vram = module._mode13_frame_vram();
    const dac = module._mode13_frame_dac();
    status.frame = {
      number,
      vram: module.HEAPU8.slice(vram, vram + 64000),
      dac: module.HEAPU8.slice(dac, dac + 768),
    };
    status.exitCode = code;
    status.output = output;
    if (number > 0) module._mode13_show_frame();
    help.textContent = number > 0
      ? `${effect}: frame ${number} of ${frames}, recorded on virtual time (exit code ${code}).`
      : `${effect}: no frame recorded.`;
    picker.hidden = number > 0;
    say(report(effect, code, output));
    status.state = 'done';
    shareBar?.update();
  }

  // --- Opened and dropped pictures --------------------------------------------------
  const inputOf = (effect) => status.effects.find((e) => e.name === effect)?.input;

  function pictureEffectFollows(effect) {
    if ([...pictureEffect.options].some((o) => o.value === effect)) pictureEffect.value = effect;
  }

  // The effect a file goes to: the chosen one, unless the file's name says
  // it is the other kind of picture, which only other effects read.
  function effectFor(file) {
    const chosen = pictureEffect.value;
    const kind = (file.name.match(/\.(pcx|tga)$/i) || [])[1]?.toLowerCase();
    if (!kind || inputOf(chosen) === kind) return chosen;
    return status.effects.find((e) => e.input === kind)?.name ?? chosen;
  }

  // The photo converter: a worker of its own (picture_worker.js), so that a
  // photo that takes seconds to decode never holds up the page. Made on
  // first use; a later file replaces the one being converted.
  let converter = null;
  let conversion = null;  // {id, done}: the request the worker is on
  let conversions = 0;

  function stopConverter() {
    converter?.terminate();
    converter = null;
  }

  // Resolves to {bytes} (what the effect reads) or {problem}, or to
  // {replaced: true} when another file took its place.
  function convert(file, input) {
    if (conversion) {
      // A conversion cannot be interrupted, only its worker ended.
      conversion.done({ replaced: true });
      stopConverter();
    }
    converter ??= new Worker('picture_worker.js');
    const worker = converter;
    const id = ++conversions;
    return new Promise((resolve) => {
      const done = (answer) => {
        if (conversion?.id === id) conversion = null;
        if (answer.broken && converter === worker) stopConverter();
        resolve(answer);
      };
      conversion = { id, done };
      worker.onmessage = ({ data }) => { if (data.id === id) done(data); };
      worker.onerror = (event) => {
        event.preventDefault();
        done({ problem: `The photo converter stopped: ${event.message || 'it could not start'}.`,
               broken: true });
      };
      worker.onmessageerror = () => done({ problem: 'The photo converter answered nothing.',
                                           broken: true });
      worker.postMessage({ id, file, input });
    });
  }

  function showConverting(text) {
    pictureStatus.textContent = text;
    document.body.classList.toggle('converting', status.converting !== null);
  }

  // The file becomes what the chosen effect reads, in the worker; the
  // effect or the picker stays live meanwhile. A picture ready while an
  // effect runs waits for that effect's normal end.
  async function openPicture(file) {
    if (!module) return;
    const effect = effectFor(file);
    status.converting = file.name;
    showConverting(`Converting ${file.name}…`);
    if (!running) say(`Converting ${file.name}…`);
    const answer = await convert(file, inputOf(effect));
    if (answer.replaced) return;
    status.converting = null;
    if (answer.problem) {
      const text = `${file.name}: ${answer.problem}`;
      showConverting(running ? text : '');
      say(text);
      return;
    }
    showConverting('');
    const next = { effect, bytes: answer.bytes };
    if (running) {
      // The effect ends through its own normal end, then this one runs.
      pending = next;
      queue.push({ stop: true });
      shareBar?.play();
      return;
    }
    say('');
    runPicture(next);
  }

  async function runPicture({ effect, bytes }) {
    try {
      const folder = '/opened';
      if (!module.FS.analyzePath(folder).exists) module.FS.mkdir(folder);
      // Fixed names: the file's own name never becomes a path.
      const picture = `${folder}/picture.${inputOf(effect)}`;
      module.FS.writeFile(picture, bytes);
      await run(effect, picture);
    } catch (error) {
      say(`The picture could not be stored in the page: ${error?.message ?? error}`);
    }
  }

  $('open').addEventListener('click', () => fileInput.click());
  fileInput.addEventListener('change', () => {
    const file = fileInput.files[0];
    fileInput.value = '';
    if (file) openPicture(file);
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', (event) => {
    if (!event.relatedTarget) document.body.classList.remove('dropping');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    const file = event.dataTransfer.files[0];
    if (file) openPicture(file);
  });

  // --- Keys and taps ------------------------------------------------------------------
  function key(event, pressed) {
    return { code: event.code, pressed, shift: event.shiftKey, ctrl: event.ctrlKey,
             alt: event.altKey, capsLock: event.getModifierState('CapsLock') };
  }
  const isEnter = (code) => code === 'Enter' || code === 'NumpadEnter';

  document.addEventListener('keydown', (event) => {
    if (event.altKey && isEnter(event.code)) {
      // Alt+Enter is the page's, as in the window: the program never sees the Enter.
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
      swallowEnterUp = true;
      return;
    }
    if (!running || event.metaKey || event.target.closest?.('#share')) return;
    queue.push(key(event, true));
    held.add(event.code);
    // The browser's own keys for full screen and its tools still work.
    if (event.code !== 'F11' && event.code !== 'F12') event.preventDefault();
  });
  document.addEventListener('keyup', (event) => {
    if (swallowEnterUp && isEnter(event.code)) {
      swallowEnterUp = false;
      return;
    }
    // The release of a key the program had, even once it has ended (a
    // released Space must not press a button of the picker).
    if (!held.has(event.code)) return;
    held.delete(event.code);
    event.preventDefault();
    if (running) queue.push(key(event, false));
  });
  // Keys held while the page loses focus would never come up.
  window.addEventListener('blur', () => {
    if (running) for (const code of held) queue.push({ code, pressed: false });
    held.clear();
  });

  // A tap (or a click) on the screen (the picture or its bars) is Esc, the key every effect ends or
  // changes phase on. Its release waits until the program has taken the
  // press and drawn two frames since, and TAP_HOLD_MS has passed, so that a
  // program watching the keyboard port (ripples, wobbler1) sees the press
  // however slowly the frames come.
  stage.addEventListener('pointerdown', (event) => {
    if (!running) return;
    event.preventDefault();
    const down = performance.now();
    const run = status.runs;
    const press = { code: 'Escape', pressed: true };
    queue.push(press);
    let framesWhenTaken = null;
    const releaseOnceSeen = () => {
      if (!running || status.runs !== run) return;  // the effect has ended
      if (framesWhenTaken === null && !queue.includes(press)) framesWhenTaken = status.stats.presents;
      const seen = framesWhenTaken !== null && status.stats.presents >= framesWhenTaken + 2;
      if (seen && performance.now() >= down + TAP_HOLD_MS) {
        queue.push({ code: 'Escape', pressed: false });
      } else {
        setTimeout(releaseOnceSeen, 10);
      }
    };
    // This press's release, once: on the pointer's up or its cancel.
    const listening = new AbortController();
    const release = () => {
      listening.abort();
      releaseOnceSeen();
    };
    stage.addEventListener('pointerup', release, { signal: listening.signal });
    stage.addEventListener('pointercancel', release, { signal: listening.signal });
    // The tap's click comes after it, when the effect may have ended and a
    // card of the picker be under the finger: it must press nothing. It is
    // swallowed until the next click or the next touch, whichever is first.
    const clicks = new AbortController();
    const swallow = (click) => {
      click.preventDefault();
      click.stopPropagation();
      clicks.abort();
    };
    document.addEventListener('click', swallow, { capture: true, signal: clicks.signal });
    document.addEventListener('pointerdown', () => clicks.abort(),
                              { capture: true, signal: clicks.signal });
  });

  // --- Full screen ----------------------------------------------------------------------
  // On a touch screen, full screen turns the effect on its side where the
  // browser lets a page do that, so that 4:3 fills the screen.
  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    $('stage').requestFullscreen?.()
      .then(() => {
        if (matchMedia('(pointer: coarse)').matches) screen.orientation?.lock?.('landscape').catch(() => {});
      })
      .catch((error) => say(`No full screen: ${error.message}`));
  }
  document.addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement) return;
    try {
      screen.orientation?.unlock?.();
    } catch {
      // Never locked: nothing to undo.
    }
  });
  $('fullscreen').addEventListener('click', toggleFullScreen);

  // --- Start-up -----------------------------------------------------------------------
  let chosenWhileLoading = null;  // the card picked before the module arrived
  // A card's preview is fetched as the card comes into view (or near it),
  // not with the page: a phone shows two or three cards.
  const previewWhenSeen = new IntersectionObserver((entries) => {
    for (const { target, isIntersecting } of entries) {
      if (!isIntersecting) continue;
      target.style.setProperty('--preview', `url("${target.dataset.preview}")`);
      previewWhenSeen.unobserve(target);
    }
  }, { rootMargin: '50px' });

  function buildPicker() {
    const effects = $('effects');
    for (const { name, input, what, keys } of PROGRAMS) {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.effect = name;
      if (PREVIEWS[name]) {
        // Drawn by the card's style (its ::before), before the words; loaded
        // once the card comes into view.
        button.classList.add('previewed');
        button.dataset.preview = PREVIEWS[name];
        previewWhenSeen.observe(button);
      }
      const title = document.createElement('b');
      title.textContent = name;
      const shows = document.createElement('span');
      shows.textContent = what;
      const ends = document.createElement('span');
      ends.textContent = keys;
      button.append(title, shows, ends);
      button.addEventListener('click', () => {
        if (running) return;
        if (module) run(name);
        else chosenWhileLoading = name;
      });
      effects.append(button);
      if (input !== 'plasma.dat') {
        const option = document.createElement('option');
        option.value = name;
        option.textContent = `${name} (${input.toUpperCase()})`;
        pictureEffect.append(option);
      }
    }
  }

  async function start() {
    if (PROGRAMS.length === 0) {
      fail('The list of effects (programs.js) could not be loaded.');
      return;
    }
    if (typeof WebAssembly !== 'object' || typeof createMode13 !== 'function') {
      fail('This browser cannot run the effects (they need WebAssembly).');
      return;
    }
    const params = new URLSearchParams(location.search);
    const effect = params.get('effect');
    // The picker is there to read while the effects' module arrives (a phone
    // on a slow network waits seconds for it); a card picked meanwhile runs
    // once it has.
    buildPicker();
    if (!effect) {
      $('loading').hidden = true;
      picker.hidden = false;
      help.textContent = 'Loading the effects…';
    }
    try {
      module = await createMode13({ page });
    } catch (error) {
      fail(`The effects could not be loaded: ${error}`);
      return;
    }
    $('loading').hidden = true;
    shareBar?.attach({ module, status, canvas });

    const asked = window.mode13Reel?.fromAddress(location.search, PROGRAMS) ?? null;
    if (asked?.problem) {
      fail(asked.problem);
      return;
    }
    if (embedded && !effect && !asked) {
      fail('An embedded page shows one effect: add effect=NAME to its address.');
      return;
    }
    if (effect && !inputOf(effect)) {
      fail(`There is no effect called '${effect}' (the effects are ` +
           `${status.effects.map((e) => e.name).join(', ')}).`);
      return;
    }
    if (effect && params.has('frames')) {
      const frames = Number(params.get('frames'));
      if (!Number.isInteger(frames) || frames < 1 || frames > 2 ** 31 - 1) {
        fail(`frames must be a whole number from 1 to ${2 ** 31 - 1}, ` +
             `not '${params.get('frames')}'.`);
        return;
      }
      const keys = params.getAll('keys').join(',');
      const badKeys = params.has('keys') && module.ccall('mode13_keys_problem', 'string', ['string'], [keys]);
      if (badKeys) {
        fail(badKeys);
        return;
      }
      await record(effect, frames, keys);
      return;
    }
    showPicker();
    if (asked) {
      reel = asked;
      run(reel.first);
    } else if (effect ?? chosenWhileLoading) {
      run(effect ?? chosenWhileLoading);
    }
  }

  start();
})();
