#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/scaling.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_full_screen.h"
#include "platform/sdl/sdl_keymap.h"
#include "platform/sdl/sdl_window_surface.h"
#include "platform/sdl/x11_desktop.h"
#include "platform/sdl/x11_image.h"
#include "platform/system_platform.h"

namespace vokra::platform {
namespace {

// A faulting process cannot safely talk to the display any more, so the
// report's box is shown by a fresh image of the program (exec is safe in a
// signal handler); it exits with the crash's code when the box is closed.
void ShowCrashBoxAndExit(const char* report) {
  char* const argv[] = {const_cast<char*>("vokra-editor"),
                        const_cast<char*>(kCrashBoxArgument),
                        const_cast<char*>(report), nullptr};
  execv("/proc/self/exe", argv);
}

struct DestroyWindow {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};

// SDL from start to SDL_Quit; the first member of the platform, so that it
// ends after everything made with it.
class SdlSession {
 public:
  SdlSession() {
    // The window surface is the system's own image of the window (shared
    // memory on X11), not a texture behind a renderer: where OpenGL is a
    // software rasteriser, as in virtual machines and remote desktops, a
    // renderer costs many times the palette conversion we do ourselves.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Events are taken from SDL's queue without its poll, which would
    // otherwise find a marker of its own there.
    SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
    // Ctrl+C and kill end the program as they end any other; SDL would
    // turn them into a close request, which the editor answers with its
    // exit question.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // One close request per close: otherwise closing the only window also
    // sends SDL_QUIT, and two requests answer a pending prompt as well.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The first click on an inactive window starts a drag, as on Windows.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Only a display someone can see: without one SDL would fall back to
    // drivers that draw nowhere, and the editor would run unseen for ever.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr)
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    ok_ = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0;
    if (!ok_) {
      problem_ = SDL_GetError();
      return;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (name != "x11" && name != "wayland") {
      ok_ = false;
      problem_ = "the \"" + name + "\" video driver shows nothing";
    }
  }
  ~SdlSession() { SDL_Quit(); }
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;

  bool ok() const { return ok_; }
  // Why there is no display, when ok() is false.
  const std::string& problem() const { return problem_; }

 private:
  bool ok_ = false;
  std::string problem_;
};

class SdlPlatform final : public SystemPlatform, SdlEvents::Window {
 public:
  SdlPlatform() : SystemPlatform(ShowCrashBoxAndExit) {}

  // Empty when SDL runs on a real display.
  const std::string& DisplayProblem() const { return session_.problem(); }

  // --- process -----------------------------------------------------------

  [[noreturn]] void ExitProcess(int code) override {
    std::fflush(stdout);
    std::fflush(stderr);
    SDL_Quit();
    std::_Exit(code & 0xFF);
  }

  // --- time --------------------------------------------------------------

  uint32_t TickCount() override { return SDL_GetTicks(); }

  bool HighResFrequency(int64_t& unitsPerSecond) override {
    unitsPerSecond = static_cast<int64_t>(SDL_GetPerformanceFrequency());
    return unitsPerSecond > 0;
  }

  int64_t HighResCounter() override {
    return static_cast<int64_t>(SDL_GetPerformanceCounter());
  }

  void Sleep(uint32_t ms) override { SDL_Delay(ms); }

  // --- window ------------------------------------------------------------

  // The primary display, as Windows' screen metrics give it. After the X
  // server reports a resize of a one-display screen, its new size.
  Size ScreenSize() override {
    if (events_.resizedScreen() && SDL_GetNumVideoDisplays() <= 1)
      return *events_.resizedScreen();
    SDL_Rect bounds{};
    if (!session_.ok() || SDL_GetDisplayBounds(0, &bounds) != 0) {
      return WindowClientSize();
    }
    return {bounds.w, bounds.h};
  }

  bool CreateMainWindow(const std::string& title, int left, int top, int width,
                        int height) override {
    if (!session_.ok()) return false;
    window_.reset(SDL_CreateWindow(title.c_str(), left, top, width, height,
                                   SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN));
    if (!window_) return Fail("window");
    // Our own shared picture where the X server allows it, SDL's window
    // surface elsewhere.
    image_ = X11WindowImage::ForWindow(window_.get());
    if (!image_ && SDL_GetWindowSurface(window_.get()) == nullptr)
      return Fail("window surface");
    surface_.emplace(window_.get());
    // The program reads keys, never text: no input method between them.
    SDL_StopTextInput();
    events_.Attach(window_.get(), X11Desktop::ForWindow(window_.get()),
                   ScreenSize());
    return true;
  }

  void DestroyMainWindow() override {
    fullScreen_.reset();
    events_.SetFullScreen(false);
    events_.Detach();
    image_.reset();
    surface_.reset();
    presenter_.Forget();
    window_.reset();
  }

  void MoveWindow(int left, int top, int width, int height) override {
    if (!window_) return;
    SDL_SetWindowPosition(window_.get(), left, top);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.get(), &w, &h);
    if (w != width || h != height)
      SDL_SetWindowSize(window_.get(), width, height);
  }

  void SetTopmost() override {
    if (window_) SDL_SetWindowAlwaysOnTop(window_.get(), SDL_TRUE);
  }

  void ShowWindow(ShowState state) override {
    if (!window_) return;
    switch (state) {
      case ShowState::Normal:
        // As SW_SHOWNORMAL: shown, restored and activated, then painted.
        SDL_ShowWindow(window_.get());
        if ((SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_MINIMIZED) != 0) {
          SDL_RestoreWindow(window_.get());
        }
        SetFocus();
        events_.PushPaint();
        break;
      case ShowState::Minimized:
        SDL_MinimizeWindow(window_.get());
        break;
      case ShowState::Hidden:
        SDL_HideWindow(window_.get());
        break;
    }
  }

  ShowState GetShowState() override {
    if (!window_) return ShowState::Hidden;
    const uint32_t flags = SDL_GetWindowFlags(window_.get());
    if ((flags & SDL_WINDOW_MINIMIZED) != 0) return ShowState::Minimized;
    if ((flags & SDL_WINDOW_SHOWN) == 0) return ShowState::Hidden;
    return ShowState::Normal;
  }

  void SetMouseCapture(bool on) override {
    SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
  }

  void ShowCursor(bool show) override {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  }

  void SetBusyCursor() override { events_.ShowBusyCursor(); }

  void SetFocus() override {
    if (!window_ ||
        (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_SHOWN) == 0) {
      return;
    }
    SDL_RaiseWindow(window_.get());
    SDL_SetWindowInputFocus(window_.get());
  }

  bool IsActiveWindow() override {
    return window_ && SDL_GetKeyboardFocus() == window_.get();
  }

  // --- input -------------------------------------------------------------

  bool PollEvent(Message& out) override { return events_.Poll(out); }

  void WaitForEvent(int64_t timeoutMicros) override {
    events_.Wait(timeoutMicros);
  }

  int16_t AsyncKeyState(int vk) override {
    return events_.IsDown(vk) ? kAsyncKeyDown : int16_t{0};
  }

  bool KeyboardState(uint8_t state[256]) override {
    events_.KeyboardState(state);
    return true;
  }

  bool RegisterHotKey(int id, uint32_t modifiers, int vk) override {
    X11Desktop* desktop = events_.desktop();
    return desktop && desktop->GrabHotKey({id, modifiers, vk});
  }

  void SetFastKeyRepeat(bool on) override { events_.SetFastRepeat(on); }

  // The keys held, by device code, while the window has the keyboard.
  bool SnapshotKeys(uint8_t snapshot[256]) override {
    SDL_PumpEvents();
    int count = 0;
    const uint8_t* keys = SDL_GetKeyboardState(&count);
    std::memset(snapshot, 0, 256);
    for (int scancode = 0; scancode < count && scancode < 256; ++scancode) {
      const uint8_t dik = sdlkeys::DikForScancode(scancode);
      if (keys[scancode] != 0 && dik != 0) snapshot[dik] = kKeyStateDown;
    }
    return true;
  }

  // --- output ------------------------------------------------------------

  void Present(const uint8_t* frame, int pitch,
               const uint8_t* paletteRgb) override {
    ShowFrame(frame, pitch, paletteRgb);
  }

  void HintFrameOrigin(std::optional<FrameOrigin> origin) override {
    hintedOrigin_ = origin;
  }

  void MessageBox(const std::string& caption, const std::string& text,
                  BoxStyle style) override {
    uint32_t flags = SDL_MESSAGEBOX_INFORMATION;
    if (style.icon == BoxIcon::Error) flags = SDL_MESSAGEBOX_ERROR;
    if (style.icon == BoxIcon::Warning) flags = SDL_MESSAGEBOX_WARNING;
    SDL_Window* owner = style.taskModal ? window_.get() : nullptr;
    if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), owner) !=
        0) {
      // No desktop to show it on: the terminal is the next best place.
      std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
  }

  void Beep() override {
    if (X11Desktop* desktop = events_.desktop()) {
      desktop->Bell();
    } else {
      std::fputs("\a", stderr);
      std::fflush(stderr);
    }
  }

  // --- optional full-screen display -------------------------------------

  bool EnterFullScreen() override {
    if (!window_) return false;
    if (fullScreen_) return true;
    fullScreen_.emplace();
    events_.SetFullScreen(true);
    if (!fullScreen_->Enter(window_.get(), events_.desktop())) {
      fullScreen_.reset();
      events_.SetFullScreen(false);
      return false;
    }
    // Black until the core's first copy, not the window's last frame at
    // the wrong size.
    ShowBack();
    return true;
  }

  void LeaveFullScreen() override {
    if (!fullScreen_ || !window_) {
      fullScreen_.reset();
      events_.SetFullScreen(false);
      return;
    }
    WaitVerticalBlank();
    BlackOutBack();
    events_.SetFullScreen(false);
    fullScreen_->Leave(window_.get());
    fullScreen_.reset();
    events_.PushPaint();
  }

 private:
  BackSurface* FullScreenBack() override {
    return fullScreen_ ? &fullScreen_->back() : nullptr;
  }

  void ShowBackFrame(const BackSurface& back) override {
    ShowFrame(back.pixels(), BackSurface::kPitch, back.palette());
  }

  // --- SdlEvents::Window -------------------------------------------------

  void ContentsLost() override {
    if (!window_) return;
    ShowIn([this](WindowImage& image, const WindowPlace& place) {
      return presenter_.ShowAgain(image, place);
    });
  }

  // The frame in the window, at the largest whole factor that fits (four
  // in the window), centred on black.
  void ShowFrame(const uint8_t* frame, int pitch, const uint8_t* paletteRgb) {
    ShowIn([&](WindowImage& image, const WindowPlace& place) {
      return presenter_.Show(image, frame, pitch, paletteRgb, hintedOrigin_,
                             place);
    });
  }

  // Shows through our own window image while it works, through SDL's
  // window surface once it has failed.
  template <typename Show>
  void ShowIn(Show show) {
    WindowPlace place;
    place.nowMicros = SdlNowMicros();
    if (window_) {
      SDL_GetWindowSize(window_.get(), &place.size.width, &place.size.height);
      place.onScreen = image_ && WindowOnScreen();
    }
    if (image_) {
      if (show(*image_, place)) return;
      std::fprintf(stderr,
                   "vokra-editor: the window's shared picture failed; "
                   "showing through SDL's window surface\n");
      image_.reset();
    }
    SdlWindowSurface none(nullptr);
    show(surface_ ? *surface_ : none, place);
  }

  // Whether the whole window lies on the screen: the server has no picture
  // of the parts past its edges to move (on a screen smaller than the
  // window, every move would be wrong there).
  bool WindowOnScreen() {
    int left = 0, top = 0, width = 0, height = 0;
    SDL_GetWindowPosition(window_.get(), &left, &top);
    SDL_GetWindowSize(window_.get(), &width, &height);
    // The X screen holds all the displays.
    SDL_Rect screen{};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      SDL_Rect bounds{};
      if (SDL_GetDisplayBounds(i, &bounds) == 0)
        SDL_UnionRect(&screen, &bounds, &screen);
    }
    return left >= screen.x && top >= screen.y &&
           left + width <= screen.x + screen.w &&
           top + height <= screen.y + screen.h;
  }

  bool Fail(const char* what) {
    std::fprintf(stderr, "vokra-editor: cannot create the %s: %s\n", what,
                 SDL_GetError());
    DestroyMainWindow();
    return false;
  }

  // Declared first, so that SDL ends after everything below.
  SdlSession session_;
  // Before what is made for it, so that they go first.
  std::unique_ptr<SDL_Window, DestroyWindow> window_;
  std::unique_ptr<X11WindowImage> image_;  // null: SDL's window surface
  std::optional<SdlWindowSurface> surface_;
  Presenter presenter_;
  std::optional<FrameOrigin> hintedOrigin_;
  SdlEvents events_{*this};
  std::optional<SdlFullScreen> fullScreen_;
};

}  // namespace

int ShowCrashBox(const char* report) {
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Fatal error", report,
                               nullptr) != 0)
    std::fprintf(stderr, "Fatal error: %s\n", report);
  return 255;
}

std::unique_ptr<Platform> CreateSdlPlatform(std::string& noDisplay) {
  auto platform = std::make_unique<SdlPlatform>();
  if (!platform->DisplayProblem().empty()) {
    noDisplay = platform->DisplayProblem();
    return nullptr;
  }
  return platform;
}

}  // namespace vokra::platform
