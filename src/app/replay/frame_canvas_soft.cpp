/*
 * Replay frames are drawn by a software canvas using the built-in glyph atlas, and are written as
 * PNG files put together here with zlib. WriteFrameFile lays the pixels out as rows, compresses
 * them in one go, wraps header and data in chunks, and only then opens the file, so a failure
 * before that leaves an existing file untouched.
 */
#include <zlib.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/replay/frame_canvas.h"
#include "render/baked/baked_glyphs.h"
#include "render/soft/glyph_atlas.h"
#include "render/soft/soft_canvas.h"

namespace br {
namespace {

// The game's own canvas and letters: the frames are the pixels the player saw.
GlyphAtlas& BakedAtlas() {
  // Read once, at the first call, and kept until the program exits, so the reference handed to the
  // canvas stays valid. A failed read ends the program, so the optional holds a value whenever it
  // is dereferenced.
  static std::optional<GlyphAtlas> atlas = [] {
    std::string error;
    std::optional<GlyphAtlas> a = GlyphAtlas::FromBytes(BakedGlyphAtlas(), error);
    if (!a) {
      std::fprintf(stderr, "beatrecall-replay: the built-in glyphs cannot be read: %s\n",
                   error.c_str());
      std::exit(1);
    }
    return a;
  }();
  return *atlas;
}

// Most significant byte first, as PNG wants its integers: 0x01020304 is appended as 01 02 03 04.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// type must have at least four characters; just four are copied. The checksum starts at start,
// past the length field, because PNG computes it over type and data only.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutU32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

std::unique_ptr<Canvas> MakeFrameCanvas() { return std::make_unique<SoftCanvas>(BakedAtlas()); }

// An 8-bit RGB PNG, each row unfiltered.
bool WriteFrameFile(const Image& image, const std::string& path) {
  // At is called for every position below, so the image must have its full number of pixels; an
  // empty one is refused here.
  if (image.pixels.size() != static_cast<size_t>(Image::kWidth) * Image::kHeight) return false;
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(Image::kHeight) * (1 + 3 * Image::kWidth));
  for (int y = 0; y < Image::kHeight; ++y) {
    // Each row begins with its filter type, 0 for none, which is the 1 in the size reserved above.
    raw.push_back(0);
    for (int x = 0; x < Image::kWidth; ++x) {
      const Rgb c = image.At(x, y);
      raw.insert(raw.end(), {c.r, c.g, c.b});
    }
  }
  // Goes in as the room available, the largest size zlib may need, and comes back as the size
  // used, to which packed is then cut.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
    return false;
  packed.resize(packed_size);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  PutU32(header, Image::kWidth);
  PutU32(header, Image::kHeight);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});

  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
  // fclose stands first so that the file is closed even after a short write; its result counts
  // too, since buffered bytes may fail to reach the disk only then.
  return std::fclose(out) == 0 && written;
}

}  // namespace br
