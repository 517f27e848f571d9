// What every back end shares: the full-screen back surface, the event
// queue, client coordinates and the microsecond clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/win_codes.h"
#include "platform/back_surface.h"
#include "platform/client_point.h"
#include "platform/event_queue.h"
#include "platform/key_repeat.h"
#include "platform/micros_clock.h"

namespace vokra::platform {
namespace {

TEST(BackSurface, OneLockAtATimeAndLeavingShowsBlackUnlocked) {
  BackSurface back;
  uint8_t* frame = nullptr;
  int pitch = 0;
  ASSERT_TRUE(back.Lock(frame, pitch));
  EXPECT_EQ(frame, back.pixels());
  EXPECT_EQ(pitch, BackSurface::kPitch);
  EXPECT_NE(pitch, kFrameWidth);  // drawing that assumes 320 shows
  uint8_t* again = nullptr;
  EXPECT_FALSE(back.Lock(again, pitch));

  std::vector<uint8_t> palette(768, 0x3F);
  back.LoadPalette(palette.data());
  EXPECT_EQ(back.palette()[767], 0x3F);
  // Left in the middle of a draw: black, and free to show.
  back.BlackOut();
  EXPECT_FALSE(back.locked());
  for (int i = 0; i < 768; ++i) ASSERT_EQ(back.palette()[i], 0) << i;
  EXPECT_TRUE(back.Lock(frame, pitch));
}

TEST(EventQueue, KeepsOrderAndOnePaintWaiting) {
  EventQueue queue;
  queue.Push(win::WM_KEYDOWN, 'A', 1);
  queue.PushPaint();
  queue.Push(win::WM_KEYUP, 'A', 2);
  queue.PushPaint();  // one is waiting already
  std::vector<uint32_t> got;
  Message m;
  while (queue.Pop(m)) got.push_back(m.msg);
  EXPECT_EQ(got, (std::vector<uint32_t>{win::WM_KEYDOWN, win::WM_PAINT,
                                        win::WM_KEYUP}));
  // Once taken, the next paint is queued again.
  queue.PushPaint();
  ASSERT_TRUE(queue.Pop(m));
  EXPECT_EQ(m.msg, win::WM_PAINT);
  EXPECT_FALSE(queue.Pop(m));
}

TEST(ClientPoint, FullScreenPointsAreTheWindowsOverTheSameFramePixel) {
  struct Case {
    const char* what;
    std::optional<Size> fullScreen;
    int x, y;          // on the window or the screen
    int wantX, wantY;  // in the window's client coordinates
  };
  const Case cases[] = {
      {"window", std::nullopt, 640, 400, 640, 400},
      {"window, past its edge while captured", std::nullopt, -5, 900, -5, 900},
      // 1920x1080: five times, the frame at (160, 40).
      {"frame's first pixel", Size{1920, 1080}, 160, 40, 0, 0},
      {"frame's middle", Size{1920, 1080}, 960, 540, 640, 400},
      {"frame's last pixel", Size{1920, 1080}, 1759, 1039, 1279, 799},
      {"black border left of the frame", Size{1920, 1080}, 0, 40, -128, 0},
      // 1280x1024: four times, the frame at (0, 112).
      {"border above", Size{1280, 1024}, 10, 100, 10, -12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ClientPoint(c.x, c.y, c.fullScreen),
              win::MakeLParam(c.wantX, c.wantY));
  }
}

TEST(CounterMicros, ExactForCountersOfDaysAtAnyFrequency) {
  struct Case {
    int64_t counter, frequency, micros;
  };
  const Case cases[] = {
      {0, 1'000'000'000, 0},
      {1'500'000'000, 1'000'000'000, 1'500'000},
      // Thirty days at 10 MHz: counter * 1e6 would overflow 64 bits.
      {25'920'000'000'000, 10'000'000, 2'592'000'000'000},
      {3'579'546 * 3 + 1'193'182, 3'579'546, 3'333'333},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CounterMicros(c.counter, c.frequency), c.micros)
        << c.counter << " at " << c.frequency;
}

TEST(KeyRepeatWait, AWaitEndsInTimeForTheNextRepeat) {
  constexpr int64_t kDue = KeyRepeater::kDelayMicros;  // pressed at 0
  struct Case {
    const char* what;
    bool held;
    int64_t timeout, now, want;
  };
  const Case cases[] = {
      {"no key held: the wait as asked", false, 5'000, 0, 5'000},
      {"no key held, no time limit", false, -1, 0, -1},
      {"the repeat comes first", true, 300'000, 100'000, kDue - 100'000},
      {"the time-out comes first", true, 1'000, 100'000, 1'000},
      {"no time limit: until the repeat", true, -1, 200'000, kDue - 200'000},
      {"the repeat is overdue: no wait", true, 10'000, kDue + 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyRepeater repeater;
    if (c.held) repeater.Press({'A', 0x1E}, 0);
    EXPECT_EQ(repeater.WaitMicros(c.timeout, c.now), c.want);
  }
}

}  // namespace
}  // namespace vokra::platform
