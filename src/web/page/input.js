// --- The pointer is the tip of the cue.
function tableInput(canvas, focusTable, loop, rules) {
  const tablePoint = (e) => {
    const r = canvas.getBoundingClientRect();
    return [e.clientX - r.left, e.clientY - r.top];
  };
  let lastPointer = "mouse";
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
    // A touch or a pen has no hover: touching aims, and the session tells
    // a double tap, which shoots as a double-click does.
    const [x, y] = tablePoint(e);
    loop.input((t) => rules.tap(x, y, Math.round(e.timeStamp), t));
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
      last !== null &&
      last.detail === 3 &&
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
