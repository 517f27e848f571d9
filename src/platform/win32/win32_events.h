// The window procedure and the message loop of the Windows back end: what
// the system sends the window, queued for the core in the core's terms
// (mouse positions as the window gives them also in full screen, the
// back end's own key repeat instead of the system's), and the timed wait.
//
// Includes <windows.h>: after the program's own headers.
#pragma once

#include <cstdint>
#include <optional>

#include "base/key_message.h"
#include "platform/client_point.h"
#include "platform/event_queue.h"
#include "platform/key_repeat.h"
#include "platform/micros_clock.h"
#include "platform/platform.h"

// clang-format off
#include <windows.h>
// clang-format on

namespace vokra::platform {

// Microseconds on the performance counter.
int64_t Win32NowMicros();

class Win32Events {
 public:
  // What the window procedure needs of the rest of the back end.
  class Window {
   public:
    virtual ~Window() = default;
    // Draws what the window shows.
    virtual void Paint(HDC dc) = 0;
    // The monitor changed its size.
    virtual void DisplayChanged() = 0;
    // The client area the frame is fitted to in full screen; nothing in
    // the window.
    virtual std::optional<Size> FullScreenArea() = 0;
  };

  explicit Win32Events(Window& owner) : owner_(owner) {}

  // The window class's procedure; the window is created with this object
  // as its creation parameter.
  static LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wparam,
                                          LPARAM lparam);
  // From here on the window's messages reach the core, until Detach.
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  // Nothing more reaches the core; what was waiting is dropped.
  void Detach();

  // Set by the crash box: from then on the window procedure passes nothing
  // on, since the faulting program's state is not to be touched.
  static void GoQuiet();

  bool Poll(Message& out);
  void Wait(int64_t timeoutMicros);
  void PushPaint() { pending_.PushPaint(); }
  // Our own repeat instead of the system's.
  void SetFastRepeat(bool on);

 private:
  void PushRepeat(const HeldKey& key);
  void OnKey(UINT msg, WPARAM wparam, LPARAM lparam);
  intptr_t ClientPointOf(LPARAM lparam);
  LRESULT Handle(UINT msg, WPARAM wparam, LPARAM lparam);

  Window& owner_;
  HWND hwnd_ = nullptr;
  EventQueue pending_;
  KeyRepeater repeater_;
  bool fastRepeat_ = false;
};

}  // namespace vokra::platform
