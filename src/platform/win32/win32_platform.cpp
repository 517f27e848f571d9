// The Windows back end: a borderless popup window showing the frame through
// an 8-bit DIB, the window procedure queueing what the core must hear, and
// the full screen as a top-most window over the monitor.
#include "platform/win32/win32_platform.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "base/copy_block.h"
#include "base/key_message.h"
#include "base/win_codes.h"
#include "platform/key_repeat.h"
#include "platform/os_services.h"
#include "platform/scaling.h"

// Last: the system header defines the message and key names as macros,
// which would rewrite our own definitions of them above. Below, the
// system's names are used; they have the same values.
#include <windows.h>

// The system header defines it as a macro for its A/W variants, which
// would rename the interface's method in this file.
#undef MessageBox

namespace vokra::platform {
namespace {

constexpr const char kWindowClass[] = "VokraEditorWindow";

// Set by the crash box: from then on the window procedure passes nothing
// on, since the faulting program's state is not to be touched.
volatile LONG g_crashing = 0;

// Runs inside the unhandled-exception filter. The box's own message loop
// still reaches the window procedure, which goes quiet first.
void ShowCrashBoxAndExit(const char* report) {
  InterlockedExchange(&g_crashing, 1);
  MessageBoxA(nullptr, report, "Fatal error",
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
  os::EndProcessNow(-1);
}

int64_t NowMicros() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart > 0 ? static_cast<int64_t>(f.QuadPart) : int64_t{1000};
  }();
  LARGE_INTEGER c{};
  QueryPerformanceCounter(&c);
  const auto counter = static_cast<int64_t>(c.QuadPart);
  return counter / frequency * 1'000'000 +
         counter % frequency * 1'000'000 / frequency;
}

// The default timer granularity of Windows (15.6 ms) would make every
// frame of the 70 Hz clock late; the finest one is asked for while the
// window exists. winmm is loaded by name so that the program needs no
// import library beyond user32 and gdi32.
class TimerResolution {
 public:
  void Request() {
    if (requested_) return;
    if (!module_) module_ = LoadLibraryA("winmm.dll");
    if (!module_) return;
    const auto begin = reinterpret_cast<UINT(WINAPI*)(UINT)>(
        reinterpret_cast<void*>(GetProcAddress(module_, "timeBeginPeriod")));
    requested_ = begin != nullptr && begin(1) == 0;
  }
  void Release() {
    if (!requested_) return;
    const auto end = reinterpret_cast<UINT(WINAPI*)(UINT)>(
        reinterpret_cast<void*>(GetProcAddress(module_, "timeEndPeriod")));
    if (end) end(1);
    requested_ = false;
  }
  ~TimerResolution() { Release(); }

 private:
  HMODULE module_ = nullptr;
  bool requested_ = false;
};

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
      return 0x36;
    case VK_RCONTROL:
      return 0x9D;
    case VK_RMENU:
      return 0xB8;
    default:
      return win::DikOfVk(vk);
  }
}

// The scan code of a key message as the keyboard device numbers it.
uint8_t DeviceCodeOfKeyData(LPARAM lparam, int vk) {
  const auto data = static_cast<uint32_t>(lparam);
  uint8_t code = static_cast<uint8_t>((data >> 16) & 0x7F);
  if (code == 0) return win::DikOfVk(vk);
  if ((data & win::kKeyDataExtended) != 0) code |= 0x80;
  return code;
}

bool Held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// A 320x200 picture of palette indices with its colours, as one DIB.
struct Picture {
  Picture() {
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = kFrameWidth;
    info.header.biHeight = -kFrameHeight;  // top-down, as the frame is
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = 256;
  }

  void Set(const uint8_t* frame, int pitch, const uint8_t* paletteRgb) {
    CopyRows(pixels.data(), kFrameWidth, frame, pitch, kFrameWidth,
             kFrameHeight);
    for (int i = 0; i < 256; ++i) {
      info.colours[i] = {paletteRgb[3 * i + 2], paletteRgb[3 * i + 1],
                         paletteRgb[3 * i], 0};
    }
  }

  struct {
    BITMAPINFOHEADER header{};
    RGBQUAD colours[256]{};
  } info;
  std::array<uint8_t, kFrameWidth * kFrameHeight> pixels{};
};

class Win32Platform final : public Platform {
 public:
  Win32Platform() : instance_(GetModuleHandleA(nullptr)) {}
  ~Win32Platform() override {
    DestroyMainWindow();
    if (classRegistered_) UnregisterClassA(kWindowClass, instance_);
  }
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  // --- process -----------------------------------------------------------

  bool AcquireSingleInstance(const std::string& name) override {
    return instanceLock_.Acquire(name);
  }

  bool IsWin9x() override { return false; }

  [[noreturn]] void ExitProcess(int code) override {
    std::fflush(stdout);
    std::fflush(stderr);
    ::ExitProcess(static_cast<UINT>(code));
  }

  void InstallCrashHandler(const CrashSettings& settings) override {
    CrashSettings s = settings;
    s.showAndExit = ShowCrashBoxAndExit;
    os::InstallCrashHandlers(s);
  }

  // --- files -------------------------------------------------------------

  bool SyncFileToDisk(std::FILE* file) override { return os::SyncFile(file); }
  bool RenameOver(const std::string& from, const std::string& to) override {
    return os::RenameOver(from, to);
  }
  bool SyncDirectory(const std::string& dir) override {
    return os::SyncDirectory(dir);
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

  LocalTime GetLocalTime() override { return os::CurrentLocalTime(); }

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
      wc.lpfnWndProc = &Win32Platform::WindowProcedure;
      wc.hInstance = instance_;
      wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
      wc.lpszClassName = kWindowClass;
      if (!RegisterClassExA(&wc)) return Fail("window class");
      classRegistered_ = true;
    }
    hwnd_ = CreateWindowExA(0, kWindowClass, title.c_str(), WS_POPUP, left, top,
                            width, height, nullptr, nullptr, instance_, this);
    if (!hwnd_) return Fail("window");
    timerResolution_.Request();
    return true;
  }

  void DestroyMainWindow() override {
    fullScreen_.reset();
    if (hwnd_) {
      HWND hwnd = hwnd_;
      hwnd_ = nullptr;  // the messages of the destruction go nowhere
      DestroyWindow(hwnd);
    }
    pending_.clear();
    repeater_.Stop();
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
        PushPaint();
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

  // Window messages are taken from the system one at a time, only when the
  // core has handled everything before: the key state it reads while it
  // handles a key is then the state at that key.
  bool PollEvent(Message& out) override {
    if (pending_.empty() && fastRepeat_ && repeater_.NextDue()) {
      // A key message still waiting (the release, above all) comes before
      // any repeat: a slow frame must not repeat a key already let go.
      MSG key;
      if (!PeekMessageA(&key, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) {
        if (std::optional<HeldKey> held = repeater_.Due(NowMicros())) {
          PushKey(*held);
        }
      }
    }
    MSG msg;
    while (pending_.empty() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The program never posts it itself; from outside it asks the
        // program to end, which the core answers as a close.
        Push(WM_CLOSE, 0, 0);
        break;
      }
      DispatchMessageA(&msg);
    }
    if (pending_.empty()) return false;
    out = pending_.front();
    pending_.pop_front();
    return true;
  }

  // Sleeps in the system for the whole milliseconds and yields for the
  // rest, so that a frame due in 13.3 ms comes on time without spinning.
  void WaitForEvent(int64_t timeoutMicros) override {
    if (!pending_.empty()) return;
    const int64_t now = NowMicros();
    if (fastRepeat_) {
      if (std::optional<int64_t> due = repeater_.NextDue()) {
        const int64_t untilRepeat = *due > now ? *due - now : 0;
        if (timeoutMicros < 0 || untilRepeat < timeoutMicros) {
          timeoutMicros = untilRepeat;
        }
      }
    }
    // Input already in the queue wakes the wait too, not only new input.
    if (timeoutMicros < 0) {
      MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT,
                                  MWMO_INPUTAVAILABLE);
      return;
    }
    const int64_t deadline = now + timeoutMicros;
    const auto wholeMs = static_cast<DWORD>(timeoutMicros / 1000);
    if (wholeMs > 0 &&
        MsgWaitForMultipleObjectsEx(0, nullptr, wholeMs, QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE) != WAIT_TIMEOUT) {
      return;
    }
    while (NowMicros() < deadline) {
      if (GetQueueStatus(QS_ALLINPUT) != 0) return;
      SwitchToThread();
    }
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

  // The system's repeat settings belong to the user; instead of changing
  // them, the window repeats its keys itself. Off: the system's repeat is
  // passed on as it comes.
  void SetFastKeyRepeat(bool on) override {
    fastRepeat_ = on;
    if (!on) repeater_.Stop();
  }

  bool InitKeyboardDevice() override {
    keyboardDevice_ = true;
    return true;
  }

  // Like a foreground keyboard device: no snapshot while the window does
  // not have the keyboard.
  bool ReadKeyboardDevice(uint8_t snapshot[256]) override {
    if (!keyboardDevice_ || !IsActiveWindow()) return false;
    uint8_t state[256];
    if (!GetKeyboardState(state)) return false;
    std::memset(snapshot, 0, 256);
    for (int vk = 1; vk < 256; ++vk) {
      const uint8_t code = DeviceCodeOf(vk);
      if ((state[vk] & 0x80) != 0 && code != 0) snapshot[code] = 0x80;
    }
    return true;
  }

  void ReleaseKeyboardDevice() override { keyboardDevice_ = false; }

  // --- output ------------------------------------------------------------

  void Present(const uint8_t* frame, int pitch,
               const uint8_t* paletteRgb) override {
    shown_.Set(frame, pitch, paletteRgb);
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
  // A borderless top-most window over the whole monitor, the frame enlarged
  // by the largest whole factor that fits, centred on black. No display mode
  // is changed, so nothing is left behind if the program ends badly.

  bool LoadDisplayLibrary() override { return true; }

  bool EnterFullScreen() override {
    if (!hwnd_) return false;
    if (fullScreen_) return true;
    FullScreen fs;
    RECT window{};
    GetWindowRect(hwnd_, &window);
    fs.windowLeft = window.left;
    fs.windowTop = window.top;
    fs.wasTopmost =
        (GetWindowLongPtrA(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    fullScreen_ = fs;
    if (!CoverMonitor()) {
      fullScreen_.reset();
      return false;
    }
    // Black until the core's first copy, not the window's last frame at
    // the wrong size.
    CopyBackToScreen();
    return true;
  }

  void LeaveFullScreen() override {
    if (!fullScreen_ || !hwnd_) {
      fullScreen_.reset();
      return;
    }
    // Black first, so that the frame is not seen stretched while the
    // window shrinks back. A fatal error may come here in the middle of a
    // draw, with the surface still locked; all of it is black now anyway.
    fullScreen_->palette.fill(0);
    fullScreen_->locked = false;
    CopyBackToScreen();
    const FullScreen fs = *fullScreen_;
    fullScreen_.reset();
    const Size client = WindowClientSize();
    SetWindowPos(hwnd_, fs.wasTopmost ? HWND_TOPMOST : HWND_NOTOPMOST,
                 fs.windowLeft, fs.windowTop, client.width, client.height,
                 SWP_NOACTIVATE);
    PushPaint();
  }

  bool LockBackSurface(uint8_t*& frame, int& pitch) override {
    if (!fullScreen_ || fullScreen_->locked) return false;
    fullScreen_->locked = true;
    frame = fullScreen_->back.data();
    pitch = FullScreen::kPitch;
    return true;
  }

  void UnlockBackSurface() override {
    if (fullScreen_) fullScreen_->locked = false;
  }

  // The colours change on screen with the next copy.
  void LoadScreenPalette(const uint8_t* paletteRgb) override {
    if (!fullScreen_) return;
    std::memcpy(fullScreen_->palette.data(), paletteRgb, 768);
  }

  // The window's device context has no wait for the vertical blank and
  // nothing paces its drawing, so there is nothing to wait for.
  void WaitVerticalBlank() override {}

  void CopyBackToScreen() override {
    if (!fullScreen_ || fullScreen_->locked) return;
    shown_.Set(fullScreen_->back.data(), FullScreen::kPitch,
               fullScreen_->palette.data());
    DrawShown();
  }

  // Called on activation in full screen; the core presents right after.
  // The back surface is ordinary memory, so nothing was lost.
  void RestoreSurfaces() override {}

 private:
  struct FullScreen {
    // Wider than the frame, as the surfaces of a full-screen display often
    // are, so that code assuming rows of 320 shows up at once.
    static constexpr int kPitch = 352;
    std::array<uint8_t, kPitch * kFrameHeight> back{};
    std::array<uint8_t, 768> palette{};  // the screen's, black at first
    bool locked = false;
    int windowLeft = 0;  // where the window goes back to
    int windowTop = 0;
    bool wasTopmost = false;
  };

  // The window over the whole of the monitor it is on, above the others.
  bool CoverMonitor() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST),
                         &monitor)) {
      return false;
    }
    const RECT& area = monitor.rcMonitor;
    return SetWindowPos(hwnd_, HWND_TOPMOST, area.left, area.top,
                        area.right - area.left, area.bottom - area.top,
                        SWP_SHOWWINDOW) != 0;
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

  // Draws what is shown: four times in the window, the integer fit centred
  // on black in full screen.
  void Draw(HDC dc) const {
    const Size area = ClientSize();
    const FrameRect fit = FitFrame(area);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, fit.left, fit.top, fit.width, fit.height, 0, 0,
                  kFrameWidth, kFrameHeight, shown_.pixels.data(),
                  reinterpret_cast<const BITMAPINFO*>(&shown_.info),
                  DIB_RGB_COLORS, SRCCOPY);
    const int right = fit.left + fit.width;
    const int bottom = fit.top + fit.height;
    if (fit.top > 0) PatBlt(dc, 0, 0, area.width, fit.top, BLACKNESS);
    if (bottom < area.height) {
      PatBlt(dc, 0, bottom, area.width, area.height - bottom, BLACKNESS);
    }
    if (fit.left > 0) PatBlt(dc, 0, fit.top, fit.left, fit.height, BLACKNESS);
    if (right < area.width) {
      PatBlt(dc, right, fit.top, area.width - right, fit.height, BLACKNESS);
    }
  }

  void DrawShown() {
    if (!hwnd_) return;
    if (HDC dc = GetDC(hwnd_)) {
      Draw(dc);
      ReleaseDC(hwnd_, dc);
    }
  }

  void Push(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    pending_.push_back({msg, wparam, lparam});
  }

  // The core coalesces paints itself; one waiting here is enough.
  void PushPaint() {
    for (const Message& m : pending_) {
      if (m.msg == WM_PAINT) return;
    }
    Push(WM_PAINT, 0, 0);
  }

  // A repeat of the held key, as the system would send it.
  void PushKey(const HeldKey& key) {
    const bool alt = Held(VK_MENU);
    const bool ctrl = Held(VK_CONTROL);
    Push(win::KeyMessage(key.vk, /*up=*/false, alt, ctrl),
         static_cast<uintptr_t>(key.vk),
         static_cast<intptr_t>(
             win::KeyData(key.dik, /*up=*/false, /*repeat=*/true, alt)));
  }

  void OnKey(UINT msg, WPARAM wparam, LPARAM lparam) {
    const int vk = static_cast<int>(wparam & 0xFF);
    const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    if (down) {
      const bool systemRepeat =
          (static_cast<uint32_t>(lparam) & win::KF_REPEAT_BIT) != 0;
      if (systemRepeat) {
        // The system's repeat is replaced by our own while that is on.
        if (fastRepeat_) return;
      } else {
        repeater_.Press({vk, DeviceCodeOfKeyData(lparam, vk)}, NowMicros());
      }
    } else {
      repeater_.Release(vk);
    }
    Push(msg, static_cast<uintptr_t>(wparam), static_cast<intptr_t>(lparam));
  }

  // In full screen the frame has another size and place; the core gets
  // the point the window would give over the same spot of the frame, so
  // that coordinates mean the same in both displays.
  intptr_t ClientPoint(LPARAM lparam) const {
    int x = static_cast<int16_t>(LOWORD(lparam));
    int y = static_cast<int16_t>(HIWORD(lparam));
    if (fullScreen_) {
      const FrameRect fit = FitFrame(ClientSize());
      x = FloorDiv((x - fit.left) * kWindowScale, fit.scale);
      y = FloorDiv((y - fit.top) * kWindowScale, fit.scale);
    }
    return win::MakeLParam(x, y);
  }

  void LoseKeyboard() { repeater_.Stop(); }

  LRESULT Handle(UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
        // Never to the default handling: F10 and Alt would open the menu
        // mode, and Alt+F4 would close the window behind the core's back.
        OnKey(msg, wparam, lparam);
        return 0;
      case WM_SYSCOMMAND:
        // The keyboard's way into a window menu this window does not have.
        if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
        break;
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
        Push(msg, static_cast<uintptr_t>(wparam), ClientPoint(lparam));
        return 0;
      case WM_ACTIVATE:
        if (LOWORD(wparam) == WA_INACTIVE) LoseKeyboard();
        Push(msg, static_cast<uintptr_t>(wparam),
             static_cast<intptr_t>(lparam));
        break;  // the default handling gives the window the keyboard
      case WM_KILLFOCUS:
        LoseKeyboard();
        break;
      case WM_DISPLAYCHANGE:
        // The full screen follows the monitor's new size, as the core
        // re-centres the window in its place.
        if (fullScreen_) {
          CoverMonitor();
          DrawShown();
        }
        Push(msg, static_cast<uintptr_t>(wparam),
             static_cast<intptr_t>(lparam));
        return 0;
      case WM_ACTIVATEAPP:
      case WM_HOTKEY:
        Push(msg, static_cast<uintptr_t>(wparam),
             static_cast<intptr_t>(lparam));
        return 0;
      case WM_CLOSE:
        // The core asks first whether to save; the window stays meanwhile.
        Push(msg, 0, 0);
        return 0;
      case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
      case WM_PAINT: {
        // Shown again at once, as it was: the core's own paint comes only
        // after the messages before it.
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(hwnd_, &ps)) {
          Draw(dc);
          EndPaint(hwnd_, &ps);
        }
        PushPaint();
        return 0;
      }
      default:
        // The program's private messages reach the core as they would
        // reach its window procedure.
        if (msg >= WM_USER && msg < 0x8000) {
          Push(msg, static_cast<uintptr_t>(wparam),
               static_cast<intptr_t>(lparam));
          return 0;
        }
        break;
    }
    return DefWindowProcA(hwnd_, msg, wparam, lparam);
  }

  // After a fault nothing reaches the core. Paints are only acknowledged,
  // so that the box's message loop does not go round on them.
  static LRESULT Quiet(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
      }
      case WM_CLOSE:
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
        return 0;
      default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
  }

  static LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wparam,
                                          LPARAM lparam) {
    if (msg == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (g_crashing != 0) return Quiet(hwnd, msg, wparam, lparam);
    auto* self = reinterpret_cast<Win32Platform*>(
        GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Before CreateWindowEx returns, and while the window is destroyed,
    // nothing goes to the core.
    if (!self || self->hwnd_ != hwnd) {
      return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
    return self->Handle(msg, wparam, lparam);
  }

  HINSTANCE instance_ = nullptr;
  os::InstanceLock instanceLock_;
  TimerResolution timerResolution_;
  bool classRegistered_ = false;
  HWND hwnd_ = nullptr;
  Picture shown_;  // what the window shows, for the system's paints
  std::optional<FullScreen> fullScreen_;

  std::deque<Message> pending_;
  KeyRepeater repeater_;
  bool fastRepeat_ = false;
  bool keyboardDevice_ = false;
  bool cursorShown_ = true;
};

}  // namespace

std::unique_ptr<Platform> CreateWin32Platform() {
  return std::make_unique<Win32Platform>();
}

}  // namespace vokra::platform
