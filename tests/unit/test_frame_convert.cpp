#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/frame_convert.h"

namespace vokra::platform {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;

// A frame whose every pixel differs from its neighbours, at a given pitch
// with bytes between the rows that must never show.
std::vector<uint8_t> TestFrame(int pitch) {
  std::vector<uint8_t> frame(static_cast<size_t>(pitch) * kFrameHeight, 0xEE);
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x)
      frame[static_cast<size_t>(y * pitch + x)] =
          static_cast<uint8_t>(x * 7 + y * 13);
  return frame;
}

PixelTable TestTable() {
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i * 5 + 1);
  return MakePixelTable(palette.data(), [](uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
  });
}

struct ConvertCase {
  Size area;
  int framePitch;
};

TEST(FrameConvert, EveryTargetPixelIsTheFramePixelUnderItOrBlack) {
  const ConvertCase cases[] = {
      {WindowClientSize(), 320},  // the window: four times, no border
      {{1600, 1200}, 352},        // five times, black above and below
      {{1920, 1080}, 352},        // five times, black all round
      {{1366, 768}, 320},         // three times, odd borders
      {{3840, 2160}, 320},        // ten times, the general widening
      {{2240, 1400}, 320},        // seven times
      {{320, 200}, 320},          // exactly the frame
      {{100, 90}, 352},           // smaller: cropped around the centre
      {{319, 401}, 320},          // cropped sideways, black above and below
  };
  const PixelTable table = TestTable();
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.area.width) + "x" +
                 std::to_string(c.area.height) + " pitch " +
                 std::to_string(c.framePitch));
    const std::vector<uint8_t> frame = TestFrame(c.framePitch);
    // Rows of the target wider than the area, filled with a value the
    // conversion never writes, so that writing past a row's end shows.
    const int targetPitch = c.area.width * 4 + 12;
    std::vector<uint32_t> target(
        static_cast<size_t>(targetPitch / 4) * c.area.height, 0x12345678u);
    ConvertFrame(frame.data(), c.framePitch, table, kBlack, target.data(),
                 targetPitch, c.area);
    const FrameRect fit = FitFrame(c.area);
    int wrong = 0;
    for (int y = 0; y < c.area.height; ++y) {
      for (int x = 0; x < targetPitch / 4; ++x) {
        const uint32_t got =
            target[static_cast<size_t>(y * targetPitch / 4 + x)];
        uint32_t want = 0x12345678u;
        if (x < c.area.width) {
          const int fx = FloorDiv(x - fit.left, fit.scale);
          const int fy = FloorDiv(y - fit.top, fit.scale);
          const bool inside =
              fx >= 0 && fx < kFrameWidth && fy >= 0 && fy < kFrameHeight;
          want = inside
                     ? table[frame[static_cast<size_t>(fy * c.framePitch + fx)]]
                     : kBlack;
        }
        if (got != want && ++wrong <= 3)
          ADD_FAILURE() << "at (" << x << ", " << y << "): " << std::hex << got
                        << " instead of " << want;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The picture a whole conversion gives, in rows of exactly the area.
std::vector<uint32_t> Whole(const std::vector<uint8_t>& frame, int pitch,
                            const PixelTable& table, Size area) {
  std::vector<uint32_t> image(static_cast<size_t>(area.width) * area.height);
  ConvertFrame(frame.data(), pitch, table, kBlack, image.data(), area.width * 4,
               area);
  return image;
}

TEST(FrameConvert, OnlyChangedPixelsAreRedrawnAndTheResultIsTheWholePicture) {
  const Size areas[] = {
      WindowClientSize(), {1600, 1200}, {1366, 768}, {100, 90}};
  const PixelTable table = TestTable();
  for (const Size area : areas) {
    SCOPED_TRACE(std::to_string(area.width) + "x" +
                 std::to_string(area.height));
    const std::vector<uint8_t> before = TestFrame(320);
    std::vector<uint8_t> after = before;
    // A pixel in row 3, the run of rows 50..52 (all of row 51), a chunk's
    // last pixel, the pixels either side of pixel 256 and the frame's last
    // pixel.
    after[3 * 320 + 100] ^= 1;
    for (int y = 50; y <= 52; ++y) after[static_cast<size_t>(y * 320 + 7)] ^= 2;
    for (int x = 0; x < 320; ++x)
      after[static_cast<size_t>(51 * 320 + x)] ^= 16;
    after[120 * 320 + 15] ^= 4;
    after[120 * 320 + 255] ^= 4;
    after[120 * 320 + 256] ^= 4;
    after[199 * 320 + 319] ^= 8;
    std::vector<uint32_t> image = Whole(before, 320, table, area);
    std::vector<uint8_t> drawn = before;
    std::vector<FrameRows> changed;
    ConvertChangedPixels(after.data(), 320, table, kBlack, drawn.data(),
                         image.data(), area.width * 4, area, changed);
    EXPECT_TRUE(image == Whole(after, 320, table, area));
    EXPECT_TRUE(drawn == after);
    std::vector<std::pair<int, int>> runs;
    for (const FrameRows& r : changed) runs.push_back({r.first, r.end});
    const FrameRect fit = FitFrame(area);
    if (fit.left < 0 || fit.top < 0) {
      // Cropped: drawn whole.
      EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{0, 200}}));
    } else {
      EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{
                          {3, 4}, {50, 53}, {120, 121}, {199, 200}}));
    }
    // Nothing changed: nothing drawn, no rows.
    changed.clear();
    ConvertChangedPixels(after.data(), 320, table, kBlack, drawn.data(),
                         image.data(), area.width * 4, area, changed);
    if (fit.left >= 0 && fit.top >= 0) {
      EXPECT_TRUE(changed.empty());
    }
  }
}

// A window that moved its picture itself (as the display server copies
// it) and then gets only the exact rectangles of a target whose other
// pixels are out of date ends up showing the new frame: the moved part
// where it went, the rest from the rectangles.
TEST(FrameConvert, AMovedPictureIsCompletedFromTheExactRectangles) {
  const Size areas[] = {WindowClientSize(), {1600, 1200}, {1366, 768}};
  const FrameMove moves[] = {{3, 0}, {-5, 2}, {0, -7}, {40, -30}, {-1, 1}};
  const PixelTable table = TestTable();
  for (const Size area : areas) {
    for (const FrameMove move : moves) {
      SCOPED_TRACE(std::to_string(area.width) + "x" +
                   std::to_string(area.height) + " moved " +
                   std::to_string(move.dx) + "," + std::to_string(move.dy));
      ASSERT_TRUE(move.moved());
      const std::vector<uint8_t> before = TestFrame(320);
      // The picture moved, new pixels where it uncovers, and a sprite of
      // 10x6 pixels that moved on its own.
      std::vector<uint8_t> after(before.size());
      for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
          const int sx = x + move.dx, sy = y + move.dy;
          after[static_cast<size_t>(y * 320 + x)] =
              sx >= 0 && sx < 320 && sy >= 0 && sy < 200
                  ? before[static_cast<size_t>(sy * 320 + sx)]
                  : static_cast<uint8_t>(x ^ y);
        }
      for (int y = 100; y < 106; ++y)
        for (int x = 150; x < 160; ++x)
          after[static_cast<size_t>(y * 320 + x)] = 9;

      std::vector<uint32_t> window = Whole(before, 320, table, area);
      const AreaCopy copy = MovedPart(area, move);
      const std::vector<uint32_t> old = window;
      for (int y = 0; y < copy.from.height; ++y)
        for (int x = 0; x < copy.from.width; ++x)
          window[static_cast<size_t>(copy.toTop + y) * area.width +
                 copy.toLeft + x] =
              old[static_cast<size_t>(copy.from.top + y) * area.width +
                  copy.from.left + x];
      // The target the rectangles are sent from: out of date everywhere.
      std::vector<uint32_t> target(window.size(), 0x12345678u);
      std::vector<uint8_t> drawn = before;
      MoveDrawn(drawn.data(), after.data(), 320, move);
      std::vector<FrameRows> changed;
      std::vector<AreaRect> exact;
      ConvertChangedPixels(after.data(), 320, table, kBlack, drawn.data(),
                           target.data(), area.width * 4, area, changed,
                           &exact);
      int sent = 0;
      for (const AreaRect& r : exact) {
        sent += r.width * r.height;
        for (int y = r.top; y < r.top + r.height; ++y)
          for (int x = r.left; x < r.left + r.width; ++x)
            window[static_cast<size_t>(y) * area.width + x] =
                target[static_cast<size_t>(y) * area.width + x];
      }
      EXPECT_TRUE(window == Whole(after, 320, table, area));
      EXPECT_TRUE(drawn == after);
      // Only the uncovered strips and the sprite's fours, at both places,
      // were sent: a small part of the window.
      const FrameRect fit = FitFrame(area);
      const int strips =
          (std::abs(move.dx) + 3) / 4 * 4 * 200 + std::abs(move.dy) * 320;
      EXPECT_LE(sent, (strips + 2 * 12 * 6) * fit.scale * fit.scale);
    }
  }
}

TEST(FrameConvert, ExactRectanglesJoinTheSameColumnsOfRowsThatFollowOn) {
  const Size area = WindowClientSize();
  const PixelTable table = TestTable();
  const std::vector<uint8_t> before = TestFrame(320);
  std::vector<uint8_t> after = before;
  // Pixels 8..15 of rows 10..19; pixel 8 of row 20; pixels 300..303 and
  // 312..315 of row 30.
  for (int y = 10; y < 20; ++y)
    for (int x = 8; x < 16; ++x) after[static_cast<size_t>(y * 320 + x)] ^= 1;
  after[20 * 320 + 8] ^= 1;
  after[30 * 320 + 300] ^= 1;
  after[30 * 320 + 315] ^= 1;
  std::vector<uint32_t> image = Whole(before, 320, table, area);
  std::vector<uint8_t> drawn = before;
  std::vector<FrameRows> changed;
  std::vector<AreaRect> exact;
  ConvertChangedPixels(after.data(), 320, table, kBlack, drawn.data(),
                       image.data(), area.width * 4, area, changed, &exact);
  std::vector<std::vector<int>> rects;
  for (const AreaRect& r : exact)
    rects.push_back({r.left, r.top, r.width, r.height});
  EXPECT_EQ(rects, (std::vector<std::vector<int>>{{32, 40, 32, 40},
                                                  {32, 80, 16, 4},
                                                  {1200, 120, 16, 4},
                                                  {1248, 120, 16, 4}}));
  // Nothing changed: no rectangles.
  exact.clear();
  ConvertChangedPixels(after.data(), 320, table, kBlack, drawn.data(),
                       image.data(), area.width * 4, area, changed, &exact);
  EXPECT_TRUE(exact.empty());
}

TEST(FrameConvert, TheTableMapsEachPaletteEntry) {
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 768; ++i)
    palette[i] = static_cast<uint8_t>(255 - i % 256);
  const PixelTable table =
      MakePixelTable(palette.data(), [](uint8_t r, uint8_t g, uint8_t b) {
        return uint32_t{r} << 16 | uint32_t{g} << 8 | b;
      });
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(table[i], uint32_t{palette[3 * i]} << 16 |
                            uint32_t{palette[3 * i + 1]} << 8 |
                            palette[3 * i + 2])
        << i;
}

}  // namespace
}  // namespace vokra::platform
