// Full screen on Windows: a borderless top-most window over the whole
// monitor, the frame enlarged by the largest whole factor that fits,
// centred on black. No display mode is changed, so nothing is left behind
// if the program ends badly.
//
// Includes <windows.h>: after the program's own headers.
#pragma once

#include "platform/back_surface.h"
#include "platform/scaling.h"

// clang-format off
#include <windows.h>
// clang-format on

namespace vokra::platform {

class Win32FullScreen {
 public:
  // Notes where the window is, and puts it over its monitor; false when
  // that fails.
  bool Enter(HWND window);
  // Follows the monitor's new size.
  bool CoverMonitor(HWND window) const;
  // The window back where it was, at the window's size, as top-most as it
  // was.
  void Leave(HWND window) const;

  BackSurface& back() { return back_; }

 private:
  BackSurface back_;
  int windowLeft_ = 0;  // where the window goes back to
  int windowTop_ = 0;
  bool wasTopmost_ = false;
};

}  // namespace vokra::platform
