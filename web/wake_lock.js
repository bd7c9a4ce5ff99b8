// The screen kept awake while an effect runs, through the Screen Wake Lock
// API where the browser has it (elsewhere the screen sleeps as it would).
// page.js and the bar's Pause say when it is wanted; the browser drops the
// lock when the page is hidden, so it is asked for again once the page is
// visible and still wants it.
'use strict';

window.mode13WakeLock = (() => {
  let wanted = false;
  let lock = null;      // the WakeLockSentinel held
  let asking = false;   // a request on its way

  async function acquire() {
    if (!navigator.wakeLock || lock || asking || document.visibilityState !== 'visible') return;
    asking = true;
    try {
      const sentinel = await navigator.wakeLock.request('screen');
      sentinel.addEventListener('release', () => { if (lock === sentinel) lock = null; });
      lock = sentinel;
      if (!wanted) release();  // no longer wanted while it was asked for
    } catch {
      // Refused (a battery saver, a policy): the screen sleeps as it would.
    } finally {
      asking = false;
    }
  }

  function release() {
    const held = lock;
    lock = null;
    held?.release().catch(() => {});
  }

  function keepAwake(on) {
    wanted = on;
    if (on) acquire();
    else release();
  }

  document.addEventListener('visibilitychange', () => {
    if (wanted && document.visibilityState === 'visible') acquire();
  });

  return { keepAwake, held: () => lock !== null };
})();
