// --- The table: the picture and the lines drawn on it on the canvas;
// over it the balls and the keys' aim mark, each a small canvas of its
// own that the browser's compositor moves. While the balls roll the
// page hands the compositor their places ahead (follow), one step at
// each of their ticks on whole device pixels, so that no frame is drawn
// on the page's thread for a ball's move. All at the device pixel ratio,
// so that nothing is scaled up.
function tableCanvas(canvas, rules, layout) {
  // Drawn by the processor, as the lines' drawing of its own (below) is.
  const ctx = canvas.getContext("2d", { alpha: false, willReadFrequently: true });
  const pictures = tablePictures(canvas, rules);
  const { balls, mark } = pictures;
  let whole = true;

  // A ball is drawn at the device pixel nearest its place.
  const snap = (v) => Math.floor(v * pictures.ratio + 0.5);
  // The aim mark's centre lies on the aim point; it is drawn, like a
  // ball, at the device pixel nearest its corner (null: none).
  let markPoint = null;
  // Where the mark was placed (null: hidden; undefined: not yet placed).
  let markShown = undefined;
  const markPlace = () =>
    markPoint && { x: snap(markPoint.x - layout.aimMark.centre), y: snap(markPoint.y - layout.aimMark.centre) };
  const samePlace = (a, b) => (a === null ? b === null : b != null && a.x === b.x && a.y === b.y);
  let linesDue = true;
  const lines = tableLines(ctx, rules, layout);
  return {
    // What the rules said changed; painted at the next paint().
    note(changes) {
      if (changes.lines) linesDue = true;
    },
    // The keys' aim point to mark, or null; painted at the next paint().
    mark(point) {
      markPoint = point;
    },
    dirty: () => whole || linesDue || !samePlace(markPlace(), markShown),
    paint() {
      // Due again at the next frame while a whole drawing goes on.
      if (whole || linesDue) linesDue = lines.paint(pictures.table, pictures.ratio, whole);
      whole = false;
      const m = markPlace();
      if (!samePlace(m, markShown)) {
        if (m) placeLayer(mark, m.x, m.y, true);
        else mark.style.opacity = "0";
        markShown = m;
      }
    },
    // The balls where the game has them now, and from now on as `plan`
    // moves them (rules.plan()), the first of its moments `lead` ms
    // after now.
    follow(plan, lead) {
      followPlan(balls, rules, plan, lead, snap);
    },
    // The pictures made again where the ratio changed; true if so.
    rescale() {
      if (deviceRatio() === pictures.dpr) return false;
      pictures.make();
      whole = true;
      markShown = undefined;
      return true;
    },
    // The ratio the pictures were made at, which the balls' plan snaps to.
    get ratio() {
      return pictures.ratio;
    },
  };
}

// The table's picture, and the balls and the aim mark as layers over the
// canvas, each a small canvas of its own, made at the device pixel ratio.
// The layer counts in the pictures' pixels, scaled down to the table's as
// a whole: every size and place in it is a whole number, which a ratio
// such as 1.25 would not make of each one divided.
function tablePictures(canvas, rules) {
  const layer = document.createElement("div");
  layer.className = "balls";
  canvas.after(layer);
  const sprite = () => {
    const c = document.createElement("canvas");
    layer.appendChild(c);
    return c;
  };
  // The last ball last: it lies on top where balls overlap; the mark over
  // everything: the aim point shows on a ball too.
  const balls = [];
  for (let n = 1; n <= rules.ballCount; ++n) balls[n] = sprite();
  const made = { balls, mark: sprite(), table: null, dpr: 0, ratio: 1 };
  const put = (c, image) => {
    c.width = image.width;
    c.height = image.height;
    c.style.width = `${image.width}px`;
    c.style.height = `${image.height}px`;
    c.getContext("2d").putImageData(image, 0, 0);
  };
  // Made for the window's ratio (dpr), at the same ratio but never above
  // the look's largest (ratio).
  made.make = () => {
    made.dpr = deviceRatio();
    const table = rules.tablePicture(made.dpr);
    made.ratio = rules.pictureRatio();
    made.table = document.createElement("canvas");
    made.table.width = table.width;
    made.table.height = table.height;
    made.table.getContext("2d").putImageData(table, 0, 0);
    canvas.width = table.width;
    canvas.height = table.height;
    layer.style.width = `${table.width}px`;
    layer.style.height = `${table.height}px`;
    layer.style.transform = `scale(${1 / made.ratio})`;
    for (let n = 1; n <= rules.ballCount; ++n) put(balls[n], rules.ballPicture(n, made.dpr));
    put(made.mark, rules.aimMarkPicture(made.dpr));
  };
  made.make();
  return made;
}

// A layer's place on whole pixels of its pictures. Hidden by opacity, not
// visibility: the compositor animates only the one.
const translate = (x, y) => `translate(${x}px, ${y}px)`;
function placeLayer(c, x, y, shown) {
  c.style.transform = translate(x, y);
  c.style.opacity = shown ? "1" : "0";
}

// The balls where the game has them now, and from now on as `plan` moves
// them (rules.plan()), the first of its moments `lead` ms after now: one
// animation a ball, a step at each of its ticks, which the compositor runs.
function followPlan(balls, rules, plan, lead, snap) {
  const steps = [];
  for (let n = 1; n <= rules.ballCount; ++n) {
    for (const a of balls[n].getAnimations()) a.cancel();
    const shown = rules.ballVisible(n);
    const x = snap(rules.ballLeft(n));
    const y = snap(rules.ballTop(n));
    placeLayer(balls[n], x, y, shown);
    steps[n] = [{ at: 0, x, y, shown }];
  }
  const e = plan.entries;
  for (let i = 0; i < e.length; i += 5) steps[e[i]].push({ at: e[i + 1], x: e[i + 2], y: e[i + 3], shown: e[i + 4] === 1 });
  const start = document.timeline.currentTime === null ? null : performance.now() - lead;
  for (let n = 1; n <= rules.ballCount; ++n) {
    const s = steps[n];
    if (s.length < 2) continue;
    const length = s[s.length - 1].at;
    const frames = s.map((p) => ({
      offset: p.at / length,
      transform: translate(p.x, p.y),
      opacity: p.shown ? 1 : 0,
      easing: "step-end",
    }));
    const a = balls[n].animate(frames, { duration: length, fill: "forwards" });
    if (start !== null) a.startTime = start;
  }
}

// The lines on the table's canvas. The rules only add lines, or start
// another drawing (a new generation): while the generation stays, only the
// lines added since the last paint are drawn. Another generation's whole
// drawing is made on a canvas of its own, at most kFrameMs of it a frame,
// and shown when it is whole, the last one shown meanwhile: a replay of
// tens of thousands of lines takes a few frames to show them, and the page
// runs on. At another scale the canvas holds nothing to show meanwhile:
// the drawing is made on it at once.
function tableLines(ctx, rules, layout) {
  const kFrameMs = 8;
  let drawnGeneration = -1;
  let drawnCount = 0;
  // The whole drawing under way: its canvas and how many lines it holds.
  let work = null;
  const colours = new Map();
  const colour = (rgb) => {
    let c = colours.get(rgb);
    if (c === undefined) colours.set(rgb, (c = `#${(rgb >>> 0).toString(16).padStart(6, "0")}`));
    return c;
  };
  // Each line is stroked on its own, as the desktop draws them: one path
  // for many would blend their overlaps otherwise. The lines given, five
  // numbers each, until `deadline` (performance.now()); how many were
  // drawn.
  const stroke = (to, lines, ratio, deadline) => {
    // Table pixel (x, y) has its centre at (x + 0.5, y + 0.5).
    to.setTransform(ratio, 0, 0, ratio, 0.5 * ratio, 0.5 * ratio);
    to.lineWidth = layout.linePen;
    to.lineCap = "round";
    let style = "";
    let k = 0;
    for (; k < lines.length; k += 5) {
      if (k % 2560 === 0 && k > 0 && deadline < Infinity) {
        // Every 512 lines the drawing is done (a pixel read back), so that
        // the time taken is the drawing's and not only its recording's.
        to.getImageData(0, 0, 1, 1);
        if (performance.now() > deadline) break;
      }
      // No part of this line shows on the table (its ends are NaN).
      if (Number.isNaN(lines[k])) continue;
      const c = colour(lines[k + 4]);
      if (c !== style) to.strokeStyle = style = c;
      to.beginPath();
      to.moveTo(lines[k], lines[k + 1]);
      to.lineTo(lines[k + 2], lines[k + 3]);
      to.stroke();
    }
    to.setTransform(1, 0, 0, 1, 0, 0);
    return k / 5;
  };
  return {
    // The canvas brought up to the rules' lines, drawn at `ratio`: all of
    // them over the bare `picture` where `whole` or the drawing is another.
    // True while a whole drawing goes on at the next frames.
    paint(picture, ratio, whole) {
      const generation = rules.linesGeneration();
      const count = rules.lineCount();
      if (whole) {
        // Another scale: the canvas was cleared, and holds no drawing to
        // show meanwhile, so the drawing is made on it at once.
        work = null;
        page.drawing = false;
        ctx.drawImage(picture, 0, 0);
        stroke(ctx, rules.linesFrom(0), ratio, Infinity);
        drawnGeneration = generation;
        drawnCount = count;
        page.frames += 1;
        return false;
      }
      if (generation !== drawnGeneration || count < (work ? work.count : drawnCount)) {
        const c = document.createElement("canvas");
        c.width = ctx.canvas.width;
        c.height = ctx.canvas.height;
        work = { ctx: c.getContext("2d", { alpha: false, willReadFrequently: true }), count: 0 };
        work.ctx.drawImage(picture, 0, 0);
        drawnGeneration = generation;
      }
      if (work) {
        work.count += stroke(work.ctx, rules.linesFrom(work.count), ratio, performance.now() + kFrameMs);
        page.drawing = work.count < count;
        if (page.drawing) return true;
        ctx.drawImage(work.ctx.canvas, 0, 0);
        drawnCount = work.count;
        work = null;
      } else {
        if (count === drawnCount) return false;
        stroke(ctx, rules.linesFrom(drawnCount), ratio, Infinity);
        drawnCount = count;
      }
      page.frames += 1;
      return false;
    },
  };
}
