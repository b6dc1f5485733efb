// The README's four screenshots against those tools/gen/make_screens.sh makes
// now, pixel for pixel: a change to the drawing that moves one pixel of a
// screen shows here. Fonts of another version draw other pixels, so with a
// font package other than the one the screens were made with it says so and
// skips.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

#if !defined(BR_DOCS_SCREENS_DIR) || !defined(BR_MAKE_SCREENS) || !defined(BR_BUILD_DIR)
#error "BR_DOCS_SCREENS_DIR, BR_MAKE_SCREENS and BR_BUILD_DIR must be defined"
#endif

namespace br {
namespace {

// Runs the command through the shell and returns all it printed, with stderr folded in so a
// failure message reaches the caller. The status is what pclose gives, 0 for a clean exit; when
// popen fails it is left as the caller set it.
std::string Shell(const std::string& command, int* status) {
  std::string text;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  *status = pclose(pipe);
  return text;
}

struct Decoded {
  int width = 0, height = 0;
  std::string error;
  std::basic_string<uint32_t> pixels;  // 0x00RRGGBB, row after row
};

Decoded DecodePng(const std::string& path) {
  Decoded d;
  // Cairo reports a failed load as a surface in an error state, not as null, so the status is
  // asked for and the surface destroyed on this path too.
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    d.error = path + ": " + cairo_status_to_string(cairo_surface_status(s));
    cairo_surface_destroy(s);
    return d;
  }
  cairo_surface_flush(s);
  d.width = cairo_image_surface_get_width(s);
  d.height = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < d.height; ++y) {
    // Rows lie stride bytes apart, which may be more than four bytes a pixel, so each is found
    // from the stride. The mask drops the top byte, which is alpha or unused.
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < d.width; ++x) d.pixels.push_back(row[x] & 0xFFFFFFu);
  }
  cairo_surface_destroy(s);
  return d;
}

TEST(CommittedScreens, AreThePixelsMakeScreensMakesNow) {
  const std::string committed = BR_DOCS_SCREENS_DIR;
  const std::string made_with = test::ReadBytes(committed + "/font-package");
  ASSERT_FALSE(made_with.empty()) << committed << "/font-package is missing";
  // Starts nonzero so that a popen failure counts as having no font package and skips.
  int status = -1;
  // The single quotes keep the shell from expanding the ${...} fields, and the format ends in a
  // newline because the text must equal the font-package file byte for byte.
  const std::string here =
      Shell("dpkg-query -W -f '${Package} ${Version}\\n' fonts-noto-cjk", &status);
  if (status != 0 || here != made_with)
    GTEST_SKIP() << "the screens were made with " << made_with << "this machine has "
                 << (status == 0 ? here : "no fonts-noto-cjk\n") << "so its pixels differ";

  test::TempDir out;
  const std::string said = Shell(std::string("bash ") + BR_MAKE_SCREENS + " " + BR_BUILD_DIR + " " +
                                     out.Path(),
                               &status);
  ASSERT_EQ(status, 0) << said;
  for (const char* name : {"title", "recall_listen", "input_game", "game_over"}) {
    SCOPED_TRACE(name);
    const Decoded old_screen = DecodePng(committed + "/" + name + ".png");
    const Decoded new_screen = DecodePng(out.File(std::string(name) + ".png"));
    ASSERT_EQ(old_screen.error, "");
    ASSERT_EQ(new_screen.error, "");
    // Equal sizes keep the index below within both pixel strings.
    ASSERT_EQ(old_screen.width, new_screen.width);
    ASSERT_EQ(old_screen.height, new_screen.height);
    size_t differ = 0, first = 0;
    // The count goes up only on a difference, so first keeps the earliest index. At width 300,
    // index 605 is reported as (5, 2).
    for (size_t i = 0; i < old_screen.pixels.size(); ++i)
      if (old_screen.pixels[i] != new_screen.pixels[i] && differ++ == 0) first = i;
    const auto x = static_cast<int>(first % static_cast<size_t>(old_screen.width));
    const auto y = static_cast<int>(first / static_cast<size_t>(old_screen.width));
    // A mismatch here does not end the loop, so the remaining screens are still compared.
    EXPECT_EQ(differ, 0u) << "pixels differ, the first at (" << x << ", " << y
                          << "); run tools/gen/make_screens.sh if the change is meant";
  }
}

}  // namespace
}  // namespace br
