// Measures the web page in Debian's headless Chromium: the bundle's size over
// the wire (gzip, as a compressing local server sends it), the title's first
// frame after loading, the main thread's busy share on the title, and the
// frame period in a game beside a bare page that presents a canvas every
// 25 ms in the same browser at the same time. Reports; asserts nothing.
//   node tools/measure/web_page.cjs [--site DIR] [--loads N] [--seconds S] [--screenshot PNG]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {serve, launch} = require(path.join(__dirname, '..', 'web', 'browser.cjs'));

const options = {site: path.join(__dirname, '..', '..', 'build-web', 'site'), loads: 5, seconds: 15,
                 screenshot: ''};
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, '');
  if (!(name in options) || i + 1 >= process.argv.length) {
    console.error('usage: web_page.cjs [--site DIR] [--loads N] [--seconds S] [--screenshot PNG]');
    process.exit(2);
  }
  options[name] = typeof options[name] === 'number' ? Number(process.argv[i + 1]) : process.argv[i + 1];
}
const site = path.resolve(options.site);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';

function quantile(sorted, q) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor(q * (sorted.length - 1) + 0.5))];
}
function periods(times) {
  const d = [];
  for (let i = 1; i < times.length; ++i) d.push(times[i] - times[i - 1]);
  return d.sort((a, b) => a - b);
}

// The floor: a canvas of the same size given a new image every 25 ms, its
// timer kept to the deadline as the game's rests are.
const kBarePage = `<!doctype html><title>bare</title><canvas id="c" width="300" height="150"></canvas>
<script>
const c = document.getElementById('c').getContext('2d');
const image = c.createImageData(300, 150);
const times = [];
let deadline = performance.now(), n = 0;
function frame() {
  const now = performance.now();
  // A timer may fire a little before its time: wait on to the deadline.
  if (now < deadline) return setTimeout(frame, deadline - now);
  image.data.fill(++n & 255);
  c.putImageData(image, 0, 0);
  times.push(now);
  if (times.length > 4096) times.shift();
  do deadline += 25; while (deadline <= now);
  setTimeout(frame, deadline - now);
}
frame();
window.frameTimes = () => times.slice();
</script>`;

async function main() {
  // ---- Size ----
  let raw = 0, wire = 0;
  const rows = [];
  for (const name of fs.readdirSync(site).sort()) {
    const bytes = fs.readFileSync(path.join(site, name));
    const gz = zlib.gzipSync(bytes, {level: 6}).length;
    raw += bytes.length;
    wire += gz;
    rows.push(`  ${name.padEnd(32)} ${String(bytes.length).padStart(10)} ${String(gz).padStart(10)}`);
  }
  console.log(`bundle ${site}: files, bytes, gzip bytes\n${rows.join('\n')}`);
  console.log(`bundle: ${mb(raw)} on disk, ${mb(wire)} over the wire with gzip (goal <= 8 MB)` +
              (fs.existsSync(path.join(site, 'beatrecall-gm.sf2')) ? '' : ' -- NO SOUNDFONT in the site'));

  const game = await serve(site, {gzip: true});
  const bareDir = fs.mkdtempSync(path.join(os.tmpdir(), 'beatrecall-bare-'));
  fs.writeFileSync(path.join(bareDir, 'index.html'), kBarePage);
  const bare = await serve(bareDir);
  const {browser, close} = await launch();
  try {
    // ---- The title's first frame ----
    const firsts = [];
    let transferred = 0;
    for (let i = 0; i < options.loads; ++i) {
      const page = await browser.newPage();
      const before = game.stats.sent;
      await page.goto(game.url);
      await page.waitForFunction(() => BeatrecallPage.firstFrameAt() > 0, {timeout: 30000});
      firsts.push(await page.evaluate(() => BeatrecallPage.firstFrameAt()));
      transferred = game.stats.sent - before;
      await page.close();
    }
    firsts.sort((a, b) => a - b);
    console.log(`title's first frame after navigation start, ${firsts.length} loads: median ` +
                `${quantile(firsts, 0.5).toFixed(0)} ms, slowest ${firsts[firsts.length - 1].toFixed(0)} ms ` +
                `(goal <= 1500 ms); the page and the game's files: ${mb(transferred)} over the wire ` +
                `before the sound starts`);

    // ---- Main thread on the title ----
    const page = await browser.newPage();
    await page.setViewport({width: 640, height: 400});
    await page.goto(game.url);
    await page.waitForFunction(() => BeatrecallPage.firstFrameAt() > 0, {timeout: 30000});
    await sleep(2000);
    if (options.screenshot) {
      await page.screenshot({path: options.screenshot});
      console.log(`screenshot: ${options.screenshot}`);
    }
    const m0 = await page.metrics();
    const r0 = await page.evaluate(() => BeatrecallPage.restCounts());
    const t0 = Date.now();
    await sleep(options.seconds * 1000);
    const m1 = await page.metrics();
    const r1 = await page.evaluate(() => BeatrecallPage.restCounts());
    const wall = (Date.now() - t0) / 1000;
    const busy = (m1.TaskDuration - m0.TaskDuration) / wall;
    const script = (m1.ScriptDuration - m0.ScriptDuration) / wall;
    console.log(`title for ${wall.toFixed(1)} s: main thread busy ${(100 * busy).toFixed(2)} % of a core ` +
                `(script ${(100 * script).toFixed(2)} %) (goal <= 3 %); a second: ` +
                `${((r1.rests - r0.rests) / wall).toFixed(1)} rests, ${((r1.timers - r0.timers) / wall).toFixed(1)} timers, ` +
                `${((r1.yields - r0.yields) / wall).toFixed(1)} message yields`);

    // ---- Frame period: a game beside the bare page ----
    // In a window of its own, so that both pages are visible.
    const floorContext = await browser.createBrowserContext();
    const floor = await floorContext.newPage();
    await floor.goto(bare.url);
    await page.keyboard.down('Space');
    await sleep(40);
    await page.keyboard.up('Space');
    await sleep(3000);
    const g0 = (await page.evaluate(() => BeatrecallPage.frameTimes())).length;
    const b0 = (await floor.evaluate(() => frameTimes())).length;
    const gm0 = await page.metrics(), bm0 = await floor.metrics();
    const p0 = Date.now();
    await sleep(options.seconds * 1000);
    const gm1 = await page.metrics(), bm1 = await floor.metrics();
    const playWall = (Date.now() - p0) / 1000;
    const gameTimes = (await page.evaluate(() => BeatrecallPage.frameTimes())).slice(g0);
    const bareTimes = (await floor.evaluate(() => frameTimes())).slice(b0);
    const gp = periods(gameTimes), bp = periods(bareTimes);
    const line = (name, p) => `${name}: ${p.length} periods, median ${quantile(p, 0.5).toFixed(2)} ms, ` +
        `p99 ${quantile(p, 0.99).toFixed(2)} ms, longest ${p[p.length - 1].toFixed(2)} ms`;
    console.log(line('game frames (a game nobody answers)', gp));
    console.log(line('bare page, side by side', bp));
    console.log(`goal: median <= 25.5 ms (${quantile(gp, 0.5).toFixed(2)}), p99 within 1 ms of the bare ` +
                `page's (${(quantile(gp, 0.99) - quantile(bp, 0.99)).toFixed(2)} ms)`);
    console.log(`main thread busy in play ${(100 * (gm1.TaskDuration - gm0.TaskDuration) / playWall).toFixed(2)} %, ` +
                `bare page ${(100 * (bm1.TaskDuration - bm0.TaskDuration) / playWall).toFixed(2)} % of a core`);
    console.log(`visibility: game ${await page.evaluate(() => document.visibilityState)}, ` +
                `bare ${await floor.evaluate(() => document.visibilityState)}`);
  } finally {
    await close();
    game.server.close();
    bare.server.close();
    fs.rmSync(bareDir, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
