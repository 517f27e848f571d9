// The core's own message loop: the queue of the one window, its timers, the
// pump that dispatches what is ready and the time-out until the next thing
// the core does by itself.
#pragma once

#include <cstdint>

namespace vokra {

using TimerProc = void (*)();

// Messages of the main window.
void PostAppMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam);
intptr_t SendAppMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam);
void PostQuitMessage(int code);
void SetAppTimer(int id, uint32_t periodMs, TimerProc proc);
void KillAppTimer(int id);

}  // namespace vokra
