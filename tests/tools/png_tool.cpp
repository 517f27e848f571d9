// The PNG layer from the command line, for the end-to-end tests of it with
// other programs (not installed):
//   vokra-png-tool dump FILE          the decoded image, or its refusal
//   vokra-png-tool samples DIR        files of EncodePng with what they hold
//   vokra-png-tool clip DIR N SCALE   N frames of the synthetic replay as
//                                     PNG files and as one clip
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/apng.h"
#include "formats/png.h"
#include "mkgame/pitch_files.h"
#include "mkgame/pitches.h"
#include "tests/tools/replay_clip.h"

using namespace vokra;

namespace {

// Gives the KIND word of Dump's fault line, so tests that read that output depend on these
// spellings. The switch has no default, which lets a compiler warn when a new fault is not
// handled; "?" covers values outside the enum.
const char* FaultName(BmpFault f) {
  switch (f) {
    case BmpFault::kNone:
      return "none";
    case BmpFault::kNotBitmap:
      return "not-bitmap";
    case BmpFault::kUnsupported:
      return "unsupported";
    case BmpFault::kSize:
      return "size";
    case BmpFault::kColourTable:
      return "colour-table";
    case BmpFault::kPixels:
      return "pixels";
  }
  return "?";
}

// "ok W H indexed|rgb", the colour table, then each row's pixels as
// RRGGBBAA, AA 00 for a clear pixel and ff otherwise; or "fault KIND
// reason".
int Dump(const char* name) {
  std::ifstream in(name, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  // The iterators read the stream's buffer directly and don't set its flags, so this catches a
  // file that could not be opened: failbit is set, eofbit is not.
  if (!in && !in.eof()) {
    std::fprintf(stderr, "png-tool: can't read %s\n", name);
    return 2;
  }
  const DecodedBmp bmp = DecodePng(bytes);
  // A refused image is a result like any other here, so it goes to standard output with exit code
  // 0.
  if (!bmp.ok()) {
    std::printf("fault %s %s\n", FaultName(bmp.fault), bmp.reason.c_str());
    return 0;
  }
  std::printf("ok %d %d %s\ncolours %zu", bmp.width, bmp.height,
              bmp.indexed() ? "indexed" : "rgb", bmp.colours.size());
  for (const Rgb& c : bmp.colours) std::printf(" %02x%02x%02x", c.r, c.g, c.b);
  std::printf("\n");
  std::string line;
  for (int y = 0; y < bmp.height; ++y) {
    line.clear();
    for (int x = 0; x < bmp.width; ++x) {
      const size_t i = static_cast<size_t>(y) * bmp.width + x;
      const Rgb c = bmp.ColourAt(i);
      // An empty clear list means that no pixel is transparent; it must be tested before indexing.
      const bool clear = !bmp.clear.empty() && bmp.clear[i];
      // Eight hex digits and the terminating null take 9 bytes.
      char px[10];
      std::snprintf(px, sizeof px, "%02x%02x%02x%s", c.r, c.g, c.b,
                    clear ? "00" : "ff");
      line += px;
    }
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

bool Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Each sample NAME.png beside NAME.txt: "W H TRANSPARENT", the colours as
// RRGGBB, and the indices row by row.
int Samples(const std::string& dir) {
  struct Sample {
    const char* name;
    int width, height, colours, transparent;
  };
  // A transparent value of -1 means none. In "full" the first row is simply x % 256, so it runs
  // through all 256 indices, the transparent 255 among them.
  const Sample samples[] = {
      {"seven", 37, 23, 7, -1},
      {"full", 256, 4, 256, 255},
      {"single", 1, 1, 1, -1},
      {"clear", 19, 5, 3, 0},
      {"pitch", mkgame::kPitchImageWidth, mkgame::kPitchImageHeight, 256, -1}};
  const clip::ReplayClip clip;
  for (const Sample& s : samples) {
    std::vector<RgbQuad> table;
    for (int i = 0; i < s.colours; ++i) {
      // Small tables get computed colours: i = 6 gives 240, 200, 75. At i = 7 the red value, 280,
      // would no longer fit in a byte, so a sample with more colours needs another formula.
      const Rgb c = s.colours == 256 ? clip.palette()[static_cast<size_t>(i)]
                                     : Rgb{static_cast<uint8_t>(40 * i), 200,
                                           static_cast<uint8_t>(255 - 30 * i)};
      // RgbQuad holds blue first, so the text file below reads it back as q[2], q[1], q[0].
      table.push_back({c.b, c.g, c.r, 0});
    }
    // Outside "pitch" the indices come from a formula that stays below the colour count: in
    // "seven", x = 10 and y = 2 give 10 + 6 + 4 = 20, and 20 % 7 = 6.
    std::vector<uint8_t> pixels;
    if (std::string(s.name) == "pitch") {
      pixels = mkgame::RenderPitchImage({mkgame::Mowing::kChequered, 32});
    } else {
      for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
          pixels.push_back(
              static_cast<uint8_t>((x + 3 * y + x * y / 5) % s.colours));
    }
    const std::string base = dir + "/" + s.name;
    if (!WritePngFile(base + ".png", s.width, s.height, pixels, s.width, table,
                      s.transparent))
      return 1;
    std::ofstream txt(base + ".txt");
    txt << s.width << ' ' << s.height << ' ' << s.transparent << '\n';
    for (const RgbQuad& q : table) {
      // Six hex digits, a space and the terminating null fill these 8 bytes exactly.
      char c[8];
      std::snprintf(c, sizeof c, "%02x%02x%02x ", q[2], q[1], q[0]);
      txt << c;
    }
    txt << '\n';
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x)
        txt << static_cast<int>(pixels[static_cast<size_t>(y) * s.width + x])
            << ' ';
      txt << '\n';
    }
  }
  return 0;
}

// Draws each frame once and uses it twice, for the clip and for a PNG file of its own, so that the
// two can be compared picture by picture.
int Clip(const std::string& dir, int frames, int scale) {
  const clip::ReplayClip replay;
  std::vector<RgbQuad> table;
  for (const Rgb& c : replay.palette()) table.push_back({c.b, c.g, c.r, 0});
  ApngWriter writer(clip::kWidth, clip::kHeight, scale, replay.palette(), 1,
                    70);
  std::vector<uint8_t> frame(clip::kWidth * clip::kHeight);
  std::vector<uint8_t> big;
  for (int n = 0; n < frames; ++n) {
    replay.Draw(n, frame);
    // The writer was given the scale and takes the frame at its original size; the enlarging below
    // is for the frame file.
    writer.AddFrame(frame);
    // The frame file at the clip's size, for other programs to compare.
    big.resize(frame.size() * scale * scale);
    const int w = clip::kWidth * scale;
    // Each pixel is repeated scale times both ways: at scale 2, pixel (5, 3) of the large picture
    // comes from (2, 1) of the frame.
    for (int y = 0; y < clip::kHeight * scale; ++y)
      for (int x = 0; x < w; ++x)
        big[static_cast<size_t>(y) * w + x] =
            frame[static_cast<size_t>(y / scale) * clip::kWidth + x / scale];
    char name[32];
    // The number is padded to five digits so that names sort in frame order up to 99999. Even the
    // longest int fits in the 32 bytes.
    std::snprintf(name, sizeof name, "/frame%05d.png", n);
    if (!WritePngFile(dir + name, w, clip::kHeight * scale, big, w, table))
      return 1;
  }
  // Read before Finish, so the count covers what AddFrame has done up to here.
  const int written = writer.written();
  if (!Write(dir + "/clip.png", writer.Finish())) return 1;
  std::printf("frames %d written %d\n", frames, written);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  // The argument count must match exactly, or the usage text is shown. Exit code 2 stands for
  // wrong usage or an unreadable input, 1 for a PNG or clip that could not be written.
  if (command == "dump" && argc == 3) return Dump(argv[2]);
  if (command == "samples" && argc == 3) return Samples(argv[2]);
  if (command == "clip" && argc == 5)
    return Clip(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  std::fprintf(stderr,
               "usage: vokra-png-tool dump FILE | samples DIR | clip DIR N "
               "SCALE\n");
  return 2;
}
