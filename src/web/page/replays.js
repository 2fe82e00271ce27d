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

  const input = readReplayFiles(rules, files, say, play);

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
      copyToClipboard(`${address()}#${fragment}`).then(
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

// The file input that Game > Open Replay... clicks: a chosen file is read
// (no more of it than a replay may hold) and played, or why not is said.
function readReplayFiles(rules, files, say, play) {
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
  return input;
}

// The clipboard as the browser offers it; a page served over plain HTTP
// from another machine has no navigator.clipboard, and copies through a
// selection instead.
function copyToClipboard(text) {
  if (navigator.clipboard && navigator.clipboard.writeText) return navigator.clipboard.writeText(text);
  const area = document.createElement("textarea");
  area.value = text;
  area.style.position = "fixed";
  area.style.opacity = "0";
  const focused = document.activeElement;
  document.body.appendChild(area);
  area.select();
  const copied = document.execCommand("copy");
  area.remove();
  if (focused) focused.focus({ preventScroll: true });
  return copied ? Promise.resolve() : Promise.reject(new Error("the browser refused the clipboard"));
}
