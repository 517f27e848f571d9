// Animated PNG clips of recordings: 8-bit indexed frames in one palette,
// each written as the rectangle that changed since the frame before, the
// whole file built in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/bmp_decode.h"
#include "formats/deflate_encoder.h"
#include "formats/png_chunks.h"

namespace vokra {

class ApngWriter {
 public:
  // Frames of width x height indices into palette (each below its size),
  // magnified scale times; palette holds 1 to 256 colours (an empty one is
  // written as one black colour); each frame lasts frameNum / frameDen
  // seconds (a denominator of 0 is read as 1). The file's colour table is
  // palette, with one fully transparent entry after it when it has fewer
  // than 256; with 256 the transparent one is an entry whose colour an
  // earlier one has, and pixels of it are written with the earlier one.
  // The transparent entry lets a frame leave the pixels it does not change
  // as they were, which makes the frames of a scrolling view far smaller.
  //
  // Delays are written in milliseconds, frame k starting at k frame times
  // rounded to the millisecond: browsers keep a delay in whole
  // milliseconds, and 1/70 s kept as 14 ms played 2% fast. Rounded start
  // times (1/70 s gives 14 or 15 ms, 100 ms every seven frames) make every
  // reader play the clip in its exact length, the error never more than
  // half a millisecond and never growing.
  ApngWriter(int width, int height, int scale, std::span<const Rgb> palette,
             uint32_t frameNum, uint32_t frameDen);

  // The next frame, whole, top row first (fewer pixels than a frame are no
  // frame: they are ignored and not counted). A frame equal to the one
  // before lengthens that one instead of adding a frame to the file.
  void AddFrame(std::span<const uint8_t> indices);

  // The file, playing in a loop. The writer is done with afterwards.
  std::vector<uint8_t> Finish();

  // Frames in the file so far, and frames added.
  int written() const { return written_; }
  int added() const { return added_; }

 private:
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Rect Changed(std::span<const uint8_t> frame) const;
  // Whether at least nine in ten of the rectangle's pixels are as they
  // were. Only then are those left transparent: when the view scrolls, the
  // pixels that happen to equal the ones before are scattered, and leaving
  // them out breaks the repeats of the tiles that compress the rectangle
  // written whole (measured on a replay: 7% smaller clips, at no cost).
  bool MostlyUnchanged(std::span<const uint8_t> frame, const Rect& r) const;
  // Writes the rectangle of frame, and puts it into previous_.
  void WriteFrame(std::span<const uint8_t> frame, const Rect& r, bool over);

  int width_, height_, scale_;
  // The transparent entry, or -1 when every entry is a colour of its own;
  // pixels of it are written as twin_.
  int clear_ = -1;
  uint8_t twin_ = 0;
  // When frame k starts, in milliseconds.
  uint64_t StartMs(uint64_t k) const;
  uint32_t frameNum_, frameDen_;
  std::vector<uint8_t> out_;
  std::vector<uint8_t> previous_;
  std::vector<uint8_t> raw_;  // the filtered rows of the frame being written
  std::vector<uint8_t> row_;  // one row of it before it is magnified
  DeflateEncoder encoder_;
  size_t actlAt_ = 0;
  size_t lastFctlAt_ = 0;
  int lastStart_ = 0;  // the frame added that the last written one starts at
  uint32_t sequence_ = 0;
  int written_ = 0;
  int added_ = 0;
};

}  // namespace vokra
