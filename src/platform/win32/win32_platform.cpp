// The Windows back end: a borderless popup window showing the frame through
// an 8-bit DIB, the window procedure queueing what the core must hear, and
// the full screen as a top-most window over the monitor.
#include "platform/win32/win32_platform.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "base/win_codes.h"
#include "platform/os_services.h"
#include "platform/scaling.h"
#include "platform/system_platform.h"

// Last: the system header (which the back end's own headers include)
// defines the message and key names as macros, which would rewrite our
// own definitions of them above. Below, the system's names are used; they
// have the same values.
#include "platform/win32/win32_events.h"
#include "platform/win32/win32_full_screen.h"
#include "platform/win32/win32_presenter.h"

// The system header defines it as a macro for its A/W variants, which
// would rename the interface's method in this file.
#undef MessageBox

namespace vokra::platform {
namespace {

constexpr const char kWindowClass[] = "VokraEditorWindow";

// Runs inside the unhandled-exception filter. The box's own message loop
// still reaches the window procedure, which goes quiet first.
void ShowCrashBoxAndExit(const char* report) {
  Win32Events::GoQuiet();
  MessageBoxA(nullptr, report, "Fatal error",
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
  os::EndProcessNow(-1);
}

// The default timer granularity of Windows (15.6 ms) would make every
// frame of the 70 Hz clock late; the finest one is asked for while the
// window exists. winmm is loaded by name so that the program needs no
// import library beyond user32 and gdi32.
class TimerResolution {
 public:
  static constexpr UINT kFinestMs = 1;

  void Request() {
    if (requested_) return;
    if (!module_) module_ = LoadLibraryA("winmm.dll");
    if (!module_) return;
    const auto begin = reinterpret_cast<UINT(WINAPI*)(UINT)>(
        reinterpret_cast<void*>(GetProcAddress(module_, "timeBeginPeriod")));
    requested_ = begin != nullptr && begin(kFinestMs) == 0;
  }
  void Release() {
    if (!requested_) return;
    const auto end = reinterpret_cast<UINT(WINAPI*)(UINT)>(
        reinterpret_cast<void*>(GetProcAddress(module_, "timeEndPeriod")));
    if (end) end(kFinestMs);
    requested_ = false;
  }
  ~TimerResolution() { Release(); }

 private:
  HMODULE module_ = nullptr;
  bool requested_ = false;
};

// The keyboard device's codes of the right-hand modifiers: Control and Alt
// are the left ones with the extended bit (0x80); right Shift is a key of
// its own.
constexpr uint8_t kDikRightShift = 0x36;
constexpr uint8_t kDikRightControl = 0x9D;
constexpr uint8_t kDikRightAlt = 0xB8;

// The keyboard device names the right-hand modifiers apart; the generic
// codes of the key state stand for the left ones in DikOfVk.
uint8_t DeviceCodeOf(int vk) {
  switch (vk) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
      return 0;  // the left and right codes below say which
    case VK_LSHIFT:
      return win::DikOfVk(VK_SHIFT);
    case VK_LCONTROL:
      return win::DikOfVk(VK_CONTROL);
    case VK_LMENU:
      return win::DikOfVk(VK_MENU);
    case VK_RSHIFT:
      return kDikRightShift;
    case VK_RCONTROL:
      return kDikRightControl;
    case VK_RMENU:
      return kDikRightAlt;
    default:
      return win::DikOfVk(vk);
  }
}

class Win32Platform final : public SystemPlatform, Win32Events::Window {
 public:
  Win32Platform()
      : SystemPlatform(ShowCrashBoxAndExit),
        instance_(GetModuleHandleA(nullptr)) {}
  ~Win32Platform() override {
    DestroyMainWindow();
    if (classRegistered_) UnregisterClassA(kWindowClass, instance_);
  }
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  // --- process -----------------------------------------------------------

  [[noreturn]] void ExitProcess(int code) override {
    std::fflush(stdout);
    std::fflush(stderr);
    ::ExitProcess(static_cast<UINT>(code));
  }

  // --- time --------------------------------------------------------------

  uint32_t TickCount() override { return GetTickCount(); }

  bool HighResFrequency(int64_t& unitsPerSecond) override {
    LARGE_INTEGER f{};
    if (!QueryPerformanceFrequency(&f) || f.QuadPart <= 0) return false;
    unitsPerSecond = static_cast<int64_t>(f.QuadPart);
    return true;
  }

  int64_t HighResCounter() override {
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return static_cast<int64_t>(c.QuadPart);
  }

  void Sleep(uint32_t ms) override { ::Sleep(ms); }

  // --- window ------------------------------------------------------------

  Size ScreenSize() override {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }

  bool CreateMainWindow(const std::string& title, int left, int top, int width,
                        int height) override {
    if (hwnd_) return true;
    if (!classRegistered_) {
      WNDCLASSEXA wc{};
      wc.cbSize = sizeof wc;
      // Double clicks arrive as such: Ctrl+double-click minimises.
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = &Win32Events::WindowProcedure;
      wc.hInstance = instance_;
      wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
      // The .exe's own icon (resource 1), for the taskbar and Alt+Tab;
      // none when it has none.
      wc.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(1));
      wc.lpszClassName = kWindowClass;
      if (!RegisterClassExA(&wc)) return Fail("window class");
      classRegistered_ = true;
    }
    hwnd_ =
        CreateWindowExA(0, kWindowClass, title.c_str(), WS_POPUP, left, top,
                        width, height, nullptr, nullptr, instance_, &events_);
    if (!hwnd_) return Fail("window");
    events_.Attach(hwnd_);
    timerResolution_.Request();
    return true;
  }

  void DestroyMainWindow() override {
    fullScreen_.reset();
    events_.Detach();  // the messages of the destruction go nowhere
    if (hwnd_) {
      HWND hwnd = hwnd_;
      hwnd_ = nullptr;
      DestroyWindow(hwnd);
    }
    timerResolution_.Release();
  }

  void MoveWindow(int left, int top, int width, int height) override {
    if (hwnd_) ::MoveWindow(hwnd_, left, top, width, height, TRUE);
  }

  void SetTopmost() override {
    if (!hwnd_) return;
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  void ShowWindow(ShowState state) override {
    if (!hwnd_) return;
    switch (state) {
      case ShowState::Normal:
        ::ShowWindow(hwnd_, SW_SHOWNORMAL);
        SetFocus();
        events_.PushPaint();
        break;
      case ShowState::Minimized:
        ::ShowWindow(hwnd_, SW_MINIMIZE);
        break;
      case ShowState::Hidden:
        ::ShowWindow(hwnd_, SW_HIDE);
        break;
    }
  }

  ShowState GetShowState() override {
    if (!hwnd_ || !IsWindowVisible(hwnd_)) return ShowState::Hidden;
    if (IsIconic(hwnd_)) return ShowState::Minimized;
    return ShowState::Normal;
  }

  void SetMouseCapture(bool on) override {
    if (on && hwnd_) {
      SetCapture(hwnd_);
    } else if (!on && hwnd_ && GetCapture() == hwnd_) {
      ReleaseCapture();
    }
  }

  // The system counts shows and hides; the core only says what it wants.
  void ShowCursor(bool show) override {
    if (show == cursorShown_) return;
    cursorShown_ = show;
    ::ShowCursor(show ? TRUE : FALSE);
  }

  // Stays until the pointer next moves, when the class's arrow comes back.
  void SetBusyCursor() override {
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
  }

  void SetFocus() override {
    if (!hwnd_ || !IsWindowVisible(hwnd_)) return;
    SetForegroundWindow(hwnd_);
    ::SetFocus(hwnd_);
  }

  bool IsActiveWindow() override {
    return hwnd_ && GetForegroundWindow() == hwnd_;
  }

  // --- input -------------------------------------------------------------

  bool PollEvent(Message& out) override { return events_.Poll(out); }

  void WaitForEvent(int64_t timeoutMicros) override {
    events_.Wait(timeoutMicros);
  }

  int16_t AsyncKeyState(int vk) override {
    return static_cast<int16_t>(GetAsyncKeyState(vk));
  }

  bool KeyboardState(uint8_t state[256]) override {
    return GetKeyboardState(state) != 0;
  }

  bool RegisterHotKey(int id, uint32_t modifiers, int vk) override {
    return hwnd_ &&
           ::RegisterHotKey(hwnd_, id, modifiers, static_cast<UINT>(vk)) != 0;
  }

  void SetFastKeyRepeat(bool on) override { events_.SetFastRepeat(on); }

  // The keys held, by device code, while the window has the keyboard.
  bool SnapshotKeys(uint8_t snapshot[256]) override {
    uint8_t state[256];
    if (!GetKeyboardState(state)) return false;
    std::memset(snapshot, 0, 256);
    for (int vk = 1; vk < 256; ++vk) {
      const uint8_t code = DeviceCodeOf(vk);
      if ((state[vk] & kKeyStateDown) != 0 && code != 0)
        snapshot[code] = kKeyStateDown;
    }
    return true;
  }

  // --- output ------------------------------------------------------------

  void Present(const uint8_t* frame, int pitch,
               const uint8_t* paletteRgb) override {
    presenter_.Set(frame, pitch, paletteRgb);
    DrawShown();
  }

  void MessageBox(const std::string& caption, const std::string& text,
                  BoxStyle style) override {
    UINT flags = MB_OK;
    if (style.icon == BoxIcon::Error) flags |= MB_ICONERROR;
    if (style.icon == BoxIcon::Warning) flags |= MB_ICONWARNING;
    HWND owner = hwnd_;
    if (style.taskModal) {
      flags |= MB_TASKMODAL;
      owner = nullptr;  // the task's windows are disabled instead
    }
    if (MessageBoxA(owner, text.c_str(), caption.c_str(), flags) == 0) {
      // No desktop to show it on: standard error keeps the message.
      std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
      std::fflush(stderr);
    }
  }

  void Beep() override { MessageBeep(MB_OK); }

  // --- optional full-screen display -------------------------------------

  bool EnterFullScreen() override {
    if (!hwnd_) return false;
    if (fullScreen_) return true;
    fullScreen_.emplace();
    if (!fullScreen_->Enter(hwnd_)) {
      fullScreen_.reset();
      return false;
    }
    // Black until the core's first copy, not the window's last frame at
    // the wrong size.
    ShowBack();
    return true;
  }

  void LeaveFullScreen() override {
    if (!fullScreen_ || !hwnd_) {
      fullScreen_.reset();
      return;
    }
    BlackOutBack();
    const Win32FullScreen left = *fullScreen_;
    fullScreen_.reset();
    left.Leave(hwnd_);
    events_.PushPaint();
  }

 private:
  BackSurface* FullScreenBack() override {
    return fullScreen_ ? &fullScreen_->back() : nullptr;
  }

  void ShowBackFrame(const BackSurface& back) override {
    presenter_.Set(back.pixels(), BackSurface::kPitch, back.palette());
    DrawShown();
  }

  // --- Win32Events::Window -----------------------------------------------

  void Paint(HDC dc) override { presenter_.Draw(dc, ClientSize()); }

  void DisplayChanged() override {
    if (!fullScreen_) return;
    fullScreen_->CoverMonitor(hwnd_);
    DrawShown();
  }

  std::optional<Size> FullScreenArea() override {
    if (!fullScreen_) return std::nullopt;
    return ClientSize();
  }

  bool Fail(const char* what) {
    std::fprintf(stderr, "vokra-editor: cannot create the %s (error %lu)\n",
                 what, static_cast<unsigned long>(GetLastError()));
    return false;
  }

  Size ClientSize() const {
    RECT r{};
    if (!hwnd_ || !GetClientRect(hwnd_, &r)) return WindowClientSize();
    return {r.right - r.left, r.bottom - r.top};
  }

  void DrawShown() {
    if (!hwnd_) return;
    if (HDC dc = GetDC(hwnd_)) {
      presenter_.Draw(dc, ClientSize());
      ReleaseDC(hwnd_, dc);
    }
  }

  HINSTANCE instance_ = nullptr;
  TimerResolution timerResolution_;
  bool classRegistered_ = false;
  HWND hwnd_ = nullptr;
  Win32Presenter presenter_;  // what the window shows, for the system's paints
  std::optional<Win32FullScreen> fullScreen_;
  Win32Events events_{*this};
  bool cursorShown_ = true;
};

}  // namespace

std::unique_ptr<Platform> CreateWin32Platform() {
  return std::make_unique<Win32Platform>();
}

}  // namespace vokra::platform
