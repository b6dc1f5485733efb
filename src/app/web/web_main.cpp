// beatrecall in a browser page: the game on the web platform and the soft
// canvas, journalled for a bug report (the page's link saves the journal),
// and traced too when the page's address asks for it (?trace). The page's
// loop steps it: main sets it up and returns.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/record/live_session.h"
#include "app/record/program_run.h"
#include "app/web/page_calls.h"
#include "app/web/web_platform.h"
#include "render/skipping_canvas.h"
#include "render/soft/glyph_atlas.h"
#include "render/soft/soft_canvas.h"

namespace {

// Where the page's files sit in the module's own file system.
constexpr const char* kAtlasPath = "/glyphs.bin";
constexpr const char* kJournalPath = "/session.journal";
constexpr const char* kTracePath = "/session.trace";

std::optional<br::GlyphAtlas> LoadAtlas() {
  std::ifstream in(kAtlasPath, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  std::string error;
  std::optional<br::GlyphAtlas> atlas = br::GlyphAtlas::FromBytes(bytes, error);
  if (!atlas) std::fprintf(stderr, "beatrecall: the page's glyphs cannot be read: %s\n", error.c_str());
  return atlas;
}

// What the page's loop steps, set up once by main and kept for the page's life.
struct Page {
  br::LiveSession session;
  br::WebPlatform platform{std::make_unique<br::PageMidiOutput>()};
  std::optional<br::GlyphAtlas> atlas;
  std::optional<br::SoftCanvas> painter;
  // A frame that repeats the last one is neither painted nor put on the page.
  std::optional<br::SkippingCanvas> canvas;
  std::unique_ptr<br::ProgramRun> run;
};
Page* page = nullptr;

// What a step returns besides a time to wake at.
constexpr double kWaitForLock = -1;
constexpr double kEnded = -2;

}  // namespace

extern "C" {
// Called by the page before it reads the journal or the trace.
EMSCRIPTEN_KEEPALIVE void br_web_flush_files() { std::fflush(nullptr); }
// Whether the page's address asks for a trace; in page/platform_library.js.
int br_page_wants_trace(void);

// Runs the game to its next rest: returns the performance.now() time to wake
// at (sooner at a key), kWaitForLock while it waits for the best list's lock
// (the page steps again once it is held), kEnded once the game has ended.
// Waits of no time run on without a return to the browser.
EMSCRIPTEN_KEEPALIVE double br_web_step() {
  if (page == nullptr || !page->run) return kEnded;
  for (;;) {
    if (!page->run->Step()) {
      page->session.Finish(*page->run, 0);
      page->run.reset();
      return kEnded;
    }
    if (page->run->Waiting() == br::Suspension::Kind::HiScoreLock) return kWaitForLock;
    const double rest = page->platform.TakeRest();
    if (rest >= 0) return rest;
  }
}
}

int main() {
  page = new Page;
  std::string error;
  if (!page->session.Open({kJournalPath, br_page_wants_trace() != 0 ? kTracePath : ""}, error))
    std::fprintf(stderr, "beatrecall: %s\n", error.c_str());
  // The atlas comes with the page's files: without it the page is broken.
  page->atlas = LoadAtlas();
  if (!page->atlas) return 1;
  page->painter.emplace(*page->atlas);
  page->canvas.emplace(*page->painter);
  page->run = page->session.Start(page->platform, *page->canvas, page->platform.Midi());
  // main returns at once; the page's loop steps the game from here on.
  br_page_start();
  return 0;
}
