/*
 * Paces frames by multiplying the clock units since the last frame by the frame rate and comparing
 * the product with the units in a second. StartFrameClock stores the callback and opens an
 * interval; FrameDueHighRes or FrameDueTicks then tells when it has run out and opens the next.
 * They work on one shared state, whose intervalStart and unitsPerSecond must belong to the counter
 * being polled.
 */
#include "core/frame_clock.h"

#include "core/shell.h"

namespace vokra {

namespace {
FrameClockState g_clock;
}

FrameClockState& FrameClock() { return g_clock; }
void ResetFrameClockState() { g_clock = FrameClockState{}; }

bool FrameDueAt(FrameClockState& clock, int64_t reading,
                int64_t (*freshReading)()) {
  const int64_t elapsed = reading - clock.intervalStart;
  const int64_t product = static_cast<int64_t>(clock.frameRate) * elapsed;
  // At rate 70 and 1000 units a second, 14 units give 980 and 15 give 1050, so the first frame is
  // due at 15 with carry 50; the next is due at 14 (50 + 980) and leaves -20.
  if (clock.carry + product < clock.unitsPerSecond) return false;
  // The old carry is deliberately not added in: intervals alternate around
  // the ideal period instead of drifting.
  clock.carry = product - clock.unitsPerSecond;
  clock.intervalStart = freshReading();
  return true;
}

int64_t UnitsUntilFrameDue(const FrameClockState& clock, int64_t reading) {
  const int64_t needed = clock.unitsPerSecond - clock.carry;
  const int64_t elapsed = reading - clock.intervalStart;
  // A rate of 0 must not reach the division below.
  if (clock.frameRate <= 0) return 0;
  // Smallest elapsed with rate * elapsed >= needed.
  const int64_t target =
      needed <= 0 ? 0 : (needed + clock.frameRate - 1) / clock.frameRate;
  return target > elapsed ? target - elapsed : 0;
}

int64_t FrameClockReading() {
  auto& p = Platform();
  if (g_clock.highResAvailable) return p.HighResCounter();
  return static_cast<int64_t>(p.TickCount());
}

// Puts the rate back to 70, so a SetFrameRate has to come after this call, not before.
FrameProc StartFrameClock(FrameProc onFrame) {
  g_clock.carry = 0;
  FrameProc previous = g_clock.callback;
  g_clock.callback = onFrame;
  g_clock.frameRate = 70;
  Platform().WaitVerticalBlank();
  g_clock.intervalStart = FrameClockReading();
  return previous;
}

namespace {
bool FrameDueOn(int64_t (*read)()) { return FrameDueAt(g_clock, read(), read); }
int64_t ReadHighRes() { return Platform().HighResCounter(); }
int64_t ReadTicks() { return static_cast<int64_t>(Platform().TickCount()); }
}  // namespace

void StopFrameClock(int) { StartFrameClock(nullptr); }

bool FrameDueHighRes() { return FrameDueOn(ReadHighRes); }
bool FrameDueTicks() { return FrameDueOn(ReadTicks); }

int GetFrameRate() { return g_clock.frameRate; }

void SetFrameRate(int n) {
  g_clock.frameRate = n;
  if (n >= 100)
    g_clock.frameRate = 100;
  else if (n <= 50)
    g_clock.frameRate = 50;
}

void ResetFrameRate() { g_clock.frameRate = 70; }

bool ChooseBlinkPeriod() {
  g_clock.blinkPeriod = (Shell().appFlags & AF_WINNT) ? 70 : 30;
  return true;
}

}  // namespace vokra
