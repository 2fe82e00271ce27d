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
  // A box is answered only by a press that begins while it is open: the
  // repeats of a key held from before (the Enter that took the shot) are
  // no press of its OK.
  for (const d of [about, endBox]) {
    d.addEventListener(
      "keydown",
      (e) => {
        if (e.repeat) e.preventDefault();
      },
      true,
    );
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
