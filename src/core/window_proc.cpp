/*
 * Answers the main window's messages: WindowProc picks a case, and the helpers above it do the
 * longer work of creation, teardown, dragging, centring and the full-screen switch. State is
 * shared through Shell(), where appFlags, windowRect, screen and the grab point carry over from
 * one message to the next, and system calls go through Platform(). The AF_FULLSCREEN flag decides
 * whether painting, dragging and centring act at all. Key releases and application messages are
 * passed on to the editor modes.
 */
#include "core/window_proc.h"

#include <filesystem>
#include <system_error>

#include "base/files.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/frame_clock.h"
#include "core/messages.h"
#include "core/shell.h"

namespace vokra {

using namespace win;

namespace {

// A window dragged to within this many pixels of a screen edge snaps to it.
constexpr int kSnapDistance = 9;
// WM_ACTIVATE's high word is non-zero while the window is minimised.
constexpr uint32_t kActivateMinimized = 1;
// WM_ERASEBKGND's and WM_DISPLAYCHANGE's answer: handled.
constexpr intptr_t kHandled = 1;

// The error text is emptied before the first init, so the box shows reasons from this start alone.
// The first failing step ends the chain, and later modes are then not initialised. The first mode
// is entered and the hot key registered after every init has succeeded.
int CreateWindowContents() {
  auto& s = Shell();
  auto& p = Platform();
  if (p.InitKeyboardDevice()) s.appFlags |= AF_KEYBOARD_DEVICE;
  p.SetFastKeyRepeat(true);
  ResetInitErrorText();
  BuildModeKeyTable();
  bool ok = InitStatusMessage() && ChooseBlinkPeriod();
  if (ok) {
    p.SetBusyCursor();
    p.LoadDisplayLibrary();
    for (int m = 0; m < kModeCount && ok; ++m) ok = s.modes[m].init();
  }
  if (!ok) {
    // Where it looked: a user who started it elsewhere sees why at once.
    std::error_code ec;
    // The error_code overload doesn't throw; a failed lookup leaves the directory empty and the
    // box still appears.
    const std::string dir = Utf8OfPath(std::filesystem::current_path(ec));
    p.MessageBox("Error", InitErrorText() + "Game directory: " + dir + "\n",
                 {platform::BoxIcon::Error, false});
    return kWindowCreateFailed;
  }
  s.modes[kFirstModeIndex].enter(kFirstModeIndex);
  ShowModeName(kFirstModeIndex);
  p.RegisterHotKey(HOTKEY_MINIMIZE, platform::kModWin, 'S');
  return 0;
}

void DestroyWindowContents() {
  auto& p = Platform();
  p.LeaveFullScreen();
  p.ReleaseKeyboardDevice();
  p.ShowCursor(true);
  p.SetFastKeyRepeat(false);
  for (const EditorMode& m : Shell().modes) m.release();
  // Ends the message loop with exit code 0, once the display, keyboard and modes have been let go.
  PostQuitMessage(0);
}

bool WithinSnap(int distance) {
  return distance >= -kSnapDistance && distance <= kSnapDistance;
}

int ClampSnap(int value) { return WithinSnap(value) ? 0 : value; }

// The window follows the mouse from where the button went down, snapping
// to the screen's edges.
void DragWindow(intptr_t lparam) {
  auto& s = Shell();
  // Subtracted modulo 65536 and then read as signed, so positions left of or above the window
  // work: x = -6 arrives as 65530, and with grabX 10 the difference 65520 becomes -16.
  const auto dx = static_cast<int16_t>(static_cast<uint16_t>(
      LoWord(static_cast<uintptr_t>(lparam)) - static_cast<uint32_t>(s.grabX)));
  const auto dy = static_cast<int16_t>(static_cast<uint16_t>(
      HiWord(static_cast<uintptr_t>(lparam)) - static_cast<uint32_t>(s.grabY)));
  auto& r = s.windowRect;
  int left = ClampSnap(r.left + dx);
  int top = ClampSnap(r.top + dy);
  // Tests the far edge with the left already snapped. On a screen 1920 wide, a window of width 640
  // at 1275 is 5 short of the edge and goes to 1280.
  if (WithinSnap(s.screen.width - left - r.width))
    left = s.screen.width - r.width;
  if (WithinSnap(s.screen.height - top - r.height))
    top = s.screen.height - r.height;
  // Mouse positions are relative to the window, so the next move is measured from this stored
  // place. While snapped the window stays put and the distance from the grab point grows, until it
  // passes kSnapDistance and the window comes loose.
  r.left = left;
  r.top = top;
  Platform().MoveWindow(left, top, r.width, r.height);
}

void CentreWindow(int screenWidth, int screenHeight) {
  auto& r = Shell().windowRect;
  r.left = (screenWidth - kWindowWidth) / 2;
  r.top = (screenHeight - kWindowHeight) / 2;
  Platform().MoveWindow(r.left, r.top, kWindowWidth, kWindowHeight);
}

// Success returns early, since the windowed placement below must not be applied in full screen. A
// failed switch takes the flag back and puts the window at windowRect before the error box opens.
void ToggleFullScreen() {
  auto& s = Shell();
  auto& p = Platform();
  // The flag flips first so that messages sent during the switch see the
  // new state.
  s.appFlags ^= AF_FULLSCREEN;
  const EditorMode& mode = s.modes[s.currentMode];
  if (s.appFlags & AF_FULLSCREEN) {
    if (p.EnterFullScreen()) {
      SetPalette(mode.palette(), &s.currentFrame, 1);
      PresentFrame();
      return;
    }
    p.LeaveFullScreen();
    s.appFlags &= ~AF_FULLSCREEN;
    p.Beep();
    p.MoveWindow(s.windowRect.left, s.windowRect.top, s.windowRect.width,
                 s.windowRect.height);
    p.SetFocus();
    p.MessageBox("Error", "Can't go fullscreen!",
                 {platform::BoxIcon::None, true});
  } else {
    p.LeaveFullScreen();
    mode.displayChanged();
    SetPalette(mode.palette(), &s.currentFrame, 1);
  }
  p.MoveWindow(s.windowRect.left, s.windowRect.top, s.windowRect.width,
               s.windowRect.height);
  p.SetTopmost();
}

bool AltHeld(intptr_t keyData) {
  return (static_cast<uint32_t>(keyData) & KF_ALTDOWN_BIT) != 0;
}

}  // namespace

intptr_t WindowProc(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  auto& s = Shell();
  // Comes before the switch, so once the program is terminating no message reaches the modes or
  // the display.
  if (s.appFlags & AF_TERMINATING) return 0;
  const bool fullScreen = (s.appFlags & AF_FULLSCREEN) != 0;
  auto& p = Platform();
  switch (msg) {
    case WM_CREATE:
      return CreateWindowContents();
    case WM_DESTROY:
      DestroyWindowContents();
      return 0;
    case WM_ACTIVATE:
      if (HiWord(wparam) & kActivateMinimized)
        s.appFlags |= AF_MINIMIZED;
      else
        s.appFlags &= ~AF_MINIMIZED;
      return 0;
    case WM_PAINT:
      if (!fullScreen) PresentFrame();
      return 0;
    case WM_CLOSE:
      // Closing becomes an Escape key press, so it takes the same route as the key; the window
      // isn't destroyed here.
      PostAppMessage(WM_KEYDOWN, VK_ESCAPE, 0);
      return 0;
    case WM_ERASEBKGND:
      if (!fullScreen) s.paintPending = true;
      return kHandled;
    case WM_ACTIVATEAPP:
      // A non-zero wparam means the program is being activated. The surfaces are restored before
      // the palette and frame are put on them.
      if (wparam != 0 && fullScreen) {
        p.RestoreSurfaces();
        SetPalette(s.modes[s.currentMode].palette(), &s.currentFrame, 1);
        PresentFrame();
      }
      return 0;
    case WM_DISPLAYCHANGE:
      // ToggleFullScreen sets the flag before switching, so a resolution change sent during that
      // switch leaves the stored screen size and window place alone.
      if (!fullScreen) {
        // Keep the snapping edges in step with the new screen.
        s.screen = {static_cast<int>(LoWord(static_cast<uintptr_t>(lparam))),
                    static_cast<int>(HiWord(static_cast<uintptr_t>(lparam)))};
        CentreWindow(s.screen.width, s.screen.height);
        s.paintPending = true;
      }
      return kHandled;
    case WM_KEYDOWN:
      RouteKeyDown(static_cast<uint32_t>(wparam),
                   static_cast<uint32_t>(lparam));
      return 0;
    case WM_KEYUP:
      // Goes to every mode, not just the current one, so a mode left while a key was down still
      // learns of its release.
      for (const EditorMode& m : s.modes)
        m.keyUp(static_cast<uint32_t>(wparam), static_cast<uint32_t>(lparam));
      return 0;
    case WM_SYSKEYDOWN:
      if (wparam == VK_RETURN && AltHeld(lparam)) {
        ToggleFullScreen();
        return 0;
      }
      // Windows delivers F10 as a system key; it is sent on as an ordinary one.
      if (wparam == VK_F10) {
        SendAppMessage(WM_KEYDOWN, VK_F10, lparam);
        return 0;
      }
      // The system's default handling: Alt+F4 asks the window to close.
      if (wparam == VK_F4 && AltHeld(lparam)) PostAppMessage(WM_CLOSE, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
      if (!fullScreen) {
        // Capture keeps the moves coming when the pointer leaves the window in mid-drag.
        p.SetMouseCapture(true);
        s.grabX = static_cast<int>(LoWord(static_cast<uintptr_t>(lparam)));
        s.grabY = static_cast<int>(HiWord(static_cast<uintptr_t>(lparam)));
      }
      return 0;
    case WM_LBUTTONUP:
      if (!fullScreen) p.SetMouseCapture(false);
      return 0;
    case WM_MOUSEMOVE:
      if (!fullScreen && (wparam & MK_LBUTTON)) DragWindow(lparam);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (KeyHeld(VK_CONTROL)) {
        if (fullScreen) {
          s.appFlags &= ~AF_FULLSCREEN;
          p.LeaveFullScreen();
        }
        p.ShowWindow(platform::ShowState::Minimized);
      }
      return 0;
    case WM_RBUTTONDOWN:
      if (!fullScreen) CentreWindow(s.screen.width, s.screen.height);
      return 0;
    case WM_HOTKEY:
      if (wparam == HOTKEY_MINIMIZE) {
        // A window in any state but Normal is brought back to Normal, so the key works as a
        // toggle.
        p.ShowWindow(p.GetShowState() == platform::ShowState::Normal
                         ? platform::ShowState::Minimized
                         : platform::ShowState::Normal);
      }
      return 0;
    case MSG_CRASH_TEST: {
      volatile int* volatile nowhere = nullptr;
      *nowhere = 0;
      return 0;
    }
    default:
      // Messages from WM_USER up are the application's own and are offered to each mode; lower
      // ones without a case are dropped with 0.
      if (msg >= WM_USER)
        for (const EditorMode& m : s.modes) m.message(msg, wparam, lparam);
      return 0;
  }
}

}  // namespace vokra
