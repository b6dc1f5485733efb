// Records real sessions of the web page in Debian's headless Chromium, as
// regression fixtures: the page served by `python3 -m http.server` on
// 127.0.0.1, keys pressed through the DevTools protocol (puppeteer-core, as
// the project's page test does), and the journal the page's link saves taken
// in the same moment as the trace that ?trace keeps.
//   node record_page.cjs BASE_CHECKOUT OUT_DIR [SESSION ...]
// Sessions: web_recall_easy_gameover, web_input_closed.
// The page has no shut-down (leaving it ends the game with it), so its
// journal has no `end` line; the one kept is the last taken before the page
// is reloaded.
'use strict';
const {spawn} = require('child_process');
const fs = require('fs');
const net = require('net');
const path = require('path');

const [base, out, ...wanted] = process.argv.slice(2).map((a, i) => (i < 2 ? path.resolve(a) : a));
const {launch} = require(path.join(base, 'tools', 'web', 'browser.cjs'));
const site = path.join(base, 'build-web', 'site');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A seeded generator, so that a session's presses are the same each run
// (the game's own timing still varies).
function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

function freePort() {
  return new Promise((resolve) => {
    const srv = net.createServer();
    srv.listen(0, '127.0.0.1', () => {
      const {port} = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

async function serveSite() {
  const port = await freePort();
  const server = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', String(port)],
                       {cwd: site, stdio: 'ignore'});
  for (let i = 0; i < 100; ++i) {
    const up = await new Promise((resolve) => {
      const c = net.connect(port, '127.0.0.1', () => { c.end(); resolve(true); });
      c.on('error', () => resolve(false));
    });
    if (up) break;
    await sleep(50);
  }
  return {server, url: `http://127.0.0.1:${port}/`};
}

// Empty until the game's module has made its files.
const traceText = (page) => page.evaluate(() => {
  try {
    return BeatrecallPage.fileText('/session.trace');
  } catch (e) {
    return '';
  }
});

async function waitTrace(page, test, ms, what) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (test(await traceText(page))) return;
    await sleep(200);
  }
  throw new Error('timed out waiting for ' + what);
}

async function press(page, key, holdMs = 40) {
  await page.keyboard.down(key);
  await sleep(holdMs);
  await page.keyboard.up(key);
}

const count = (text, part) => text.split(part).length - 1;
const cursorRow = (t) => {
  const m = [...t.matchAll(/^text 20 (\d+) p1 12 "\u25cf"$/gm)].pop();
  return m ? (Number(m[1]) - 82) / 20 : -1;
};

async function title(page) {
  await waitTrace(page, (t) => t.lastIndexOf('"Beatrecall"') > t.lastIndexOf('\nstart ') &&
                  t.slice(t.lastIndexOf('"Beatrecall"')).includes('\npresent\n'), 15000, 'the title');
  await sleep(300);
}

// A tap may fall between the title's two reads of a key: tap again.
async function cursorTo(page, row, log) {
  for (let i = 0; i < 12; ++i) {
    const now = cursorRow(await traceText(page));
    if (now === row) return log(`cursor on ${row}`);
    await press(page, now < row ? 'j' : 'f');
    await sleep(400);
  }
  throw new Error('the cursor does not move');
}

async function startGame(page, mode, log) {
  const starts = count(await traceText(page), '\nstart ');
  await cursorTo(page, mode, log);
  log(`Space: start mode ${mode}`);
  await press(page, 'Space');
  await waitTrace(page, (t) => count(t, '\nstart ') > starts, 5000, 'the start');
}

// A random key every 0.2 to 0.6 s until the game over or `ms`.
async function play(page, ms, random, log, stopAtGameOver = true) {
  const overs = count(await traceText(page), '\ngameover ');
  const end = Date.now() + ms;
  let presses = 0;
  while (Date.now() < end) {
    if (stopAtGameOver && count(await traceText(page), '\ngameover ') > overs) break;
    await press(page, ['Space', 'f', 'j'][Math.floor(random() * 3)], 30 + Math.floor(random() * 40));
    ++presses;
    await sleep(200 + random() * 400);
  }
  log(`${presses} presses`);
}

// Answers the notes it can see: the page flushes the trace when it is read,
// so the latest frame line is at most a frame old. Step n of the stage's
// pattern is at clock n * step; `skip` leaves some notes unanswered.
async function playBot(page, ms, random, log, {skip = 0.2, stopAtGameOver = true} = {}) {
  const state = () => page.evaluate(() => {
    const t = BeatrecallPage.fileText('/session.trace');
    const stage = t.lastIndexOf('\nstage '), frame = t.lastIndexOf('\nframe ');
    return {stage: stage < 0 ? '' : t.slice(stage + 1, t.indexOf('\n', stage + 1)),
            frame: frame < 0 ? '' : t.slice(frame + 1, t.indexOf('\n', frame + 1)),
            overs: t.split('\ngameover ').length - 1};
  });
  const overs = (await state()).overs;
  const end = Date.now() + ms;
  let stageLine = '', seen = null, done = new Set(), presses = 0;
  while (Date.now() < end) {
    const s = await state();
    const now = Date.now();
    if (stopAtGameOver && s.overs > overs) break;
    if (s.stage !== stageLine) {
      stageLine = s.stage;
      seen = null;
      done = new Set();
    }
    const kv = Object.fromEntries(stageLine.split(' ').slice(2).map((x) => x.split('=')));
    const rate = Number(kv.speed) / 25;
    const clock = Number((/clock=(-?\d+)/.exec(s.frame) || [])[1]);
    if (!seen || clock !== seen.clock) seen = {clock, at: now};
    if (kv.phase === '1' && s.frame) {
      const clockNow = seen.clock + rate * (now - seen.at);
      const step = Number(kv.step);
      for (let n = 0; n < kv.pattern.length; ++n) {
        const at = n * step;
        if (done.has(n) || at < clockNow - step / 2) continue;
        if (at - rate * 8 <= clockNow) {
          done.add(n);
          if (kv.pattern[n] === '1' && random() >= skip) {
            await press(page, ['Space', 'f', 'j'][Math.floor(random() * 3)], 40);
            ++presses;
          }
        }
        break;
      }
    }
    await sleep(5);
  }
  log(`${presses} presses by the bot`);
}

async function answerPrompt(page, log) {
  await waitTrace(page, (t) => t.trimEnd().endsWith('"PRESS SPACE KEY"'), 60000, 'the prompt');
  const t = await traceText(page);
  log(t.split('\n').filter((l) => l.startsWith('gameover ')).pop());
  await sleep(1000);
  const saves = count(t, '\nsave\n');
  log('hold Space at the prompt');
  await press(page, 'Space', 150);
  await waitTrace(page, (t) => count(t, '\nsave\n') > saves, 5000, 'the save');
  await title(page);
}

// The journal through the page's own link, and the trace, in one moment:
// the game does not run between the two reads.
async function snapshot(page, browser, context, downloads) {
  fs.rmSync(downloads, {recursive: true, force: true});
  fs.mkdirSync(downloads, {recursive: true});
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads,
                                                 browserContextId: context.id});
  const taken = await page.evaluate(() => {
    document.getElementById('save-journal').click();
    return {trace: BeatrecallPage.fileText('/session.trace'), journal: BeatrecallPage.fileText('/session.journal')};
  });
  const file = path.join(downloads, 'beatrecall-session.journal');
  for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await sleep(100);
  await sleep(300);
  const journal = fs.readFileSync(file, 'utf8');
  if (journal !== taken.journal) throw new Error('the saved journal is not the page\'s file');
  return {journal, trace: taken.trace};
}

const sessions = {
  // Recall easy from an empty best list: the bot, then random presses to the game over,
  // the prompt answered, back on the title; then the page is reloaded.
  async web_recall_easy_gameover(page, log, random) {
    await title(page);
    await cursorTo(page, 1, log);
    await cursorTo(page, 0, log);
    await startGame(page, 0, log);
    await playBot(page, 30000, random, log);
    await play(page, 30000, random, log);
    await answerPrompt(page, log);
    await sleep(800);
  },
  // The input mode, a few seconds of the bot, then the page is reloaded
  // mid-play.
  async web_input_closed(page, log, random) {
    await title(page);
    await startGame(page, 2, log);
    await playBot(page, 6000, random, log, {stopAtGameOver: false});
  },
};

async function main() {
  fs.mkdirSync(out, {recursive: true});
  const {server, url} = await serveSite();
  const {browser, close} = await launch();
  let failed = 0;
  try {
    for (const name of wanted.length ? wanted : Object.keys(sessions)) {
      const t0 = Date.now();
      const logLines = [];
      const log = (s) => {
        const line = `${((Date.now() - t0) / 1000).toFixed(2).padStart(7)} ${s}`;
        console.log(`[${name}] ${line}`);
        logLines.push(line);
      };
      const context = await browser.createBrowserContext();  // a storage of its own
      const page = await context.newPage();
      page.on('console', (m) => log(`console ${m.type()}: ${m.text()}`));
      page.on('pageerror', (e) => log(`page error: ${e.message}`));
      try {
        log(`open ${url}?trace`);
        await page.goto(url + '?trace');
        await sessions[name](page, log, rng([...name].reduce((h, c) => h * 31 + c.charCodeAt(0), 7)));
        const {journal, trace} = await snapshot(page, browser, context, path.join(out, name + '.downloads'));
        fs.writeFileSync(path.join(out, name + '.journal'), journal);
        fs.writeFileSync(path.join(out, name + '.trace'), trace);
        log(`journal ${journal.length} bytes, trace ${trace.length} bytes; reload the page`);
        await page.reload();
        await title(page);
        log('done');
      } catch (e) {
        log(`FAILED: ${e.stack || e}`);
        failed += 1;
      } finally {
        fs.writeFileSync(path.join(out, name + '.log'), logLines.join('\n') + '\n');
        await context.close();
      }
    }
  } finally {
    await close();
    server.kill();
  }
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
