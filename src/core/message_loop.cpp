/*
 * Each turn of ProgramPump does the first thing that is ready, in a fixed order: posted message,
 * platform event, pending paint, due timer, frame callback. It then starts again from the top, so
 * timers and frames wait while messages keep coming. When nothing is ready, RunProgram sleeps for
 * the time ProgramIdleTimeout works out from the same timers and frame clock.
 */
#include "core/message_loop.h"

#include <algorithm>

#include "core/errors.h"
#include "core/frame_clock.h"
#include "core/program.h"
#include "core/shell.h"
#include "core/window_proc.h"

namespace vokra {

using namespace win;

namespace {

constexpr int64_t kMicrosPerMs = 1000;
constexpr int64_t kMicrosPerSecond = 1000000;

// The earliest timer that is due now, or nullptr.
ShellState::Timer* DueTimer(uint32_t now) {
  ShellState::Timer* best = nullptr;
  for (auto& t : Shell().timers) {
    // The signed difference survives the wrap of the 32-bit tick count: due 0xFFFFFFFB and now 5
    // give 10 ms late.
    const int32_t late = static_cast<int32_t>(now - t.due);
    if (late < 0) continue;
    if (!best || static_cast<int32_t>(t.due - best->due) < 0) best = &t;
  }
  return best;
}

bool FrameCallbackActive() {
  return FrameClock().callback != nullptr && !(Shell().appFlags & AF_MINIMIZED);
}

}  // namespace

void PostAppMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  Shell().queue.push_back({msg, wparam, lparam});
}

intptr_t SendAppMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  return WindowProc(msg, wparam, lparam);
}

void PostQuitMessage(int code) {
  Shell().quit = true;
  Shell().exitCode = code;
}

void SetAppTimer(int id, uint32_t periodMs, TimerProc proc) {
  const uint32_t due = Platform().TickCount() + periodMs;
  for (auto& t : Shell().timers) {
    if (t.id == id) {
      t = {id, periodMs, due, proc, false};
      return;
    }
  }
  Shell().timers.push_back({id, periodMs, due, proc, false});
}

void KillAppTimer(int id) {
  std::erase_if(Shell().timers,
                [id](const ShellState::Timer& t) { return t.id == id; });
}

bool ProgramPump() {
  auto& s = Shell();
  auto& p = Platform();
  while (!s.quit) {
    ForgetAllocationRetries();
    platform::Message m;
    if (!s.queue.empty()) {
      // Copied and removed before the call, since the handler may post and so move the queue's
      // storage.
      m = s.queue.front();
      s.queue.erase(s.queue.begin());
      WindowProc(m.msg, m.wparam, m.lparam);
      continue;
    }
    if (p.PollEvent(m)) {
      // Paint events only set a flag, so several become one drawing once the queue and the events
      // run dry.
      if (m.msg == WM_PAINT)
        s.paintPending = true;
      else
        WindowProc(m.msg, m.wparam, m.lparam);
      continue;
    }
    if (s.paintPending) {
      s.paintPending = false;
      WindowProc(WM_PAINT, 0, 0);
      continue;
    }
    const uint32_t now = p.TickCount();
    if (ShellState::Timer* t = DueTimer(now)) {
      // The next due time counts from now, so a late timer skips missed periods: period 100, due
      // 1000, now 1350 gives 1450. This and the copy of proc come before the call, which may kill
      // or add timers and leave t dangling.
      t->due = now + t->period;
      TimerProc proc = t->proc;
      proc();
      continue;
    }
    if (FrameCallbackActive()) {
      const bool due =
          FrameClock().highResAvailable ? FrameDueHighRes() : FrameDueTicks();
      if (due) {
        FrameClock().callback();
        continue;
      }
    }
    break;
  }
  return !s.quit;
}

int64_t ProgramIdleTimeout() {
  auto& s = Shell();
  auto& p = Platform();
  if (!s.queue.empty() || s.paintPending || s.quit) return 0;
  // Stays -1 when no timer or frame is scheduled.
  int64_t timeout = -1;
  const uint32_t now = p.TickCount();
  for (const auto& t : s.timers) {
    const int32_t left = static_cast<int32_t>(t.due - now);
    const int64_t micros =
        left <= 0 ? 0 : static_cast<int64_t>(left) * kMicrosPerMs;
    if (timeout < 0 || micros < timeout) timeout = micros;
  }
  if (FrameCallbackActive()) {
    const auto& clock = FrameClock();
    const int64_t units = UnitsUntilFrameDue(clock, FrameClockReading());
    // Rounding down can only wake the loop early; the pump then finds the frame not due and waits
    // again.
    const int64_t micros = units * kMicrosPerSecond / clock.unitsPerSecond;
    if (timeout < 0 || micros < timeout) timeout = micros;
  }
  return timeout;
}

int ProgramExitCode() { return Shell().exitCode; }

int RunProgram(platform::Platform& platform) {
  if (!ProgramStart(platform)) return ProgramExitCode();
  while (ProgramPump()) platform.WaitForEvent(ProgramIdleTimeout());
  return ProgramExitCode();
}

}  // namespace vokra
