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
      loop.input((t) => rules.keyDown(key, e.shiftKey, e.repeat, e.timeStamp * 1000, atTable, t));
    },
    true,
  );
  window.addEventListener("keyup", (e) => Object.hasOwn(keys, e.key) && rules.keyUp(keys[e.key], e.timeStamp * 1000), true);
  window.addEventListener("blur", () => rules.keysLost());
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
  // A letter's shortcut (H, Ctrl+Z) is the letter alone or with Ctrl,
  // where nothing types it and the menu bar does not take it for one of
  // its own letters.
  const shortcut = (e) => {
    if (e.key.length !== 1) return e.key;
    if (e.altKey || e.metaKey || e.target.closest(".menubar, input, textarea")) return "";
    return e.ctrlKey ? `Ctrl+${e.key.toUpperCase()}` : e.key.toLowerCase();
  };
  document.addEventListener("keydown", (e) => {
    const boxOpen = document.querySelector("dialog[open]") !== null;
    const name = shortcut(e);
    if (name && Object.hasOwn(actions, name) && !(boxOpen && name.length === 1)) {
      // The browser's own help must not open over the game.
      e.preventDefault();
      if (boxOpen || e.repeat) return;
      menus.close();
      actions[name]();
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
