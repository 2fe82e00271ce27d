// --- The compiled calls, under plain names: those made from their list
// (calls.txt, moduleCalls), and the few that read what a call leaves in
// the module's memory. Every input carries the page's clock; the rules
// apply it at that moment.
function compiledRules(M, clock) {
  const calls = moduleCalls(M, clock);
  const layout = JSON.parse(calls.layoutText());
  // How the rules pack what changed, and which text is which.
  const c = layout.changes;
  // Bytes into the module's inbox for the calls that read them; false
  // where the module has no room for them.
  const inbox = (bytes) => {
    const ptr = calls.inbox(bytes.length);
    if (!ptr) return false;
    M.HEAPU8.set(bytes, ptr);
    return true;
  };
  return {
    ...calls,
    layout,
    ballCount: c.balls,
    texts: c.texts,
    aboutText: calls.aboutText(),
    endBoxTitle: calls.endBoxTitle(),
    // The page's clock, read now.
    now: clock,
    // The balls' course from the game's present (see web_api.cpp's
    // dm_plan): entries of five numbers (ball, ms after the present,
    // device-pixel corner x and y, 1 if shown), and the ms after the
    // present at which it ends (-1: nothing is due).
    plan: (ratio, horizon) => {
      const count = calls.makePlan(ratio, horizon);
      const entries = new Int32Array(M.HEAPU8.buffer, calls.planData(), count * 5).slice();
      return { entries, end: calls.planEnd() };
    },
    // A replay's text, or a link's fragment, as bytes: "" when it can be
    // played (startReplay plays it), else why not, in one line.
    readReplay: (bytes, fragment) => (inbox(bytes) ? calls.readInbox(fragment) : "not enough memory to read it"),
    // A word from outside (a file's name) as the game's messages quote it.
    quote: (word) => (inbox(new TextEncoder().encode(word).subarray(0, 64)) ? calls.quoteInbox() : "?"),
    takeChanges: () => decodeChanges(calls.changedBits(), c),
    ...tableCalls(M, calls),
  };
}

// What the rules' packed word of changes (Session::Update::packed) says,
// decoded by the bits the layout publishes.
function decodeChanges(bits, c) {
  const bit = (n) => (bits & 2 ** n) !== 0;
  return {
    // The balls' moves are not read: their plan shows them.
    lines: bit(c.linesBit),
    shots: bit(c.textsShift + c.texts.shots),
    ballsLeft: bit(c.textsShift + c.texts.ballsLeft),
    info: bit(c.textsShift + c.texts.info),
    endBoxOpened: bit(c.endBoxOpenedBit),
    endBoxTakenDown: bit(c.endBoxTakenDownBit),
    aimMark: bit(c.aimMarkBit),
    tableWords: bit(c.tableWordsBit),
    replay: bit(c.replayBit),
    events: bit(c.eventsBit),
  };
}

// The compiled calls that read the table's lines and pictures out of the
// module's memory.
function tableCalls(M, calls) {
  const picture = (ptr) => {
    const w = calls.pictureWidth();
    const h = calls.pictureHeight();
    return new ImageData(new Uint8ClampedArray(M.HEAPU8.buffer, ptr, w * h * 4).slice(), w, h);
  };
  return {
    // The lines from index `from` on, oldest first: five numbers each
    // (x1, y1, x2, y2, 0xRRGGBB), the ends NaN where no part shows.
    linesFrom: (from) => {
      const count = calls.copyLinesFrom(from);
      return new Float32Array(M.HEAPU8.buffer, calls.linesData(), count * 5).slice();
    },
    tablePicture: (dpr) => picture(calls.makeTablePicture(dpr)),
    ballPicture: (n, dpr) => picture(calls.makeBallPicture(n, dpr)),
    aimMarkPicture: (dpr) => picture(calls.makeAimMarkPicture(dpr)),
  };
}
