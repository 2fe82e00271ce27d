// The game's page with all ten balls rolling for as long as it runs: a
// measuring harness, not part of the game, evaluated before the page's own
// scripts (Page.addScriptToEvaluateOnNewDocument), on the benchmark's build
// of the page (its dulmar.js has dm_kick; the shipped one has not). As
// bench/dulmar_roll.cpp does in the window program, after every advance of
// the page's game clock it keeps each ball rolling (a fresh motion time and
// damping 1, where it stands, with its speed) and puts a pocketed or slowed
// ball back on the cloth with a fresh speed; it counts each ball's ticks. It
// reads the balls as the page's state() hook does, through the module's
// dm_state: its cost is timed, so that the measuring script can tell it
// apart. It reaches the module by wrapping the module factory as dulmar.js
// defines it, before the page calls it.
//
// It sets window.benchFirstFrame (ms from navigation start to the first
// frame drawn), window.benchRolling (when the balls were set rolling),
// window.benchTicks (ticks of each ball) and window.benchHarnessMs (the
// time spent in the harness itself).
(() => {
  "use strict";
  // Restart places and speeds, as kKick in bench/dulmar_roll.cpp.
  const kKick = [
    [80, 100, 3, 2],
    [200, 110, -2, 3],
    [120, 160, 2.5, -2],
    [230, 200, -3, -2],
    [70, 250, 2, 2.5],
    [180, 300, -2.5, 2],
    [100, 340, 3, -2.5],
    [220, 360, -2, -3],
    [150, 200, 2, 3],
    [130, 380, -3, 2],
  ];
  window.benchTicks = new Array(10).fill(0);
  window.benchHarnessMs = 0;

  // As the native harness after each wake-up of the window's ball clock:
  // every ball that ticked has its ticks counted and starts a fresh run
  // (motion time 0, damping 1) where it stands with its speed, or from its
  // restart place when it was pocketed or slowed.
  function keepRolling(m) {
    const t0 = performance.now();
    const balls = JSON.parse(m.UTF8ToString(m._dm_state())).balls;
    for (let i = 0; i < 10; i++) {
      const b = balls[i];
      if (b.MoveTicks <= 0) continue;
      window.benchTicks[i] += b.MoveTicks;
      const slow = Math.abs(b.VelX) + Math.abs(b.VelY) < 2;
      if (b.PocketTicks > 0 || slow) m._dm_kick(i + 1, ...kKick[i]);
      else m._dm_kick(i + 1, b.Left, b.Top, b.VelX, b.VelY);
    }
    window.benchHarnessMs += performance.now() - t0;
  }

  // The page's advances of its clock, each followed by the harness. The
  // first starts the balls, so that the page asks for the frames that
  // follow.
  function hook(m) {
    const advance = m._dm_advance;
    let rolling = false;
    m._dm_advance = (now) => {
      advance(now);
      if (rolling) return keepRolling(m);
      for (let i = 0; i < 10; i++) m._dm_kick(i + 1, ...kKick[i]);
      rolling = true;
      window.benchRolling = performance.now();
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

  // The first frame is timed by the page's own promise, caught the moment
  // the page publishes its hooks, not by a later poll.
  let value;
  Object.defineProperty(window, "dulmar", {
    configurable: true,
    enumerable: true,
    get() { return value; },
    set(v) {
      value = v;
      if (v && v.ready) v.ready.then(() => { window.benchFirstFrame = performance.now(); });
    },
  });
})();
