#include <gtest/gtest.h>

#include <string>

#include "platform/scaling.h"

namespace vokra::platform {
namespace {

struct FitCase {
  Size area;
  FrameRect expected;
};

TEST(Scaling, FitFrameUsesTheLargestWholeFactorAndCentres) {
  const FitCase cases[] = {
      // The window: exactly four times, filling it.
      {WindowClientSize(), {0, 0, 1280, 800, 4}},
      // Height limits: 1080 / 200 = 5.
      {{1920, 1080}, {160, 40, 1600, 1000, 5}},
      // Width limits: 1366 / 320 = 4 but 768 / 200 = 3.
      {{1366, 768}, {203, 84, 960, 600, 3}},
      {{800, 600}, {80, 100, 640, 400, 2}},
      {{2560, 1600}, {0, 0, 2560, 1600, 8}},
      {{3840, 2160}, {320, 80, 3200, 2000, 10}},
      {{320, 200}, {0, 0, 320, 200, 1}},
      // Odd leftover: the extra pixel goes right and below.
      {{641, 401}, {0, 0, 640, 400, 2}},
      {{643, 403}, {1, 1, 640, 400, 2}},
      // Smaller than the frame: unscaled, cropped around the centre.
      {{100, 100}, {-110, -50, 320, 200, 1}},
      {{319, 199}, {-1, -1, 320, 200, 1}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.area.width) + "x" +
                 std::to_string(c.area.height));
    const FrameRect r = FitFrame(c.area);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
    EXPECT_EQ(r.scale, c.expected.scale);
  }
}

struct PointCase {
  int x, y;
  FramePoint expected;
};

TEST(Scaling, AreaPointsMapToTheFramePixelUnderThem) {
  // The 1920x1080 fit: factor 5 at (160, 40).
  const FrameRect rect = FitFrame({1920, 1080});
  const PointCase cases[] = {
      {160, 40, {0, 0, true}},
      {164, 44, {0, 0, true}},  // last screen pixel of frame pixel 0
      {165, 45, {1, 1, true}},
      {960, 540, {160, 100, true}},
      {1759, 1039, {319, 199, true}},
      // On the border: outside, clamped to the nearest edge pixel.
      {1760, 1040, {319, 199, false}},
      {159, 39, {0, 0, false}},  // rounds down, not toward zero
      {0, 540, {0, 100, false}},
      {1919, 0, {319, 0, false}},
      {-50, -50, {0, 0, false}},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    const FramePoint p = AreaToFrame(rect, c.x, c.y);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.inside, c.expected.inside);
  }
}

TEST(Scaling, WindowPointsMapByFour) {
  const FrameRect rect = FitFrame(WindowClientSize());
  for (int x = 0; x < 1280; x += 37) {
    for (int y = 0; y < 800; y += 23) {
      const FramePoint p = AreaToFrame(rect, x, y);
      ASSERT_TRUE(p.inside);
      ASSERT_EQ(p.x, x / 4);
      ASSERT_EQ(p.y, y / 4);
    }
  }
}

}  // namespace
}  // namespace vokra::platform
