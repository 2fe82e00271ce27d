// The page's clock in milliseconds from its start, as the rules take it:
// performance.now()'s last finite reading (a clock set by a test, a
// privacy setting or a broken browser may give others). A leap ahead or a
// step back is the rules' to take: they hold the game still.
function pageClock() {
  const start = performance.now();
  const origin = Number.isFinite(start) ? start : 0;
  let t = 0;
  return () => {
    const raw = performance.now() - origin;
    if (Number.isFinite(raw)) t = raw;
    return t;
  };
}

// --- The rules' clock, run only where something is to be shown: the
// balls' course is planned ahead and moved by the compositor (see
// tableCanvas), and the page brings the game up to date where the plan
// ends (a text changes, a box opens, the balls stop, a replay's record is
// due, or the horizon comes), at least every half second, at each input
// and read, and at a frame that paints the canvas (lines or the keys'
// mark). The rules take the time a plan covers as shown (the compositor
// went on with it), so a gap between these calls is no stall; only time
// the page really missed (hidden, frozen past the plan's end, suspended)
// is held to the rules' 100 ms of catching up.
function frameLoop(rules, table, show) {
  let request = 0;
  let timer = 0;
  const plan = coursePlan(rules, table);
  const { replan, onPlan } = plan;
  const collect = () => {
    const changes = rules.takeChanges();
    table.note(changes);
    if (changes.aimMark) table.mark(rules.keyAimShown() ? { x: rules.aimX(), y: rules.aimY() } : null);
    show(changes);
  };
  const sync = (planned) => {
    const now = rules.now();
    rules.advance(now);
    collect();
    if (!planned || !onPlan(now)) replan(now);
  };
  const schedule = () => {
    if (request !== 0) return;
    clearTimeout(timer);
    timer = 0;
    if (table.dirty()) {
      request = requestAnimationFrame(frame);
      return;
    }
    if (plan.end === Infinity) return;
    // Woken at the plan's end, and at least every half second.
    timer = setTimeout(() => {
      timer = 0;
      if (document.hidden) return;
      sync(true);
      schedule();
    }, Math.max(0, Math.min(plan.end - rules.now(), 500)));
  };
  const frame = () => {
    request = 0;
    // Firefox still gives a hidden page a frame every second or so: the
    // game stands still all the same, and goes on when the page shows.
    if (document.hidden) return;
    sync(true);
    table.paint();
    schedule();
  };
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) {
      // The balls stop where the game stands: what the plan had next is
      // not seen, so the rules take it as missed.
      const now = rules.now();
      rules.hidden(now);
      plan.drop();
      return;
    }
    sync(false);
    schedule();
  });
  return {
    frame,
    schedule,
    // The game brought up to now, where the page shows (a state read).
    catchUp() {
      if (document.hidden) return;
      sync(true);
      schedule();
    },
    // One input, applied by the rules at its moment; shown at the next
    // frame, planned again where it changed the course (not an aim).
    input(call) {
      const now = rules.now();
      call(now);
      collect();
      if (!onPlan(now)) replan(now);
      schedule();
    },
    // The balls planned again where they are (after a change of scale).
    replan() {
      sync(false);
      schedule();
    },
  };
}

// The balls' course planned ahead and handed to the table, which has the
// compositor show it.
function coursePlan(rules, table) {
  // The balls are planned this far ahead, in ms.
  const HORIZON = 1000;
  // When the present plan ends on the page's clock (Infinity: nothing is
  // due).
  let plan = null;
  return {
    // The balls planned from the game's present, which is the page's
    // clock at `now` in whole ms.
    replan(now) {
      const p = rules.plan(table.ratio, HORIZON);
      table.follow(p, now - Math.floor(now));
      plan = { end: p.end < 0 ? Infinity : Math.floor(now) + p.end };
    },
    // The plan still shows the game at `now`, as the session tells.
    onPlan: (now) => plan !== null && rules.planHolds(now),
    // None: the balls stop where the game stands.
    drop() {
      table.follow({ entries: [] }, 0);
      plan = null;
    },
    // When the plan ends on the page's clock; Infinity where there is none.
    get end() {
      return plan === null ? Infinity : plan.end;
    },
  };
}
