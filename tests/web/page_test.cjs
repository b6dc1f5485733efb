// The page in headless Chromium, as a player meets it: the title as the
// native runner draws it, keys that start a game whose count-in reaches the
// synthesizer in the trace's order, a game over whose best list survives a
// reload, a journal that the native runner replays to the page's trace, and
// no console errors on the way. Then the page on a phone: taps on the pads
// and the picture as the keys' own reads, the picture's scale on a phone and
// a laptop, the first count-in heard whole on a slow link, and the page
// loaded and played from its offline copy with the server gone.
//   node page_test.cjs SITE_DIR NATIVE_REPLAY SCREENS_DIR WORK_DIR NODE_REPLAY_JS
'use strict';
const assert = require('assert');
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {readPng} = require('./png.cjs');
const {serve, launch} = require(path.join(__dirname, '..', '..', 'tools', 'web', 'browser.cjs'));

const [site, nativeReplay, screens, work, nodeReplay] = process.argv.slice(2).map((p) => path.resolve(p));
const kWidth = 300, kHeight = 150;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Equal, or differing on slanted lines only: at most 2 % of the pixels, by
// at most 32 levels.
function compareFrames(page, native) {
  let differing = 0, worst = 0;
  for (let i = 0; i < kWidth * kHeight; ++i) {
    let d = 0;
    for (let k = 0; k < 3; ++k) d = Math.max(d, Math.abs(page[i * 4 + k] - native.rgb[i * 3 + k]));
    if (d > 0) ++differing;
    worst = Math.max(worst, d);
  }
  return {differing, worst, ok: differing === 0 || (differing <= 0.02 * kWidth * kHeight && worst <= 32)};
}

function midiLines(trace) {
  return trace.split('\n').filter((l) => l.startsWith('midi ')).map((l) => Number(l.slice(5)));
}

// The title is up once its first frame is presented (the trace says so; a
// pump may show the half-drawn screen before).
async function waitForTitle(page) {
  await page.waitForFunction(() => /\npresent\n/.test(BeatrecallPage.fileText('/session.trace')),
                             {timeout: 15000, polling: 100});
}

async function press(page, key, holdMs = 40) {
  await page.keyboard.down(key);
  await sleep(holdMs);
  await page.keyboard.up(key);
}

// Nobody answers: the game is over within half a minute; Space then saves,
// and the title comes back.
async function playToGameOverAndSave(page, {started = false} = {}) {
  if (!started) await press(page, 'Space');
  await page.waitForFunction(
      () => BeatrecallPage.fileText('/session.trace').includes('"GAME OVER"'), {timeout: 40000, polling: 500});
  await sleep(1500);
  const saves = (await page.evaluate(() => BeatrecallPage.fileText('/session.trace'))).split('\nsave').length;
  await press(page, 'Space');
  await page.waitForFunction(
      (before) => BeatrecallPage.fileText('/session.trace').split('\nsave').length > before,
      {timeout: 10000, polling: 200}, saves);
  await sleep(500);
}

// The places of the last title drawn: its levels above Lv.0.
function placesShown(trace) {
  const title = trace.slice(trace.lastIndexOf('"Beatrecall"'));
  return (title.match(/^text 160 \d+ p\d+ 12 "Lv\.[1-9]\d*"$/gm) || []).length;
}

// The trace's cursor row on the title (0 to 2), -1 when none is drawn.
function cursorRow(trace) {
  const cursor = [...trace.matchAll(/^text 20 (\d+) p1 12 "\u25cf"$/gm)].pop();
  return cursor ? (Number(cursor[1]) - 82) / 20 : -1;
}

// Touches through the DevTools protocol: each finger a point at the centre
// of an element; Chromium turns them into pointer events as a phone's.
async function centreOf(page, selector) {
  return page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return {x: r.x + r.width / 2, y: r.y + r.height / 2};
  });
}
async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points.map((p, id) => ({x: p.x, y: p.y, id}))});
}
async function tap(cdp, points, holdMs = 0) {
  await touch(cdp, 'touchStart', points);
  if (holdMs) await sleep(holdMs);
  await touch(cdp, 'touchEnd', []);
}

// The native runner replays the page's journal: its trace is the page's,
// up to at most one frame that the page drew after its last platform call.
function replayMatches(work, name, journal, pageTrace) {
  const journalFile = path.join(work, `${name}.journal`);
  fs.writeFileSync(journalFile, journal);
  fs.writeFileSync(path.join(work, `${name}.trace`), pageTrace);
  const replayDir = path.join(work, `${name}-replay`);
  fs.mkdirSync(replayDir, {recursive: true});
  const nativeFile = path.join(work, `${name}.native.trace`);
  try {
    execFileSync(nativeReplay, ['--trace', nativeFile, journalFile], {cwd: replayDir, stdio: ['ignore', 'ignore', 'pipe']});
  } catch (e) {
    // A journal that stops before the shut-down ends with status 3.
  }
  const nativeTrace = fs.existsSync(nativeFile) ? fs.readFileSync(nativeFile, 'utf8') : '';
  const a = pageTrace.split('\n'), b = nativeTrace.split('\n');
  b.pop();
  let first = -1;
  for (let i = 0; i < b.length; ++i)
    if (a[i] !== b[i]) { first = i; break; }
  const tail = a.slice(b.length, -1);
  return {ok: first < 0 && b.length > 1000 && tail.filter((l) => l === 'present').length <= 1 &&
              !tail.some((l) => l.startsWith('midi ')),
          what: `${b.length} lines replayed, the page's ${a.length - 1}` +
                (first >= 0 ? `; first difference at line ${first + 1}: page '${a[first]}', native '${b[first]}'` : '')};
}

// Reads of a key in the journal, from line `from` on: how many read it down.
function downReads(journal, key, from = 0) {
  return journal.split('\n').slice(from).filter((l) => l === `key ${key} 1`).length;
}

async function main() {
  fs.rmSync(work, {recursive: true, force: true});
  fs.mkdirSync(work, {recursive: true});
  // The native runner's title: its frames are those its window would show,
  // the picture before the title first; the script ends on the unchanged
  // title, so the first title frame is the first equal to the last.
  const frames = path.join(work, 'native-title');
  execFileSync(nativeReplay, ['--frames', frames, path.join(screens, 'title.script')],
               {cwd: work, stdio: ['ignore', 'ignore', 'inherit']});
  const frameFiles = fs.readdirSync(frames).filter((f) => f.endsWith('.png')).sort();
  const last = fs.readFileSync(path.join(frames, frameFiles[frameFiles.length - 1]));
  const titleFile = frameFiles.find((f) => fs.readFileSync(path.join(frames, f)).equals(last));
  const nativeTitle = readPng(path.join(frames, titleFile));

  const {server, url} = await serve(site);
  const {browser, close} = await launch();
  const problems = [];
  const failures = [];
  const check = (ok, what) => {
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
    if (!ok) failures.push(what);
  };
  try {
    const watch = (page) => {
      page.on('console', (m) => {
        if (m.type() === 'error' || m.text().startsWith('beatrecall:'))
          problems.push(`${m.type()}: ${m.text()}` + (m.location().url ? ` (${m.location().url})` : ''));
      });
      page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    };
    // Beside it, in a window of its own, a browser whose storage refuses
    // every write: the game goes on past its save with one console line.
    const fullContext = await browser.createBrowserContext();
    const full = await fullContext.newPage();
    const fullLines = [];
    full.on('console', (m) => fullLines.push(`${m.type()}: ${m.text()}`));
    full.on('pageerror', (e) => fullLines.push(`page error: ${e.message}`));
    await full.evaluateOnNewDocument(() => {
      Storage.prototype.setItem = () => {
        throw new DOMException('the quota has been exceeded', 'QuotaExceededError');
      };
    });
    await full.goto(url + '?trace');
    await waitForTitle(full);
    const fullRun = playToGameOverAndSave(full).then(async () => {
      await sleep(1000);
      return full.evaluate(() => BeatrecallPage.fileText('/session.trace'));
    });

    // Beside it too: a tab of the game whose list's lock another tab holds
    // and never gives back (a frozen tab). The save waits as long as the
    // desktop's (3 s), keeps the old list and says so in one console line.
    const frozenContext = await browser.createBrowserContext();
    const frozen = await frozenContext.newPage();
    await frozen.goto(url);
    await frozen.evaluate(() => {
      localStorage.setItem('beatrecall/hiscore.sav', 'kept as it was');
      navigator.locks.request('beatrecall-hiscore', () => new Promise(() => {}));
    });
    const waiting = await frozenContext.newPage();
    const waitingLines = [];
    waiting.on('console', (m) => waitingLines.push(`${m.type()}: ${m.text()}`));
    waiting.on('pageerror', (e) => waitingLines.push(`page error: ${e.message}`));
    await waiting.goto(url + '?trace');
    await waitForTitle(waiting);
    const waitingRun = playToGameOverAndSave(waiting).then(async () => {
      await sleep(1000);
      return waiting.evaluate(() => ({trace: BeatrecallPage.fileText('/session.trace'),
                                      stored: localStorage.getItem('beatrecall/hiscore.sav')}));
    });

    // A list replaced by bytes that hold none while a game runs (another
    // program, another tab): the save keeps the places the title showed,
    // ranks the game into them and says so in one console line.
    const listDir = path.join(work, 'seed-list');
    fs.mkdirSync(listDir);
    fs.writeFileSync(path.join(listDir, 'game.txt'),
                     'down 200 space\nup 260 space\ndown 40000 space\nup 40100 space\nclose 45000\n');
    execFileSync(nativeReplay, ['--trace', '/dev/null', 'game.txt'], {cwd: listDir, stdio: 'ignore'});
    const seedList = fs.readFileSync(path.join(listDir, 'hiscore.sav'), 'latin1');
    const replacedContext = await browser.createBrowserContext();
    const replaced = await replacedContext.newPage();
    const replacedLines = [];
    replaced.on('console', (m) => replacedLines.push(`${m.type()}: ${m.text()}`));
    replaced.on('pageerror', (e) => replacedLines.push(`page error: ${e.message}`));
    await replaced.goto(url);
    await replaced.evaluate((list) => localStorage.setItem('beatrecall/hiscore.sav', list), seedList);
    await replaced.goto(url + '?trace');
    await waitForTitle(replaced);
    const replacedShown = placesShown(await replaced.evaluate(() => BeatrecallPage.fileText('/session.trace')));
    await replaced.evaluate(() => localStorage.setItem('beatrecall/hiscore.sav', 'not a list\r\n'));
    const replacedRun = playToGameOverAndSave(replaced).then(async () => {
      await replaced.reload();
      await waitForTitle(replaced);
      return placesShown(await replaced.evaluate(() => BeatrecallPage.fileText('/session.trace')));
    });

    // A damaged stored list is reported at the title in the desktop's words.
    const damagedContext = await browser.createBrowserContext();
    const damaged = await damagedContext.newPage();
    const damagedLines = [];
    damaged.on('console', (m) => damagedLines.push(`${m.type()}: ${m.text()}`));
    await damaged.evaluateOnNewDocument(() => {
      localStorage.setItem('beatrecall/hiscore.sav', 'not a list\r\n');
    });
    await damaged.goto(url + '?trace');
    await waitForTitle(damaged);
    await sleep(300);
    check(damagedLines.length === 1 &&
          /^warn(ing)?: beatrecall: the list in the browser's storage is not a best list \(none of its 18 fields can be read\); the next save replaces it$/
              .test(damagedLines[0]),
          `a damaged stored list: one console line in the desktop's words (${damagedLines.join(' | ')})`);
    await damagedContext.close();

    // A second tab of the game reads the empty list now and saves after the
    // first tab has saved: the first tab's place must stay.
    const second = await browser.newPage();
    watch(second);
    await second.goto(url + '?trace');
    await waitForTitle(second);
    const page = await browser.newPage();
    watch(page);
    // Twice as many device pixels as CSS pixels: 1000 x 700 CSS pixels hold
    // the picture six device pixels to one of its own at most.
    await page.setViewport({width: 1000, height: 700, deviceScaleFactor: 2});
    await page.goto(url + '?trace');
    await waitForTitle(page);
    const shownSize = await page.$eval('#screen', (e) => [e.style.width, e.style.height,
                                                          getComputedStyle(e).imageRendering]);
    check(shownSize.join() === '900px,450px,pixelated',
          `the canvas at the largest whole scale, device pixels counted (${shownSize.join(', ')})`);
    check(await page.title() === 'Beatrecall', 'the page is titled "Beatrecall"');
    // "loading sound…" until the soundfont is in, then how to start it.
    await page.waitForFunction(() => BeatrecallPage.soundLoaded(), {timeout: 20000});
    check(/key/.test(await page.$eval('#sound-hint', (e) => e.textContent)),
          'a line under the canvas says a key starts the sound');

    const pixels = await page.evaluate(() => Array.from(
        document.getElementById('screen').getContext('2d').getImageData(0, 0, 300, 150).data));
    const title = compareFrames(pixels, nativeTitle);
    check(title.ok, `the title matches the native runner's first title frame, ${titleFile} ` +
          `(${title.differing} pixels differ, by up to ${title.worst} levels)`);

    // A click starts the sound; Space then starts the first mode's game.
    await page.mouse.click(10, 10);
    await page.waitForFunction(() => BeatrecallPage.soundReady(), {timeout: 20000});
    check(true, 'a click started the synthesizer');
    // What the synthesizer renders, through an analyser beside the speakers.
    await page.evaluate(() => {
      const node = BeatrecallPage.soundNode();
      const analyser = node.context.createAnalyser();
      analyser.fftSize = 2048;
      node.connect(analyser);
      const samples = new Float32Array(analyser.fftSize);
      window.soundPeak = 0;
      setInterval(() => {
        analyser.getFloatTimeDomainData(samples);
        for (const v of samples) window.soundPeak = Math.max(window.soundPeak, Math.abs(v));
      }, 10);
    });
    await sleep(500);
    const quietPeak = await page.evaluate(() => window.soundPeak);
    await press(page, 'Space');
    await sleep(4000);  // the count-in and the first bar
    const countInPeak = await page.evaluate(() => window.soundPeak);
    check(quietPeak < 1e-4 && countInPeak > 0.01,
          `the title is silent and the count-in sounds from the cut soundfont ` +
          `(peaks ${quietPeak.toFixed(5)}, ${countInPeak.toFixed(3)})`);
    {
      const trace = await page.evaluate(() => BeatrecallPage.fileText('/session.trace'));
      const log = await page.evaluate(() => BeatrecallPage.midiLog.filter((m) => typeof m === 'number'));
      const traced = midiLines(trace);
      const notes = traced.filter((m) => (m & 0xf0) === 0x90).length;
      check(notes >= 4 && log.length === traced.length && log.every((m, i) => m === traced[i]),
            `the synthesizer got the trace's ${traced.length} MIDI messages in order ` +
            `(${notes} note-ons; it got ${log.length})`);
    }

    // Leaving the page silences the synthesizer and closes the sound (a
    // page-hide event here; the game goes on without sound).
    const left = await page.evaluate(async () => {
      window.dispatchEvent(new PageTransitionEvent('pagehide', {persisted: false}));
      await new Promise((resolve) => setTimeout(resolve, 200));
      return [BeatrecallPage.midiLog[BeatrecallPage.midiLog.length - 1], BeatrecallPage.soundClosed()];
    });
    check(left[0] === 'reset' && left[1] === true, `leaving the page resets and closes the sound (${left})`);

    await playToGameOverAndSave(page, {started: true});
    const saved = await page.evaluate(() => localStorage.getItem('beatrecall/hiscore.sav'));
    await sleep(500);
    // The page's link saves the journal; the trace is taken in the same moment.
    const downloads = path.join(work, 'downloads');
    const browserSession = await browser.target().createCDPSession();
    await browserSession.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    const pageTrace = await page.evaluate(() => {
      document.getElementById('save-journal').click();
      return BeatrecallPage.fileText('/session.trace');
    });
    const saved_journal = path.join(downloads, 'beatrecall-session.journal');
    for (let i = 0; i < 100 && !fs.existsSync(saved_journal); ++i) await sleep(100);
    await sleep(300);
    const journal = fs.existsSync(saved_journal) ? fs.readFileSync(saved_journal, 'utf8') : '';
    check(journal.length > 0, `the page's link saved the session's journal (${journal.length} bytes)`);
    check(/"Lv\.[1-9]"/.test(pageTrace.slice(pageTrace.lastIndexOf('"GAME OVER"'))),
          'the title after the game shows its place');

    // The journal, replayed by the native runner, gives the page's trace.
    fs.writeFileSync(path.join(work, 'page.journal'), journal);
    fs.writeFileSync(path.join(work, 'page.trace'), pageTrace);
    const replayDir = path.join(work, 'replay');
    fs.mkdirSync(replayDir);
    try {
      execFileSync(nativeReplay, ['--trace', path.join(work, 'native.trace'), path.join(work, 'page.journal')],
                   {cwd: replayDir, stdio: ['ignore', 'ignore', 'pipe']});
    } catch (e) {
      console.log(`(the native runner exited ${e.status}: ${String(e.stderr).trim()})`);
    }
    const nativeTrace = fs.existsSync(path.join(work, 'native.trace'))
                            ? fs.readFileSync(path.join(work, 'native.trace'), 'utf8') : '';
    // The journal so far ends at the page's last platform call, so the
    // page's trace may go on by what it drew since: one frame at most.
    const a = pageTrace.split('\n'), b = nativeTrace.split('\n');
    b.pop();
    let first = -1;
    for (let i = 0; i < b.length; ++i)
      if (a[i] !== b[i]) { first = i; break; }
    const tail = a.slice(b.length, -1);
    const tailFrames = tail.filter((l) => l === 'present').length;
    const tailMidi = tail.filter((l) => l.startsWith('midi ')).length;
    check(first < 0 && b.length > 1000 && tailFrames <= 1 && tailMidi === 0,
          `the native runner replays the page's journal to the page's trace ` +
          `(${b.length} lines replayed, the page's ${a.length - 1} go on by ${tail.length} lines, ` +
          `${tailFrames} frame` +
          (first >= 0 ? `; first difference at line ${first + 1}: page '${a[first]}', native '${b[first]}'` : '') + ')');

    // The runner built for Node replays the same journal to the same trace.
    const nodeTrace = path.join(work, 'node.trace');
    try {
      execFileSync(process.execPath, [nodeReplay, '--trace', nodeTrace, path.join(work, 'page.journal')],
                   {cwd: replayDir, stdio: ['ignore', 'ignore', 'pipe']});
    } catch (e) {
      // A journal that stops before the shut-down ends with status 3 here too.
    }
    check(fs.existsSync(nodeTrace) && fs.readFileSync(nodeTrace, 'utf8') === nativeTrace,
          'the runner built for Node replays the page\'s journal to the native runner\'s trace');

    // The list survives a reload.
    await page.goto(url + '?trace');
    await waitForTitle(page);
    const reloaded = await page.evaluate(() => ({
      stored: localStorage.getItem('beatrecall/hiscore.sav'),
      trace: BeatrecallPage.fileText('/session.trace'),
    }));
    check(reloaded.stored === saved && saved.length > 0, `the stored list (${saved.length} bytes) survives a reload`);
    check(/"Lv\.[1-9]"/.test(reloaded.trace), 'the reloaded title shows the saved place');

    // F and J by the letters they type; by their places where the layout
    // types no Latin letter. J moves the title's cursor down, F up.
    const cdp = await page.createCDPSession();
    const rows = [];
    for (const [key, code, vk] of [['j', 'KeyF', 74], ['\u043e', 'KeyJ', 74], ['f', 'KeyJ', 70]]) {
      for (const type of ['keyDown', 'keyUp'])
        await cdp.send('Input.dispatchKeyEvent', {type, key, code, text: type === 'keyDown' ? key : undefined,
                                                   windowsVirtualKeyCode: vk});
      await sleep(400);
      const trace = await page.evaluate(() => BeatrecallPage.fileText('/session.trace'));
      const cursor = [...trace.matchAll(/^text 20 (\d+) p1 12 "\u25cf"$/gm)].pop();
      rows.push(cursor ? (Number(cursor[1]) - 82) / 20 : -1);
    }
    check(rows.join() === '1,2,1', `keys by letter, by place without Latin letters (cursor rows ${rows.join()})`);

    await second.bringToFront();
    await playToGameOverAndSave(second);
    await page.reload();
    await waitForTitle(page);
    const places = placesShown(await page.evaluate(() => BeatrecallPage.fileText('/session.trace')));
    check(places === 2, `a save in a second tab keeps the first tab's place (${places} places shown)`);

    // A storage that cannot be read at all: the title says so in one line
    // and shows the empty list.
    const lockedContext = await browser.createBrowserContext();
    const locked = await lockedContext.newPage();
    const lockedLines = [];
    locked.on('console', (m) => lockedLines.push(`${m.type()}: ${m.text()}`));
    locked.on('pageerror', (e) => lockedLines.push(`page error: ${e.message}`));
    await locked.evaluateOnNewDocument(() => {
      Storage.prototype.getItem = () => {
        throw new DOMException('access is denied for this document', 'SecurityError');
      };
    });
    await locked.goto(url + '?trace');
    await waitForTitle(locked);
    await sleep(300);
    check(lockedLines.length === 1 &&
          /^warn(ing)?: beatrecall: cannot read the best list the browser's storage cannot be read \(access is denied/
              .test(lockedLines[0]) && placesShown(await locked.evaluate(() => BeatrecallPage.fileText('/session.trace'))) === 0,
          `a storage that cannot be read: the empty list, one console line (${lockedLines.join(' | ')})`);

    await phoneAndOffline(browser, check, watch);

    const fullTrace = await fullRun;
    const afterSave = fullTrace.slice(fullTrace.lastIndexOf('\nsave'));
    check(fullLines.length === 1 &&
          /^warn(ing)?: beatrecall: could not save the best list to the browser's storage: .*quota.*; the old list is kept$/
              .test(fullLines[0]) && afterSave.includes('"Beatrecall"'),
          `a storage that refuses the save: the title comes back, one console line (${fullLines.join(' | ')})`);

    const replacedPlaces = await replacedRun;
    check(replacedShown === 1 && replacedPlaces === 2 && replacedLines.length === 1 &&
          /^warn(ing)?: beatrecall: the best list file held no best list at the save \(none of its 18 fields could be read\); this game's list, with its places, replaced it$/
              .test(replacedLines[0]),
          `a list replaced by bytes that hold none during the game: its place kept beside the game's ` +
          `(${replacedShown} then ${replacedPlaces} places; ${replacedLines.join(' | ')})`);

    const waited = await waitingRun;
    // The title's line about the stored text first, then the save's.
    check(waitingLines.length === 2 && /is not a best list/.test(waitingLines[0]) &&
          /^warn(ing)?: beatrecall: could not save the best list to the browser's storage: another tab of the game has held the list's lock for 3 seconds; the old list is kept$/
              .test(waitingLines[1]) && waited.stored === 'kept as it was' &&
          waited.trace.slice(waited.trace.lastIndexOf('\nsave')).includes('"Beatrecall"'),
          `a lock another tab never gives back: the old list, one console line, the title (${waitingLines.join(' | ')})`);
  } finally {
    await close();
    server.close();
  }
  check(problems.length === 0, 'no console errors' + (problems.length ? ': ' + problems.join(' | ') : ''));
  if (failures.length) process.exit(1);
}

// The page on a phone, on a slow link and offline, each on a server of its
// own (an origin of its own: its own best list and offline copy).
async function phoneAndOffline(browser, check, watch) {
  const served = [];
  const own = async (options, root = site) => {
    const s = await serve(root, options);
    served.push(s);
    return s;
  };
  try {
    // ---- The picture's scale: a phone in portrait and landscape, a laptop ----
    {
      const phoneContext = await browser.createBrowserContext();
      const phone = await phoneContext.newPage();
      watch(phone);
      const {url} = await own();
      const sizes = [];
      for (const [what, viewport, expected] of [
        ['phone portrait', {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true}, 3],
        ['phone landscape', {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true}, 4],
        ['laptop', {width: 1366, height: 768, deviceScaleFactor: 1}, 4],
      ]) {
        await phone.setViewport(viewport);
        if (sizes.length === 0) {
          await phone.goto(url + '?trace&no-offline');
          await waitForTitle(phone);
        }
        await sleep(200);
        const got = await phone.evaluate(() => {
          const inside = (r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
          const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
          const screen = document.getElementById('screen').getBoundingClientRect();
          const pads = [...document.querySelectorAll('.pad')].map((e) => e.getBoundingClientRect())
                           .filter((r) => r.width > 0);
          return {scale: BeatrecallPage.scale(), device: screen.width * devicePixelRatio, pads: pads.length,
                  fits: inside(screen) && pads.every((r) => inside(r) && !overlap(r, screen) && r.height >= 48),
                  below: inside(document.getElementById('below').getBoundingClientRect())};
        });
        const touchPads = viewport.hasTouch ? 3 : 0;
        const ok = got.scale === expected && Math.abs(got.device - 300 * expected) < 0.5 && got.fits && got.below &&
                   got.pads === touchPads;
        sizes.push(ok);
        check(ok, `${what} ${viewport.width} x ${viewport.height} at ${viewport.deviceScaleFactor}: the picture ` +
                  `${expected} device pixels to one (${got.scale}, ${got.device.toFixed(1)} wide), ` +
                  `${got.pads} pads of 48 px or more, all on the screen, none over the picture (${got.fits && got.below})`);
      }
      // The fullscreen button (headless, the screen keeps the window's size):
      // the lines under the picture give their room to it, and come back.
      await phone.click('#fullscreen');
      await phone.waitForFunction(() => !!document.fullscreenElement && document.getElementById('below').offsetHeight === 0,
                                  {timeout: 5000}).catch(() => {});
      const inFull = await phone.evaluate(() => [!!document.fullscreenElement,
                                                 document.getElementById('below').offsetHeight]);
      await phone.evaluate(() => document.exitFullscreen());
      await phone.waitForFunction(() => !document.fullscreenElement && document.getElementById('below').offsetHeight > 0,
                                  {timeout: 5000}).catch(() => {});
      const leftFull = await phone.evaluate(() => document.getElementById('below').offsetHeight);
      check(inFull[0] && inFull[1] === 0 && leftFull > 0,
            `the fullscreen button goes fullscreen with the picture alone (${inFull.join(', ')}), and back (${leftFull})`);
      await phoneContext.close();
    }

    // ---- Taps: the pads and the picture are the keys ----
    {
      const touchContext = await browser.createBrowserContext();
      const phone = await touchContext.newPage();
      watch(phone);
      const {url} = await own();
      await phone.setViewport({width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
      const cdp = await phone.createCDPSession();
      await cdp.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
      await phone.goto(url + '?trace&no-offline');
      await waitForTitle(phone);
      await phone.waitForFunction(() => BeatrecallPage.soundLoaded(), {timeout: 20000});
      const f = await centreOf(phone, '#pad-f'), j = await centreOf(phone, '#pad-j');
      const space = await centreOf(phone, '#pad-space'), picture = await centreOf(phone, '#screen');
      const journal = () => phone.evaluate(() => BeatrecallPage.fileText('/session.journal'));
      const trace = () => phone.evaluate(() => BeatrecallPage.fileText('/session.trace'));
      // A key pressed and let go between two reads, then a tap as short: each
      // is read down once, and moves the cursor one row.
      const rows = [cursorRow(await trace())];
      let lines = (await journal()).split('\n').length;
      await phone.keyboard.down('j');
      await phone.keyboard.up('j');
      await sleep(300);
      const keyReads = downReads(await journal(), 'j', lines);
      rows.push(cursorRow(await trace()));
      lines = (await journal()).split('\n').length;
      await tap(cdp, [j]);
      await sleep(300);
      const tapReads = downReads(await journal(), 'j', lines);
      rows.push(cursorRow(await trace()));
      check(keyReads === 1 && tapReads === 1 && rows.join() === '0,1,2',
            `a tap on the J pad reads as a key press does (reads down: key ${keyReads}, tap ${tapReads}; ` +
            `cursor rows ${rows.join()})`);
      // F and J together, two fingers held: the chord moves the cursor up, as on the keyboard.
      lines = (await journal()).split('\n').length;
      await tap(cdp, [f, j], 100);
      await sleep(300);
      const chord = await journal();
      const both = chord.split('\n').slice(lines).join('\n').match(/key f 1\nkey j 1/g) || [];
      const chordRow = cursorRow(await trace());
      check(both.length >= 1 && chordRow === 1,
            `a two-finger F+J chord reads both keys down together and moves the cursor up ` +
            `(${both.length} reads of both, row 2 to ${chordRow})`);
      // The Space pad starts the game; the picture is Space too; taps on the
      // pads answer the notes and are judged.
      await tap(cdp, [space]);
      await phone.waitForFunction(() => BeatrecallPage.midiLog.some((m) => (m & 0xf0) === 0x90),
                                  {timeout: 10000, polling: 100});
      check(await phone.evaluate(() => BeatrecallPage.soundReady()), 'the first tap let the sound run');
      const started = await journal();
      // The game plays its pattern in the listen phase (HitNoteOn at each
      // note) after a count-in that opens with the low chord; the play phase
      // repeats it after a count-in of its own. A tap at each note's moment,
      // counted from the second low chord as the note was from the first,
      // answers it. Taps alternate the picture (Space), F and J.
      const kLowChordOn = 0x3c4591, kHitNoteOn = 0x7f3090;
      const noteOns = () => phone.evaluate(() => BeatrecallPage.noteOns());
      let notes = [];
      for (let i = 0; i < 300; ++i) {
        notes = await noteOns();
        if (notes.filter((n) => n.m === kLowChordOn).length >= 2) break;
        await sleep(20);
      }
      const chords = notes.filter((n) => n.m === kLowChordOn).map((n) => n.at);
      const listened = notes.filter((n) => n.m === kHitNoteOn && n.at > chords[0] && n.at < chords[1])
                            .map((n) => n.at - chords[0]);
      // The page's clock against this one's, by a round trip.
      const before = Date.now();
      const pageNow = await phone.evaluate(() => performance.now());
      const offset = (before + Date.now()) / 2 - pageNow;
      const pads = [picture, f, j];
      for (let i = 0; i < listened.length; ++i) {
        const due = chords[1] + listened[i] + offset;
        // A little early: the game reads a tap at its next frame, up to 25 ms on.
        await sleep(Math.max(0, due - Date.now() - 12));
        await tap(cdp, [pads[i % 3]], 30);
      }
      await sleep(1500);
      const [played, playedJournal] = await phone.evaluate(
          () => [BeatrecallPage.fileText('/session.trace'), BeatrecallPage.fileText('/session.journal')]);
      const judged = new Set((played.match(/^text \d+ \d+ p\d+ 12 "(Perfect!! {5}|Great! {5}|Good|Bad {2})"$/gm) || [])
                                 .map((l) => l.replace(/^text \d+ \d+ p\d+ 12 "|"$/g, '')));
      const gameReads = ['space', 'f', 'j'].map((k) => downReads(playedJournal, k, started.split('\n').length));
      check(downReads(started, 'space') >= 1 && listened.length >= 1 && judged.size >= 1 &&
            gameReads.filter((n) => n > 0).length === Math.min(3, listened.length),
            `taps on the Space pad start a game, and taps at the notes' moments answer them: ` +
            `${listened.length} notes tapped, judged ${[...judged].map((w) => w.trim()).join(', ') || 'none but Miss'} ` +
            `(reads down of Space, F, J: ${gameReads.join(', ')})`);
      const replay = replayMatches(work, 'touch', playedJournal, played);
      check(replay.ok, `the native runner replays the tapped game's journal to the page's trace (${replay.what})`);
      const noSelect = await phone.$$eval('.pad, #screen', (es) => es.every((e) => {
        const style = getComputedStyle(e);
        return style.touchAction === 'none' && style.userSelect === 'none';
      }));
      check(noSelect, 'the pads and the picture take no zoom, scroll or selection (touch-action, user-select none)');
      await touchContext.close();
    }

    // ---- A page that says how to play; inside another site's frame ----
    {
      const frameContext = await browser.createBrowserContext();
      const outer = await frameContext.newPage();
      watch(outer);
      const game = await own();
      const host = fs.mkdtempSync(path.join(work, 'host-'));
      fs.writeFileSync(path.join(host, 'index.html'),
                       `<!doctype html><title>host</title><link rel="icon" href="data:,">` +
                       `<input id="elsewhere" autofocus>` +
                       `<iframe src="${game.url}?trace&no-offline" width="900" height="500"></iframe>`);
      const {url} = await own(undefined, host);
      await outer.setViewport({width: 1000, height: 700});
      await outer.goto(url);
      const frame = await (await outer.waitForSelector('iframe')).contentFrame();
      await frame.waitForFunction(() => typeof BeatrecallPage !== 'undefined' && BeatrecallPage.firstFrameAt() > 0,
                                  {timeout: 15000});
      await frame.waitForFunction(() => /\npresent\n/.test(BeatrecallPage.fileText('/session.trace')), {timeout: 15000});
      const page = await frame.evaluate(() => ({
        how: document.getElementById('how').textContent.replace(/\s+/g, ' '),
        label: document.getElementById('screen').getAttribute('aria-label'),
        alternative: document.getElementById('screen').textContent.trim().length,
        unfocused: !document.getElementById('focus-hint').classList.contains('hidden') &&
                   document.getElementById('focus-hint').textContent === 'click to play',
      }));
      check(/Space, F or J/.test(page.how) && /F and J move/.test(page.how) &&
            page.how.includes('\u8a18\u61b6\uff08\u6613\uff09 recall easy') &&
            page.how.includes('\u8a18\u61b6\uff08\u96e3\uff09 recall hard') && page.how.includes('\u5165\u529b input') &&
            page.label && page.alternative > 20,
            `a line says how to play (${page.how.trim().slice(0, 60)}…); the canvas has a label and a text alternative`);
      // The click that brings the keys starts nothing; then Space starts a game.
      const box = await (await frame.$('#screen')).boundingBox();
      await outer.mouse.click(box.x + 20, box.y + 20);
      await sleep(300);
      const clicked = await frame.evaluate(() => ({
        hint: document.getElementById('focus-hint').classList.contains('hidden'),
        notes: BeatrecallPage.noteOns().length}));
      await outer.keyboard.press('Space');
      await frame.waitForFunction(() => BeatrecallPage.noteOns().length > 0, {timeout: 10000}).catch(() => {});
      const played = await frame.evaluate(() => BeatrecallPage.noteOns().length);
      check(page.unfocused && clicked.hint && clicked.notes === 0 && played > 0,
            `inside another site's frame the page says "click to play" (${page.unfocused}); a click on the ` +
            `picture gives it the keys (${clicked.hint}) and starts nothing (${clicked.notes} notes); ` +
            `Space then starts a game (${played} note-ons)`);
      // Mute: kept by the browser; Tab and Enter reach it.
      await frame.focus('#mute');
      await outer.keyboard.press('Enter');
      const mutedNow = await frame.evaluate(() => localStorage.getItem('beatrecall/muted'));
      await frame.evaluate(() => location.reload());
      await sleep(500);
      const again = await (await outer.waitForSelector('iframe')).contentFrame();
      await again.waitForFunction(() => typeof BeatrecallPage !== 'undefined' && BeatrecallPage.firstFrameAt() > 0,
                                  {timeout: 15000});
      const mute = await again.$eval('#mute', (e) => [e.textContent, e.getAttribute('aria-pressed')]);
      check(mutedNow === '1' && mute.join() === 'Unmute,true',
            `the mute button, pressed by the keyboard, is kept over a reload (${mutedNow}; ${mute.join(', ')})`);
      await frameContext.close();
    }

    // ---- A slow link: the sound is set up before the first key ----
    {
      const slowContext = await browser.createBrowserContext();
      const slow = await slowContext.newPage();
      watch(slow);
      const {url} = await own({gzip: true});
      const cdp = await slow.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8});
      await slow.goto(url + '?trace&no-offline', {waitUntil: 'domcontentloaded'});
      // Not a read of the trace before the game is up.
      await slow.waitForFunction(() => BeatrecallPage.firstFrameAt() > 0, {timeout: 30000, polling: 100});
      await waitForTitle(slow);
      const [titleAt, now] = await slow.evaluate(() => [BeatrecallPage.firstFrameAt(), performance.now()]);
      await sleep(Math.max(0, titleAt + 5000 - now));
      const loadedAt = await slow.evaluate(() => BeatrecallPage.soundLoadedAt());
      await press(slow, 'Space');
      const keyAt = await slow.evaluate(() => performance.now());
      await sleep(5000);  // the wipe, the count-in, the first bar
      const notes = await slow.evaluate((after) => BeatrecallPage.noteOns().filter((n) => n.at > after), keyAt);
      const lost = notes.filter((n) => !n.ready || !n.running).length;
      check(notes.length >= 10 && lost === 0 && loadedAt > 0,
            `on a 1.6 Mbit/s link with 150 ms latency the sound was ready ` +
            `${loadedAt > 0 ? ((loadedAt - titleAt) / 1000).toFixed(1) + ' s after the title' : 'never'}; a Space 5 s ` +
            `after the title: ${notes.length - lost} of ${notes.length} note-ons heard`);
      await slowContext.close();
    }

    // ---- Installable and offline ----
    {
      const offContext = await browser.createBrowserContext();
      const off = await offContext.newPage();
      watch(off);
      const server = await own();
      await off.goto(server.url + '?trace');
      await waitForTitle(off);
      // The first visit's own sound set up before the server goes.
      await off.waitForFunction(() => BeatrecallPage.soundLoaded(), {timeout: 20000});
      const installed = await off.evaluate(async () => {
        const registration = await navigator.serviceWorker.ready;
        const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
        const sizes = await Promise.all(manifest.icons.map((icon) => new Promise((resolve) => {
          const image = new Image();
          image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}` === icon.sizes);
          image.onerror = () => resolve(false);
          image.src = icon.src;
        })));
        const favicon = await fetch(document.querySelector('link[rel=icon]').href);
        return {active: registration.active && registration.active.state, name: manifest.name,
                display: manifest.display, icons: manifest.icons.map((i) => `${i.sizes} ${i.purpose}`).join(', '),
                sizesOk: sizes.every(Boolean), favicon: favicon.ok};
      });
      check(installed.active === 'activated' && installed.name === 'Beatrecall' && installed.display === 'standalone' &&
            installed.sizesOk && /192x192 any/.test(installed.icons) && /512x512 maskable/.test(installed.icons) &&
            installed.favicon,
            `the manifest parses (${installed.name}, ${installed.display}; icons ${installed.icons}, ` +
            `at their sizes: ${installed.sizesOk}), a favicon, the service worker ${installed.active}`);
      // The server gone: the reload comes from the offline copy alone.
      await new Promise((resolve) => {
        server.server.close(resolve);
        server.server.closeAllConnections();
      });
      served.splice(served.indexOf(server), 1);
      await off.reload();
      await waitForTitle(off);
      await off.waitForFunction(() => BeatrecallPage.soundLoaded(), {timeout: 20000});
      await press(off, 'Space');
      await sleep(2500);
      const offline = await off.evaluate(() => ({
        notes: BeatrecallPage.noteOns().filter((n) => n.ready && n.running).length,
        controlled: !!navigator.serviceWorker.controller,
      }));
      check(offline.controlled && offline.notes >= 3,
            `with the server stopped, a reload shows the title and a game plays (${offline.notes} note-ons heard)`);
      await offContext.close();
    }
  } finally {
    for (const s of served) s.server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
