// Writes an animated PNG of numbered frames for the browser's playback
// test: frame k is one solid colour, palette entry k mod 256, whose red is
// k mod 256 and whose green is 255 minus it, so that a page sampling any
// pixel knows which frame it is shown. Every frame differs from the one
// before, and each lasts 1/70 s, a replay's frame time, as the clips' do.
//
//   apng_frames [--frames N] [--size S] OUT
//
// --frames  how many frames (default 1750, 25 seconds)
// --size    the side of the square picture in pixels (default 16)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "formats/apng.h"

int main(int argc, char** argv) {
  int frames = 1750, size = 16;
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else if (a == "--size" && i + 1 < argc) {
      size = std::atoi(argv[++i]);
    } else if (!out && a[0] != '-') {
      out = argv[i];
    } else {
      std::fprintf(stderr, "usage: apng_frames [--frames N] [--size S] OUT\n");
      return 2;
    }
  }
  if (!out || frames < 1 || size < 1) {
    std::fprintf(stderr, "usage: apng_frames [--frames N] [--size S] OUT\n");
    return 2;
  }
  std::vector<vokra::Rgb> palette(256);
  for (int i = 0; i < 256; ++i)
    palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i),
                                       static_cast<uint8_t>(255 - i), 128};
  vokra::ApngWriter writer(size, size, 1, palette, 1, 70);
  std::vector<uint8_t> frame(static_cast<size_t>(size) * size);
  for (int k = 0; k < frames; ++k) {
    std::fill(frame.begin(), frame.end(), static_cast<uint8_t>(k % 256));
    writer.AddFrame(frame);
  }
  const std::vector<uint8_t> file = writer.Finish();
  std::ofstream f(out, std::ios::binary);
  f.write(reinterpret_cast<const char*>(file.data()),
          static_cast<std::streamsize>(file.size()));
  if (!f) {
    std::fprintf(stderr, "apng_frames: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
