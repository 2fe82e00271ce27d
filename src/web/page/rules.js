// --- The compiled calls, under plain names. Every input carries the
// page's clock; the rules apply it at that moment.
function compiledRules(M, clock) {
  const text = (ptr) => M.UTF8ToString(ptr);
  const layout = JSON.parse(text(M._dm_layout()));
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
  return {
    layout,
    ballCount: c.balls,
    texts: c.texts,
    aboutText: text(M._dm_about_text()),
    endBoxTitle: text(M._dm_end_box_title()),
    // Each at the page's clock now, or at the reading t of it.
    advance: (t = clock()) => M._dm_advance(t),
    aim: (x, y, t = clock()) => M._dm_aim(t, x, y),
    // A touch at (x, y), stamped with the event's own time in ms.
    tap: (x, y, stamp, t = clock()) => M._dm_tap(t, x, y, stamp),
    // The mouse's press `number` of a run at (x, y): true where it shot.
    press: (number, x, y, stamp, t = clock()) => M._dm_press(t, number, x, y, stamp) === 1,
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
    // The last plan still shows the game at the reading t.
    planHolds: (t = clock()) => M._dm_plan_holds(t) === 1,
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
    takeChanges: () => decodeChanges(M._dm_take_changes() >>> 0, c),
    ...tableCalls(M),
    state: () => text(M._dm_state()),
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

// The compiled calls that read the table: its texts, balls, lines and
// pictures.
function tableCalls(M) {
  const text = (ptr) => M.UTF8ToString(ptr);
  const picture = (ptr) => {
    const w = M._dm_picture_width();
    const h = M._dm_picture_height();
    return new ImageData(new Uint8ClampedArray(M.HEAPU8.buffer, ptr, w * h * 4).slice(), w, h);
  };
  return {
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
  };
}
