// The browser's side of the game (the web platform's calls land here): the
// canvas, the keys, the rests between frames, the best list's storage and the
// synthesizer. Loaded before the game's module, which it configures.
'use strict';

const BeatrecallPage = (() => {
  const kWidth = 300, kHeight = 150;
  const kKeyCount = 3;  // Space, F, J, as the game numbers them
  const kScoreKey = 'beatrecall/hiscore.sav';
  const kScoreLock = 'beatrecall-hiscore';
  const kSoundfont = 'beatrecall-gm.sf2';
  // The desktop synthesizer's settings: dry, 64 voices, its gain.
  const kSynthSettings = {reverbActive: false, chorusActive: false, polyphony: 64, initialGain: 0.5};

  const screen = document.getElementById('screen');
  const context = screen.getContext('2d', {alpha: false});
  const frame = context.createImageData(kWidth, kHeight);
  const hint = document.getElementById('sound-hint');
  const query = new URLSearchParams(location.search);

  // ---- The canvas, at the largest whole scale that fits the page ----
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const below = document.getElementById('below').offsetHeight;
    const room = Math.min(window.innerWidth * ratio / kWidth,
                          (window.innerHeight - below) * ratio / kHeight);
    const scale = Math.max(1, Math.floor(room));
    // Whole device pixels for each of the image's pixels.
    screen.style.width = (kWidth * scale / ratio) + 'px';
    screen.style.height = (kHeight * scale / ratio) + 'px';
  }
  window.addEventListener('resize', fit);
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', fit);

  let shown = 0;
  // When each presented frame reached the canvas (performance.now(), ms), for
  // the measuring script; a bounded ring.
  const kFrameTimes = 4096;
  const frameTimes = [];
  let firstFrameAt = -1;
  // 0x00RRGGBB words to the canvas's RGBA bytes.
  function show(pixels, presented, changed) {
    ++shown;
    if (presented) {
      const now = performance.now();
      if (firstFrameAt < 0) firstFrameAt = now;
      if (frameTimes.length === kFrameTimes) frameTimes.shift();
      frameTimes.push(now);
    }
    if (!changed) return;
    const out = frame.data;
    for (let i = 0, o = 0; i < pixels.length; ++i, o += 4) {
      const p = pixels[i];
      out[o] = (p >>> 16) & 255;
      out[o + 1] = (p >>> 8) & 255;
      out[o + 2] = p & 255;
      out[o + 3] = 255;
    }
    context.putImageData(frame, 0, 0);
  }

  // ---- Keys ----
  const down = new Array(kKeyCount).fill(false);
  // A press seen since the key was last read, so that a tap that begins and
  // ends between two reads still counts once.
  const pressedSinceRead = new Array(kKeyCount).fill(false);
  let wakeRest = null;

  // F and J by the letters they type, whatever the layout; on a layout with
  // no Latin letters, by their place.
  function keyOf(event) {
    if (event.key === ' ' || event.code === 'Space') return 0;
    const letter = event.key.length === 1 ? event.key.toLowerCase() : '';
    if (letter === 'f') return 1;
    if (letter === 'j') return 2;
    if (!/^[a-z]$/.test(letter)) {
      if (event.code === 'KeyF') return 1;
      if (event.code === 'KeyJ') return 2;
    }
    return -1;
  }
  window.addEventListener('keydown', (event) => {
    startSound();
    const k = keyOf(event);
    if (k < 0 || event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();  // Space would scroll the page
    if (!event.repeat) pressedSinceRead[k] = true;
    down[k] = true;
    if (wakeRest) wakeRest();
  });
  window.addEventListener('keyup', (event) => {
    const k = keyOf(event);
    if (k >= 0) down[k] = false;
  });
  // Keys let go while the page is away send it no key-up.
  window.addEventListener('blur', () => down.fill(false));
  window.addEventListener('pointerdown', startSound);

  function keyDown(k) {
    const result = down[k] || pressedSinceRead[k];
    pressedSinceRead[k] = false;
    return result;
  }

  // ---- Rests: back to the browser until the deadline or a key ----
  // Timers nested this deep are held to 4 ms; a shorter rest yields through
  // messages instead, which are not.
  const kTimerFloorMs = 4;
  const yielder = new MessageChannel();
  let afterYield = null;
  yielder.port1.onmessage = () => afterYield();

  // Rests, and the timer and message wake-ups inside them, for the measuring script.
  const restCounts = {rests: 0, timers: 0, yields: 0};
  function rest(deadline, wakeOnKey, resume) {
    ++restCounts.rests;
    let timer = 0, done = false;
    const finish = () => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      wakeRest = null;
      resume();
    };
    if (wakeOnKey) wakeRest = finish;
    const step = () => {
      if (done) return;
      const left = deadline - performance.now();
      if (left <= 0) return finish();
      if (left >= kTimerFloorMs) {
        ++restCounts.timers;
        // Timers count whole milliseconds; rounding down would wake early.
        timer = setTimeout(step, Math.ceil(left));
      } else {
        ++restCounts.yields;
        afterYield = step;
        yielder.port2.postMessage(0);
      }
    };
    step();
  }

  // ---- The game's loop: a step runs it to its next rest ----
  const kWaitForLock = -1, kEnded = -2;
  function step() {
    const next = Module._br_web_step();
    if (next === kEnded) return;
    if (next === kWaitForLock) {
      lockGranted.then(step);
      return;
    }
    rest(next, true, step);
  }
  function start() {
    step();
  }

  // ---- The best list: the bytes of hiscore.sav, one character a byte ----
  let scoreBytes = new Uint8Array(0);
  let scoreError = '';
  let releaseLock = null;

  function scoreSize() {
    let text;
    try {
      text = localStorage.getItem(kScoreKey);
    } catch (e) {
      scoreError = String(e && e.message || e);
      return -2;
    }
    if (text === null) return -1;
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) {
      const c = text.charCodeAt(i);
      if (c > 255) {
        scoreError = 'what is stored there is not a list of bytes';
        return -2;
      }
      bytes[i] = c;
    }
    scoreBytes = bytes;
    return bytes.length;
  }
  function scoreWrite(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    try {
      localStorage.setItem(kScoreKey, text);
      return true;
    } catch (e) {
      scoreError = String(e && e.message || e);
      return false;
    }
  }
  // One lock for every tab of the game; where the browser has none (a page
  // not served from this machine or over https) the save goes on without it.
  // The game waits for it: the loop steps it again once it is held, or after
  // as long as the desktop waits for its lock (3 s), when a frozen tab holds
  // it: then the save keeps the old list (scoreLockHeld says so).
  const kLockWaitMs = 3000;
  let lockGranted = null;
  let lockHeld = false;
  function scoreLock() {
    lockHeld = false;
    if (!navigator.locks) {
      lockHeld = true;
      lockGranted = Promise.resolve();
      return;
    }
    lockGranted = new Promise((resume) => {
      let gaveUp = false;
      const abort = typeof AbortController === 'function' ? new AbortController() : null;
      const timer = setTimeout(() => {
        gaveUp = true;
        if (abort) abort.abort();
        resume();
      }, kLockWaitMs);
      const options = abort ? {signal: abort.signal} : {};
      navigator.locks.request(kScoreLock, options, () => {
        // Granted after the game gave up: let the next tab in at once.
        if (gaveUp) return undefined;
        clearTimeout(timer);
        lockHeld = true;
        return new Promise((release) => {
          releaseLock = release;
          resume();
        });
      }).catch(() => {});
    });
  }
  function scoreUnlock() {
    if (releaseLock) releaseLock();
    releaseLock = null;
  }

  // ---- Sound ----
  // Messages given to the synthesizer, in order, for the tests and the
  // curious (window.BeatrecallPage.midiLog); from the sound's start only.
  const midiLog = [];
  let synth = null, audio = null, soundNode = null, starting = false, ready = false, closed = false;
  // Before the sound is ready only the settings a later note needs are kept.
  let pending = [];

  function deliver(m) {
    const status = m & 0xff, d1 = (m >>> 8) & 0x7f, d2 = (m >>> 16) & 0x7f;
    const channel = status & 0x0f;
    switch (status & 0xf0) {
      case 0x80: synth.midiNoteOff(channel, d1); break;
      case 0x90: synth.midiNoteOn(channel, d1, d2); break;
      case 0xa0: synth.midiKeyPressure(channel, d1, d2); break;
      case 0xb0: synth.midiControl(channel, d1, d2); break;
      case 0xc0: synth.midiProgramChange(channel, d1); break;
      case 0xd0: synth.midiChannelPressure(channel, d1); break;
      case 0xe0: synth.midiPitchBend(channel, d1 | (d2 << 7)); break;
      default: return;
    }
    midiLog.push(m);
  }
  function midi(m) {
    if (closed) return;
    if (ready) return deliver(m);
    const kind = m & 0xf0;
    if (kind === 0xb0 || kind === 0xc0 || kind === 0xe0) pending.push(m);
  }
  async function startSound() {
    if (starting || closed) return;
    starting = true;
    try {
      audio = new AudioContext({latencyHint: 'interactive'});
      await audio.audioWorklet.addModule('libfluidsynth.js');
      await audio.audioWorklet.addModule('js-synthesizer.worklet.js');
      synth = new JSSynth.AudioWorkletNodeSynthesizer();
      synth.init(audio.sampleRate, kSynthSettings);
      soundNode = synth.createAudioNode(audio);
      soundNode.connect(audio.destination);
      const response = await fetch(kSoundfont);
      if (!response.ok) throw new Error(`${kSoundfont}: ${response.status}`);
      await synth.loadSFont(await response.arrayBuffer());
      await audio.resume();
      if (closed) return;
      ready = true;
      for (const m of pending) deliver(m);
      pending = [];
      hint.textContent = '';
    } catch (e) {
      console.warn('beatrecall: no sound: ' + (e && e.message || e));
      hint.textContent = 'No sound in this browser.';
    }
  }
  function midiReset() {
    if (ready && !closed) {
      synth.midiAllSoundsOff();
      midiLog.push('reset');
    }
  }
  function midiClose() {
    if (closed) return;
    closed = true;
    ready = false;
    if (audio) audio.close();
  }
  // Leaving the page silences and closes the sound, as the game's shut-down
  // does; the game itself goes with the page.
  window.addEventListener('pagehide', () => {
    midiReset();
    midiClose();
  });

  // ---- The session's journal, for a bug report ----
  function saveFile(path, name) {
    Module._br_web_flush_files();
    const bytes = Module.FS.readFile(path);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  document.getElementById('save-journal').addEventListener('click', (event) => {
    event.preventDefault();
    saveFile('/session.journal', 'beatrecall-session.journal');
  });

  function fileText(path) {
    Module._br_web_flush_files();
    return new TextDecoder().decode(Module.FS.readFile(path));
  }

  fit();
  return {
    show, keyDown, start, midi, midiReset, midiClose,
    scoreSize, scoreBytes: () => scoreBytes, scoreWrite, scoreError: () => scoreError,
    scoreLock, scoreLockHeld: () => lockHeld, scoreUnlock,
    wantsTrace: () => query.has('trace'),
    // For the tests and the measuring script.
    midiLog, soundReady: () => ready, soundClosed: () => closed && (!audio || audio.state === 'closed'),
    soundNode: () => soundNode, frames: () => shown, fileText,
    firstFrameAt: () => firstFrameAt, frameTimes: () => frameTimes.slice(),
    restCounts: () => Object.assign({}, restCounts),
  };
})();


// The game's module takes its settings from here. Its stderr lines (the
// desktop's, such as a best list that cannot be saved: the game goes on) are
// warnings; emscripten's own default changed from console.warn (3.1.6) to
// console.error in later releases.
var Module = {printErr: (text) => console.warn(text)};
