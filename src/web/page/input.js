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
    loop.input((t) => rules.aim(x, y, t));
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
  // A mouse press, numbered by the browser within its run (detail), by
  // the system's double-click time and distance: the session shoots on
  // every second of a run, as the desktop window does.
  canvas.addEventListener("mousedown", (e) => {
    if (lastPointer !== "mouse" || e.button !== 0) return;
    const [x, y] = tablePoint(e);
    let shot = false;
    loop.input((t) => (shot = rules.press(e.detail, x, y, Math.round(e.timeStamp), t)));
    // No text selected by the run.
    if (shot) e.preventDefault();
  });
  canvas.addEventListener("dblclick", (e) => e.preventDefault());
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
}
