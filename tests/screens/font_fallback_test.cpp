// The game with fonts other than its own: the real beatrecall-replay under a
// fontconfig configuration that knows no font, or only one without Japanese.
// Its letters were drawn when it was built, so the fonts installed do not
// matter: the same calls, the same frames, nothing said.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

#if !defined(BR_REPLAY_BINARY) || !defined(BR_SCREENS_DIR)
#error "BR_REPLAY_BINARY and BR_SCREENS_DIR must be defined"
#endif

namespace br {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteBytes;

// beatrecall-replay on a script in `dir`, with FONTCONFIG_FILE set when
// `fontconfig_file` is not empty.
struct ReplayRun {
  int status = -1;
  std::string trace, err;
};
ReplayRun Replay(const std::string& dir, const std::string& script, const std::string& fontconfig_file) {
  test::ProgramSetting setting;
  setting.dir = dir;
  if (!fontconfig_file.empty()) setting.env.push_back("FONTCONFIG_FILE=" + fontconfig_file);
  test::ProgramRun run = test::RunProgram(BR_REPLAY_BINARY, {"--frames", dir + "/frames", script}, setting);
  return {run.status, std::move(run.out), std::move(run.err)};
}

// The frame files of a run in `dir`, in order.
std::vector<std::string> Frames(const std::string& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir + "/frames"))
    names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> frames;
  for (const std::string& name : names) frames.push_back(test::ReadBytes(name));
  return frames;
}

std::string FontConfig(const std::string& font_dir) {
  std::string conf = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
  if (!font_dir.empty()) conf += "  <dir>" + font_dir + "</dir>\n";
  return conf + "</fontconfig>\n";
}

// A whole game, from the title through the game over.
const std::string kGame = std::string(BR_SCREENS_DIR) + "/game_over.script";

struct Normal {
  std::string trace;
  std::vector<std::string> frames;
};
const Normal& NormalRun() {
  static const Normal normal = [] {
    TempDir dir;
    const ReplayRun run = Replay(dir.Path(), kGame, "");
    EXPECT_EQ(run.status, 0) << run.err;
    return Normal{run.trace, Frames(dir.Path())};
  }();
  return normal;
}

TEST(FontFallback, WithNoFontAtAllTheGameDrawsTheSameFramesAndSaysNothing) {
  TempDir dir;
  WriteBytes(dir.File("fonts.conf"), FontConfig(""));
  const ReplayRun run = Replay(dir.Path(), kGame, dir.File("fonts.conf"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.trace, NormalRun().trace);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> frames = Frames(dir.Path());
  EXPECT_GT(frames.size(), 10u);
  EXPECT_TRUE(frames == NormalRun().frames);
}

// An installed font without the Japanese letters, and its family names.
struct LatinFont {
  std::string file;
  std::vector<std::string> families;
};

LatinFont FindLatinOnlyFont() {
  LatinFont found;
  FcPattern* all = FcPatternCreate();
  FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, FC_FAMILY, FC_LANG, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, all, wanted);
  FcLangSet* japanese = FcLangSetCreate();
  FcLangSetAdd(japanese, reinterpret_cast<const FcChar8*>("ja"));
  for (int i = 0; fonts != nullptr && i < fonts->nfont && found.file.empty(); ++i) {
    FcChar8* file = nullptr;
    FcLangSet* langs = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetLangSet(fonts->fonts[i], FC_LANG, 0, &langs) != FcResultMatch ||
        FcLangSetContains(langs, japanese))
      continue;
    found.file = reinterpret_cast<const char*>(file);
    FcChar8* family = nullptr;
    for (int f = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, f, &family) == FcResultMatch; ++f)
      found.families.emplace_back(reinterpret_cast<const char*>(family));
  }
  FcLangSetDestroy(japanese);
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(wanted);
  FcPatternDestroy(all);
  return found;
}

TEST(FontFallback, WithOnlyALatinFontTheGameDrawsTheSameFramesAndSaysNothing) {
  const LatinFont font = FindLatinOnlyFont();
  if (font.file.empty()) GTEST_SKIP() << "every installed font has Japanese letters";
  TempDir dir;
  fs::create_directory(dir.File("fonts"));
  fs::create_symlink(font.file, dir.File("fonts") + "/" + fs::path(font.file).filename().string());
  WriteBytes(dir.File("fonts.conf"), FontConfig(dir.File("fonts")));
  const ReplayRun run = Replay(dir.Path(), kGame, dir.File("fonts.conf"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.trace, NormalRun().trace);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(Frames(dir.Path()) == NormalRun().frames);
}

}  // namespace
}  // namespace br
