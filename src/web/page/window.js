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
