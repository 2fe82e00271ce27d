// The game's page with all ten balls rolling for as long as it runs: a
// measuring harness, not part of the game, evaluated before the page's own
// scripts (Page.addScriptToEvaluateOnNewDocument), on the benchmark's build
// of the page (its dulmar.js has the calls of bench/web/page_hooks.cpp; the
// shipped one has not). Twice a second it double-clicks the table, and the
// shot that the page then asks of the rules sets every ball rolling instead
// (dm_keep_rolling: each where it stands with its speed, a pocketed or
// slowed one from a restart place). Only that input is the harness's: the
// page advances, plans and draws the game on its own path, as a player's
// shots have it do. The harness's own time is measured and shown apart.
//
// It sets window.benchFirstFrame (ms from navigation start to the first
// frame with the rack drawn), window.benchReady (to the page's own first
// frame: the game answers input), window.benchRolling (when the balls were
// set rolling), window.benchTicks (ticks of each ball) and
// window.benchHarnessMs (the time spent in the harness itself).
(() => {
  "use strict";
  // Contacts raise the damping, and a run then ends within a second: a
  // kick every half second keeps every ball rolling.
  const KICK_MS = 500;
  let module = null;
  // Read through the page's own state read, which brings its game up to
  // the moment shown.
  Object.defineProperty(window, "benchTicks", {
    get: () => {
      if (window.dulmar && window.dulmar.state) window.dulmar.state();
      return Array.from({ length: 10 }, (_, i) => (module ? module._dm_ticks_seen(i + 1) : 0));
    },
  });
  window.benchHarnessMs = 0;

  // The page's shot: the rules' own advance to its moment (due ticks
  // first, as every input), then the kick in place of the shot.
  function hook(m) {
    module = m;
    const advance = m._dm_advance;
    // The session shoots on a run's second press.
    m._dm_press = (now, number) => {
      if (number % 2 !== 0) return 0;
      advance(now);
      const t0 = performance.now();
      m._dm_keep_rolling();
      if (window.benchRolling === undefined) window.benchRolling = performance.now();
      window.benchHarnessMs += performance.now() - t0;
      return 1;
    };
  }

  // A double-click on the table, as the page reads one: two presses, the
  // second numbered 2 by the browser. The page's handling of it is the
  // page's own time, not the harness's.
  function doubleClick() {
    const canvas = document.querySelector("[data-name=PicBk] canvas");
    const r = canvas.getBoundingClientRect();
    for (const detail of [1, 2]) {
      const init = { bubbles: true, cancelable: true, button: 0, detail, clientX: r.left + 10, clientY: r.top + 10 };
      canvas.dispatchEvent(new MouseEvent("mousedown", init));
      canvas.dispatchEvent(new MouseEvent("mouseup", init));
    }
  }

  // dulmar.js assigns its factory to the global DulmarModule: caught there
  // (behind any other harness's catch of it, see trace_web.py), so that
  // the page's module comes out already hooked.
  const prior = Object.getOwnPropertyDescriptor(window, "DulmarModule");
  let factory;
  Object.defineProperty(window, "DulmarModule", {
    configurable: true,
    enumerable: true,
    get() { return prior && prior.get ? prior.get() : factory; },
    set(make) {
      // The factory gives the module itself when it compiles at once (as
      // the page's does), else a promise of it.
      const hooked = (...args) => {
        const made = make(...args);
        if (made.ready) hook(made);
        else made.then(hook);
        return made;
      };
      if (prior && prior.set) prior.set(hooked);
      else factory = hooked;
    },
  });

  // The first frame with the rack drawn: the page's picture of the table as
  // the game starts, painted (its element timing), or the page's own first
  // frame, whichever comes first. The page's own is timed by its promise,
  // caught the moment the page publishes its hooks, not by a later poll.
  const firstFrame = (t) => {
    if (t > 0 && !(window.benchFirstFrame <= t)) window.benchFirstFrame = t;
  };
  if (PerformanceObserver.supportedEntryTypes.includes("element")) {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (e.identifier === "rack") firstFrame(e.renderTime || e.loadTime);
    }).observe({ type: "element", buffered: true });
  }
  let value;
  Object.defineProperty(window, "dulmar", {
    configurable: true,
    enumerable: true,
    get() { return value; },
    set(v) {
      value = v;
      if (v && v.ready) {
        v.ready.then(() => {
          window.benchReady = performance.now();
          firstFrame(window.benchReady);
          doubleClick();
          setInterval(doubleClick, KICK_MS);
        });
      }
    },
  });
})();
