// Animated GIF files of the game's frames: one colour table for the whole
// clip, each frame after the first only the rectangle that changed, and
// frames that show nothing new folded into the time of the one before.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/bmp_decode.h"

namespace vokra {

inline constexpr int kGifMaxScale = 8;
inline constexpr int kGifMaxSide = 65535;
inline constexpr int kGifMaxCodeBits = 12;

// The LZW code size a colour table of that many entries needs: 2..8 (GIF
// allows no less than 2 even for two colours).
int GifMinCodeSize(int colours);

// When a full code table starts again: as soon as it is full, or once the
// last stretch of codes took more bits a pixel than the table's life so
// far. Neither wins on every picture: a clear on full loses the strings of
// tiles a large frame keeps reusing, the other keeps a table gone stale
// after the picture moved on (a camera pan at scale 2 takes three times
// the codes).
enum class GifTableReset { kWhenFull, kWhenWorse };

// The LZW compressor of GIF image data. It keeps its tables between images,
// so that a clip does not allocate them for every frame.
class GifLzwEncoder {
 public:
  // The image data of one image appended to out: the minimum code size,
  // the codes in sub-blocks of at most 255 bytes, the empty block that
  // ends them. Every pixel must be below 1 << minCodeSize.
  void Encode(std::span<const uint8_t> pixels, int minCodeSize,
              std::vector<uint8_t>& out,
              GifTableReset when = GifTableReset::kWhenWorse);

  // The same where each pixel whose flag in either is set may be written as
  // alternative instead of its own value (a transparent index that shows
  // the same colour): each code is the longest string the table has for
  // any choice of them. A flagged pixel may be past 1 << minCodeSize: it
  // is then written as alternative.
  void EncodeEither(std::span<const uint8_t> pixels,
                    std::span<const uint8_t> either, uint8_t alternative,
                    int minCodeSize, std::vector<uint8_t>& out,
                    GifTableReset when = GifTableReset::kWhenWorse);

 private:
  template <bool kEither>
  void Compress(std::span<const uint8_t> pixels,
                std::span<const uint8_t> either, uint8_t alternative,
                int minCodeSize, std::vector<uint8_t>& out, GifTableReset when);

  // child_[(code << minCodeSize) | pixel]: the code of that string followed
  // by the pixel, 0 for none (no string takes code 0). filled_ lists the
  // slots set since the last clear, so that a clear costs what was used.
  std::vector<uint16_t> child_;
  std::vector<uint32_t> filled_;
  std::vector<uint8_t> packed_;
};

// A clip's colour table with the colours its frames use moved to the front,
// the most used first, and those it never uses left out: each frame is
// then coded with as few bits as the colours it shows need, wherever the
// palette had them (a game's palette keeps a few of its colours high up,
// and one such pixel in a frame took every code of it up to 8 bits).
struct GifColours {
  std::vector<Rgb> palette;          // the used colours, at least one
  std::array<uint8_t, 256> index{};  // new index of each old one
  // The first index past them, free to key unchanged pixels with, or -1
  // when all 256 are used.
  int free = -1;
};
GifColours CompactGifColours(std::span<const Rgb> palette,
                             std::span<const uint64_t, 256> uses);

// The clip is built in memory as the frames come; Finish gives the file.
// Each frame's data is coded with only as many bits as its highest index
// needs, whatever the size of the table.
class GifWriter {
 public:
  // Frames of width x height palette indices, shown scale (1..8) times as
  // large. The colour table is the palette (1..256 entries) padded with
  // black to a power of two. transparentIndex is -1 for no transparency,
  // or an index below 256 that no frame uses (past the palette it widens
  // the table): unchanged pixels may then be written as transparent where
  // that is smaller, each frame keyed with the lowest index its changes do
  // not use, so that one is always found. loops is the number of repeats
  // players make, 0 for forever.
  GifWriter(int width, int height, int scale, std::span<const Rgb> palette,
            int transparentIndex, int loops = 0);

  // A whole frame, top row first, shown for that many hundredths of a
  // second. A frame of another size is ignored; indices past the colour
  // table are written as 0. A frame the same as the one before lengthens
  // it instead (past 65535 by an empty frame: the timeline stays exact).
  // Browsers and ffmpeg show a delay of 0 or 1 as 10, so that a clip faster
  // than 50 frames a second has to leave frames out rather than give 1.
  void AddFrame(std::span<const uint8_t> indices, uint16_t delayCentiseconds);

  // The whole file. A clip without frames holds one blank frame, so that
  // every reader takes it. The writer is spent afterwards.
  std::vector<uint8_t> Finish();

  // The images in the file so far (frames that show nothing new are none of
  // them), and the time they play in hundredths of a second.
  int images() const { return images_; }
  uint64_t centiseconds() const { return centiseconds_; }

  int ScreenWidth() const { return width_ * scale_; }
  int ScreenHeight() const { return height_ * scale_; }

 private:
  struct Box {
    int x = 0, y = 0, w = 0, h = 0;
  };
  bool ChangedBox(std::span<const uint8_t> frame, Box& box) const;
  void WriteImage(std::span<const uint8_t> frame, const Box& box,
                  uint16_t delay);
  void WriteControl(uint16_t delay, int key);  // key -1: none
  void WriteDescriptor(int x, int y, int w, int h);
  void Lengthen(uint32_t delay);
  void Scale(std::span<const uint8_t> from, int w, int h,
             std::vector<uint8_t>& to) const;

  int width_ = 1, height_ = 1, scale_ = 1;
  int tableSize_ = 2;
  int transparent_ = -1;
  bool finished_ = false;
  bool anyFrame_ = false;
  int images_ = 0;
  uint64_t centiseconds_ = 0;
  std::vector<uint8_t> out_;
  std::vector<uint8_t> shown_;  // what the file shows so far, unscaled
  size_t delayAt_ = 0;          // the last frame's delay in out_
  uint32_t delay_ = 0;          // and its value
  GifLzwEncoder lzw_;
  std::vector<uint8_t> rect_, plain_, keyed_, unchanged_, scaledFlags_;
  std::vector<uint8_t> best_, candidate_;
};

}  // namespace vokra
