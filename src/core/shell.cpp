#include "core/shell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>

#include "base/strings.h"
#include "core/commit_files.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/frame_clock.h"
#include "core/messages.h"
#include "core/pictures.h"
#include "core/pitch_data.h"
#include "core/program.h"

namespace vokra {

using namespace win;

namespace {

ShellState g_shell;
std::string g_initErrorText;
constexpr size_t kInitErrorLimit = 1022;  // bytes 1022, 1023: "\n" and NUL

int g_failedAllocations = 0;
bool g_allocationMayFail = false;

// Each failed allocation comes here. Ordinary allocations retry ten times
// with growing pauses and then end the program; allocations whose failure
// the caller reports give up at once.
void RetryOrDie() {
  if (g_allocationMayFail) throw std::bad_alloc();
  ++g_failedAllocations;
  if (g_failedAllocations >= 10) OutOfMemory();
  if (g_shell.platform)
    g_shell.platform->Sleep(static_cast<uint32_t>(g_failedAllocations - 1) * 8);
}

}  // namespace

ShellState& Shell() { return g_shell; }

void ResetShellState() {
  g_shell = ShellState{};
  g_shell.modes = RegisteredModes();
  g_initErrorText.clear();
}

platform::Platform& Platform() { return *g_shell.platform; }

bool TryAllocate(const std::function<void()>& allocate) {
  g_allocationMayFail = true;
  bool ok = true;
  try {
    allocate();
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  g_allocationMayFail = false;
  return ok;
}

void OutOfMemory() {
  auto& p = Platform();
  if (g_shell.appFlags & AF_FULLSCREEN) {
    p.LeaveFullScreen();
    g_shell.appFlags &= ~AF_FULLSCREEN;
  }
  p.ShowCursor(true);
  g_shell.appFlags |= AF_TERMINATING;
  p.ShowWindow(platform::ShowState::Hidden);
  p.MessageBox("Error", "Out of memory!", {});
  p.ExitProcess(1);
  std::abort();  // not reached: ExitProcess ends the process
}

// --- start-up error text --------------------------------------------------

void ResetInitErrorText() { g_initErrorText = "Can't init!\n\n"; }

void ReportInitError(const std::string& reason) {
  std::string& text = g_initErrorText;
  if (text.size() >= kInitErrorLimit) return;  // full: further reasons drop
  if (kInitErrorLimit - text.size() >= 9) text += "Reason:\n";
  for (char c : reason) {
    if (text.size() >= kInitErrorLimit) break;
    text += c;
  }
  text += '\n';
}

const std::string& InitErrorText() { return g_initErrorText; }

// --- messages and timers ----------------------------------------------------

void PostAppMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  g_shell.queue.push_back({msg, wparam, lparam});
}

intptr_t SendAppMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  return WindowProc(msg, wparam, lparam);
}

void PostQuitMessage(int code) {
  g_shell.quit = true;
  g_shell.exitCode = code;
}

void SetAppTimer(int id, uint32_t periodMs, TimerProc proc) {
  const uint32_t due = Platform().TickCount() + periodMs;
  for (auto& t : g_shell.timers) {
    if (t.id == id) {
      t = {id, periodMs, due, proc, false};
      return;
    }
  }
  g_shell.timers.push_back({id, periodMs, due, proc, false});
}

void KillAppTimer(int id) {
  std::erase_if(g_shell.timers,
                [id](const ShellState::Timer& t) { return t.id == id; });
}

namespace {

// The earliest timer that is due now, or nullptr.
ShellState::Timer* DueTimer(uint32_t now) {
  ShellState::Timer* best = nullptr;
  for (auto& t : g_shell.timers) {
    const int32_t late = static_cast<int32_t>(now - t.due);
    if (late < 0) continue;
    if (!best || static_cast<int32_t>(t.due - best->due) < 0) best = &t;
  }
  return best;
}

bool FrameCallbackActive() {
  return FrameClock().callback != nullptr && !(g_shell.appFlags & AF_MINIMIZED);
}

}  // namespace

// --- modes ----------------------------------------------------------------

void BuildModeKeyTable() {
  g_shell.modeKeyTable.fill(kModeCount);
  for (int m = 0; m < kModeCount; ++m)
    g_shell.modeKeyTable[g_shell.modes[m].activationKey & 0xFF] =
        static_cast<uint8_t>(m);
}

void SwitchMode(int mode) {
  const int old = g_shell.currentMode;
  g_shell.currentMode = mode;
  g_shell.modes[old].leave(mode);
  g_shell.modes[mode].enter(old);
  ShowMessage(g_shell.modes[mode].name, 700, 0x0A);
}

bool KeyHeld(int vk) { return (Platform().AsyncKeyState(vk) & 0x8000) != 0; }

namespace {

uint32_t HeldModifiers() {
  uint32_t mods = 0;
  if (KeyHeld(VK_MENU)) mods |= 1;
  if (KeyHeld(VK_CONTROL)) mods |= 2;
  if (KeyHeld(VK_SHIFT)) mods |= 4;
  if (KeyHeld(VK_LWIN) || KeyHeld(VK_RWIN)) mods |= 8;
  return mods;
}

constexpr const char* kCreditText = "Made by the vokra-editor team";

}  // namespace

void RouteKeyDown(uint32_t vk, uint32_t keyData) {
  auto& s = g_shell;
  if (s.exitPending) {
    if (HandleExitKey(vk)) RequestRedraw();
    return;
  }
  if (auto capture = Messages().keyCapture) {
    if (capture(vk, keyData)) RequestRedraw();
    return;
  }
  if (vk == VK_ESCAPE) {
    s.exitPending = true;
    s.modes[s.currentMode].leave(s.currentMode);
    HandleExitKey(VK_ESCAPE);
    RequestRedraw();
    return;
  }
  if (vk == 'A') {
    ShowMessage(
        Format("%s %s\n%s", kProgramTitle, kProgramVersion, kCreditText), 4000,
        0x24);
    RequestRedraw();
    return;
  }
  if (vk == VK_F1) {
    s.appFlags ^= AF_HELP;
    RequestRedraw();
    return;
  }
  const uint8_t m = vk < 256 ? s.modeKeyTable[vk] : kModeCount;
  if (m < kModeCount && (s.modes[m].modifierMask == 0 ||
                         HeldModifiers() == s.modes[m].modifierMask)) {
    SwitchMode(m);
    RequestRedraw();
    return;
  }
  if (s.modes[s.currentMode].key(vk, keyData)) RequestRedraw();
}

// --- the window procedure -------------------------------------------------

namespace {

int CreateWindowContents() {
  auto& s = g_shell;
  auto& p = Platform();
  if (p.InitKeyboardDevice()) s.appFlags |= AF_KEYBOARD_DEVICE;
  p.SetFastKeyRepeat(true);
  ResetInitErrorText();
  BuildModeKeyTable();
  bool ok = InitStatusMessage() && ChooseBlinkPeriod();
  if (ok) {
    p.SetBusyCursor();
    p.LoadDisplayLibrary();
    for (int m = 0; m < kModeCount && ok; ++m) ok = s.modes[m].init() != 0;
  }
  if (!ok) {
    // Where it looked: a user who started it elsewhere sees why at once.
    std::error_code ec;
    const std::string dir = std::filesystem::current_path(ec).string();
    p.MessageBox("Error", InitErrorText() + "Game directory: " + dir + "\n",
                 {platform::BoxIcon::Error, false});
    return -1;
  }
  s.modes[kFirstModeIndex].enter(kFirstModeIndex);
  ShowMessage(s.modes[kFirstModeIndex].name, 700, 0x0A);
  p.RegisterHotKey(HOTKEY_MINIMIZE, platform::kModWin, 'S');
  return 0;
}

void DestroyWindowContents() {
  auto& p = Platform();
  p.LeaveFullScreen();
  p.ReleaseKeyboardDevice();
  p.ShowCursor(true);
  p.SetFastKeyRepeat(false);
  for (const EditorMode& m : g_shell.modes) m.release();
  PostQuitMessage(0);
}

int ClampSnap(int value) { return (value >= -9 && value <= 9) ? 0 : value; }

void DragWindow(intptr_t lparam) {
  auto& s = g_shell;
  const auto dx = static_cast<int16_t>(static_cast<uint16_t>(
      LoWord(static_cast<uintptr_t>(lparam)) - static_cast<uint32_t>(s.grabX)));
  const auto dy = static_cast<int16_t>(static_cast<uint16_t>(
      HiWord(static_cast<uintptr_t>(lparam)) - static_cast<uint32_t>(s.grabY)));
  auto& r = s.windowRect;
  int left = ClampSnap(r.left + dx);
  int top = ClampSnap(r.top + dy);
  const int right = s.screen.width - left - r.width;
  if (right >= -9 && right <= 9) left = s.screen.width - r.width;
  const int bottom = s.screen.height - top - r.height;
  if (bottom >= -9 && bottom <= 9) top = s.screen.height - r.height;
  r.left = left;
  r.top = top;
  Platform().MoveWindow(left, top, r.width, r.height);
}

void CentreWindow(int screenWidth, int screenHeight) {
  auto& r = g_shell.windowRect;
  r.left = (screenWidth - kWindowWidth) / 2;
  r.top = (screenHeight - kWindowHeight) / 2;
  Platform().MoveWindow(r.left, r.top, kWindowWidth, kWindowHeight);
}

void ToggleFullScreen() {
  auto& s = g_shell;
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

}  // namespace

intptr_t WindowProc(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  auto& s = g_shell;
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
      if (HiWord(wparam) & 1)
        s.appFlags |= AF_MINIMIZED;
      else
        s.appFlags &= ~AF_MINIMIZED;
      return 0;
    case WM_PAINT:
      if (!fullScreen) PresentFrame();
      return 0;
    case WM_CLOSE:
      PostAppMessage(WM_KEYDOWN, VK_ESCAPE, 0);
      return 0;
    case WM_ERASEBKGND:
      if (!fullScreen) s.paintPending = true;
      return 1;
    case WM_ACTIVATEAPP:
      if (wparam != 0 && fullScreen) {
        p.RestoreSurfaces();
        SetPalette(s.modes[s.currentMode].palette(), &s.currentFrame, 1);
        PresentFrame();
      }
      return 0;
    case WM_DISPLAYCHANGE:
      if (!fullScreen) {
        // Keep the snapping edges in step with the new screen.
        s.screen = {static_cast<int>(LoWord(static_cast<uintptr_t>(lparam))),
                    static_cast<int>(HiWord(static_cast<uintptr_t>(lparam)))};
        CentreWindow(s.screen.width, s.screen.height);
        s.paintPending = true;
      }
      return 1;
    case WM_KEYDOWN:
      RouteKeyDown(static_cast<uint32_t>(wparam),
                   static_cast<uint32_t>(lparam));
      return 0;
    case WM_KEYUP:
      for (const EditorMode& m : s.modes)
        m.keyUp(static_cast<uint32_t>(wparam), static_cast<uint32_t>(lparam));
      return 0;
    case WM_SYSKEYDOWN:
      if (wparam == VK_RETURN &&
          (static_cast<uint32_t>(lparam) & KF_ALTDOWN_BIT)) {
        ToggleFullScreen();
        return 0;
      }
      if (wparam == VK_F10) {
        SendAppMessage(WM_KEYDOWN, VK_F10, lparam);
        return 0;
      }
      // The system's default handling: Alt+F4 asks the window to close.
      if (wparam == VK_F4 && (static_cast<uint32_t>(lparam) & KF_ALTDOWN_BIT))
        PostAppMessage(WM_CLOSE, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
      if (!fullScreen) {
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
      if (msg >= WM_USER)
        for (const EditorMode& m : s.modes) m.message(msg, wparam, lparam);
      return 0;
  }
}

// --- the program entry and the main loop ------------------------------------

bool ProgramStart(platform::Platform& platform) {
  ResetShellState();
  ResetMessageState();
  ResetFrameClockState();
  ResetPitchState();
  ResetPictureState();
  for (const EditorMode& m : g_shell.modes) m.reset();
  auto& s = g_shell;
  s.platform = &platform;
  std::set_new_handler(RetryOrDie);

  s.screen = platform.ScreenSize();
  if (!platform.AcquireSingleInstance("Ostrel_mutex")) {
    s.exitCode = 0;
    return false;
  }
  // Before any game file is read: a save that a run which died left half
  // done is finished or undone, so the files the program reads belong
  // together.
  std::string unfinished;
  if (!RecoverInterruptedCommit(unfinished)) {
    platform.MessageBox(
        "Error",
        Format("Can't finish an interrupted save of %s", unfinished.c_str()),
        {platform::BoxIcon::Error, false});
    s.exitCode = -1;
    return false;
  }
  platform::CrashSettings crash;
  crash.version = kProgramVersion;
  crash.appFlags = &s.appFlags;
  crash.winNTFlag = AF_WINNT;
  crash.terminatingFlag = AF_TERMINATING;
  crash.mainAddress = reinterpret_cast<uint64_t>(&RunProgram);
  platform.InstallCrashHandler(crash);
  if (!platform.IsWin9x()) s.appFlags |= AF_WINNT;
  auto& clock = FrameClock();
  int64_t frequency = 0;
  if (platform.HighResFrequency(frequency) && frequency > 0) {
    clock.unitsPerSecond = frequency;
    clock.highResAvailable = true;
  } else {
    clock.unitsPerSecond = 1000;
    if (s.appFlags & AF_WINNT)
      platform.MessageBox("Warning",
                          "High precision timer is unavailable. Highlights "
                          "mode will not function optimally.",
                          {platform::BoxIcon::Warning, false});
  }

  s.windowRect = {(s.screen.width - kWindowWidth) / 2,
                  (s.screen.height - kWindowHeight) / 2, kWindowWidth,
                  kWindowHeight};
  if (!platform.CreateMainWindow(kProgramTitle, s.windowRect.left,
                                 s.windowRect.top, s.windowRect.width,
                                 s.windowRect.height)) {
    s.exitCode = -1;
    return false;
  }
  s.windowCreated = true;
  if (WindowProc(WM_CREATE, 0, 0) == -1) {
    // Creation failed: the window is destroyed, which runs the clean-up.
    WindowProc(WM_DESTROY, 0, 0);
    platform.DestroyMainWindow();
    s.exitCode = -1;
    return false;
  }
  platform.ShowWindow(platform::ShowState::Normal);
  WindowProc(WM_PAINT, 0, 0);  // UpdateWindow
  s.paintPending = false;
  return true;
}

bool ProgramPump() {
  auto& s = g_shell;
  auto& p = Platform();
  while (!s.quit) {
    g_failedAllocations = 0;
    platform::Message m;
    if (!s.queue.empty()) {
      m = s.queue.front();
      s.queue.erase(s.queue.begin());
      WindowProc(m.msg, m.wparam, m.lparam);
      continue;
    }
    if (p.PollEvent(m)) {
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
  auto& s = g_shell;
  auto& p = Platform();
  if (!s.queue.empty() || s.paintPending || s.quit) return 0;
  int64_t timeout = -1;
  const uint32_t now = p.TickCount();
  for (const auto& t : s.timers) {
    const int32_t left = static_cast<int32_t>(t.due - now);
    const int64_t micros = left <= 0 ? 0 : static_cast<int64_t>(left) * 1000;
    if (timeout < 0 || micros < timeout) timeout = micros;
  }
  if (FrameCallbackActive()) {
    const auto& clock = FrameClock();
    const int64_t units = UnitsUntilFrameDue(clock, FrameClockReading());
    const int64_t micros = units * 1000000 / clock.unitsPerSecond;
    if (timeout < 0 || micros < timeout) timeout = micros;
  }
  return timeout;
}

int ProgramExitCode() { return g_shell.exitCode; }

int RunProgram(platform::Platform& platform) {
  if (!ProgramStart(platform)) return ProgramExitCode();
  while (ProgramPump()) platform.WaitForEvent(ProgramIdleTimeout());
  return ProgramExitCode();
}

}  // namespace vokra
