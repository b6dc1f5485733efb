// beatrecall in a browser page: the game on the web platform and the soft
// canvas, journalled for a bug report (the page's link saves the journal),
// and traced too when the page's address asks for it (?trace).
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
#include "app/web/web_platform.h"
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

}  // namespace

extern "C" {
// Called by the page before it reads the journal or the trace.
EMSCRIPTEN_KEEPALIVE void br_web_flush_files() { std::fflush(nullptr); }
// Whether the page's address asks for a trace; in page/platform_library.js.
int br_page_wants_trace(void);
}

int main() {
  br::LiveSession session;
  std::string error;
  if (!session.Open({kJournalPath, br_page_wants_trace() != 0 ? kTracePath : ""}, error))
    std::fprintf(stderr, "beatrecall: %s\n", error.c_str());

  br::WebPlatform platform(std::make_unique<br::PageMidiOutput>());
  // The atlas comes with the page's files: without it the page is broken.
  std::optional<br::GlyphAtlas> atlas = LoadAtlas();
  if (!atlas) return 1;
  br::SoftCanvas canvas(platform, *atlas);
  return session.Run(platform, canvas);
}
