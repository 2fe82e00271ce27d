// The page around the rules: it turns pointer, keyboard and the passing of
// time into calls of the compiled rules, and shows what they report as
// changed. It holds no rule of its own; places, colours and texts come from
// the same description as the desktop window's.
//
// A classic script, not an ES module: browsers load module scripts only
// with CORS, which a page opened straight from its folder (file://) has
// not, and the page must play from there too. Its parts are functions
// below, each with its own state:
//
//   compiledRules  the compiled calls, with the page's clock passed in
//   placeWindow    the window's controls, named
//   tableCanvas    the table and its lines, and the balls as layers the
//                  compositor moves, at the device pixel ratio
//   frameLoop      the rules' clock run where something is to be shown, the
//                  balls' course planned ahead, changes shown
//   tableInput     the pointer as the cue
//   tableKeys      the arrows as the cue, Space and Enter to shoot
//   setUpReplays   replay links, files, and the line under the window
//   setUpMenus, setUpDialogs, setUpKeys   menus, boxes and keys
"use strict";

(() => {
  // Read-only hooks for tests.
  let resolveReady;
  const page = {
    ready: new Promise((resolve) => { resolveReady = resolve; }),
    frames: 0,
    state: () => "",
    recording: () => "",
    replaying: () => false,
  };
  window.dulmar = page;

  const named = (name, root = document) => root.querySelector(`[data-name="${name}"]`);
  const win = named("Dulmar");

  // Without WebAssembly there is no game: one line where the window would be.
  if (typeof WebAssembly !== "object" || typeof DulmarModule !== "function") {
    cannotRun();
    return;
  }
  // The module is compiled at once (see CMakeLists.txt), but only after
  // the browser's next paint, which shows the window with the picture of
  // the rack: compiling first would hold that paint back. The table is
  // then drawn over the picture in the frame after. The factory gives the
  // module itself, else a promise of it.
  requestAnimationFrame(() =>
    setTimeout(() => {
      let made;
      try {
        made = DulmarModule();
      } catch (error) {
        cannotRun();
        throw error;
      }
      Promise.resolve(made.ready ?? made).then(start, (error) => {
        cannotRun();
        throw error;
      });
    }),
  );

  function start(M) {
    const rules = compiledRules(M, pageClock());
    // The game as it stands now: it runs only where something is shown.
    page.state = () => {
      loop.catchUp();
      return rules.state();
    };
    page.recording = () => {
      loop.catchUp();
      return rules.recordingText();
    };
    page.replaying = rules.replaying;
    const layout = rules.layout;
    const view = placeWindow(layout);
    const table = tableCanvas(view.canvas, rules, layout);
    const focusTable = () => view.tableBox.focus({ preventScroll: true });
    let menus = null;
    let dialogs = null;
    let replays = null;

    // The table's words say where the keys' aim stands, as the session
    // gives them; else how to aim.
    const describe = () => {
      view.tableBox.setAttribute("aria-description", rules.tableWords() || layout.tableDescription);
    };
    const loop = frameLoop(rules, table, (changes) => {
      if (changes.shots) view.shots.value = rules.text(rules.texts.shots);
      if (changes.ballsLeft) view.ballsLeft.value = rules.text(rules.texts.ballsLeft);
      if (changes.info) view.info.textContent = rules.text(rules.texts.info);
      // A replay answers its box itself; the one on the screen goes with it.
      if (changes.endBoxTakenDown) dialogs.closeEndBox();
      if (changes.endBoxOpened && rules.endBoxId() !== 0) {
        // A menu left open would stay behind the box, out of reach of Esc.
        menus.close();
        dialogs.openEndBox(rules.endBoxText(), rules.endBoxId());
      }
      if (changes.replay) view.replay.hidden = !rules.replaying();
      if (changes.tableWords) describe();
      if (changes.events) view.announcer.textContent = rules.takeEventWords();
    });
    tableInput(view.canvas, focusTable, loop, rules);
    tableKeys(view.tableBox, loop, rules, layout.keys);

    const newGame = () => loop.input(rules.newGame);
    dialogs = setUpDialogs(layout, rules, focusTable, (box) => loop.input((t) => rules.answerEndBox(box, t)));
    const place = keepInPlace(view.canvas, () => {
      if (table.rescale()) loop.replan();
    });
    replays = setUpReplays(rules, loop, layout.replayFile, place);
    const actions = {
      mnuNew: newGame,
      mnuCopyLink: replays.copyLink,
      mnuSaveReplay: replays.save,
      mnuOpenReplay: replays.open,
      mnuInstructions: dialogs.showInstructions,
      mnuAbout: dialogs.showAbout,
    };
    menus = setUpMenus(actions, focusTable);
    // The menus' shortcuts (F1, F2), as the look declares them.
    const shortcuts = {};
    for (const item of layout.menus.flatMap((m) => m.items)) if (item.shortcut) shortcuts[item.shortcut] = actions[item.name];
    setUpKeys(menus, shortcuts);

    // --- The clock: empty until its first tick a second after the start.
    setInterval(() => {
      view.clock.textContent = new Date().toLocaleTimeString();
    }, layout.clockPeriod);

    // The game as it starts reports everything: the first frame shows it.
    loop.input(rules.advance);
    // Opened with a replay's link: it plays from the start.
    replays.playLink();
    requestAnimationFrame(() => {
      loop.frame();
      resolveReady();
    });
    focusTable();
  }

  // --- The compiled calls, under plain names. Every input carries the
  // page's clock; the rules apply it at that moment.
  function compiledRules(M, clock) {
    const text = (ptr) => M.UTF8ToString(ptr);
    const layout = JSON.parse(text(M._dm_layout()));
    const picture = (ptr) => {
      const w = M._dm_picture_width();
      const h = M._dm_picture_height();
      return new ImageData(new Uint8ClampedArray(M.HEAPU8.buffer, ptr, w * h * 4).slice(), w, h);
    };
    // How the rules pack what changed, and which text is which.
    const c = layout.changes;
    // Bytes into the module's inbox for the calls that read them; false
    // where the module has no room for them.
    const inbox = (bytes) => {
      const ptr = M._dm_inbox(bytes.length);
      if (!ptr) return false;
      M.HEAPU8.set(bytes, ptr);
      return true;
    };
    const bit = (n) => 2 ** n;
    const textBit = (id) => bit(c.textsShift + id);
    return {
      layout,
      ballCount: c.balls,
      texts: c.texts,
      aboutText: text(M._dm_about_text()),
      endBoxTitle: text(M._dm_end_box_title()),
      // Each at the page's clock now, or at the reading t of it.
      advance: (t = clock()) => M._dm_advance(t),
      aim: (x, y, t = clock()) => M._dm_aim(t, x, y),
      shoot: (t = clock()) => M._dm_shoot(t),
      newGame: (t = clock()) => M._dm_new_game(t),
      // The game-end box `box` (endBoxId() when it opened) answered.
      answerEndBox: (box, t = clock()) => M._dm_answer_end_box(t, box),
      endBoxId: () => M._dm_end_box_id(),
      // A table key (layout.keys) down or up, stamped with the event's own
      // time in microseconds (a repeat is no fresh press).
      keyDown: (key, shift, repeat, stamp, atTable, t = clock()) =>
        M._dm_key_down(t, key, shift ? 1 : 0, repeat ? 1 : 0, stamp, atTable ? 1 : 0),
      keyUp: (key, stamp) => M._dm_key_up(key, stamp),
      keysLost: () => M._dm_keys_lost(),
      // The aim point that the keys moved last, while it is to be shown.
      keyAimShown: () => M._dm_key_aim_shown() !== 0,
      aimX: () => M._dm_aim_x(),
      aimY: () => M._dm_aim_y(),
      tableWords: () => text(M._dm_table_words()),
      takeEventWords: () => text(M._dm_take_event_words()),
      // The page's clock, read now.
      now: clock,
      // The game's own clock, which a stall holds back against the page's.
      gameNow: () => M._dm_game_now(),
      // The page stops showing the game (hidden) at the reading t.
      hidden: (t = clock()) => M._dm_hidden(t),
      // The balls' course from the game's present (see web_api.cpp's
      // dm_plan): entries of five numbers (ball, ms after the present,
      // device-pixel corner x and y, 1 if shown), and the ms after the
      // present at which it ends (-1: nothing is due).
      plan: (ratio, horizon) => {
        const count = M._dm_plan(ratio, horizon);
        const entries = new Int32Array(M.HEAPU8.buffer, M._dm_plan_data(), count * 5).slice();
        return { entries, end: M._dm_plan_end() };
      },
      recordingText: () => text(M._dm_recording_text()),
      recordingFragment: () => text(M._dm_recording_fragment()),
      // A replay's text, or a link's fragment, as bytes: "" when it can be
      // played (startReplay plays it), else why not, in one line.
      readReplay: (bytes, fragment) =>
        inbox(bytes) ? text(M._dm_read_replay(fragment ? 1 : 0)) : "not enough memory to read it",
      startReplay: (t = clock()) => M._dm_start_replay(t),
      replaying: () => M._dm_replaying() !== 0,
      // A word from outside (a file's name) as the game's messages quote it.
      quote: (word) => (inbox(new TextEncoder().encode(word).subarray(0, 64)) ? text(M._dm_quote_inbox()) : "?"),
      takeChanges: () => {
        const bits = M._dm_take_changes() >>> 0;
        return {
          // The balls' moves are not read: their plan shows them.
          lines: (bits & bit(c.linesBit)) !== 0,
          shots: (bits & textBit(c.texts.shots)) !== 0,
          ballsLeft: (bits & textBit(c.texts.ballsLeft)) !== 0,
          info: (bits & textBit(c.texts.info)) !== 0,
          endBoxOpened: (bits & bit(c.endBoxOpenedBit)) !== 0,
          endBoxTakenDown: (bits & bit(c.endBoxTakenDownBit)) !== 0,
          aimMark: (bits & bit(c.aimMarkBit)) !== 0,
          tableWords: (bits & bit(c.tableWordsBit)) !== 0,
          replay: (bits & bit(c.replayBit)) !== 0,
          events: (bits & bit(c.eventsBit)) !== 0,
        };
      },
      text: (id) => text(M._dm_text(id)),
      endBoxText: () => text(M._dm_end_box_text()),
      ballVisible: (n) => M._dm_ball_visible(n) !== 0,
      ballLeft: (n) => M._dm_ball_left(n),
      ballTop: (n) => M._dm_ball_top(n),
      lineCount: () => M._dm_line_count(),
      // Changes whenever the lines are cleared or replaced, never when one
      // is added.
      linesGeneration: () => M._dm_lines_generation(),
      // The lines from index `from` on, oldest first: five numbers each
      // (x1, y1, x2, y2, 0xRRGGBB).
      linesFrom: (from) => {
        const count = M._dm_lines_from(from);
        return new Float32Array(M.HEAPU8.buffer, M._dm_lines_data(), count * 5).slice();
      },
      tablePicture: (dpr) => picture(M._dm_table_picture(dpr)),
      // The ratio the last picture was made at: the one asked for, but
      // never above the look's largest.
      pictureRatio: () => M._dm_picture_ratio(),
      ballPicture: (n, dpr) => picture(M._dm_ball_picture(n, dpr)),
      aimMarkPicture: (dpr) => picture(M._dm_aim_mark_picture(dpr)),
      state: () => text(M._dm_state()),
    };
  }

  // The page's clock in milliseconds from its start, as the rules take it:
  // finite, never backwards, and never more than a second a reading ahead,
  // whatever performance.now() says (a clock set by a test, a privacy
  // setting or a broken browser). The rules hold the game still for all
  // but 100 ms of any longer gap, so a second is as good as any jump.
  function pageClock() {
    let last = performance.now();
    let t = 0;
    return () => {
      const raw = performance.now();
      if (!Number.isFinite(raw)) return t;
      const step = raw - last;
      last = raw;
      if (step > 0) t += Math.min(step, 1000);
      return t;
    };
  }

  // --- The window's controls: their places and colours are in the style
  // sheet, written from the same layout by the build, so that the window
  // is drawn in its place from the first paint; their names are here.
  function placeWindow(layout) {
    const tableBox = named("PicBk");
    named(layout.replay.name).textContent = layout.replayText;
    tableBox.setAttribute("aria-label", layout.tableName);
    tableBox.setAttribute("aria-description", layout.tableDescription);
    const panel = (look) => {
      const el = named(look.name);
      el.setAttribute("aria-label", look.label);
      el.setAttribute("aria-description", look.description);
      return el;
    };
    return {
      tableBox,
      canvas: tableBox.querySelector("canvas"),
      info: panel(layout.info),
      shots: panel(layout.shots),
      ballsLeft: panel(layout.ballsLeft),
      clock: panel(layout.clock),
      replay: panel(layout.replay),
      announcer: named("announcer"),
    };
  }

  // The device pixel ratio; 1 where the browser says nothing sensible.
  function deviceRatio() {
    const r = window.devicePixelRatio;
    return Number.isFinite(r) && r > 0 ? r : 1;
  }

  // --- The table: the picture and the lines drawn on it on the canvas;
  // over it the balls and the keys' aim mark, each a small canvas of its
  // own that the browser's compositor moves. While the balls roll the
  // page hands the compositor their places ahead (follow), one step at
  // each of their ticks on whole device pixels, so that no frame is drawn
  // on the page's thread for a ball's move. All at the device pixel ratio,
  // so that nothing is scaled up.
  function tableCanvas(canvas, rules, layout) {
    const ctx = canvas.getContext("2d", { alpha: false });
    const layer = document.createElement("div");
    layer.className = "balls";
    canvas.after(layer);
    const sprite = () => {
      const c = document.createElement("canvas");
      layer.appendChild(c);
      return c;
    };
    // The last ball last: it lies on top where balls overlap; the mark over
    // everything: the aim point shows on a ball too.
    const balls = [];
    for (let n = 1; n <= rules.ballCount; ++n) balls[n] = sprite();
    const mark = sprite();
    let tablePicture = null;
    // The window's ratio the pictures were last made for, and the ratio they
    // were made at: the same, but never above the look's largest.
    let dpr = 0;
    let pictureRatio = 1;
    let whole = true;

    // The layer counts in the pictures' pixels, scaled down to the table's
    // as a whole: every size and place in it is a whole number, which a
    // ratio such as 1.25 would not make of each one divided.
    const put = (c, image) => {
      c.width = image.width;
      c.height = image.height;
      c.style.width = `${image.width}px`;
      c.style.height = `${image.height}px`;
      c.getContext("2d").putImageData(image, 0, 0);
    };
    const makePictures = () => {
      dpr = deviceRatio();
      const table = rules.tablePicture(dpr);
      pictureRatio = rules.pictureRatio();
      tablePicture = document.createElement("canvas");
      tablePicture.width = table.width;
      tablePicture.height = table.height;
      tablePicture.getContext("2d").putImageData(table, 0, 0);
      canvas.width = table.width;
      canvas.height = table.height;
      layer.style.width = `${table.width}px`;
      layer.style.height = `${table.height}px`;
      layer.style.transform = `scale(${1 / pictureRatio})`;
      for (let n = 1; n <= rules.ballCount; ++n) put(balls[n], rules.ballPicture(n, dpr));
      put(mark, rules.aimMarkPicture(dpr));
    };

    // A ball is drawn at the device pixel nearest its place.
    const snap = (v) => Math.floor(v * pictureRatio + 0.5);
    const hex = (rgb) => `#${(rgb >>> 0).toString(16).padStart(6, "0")}`;
    const at = (x, y) => `translate(${x}px, ${y}px)`;
    // Hidden by opacity, not visibility: the compositor animates only the
    // one.
    const place = (c, x, y, shown) => {
      c.style.transform = at(x, y);
      c.style.opacity = shown ? "1" : "0";
    };
    // The aim mark's centre lies on the aim point; it is drawn, like a
    // ball, at the device pixel nearest its corner (null: none).
    let markPoint = null;
    // Where the mark was placed (null: hidden; undefined: not yet placed).
    let markShown = undefined;
    const markPlace = () =>
      markPoint && { x: snap(markPoint.x - layout.aimMark.centre), y: snap(markPoint.y - layout.aimMark.centre) };
    const samePlace = (a, b) => (a === null ? b === null : b != null && a.x === b.x && a.y === b.y);
    // The lines on the canvas: the rules' generation of them and how many.
    // The rules only add lines, or start another drawing (a new generation):
    // while the generation stays, only the lines added since are drawn.
    let linesDue = true;
    let drawnGeneration = -1;
    let drawnCount = 0;
    const colours = new Map();
    const colour = (rgb) => {
      let c = colours.get(rgb);
      if (c === undefined) colours.set(rgb, (c = hex(rgb)));
      return c;
    };
    // Each line is stroked on its own, as the desktop draws them: one path
    // for many would blend their overlaps otherwise.
    const strokeLines = (lines) => {
      // Table pixel (x, y) has its centre at (x + 0.5, y + 0.5).
      ctx.setTransform(pictureRatio, 0, 0, pictureRatio, 0.5 * pictureRatio, 0.5 * pictureRatio);
      ctx.lineWidth = layout.linePen;
      ctx.lineCap = "round";
      let style = "";
      for (let k = 0; k < lines.length; k += 5) {
        const c = colour(lines[k + 4]);
        if (c !== style) ctx.strokeStyle = style = c;
        ctx.beginPath();
        ctx.moveTo(lines[k], lines[k + 1]);
        ctx.lineTo(lines[k + 2], lines[k + 3]);
        ctx.stroke();
      }
      ctx.setTransform(1, 0, 0, 1, 0, 0);
    };
    const paintLines = () => {
      const generation = rules.linesGeneration();
      const count = rules.lineCount();
      const again = whole || generation !== drawnGeneration || count < drawnCount;
      if (!again && count === drawnCount) return;
      if (again) {
        ctx.drawImage(tablePicture, 0, 0);
        drawnCount = 0;
      }
      const lines = rules.linesFrom(drawnCount);
      if (lines.length > 0) strokeLines(lines);
      drawnGeneration = generation;
      drawnCount = count;
      page.frames += 1;
    };
    makePictures();
    return {
      // What the rules said changed; painted at the next paint().
      note(changes) {
        if (changes.lines) linesDue = true;
      },
      // The keys' aim point to mark, or null; painted at the next paint().
      mark(point) {
        markPoint = point;
      },
      dirty: () => whole || linesDue || !samePlace(markPlace(), markShown),
      paint() {
        if (whole || linesDue) paintLines();
        whole = false;
        linesDue = false;
        const m = markPlace();
        if (!samePlace(m, markShown)) {
          if (m) place(mark, m.x, m.y, true);
          else mark.style.opacity = "0";
          markShown = m;
        }
      },
      // The balls where the game has them now, and from now on as `plan`
      // moves them (rules.plan()), the first of its moments `lead` ms
      // after now.
      follow(plan, lead) {
        const steps = [];
        for (let n = 1; n <= rules.ballCount; ++n) {
          for (const a of balls[n].getAnimations()) a.cancel();
          const shown = rules.ballVisible(n);
          const x = snap(rules.ballLeft(n));
          const y = snap(rules.ballTop(n));
          place(balls[n], x, y, shown);
          steps[n] = [{ at: 0, x, y, shown }];
        }
        const e = plan.entries;
        for (let i = 0; i < e.length; i += 5) steps[e[i]].push({ at: e[i + 1], x: e[i + 2], y: e[i + 3], shown: e[i + 4] === 1 });
        const start = document.timeline.currentTime === null ? null : performance.now() - lead;
        for (let n = 1; n <= rules.ballCount; ++n) {
          const s = steps[n];
          if (s.length < 2) continue;
          const length = s[s.length - 1].at;
          const frames = s.map((p) => ({
            offset: p.at / length,
            transform: at(p.x, p.y),
            opacity: p.shown ? 1 : 0,
            easing: "step-end",
          }));
          const a = balls[n].animate(frames, { duration: length, fill: "forwards" });
          if (start !== null) a.startTime = start;
        }
      },
      // The pictures made again where the ratio changed; true if so.
      rescale() {
        if (deviceRatio() === dpr) return false;
        makePictures();
        whole = true;
        markShown = undefined;
        return true;
      },
      // The ratio the pictures were made at, which the balls' plan snaps to.
      get ratio() {
        return pictureRatio;
      },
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
    // The balls are planned this far ahead, in ms.
    const HORIZON = 1000;
    let request = 0;
    let timer = 0;
    // Where the present plan started: the page's clock and the game's then;
    // and when it ends on the page's clock (Infinity: nothing is due).
    let plan = null;
    const collect = () => {
      const changes = rules.takeChanges();
      table.note(changes);
      if (changes.aimMark) table.mark(rules.keyAimShown() ? { x: rules.aimX(), y: rules.aimY() } : null);
      show(changes);
    };
    // The balls planned from the game's present, which is the page's clock
    // at `now` in whole ms.
    const replan = (now) => {
      const p = rules.plan(table.ratio, HORIZON);
      table.follow(p, now - Math.floor(now));
      plan = { page0: now, game0: rules.gameNow(), end: p.end < 0 ? Infinity : Math.floor(now) + p.end };
    };
    // The plan still shows the game at `now`: the game's clock kept pace
    // with the page's (no stall was dropped, to a ms either way) and the
    // plan's end has not come.
    const onPlan = (now) =>
      plan !== null && Math.abs(rules.gameNow() - plan.game0 - (now - plan.page0)) <= 2 && now < plan.end;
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
      if (plan === null || plan.end === Infinity) return;
      // Woken at the plan's end, and at least every half second: the page's
      // clock takes at most a second from one reading to the next.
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
        table.follow({ entries: [] }, 0);
        plan = null;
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
      // frame. `still`: an input that moves no ball (an aim).
      input(call, still = false) {
        const now = rules.now();
        call(now);
        collect();
        if (!still || !onPlan(now)) replan(now);
        schedule();
      },
      // The balls planned again where they are (after a change of scale).
      replan() {
        sync(false);
        schedule();
      },
    };
  }

  // --- The pointer is the tip of the cue.
  function tableInput(canvas, focusTable, loop, rules) {
    const tablePoint = (e) => {
      const r = canvas.getBoundingClientRect();
      return [e.clientX - r.left, e.clientY - r.top];
    };
    let lastPointer = "mouse";
    let lastTap = null;
    // A pointer that moves takes the aim from the keys; one that stays
    // where it was (a browser may say so after a repaint) leaves it.
    let lastMove = null;
    canvas.addEventListener("pointermove", (e) => {
      if (lastMove && lastMove.x === e.clientX && lastMove.y === e.clientY) return;
      lastMove = { x: e.clientX, y: e.clientY };
      const [x, y] = tablePoint(e);
      loop.input((t) => rules.aim(x, y, t), true);
    });
    canvas.addEventListener("pointerleave", () => {
      lastMove = null;
    });
    canvas.addEventListener("pointerdown", (e) => {
      lastPointer = e.pointerType;
      focusTable();
      if (e.pointerType === "mouse") return;
      // A touch or a pen has no hover: touching aims, a second touch close
      // by and soon after shoots, as a double-click does.
      const [x, y] = tablePoint(e);
      loop.input((t) => rules.aim(x, y, t), true);
      const t = e.timeStamp;
      if (lastTap && t - lastTap.t < 500 && Math.hypot(x - lastTap.x, y - lastTap.y) < 24) {
        lastTap = null;
        loop.input(rules.shoot);
      } else {
        lastTap = { t, x, y };
      }
    });
    // A mouse shoots as the desktop window's does: on the second press of
    // a double-click, and again on the fourth of a quick run, and so on.
    // The browser numbers the presses of a run (detail) by the system's
    // double-click time and distance; its dblclick comes once a run.
    // Chromium on Linux counts 1, 2, 3, 1, 2, 3: a 1 right after a 3 goes
    // on with the run if it comes as soon and as close as the desktop's
    // double-click (400 ms, 5 pixels). A double tap has shot on its own.
    let press = 0;
    let last = null;
    canvas.addEventListener("mousedown", (e) => {
      if (lastPointer !== "mouse" || e.button !== 0) return;
      const restarted =
        e.detail === 1 &&
        last?.detail === 3 &&
        e.timeStamp - last.t <= 400 &&
        Math.hypot(e.clientX - last.x, e.clientY - last.y) <= 5;
      press = e.detail > 1 || restarted ? press + 1 : 1;
      last = { detail: e.detail, t: e.timeStamp, x: e.clientX, y: e.clientY };
      if (press % 2 !== 0) return;
      e.preventDefault();
      loop.input(rules.shoot);
    });
    canvas.addEventListener("dblclick", (e) => e.preventDefault());
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  }

  // --- The arrows move the aim point, Space and Enter shoot: the session
  // decides what a key does and which press is fresh. Every press counts as
  // held wherever it went (the Enter that answers a box too); only the
  // table's act. While the table has the focus its keys scroll nothing.
  function tableKeys(tableBox, loop, rules, keys) {
    const keyOf = (e) => (Object.hasOwn(keys, e.key) && !e.altKey && !e.ctrlKey && !e.metaKey ? keys[e.key] : -1);
    window.addEventListener(
      "keydown",
      (e) => {
        const key = keyOf(e);
        if (key < 0) return;
        const atTable = e.target === tableBox;
        if (atTable) e.preventDefault();
        const aims = key !== keys[" "] && key !== keys.Enter;
        loop.input((t) => rules.keyDown(key, e.shiftKey, e.repeat, e.timeStamp * 1000, atTable, t), aims);
      },
      true,
    );
    window.addEventListener("keyup", (e) => Object.hasOwn(keys, e.key) && rules.keyUp(keys[e.key], e.timeStamp * 1000), true);
    window.addEventListener("blur", () => rules.keysLost());
  }

  // --- Replays. Game > Copy Replay Link puts the page's address with the
  // game so far in its fragment on the clipboard; the fragment never leaves
  // the browser. Save Replay downloads it as a file, Open Replay reads one.
  // A page opened with such a link, or whose fragment changes to one, plays
  // it. What cannot be played is said in one line under the window, and the
  // game in play goes on untouched. Nothing is kept: the fragment is taken
  // off the address once read.
  function setUpReplays(rules, loop, files, place) {
    const line = named("pageMessage");
    const say = (text) => {
      line.textContent = text;
      place();
    };
    // The rules write no replay longer than a reader takes (an empty text).
    const TOO_LONG = "the game is too long for a replay.";
    // A replay read while the game-end box is open waits for its answer
    // (the session keeps it).
    const play = () => {
      say("");
      loop.input(rules.startReplay);
    };

    const address = () => location.href.split("#")[0];
    const playLink = () => {
      const raw = location.hash.slice(1);
      if (raw === "") return;
      try {
        history.replaceState(history.state, "", address());
      } catch {
        // The address keeps its fragment; the replay plays all the same.
      }
      let fragment = raw;
      try {
        fragment = decodeURIComponent(raw);
      } catch {
        // Not percent-encoded text: read as it stands.
      }
      const bytes = new TextEncoder().encode(fragment.slice(0, files.maxBytes + 1));
      const why = rules.readReplay(bytes.subarray(0, files.maxBytes + 1), true);
      if (why) say(`Cannot play the replay link: ${why}`);
      else play();
    };
    window.addEventListener("hashchange", playLink);

    const input = named("replayFile");
    input.accept = `.${files.extension},${files.mimeType}`;
    input.addEventListener("change", () => {
      const file = input.files[0];
      // The same file chosen again is a change again.
      input.value = "";
      if (!file) return;
      const name = rules.quote(file.name);
      // Enough of it to tell one too large, never the whole of a big file.
      file
        .slice(0, files.maxBytes + 1)
        .arrayBuffer()
        .then(
          (buffer) => {
            const why = rules.readReplay(new Uint8Array(buffer), false);
            if (why) say(`Cannot open ${name}: ${why}`);
            else play();
          },
          (error) => say(`Cannot read ${name}: ${error.message}`),
        );
    });

    // The clipboard as the browser offers it; a page served over plain
    // HTTP from another machine has no navigator.clipboard, and copies
    // through a selection instead.
    const copy = (text) => {
      if (navigator.clipboard?.writeText) return navigator.clipboard.writeText(text);
      const area = document.createElement("textarea");
      area.value = text;
      area.style.position = "fixed";
      area.style.opacity = "0";
      const focused = document.activeElement;
      document.body.appendChild(area);
      area.select();
      const copied = document.execCommand("copy");
      area.remove();
      focused?.focus({ preventScroll: true });
      return copied ? Promise.resolve() : Promise.reject(new Error("the browser refused the clipboard"));
    };

    return {
      playLink,
      // The game as the screen shows it, not as the rules last ran it.
      copyLink() {
        loop.catchUp();
        const fragment = rules.recordingFragment();
        if (fragment === "") {
          say(`Cannot copy the replay link: ${TOO_LONG}`);
          return;
        }
        copy(`${address()}#${fragment}`).then(
          () => say("The replay link is on the clipboard."),
          (error) => say(`Cannot copy the replay link: ${error.message}`),
        );
      },
      save() {
        loop.catchUp();
        const text = rules.recordingText();
        if (text === "") {
          say(`Cannot save the replay: ${TOO_LONG}`);
          return;
        }
        say("");
        const url = URL.createObjectURL(new Blob([text], { type: files.mimeType }));
        const link = document.createElement("a");
        link.href = url;
        link.download = files.defaultName;
        link.click();
        // Long enough for the browser to have read it.
        setTimeout(() => URL.revokeObjectURL(url), 10000);
      },
      open: () => input.click(),
    };
  }

  // --- The boxes: the instructions, About, and the game's end. While one
  // is open it keeps the keyboard focus; when it closes the table has it.
  function setUpDialogs(layout, rules, focusTable, endBoxClosed) {
    const instructions = named("frmInstructBox");
    const about = named("aboutBox");
    const endBox = named("endBox");
    // Built when first shown: the first frame does not wait for it.
    let instructionsBuilt = false;
    named("aboutText", about).textContent = rules.aboutText;
    endBox.querySelector(".title").textContent = rules.endBoxTitle;

    for (const d of [instructions, about, endBox]) {
      // A press on the box's backdrop (the window behind) or on its text
      // would move the focus to the box itself, away from its button.
      d.addEventListener("mousedown", (e) => {
        if (!e.target.closest("button, input, textarea")) e.preventDefault();
      });
      d.addEventListener("close", focusTable);
    }
    // Closed by its OK or Esc: the session learns which box was answered
    // (none, where a replay answered it), and the game goes on.
    let endBoxId = 0;
    endBox.addEventListener("close", () => endBoxClosed(endBoxId));

    const open = (d) => {
      if (!d.open) d.showModal();
    };
    return {
      showInstructions() {
        if (!instructionsBuilt) {
          buildInstructions(instructions, layout.instructions);
          instructionsBuilt = true;
        }
        // Made afresh at each opening: whatever was typed is gone.
        for (const line of instructions.querySelectorAll(".line")) line.value = line.dataset.text;
        open(instructions);
        narrowToFit([...instructions.querySelectorAll(".line:not(.enjoy)")], layout.instructions.narrowing);
        named("cmdOK", instructions).focus();
      },
      showAbout: () => open(about),
      openEndBox(text, id) {
        named("endText", endBox).textContent = text;
        endBoxId = id;
        open(endBox);
      },
      closeEndBox() {
        if (endBox.open) endBox.close();
      },
    };
  }

  // --- Keys of the whole window: F1, F2, and the menus' Alt+letter and F10;
  // Alt pressed and released alone puts the focus on the menu bar, as the
  // desktop's does, or takes it back to the table.
  function setUpKeys(menus, actions) {
    // Seen before any control's own keys, which may keep a press to itself.
    let altAlone = false;
    window.addEventListener(
      "keydown",
      (e) => {
        if (e.key !== "Alt") altAlone = false;
        else if (!e.repeat) altAlone = !e.ctrlKey && !e.shiftKey && !e.metaKey;
      },
      true,
    );
    document.addEventListener("keydown", (e) => {
      const boxOpen = document.querySelector("dialog[open]") !== null;
      if (Object.hasOwn(actions, e.key)) {
        // The browser's own help must not open over the game.
        e.preventDefault();
        if (boxOpen || e.repeat) return;
        menus.close();
        actions[e.key]();
        return;
      }
      if (boxOpen) return;
      const title = e.altKey && !e.ctrlKey && !e.metaKey ? menus.titleFor(e) : -1;
      if (title >= 0) {
        e.preventDefault();
        menus.open(title);
      } else if (e.key === "F10" && !e.shiftKey) {
        e.preventDefault();
        menus.open(0);
      }
    });
    document.addEventListener("keyup", (e) => {
      if (e.key !== "Alt" || !altAlone) return;
      altAlone = false;
      if (document.querySelector("dialog[open]") !== null) return;
      // Else the browser may show its own menu bar.
      e.preventDefault();
      menus.toggleBar();
    });
    // Alt with a click, or held while the window was left (Alt+Tab), is no
    // menu key; a blur that the focus follows within a moment (as browsers
    // do when they hand a window the focus) left nothing.
    document.addEventListener("pointerdown", () => (altAlone = false), true);
    window.addEventListener("blur", () =>
      setTimeout(() => {
        if (!document.hasFocus()) altAlone = false;
      }, 100),
    );
  }

  // --- The window sits in the middle of the page, with the table's corner
  // on a whole device pixel: the picture is then copied to the screen as it
  // is, never resampled. A zoom, or a move to another screen, changes the
  // device pixel ratio: rescaled() is then called to make the pictures
  // again. A change of ratio alone fires no resize, so the ratio is watched
  // too; and a resize can come before the new ratio, so both are read at
  // the next frame. The page's message line lies under the window; the
  // function returned places it again after its text changed.
  function keepInPlace(canvas, rescaled) {
    const message = named("pageMessage");
    const centre = () => {
      const desk = win.parentElement;
      const margin = 16;
      const w = win.offsetWidth;
      const h = win.offsetHeight;
      desk.style.minHeight = `${h + 2 * margin}px`;
      desk.style.minWidth = `${w + 2 * margin}px`;
      win.style.left = `${Math.max(margin, Math.floor((document.documentElement.clientWidth - w) / 2))}px`;
      win.style.top = `${Math.max(margin, Math.floor((window.innerHeight - h) / 2))}px`;
      const r = canvas.getBoundingClientRect();
      const ratio = deviceRatio();
      const dx = (Math.round(r.left * ratio) - r.left * ratio) / ratio;
      const dy = (Math.round(r.top * ratio) - r.top * ratio) / ratio;
      win.style.left = `${parseFloat(win.style.left) + dx}px`;
      win.style.top = `${parseFloat(win.style.top) + dy}px`;
      placeMessage();
    };
    const placeMessage = () => {
      const margin = 16;
      const top = parseFloat(win.style.top) + win.offsetHeight + 8;
      message.style.left = win.style.left;
      message.style.top = `${top}px`;
      message.style.width = `${win.offsetWidth}px`;
      const below = message.offsetHeight > 0 ? top + message.offsetHeight + margin : 0;
      win.parentElement.style.minHeight = `${Math.max(win.offsetHeight + 2 * margin, below)}px`;
    };
    const again = () =>
      requestAnimationFrame(() => {
        centre();
        rescaled();
      });
    const watchRatio = () => {
      const query = window.matchMedia(`(resolution: ${deviceRatio()}dppx)`);
      query.addEventListener(
        "change",
        () => {
          again();
          watchRatio();
        },
        { once: true },
      );
    };
    window.addEventListener("resize", again);
    centre();
    watchRatio();
    return placeMessage;
  }

  // No game in this browser: one line in the window's place.
  function cannotRun() {
    const line = document.createElement("p");
    line.className = "cannotrun";
    line.setAttribute("role", "alert");
    line.textContent = "This browser cannot run Dulmar: it needs WebAssembly.";
    win.replaceChildren(line);
    // As large as the line, not the game's window.
    win.style.width = "auto";
    win.style.height = "auto";
    win.style.left = `${Math.max(16, Math.floor((document.documentElement.clientWidth - win.offsetWidth) / 2))}px`;
    win.style.top = `${Math.max(16, Math.floor((window.innerHeight - win.offsetHeight) / 2))}px`;
  }

  // The lines were written for a narrow face; where this one is wider, they
  // are narrowed (squeezed across, never made smaller) until the longest
  // fits its box, in steps of 2 %, as the desktop does.
  function narrowToFit(lines, [margins, step, narrowest]) {
    if (lines.length === 0) return;
    const style = getComputedStyle(lines[0]);
    const measure = document.createElement("canvas").getContext("2d");
    measure.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const widest = Math.max(...lines.map((line) => measure.measureText(line.value).width));
    const width = parseFloat(lines[0].dataset.width);
    const room = width - margins;
    let stretch = 100;
    while (stretch > narrowest && (widest * stretch) / 100 > room) stretch -= step;
    for (const line of lines) {
      line.style.width = `${(width * 100) / stretch}px`;
      line.style.transform = stretch === 100 ? "" : `scaleX(${stretch / 100})`;
    }
  }

  // The instructions dialog's controls, back to front, placed where the
  // game's look puts them; OK comes first in the keyboard order.
  function buildInstructions(dialog, layout) {
    dialog.querySelector(".title").textContent = layout.title;
    const body = dialog.querySelector(".body");
    body.style.width = `${layout.size[0]}px`;
    body.style.height = `${layout.size[1]}px`;
    body.style.overflow = "hidden";
    const ok = named("cmdOK", dialog);
    const area = named("txtInstruct", dialog);
    // Each control at the look's place and in its font.
    const place = (el, [x, y, w, h], font) => {
      Object.assign(el.style, { left: `${x}px`, top: `${y}px`, width: `${w}px`, height: `${h}px` });
      if (!font) return;
      const [points, bold, italic] = layout.fonts[font];
      el.style.font = `${italic ? "italic " : ""}${bold ? "bold " : ""}${points}pt "Dulmar Sans", sans-serif`;
    };
    place(area, layout.backdrop, "backdrop");
    area.style.backgroundColor = layout.background;
    area.tabIndex = 0;
    // Behind the six line boxes, which paint no background of their own.
    place(dialog.querySelector(".linepanel"), layout.linePanel);
    layout.lines.forEach((line, i) => {
      const box = document.createElement("input");
      box.type = "text";
      box.className = i === layout.lines.length - 1 ? "line enjoy" : "line";
      box.dataset.name = line.name;
      box.dataset.text = line.text;
      box.spellcheck = false;
      box.autocomplete = "off";
      box.setAttribute("aria-label", `Instructions, line ${i + 1}`);
      place(box, line.rect, i === layout.lines.length - 1 ? "enjoy" : "line");
      box.dataset.width = String(line.rect[2]);
      body.appendChild(box);
    });
    place(ok, layout.ok, "ok");
    // Keyboard order: OK, the backdrop, the lines; drawing order: OK on top.
    body.insertBefore(ok, area);
  }

  // The menu bar, as the desktop's: a title opens its menu on a click or
  // on Alt and its underlined letter. In an open menu an item's letter
  // chooses it and another title's letter opens that menu; arrows move,
  // Enter chooses. Esc closes the menu and leaves its title focused, and
  // Esc on a title gives the focus back to the table, where the arrows aim
  // again. A chosen item hands the focus back to the table before it acts
  // (a box it opens takes it).
  function setUpMenus(actions, focusTable) {
    const titles = [...document.querySelectorAll(".menutitle")];
    const popups = titles.map((t) => t.nextElementSibling);
    let openIndex = -1;
    const items = (i) => [...popups[i].querySelectorAll(".item")];
    const mnemonic = (el) => el.querySelector("u")?.textContent.toLowerCase() ?? "";
    // The letter a key types, a to z; with Alt, whose characters differ
    // from one system to another, the letter of the key's place.
    const typed = (e) => {
      if (e.ctrlKey || e.metaKey) return "";
      if (/^[a-z]$/i.test(e.key)) return e.key.toLowerCase();
      const place = /^Key([A-Z])$/.exec(e.code);
      return e.altKey && place ? place[1].toLowerCase() : "";
    };
    const titleFor = (e) => {
      const letter = typed(e);
      return letter ? titles.findIndex((t) => mnemonic(t) === letter) : -1;
    };
    const close = () => {
      if (openIndex < 0) return;
      const hadFocus = popups[openIndex].contains(document.activeElement);
      popups[openIndex].hidden = true;
      titles[openIndex].setAttribute("aria-expanded", "false");
      openIndex = -1;
      // A hidden item's focus would fall to the document.
      if (hadFocus) focusTable();
    };
    const open = (i, focusFirst = true) => {
      close();
      openIndex = i;
      popups[i].hidden = false;
      titles[i].setAttribute("aria-expanded", "true");
      if (focusFirst) items(i)[0].focus();
    };
    const next = (i, key) => (i + (key === "ArrowRight" ? 1 : titles.length - 1)) % titles.length;
    titles.forEach((title, i) => {
      title.addEventListener("click", () => (openIndex === i ? close() : open(i)));
      title.addEventListener("keydown", (e) => {
        if (e.key === "ArrowDown" || e.key === "ArrowUp" || e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          open(i);
        } else if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
          e.preventDefault();
          titles[next(i, e.key)].focus();
        } else if (e.key === "Escape") {
          e.preventDefault();
          focusTable();
        } else if (!e.altKey && titleFor(e) >= 0) {
          e.preventDefault();
          open(titleFor(e));
        }
      });
      popups[i].addEventListener("keydown", (e) => {
        const list = items(i);
        const at = list.indexOf(document.activeElement);
        const letter = typed(e);
        const item = letter ? list.find((el) => mnemonic(el) === letter) : undefined;
        if (e.key === "ArrowDown" || e.key === "ArrowUp") {
          e.preventDefault();
          list[(at + (e.key === "ArrowDown" ? 1 : list.length - 1)) % list.length].focus();
        } else if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
          e.preventDefault();
          open(next(i, e.key));
        } else if (e.key === "Escape") {
          e.preventDefault();
          title.focus();
          close();
        } else if (e.key === "Tab") {
          close();
        } else if (item) {
          // Chosen as a click chooses it; the window's own Alt+letter
          // must not act on the same press.
          e.preventDefault();
          e.stopPropagation();
          item.click();
        } else if (titleFor(e) >= 0) {
          e.preventDefault();
          e.stopPropagation();
          open(titleFor(e));
        }
      });
    });
    for (const [name, action] of Object.entries(actions)) {
      named(name).addEventListener("click", () => {
        close();
        action();
      });
    }
    document.addEventListener("pointerdown", (e) => {
      if (openIndex >= 0 && !popups[openIndex].contains(e.target) && !titles.includes(e.target.closest(".menutitle")))
        close();
    });
    return {
      open,
      close,
      titleFor,
      // Alt alone: the first title focused, as the desktop highlights it;
      // pressed again, or with a menu open, the focus back on the table.
      toggleBar() {
        if (openIndex >= 0 || titles.includes(document.activeElement)) {
          close();
          focusTable();
        } else {
          titles[0].focus();
        }
      },
    };
  }
})();
