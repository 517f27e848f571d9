#include "platform/sdl/x11_desktop.h"

#ifdef VOKRA_HAVE_X11

// clang-format off
// Our headers come before Xlib's, whose macros (None, Status, ...) would
// clash with them.
#include <poll.h>

#include <array>
#include <ctime>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_keymap.h"
#include "base/win_codes.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

namespace vokra::platform {
namespace {

// Xlib hands errors to one process-wide function, so the trap that catches
// a refused grab keeps its finding here.
int g_trappedError = 0;

int TrapError(Display*, XErrorEvent* error) {
  g_trappedError = error->error_code;
  return 0;
}

// Catches the errors of the requests made while it lives; SDL's own
// handler would otherwise end the program on a refused grab.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    g_trappedError = 0;
    previous_ = XSetErrorHandler(TrapError);
  }
  ~ErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits for the server to answer everything sent so far.
  bool NoErrors() {
    XSync(display_, False);
    return g_trappedError == 0;
  }

 private:
  Display* display_;
  XErrorHandler previous_ = nullptr;
};

// The modifier bit the key with this symbol sets, or the usual one when
// the keyboard map does not say.
unsigned ModifierMaskOf(Display* display, KeySym symbol, unsigned usual) {
  const KeyCode code = XKeysymToKeycode(display, symbol);
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return usual;
  unsigned mask = 0;
  for (int mod = 0; mod < 8 && code != 0 && mask == 0; ++mod) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (map->modifiermap[mod * map->max_keypermod + k] == code) {
        mask = 1u << mod;
        break;
      }
    }
  }
  XFreeModifiermap(map);
  return mask != 0 ? mask : usual;
}

KeySym KeySymForVk(int vk) {
  if (vk >= win::VK_F1 && vk < win::VK_F1 + 24) {
    return static_cast<KeySym>(XK_F1 + (vk - win::VK_F1));
  }
  // A printable key's SDL key code is its Latin-1 character, which is also
  // its X key symbol.
  const int32_t key = sdlkeys::KeyForVk(vk);
  if (key >= 0x20 && key < 0x7F) return static_cast<KeySym>(key);
  return NoSymbol;
}

class Desktop final : public X11Desktop {
 public:
  Desktop(Display* display, Window window)
      : display_(display), root_(DefaultRootWindow(display)), window_(window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, root_, &attributes) != 0) {
      // Keep whatever SDL selected on the root window; add its resizes.
      XSelectInput(display_, root_,
                   attributes.your_event_mask | StructureNotifyMask);
      rootSize_ = {attributes.width, attributes.height};
    }
    superMask_ = ModifierMaskOf(display_, XK_Super_L, Mod4Mask);
    numLockMask_ = ModifierMaskOf(display_, XK_Num_Lock, Mod2Mask);
  }

  ~Desktop() override {
    for (const Grab& grab : grabs_) Ungrab(grab.code, grab.mask);
    XFlush(display_);
  }

  bool GrabHotKey(const HotKey& hotKey) override {
    const KeySym symbol = KeySymForVk(hotKey.vk);
    if (symbol == NoSymbol) return false;
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    if (code == 0) return false;
    unsigned mask = 0;
    if ((hotKey.modifiers & kModAlt) != 0) mask |= Mod1Mask;
    if ((hotKey.modifiers & kModControl) != 0) mask |= ControlMask;
    if ((hotKey.modifiers & kModShift) != 0) mask |= ShiftMask;
    if ((hotKey.modifiers & kModWin) != 0) mask |= superMask_;

    ErrorTrap trap(display_);
    for (unsigned locks : LockVariants()) {
      XGrabKey(display_, code, mask | locks, root_, False, GrabModeAsync,
               GrabModeAsync);
    }
    if (!trap.NoErrors()) {
      Ungrab(code, mask);
      return false;
    }
    grabs_.push_back({hotKey, code, mask});
    return true;
  }

  Event Translate(const SDL_Event& event) override {
    Event out;
    const XEvent* raw = XEventOf(event);
    if (raw == nullptr) return out;
    const XEvent& x = *raw;
    if (x.type == MotionNotify) {
      out.pointer = MotionOf(event);
    } else if ((x.type == ButtonPress || x.type == ButtonRelease) &&
               x.xbutton.window == window_) {
      out.pointer = Pointer{x.xbutton.x, x.xbutton.y, false,
                            (x.xbutton.state & Button1Mask) != 0,
                            (x.xbutton.state & Button3Mask) != 0};
    } else if (x.type == KeyPress) {
      const unsigned held =
          x.xkey.state & (ShiftMask | ControlMask | Mod1Mask | superMask_);
      for (const Grab& grab : grabs_) {
        if (x.xkey.keycode == grab.code && held == grab.mask) {
          out.hotKey = grab.hotKey;
          break;
        }
      }
    } else if (x.type == ConfigureNotify && x.xconfigure.window == root_) {
      const ScreenSize size{x.xconfigure.width, x.xconfigure.height};
      if (size.width != rootSize_.width || size.height != rootSize_.height) {
        rootSize_ = size;
        out.screenResized = size;
      }
    }
    return out;
  }

  std::optional<Pointer> MotionOf(const SDL_Event& event) const override {
    const XEvent* x = XEventOf(event);
    if (x == nullptr || x->type != MotionNotify ||
        x->xmotion.window != window_) {
      return std::nullopt;
    }
    return Pointer{x->xmotion.x, x->xmotion.y, true,
                   (x->xmotion.state & Button1Mask) != 0,
                   (x->xmotion.state & Button3Mask) != 0};
  }

  void Bell() override {
    XBell(display_, 0);
    XFlush(display_);
  }

  bool WaitForInput(int64_t timeoutMicros) override {
    if (XEventsQueued(display_, QueuedAlready) > 0) return true;
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    const timespec wait{static_cast<time_t>(timeoutMicros / 1000000),
                        static_cast<long>(timeoutMicros % 1000000 * 1000)};
    return ppoll(&connection, 1, &wait, nullptr) > 0;
  }

  // A window manager is the client that redirects the root window's
  // structure requests; only one can.
  bool CoverIfUnmanaged(int left, int top, int width, int height) override {
    XWindowAttributes root{};
    if (XGetWindowAttributes(display_, root_, &root) == 0 ||
        (root.all_event_masks & SubstructureRedirectMask) != 0) {
      return false;
    }
    XMoveResizeWindow(display_, window_, left, top,
                      static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    XRaiseWindow(display_, window_);
    XFlush(display_);
    return true;
  }

 private:
  struct Grab {
    HotKey hotKey;
    KeyCode code = 0;
    unsigned mask = 0;
  };

  static const XEvent* XEventOf(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11) {
      return nullptr;
    }
    return &event.syswm.msg->msg.x11.event;
  }

  std::array<unsigned, 4> LockVariants() const {
    return {0u, static_cast<unsigned>(LockMask), numLockMask_,
            LockMask | numLockMask_};
  }

  void Ungrab(KeyCode code, unsigned mask) {
    for (unsigned locks : LockVariants()) {
      XUngrabKey(display_, code, mask | locks, root_);
    }
  }

  Display* display_;
  Window root_;
  Window window_;
  unsigned superMask_ = Mod4Mask;
  unsigned numLockMask_ = Mod2Mask;
  ScreenSize rootSize_;
  std::vector<Grab> grabs_;
};

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::ForWindow(SDL_Window* window) {
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  // The hot key, the root window's resizes and the pointer arrive as raw
  // X events.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return std::make_unique<Desktop>(info.info.x11.display, info.info.x11.window);
}

}  // namespace vokra::platform

#else  // no X11 support built

namespace vokra::platform {

std::unique_ptr<X11Desktop> X11Desktop::ForWindow(SDL_Window*) {
  return nullptr;
}

}  // namespace vokra::platform

#endif
