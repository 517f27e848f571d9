#include "platform/sdl/sdl_events.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/win_codes.h"
#include "platform/client_point.h"
#include "platform/micros_clock.h"
#include "platform/sdl/sdl_keymap.h"

namespace vokra::platform {

using namespace win;

namespace {

// Mouse key-state bits the core has no name for.
constexpr uint32_t kMkRButton = 0x0002;
constexpr uint32_t kMkShift = 0x0004;
constexpr int kVkLButton = 0x01;
constexpr int kVkRButton = 0x02;

// The depth a display change reports: the window's pixels are 32 bits.
constexpr uintptr_t kBitsPerPixel = 32;

// When SDL took an event in, on the clock of SdlNowMicros.
int64_t EventMicros(uint32_t timestamp) {
  const uint32_t ageMs = SDL_GetTicks() - timestamp;
  return SdlNowMicros() - static_cast<int64_t>(ageMs) * 1000;
}

uint32_t ButtonsOf(const X11Desktop::Pointer& pointer) {
  return (pointer.left ? SDL_BUTTON_LMASK : 0u) |
         (pointer.right ? SDL_BUTTON_RMASK : 0u);
}

}  // namespace

int64_t SdlNowMicros() {
  static const auto frequency =
      static_cast<int64_t>(SDL_GetPerformanceFrequency());
  return CounterMicros(static_cast<int64_t>(SDL_GetPerformanceCounter()),
                       frequency);
}

void SdlEvents::Attach(SDL_Window* window, std::unique_ptr<X11Desktop> desktop,
                       Size screen) {
  window_ = window;
  desktop_ = std::move(desktop);
  screen_ = screen;
}

void SdlEvents::Detach() {
  desktop_.reset();
  window_ = nullptr;
}

bool SdlEvents::OurWindow(uint32_t windowId) const {
  return window_ && windowId == SDL_GetWindowID(window_);
}

// SDL events are translated one at a time, only when the core has taken
// everything translated before: the key state the core reads while it
// handles a key is then the state at that key, not at some later one.
bool SdlEvents::Poll(Message& out) {
  if (pending_.empty() && fastRepeat_ && repeater_.NextDue()) {
    // A key event still in SDL's queue (the release, above all) comes
    // before any repeat: a slow frame must not make a key repeat that
    // was already let go.
    SDL_PumpEvents();
    SDL_Event key;
    if (SDL_PeepEvents(&key, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYUP) == 0) {
      if (std::optional<HeldKey> held = repeater_.Due(SdlNowMicros())) {
        PushKey(*held, /*up=*/false, /*repeat=*/true);
      }
    }
  }
  // SDL is asked for new events only now and then here: each ask is a
  // run of system calls, and the core polls several times a frame. The
  // wait between frames asks whenever the display has sent something.
  if (pending_.empty() && SdlNowMicros() - lastPump_ >= PumpPeriod()) Pump();
  SDL_Event event;
  while (pending_.empty() &&
         SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT,
                        SDL_LASTEVENT) == 1) {
    lastEvent_ = SdlNowMicros();
    Translate(event);
  }
  return pending_.Pop(out);
}

// Waits in SDL for the whole milliseconds and sleeps the rest, so that a
// frame due in 13.3 ms comes on time without a core spinning (polling the
// display for the last fraction of a millisecond cost more CPU than
// drawing the frame). An event in that fraction waits for its end.
void SdlEvents::Wait(int64_t timeoutMicros) {
  if (!pending_.empty()) return;
  if (desktop_) return WaitForX(timeoutMicros);
  const int64_t now = SdlNowMicros();
  if (fastRepeat_) timeoutMicros = repeater_.WaitMicros(timeoutMicros, now);
  if (timeoutMicros < 0) {
    SDL_WaitEvent(nullptr);
    return;
  }
  const int64_t deadline = now + timeoutMicros;
  const int wholeMs = static_cast<int>(timeoutMicros / 1000);
  if (wholeMs > 0 && SDL_WaitEventTimeout(nullptr, wholeMs) != 0) return;
  const int64_t rest = deadline - SdlNowMicros();
  if (rest > 0) std::this_thread::sleep_for(std::chrono::microseconds(rest));
}

// On X11 the wait is on the connection itself, to the microsecond, and
// SDL is asked for events when the server has sent some, or now and then
// for what SDL does by itself (a focus change it holds back a moment).
void SdlEvents::WaitForX(int64_t timeoutMicros) {
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  const int64_t now = SdlNowMicros();
  if (fastRepeat_) timeoutMicros = repeater_.WaitMicros(timeoutMicros, now);
  const int64_t untilPump =
      std::max<int64_t>(0, lastPump_ + PumpPeriod() - now);
  const bool input = desktop_->WaitForInput(
      timeoutMicros < 0 ? untilPump : std::min(timeoutMicros, untilPump));
  if (input || SdlNowMicros() - lastPump_ >= PumpPeriod()) Pump();
}

// Without X events to wait on SDL is asked every millisecond. On X11
// what SDL does by itself follows something the server sent: a focus
// change is held back for a fifth of a second, a full-screen switch has
// a deadline. So it is asked often for a while after its last event, and
// seldom otherwise: each ask is a run of system calls, which at 20 a
// second cost a playing replay a tenth of its CPU.
int64_t SdlEvents::PumpPeriod() const {
  if (!desktop_) return kPumpMicrosWithoutX;
  return lastPump_ - lastEvent_ < kBusyForMicros ? kPumpMicrosWhileBusy
                                                 : kPumpMicrosWhileQuiet;
}

void SdlEvents::Pump() {
  SDL_PumpEvents();
  lastPump_ = SdlNowMicros();
}

bool SdlEvents::IsDown(int vk) const {
  switch (vk) {
    case VK_SHIFT:
      return keyDown_[VK_LSHIFT] || keyDown_[VK_RSHIFT];
    case VK_CONTROL:
      return keyDown_[VK_LCONTROL] || keyDown_[VK_RCONTROL];
    case VK_MENU:
      return keyDown_[VK_LMENU] || keyDown_[VK_RMENU];
    case kVkLButton:
      return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
    case kVkRButton:
      return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_RMASK) != 0;
    default:
      return vk > 0 && vk < 256 && keyDown_[vk];
  }
}

void SdlEvents::KeyboardState(uint8_t state[256]) const {
  for (int vk = 0; vk < 256; ++vk) state[vk] = IsDown(vk) ? kKeyStateDown : 0;
  // The low bit of a lock key is its toggle, as GetKeyboardState has it.
  const SDL_Keymod mods = SDL_GetModState();
  if ((mods & KMOD_CAPS) != 0) state[sdlkeys::kVkCapital] |= 0x01;
  if ((mods & KMOD_NUM) != 0) state[sdlkeys::kVkNumLock] |= 0x01;
  if ((mods & KMOD_SCROLL) != 0) state[sdlkeys::kVkScroll] |= 0x01;
}

// Off: the desktop's own repeat, as SDL reports it, is passed on.
void SdlEvents::SetFastRepeat(bool on) {
  fastRepeat_ = on;
  if (!on) repeater_.Stop();
}

// Like the Windows busy arrow: it stays until the pointer next moves,
// when the window's own arrow comes back.
void SdlEvents::ShowBusyCursor() {
  if (!busyCursor_)
    busyCursor_.reset(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAITARROW));
  if (busyCursor_) {
    SDL_SetCursor(busyCursor_.get());
    busyCursorShown_ = true;
  }
}

void SdlEvents::PushKey(const HeldKey& key, bool up, bool repeat) {
  const bool alt = IsDown(VK_MENU);
  const bool ctrl = IsDown(VK_CONTROL);
  const int vk = sdlkeys::GenericVk(key.vk);
  pending_.Push(
      sdlkeys::KeyMessage(vk, up, alt, ctrl), static_cast<uintptr_t>(vk),
      static_cast<intptr_t>(sdlkeys::KeyData(key.dik, up, repeat, alt)));
}

void SdlEvents::TranslateKey(const SDL_KeyboardEvent& event) {
  const int vk = sdlkeys::VkFor(event.keysym.sym, event.keysym.scancode);
  if (vk == 0) return;
  const HeldKey key{vk, sdlkeys::DikForScancode(event.keysym.scancode)};
  if (event.type == SDL_KEYDOWN) {
    if (event.repeat != 0) {
      // The desktop's repeat is replaced by our own while that is on.
      if (!fastRepeat_) PushKey(key, false, true);
      return;
    }
    // The state changes first: Alt's own press is a system key.
    keyDown_[vk] = true;
    repeater_.Press(key, EventMicros(event.timestamp));
    PushKey(key, false, false);
  } else {
    // Released while still counted as held: Alt's own release is a
    // system key too.
    PushKey(key, true, false);
    keyDown_[vk] = false;
    repeater_.Release(vk);
  }
}

uint32_t SdlEvents::MouseKeys(uint32_t buttons) const {
  uint32_t keys = 0;
  if ((buttons & SDL_BUTTON_LMASK) != 0) keys |= MK_LBUTTON;
  if ((buttons & SDL_BUTTON_RMASK) != 0) keys |= kMkRButton;
  if (IsDown(VK_SHIFT)) keys |= kMkShift;
  if (IsDown(VK_CONTROL)) keys |= MK_CONTROL;
  return keys;
}

intptr_t SdlEvents::ClientPointOf(int x, int y) const {
  std::optional<Size> fullScreenArea;
  if (fullScreen_ && window_) {
    Size area;
    SDL_GetWindowSize(window_, &area.width, &area.height);
    fullScreenArea = area;
  }
  return ClientPoint(x, y, fullScreenArea);
}

void SdlEvents::PushMotion(int x, int y, uint32_t buttons) {
  if (busyCursorShown_) {
    SDL_SetCursor(SDL_GetDefaultCursor());
    busyCursorShown_ = false;
  }
  pending_.Push(WM_MOUSEMOVE, MouseKeys(buttons), ClientPointOf(x, y));
}

// Windows keeps only the latest move; a drag then moves the window once
// per run of pointer motion, not once per motion event.
void SdlEvents::TranslateSdlMotion(SDL_MouseMotionEvent motion) {
  SDL_Event next;
  while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT,
                        SDL_LASTEVENT) == 1 &&
         next.type == SDL_MOUSEMOTION && next.motion.state == motion.state) {
    SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION);
    motion = next.motion;
  }
  PushMotion(motion.x, motion.y, motion.state);
}

// The same from the X events, skipping SDL's copies of them.
void SdlEvents::TranslateRawMotion(X11Desktop::Pointer pointer) {
  SDL_Event next;
  while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT,
                        SDL_LASTEVENT) == 1) {
    if (next.type != SDL_MOUSEMOTION) {
      const std::optional<X11Desktop::Pointer> more = desktop_->MotionOf(next);
      if (!more || more->left != pointer.left || more->right != pointer.right) {
        break;
      }
      pointer = *more;
    }
    SDL_PeepEvents(&next, 1, SDL_GETEVENT, next.type, next.type);
  }
  PushMotion(pointer.x, pointer.y, ButtonsOf(pointer));
}

void SdlEvents::TranslateButton(const SDL_MouseButtonEvent& b) {
  const uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
  int x = b.x, y = b.y;
  if (rawButtonAt_) {
    x = rawButtonAt_->x;
    y = rawButtonAt_->y;
    rawButtonAt_.reset();
  }
  if (b.type == SDL_MOUSEBUTTONDOWN && b.button == SDL_BUTTON_LEFT) {
    // The second click of a pair arrives instead of a press, as with a
    // window class that takes double clicks.
    pending_.Push(b.clicks % 2 == 0 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN,
                  MouseKeys(buttons | SDL_BUTTON_LMASK), ClientPointOf(x, y));
  } else if (b.type == SDL_MOUSEBUTTONDOWN && b.button == SDL_BUTTON_RIGHT) {
    pending_.Push(WM_RBUTTONDOWN, MouseKeys(buttons | SDL_BUTTON_RMASK),
                  ClientPointOf(x, y));
  } else if (b.type == SDL_MOUSEBUTTONUP && b.button == SDL_BUTTON_LEFT) {
    pending_.Push(WM_LBUTTONUP, MouseKeys(buttons & ~SDL_BUTTON_LMASK),
                  ClientPointOf(x, y));
  }
}

void SdlEvents::LoseKeyboard() {
  repeater_.Stop();
  keyDown_.fill(false);
}

void SdlEvents::TranslateWindow(const SDL_WindowEvent& event) {
  if (!OurWindow(event.windowID)) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // The core's paint comes only after the messages before it.
      owner_.ContentsLost();
      PushPaint();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      pending_.Push(WM_ACTIVATEAPP, 1, 0);
      pending_.Push(WM_ACTIVATE, MakeLParam(WA_ACTIVE, minimized_ ? 1 : 0), 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      LoseKeyboard();
      pending_.Push(WM_ACTIVATE, MakeLParam(WA_INACTIVE, minimized_ ? 1 : 0),
                    0);
      pending_.Push(WM_ACTIVATEAPP, 0, 0);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      minimized_ = true;
      LoseKeyboard();
      pending_.Push(WM_ACTIVATE, MakeLParam(WA_INACTIVE, 1), 0);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      if (minimized_) {
        minimized_ = false;
        pending_.Push(WM_ACTIVATE, MakeLParam(WA_ACTIVE, 0), 0);
        PushPaint();
      }
      break;
    case SDL_WINDOWEVENT_CLOSE:
      pending_.Push(WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      CheckScreenSize();
      break;
    default:
      break;
  }
}

void SdlEvents::CheckScreenSize() {
  const Size now = owner_.ScreenSize();
  if (now.width == screen_.width && now.height == screen_.height) return;
  screen_ = now;
  pending_.Push(WM_DISPLAYCHANGE, kBitsPerPixel,
                MakeLParam(now.width, now.height));
}

// What the X server said that SDL passes on as a system-window event.
void SdlEvents::TranslateDesktop(const SDL_Event& event) {
  if (!desktop_) return;
  const X11Desktop::Event desk = desktop_->Translate(event);
  if (desk.hotKey) {
    pending_.Push(
        WM_HOTKEY, static_cast<uintptr_t>(desk.hotKey->id),
        MakeLParam(static_cast<int>(desk.hotKey->modifiers), desk.hotKey->vk));
  }
  if (desk.pointer && desk.pointer->motion) {
    TranslateRawMotion(*desk.pointer);
  } else if (desk.pointer) {
    // SDL's button event follows, with a position of its own that may be
    // from before the window last moved.
    rawButtonAt_ = desk.pointer;
  }
  if (desk.screenResized) {
    resizedScreen_ =
        Size{desk.screenResized->width, desk.screenResized->height};
    CheckScreenSize();
  }
}

void SdlEvents::Translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (OurWindow(event.key.windowID)) TranslateKey(event.key);
      break;
    case SDL_MOUSEMOTION:
      // On X11 the motions come from the X events.
      if (!desktop_) TranslateSdlMotion(event.motion);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      TranslateButton(event.button);
      break;
    case SDL_WINDOWEVENT:
      TranslateWindow(event.window);
      break;
    case SDL_DISPLAYEVENT:
      CheckScreenSize();
      break;
    case SDL_QUIT:
      pending_.Push(WM_CLOSE, 0, 0);
      break;
    case SDL_SYSWMEVENT:
      TranslateDesktop(event);
      break;
    default:
      break;
  }
}

}  // namespace vokra::platform
