// The page around the rules: it turns pointer, keyboard and the passing of
// time into calls of the compiled rules, and shows what they report as
// changed. It holds no rule of its own; places, colours and texts come from
// the same description as the desktop window's, and what play means from
// the session the rules run.
//
// A classic script, not an ES module: browsers load module scripts only
// with CORS, which a page opened straight from its folder (file://) has
// not, and the page must play from there too. So the build joins these
// parts, in this order, into one script inside one function
// (join_script.py), where they share their names:
//
//   main.js      the hooks for tests, the module's loading, and start()
//   calls.js     moduleCalls: the compiled calls under the page's names,
//                made by the build from their one list (../calls.txt)
//   rules.js     compiledRules: the compiled calls, with the page's clock
//   clock.js     pageClock, and frameLoop: the rules' clock run where
//                something is to be shown, the balls' course planned
//                ahead, changes shown
//   window.js    the window's controls, its place on whole device pixels,
//                and the one line shown without WebAssembly
//   table.js     tableCanvas: the table and its lines, and the balls as
//                layers the compositor moves, at the device pixel ratio
//   input.js     tableInput: the pointer as the cue
//   keys.js      the table's keys and the window's (F1, F2, the menus')
//   replays.js   replay links, files, and the line under the window
//   dialogs.js   the instructions, About and the game-end box
//   menus.js     the menu bar

// Read-only hooks for tests.
let resolveReady;
const page = {
  ready: new Promise((resolve) => { resolveReady = resolve; }),
  frames: 0,
  // A whole drawing of the lines goes on over the next frames.
  drawing: false,
  state: () => "",
  recording: () => "",
  replaying: () => false,
  hinting: () => false,
  demoPlaying: () => false,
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
    Promise.resolve(made.ready || made).then(start, (error) => {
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
    // Greyed where there is no shot to take back, as the desktop's item.
    named("mnuUndo").setAttribute("aria-disabled", String(!rules.canUndo()));
  });
  tableInput(view.canvas, focusTable, loop, rules);
  tableKeys(view.tableBox, loop, rules, layout.keys);

  const newGame = () => loop.input(rules.newGame);
  // The computer player's searches, worked out a little at a time: slices
  // of at most SLICE_MS (the compositor moves the balls meanwhile, and the
  // page's own frames come between), one after another through a message
  // channel, which the browser does not hold back as it holds nested
  // timeouts. work() does a little and says whether more is to be done.
  const SLICE_MS = 10;
  const inSlices = (work) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const until = performance.now() + SLICE_MS;
      let more;
      do more = work();
      while (more && performance.now() < until);
      if (more) channel.port2.postMessage(0);
      else channel.port1.close();
    };
    channel.port2.postMessage(0);
  };
  // Game > Hint: the computer's shot for the table as it stands, shown as
  // the keys' aim and said as the game's events are. A shot or a new game
  // while it is worked out makes it stale, and it is dropped.
  let hinting = false;
  const hint = () => {
    if (hinting || rules.replaying() || rules.endBoxId() !== 0) return;
    hinting = true;
    loop.input((t) => {
      rules.advance(t);
      rules.hintBegin();
    });
    inSlices(() => {
      if (!rules.hintStep(8)) return true;
      hinting = false;
      if (rules.hintFresh()) {
        loop.input((t) => rules.aimAt(rules.hintAimX(), rules.hintAimY(), t));
        view.announcer.textContent = rules.hintWords();
      }
      return false;
    });
  };
  page.hinting = () => hinting;
  // Game > Demo: the computer plays on (player::Demo): its search for each
  // shot in slices, its aim shown, then its shot, each at its moment. Any
  // key, click or menu command of the player ends it (and then does what
  // it does).
  let demoTimer = 0;
  const demoEnded = () => {
    clearTimeout(demoTimer);
    const words = rules.demoEndWords();
    if (words) view.announcer.textContent = words;
  };
  const demoStep = () => {
    if (!rules.demoPlaying()) return;
    inSlices(() => {
      // Ended by the player meanwhile: said already.
      if (!rules.demoPlaying()) return false;
      loop.input((t) => rules.demoAdvance(8, t));
      if (rules.demoSearching()) return true;
      if (!rules.demoPlaying()) demoEnded();
      else demoTimer = setTimeout(demoStep, Math.max(0, rules.demoNextDue() - rules.now()));
      return false;
    });
  };
  const demo = () => {
    clearTimeout(demoTimer);
    let started = false;
    loop.input((t) => (started = rules.demoStart(t)));
    if (started) demoStep();
  };
  const stopDemo = () => {
    if (!rules.demoPlaying()) return;
    rules.demoStop();
    demoEnded();
  };
  for (const type of ["keydown", "pointerdown"]) window.addEventListener(type, stopDemo, true);
  page.demoPlaying = () => rules.demoPlaying();
  dialogs = setUpDialogs(layout, rules, focusTable, (box) => loop.input((t) => rules.answerEndBox(box, t)));
  const place = keepInPlace(view.canvas, () => {
    if (table.rescale()) loop.replan();
  });
  replays = setUpReplays(rules, loop, layout.replayFile, place);
  const actions = {
    mnuNew: newGame,
    mnuHint: hint,
    mnuDemo: demo,
    mnuUndo: () => loop.input(rules.undo),
    mnuCopyLink: replays.copyLink,
    mnuSaveReplay: replays.save,
    mnuOpenReplay: replays.open,
    mnuInstructions: dialogs.showInstructions,
    mnuAbout: dialogs.showAbout,
  };
  menus = setUpMenus(actions, focusTable);
  // The menus' shortcuts (F1, F2, H), as the look declares them; a letter
  // by the key's name ("h").
  const shortcuts = {};
  for (const item of layout.menus.flatMap((m) => m.items))
    if (item.shortcut) shortcuts[item.shortcut.length === 1 ? item.shortcut.toLowerCase() : item.shortcut] = actions[item.name];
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
