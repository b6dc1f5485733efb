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
  const focusHint = document.getElementById('focus-hint');
  const below = document.getElementById('below');
  const query = new URLSearchParams(location.search);
  // Settings of this browser's own, beside the best list.
  const kMutedKey = 'beatrecall/muted';

  // ---- The canvas, at the largest whole scale that fits beside the pads ----
  // The pads show on a touch device, or from the first touch on.
  let touchShown = false;
  function showTouch() {
    if (touchShown) return;
    touchShown = true;
    document.body.classList.add('touch');
    for (const e of document.querySelectorAll('.touch-only')) e.classList.remove('hidden');
    fit();
  }
  // Room the pads take: below the picture in portrait (F and J, then Space),
  // on either side in landscape (with Space below the picture).
  const kPadRow = 72, kPadColumn = 96;
  let scaleShown = 0;
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const fullscreen = !!document.fullscreenElement;
    below.classList.toggle('hidden', fullscreen);
    const belowHeight = fullscreen ? 0 : below.offsetHeight;
    const landscape = window.innerWidth > window.innerHeight;
    let width = window.innerWidth, height = window.innerHeight - belowHeight;
    if (touchShown) {
      if (landscape) {
        width -= 2 * kPadColumn;
        height -= kPadRow;
      } else {
        height -= 2 * kPadRow;
      }
    }
    const room = Math.min(width * ratio / kWidth, height * ratio / kHeight);
    const scale = Math.max(1, Math.floor(room));
    scaleShown = scale;
    // Whole device pixels for each of the image's pixels.
    screen.style.width = (kWidth * scale / ratio) + 'px';
    screen.style.height = (kHeight * scale / ratio) + 'px';
  }
  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit);
  document.addEventListener('fullscreenchange', fit);
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', fit);
  if (matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0) showTouch();

  // Not a gesture on the picture, which is Space: a button, and Escape leaves.
  const fullscreenButton = document.getElementById('fullscreen');
  if (!document.documentElement.requestFullscreen) fullscreenButton.classList.add('hidden');
  fullscreenButton.addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  });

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
      if (firstFrameAt < 0) {
        firstFrameAt = now;
        // The title first: on a slow link the sound's files would share
        // the wire with the game's.
        setTimeout(startSound, 0);
      }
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
    resumeSound();
    const k = keyOf(event);
    if (k < 0 || event.ctrlKey || event.altKey || event.metaKey) return;
    // Enter and Tab stay the page's, for its buttons and links.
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
  window.addEventListener('blur', () => {
    down.fill(false);
    touching.fill(0);
    pointers.clear();
    for (const e of document.querySelectorAll('.pad.down')) e.classList.remove('down');
  });
  window.addEventListener('pointerdown', (event) => {
    resumeSound();
    if (event.pointerType === 'touch') showTouch();
  });

  // ---- Touch and pointer: the pads and the picture press the same keys ----
  // Fingers (pointers) on each key; the key is down while one is.
  const touching = new Array(kKeyCount).fill(0);
  const pointers = new Map();  // pointer id -> key
  function pointerPress(event, k, element) {
    event.preventDefault();
    if (pointers.has(event.pointerId)) return;
    if (element.setPointerCapture) {
      try { element.setPointerCapture(event.pointerId); } catch (e) { /* a pointer gone already */ }
    }
    pointers.set(event.pointerId, {k, element});
    if (touching[k]++ === 0) pressedSinceRead[k] = true;
    element.classList.add('down');
    if (wakeRest) wakeRest();
  }
  function pointerRelease(event) {
    const p = pointers.get(event.pointerId);
    if (!p) return;
    pointers.delete(event.pointerId);
    if (--touching[p.k] === 0) p.element.classList.remove('down');
  }
  function pressable(element, keyFor) {
    element.addEventListener('pointerdown', (event) => {
      const k = keyFor(event);
      if (k >= 0) pointerPress(event, k, element);
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture'])
      element.addEventListener(type, pointerRelease);
    element.addEventListener('contextmenu', (event) => event.preventDefault());
    element.addEventListener('dblclick', (event) => event.preventDefault());
  }
  for (const pad of document.querySelectorAll('.pad')) pressable(pad, () => Number(pad.dataset.key));
  // The picture is Space, except for the click that only brings the keys to
  // a page without them (inside another site's frame, after a click elsewhere).
  pressable(screen, (event) => {
    if (event.button > 0) return -1;
    const focused = document.hasFocus();
    screen.focus({preventScroll: true});
    return focused || event.pointerType !== 'mouse' ? 0 : -1;
  });
  document.addEventListener('pointerdown', () => {
    if (!document.hasFocus() || document.activeElement === document.body) screen.focus({preventScroll: true});
  });

  // Without the keyboard's focus the keys do nothing: the line says so.
  function showFocus() {
    focusHint.classList.toggle('hidden', document.hasFocus());
  }
  window.addEventListener('focus', showFocus);
  window.addEventListener('blur', showFocus);

  function keyDown(k) {
    const result = down[k] || touching[k] > 0 || pressedSinceRead[k];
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
  // Set once main has set the game up: before it, the module's files and
  // calls are not to be touched (a call into a module still starting can
  // keep it from ever starting).
  let running = false;
  function start() {
    running = true;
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
  let synth = null, audio = null, soundNode = null, gain = null, starting = false, ready = false, closed = false;
  // Before the sound is ready only the settings a later note needs are kept.
  let pending = [];
  // Each note-on: when it came, and whether the synthesizer was ready and its
  // audio running (heard) or not (lost); for the tests and the measuring script.
  const noteOns = [];
  let resumed = false;  // a gesture has let the audio run
  let soundLoadedAt = -1;
  let lastNoteAt = -Infinity;
  let hiddenSuspend = false;  // suspended while the tab is hidden and silent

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
    if ((m & 0xf0) === 0x90 && ((m >>> 16) & 0x7f) > 0) {
      lastNoteAt = performance.now();
      if (hiddenSuspend) wakeFromHidden();
      if (noteOns.length === kFrameTimes) noteOns.shift();
      noteOns.push({at: lastNoteAt, m, ready, running: !!audio && audio.state === 'running'});
    }
    if (ready) return deliver(m);
    const kind = m & 0xf0;
    if (kind === 0xb0 || kind === 0xc0 || kind === 0xe0) pending.push(m);
  }
  // With the title's first frame: the synthesizer and the soundfont are
  // fetched and set up while the title shows, so that the first key finds them ready; the browser lets
  // the audio run only from a gesture, which then just resumes it.
  async function startSound() {
    if (starting || closed) return;
    starting = true;
    try {
      // Fetched beside the worklet's code rather than after it.
      const soundfont = fetch(kSoundfont).then((response) => {
        if (!response.ok) throw new Error(`${kSoundfont}: ${response.status}`);
        return response.arrayBuffer();
      });
      soundfont.catch(() => {});
      audio = new AudioContext({latencyHint: 'interactive'});
      if (audio.state !== 'running') audio.suspend();
      await audio.audioWorklet.addModule('libfluidsynth.js');
      await audio.audioWorklet.addModule('js-synthesizer.worklet.js');
      synth = new JSSynth.AudioWorkletNodeSynthesizer();
      synth.init(audio.sampleRate, kSynthSettings);
      soundNode = synth.createAudioNode(audio);
      gain = audio.createGain();
      gain.gain.value = muted ? 0 : 1;
      soundNode.connect(gain).connect(audio.destination);
      await synth.loadSFont(await soundfont);
      if (closed) return;
      ready = true;
      soundLoadedAt = performance.now();
      for (const m of pending) deliver(m);
      pending = [];
      if (resumed) await resumeAudio();
      showSoundState();
    } catch (e) {
      console.warn('beatrecall: no sound: ' + (e && e.message || e));
      hint.textContent = 'No sound in this browser.';
      starting = 'failed';
    }
  }
  function showSoundState() {
    if (starting === 'failed') return;
    if (!ready) hint.textContent = 'loading sound…';
    else if (!resumed || audio.state !== 'running' && !hiddenSuspend)
      hint.textContent = touchShown ? 'Tap or press a key to start the sound.' : 'Press a key or click to start the sound.';
    else hint.textContent = '';
  }
  async function resumeAudio() {
    if (!audio || closed || audio.state === 'running') return;
    try {
      await audio.resume();
    } catch (e) {
      // A browser that still holds it back: the next gesture tries again.
    }
  }
  // Every gesture (a key, a touch, a click) lets the audio run.
  function resumeSound() {
    if (closed) return;
    resumed = true;
    startSound();
    if (ready && !(hiddenSuspend && document.hidden)) resumeAudio().then(showSoundState);
  }

  // A hidden tab on a silent screen (the title, a prompt) renders no silence:
  // the audio is suspended until the tab shows again or a note comes. In
  // play the metronome sounds at every step, so play is never suspended.
  const kSilentBeforeSuspendMs = 2000;
  let hiddenTimer = 0;
  function suspendIfSilent() {
    hiddenTimer = 0;
    if (!document.hidden || !ready || closed || hiddenSuspend || audio.state !== 'running') return;
    if (performance.now() - lastNoteAt < kSilentBeforeSuspendMs || synth.isPlaying()) {
      hiddenTimer = setTimeout(suspendIfSilent, 1000);
      return;
    }
    hiddenSuspend = true;
    audio.suspend();
  }
  function wakeFromHidden() {
    hiddenSuspend = false;
    if (resumed) resumeAudio();
  }
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      if (!hiddenTimer) hiddenTimer = setTimeout(suspendIfSilent, 1000);
    } else {
      clearTimeout(hiddenTimer);
      hiddenTimer = 0;
      if (hiddenSuspend) wakeFromHidden();
    }
  });

  // Mute, kept in this browser's storage; a storage that refuses is no
  // matter here (the best list reports its own).
  let muted = false;
  try {
    muted = localStorage.getItem(kMutedKey) === '1';
  } catch (e) { /* not kept */ }
  const muteButton = document.getElementById('mute');
  function showMute() {
    muteButton.textContent = muted ? 'Unmute' : 'Mute';
    muteButton.setAttribute('aria-pressed', muted ? 'true' : 'false');
    if (gain) gain.gain.value = muted ? 0 : 1;
  }
  muteButton.addEventListener('click', () => {
    muted = !muted;
    try {
      localStorage.setItem(kMutedKey, muted ? '1' : '0');
    } catch (e) { /* kept for this visit only */ }
    showMute();
  });
  showMute();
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
    if (!running) return;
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

  // Empty until the game runs.
  function fileText(path) {
    if (!running) return '';
    Module._br_web_flush_files();
    return new TextDecoder().decode(Module.FS.readFile(path));
  }

  // The whole site cached by the build's own version, for a page that
  // loads and plays offline after one visit.
  if ('serviceWorker' in navigator && window.isSecureContext && !query.has('no-offline')) {
    navigator.serviceWorker.register('service-worker.js').catch((e) => {
      console.warn('beatrecall: no offline copy: ' + (e && e.message || e));
    });
  }

  fit();
  showFocus();
  return {
    show, keyDown, start, midi, midiReset, midiClose,
    scoreSize, scoreBytes: () => scoreBytes, scoreWrite, scoreError: () => scoreError,
    scoreLock, scoreLockHeld: () => lockHeld, scoreUnlock,
    wantsTrace: () => query.has('trace'),
    // For the tests and the measuring script.
    midiLog, soundReady: () => ready && audio.state === 'running', soundClosed: () => closed && (!audio || audio.state === 'closed'),
    soundNode: () => soundNode, frames: () => shown, fileText,
    soundLoaded: () => ready, soundLoadedAt: () => soundLoadedAt, audioState: () => audio && audio.state, noteOns: () => noteOns.slice(),
    scale: () => scaleShown,
    firstFrameAt: () => firstFrameAt, frameTimes: () => frameTimes.slice(),
    restCounts: () => Object.assign({}, restCounts),
  };
})();


// The game's module takes its settings from here. Its stderr lines (the
// desktop's, such as a best list that cannot be saved: the game goes on) are
// warnings; emscripten's own default changed from console.warn (3.1.6) to
// console.error in later releases.
var Module = {printErr: (text) => console.warn(text)};
