/*
 * Stretches the window over its whole monitor and puts it back; Enter has to come before Leave,
 * which restores the position and top-most state noted there.
 */
#include "platform/win32/win32_full_screen.h"

namespace vokra::platform {

bool Win32FullScreen::Enter(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  windowLeft_ = rect.left;
  windowTop_ = rect.top;
  wasTopmost_ = (GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  return CoverMonitor(window);
}

// The window over the whole of the monitor it is on, above the others.
bool Win32FullScreen::CoverMonitor(HWND window) const {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST),
                       &monitor)) {
    return false;
  }
  // A second monitor need not start at 0,0: left 1920 and right 3840 give a width of 1920.
  const RECT& area = monitor.rcMonitor;
  return SetWindowPos(window, HWND_TOPMOST, area.left, area.top,
                      area.right - area.left, area.bottom - area.top,
                      SWP_SHOWWINDOW) != 0;
}

void Win32FullScreen::Leave(HWND window) const {
  // Enter saves no size; without a border, the client size is also the window's.
  const Size client = WindowClientSize();
  SetWindowPos(window, wasTopmost_ ? HWND_TOPMOST : HWND_NOTOPMOST, windowLeft_,
               windowTop_, client.width, client.height, SWP_NOACTIVATE);
}

}  // namespace vokra::platform
