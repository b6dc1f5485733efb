// The web platform's calls (app/web/page_calls.h), handed to the page's code
// in page.js, which also runs the loop that steps the game (br_web_step).
mergeInto(LibraryManager.library, {
  br_page_show: function (pixels, presented, changed) {
    BeatrecallPage.show(HEAPU32.subarray(pixels >> 2, (pixels >> 2) + 300 * 150), presented !== 0,
                        changed !== 0);
  },
  br_page_key_down: function (key) {
    return BeatrecallPage.keyDown(key) ? 1 : 0;
  },
  br_page_midi: function (message) {
    BeatrecallPage.midi(message >>> 0);
  },
  br_page_midi_reset: function () {
    BeatrecallPage.midiReset();
  },
  br_page_midi_close: function () {
    BeatrecallPage.midiClose();
  },
  br_page_score_size: function () {
    return BeatrecallPage.scoreSize();
  },
  br_page_score_copy: function (out, length) {
    HEAPU8.set(BeatrecallPage.scoreBytes().subarray(0, length), out);
  },
  br_page_score_write: function (bytes, length) {
    return BeatrecallPage.scoreWrite(HEAPU8.slice(bytes, bytes + length)) ? 1 : 0;
  },
  br_page_score_error: function () {
    const text = BeatrecallPage.scoreError();
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
  },
  br_page_score_error__deps: ['malloc'],
  br_page_score_lock: function () {
    BeatrecallPage.scoreLock();
  },
  br_page_score_lock_held: function () {
    return BeatrecallPage.scoreLockHeld() ? 1 : 0;
  },
  br_page_score_unlock: function () {
    BeatrecallPage.scoreUnlock();
  },
  br_page_start: function () {
    BeatrecallPage.start();
  },
  br_page_wants_trace: function () {
    return BeatrecallPage.wantsTrace() ? 1 : 0;
  },
});
