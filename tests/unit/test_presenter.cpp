// The SDL back end's presenter against a window of our own: a picture the
// presenter draws into, and what the window shows, which changes only by
// the rectangles it is sent and the moves the "server" makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/frame_convert.h"
#include "platform/sdl/presenter.h"

namespace vokra::platform {
namespace {

// A window that is not 320x200 times a whole factor, so that the frame
// sits on a black border and every rectangle has an offset.
constexpr Size kArea{700, 450};
constexpr uint32_t kGarbage = 0xDEADBEEF;

class FakeWindow final : public WindowImage {
 public:
  // What the window shows, pixel by pixel.
  std::vector<uint32_t> screen =
      std::vector<uint32_t>(size_t{kArea.width} * kArea.height, kGarbage);
  std::vector<AreaRect> sent;  // the rectangles of the last Show
  int shows = 0;
  int copies = 0;
  bool failAcquire = false;
  bool failShow = false;
  bool copyable = true;
  // The next copy finds this many rows at the window's top missing (under
  // another window): they show garbage after it.
  int missingRows = 0;

  const Pixels* Acquire(int width, int height) override {
    if (failAcquire) return nullptr;
    if (width != pixels_.width || height != pixels_.height) {
      picture_.assign(size_t(width) * height, kGarbage);
      pixels_ = {picture_.data(), width * 4, width, height};
      ++generation_;
    }
    return &pixels_;
  }
  uint64_t generation() const override { return generation_; }
  uint32_t PixelFormat() const override { return 1; }
  uint32_t MapRgb(uint8_t r, uint8_t g, uint8_t b) const override {
    return uint32_t{r} << 16 | uint32_t{g} << 8 | b;
  }
  bool Show(std::span<const AreaRect> rects) override {
    ++shows;
    sent.assign(rects.begin(), rects.end());
    if (failShow) return false;
    for (const AreaRect& r : rects)
      for (int y = r.top; y < r.top + r.height; ++y)
        for (int x = r.left; x < r.left + r.width; ++x)
          screen[At(x, y)] = picture_[At(x, y)];
    return true;
  }
  bool CanCopy() const override { return copyable; }
  void Copy(const AreaCopy& copy) override {
    ++copies;
    const std::vector<uint32_t> before = screen;
    for (int y = 0; y < copy.from.height; ++y)
      for (int x = 0; x < copy.from.width; ++x)
        screen[At(copy.toLeft + x, copy.toTop + y)] =
            before[At(copy.from.left + x, copy.from.top + y)];
    if (missingRows > 0) {
      std::fill_n(screen.begin(), size_t{kArea.width} * missingRows, kGarbage);
      missingRows = 0;
      lost_ = true;
    }
  }
  bool TakeMissingPicture() override { return std::exchange(lost_, false); }

  static size_t At(int x, int y) { return size_t(y) * kArea.width + x; }

 private:
  std::vector<uint32_t> picture_;
  Pixels pixels_;
  uint64_t generation_ = 0;
  bool lost_ = false;
};

std::array<uint8_t, 768> Palette(int seed) {
  std::array<uint8_t, 768> palette{};
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i * 7 + seed);
  palette[0] = palette[1] = palette[2] = 0;
  return palette;
}

// A picture without bounds (the pitch) that views scroll over, and the
// view at an origin, with rows of 352 as full screen has them.
constexpr int kViewPitch = 352;
uint8_t PitchPixel(int x, int y) {
  return static_cast<uint8_t>((x * 31) ^ (y * 17) ^ (x * y));
}
std::vector<uint8_t> View(FrameOrigin at) {
  std::vector<uint8_t> frame(size_t{kViewPitch} * kFrameHeight, 0xEE);
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x)
      frame[size_t(y) * kViewPitch + x] = PitchPixel(at.x + x, at.y + y);
  return frame;
}

// What the window must show for the frame: the whole conversion.
std::vector<uint32_t> Expected(const std::vector<uint8_t>& frame,
                               const std::array<uint8_t, 768>& palette) {
  FakeWindow colours;
  const PixelTable table = MakePixelTable(
      palette.data(),
      [&](uint8_t r, uint8_t g, uint8_t b) { return colours.MapRgb(r, g, b); });
  std::vector<uint32_t> target(size_t{kArea.width} * kArea.height);
  ConvertFrame(frame.data(), kViewPitch, table, 0, target.data(),
               kArea.width * 4, kArea);
  return target;
}

int Area(const std::vector<AreaRect>& rects) {
  int area = 0;
  for (const AreaRect& r : rects) area += r.width * r.height;
  return area;
}

// The first pixel where the window differs from what it must show.
std::string FirstDifference(const FakeWindow& window,
                            const std::vector<uint32_t>& expected) {
  for (size_t i = 0; i < expected.size(); ++i)
    if (window.screen[i] != expected[i])
      return "differs at (" + std::to_string(i % kArea.width) + ", " +
             std::to_string(i / kArea.width) + ")";
  return "";
}

class PresenterTest : public ::testing::Test {
 protected:
  bool Show(const std::vector<uint8_t>& frame,
            std::optional<FrameOrigin> origin = std::nullopt) {
    return presenter.Show(window, frame.data(), kViewPitch, palette.data(),
                          origin, place);
  }

  FakeWindow window;
  Presenter presenter;
  std::array<uint8_t, 768> palette = Palette(3);
  WindowPlace place{kArea, true, 0};
};

TEST_F(PresenterTest, ShowsTheFrameWholeFirstThenOnlyTheRowsThatChanged) {
  std::vector<uint8_t> frame = View({0, 0});
  ASSERT_TRUE(Show(frame));
  EXPECT_EQ(FirstDifference(window, Expected(frame, palette)), "");
  EXPECT_EQ(Area(window.sent), kArea.width * kArea.height);

  // The same frame again: nothing to send.
  const int shows = window.shows;
  ASSERT_TRUE(Show(frame));
  EXPECT_EQ(window.shows, shows);

  // A pixel in row 10 and one in row 150: two bands of the frame's width,
  // the border and the rows between left alone.
  frame[10 * kViewPitch + 5] ^= 0xFF;
  frame[150 * kViewPitch + 300] ^= 0xFF;
  std::fill(window.screen.begin(), window.screen.begin() + kArea.width,
            kGarbage);  // the border's top row, never sent again
  ASSERT_TRUE(Show(frame));
  std::vector<uint32_t> expected = Expected(frame, palette);
  std::fill(expected.begin(), expected.begin() + kArea.width, kGarbage);
  EXPECT_EQ(FirstDifference(window, expected), "");
  ASSERT_EQ(window.sent.size(), 2u);
  for (const AreaRect& r : window.sent) {
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 2);
  }
  EXPECT_EQ(window.sent[0].top, 25 + 10 * 2);
  EXPECT_EQ(window.sent[1].top, 25 + 150 * 2);
}

TEST_F(PresenterTest, RowsChangedCloseTogetherGoAsOneRectangle) {
  std::vector<uint8_t> frame = View({0, 0});
  ASSERT_TRUE(Show(frame));
  for (int y : {40, 44, 50}) frame[y * kViewPitch + 7] ^= 0xFF;
  ASSERT_TRUE(Show(frame));
  ASSERT_EQ(window.sent.size(), 1u);
  EXPECT_EQ(window.sent[0].top, 25 + 40 * 2);
  EXPECT_EQ(window.sent[0].height, 11 * 2);
  EXPECT_EQ(FirstDifference(window, Expected(frame, palette)), "");
}

TEST_F(PresenterTest, AScrollingViewIsMovedByTheServerAndTheRestDrawnExactly) {
  // Steps in every direction, small and large, with a change in place.
  const FrameOrigin path[] = {{100, 100}, {101, 100}, {104, 97}, {96, 103},
                              {96, 140},  {60, 140},  {61, 139}, {61, 139}};
  std::vector<uint8_t> frame = View(path[0]);
  ASSERT_TRUE(Show(frame, path[0]));
  int moved = 0;
  for (size_t i = 1; i < std::size(path); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    frame = View(path[i]);
    if (i == 4) frame[120 * kViewPitch + 200] ^= 0x55;  // a player ran
    const int copies = window.copies;
    ASSERT_TRUE(Show(frame, path[i]));
    EXPECT_EQ(FirstDifference(window, Expected(frame, palette)), "");
    if (window.copies > copies) {
      ++moved;
      // Only what the move uncovered (and the change) was sent.
      EXPECT_LT(Area(window.sent), kArea.width * kArea.height / 4);
    }
  }
  EXPECT_EQ(moved, 6);  // every step but the last, which stood still
}

TEST_F(PresenterTest, NoMoveWithoutOriginsOrCopiesOrOffTheScreen) {
  struct Case {
    const char* what;
    bool copyable;
    bool onScreen;
    bool origins;
  };
  const Case cases[] = {{"image that cannot copy", false, true, true},
                        {"window partly off the screen", true, false, true},
                        {"frames that are no views", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeWindow fresh;
    window = fresh;
    presenter = Presenter{};
    window.copyable = c.copyable;
    place.onScreen = c.onScreen;
    auto at = [&](FrameOrigin o) {
      return c.origins ? std::optional<FrameOrigin>(o) : std::nullopt;
    };
    ASSERT_TRUE(Show(View({10, 10}), at({10, 10})));
    const std::vector<uint8_t> next = View({12, 11});
    ASSERT_TRUE(Show(next, at({12, 11})));
    EXPECT_EQ(window.copies, 0);
    EXPECT_EQ(FirstDifference(window, Expected(next, palette)), "");
  }
}

TEST_F(PresenterTest, AMoveThatFoundTheWindowCoveredIsMadeGoodAndMovesStop) {
  ASSERT_TRUE(Show(View({50, 50}), FrameOrigin{50, 50}));
  // The server's copy misses the rows under another window: what the
  // window shows is wrong there until the next show draws it whole.
  window.missingRows = 60;
  ASSERT_TRUE(Show(View({52, 50}), FrameOrigin{52, 50}));
  ASSERT_EQ(window.copies, 1);
  place.nowMicros = 10'000;
  std::vector<uint8_t> frame = View({54, 50});
  ASSERT_TRUE(Show(frame, FrameOrigin{54, 50}));
  EXPECT_EQ(FirstDifference(window, Expected(frame, palette)), "");
  EXPECT_EQ(Area(window.sent), kArea.width * kArea.height);
  EXPECT_EQ(window.copies, 1);  // drawn, not moved

  // For a while after, scrolling draws rather than moves.
  place.nowMicros = 10'000 + Presenter::kNoMovesAfterLostMicros - 1;
  frame = View({56, 50});
  ASSERT_TRUE(Show(frame, FrameOrigin{56, 50}));
  EXPECT_EQ(window.copies, 1);
  EXPECT_EQ(FirstDifference(window, Expected(frame, palette)), "");
  place.nowMicros = 10'000 + Presenter::kNoMovesAfterLostMicros;
  frame = View({58, 50});
  ASSERT_TRUE(Show(frame, FrameOrigin{58, 50}));
  EXPECT_EQ(window.copies, 2);
  EXPECT_EQ(FirstDifference(window, Expected(frame, palette)), "");
}

TEST_F(PresenterTest, AMoveWithTooManyPiecesToSendDrawsTheWindowWhole) {
  ASSERT_TRUE(Show(View({0, 0}), FrameOrigin{0, 0}));
  // Every other row, every 8th pixel changed besides the move: far more
  // exact rectangles than are worth sending.
  std::vector<uint8_t> frame = View({1, 0});
  for (int y = 0; y < kFrameHeight; y += 2)
    for (int x = 0; x < kFrameWidth; x += 8)
      frame[size_t(y) * kViewPitch + x] ^= 0xFF;
  ASSERT_TRUE(Show(frame, FrameOrigin{1, 0}));
  ASSERT_EQ(window.sent.size(), 1u);
  EXPECT_EQ(Area(window.sent), kArea.width * kArea.height);
  EXPECT_EQ(FirstDifference(window, Expected(frame, palette)), "");
}

TEST_F(PresenterTest, NewColoursRedrawEverything) {
  const std::vector<uint8_t> frame = View({0, 0});
  ASSERT_TRUE(Show(frame));
  palette = Palette(90);
  ASSERT_TRUE(Show(frame));
  EXPECT_EQ(Area(window.sent), kArea.width * kArea.height);
  EXPECT_EQ(FirstDifference(window, Expected(frame, palette)), "");
}

TEST_F(PresenterTest, AFrameNotShownIsKeptAndTheNextShowDrawsEverything) {
  for (bool acquire : {true, false}) {
    SCOPED_TRACE(acquire ? "no picture to draw into" : "the show failed");
    FakeWindow fresh;
    window = fresh;
    presenter = Presenter{};
    ASSERT_TRUE(Show(View({0, 0})));
    const std::vector<uint8_t> frame = View({3, 3});
    (acquire ? window.failAcquire : window.failShow) = true;
    EXPECT_FALSE(Show(frame));
    window.failAcquire = window.failShow = false;
    std::fill(window.screen.begin(), window.screen.end(), kGarbage);
    // The same frame again finds nothing changed in what is kept, and
    // still sends all of it: the window never showed it.
    ASSERT_TRUE(Show(frame));
    EXPECT_EQ(Area(window.sent), kArea.width * kArea.height);
    EXPECT_EQ(FirstDifference(window, Expected(frame, palette)), "");
  }
}

TEST_F(PresenterTest, AWindowThatLostItsContentsGetsTheKeptFrameAgain) {
  EXPECT_TRUE(presenter.ShowAgain(window, place));
  EXPECT_EQ(window.shows, 0);  // nothing was ever shown

  const std::vector<uint8_t> frame = View({7, 9});
  ASSERT_TRUE(Show(frame));
  std::fill(window.screen.begin(), window.screen.end(), kGarbage);
  ASSERT_TRUE(presenter.ShowAgain(window, place));
  EXPECT_EQ(FirstDifference(window, Expected(frame, palette)), "");

  // Into a new picture of another size too, as after a resize.
  FakeWindow larger;
  presenter.Forget();
  EXPECT_TRUE(presenter.ShowAgain(larger, place));
  EXPECT_EQ(larger.shows, 0);  // forgotten: a new window waits for a frame
}

}  // namespace
}  // namespace vokra::platform
