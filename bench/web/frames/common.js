// What bench/web/frames/frames.html draws with: ten 17 px balls that move at their own
// 20 ms ticks, out of phase (as a game's balls are, each started by its own
// contact), drawn from pictures at whole pixels; only the squares that
// moved are painted again.
/* exported makeCircles, advance, drawer */
const W = 315, H = 464, SIZE = 17;
function makeCircles() {
  const c = [];
  for (let i = 0; i < 10; i++) c.push({ x: 20 + 25 * i, y: 30 + 37 * i, vx: 1.5 + 0.3 * i, vy: 2.7 - 0.2 * i, phase: i * 2, n: 0 });
  return c;
}
function advance(circles, now) {
  let changed = false;
  for (const c of circles) {
    const due = Math.floor((now - c.phase) / 20);
    while (c.n < due) {
      c.n++;
      c.x += c.vx; c.y += c.vy;
      if (c.x < 0 || c.x > W - SIZE) { c.vx = -c.vx; c.x += 2 * c.vx; }
      if (c.y < 0 || c.y > H - SIZE) { c.vy = -c.vy; c.y += 2 * c.vy; }
      changed = true;
    }
  }
  return changed;
}
function sprite(make) {
  const s = make(SIZE, SIZE);
  const g = s.getContext("2d");
  g.fillStyle = "#fff"; g.strokeStyle = "#000";
  g.beginPath(); g.arc(SIZE / 2, SIZE / 2, (SIZE - 1) / 2, 0, 2 * Math.PI); g.fill(); g.stroke();
  return s;
}
function tablePic(make) {
  const s = make(W, H);
  const g = s.getContext("2d");
  g.fillStyle = "rgb(0,128,0)"; g.fillRect(0, 0, W, H);
  g.strokeStyle = "rgb(128,0,0)"; g.lineWidth = 20; g.strokeRect(0, 0, W, H);
  return s;
}
function drawer(ctx, make) {
  const table = tablePic(make), ball = sprite(make);
  const shown = [];
  return (circles, whole) => {
    ctx.save();
    if (!whole) {
      ctx.beginPath();
      circles.forEach((c, i) => {
        const x = Math.round(c.x), y = Math.round(c.y);
        const s = shown[i];
        if (s && s.x === x && s.y === y) return;
        if (s) ctx.rect(s.x, s.y, SIZE, SIZE);
        ctx.rect(x, y, SIZE, SIZE);
      });
      ctx.clip();
    }
    ctx.drawImage(table, 0, 0);
    circles.forEach((c, i) => { shown[i] = { x: Math.round(c.x), y: Math.round(c.y) }; ctx.drawImage(ball, shown[i].x, shown[i].y); });
    ctx.restore();
  };
}
