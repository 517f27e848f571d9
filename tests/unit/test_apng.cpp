// The clip writer's files played back here, chunk by chunk: each frame's
// rectangle decoded with the PNG reader and drawn over the canvas as the
// file says, then held for its delay. What plays must be exactly the frames
// added, magnified, in their colours, frame time by frame time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/apng.h"
#include "formats/png.h"
#include "png_fixture.h"

namespace vokra {
namespace {

using namespace png_test;

struct Played {
  std::string fault;                     // empty when the file played
  std::vector<std::vector<Rgb>> frames;  // one a frame time
  std::vector<Rgb> defaultImage;
  int written = 0;
  int over = 0;                 // frames blended over the canvas
  std::vector<uint32_t> areas;  // of each written frame
};

// Plays a file of frames num / den seconds long, one picture a frame time:
// each frame's delay in milliseconds, and it must start at a frame time
// rounded to the millisecond, where the times before it have led.
Played Play(const Bytes& file, uint32_t num, uint32_t den) {
  Played p;
  const auto chunks = Chunks(file);
  if (chunks.size() < 5 || chunks[0].type != "IHDR") {
    p.fault = "not a PNG file";
    return p;
  }
  const Bytes& ihdr = chunks[0].data;
  const uint32_t w = Be32(ihdr, 0), h = Be32(ihdr, 4);
  Bytes plte, trns;
  uint32_t frameCount = 0, plays = 1;
  uint32_t sequence = 0;
  std::vector<Rgb> canvas(static_cast<size_t>(w) * h);
  struct Control {
    uint32_t w, h, x, y;
    uint16_t num, den;
    uint8_t dispose, blend;
  };
  std::vector<Control> controls;
  bool seenIdat = false;
  uint64_t elapsed = 0, frameTime = 0;
  auto startMs = [&](uint64_t k) {
    return (2 * k * num * 1000 + den) / (2 * uint64_t{den});
  };
  auto fail = [&](std::string why) {
    if (p.fault.empty()) p.fault = std::move(why);
  };
  // A frame's data as a PNG of its own, for the reader.
  auto draw = [&](const Control& c, const Bytes& z) {
    const Bytes one =
        Cat({Signature(), Ihdr(c.w, c.h, 8, 3), Chunk("PLTE", plte),
             trns.empty() ? Bytes{} : Chunk("tRNS", trns), Chunk("IDAT", z),
             Chunk("IEND", {})});
    const DecodedBmp bmp = DecodePng(one);
    if (!bmp.ok()) return fail("a frame does not decode: " + bmp.reason);
    if (c.x + c.w > w || c.y + c.h > h) return fail("a frame past the image");
    if (c.dispose != 0) return fail("a dispose op other than none");
    for (uint32_t y = 0; y < c.h; ++y)
      for (uint32_t x = 0; x < c.w; ++x) {
        const size_t i = static_cast<size_t>(y) * c.w + x;
        const bool clear = !bmp.clear.empty() && bmp.clear[i];
        if (c.blend == 0 && clear)
          return fail("a clear pixel replacing what was");
        if (!clear)
          canvas[static_cast<size_t>(c.y + y) * w + c.x + x] = bmp.ColourAt(i);
      }
    p.over += c.blend == 1;
    p.areas.push_back(c.w * c.h);
    if (c.den != 1000 || c.num == 0)
      return fail("a delay that is not whole milliseconds");
    if (startMs(frameTime) != elapsed)
      return fail("a frame starting at " + std::to_string(elapsed) +
                  " ms, not at frame time " + std::to_string(frameTime));
    for (elapsed += c.num; startMs(frameTime) < elapsed; ++frameTime)
      p.frames.push_back(canvas);
  };
  for (const ChunkView& c : chunks) {
    if (c.type == "PLTE") plte = c.data;
    if (c.type == "tRNS") trns = c.data;
    if (c.type == "acTL") {
      if (seenIdat) fail("acTL after the image data");
      frameCount = Be32(c.data, 0);
      plays = Be32(c.data, 4);
    }
    if (c.type == "fcTL" || c.type == "fdAT") {
      if (Be32(c.data, 0) != sequence++) fail("sequence numbers out of order");
    }
    if (c.type == "fcTL") {
      const Bytes& d = c.data;
      controls.push_back({Be32(d, 4), Be32(d, 8), Be32(d, 12), Be32(d, 16),
                          static_cast<uint16_t>(d[20] << 8 | d[21]),
                          static_cast<uint16_t>(d[22] << 8 | d[23]), d[24],
                          d[25]});
      if (!seenIdat && (controls.size() != 1 || controls[0].w != w ||
                        controls[0].h != h || controls[0].x || controls[0].y))
        fail("the first frame is not the whole image");
    }
    if (c.type == "IDAT") {
      if (controls.size() != 1) fail("the image data is not the first frame");
      if (seenIdat) fail("more than one IDAT");
      seenIdat = true;
      draw(controls.back(), c.data);
      p.defaultImage = canvas;
    }
    if (c.type == "fdAT") {
      if (controls.empty() || !seenIdat) fail("frame data before its control");
      draw(controls.back(), Bytes(c.data.begin() + 4, c.data.end()));
    }
  }
  p.written = static_cast<int>(controls.size());
  if (frameCount != controls.size()) fail("acTL's frame count is wrong");
  if (plays != 0) fail("the clip does not loop");
  const DecodedBmp still = DecodePng(file);
  if (!still.ok()) fail("the default image does not decode: " + still.reason);
  return p;
}

// The frames as colours, magnified.
std::vector<Rgb> Expected(const Bytes& frame, int w, int h, int scale,
                          const std::vector<Rgb>& palette) {
  std::vector<Rgb> out(static_cast<size_t>(w) * scale * h * scale);
  for (int y = 0; y < h * scale; ++y)
    for (int x = 0; x < w * scale; ++x)
      out[static_cast<size_t>(y) * w * scale + x] =
          palette[frame[static_cast<size_t>(y / scale) * w + x / scale]];
  return out;
}

std::vector<Rgb> Colours(size_t count, bool withTwin) {
  std::vector<Rgb> p;
  for (size_t i = 0; i < count; ++i)
    p.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i * 5),
                 static_cast<uint8_t>(255 - i)});
  if (withTwin) p[200] = p[17];  // as game palettes have: a colour twice
  return p;
}

// A sequence of edits to a 24 x 14 picture: sprites moving, a scroll, a
// frame changing nothing, a change in one corner pixel.
std::vector<Bytes> Frames(uint8_t colours, uint8_t special) {
  const int w = 24, h = 14;
  std::vector<Bytes> frames;
  Bytes f(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f[y * w + x] = (x / 4 + y / 3) % colours;
  f[3] = special;  // in the first frame, which replaces all there was
  frames.push_back(f);
  f[5 * w + 7] = special;  // one pixel of the entry that may be the twin
  f[5 * w + 8] = special;
  frames.push_back(f);
  frames.push_back(f);  // unchanged: the frame before lasts longer
  frames.push_back(f);
  for (int y = 2; y < 6; ++y)  // a sprite moving right
    for (int x = 10; x < 13; ++x) f[y * w + x] = 1;
  // and a pixel far from it: a rectangle mostly as it was, whose unchanged
  // pixels are left transparent
  f[13 * w + 23] = static_cast<uint8_t>((f[13 * w + 23] + 1) % colours);
  frames.push_back(f);
  Bytes scrolled(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) scrolled[y * w + x] = f[y * w + (x + 1) % w];
  f = scrolled;
  frames.push_back(f);
  f[w * h - 1] = static_cast<uint8_t>((f[w * h - 1] + 1) % colours);
  frames.push_back(f);
  f[0] = special;
  frames.push_back(f);
  frames.push_back(f);
  return frames;
}

TEST(ApngWriter, WhatPlaysIsEveryFrameAddedInItsColours) {
  struct Case {
    const char* what;
    int scale;
    std::vector<Rgb> palette;
    uint32_t num, den;
    bool over;  // whether unchanged pixels can be left as they were
  };
  const Case cases[] = {
      {"16 colours", 1, Colours(16, false), 1, 70, true},
      {"16 colours at 3 times the size", 3, Colours(16, false), 1, 70, true},
      {"255 colours", 2, Colours(255, false), 3, 100, true},
      {"256 colours, one of them twice", 1, Colours(256, true), 1, 70, true},
      {"256 colours, each once", 2, Colours(256, false), 1, 70, false},
      // Two frame times are more than a delay can hold.
      {"long frames", 1, Colours(16, false), 40, 1, true},
  };
  for (const Case& c : cases) {
    const int w = 24, h = 14;
    const uint8_t colours =
        static_cast<uint8_t>(std::min<size_t>(c.palette.size(), 16));
    // The special index is the twin slot where there is one, the last
    // entry otherwise.
    const uint8_t special = static_cast<uint8_t>(
        c.palette.size() == 256 ? 200 : c.palette.size() - 1);
    const std::vector<Bytes> frames = Frames(colours, special);
    ApngWriter writer(w, h, c.scale, c.palette, c.num, c.den);
    for (const Bytes& f : frames) writer.AddFrame(f);
    EXPECT_EQ(writer.added(), static_cast<int>(frames.size())) << c.what;
    const Played played = Play(writer.Finish(), c.num, c.den);
    ASSERT_EQ(played.fault, "") << c.what;
    ASSERT_EQ(played.frames.size(), frames.size()) << c.what;
    for (size_t i = 0; i < frames.size(); ++i)
      EXPECT_EQ(played.frames[i], Expected(frames[i], w, h, c.scale, c.palette))
          << c.what << ": frame " << i;
    EXPECT_EQ(played.defaultImage,
              Expected(frames[0], w, h, c.scale, c.palette))
        << c.what;
    EXPECT_EQ(played.over > 0, c.over) << c.what;
    // Unchanged frames add no frame, unless a delay cannot hold them.
    EXPECT_EQ(played.written, c.num == 40 ? 9 : 6) << c.what;
    // Only what changed is written: the second frame is two pixels, the
    // one-pixel change in the corner one.
    const uint32_t pixel = static_cast<uint32_t>(c.scale * c.scale);
    ASSERT_EQ(played.areas.size(), static_cast<size_t>(played.written));
    EXPECT_EQ(played.areas[1], 2 * pixel) << c.what;
    if (played.written == 6) {
      EXPECT_EQ(played.areas[4], pixel) << c.what;
      EXPECT_EQ(played.areas[5], pixel) << c.what;
    }
  }
}

// Up to a tenth of a rectangle's pixels may change for the rest to be left
// transparent, counted right however long its rows: longer than the 255
// steps of sixteen pixels that one count of equal pixels is kept for.
TEST(ApngWriter, RowsOfAnyLengthAreBlendedOverAsTheirChangesSay) {
  struct Case {
    const char* what;
    int width;
    int changed;  // pixels of the second frame, of two rows
    bool over;
  };
  const Case cases[] = {
      {"4080 wide, a tenth changed", 4080, 816, true},
      {"4080 wide, one more", 4080, 817, false},
      {"4200 wide, a tenth changed", 4200, 840, true},
      {"4200 wide, one more", 4200, 841, false},
      {"9000 wide, a tenth changed", 9000, 1800, true},
      {"9000 wide, one more", 9000, 1801, false},
  };
  const std::vector<Rgb> palette = Colours(16, false);
  for (const Case& c : cases) {
    const int h = 2;
    const size_t size = static_cast<size_t>(c.width) * h;
    Bytes first(size);
    for (size_t i = 0; i < size; ++i)
      first[i] = static_cast<uint8_t>(i / 7 % 16);
    // The first pixel and the last, so that the rectangle is the whole
    // picture, and those after the first.
    Bytes second = first;
    auto change = [&](size_t i) {
      second[i] = static_cast<uint8_t>((second[i] + 1) % 16);
    };
    change(size - 1);
    for (int k = 0; k + 1 < c.changed; ++k) change(static_cast<size_t>(k));
    ApngWriter writer(c.width, h, 1, palette, 1, 70);
    writer.AddFrame(first);
    writer.AddFrame(second);
    const Played played = Play(writer.Finish(), 1, 70);
    ASSERT_EQ(played.fault, "") << c.what;
    ASSERT_EQ(played.frames.size(), 2u) << c.what;
    EXPECT_EQ(played.frames[1], Expected(second, c.width, h, 1, palette))
        << c.what;
    ASSERT_EQ(played.areas.size(), 2u) << c.what;
    EXPECT_EQ(played.areas[1], size) << c.what;
    EXPECT_EQ(played.over > 0, c.over) << c.what;
  }
}

TEST(ApngWriter, AClipOfOneFrameOrNoneIsStillAnImage) {
  const std::vector<Rgb> palette = Colours(4, false);
  ApngWriter one(5, 3, 2, palette, 1, 70);
  const Bytes frame = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2};
  one.AddFrame(frame);
  const Bytes file = one.Finish();
  const Played played = Play(file, 1, 70);
  ASSERT_EQ(played.fault, "");
  ASSERT_EQ(played.frames.size(), 1u);
  EXPECT_EQ(played.frames[0], Expected(frame, 5, 3, 2, palette));
  const DecodedBmp still = DecodePng(file);
  ASSERT_TRUE(still.ok()) << still.reason;
  EXPECT_EQ(still.width, 10);
  EXPECT_TRUE(still.clear.empty()) << "the first frame has no clear pixel";

  ApngWriter none(5, 3, 1, palette, 1, 70);
  const Played empty = Play(none.Finish(), 1, 70);
  ASSERT_EQ(empty.fault, "");
  EXPECT_EQ(empty.frames.size(), 1u);
}

}  // namespace
}  // namespace vokra
