// The one frame clock that paces scrolling, playback and TEST MODE. It owns
// no timer: the main loop polls it between messages.
#pragma once

#include <cstdint>

namespace vokra {

using FrameProc = void (*)();

struct FrameClockState {
  FrameProc callback = nullptr;
  int32_t frameRate = 70;
  int64_t carry = 0;
  int64_t intervalStart = 0;
  int64_t unitsPerSecond = 1000;
  bool highResAvailable = false;
  uint32_t blinkPeriod = 70;
};

FrameClockState& FrameClock();
void ResetFrameClockState();

// The pure due rule: given the clock reading, decides whether a frame is due
// and, when it is, stores the new carry and starts the next interval at a
// fresh reading of the clock.
bool FrameDueAt(FrameClockState& clock, int64_t reading,
                int64_t (*freshReading)());
// Clock units from intervalStart until the next frame is due (0 when due).
int64_t UnitsUntilFrameDue(const FrameClockState& clock, int64_t reading);

int64_t FrameClockReading();
FrameProc StartFrameClock(FrameProc onFrame);
// The leave operation of the modes that run on the clock.
void StopFrameClock(int nextMode);
bool FrameDueHighRes();
bool FrameDueTicks();
int GetFrameRate();
void SetFrameRate(int n);
void ResetFrameRate();
bool ChooseBlinkPeriod();

}  // namespace vokra
