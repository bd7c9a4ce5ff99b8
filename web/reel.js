// ?reel=1[&seconds=N][&effect=NAME]: the effects one after another, over
// and over, as the desktop's mode13 shows them with no effect named. Each
// runs on its built-in picture for N seconds (20 unless given; a
// two-phase effect's second phase starts halfway), timed inside
// mode13.wasm by the same schedule as the desktop's; a key or a tap that
// ends an effect sooner moves the reel on, the break key (or a failure)
// ends it. The order is the page's list of effects (programs.js).
'use strict';

window.mode13Reel = (() => {
  const DEFAULT_SECONDS = 20;
  const MAX_SECONDS = 86400;

  // The reel the address asks for: null for none, {problem} for a bad
  // one, else {seconds, first, after(effect)}.
  function fromAddress(search, effects) {
    const params = new URLSearchParams(search);
    if (params.get('reel') !== '1') return null;
    const names = effects.map((e) => e.name);
    let seconds = DEFAULT_SECONDS;
    if (params.has('seconds')) {
      const text = params.get('seconds');
      seconds = /^\d+$/.test(text) ? Number(text) : NaN;
      if (!(seconds >= 1 && seconds <= MAX_SECONDS)) {
        return { problem: `seconds must be a whole number of seconds from 1 to ${MAX_SECONDS}, not '${text}'.` };
      }
    }
    const named = params.get('effect');
    const first = named && names.includes(named) ? named : names[0];
    return {
      seconds,
      first,
      after: (effect) => names[(names.indexOf(effect) + 1) % names.length],
    };
  }

  return { fromAddress };
})();
