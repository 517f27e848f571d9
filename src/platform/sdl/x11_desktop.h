// The desktop services SDL does not offer (a system-wide hot key, the bell,
// the screen being resized), reached through the X server the window is on.
// Kept apart from the rest of the back end so that Xlib's macros stay in
// one file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

struct SDL_Window;
union SDL_Event;

namespace vokra::platform {

class X11Desktop {
 public:
  struct HotKey {
    int id = 0;
    uint32_t modifiers = 0;  // kMod... bits
    int vk = 0;
  };
  struct ScreenSize {
    int width = 0;
    int height = 0;
  };
  // The pointer over (or captured by) the window, as the X server saw it.
  // SDL drops a motion whose window-relative position equals the one
  // before, which is exactly what the next motion of a drag looks like
  // once the window has moved by the pointer's offset; and its button
  // events carry the position from before such a move. The X events have
  // the position relative to the window where it was at that moment.
  struct Pointer {
    int x = 0;
    int y = 0;
    bool motion = false;  // a move; otherwise a button press or release
    bool left = false;    // buttons held (before a press or release)
    bool right = false;
  };
  struct Event {
    std::optional<HotKey> hotKey;
    std::optional<ScreenSize> screenResized;
    std::optional<Pointer> pointer;
  };

  virtual ~X11Desktop() = default;

  // Nothing when the window is not on an X server (Wayland, or a build
  // without X11).
  static std::unique_ptr<X11Desktop> ForWindow(SDL_Window* window);

  // Grabs the combination on the root window, whatever Caps Lock and Num
  // Lock are. False when the key has no X key code or another client holds
  // the combination.
  virtual bool GrabHotKey(const HotKey& hotKey) = 0;

  // What an SDL system-window event means to the back end, if anything.
  virtual Event Translate(const SDL_Event& event) = 0;

  // The pointer motion an event reports, without taking the event in:
  // for merging a run of motions.
  virtual std::optional<Pointer> MotionOf(const SDL_Event& event) const = 0;

  virtual void Bell() = 0;

  // Waits up to timeoutMicros (0: only looks) for something from the X
  // server that SDL has not taken in: events Xlib has read already, or
  // bytes on the connection. Asking SDL for events costs a run of system
  // calls even when there are none; this costs one.
  virtual bool WaitForInput(int64_t timeoutMicros) = 0;

  // Without a window manager nobody acts on a request for full screen
  // (SDL sends one and then takes the window for the size of the screen),
  // so the window is put over the given screen area here, directly.
  // Nothing, and false, when a window manager runs: the request is its
  // business.
  virtual bool CoverIfUnmanaged(int left, int top, int width, int height) = 0;
};

}  // namespace vokra::platform
