// The page in headless Chromium, as a player meets it: the title as the
// native runner draws it, keys that start a game whose count-in reaches the
// synthesizer in the trace's order, a game over whose best list survives a
// reload, a journal that the native runner replays to the page's trace, and
// no console errors on the way.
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
        if (m.type() === 'error' || m.text().startsWith('beatrecall:')) problems.push(`${m.type()}: ${m.text()}`);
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

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
