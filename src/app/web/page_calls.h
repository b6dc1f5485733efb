// The page's side of the web platform, in page/platform_library.js; each
// call hands over to the page's own code (page/page.js).
#pragma once

#include <cstdint>

extern "C" {

// Puts the 300 x 150 image (0x00RRGGBB words) on the canvas; presented is 1
// when the game presented it (a frame), 0 for a pump's repaint; changed is 0
// when the canvas holds these very pixels already.
void br_page_show(const uint32_t* pixels, int presented, int changed);
// 1 when the key (0 Space, 1 F, 2 J) is down now or went down since the
// previous read of it; the read clears the second.
int br_page_key_down(int key);
// One MIDI short message for the synthesizer.
void br_page_midi(uint32_t message);
// Every sound on every channel off at once, as the desktop's reset.
void br_page_midi_reset(void);
// The sound closed (the audio context), at shut-down.
void br_page_midi_close(void);

// The best list's bytes in the page's storage: -1 when there is none, -2 when
// the storage cannot be read (the reason then from br_page_score_error), else
// the length, whose bytes br_page_score_copy then copies.
int br_page_score_size(void);
void br_page_score_copy(char* out, int length);
// Stores the bytes; 0 when the storage refused them (full, disabled).
int br_page_score_write(const char* bytes, int length);
// The reason of the last failure, UTF-8, for one console line; freed by the caller.
char* br_page_score_error(void);
// The best list's lock across the tabs of the game (navigator.locks): asked
// for here, granted later, when the page steps the game again; the release
// lets the next tab in.
void br_page_score_lock(void);
// Whether the lock asked for is held; 0 when another tab kept it for 3 s.
int br_page_score_lock_held(void);
void br_page_score_unlock(void);
// Starts the page's loop of steps (br_web_step), once the game is set up.
void br_page_start(void);
}
