// Measures the web page in Debian's headless Chromium: the bundle's size over
// the wire (gzip, as a compressing local server sends it), the title's first
// frame after loading, the main thread's busy share on the title, and the
// frame period in a game beside a bare page that presents a canvas every
// 25 ms in the same browser at the same time; the title's main thread before
// and after the sound starts, a hidden tab's CPU (renderer and audio service,
// from /proc), and the first count-in after a Space 5 s after the title on a
// slow link. Reports; asserts nothing.
//   node tools/measure/web_page.cjs [--site DIR] [--loads N] [--seconds S] [--screenshot PNG]
//                                   [--phone-screenshot PNG]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {serve, launch} = require(path.join(__dirname, '..', 'web', 'browser.cjs'));

const options = {site: path.join(__dirname, '..', '..', 'build-web', 'site'), loads: 5, seconds: 15,
                 screenshot: '', 'phone-screenshot': ''};
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, '');
  if (!(name in options) || i + 1 >= process.argv.length) {
    console.error('usage: web_page.cjs [--site DIR] [--loads N] [--seconds S] [--screenshot PNG] [--phone-screenshot PNG]');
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

// CPU seconds (user + system) of the browser's renderers and its audio
// service, from /proc: the processes under the browser's own.
function chromiumCpu(rootPid) {
  const tick = 100;  // USER_HZ on Linux
  const all = fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d));
  const parent = new Map(), stats = new Map();
  for (const pid of all) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(pid, fields[1]);
      stats.set(pid, (Number(fields[11]) + Number(fields[12])) / tick);
    } catch (e) { /* gone */ }
  }
  const under = (pid) => {
    for (let p = pid; p && p !== '1' && p !== '0'; p = parent.get(p)) if (p === String(rootPid)) return true;
    return false;
  };
  const sums = {renderer: 0, audio: 0};
  for (const pid of stats.keys()) {
    if (!under(pid)) continue;
    let cmd = '';
    try { cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'); } catch (e) { continue; }
    if (cmd.includes('--type=renderer')) sums.renderer += stats.get(pid);
    else if (/AudioService|audio\.mojom/.test(cmd)) sums.audio += stats.get(pid);
  }
  return sums;
}

// A hidden tab on the title, in a browser that slows hidden tabs down as a
// user's does: before any key, then with its sound started. The figures are
// of every renderer (the blank tab in front shares the game's) and the
// audio service.
async function hiddenTab(url) {
  const {browser, close} = await launch([], {throttled: true});
  try {
    const pid = browser.process().pid;
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction(() => BeatrecallPage.firstFrameAt() > 0, {timeout: 30000});
    const cover = await browser.newPage();
    const hidden = async (what) => {
      await cover.bringToFront();
      await sleep(5000);  // the page's own wait before it suspends a silent sound, and more
      const c0 = chromiumCpu(pid), h0 = Date.now();
      await sleep(options.seconds * 1000);
      const c1 = chromiumCpu(pid), hw = (Date.now() - h0) / 1000;
      const state = await page.evaluate(() => [document.visibilityState,
        typeof BeatrecallPage.audioState === 'function' ? BeatrecallPage.audioState() : '?']);
      const r = 100 * (c1.renderer - c0.renderer) / hw, a = 100 * (c1.audio - c0.audio) / hw;
      console.log(`hidden tab on the title, ${what} (${state[0]}, audio ${state[1]}), ${hw.toFixed(1)} s: renderers ` +
                  `${r.toFixed(2)} % + audio service ${a.toFixed(2)} % = ${(r + a).toFixed(2)} % of a core (goal <= 0.5)`);
    };
    await hidden('before any key');
    await page.bringToFront();
    await page.keyboard.press('Shift');
    await page.waitForFunction(() => BeatrecallPage.soundReady(), {timeout: 30000});
    await sleep(1000);
    await hidden('its sound started');
  } finally {
    await close();
  }
}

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
      await page.goto(game.url + '?no-offline');
      await page.waitForFunction(() => BeatrecallPage.firstFrameAt() > 0, {timeout: 30000});
      firsts.push(await page.evaluate(() => BeatrecallPage.firstFrameAt()));
      transferred = game.stats.sent - before;
      await page.close();
    }
    firsts.sort((a, b) => a - b);
    console.log(`title's first frame after navigation start, ${firsts.length} loads: median ` +
                `${quantile(firsts, 0.5).toFixed(0)} ms, slowest ${firsts[firsts.length - 1].toFixed(0)} ms ` +
                `(goal <= 1500 ms); one load took ${mb(transferred)} over the wire ` +
                `(the page of c10ae5f fetched its sound only at the first key)`);

    // ---- Main thread on the title ----
    const page = await browser.newPage();
    await page.setViewport({width: 640, height: 400});
    await page.goto(game.url + '?no-offline');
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

    // ---- The same title after the sound started (a key that is not the game's) ----
    await page.keyboard.press('Shift');
    await page.waitForFunction(() => BeatrecallPage.soundReady(), {timeout: 30000});
    await sleep(1500);
    {
      const s0 = await page.metrics();
      const t1 = Date.now();
      await sleep(options.seconds * 1000);
      const s1 = await page.metrics();
      const w = (Date.now() - t1) / 1000;
      const withSound = (s1.TaskDuration - s0.TaskDuration) / w;
      console.log(`title with the sound started, ${w.toFixed(1)} s: main thread busy ${(100 * withSound).toFixed(2)} % ` +
                  `of a core, ${(100 * (withSound - busy)).toFixed(2)} points above the same page before the sound ` +
                  `(goal <= 0.3)`);
    }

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
    await page.close();
    await floorContext.close();

    // ---- A slow link: a Space 5 s after the title, the first count-in ----
    {
      const slowContext = await browser.createBrowserContext();
      const slow = await slowContext.newPage();
      const cdp = await slow.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8});
      await slow.goto(game.url + '?no-offline', {waitUntil: 'domcontentloaded'});
      await slow.waitForFunction(() => BeatrecallPage.firstFrameAt() > 0, {timeout: 60000, polling: 50});
      const titleAt = await slow.evaluate(() => BeatrecallPage.firstFrameAt());
      // The page's own record of note-ons where it has one; else those the
      // synthesizer got (midiLog) against those the game sent, counted here.
      await slow.evaluate(() => {
        window.sentNoteOns = 0;
        const midi = BeatrecallPage.midi;
        BeatrecallPage.midi = (m) => { if ((m & 0xf0) === 0x90 && (m >>> 16) & 0x7f) ++window.sentNoteOns; midi(m); };
      });
      await sleep(5000);
      await slow.keyboard.down('Space');
      await sleep(40);
      await slow.keyboard.up('Space');
      const keyAt = await slow.evaluate(() => performance.now());
      await sleep(6000);
      const got = await slow.evaluate((after) => {
        const heard = BeatrecallPage.midiLog.filter((m) => typeof m === 'number' && (m & 0xf0) === 0x90 && (m >>> 16) & 0x7f).length;
        const ready = typeof BeatrecallPage.soundLoadedAt === 'function' ? BeatrecallPage.soundLoadedAt() : -1;
        return {heard, ready, state: BeatrecallPage.soundReady()};
      }, keyAt);
      const sent = await slow.evaluate(() => window.sentNoteOns);
      console.log(`slow link (1.6 Mbit/s down, 0.75 up, 150 ms): title at ${titleAt.toFixed(0)} ms, sound ` +
                  (got.ready > 0 ? `ready at ${got.ready.toFixed(0)} ms` : `ready ${got.state ? 'after the key' : 'never'}`) +
                  `; a Space 5 s after the title: ${got.heard} of ${sent} note-ons of the first 6 s reached ` +
                  `the synthesizer (${sent - got.heard} lost; goal 0)`);
      await slowContext.close();
    }

    // ---- A phone in portrait, for the README ----
    if (options['phone-screenshot']) {
      const phoneContext = await browser.createBrowserContext();
      const phone = await phoneContext.newPage();
      await phone.setViewport({width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
      await phone.goto(game.url + '?no-offline');
      await phone.waitForFunction(() => BeatrecallPage.firstFrameAt() > 0, {timeout: 30000});
      await sleep(2500);
      await phone.screenshot({path: options['phone-screenshot']});
      console.log(`phone screenshot: ${options['phone-screenshot']}`);
      await phoneContext.close();
    }
    await close();
    await hiddenTab(game.url + '?no-offline');
  } finally {
    await close().catch(() => {});
    game.server.close();
    bare.server.close();
    fs.rmSync(bareDir, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
