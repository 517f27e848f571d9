#include "platform/win32/win32_events.h"

namespace vokra::platform {
namespace {

volatile LONG g_crashing = 0;

// The keyboard device's scan code of a key message.
uint8_t DeviceCodeOfKeyData(LPARAM lparam, int vk) {
  const auto data = static_cast<uint32_t>(lparam);
  uint8_t code = static_cast<uint8_t>((data >> 16) & 0x7F);
  if (code == 0) return win::DikOfVk(vk);
  if ((data & win::kKeyDataExtended) != 0) code |= 0x80;
  return code;
}

bool Held(int vk) { return (GetKeyState(vk) & kAsyncKeyDown) != 0; }

// After a fault nothing reaches the core. Paints are only acknowledged,
// so that the box's message loop does not go round on them.
LRESULT Quiet(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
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

}  // namespace

int64_t Win32NowMicros() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    // Never without one since Windows XP; milliseconds if it were.
    return f.QuadPart > 0 ? static_cast<int64_t>(f.QuadPart) : int64_t{1000};
  }();
  LARGE_INTEGER c{};
  QueryPerformanceCounter(&c);
  return CounterMicros(static_cast<int64_t>(c.QuadPart), frequency);
}

void Win32Events::GoQuiet() { InterlockedExchange(&g_crashing, 1); }

void Win32Events::Detach() {
  hwnd_ = nullptr;
  pending_.clear();
  repeater_.Stop();
}

// Window messages are taken from the system one at a time, only when the
// core has handled everything before: the key state it reads while it
// handles a key is then the state at that key.
bool Win32Events::Poll(Message& out) {
  if (pending_.empty() && fastRepeat_ && repeater_.NextDue()) {
    // A key message still waiting (the release, above all) comes before
    // any repeat: a slow frame must not repeat a key already let go.
    MSG key;
    if (!PeekMessageA(&key, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) {
      if (std::optional<HeldKey> held = repeater_.Due(Win32NowMicros())) {
        PushRepeat(*held);
      }
    }
  }
  MSG msg;
  while (pending_.empty() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The program never posts it itself; from outside it asks the
      // program to end, which the core answers as a close.
      pending_.Push(WM_CLOSE, 0, 0);
      break;
    }
    DispatchMessageA(&msg);
  }
  return pending_.Pop(out);
}

// Sleeps in the system for the whole milliseconds and yields for the
// rest, so that a frame due in 13.3 ms comes on time without spinning.
void Win32Events::Wait(int64_t timeoutMicros) {
  if (!pending_.empty()) return;
  const int64_t now = Win32NowMicros();
  if (fastRepeat_) timeoutMicros = repeater_.WaitMicros(timeoutMicros, now);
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
  while (Win32NowMicros() < deadline) {
    if (GetQueueStatus(QS_ALLINPUT) != 0) return;
    SwitchToThread();
  }
}

// The system's repeat settings belong to the user; instead of changing
// them, the window repeats its keys itself. Off: the system's repeat is
// passed on as it comes.
void Win32Events::SetFastRepeat(bool on) {
  fastRepeat_ = on;
  if (!on) repeater_.Stop();
}

// A repeat of the held key, as the system would send it.
void Win32Events::PushRepeat(const HeldKey& key) {
  const bool alt = Held(VK_MENU);
  const bool ctrl = Held(VK_CONTROL);
  pending_.Push(win::KeyMessage(key.vk, /*up=*/false, alt, ctrl),
                static_cast<uintptr_t>(key.vk),
                static_cast<intptr_t>(win::KeyData(key.dik, /*up=*/false,
                                                   /*repeat=*/true, alt)));
}

void Win32Events::OnKey(UINT msg, WPARAM wparam, LPARAM lparam) {
  const int vk = static_cast<int>(wparam & 0xFF);
  const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
  if (down) {
    const bool systemRepeat =
        (static_cast<uint32_t>(lparam) & win::KF_REPEAT_BIT) != 0;
    if (systemRepeat) {
      // The system's repeat is replaced by our own while that is on.
      if (fastRepeat_) return;
    } else {
      repeater_.Press({vk, DeviceCodeOfKeyData(lparam, vk)}, Win32NowMicros());
    }
  } else {
    repeater_.Release(vk);
  }
  pending_.Push(msg, static_cast<uintptr_t>(wparam),
                static_cast<intptr_t>(lparam));
}

intptr_t Win32Events::ClientPointOf(LPARAM lparam) {
  return ClientPoint(static_cast<int16_t>(LOWORD(lparam)),
                     static_cast<int16_t>(HIWORD(lparam)),
                     owner_.FullScreenArea());
}

LRESULT Win32Events::Handle(UINT msg, WPARAM wparam, LPARAM lparam) {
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
      // (The low four bits of the command are the system's own.)
      if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      pending_.Push(msg, static_cast<uintptr_t>(wparam), ClientPointOf(lparam));
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) repeater_.Stop();
      pending_.Push(msg, static_cast<uintptr_t>(wparam),
                    static_cast<intptr_t>(lparam));
      break;  // the default handling gives the window the keyboard
    case WM_KILLFOCUS:
      repeater_.Stop();
      break;
    case WM_DISPLAYCHANGE:
      // The full screen follows the monitor's new size, as the core
      // re-centres the window in its place.
      owner_.DisplayChanged();
      pending_.Push(msg, static_cast<uintptr_t>(wparam),
                    static_cast<intptr_t>(lparam));
      return 0;
    case WM_ACTIVATEAPP:
    case WM_HOTKEY:
      pending_.Push(msg, static_cast<uintptr_t>(wparam),
                    static_cast<intptr_t>(lparam));
      return 0;
    case WM_CLOSE:
      // The core asks first whether to save; the window stays meanwhile.
      pending_.Push(msg, 0, 0);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT: {
      // Shown again at once, as it was: the core's own paint comes only
      // after the messages before it.
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(hwnd_, &ps)) {
        owner_.Paint(dc);
        EndPaint(hwnd_, &ps);
      }
      PushPaint();
      return 0;
    }
    default:
      // The program's private messages reach the core as they would
      // reach its window procedure.
      if (msg >= WM_USER && msg < WM_APP) {
        pending_.Push(msg, static_cast<uintptr_t>(wparam),
                      static_cast<intptr_t>(lparam));
        return 0;
      }
      break;
  }
  return DefWindowProcA(hwnd_, msg, wparam, lparam);
}

LRESULT CALLBACK Win32Events::WindowProcedure(HWND hwnd, UINT msg,
                                              WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  if (g_crashing != 0) return Quiet(hwnd, msg, wparam, lparam);
  auto* self =
      reinterpret_cast<Win32Events*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Before CreateWindowEx returns, and while the window is destroyed,
  // nothing goes to the core.
  if (!self || self->hwnd_ != hwnd) {
    return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
  return self->Handle(msg, wparam, lparam);
}

}  // namespace vokra::platform
