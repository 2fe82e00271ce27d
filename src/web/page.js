// The page around the rules: it turns pointer, keyboard and animation
// frames into calls of the compiled rules, and shows what they report as
// changed. It holds no rule of its own; places, colours and texts come from
// the same description as the desktop window's.
"use strict";

(() => {
  // Read-only hooks for tests and measuring harnesses.
  let resolveReady;
  const page = {
    ready: new Promise((resolve) => { resolveReady = resolve; }),
    frames: 0,
    module: null,
    afterAdvance: null,
    state: () => "",
  };
  window.dulmar = page;

  const named = (name, root = document) => root.querySelector(`[data-name="${name}"]`);
  const CHANGED_BALLS = 0x3ff;
  const CHANGED_SHOTS = 1 << 10;
  const CHANGED_BALLS_LEFT = 1 << 11;
  const CHANGED_INFO = 1 << 12;
  const CHANGED_LINES = 1 << 13;

  DulmarModule().then(start, (error) => {
    named("lblinfo").textContent = "This browser cannot run the game.";
    throw error;
  });

  function start(M) {
    page.module = M;
    const text = (ptr) => M.UTF8ToString(ptr);
    const layout = JSON.parse(text(M._dm_layout()));
    // The game's clock starts with the page.
    const origin = performance.now();
    const now = () => performance.now() - origin;

    // --- Places and looks, from the shared description.
    const place = (el, [x, y, w, h]) => {
      el.style.left = `${x}px`;
      el.style.top = `${y}px`;
      el.style.width = `${w}px`;
      el.style.height = `${h}px`;
    };
    const client = named("client");
    client.style.width = `${layout.client[0]}px`;
    client.style.height = `${layout.client[1]}px`;
    const menuBar = document.querySelector(".menubar");
    menuBar.style.height = `${layout.menuBar.height}px`;
    menuBar.style.backgroundColor = layout.menuBar.face;
    menuBar.style.borderBottomColor = layout.menuBar.edge;
    // A sunken border's four shades, which its inset shadows draw.
    const shade = (el, border) => {
      for (const [key, colour] of Object.entries(border)) el.style.setProperty(`--${key}`, colour);
    };
    const tableBox = named("PicBk");
    place(tableBox, layout.table);
    tableBox.style.padding = `${layout.tableBorder}px`;
    shade(tableBox, layout.tableBorderShades);
    tableBox.setAttribute("aria-label", layout.tableName);
    tableBox.setAttribute("aria-description", layout.tableDescription);
    const panel = (look) => {
      const el = named(look.name);
      place(el, look.rect);
      el.style.color = look.text;
      el.style.backgroundColor = layout.panelBackground;
      el.setAttribute("aria-label", look.label);
      el.setAttribute("aria-description", look.description);
      // The text box where the desktop's is: a label's frame is a border,
      // a counter's sunken border is drawn inside its padding.
      const edge = el.classList.contains("sunken") ? 0 : layout.labelFrame;
      const [x, y, w, h] = look.rect;
      const [tx, ty, tw, th] = look.textBox;
      el.style.borderWidth = `${edge}px`;
      el.style.padding = `${ty - y - edge}px ${x + w - tx - tw - edge}px ${y + h - ty - th - edge}px ${tx - x - edge}px`;
      el.style.lineHeight = el.classList.contains("clock") ? `${th}px` : "";
      if (edge === 0) shade(el, layout.counterBorder);
      return el;
    };
    const info = panel(layout.info);
    const shots = panel(layout.shots);
    const ballsLeft = panel(layout.ballsLeft);
    const clock = panel(layout.clock);

    // --- The table: the picture, the lines drawn on it, the balls, all at
    // the device pixel ratio so that nothing is scaled up.
    const canvas = tableBox.querySelector("canvas");
    const ctx = canvas.getContext("2d", { alpha: false });
    const [pictureWidth, pictureHeight] = layout.tablePicture;
    canvas.style.width = `${pictureWidth}px`;
    canvas.style.height = `${pictureHeight}px`;
    // The window's ratio the pictures were last made for, and the ratio they
    // were made at: the same, but never above the look's largest.
    let dpr = 0;
    let pictureRatio = 1;
    let tablePicture = null;
    const ballPictures = [];

    const bitmap = (ptr) => {
      const w = M._dm_picture_width();
      const h = M._dm_picture_height();
      const pixels = new Uint8ClampedArray(M.HEAPU8.buffer, ptr, w * h * 4).slice();
      const c = document.createElement("canvas");
      c.width = w;
      c.height = h;
      c.getContext("2d").putImageData(new ImageData(pixels, w, h), 0, 0);
      return c;
    };
    const makePictures = () => {
      dpr = window.devicePixelRatio || 1;
      tablePicture = bitmap(M._dm_table_picture(dpr));
      pictureRatio = M._dm_picture_ratio();
      canvas.width = tablePicture.width;
      canvas.height = tablePicture.height;
      for (let n = 1; n <= 10; ++n) ballPictures[n] = bitmap(M._dm_ball_picture(n, dpr));
    };

    // A ball is drawn at the device pixel nearest its place.
    const snap = (v) => Math.floor(v * pictureRatio + 0.5);
    const hex = (rgb) => `#${(rgb >>> 0).toString(16).padStart(6, "0")}`;
    // Where each ball was last drawn, in device pixels (null: not shown).
    const shown = [];
    const placeOf = (n) => (M._dm_ball_visible(n) ? { x: snap(M._dm_ball_left(n)), y: snap(M._dm_ball_top(n)) } : null);
    const drawAll = () => {
      ctx.drawImage(tablePicture, 0, 0);
      const lines = M._dm_line_count();
      if (lines > 0) {
        // Table pixel (x, y) has its centre at (x + 0.5, y + 0.5).
        ctx.setTransform(pictureRatio, 0, 0, pictureRatio, 0.5 * pictureRatio, 0.5 * pictureRatio);
        ctx.lineWidth = layout.linePen;
        ctx.lineCap = "round";
        for (let i = 0; i < lines; ++i) {
          ctx.strokeStyle = hex(M._dm_line(i, 4));
          ctx.beginPath();
          ctx.moveTo(M._dm_line(i, 0), M._dm_line(i, 1));
          ctx.lineTo(M._dm_line(i, 2), M._dm_line(i, 3));
          ctx.stroke();
        }
        ctx.setTransform(1, 0, 0, 1, 0, 0);
      }
      // Ball 10 last: it lies on top where balls overlap.
      for (let n = 1; n <= 10; ++n) if (shown[n]) ctx.drawImage(ballPictures[n], shown[n].x, shown[n].y);
    };
    // Repaints everything after a change of lines or of scale; otherwise
    // only the squares that moved balls leave and enter, so that the
    // browser composites a few small rectangles a frame, not the table.
    const paint = (whole, balls) => {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      if (whole) {
        for (let n = 1; n <= 10; ++n) shown[n] = placeOf(n);
        drawAll();
        page.frames += 1;
        return;
      }
      const side = ballPictures[1].width;
      ctx.save();
      ctx.beginPath();
      let any = false;
      for (let n = 1; n <= 10; ++n) {
        if (!(balls & (1 << (n - 1)))) continue;
        const was = shown[n];
        const next = placeOf(n);
        if (was && next && was.x === next.x && was.y === next.y) continue;
        if (was) ctx.rect(was.x, was.y, side, side);
        if (next) ctx.rect(next.x, next.y, side, side);
        shown[n] = next;
        any = true;
      }
      if (any) {
        ctx.clip();
        drawAll();
        page.frames += 1;
      }
      ctx.restore();
    };

    // --- One frame: the rules' clock runs up to this moment, then the page
    // shows what changed. Frames are asked for only while a ball timer runs
    // or something is left to paint; a hidden page gets none, and the rules
    // hold the game still for all but the last 100 ms of such a gap.
    let dirty = true;
    let wholeTable = true;
    let movedBalls = 0;
    let frameRequest = 0;
    let endBoxShown = false;
    const endBox = named("endBox");

    const collect = () => {
      const c = M._dm_take_changes();
      if (c & (CHANGED_BALLS | CHANGED_LINES)) dirty = true;
      if (c & CHANGED_LINES) wholeTable = true;
      movedBalls |= c & CHANGED_BALLS;
      if (c & CHANGED_SHOTS) shots.value = text(M._dm_text(0));
      if (c & CHANGED_BALLS_LEFT) ballsLeft.value = text(M._dm_text(1));
      if (c & CHANGED_INFO) info.textContent = text(M._dm_text(2));
      const ending = text(M._dm_end_box_text());
      if (ending && !endBoxShown) {
        endBoxShown = true;
        endBox.querySelector(".title").textContent = text(M._dm_end_box_title());
        named("endText", endBox).textContent = ending;
        openDialog(endBox);
      }
    };
    const frame = () => {
      frameRequest = 0;
      M._dm_advance(now());
      if (page.afterAdvance) page.afterAdvance();
      collect();
      if (dirty) {
        paint(wholeTable, movedBalls);
        dirty = false;
        wholeTable = false;
        movedBalls = 0;
      }
      schedule();
    };
    const schedule = () => {
      if (frameRequest === 0 && (dirty || M._dm_next_due() >= 0)) frameRequest = requestAnimationFrame(frame);
    };
    // An input first brings the game up to its own moment (inside the call).
    const input = (call) => {
      call();
      collect();
      schedule();
    };
    page.state = () => text(M._dm_state());

    // --- The pointer is the tip of the cue.
    const tablePoint = (e) => {
      const r = canvas.getBoundingClientRect();
      return [e.clientX - r.left, e.clientY - r.top];
    };
    let lastPointer = "mouse";
    let lastTap = null;
    canvas.addEventListener("pointermove", (e) => {
      const [x, y] = tablePoint(e);
      input(() => M._dm_aim(now(), x, y));
    });
    canvas.addEventListener("pointerdown", (e) => {
      lastPointer = e.pointerType;
      tableBox.focus({ preventScroll: true });
      if (e.pointerType === "mouse") return;
      // A touch or a pen has no hover: touching aims, a second touch close
      // by and soon after shoots, as a double-click does.
      const [x, y] = tablePoint(e);
      input(() => M._dm_aim(now(), x, y));
      const t = e.timeStamp;
      if (lastTap && t - lastTap.t < 500 && Math.hypot(x - lastTap.x, y - lastTap.y) < 24) {
        lastTap = null;
        input(() => M._dm_shoot(now()));
      } else {
        lastTap = { t, x, y };
      }
    });
    canvas.addEventListener("dblclick", (e) => {
      e.preventDefault();
      // A double tap has already shot on its own.
      if (lastPointer !== "mouse") return;
      input(() => M._dm_shoot(now()));
    });
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());

    // --- Menus and keys.
    const newGame = () => input(() => M._dm_new_game(now()));
    const instructions = named("frmInstructBox");
    const about = named("aboutBox");
    buildInstructions(instructions, layout.instructions);
    named("aboutText", about).textContent = text(M._dm_about_text());

    const showInstructions = () => {
      // Made afresh at each opening: whatever was typed is gone.
      for (const line of instructions.querySelectorAll(".line")) line.value = line.dataset.text;
      openDialog(instructions);
      narrowToFit([...instructions.querySelectorAll(".line:not(.enjoy)")]);
      named("cmdOK", instructions).focus();
    };
    const menus = setUpMenus({ mnuNew: newGame, mnuInstructions: showInstructions, mnuAbout: () => openDialog(about) });

    document.addEventListener("keydown", (e) => {
      if (e.key === "F1" || e.key === "F2") {
        // The browser's own help must not open over the game.
        e.preventDefault();
        if (document.querySelector("dialog[open]") || e.repeat) return;
        menus.close();
        if (e.key === "F1") showInstructions();
        else newGame();
        return;
      }
      if (document.querySelector("dialog[open]")) return;
      if (e.altKey && !e.ctrlKey && !e.metaKey && (e.code === "KeyG" || e.code === "KeyH")) {
        e.preventDefault();
        menus.open(e.code === "KeyG" ? 0 : 1);
      } else if (e.key === "F10" && !e.shiftKey) {
        e.preventDefault();
        menus.open(0);
      }
    });

    endBox.addEventListener("close", () => {
      if (!endBoxShown) return;
      endBoxShown = false;
      input(() => M._dm_acknowledge_end_box(now()));
      tableBox.focus({ preventScroll: true });
    });
    for (const d of [instructions, about]) d.addEventListener("close", () => tableBox.focus({ preventScroll: true }));

    // --- The clock: empty until its first tick a second after the start.
    setInterval(() => {
      clock.textContent = new Date().toLocaleTimeString();
    }, layout.clockPeriod);

    // --- The window sits in the middle of the page, with the table's
    // corner on a whole device pixel: the picture is then copied to the
    // screen as it is, never resampled.
    const win = named("Dulmar");
    const desk = win.parentElement;
    const centre = () => {
      const margin = 16;
      const w = win.offsetWidth;
      const h = win.offsetHeight;
      desk.style.minHeight = `${h + 2 * margin}px`;
      desk.style.minWidth = `${w + 2 * margin}px`;
      win.style.left = `${Math.max(margin, Math.floor((document.documentElement.clientWidth - w) / 2))}px`;
      win.style.top = `${Math.max(margin, Math.floor((window.innerHeight - h) / 2))}px`;
      const r = canvas.getBoundingClientRect();
      const ratio = window.devicePixelRatio || 1;
      const dx = (Math.round(r.left * ratio) - r.left * ratio) / ratio;
      const dy = (Math.round(r.top * ratio) - r.top * ratio) / ratio;
      win.style.left = `${parseFloat(win.style.left) + dx}px`;
      win.style.top = `${parseFloat(win.style.top) + dy}px`;
    };

    // A zoom, or a move to another screen, changes the device pixel ratio:
    // the pictures are made again at the new one. A change of ratio alone
    // fires no resize, so the page also watches the ratio itself; and a
    // resize can come before the new ratio, so both are read at the next
    // frame.
    const rescaleNow = () => {
      centre();
      if ((window.devicePixelRatio || 1) === dpr) return;
      makePictures();
      dirty = true;
      wholeTable = true;
      schedule();
    };
    const rescale = () => requestAnimationFrame(rescaleNow);
    const watchRatio = () => {
      const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
      query.addEventListener(
        "change",
        () => {
          rescale();
          watchRatio();
        },
        { once: true },
      );
    };
    window.addEventListener("resize", rescale);
    document.addEventListener("visibilitychange", () => {
      if (!document.hidden) schedule();
    });

    makePictures();
    centre();
    watchRatio();
    shots.value = text(M._dm_text(0));
    ballsLeft.value = text(M._dm_text(1));
    info.textContent = text(M._dm_text(2));
    M._dm_take_changes();
    M._dm_advance(now());
    requestAnimationFrame(() => {
      frame();
      resolveReady();
    });
    tableBox.focus({ preventScroll: true });
  }

  // The lines were written for a narrow face; where this one is wider, they
  // are narrowed (squeezed across, never made smaller) until the longest
  // fits its box, in steps of 2 %, as the desktop does.
  function narrowToFit(lines) {
    if (lines.length === 0) return;
    const style = getComputedStyle(lines[0]);
    const measure = document.createElement("canvas").getContext("2d");
    measure.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const widest = Math.max(...lines.map((line) => measure.measureText(line.value).width));
    const width = parseFloat(lines[0].dataset.width);
    // Two pixels each side, and one for the caret.
    const room = width - 6;
    let stretch = 100;
    while (stretch > 50 && (widest * stretch) / 100 > room) stretch -= 2;
    for (const line of lines) {
      line.style.width = `${(width * 100) / stretch}px`;
      line.style.transform = stretch === 100 ? "" : `scaleX(${stretch / 100})`;
    }
  }

  function openDialog(dialog) {
    if (!dialog.open) dialog.showModal();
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
    area.style.left = "0px";
    area.style.top = "0px";
    area.style.width = `${layout.size[0]}px`;
    // Taller than the dialog on purpose: it is the grey backdrop of all of it.
    area.style.height = "401px";
    area.style.backgroundColor = layout.background;
    area.tabIndex = 0;
    // The six line boxes lie 16 pixels apart but are up to 19 high: a panel
    // behind them paints their background once, so that no box covers the
    // tails of the letters above it.
    const first = layout.lines[0].rect;
    const sixth = layout.lines[5].rect;
    const linePanel = dialog.querySelector(".linepanel");
    linePanel.style.left = `${first[0]}px`;
    linePanel.style.top = `${first[1]}px`;
    linePanel.style.width = `${first[2]}px`;
    linePanel.style.height = `${sixth[1] + sixth[3] - first[1]}px`;
    layout.lines.forEach((line, i) => {
      const box = document.createElement("input");
      box.type = "text";
      box.className = i === layout.lines.length - 1 ? "line enjoy" : "line";
      box.dataset.name = line.name;
      box.dataset.text = line.text;
      box.spellcheck = false;
      box.autocomplete = "off";
      box.setAttribute("aria-label", `Instructions, line ${i + 1}`);
      const [x, y, w, h] = line.rect;
      Object.assign(box.style, { left: `${x}px`, top: `${y}px`, width: `${w}px`, height: `${h}px` });
      box.dataset.width = String(w);
      body.appendChild(box);
    });
    const [x, y, w, h] = layout.ok;
    Object.assign(ok.style, { left: `${x}px`, top: `${y}px`, width: `${w}px`, height: `${h}px` });
    // Keyboard order: OK, the backdrop, the lines; drawing order: OK on top.
    body.insertBefore(ok, area);
  }

  // The menu bar: a title opens its menu on a click or on Alt and its
  // letter; arrows move, Enter chooses, Esc closes.
  function setUpMenus(actions) {
    const titles = [...document.querySelectorAll(".menutitle")];
    const popups = titles.map((t) => t.nextElementSibling);
    let openIndex = -1;
    const items = (i) => [...popups[i].querySelectorAll(".item")];
    const close = () => {
      if (openIndex < 0) return;
      popups[openIndex].hidden = true;
      titles[openIndex].setAttribute("aria-expanded", "false");
      openIndex = -1;
    };
    const open = (i, focusFirst = true) => {
      close();
      openIndex = i;
      popups[i].hidden = false;
      titles[i].setAttribute("aria-expanded", "true");
      if (focusFirst) items(i)[0].focus();
    };
    titles.forEach((title, i) => {
      title.addEventListener("click", () => (openIndex === i ? close() : open(i)));
      title.addEventListener("keydown", (e) => {
        if (e.key === "ArrowDown" || e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          open(i);
        } else if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
          e.preventDefault();
          titles[(i + (e.key === "ArrowRight" ? 1 : titles.length - 1)) % titles.length].focus();
        }
      });
      popups[i].addEventListener("keydown", (e) => {
        const list = items(i);
        const at = list.indexOf(document.activeElement);
        if (e.key === "ArrowDown" || e.key === "ArrowUp") {
          e.preventDefault();
          list[(at + (e.key === "ArrowDown" ? 1 : list.length - 1)) % list.length].focus();
        } else if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
          e.preventDefault();
          open((i + (e.key === "ArrowRight" ? 1 : titles.length - 1)) % titles.length);
        } else if (e.key === "Escape") {
          e.preventDefault();
          close();
          title.focus();
        } else if (e.key === "Tab") {
          close();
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
    return { open, close };
  }
})();
