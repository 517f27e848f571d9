// SDL's events (and the X server's, where SDL loses what they say) taken in
// and translated into the window messages the core knows: keys with their
// virtual-key codes and the back end's own repeat, mouse messages in client
// coordinates, activation, close, display change, hot keys and paints.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/event_queue.h"
#include "platform/key_repeat.h"
#include "platform/platform.h"
#include "platform/sdl/x11_desktop.h"

namespace vokra::platform {

// Microseconds on SDL's high-resolution counter.
int64_t SdlNowMicros();

class SdlEvents {
 public:
  // What the events need of the rest of the back end.
  class Window {
   public:
    virtual ~Window() = default;
    virtual Size ScreenSize() = 0;
    // Without a compositor a window's contents are lost when it is mapped
    // or uncovered: the kept frame is to be shown again at once.
    virtual void ContentsLost() = 0;
  };

  // Asked for new events 20 times a second for a second after SDL's last
  // event, once a second otherwise, on X11; every millisecond elsewhere.
  static constexpr int64_t kPumpMicrosWithoutX = 1'000;
  static constexpr int64_t kPumpMicrosWhileBusy = 50'000;
  static constexpr int64_t kPumpMicrosWhileQuiet = 1'000'000;
  static constexpr int64_t kBusyForMicros = 1'000'000;

  explicit SdlEvents(Window& owner) : owner_(owner) {}

  // The window whose events are translated, with the desktop services of
  // the X server it is on; screen: its screen's size now.
  void Attach(SDL_Window* window, std::unique_ptr<X11Desktop> desktop,
              Size screen);
  void Detach();
  X11Desktop* desktop() const { return desktop_.get(); }

  bool Poll(Message& out);
  void Wait(int64_t timeoutMicros);
  void PushPaint() { pending_.PushPaint(); }

  // Whether a key (virtual-key code; the mouse buttons too) is down.
  bool IsDown(int vk) const;
  // GetKeyboardState's 256 bytes.
  void KeyboardState(uint8_t state[256]) const;
  // Our own repeat instead of the desktop's.
  void SetFastRepeat(bool on);

  // In full screen mouse positions are given as the window would give them.
  void SetFullScreen(bool on) { fullScreen_ = on; }
  // The screen size the X server reported last, if it was resized.
  std::optional<Size> resizedScreen() const { return resizedScreen_; }
  // The busy arrow, until the pointer next moves.
  void ShowBusyCursor();

 private:
  struct FreeCursor {
    void operator()(SDL_Cursor* c) const { SDL_FreeCursor(c); }
  };

  bool OurWindow(uint32_t windowId) const;
  void WaitForX(int64_t timeoutMicros);
  int64_t PumpPeriod() const;
  void Pump();
  void PushKey(const HeldKey& key, bool up, bool repeat);
  void TranslateKey(const SDL_KeyboardEvent& event);
  uint32_t MouseKeys(uint32_t buttons) const;
  intptr_t ClientPointOf(int x, int y) const;
  void PushMotion(int x, int y, uint32_t buttons);
  void TranslateSdlMotion(SDL_MouseMotionEvent motion);
  void TranslateRawMotion(X11Desktop::Pointer pointer);
  void TranslateButton(const SDL_MouseButtonEvent& b);
  void LoseKeyboard();
  void TranslateWindow(const SDL_WindowEvent& event);
  void TranslateDesktop(const SDL_Event& event);
  void CheckScreenSize();
  void Translate(const SDL_Event& event);

  Window& owner_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<X11Desktop> desktop_;
  std::unique_ptr<SDL_Cursor, FreeCursor> busyCursor_;
  bool busyCursorShown_ = false;
  bool fullScreen_ = false;

  EventQueue pending_;
  std::array<bool, 256> keyDown_{};  // by the table's (left/right) codes
  KeyRepeater repeater_;
  bool fastRepeat_ = false;
  bool minimized_ = false;
  int64_t lastPump_ = 0;   // SdlNowMicros of the last ask for events
  int64_t lastEvent_ = 0;  // SdlNowMicros when the last SDL event was taken
  Size screen_;
  std::optional<Size> resizedScreen_;
  std::optional<X11Desktop::Pointer> rawButtonAt_;
};

}  // namespace vokra::platform
