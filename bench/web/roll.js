// The game's page with all ten balls rolling for as long as it runs: a
// measuring harness, not part of the game, evaluated before the page's own
// scripts (Page.addScriptToEvaluateOnNewDocument), on the benchmark's build
// of the page (its dulmar.js has the calls of bench/web/page_hooks.cpp; the
// shipped one has not). As bench/dulmar_roll.cpp does in the window
// program, after the ticks of every moment it keeps each ball rolling (a
// fresh motion time and damping 1, where it stands, with its speed) and
// puts a pocketed or slowed ball back on the cloth with a fresh speed; it
// counts each ball's ticks. That work is in the module, timed, so that the
// measuring script can tell it apart. It reaches
// the module by wrapping the module factory as dulmar.js defines it, before
// the page calls it.
//
// It sets window.benchFirstFrame (ms from navigation start to the first
// frame with the rack drawn), window.benchReady (to the page's own first
// frame: the game answers input), window.benchRolling (when the balls were set rolling),
// window.benchTicks (ticks of each ball) and window.benchHarnessMs (the
// time spent in the harness itself).
(() => {
  "use strict";
  let module = null;
  // The page brings its game up to now when its state is read; between
  // reads it runs the game only where the balls' plan ends.
  Object.defineProperty(window, "benchTicks", {
    get: () => {
      if (window.dulmar && window.dulmar.state) window.dulmar.state();
      return Array.from({ length: 10 }, (_, i) => (module ? module._dm_ticks_seen(i + 1) : 0));
    },
  });
  window.benchHarnessMs = 0;

  // The page's advances of its clock. The first starts the balls; each
  // later one runs the ticks one moment at a time, each followed by the
  // module's keeping rolling (bench/web/page_hooks.cpp), as the native
  // harness does after every wake-up of the window's ball clock. The same
  // keeping rolling runs in each plan of the page's, so the balls go where
  // the page showed them going. Timed whole: the game's own advance is in
  // the harness's figure.
  function hook(m) {
    module = m;
    const advance = m._dm_advance;
    let rolling = false;
    m._dm_advance = (now) => {
      if (!rolling) {
        advance(now);
        m._dm_start_rolling();
        rolling = true;
        window.benchRolling = performance.now();
        return 1;
      }
      const t0 = performance.now();
      m._dm_advance_rolling(now);
      window.benchHarnessMs += performance.now() - t0;
      return 1;
    };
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
        });
      }
    },
  });
})();
