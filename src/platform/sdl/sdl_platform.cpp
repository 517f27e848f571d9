#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/copy_block.h"
#include "base/win_codes.h"
#include "platform/frame_convert.h"
#include "platform/key_repeat.h"
#include "platform/os_services.h"
#include "platform/scaling.h"
#include "platform/sdl/sdl_keymap.h"
#include "platform/sdl/x11_desktop.h"
#include "platform/sdl/x11_image.h"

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

using namespace win;

// Mouse key-state bits the core has no name for.
constexpr uint32_t kMkRButton = 0x0002;
constexpr uint32_t kMkShift = 0x0004;
constexpr int kVkLButton = 0x01;
constexpr int kVkRButton = 0x02;

struct SdlFree {
  void operator()(SDL_Window* p) const { SDL_DestroyWindow(p); }
  void operator()(SDL_Surface* p) const { SDL_FreeSurface(p); }
  void operator()(SDL_Cursor* p) const { SDL_FreeCursor(p); }
};
template <typename T>
using SdlPtr = std::unique_ptr<T, SdlFree>;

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

int64_t NowMicros() {
  static const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t counter = SDL_GetPerformanceCounter();
  return static_cast<int64_t>(counter / frequency * 1'000'000 +
                              counter % frequency * 1'000'000 / frequency);
}

// When SDL took an event in, on the clock of NowMicros.
int64_t EventMicros(uint32_t timestamp) {
  const uint32_t ageMs = SDL_GetTicks() - timestamp;
  return NowMicros() - static_cast<int64_t>(ageMs) * 1000;
}

class SdlPlatform final : public Platform {
 public:
  // Empty when SDL runs on a real display.
  const std::string& DisplayProblem() const { return session_.problem(); }

  // --- process -----------------------------------------------------------

  // An abstract-namespace socket: the kernel releases the name when the
  // process ends, however it ends, so a crash leaves no stale lock. The
  // user id and the display keep apart the editors of different users and
  // desktops, as the sessions of Windows keep their mutexes apart.
  bool AcquireSingleInstance(const std::string& name) override {
    return instanceLock_.Acquire(os::DesktopInstanceName(name));
  }

  bool IsWin9x() override { return false; }

  [[noreturn]] void ExitProcess(int code) override {
    std::fflush(stdout);
    std::fflush(stderr);
    SDL_Quit();
    std::_Exit(code & 0xFF);
  }

  bool SyncFileToDisk(std::FILE* file) override { return os::SyncFile(file); }
  bool RenameOver(const std::string& from, const std::string& to) override {
    return os::RenameOver(from, to);
  }
  bool SyncDirectory(const std::string& dir) override {
    return os::SyncDirectory(dir);
  }
  void InstallCrashHandler(const CrashSettings& settings) override {
    CrashSettings s = settings;
    s.showAndExit = ShowCrashBoxAndExit;
    os::InstallCrashHandlers(s);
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

  LocalTime GetLocalTime() override { return os::CurrentLocalTime(); }

  void Sleep(uint32_t ms) override { SDL_Delay(ms); }

  // --- window ------------------------------------------------------------

  // The primary display, as Windows' screen metrics give it. After the X
  // server reports a resize of a one-display screen, its new size.
  Size ScreenSize() override {
    if (resizedScreen_ && SDL_GetNumVideoDisplays() <= 1)
      return *resizedScreen_;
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
    // The program reads keys, never text: no input method between them.
    SDL_StopTextInput();
    desktop_ = X11Desktop::ForWindow(window_.get());
    screen_ = ScreenSize();
    return true;
  }

  void DestroyMainWindow() override {
    fullScreen_.reset();
    desktop_.reset();
    image_.reset();
    drawnGeneration_ = 0;
    partMovedByServer_ = false;
    shownOrigin_.reset();
    shadow_.reset();
    window_.reset();
    presented_ = false;
    drawnSurface_ = nullptr;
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
        PushPaint();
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

  // Like the Windows busy arrow: it stays until the pointer next moves,
  // when the window's own arrow comes back.
  void SetBusyCursor() override {
    if (!busyCursor_) {
      busyCursor_.reset(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAITARROW));
    }
    if (busyCursor_) {
      SDL_SetCursor(busyCursor_.get());
      busyCursorShown_ = true;
    }
  }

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

  // SDL events are translated one at a time, only when the core has taken
  // everything translated before: the key state the core reads while it
  // handles a key is then the state at that key, not at some later one.
  bool PollEvent(Message& out) override {
    if (pending_.empty() && fastRepeat_ && repeater_.NextDue()) {
      // A key event still in SDL's queue (the release, above all) comes
      // before any repeat: a slow frame must not make a key repeat that
      // was already let go.
      SDL_PumpEvents();
      SDL_Event key;
      if (SDL_PeepEvents(&key, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYUP) == 0) {
        if (std::optional<HeldKey> held = repeater_.Due(NowMicros())) {
          PushKey(*held, /*up=*/false, /*repeat=*/true);
        }
      }
    }
    // SDL is asked for new events only now and then here: each ask is a
    // run of system calls, and the core polls several times a frame. The
    // wait between frames asks whenever the display has sent something.
    if (pending_.empty() && NowMicros() - lastPump_ >= PumpPeriod()) Pump();
    SDL_Event event;
    while (pending_.empty() &&
           SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT,
                          SDL_LASTEVENT) == 1) {
      lastEvent_ = NowMicros();
      Translate(event);
    }
    if (pending_.empty()) return false;
    out = pending_.front();
    pending_.pop_front();
    return true;
  }

  // Waits in SDL for the whole milliseconds and sleeps the rest, so that a
  // frame due in 13.3 ms comes on time without a core spinning (polling the
  // display for the last fraction of a millisecond cost more CPU than
  // drawing the frame). An event in that fraction waits for its end.
  void WaitForEvent(int64_t timeoutMicros) override {
    if (!pending_.empty()) return;
    if (desktop_) return WaitForX(timeoutMicros);
    const int64_t now = NowMicros();
    if (fastRepeat_) {
      if (std::optional<int64_t> due = repeater_.NextDue()) {
        const int64_t untilRepeat = std::max<int64_t>(0, *due - now);
        if (timeoutMicros < 0 || untilRepeat < timeoutMicros) {
          timeoutMicros = untilRepeat;
        }
      }
    }
    if (timeoutMicros < 0) {
      SDL_WaitEvent(nullptr);
      return;
    }
    const int64_t deadline = now + timeoutMicros;
    const int wholeMs = static_cast<int>(timeoutMicros / 1000);
    if (wholeMs > 0 && SDL_WaitEventTimeout(nullptr, wholeMs) != 0) return;
    const int64_t rest = deadline - NowMicros();
    if (rest > 0) std::this_thread::sleep_for(std::chrono::microseconds(rest));
  }

  // On X11 the wait is on the connection itself, to the microsecond, and
  // SDL is asked for events when the server has sent some, or now and then
  // for what SDL does by itself (a focus change it holds back a moment).
  void WaitForX(int64_t timeoutMicros) {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    const int64_t now = NowMicros();
    if (fastRepeat_) {
      if (std::optional<int64_t> due = repeater_.NextDue()) {
        const int64_t untilRepeat = std::max<int64_t>(0, *due - now);
        if (timeoutMicros < 0 || untilRepeat < timeoutMicros)
          timeoutMicros = untilRepeat;
      }
    }
    const int64_t untilPump =
        std::max<int64_t>(0, lastPump_ + PumpPeriod() - now);
    const bool input = desktop_->WaitForInput(
        timeoutMicros < 0 ? untilPump : std::min(timeoutMicros, untilPump));
    if (input || NowMicros() - lastPump_ >= PumpPeriod()) Pump();
  }

  // Without X events to wait on SDL is asked every millisecond. On X11
  // what SDL does by itself follows something the server sent: a focus
  // change is held back for a fifth of a second, a full-screen switch has
  // a deadline. So it is asked every 50 ms for a second after its last
  // event, and once a second otherwise: each ask is a run of system
  // calls, which at 20 a second cost a playing replay a tenth of its CPU.
  int64_t PumpPeriod() const {
    if (!desktop_) return 1'000;
    return lastPump_ - lastEvent_ < 1'000'000 ? 50'000 : 1'000'000;
  }

  void Pump() {
    SDL_PumpEvents();
    lastPump_ = NowMicros();
  }

  int16_t AsyncKeyState(int vk) override {
    return IsDown(vk) ? static_cast<int16_t>(0x8000) : int16_t{0};
  }

  bool KeyboardState(uint8_t state[256]) override {
    for (int vk = 0; vk < 256; ++vk) state[vk] = IsDown(vk) ? 0x80 : 0x00;
    // The low bit of a lock key is its toggle, as GetKeyboardState has it.
    const SDL_Keymod mods = SDL_GetModState();
    if ((mods & KMOD_CAPS) != 0) state[sdlkeys::kVkCapital] |= 0x01;
    if ((mods & KMOD_NUM) != 0) state[sdlkeys::kVkNumLock] |= 0x01;
    if ((mods & KMOD_SCROLL) != 0) state[sdlkeys::kVkScroll] |= 0x01;
    return true;
  }

  bool RegisterHotKey(int id, uint32_t modifiers, int vk) override {
    return desktop_ && desktop_->GrabHotKey({id, modifiers, vk});
  }

  // Off: the desktop's own repeat, as SDL reports it, is passed on.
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
    SDL_PumpEvents();
    int count = 0;
    const uint8_t* keys = SDL_GetKeyboardState(&count);
    std::memset(snapshot, 0, 256);
    for (int scancode = 0; scancode < count && scancode < 256; ++scancode) {
      const uint8_t dik = sdlkeys::DikForScancode(scancode);
      if (keys[scancode] != 0 && dik != 0) snapshot[dik] = 0x80;
    }
    return true;
  }

  void ReleaseKeyboardDevice() override { keyboardDevice_ = false; }

  // --- output ------------------------------------------------------------

  void Present(const uint8_t* frame, int pitch,
               const uint8_t* paletteRgb) override {
    ShowFrame(frame, pitch, paletteRgb, false, hintedOrigin_);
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
    if (desktop_) {
      desktop_->Bell();
    } else {
      std::fputs("\a", stderr);
      std::fflush(stderr);
    }
  }

  // --- optional full-screen display -------------------------------------
  // The desktop's own full-screen mode: the window covers the screen and
  // the frame is enlarged by the largest whole factor that fits, centred on
  // black. No display mode is changed, so nothing is left behind on the
  // desktop if the program ends badly.

  bool LoadDisplayLibrary() override { return true; }

  bool EnterFullScreen() override {
    if (!window_) return false;
    if (fullScreen_) return true;
    FullScreen fs;
    SDL_GetWindowPosition(window_.get(), &fs.windowLeft, &fs.windowTop);
    fullScreen_ = fs;
    if (SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP) !=
        0) {
      std::fprintf(stderr, "vokra-editor: cannot go full screen: %s\n",
                   SDL_GetError());
      fullScreen_.reset();
      return false;
    }
    SDL_Rect screen{};
    if (desktop_ &&
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_.get()),
                             &screen) == 0) {
      desktop_->CoverIfUnmanaged(screen.x, screen.y, screen.w, screen.h);
    }
    // Black until the core's first copy, not the window's last frame at
    // the wrong size.
    CopyBackToScreen();
    return true;
  }

  void LeaveFullScreen() override {
    if (!fullScreen_ || !window_) {
      fullScreen_.reset();
      return;
    }
    // Black first, so that the frame is not seen stretched while the
    // window shrinks back. A fatal error may come here in the middle of a
    // draw, with the surface still locked; all of it is black now anyway.
    WaitVerticalBlank();
    fullScreen_->palette.fill(0);
    fullScreen_->locked = false;
    CopyBackToScreen();
    const FullScreen fs = *fullScreen_;
    fullScreen_.reset();
    SDL_SetWindowFullscreen(window_.get(), 0);
    const Size client = WindowClientSize();
    SDL_SetWindowPosition(window_.get(), fs.windowLeft, fs.windowTop);
    SDL_SetWindowSize(window_.get(), client.width, client.height);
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

  // Loaded at the vertical blank, as every full-screen present waits for
  // one; the colours change on screen with the next copy.
  void LoadScreenPalette(const uint8_t* paletteRgb) override {
    if (!fullScreen_) return;
    WaitVerticalBlank();
    std::memcpy(fullScreen_->palette.data(), paletteRgb, 768);
  }

  // A window surface has no vertical blank to wait for: nothing paces the
  // display, so there is nothing to wait for.
  void WaitVerticalBlank() override {}

  void CopyBackToScreen() override {
    if (!fullScreen_ || fullScreen_->locked) return;
    ShowFrame(fullScreen_->back.data(), FullScreen::kPitch,
              fullScreen_->palette.data(), false, hintedOrigin_);
  }

  // Called on activation in full screen. Nothing is lost that needs making
  // again: a surface that a resize replaced is fetched at the next show.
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
  };

  void CopyToDrawn(const uint8_t* frame, int pitch) {
    CopyRows(drawn_.data(), kFrameWidth, frame, pitch, kFrameWidth,
             kFrameHeight);
  }

  // The frame could not be shown now: it is kept for the next show, which
  // draws everything.
  void KeepForNextShow(const uint8_t* frame, int pitch) {
    if (frame != drawn_.data()) CopyToDrawn(frame, pitch);
    drawnSurface_ = nullptr;
  }

  // The table's format for our own window image: no SDL pixel format.
  static constexpr uint32_t kImageFormat = ~uint32_t{0};

  // The lookup from palette index to the target's pixel value, made again
  // only when the palette or the target's format (an SDL pixel format, or
  // kImageFormat) has changed. True when it was made again.
  template <typename MapRgb>
  bool UpdateTable(uint32_t format, MapRgb map) {
    if (tableValid_ && tableFormat_ == format && tablePalette_ == shownPalette_)
      return false;
    table_ = MakePixelTable(shownPalette_.data(), map);
    black_ = map(0, 0, 0);
    tableFormat_ = format;
    tablePalette_ = shownPalette_;
    tableValid_ = true;
    return true;
  }

  // Draws the frame into a target of the area's size: everything, or only
  // the pixels that differ from drawn_. runs_ says which frame rows it
  // drew, empty for none.
  void DrawInto(const uint8_t* frame, int pitch, void* pixels, int targetPitch,
                Size area, bool all, std::vector<AreaRect>* exact = nullptr) {
    runs_.clear();
    if (exact) exact->clear();
    if (all) {
      ConvertFrame(frame, pitch, table_, black_, pixels, targetPitch, area);
      if (frame != drawn_.data()) CopyToDrawn(frame, pitch);
      runs_.push_back({});
    } else {
      // Only what changed is drawn: each frame pixel drawn is 64 bytes of
      // the window's image written, which the display server then reads.
      ConvertChangedPixels(frame, pitch, table_, black_, drawn_.data(), pixels,
                           targetPitch, area, runs_, exact);
    }
  }

  // The window areas that show the rows drawn: runs a few rows apart go
  // together, so that a frame is a few rectangles at most.
  const std::vector<AreaRect>& RectsOfRuns(Size area) {
    rects_.clear();
    if (!runs_.empty() && runs_.front().All()) {
      rects_.push_back({0, 0, area.width, area.height});
      return rects_;
    }
    const FrameRect fit = FitFrame(area);
    const int left = std::max(0, fit.left);
    const int right = std::min(area.width, fit.left + fit.width);
    merged_.clear();
    for (const FrameRows& run : runs_) {
      if (!merged_.empty() && run.first - merged_.back().end < 8)
        merged_.back().end = run.end;
      else
        merged_.push_back(run);
    }
    for (const FrameRows& run : merged_) {
      const FrameRows rows = AreaRowsOf(run, area);
      if (rows.end > rows.first && right > left)
        rects_.push_back(
            {left, rows.first, right - left, rows.end - rows.first});
    }
    return rects_;
  }

  // Shows the frame through the window image of our own. False when the
  // image has failed; the window surface takes over then.
  //
  // While a view of the pitch scrolls, most of the frame is what the window
  // showed, moved: the server moves it within the window, and only what
  // differs from the moved picture is drawn (a tenth of what changed in
  // place while a replay plays). The image then no longer holds all the
  // window shows, so exactly the pixels drawn are sent until the window is
  // drawn whole again.
  bool ShowInImage(const uint8_t* frame, int pitch, bool whole,
                   std::optional<FrameOrigin> origin) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_.get(), &width, &height);
    const X11WindowImage::Pixels* pixels = image_->Acquire(width, height);
    if (pixels == nullptr) return false;
    const Size area{pixels->width, pixels->height};
    X11WindowImage& image = *image_;
    const bool newColours =
        UpdateTable(kImageFormat, [&image](uint8_t r, uint8_t g, uint8_t b) {
          return image.MapRgb(r, g, b);
        });
    // A move that found parts of the window missing (under another window,
    // without a compositor) was wrong there for a frame; the window is
    // drawn whole, and not moved for a while.
    const bool lost = image.TakeMissingPicture();
    if (lost) noMovesUntil_ = NowMicros() + 2'000'000;
    const bool all =
        whole || newColours || lost || image.generation() != drawnGeneration_;
    const FrameRect fit = FitFrame(area);
    const bool uncropped = fit.left >= 0 && fit.top >= 0 &&
                           fit.left + fit.width <= area.width &&
                           fit.top + fit.height <= area.height;
    if (!all && uncropped && origin && shownOrigin_ && WindowOnScreen() &&
        NowMicros() >= noMovesUntil_) {
      const FrameMove move{origin->x - shownOrigin_->x,
                           origin->y - shownOrigin_->y};
      if (move.moved()) {
        MoveDrawn(drawn_.data(), frame, pitch, move);
        image.Copy(MovedPart(area, move));
        partMovedByServer_ = true;
      }
    }
    if (all) partMovedByServer_ = false;
    DrawInto(frame, pitch, pixels->data, pixels->pitch, area, all,
             partMovedByServer_ ? &exact_ : nullptr);
    // So many small pieces cost the server more than the whole window.
    if (partMovedByServer_ && exact_.size() > kMostExactRects) {
      partMovedByServer_ = false;
      DrawInto(frame, pitch, pixels->data, pixels->pitch, area, true);
    }
    shownOrigin_ = origin;
    if (runs_.empty()) return true;  // the window shows this frame already
    drawnGeneration_ = 0;            // until it is shown
    if (!image.Show(partMovedByServer_ ? exact_ : RectsOfRuns(area)))
      return false;
    drawnGeneration_ = image.generation();
    return true;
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

  // Draws the frame into the window surface, enlarged by the largest whole
  // factor that fits (four in the window) and centred on black, and shows
  // it. Only the rows that changed are drawn and sent while the
  // surface and the colours are those of the last show; a surface of
  // another depth than 32 bits gets the whole picture through a 32-bit
  // one, which SDL converts. whole: the window lost what it showed. The
  // frame is read once, where it was drawn; what the surface holds is
  // kept in drawn_, so that the window can be drawn again at any time,
  // whatever its size, without the core.
  void ShowFrame(const uint8_t* frame, int pitch, const uint8_t* paletteRgb,
                 bool whole, std::optional<FrameOrigin> origin) {
    if (paletteRgb != shownPalette_.data())
      std::memcpy(shownPalette_.data(), paletteRgb, shownPalette_.size());
    presented_ = true;
    if (image_) {
      if (ShowInImage(frame, pitch, whole, origin)) return;
      std::fprintf(stderr,
                   "vokra-editor: the window's shared picture failed; "
                   "showing through SDL's window surface\n");
      image_.reset();
      drawnGeneration_ = 0;
    }
    SDL_Surface* surface =
        window_ ? SDL_GetWindowSurface(window_.get()) : nullptr;
    if (surface == nullptr) return KeepForNextShow(frame, pitch);
    const Size area{surface->w, surface->h};
    SDL_Surface* target = surface;
    if (surface->format->BytesPerPixel != 4) {
      if (!shadow_ || shadow_->w != area.width || shadow_->h != area.height) {
        shadow_.reset(SDL_CreateRGBSurfaceWithFormat(
            0, area.width, area.height, 32, SDL_PIXELFORMAT_XRGB8888));
        if (!shadow_) return KeepForNextShow(frame, pitch);
      }
      target = shadow_.get();
    }
    const SDL_PixelFormat* format = target->format;
    const bool newColours =
        UpdateTable(format->format, [format](uint8_t r, uint8_t g, uint8_t b) {
          return SDL_MapRGB(format, r, g, b);
        });
    const bool all =
        whole || newColours || target != surface || surface != drawnSurface_ ||
        area.width != drawnArea_.width || area.height != drawnArea_.height;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
      return KeepForNextShow(frame, pitch);
    DrawInto(frame, pitch, target->pixels, target->pitch, area, all);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (runs_.empty()) return;  // the window shows this frame already
    drawnSurface_ = nullptr;    // until it is shown
    if (target != surface &&
        SDL_BlitSurface(target, nullptr, surface, nullptr) != 0)
      return;
    if (runs_.front().All()) {
      if (SDL_UpdateWindowSurface(window_.get()) != 0) return;
    } else {
      std::vector<SDL_Rect>& rects = surfaceRects_;
      rects.clear();
      for (const AreaRect& r : RectsOfRuns(area))
        rects.push_back({r.left, r.top, r.width, r.height});
      if (!rects.empty() &&
          SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(),
                                       static_cast<int>(rects.size())) != 0)
        return;
    }
    drawnSurface_ = surface;
    drawnArea_ = area;
  }

  bool Fail(const char* what) {
    std::fprintf(stderr, "vokra-editor: cannot create the %s: %s\n", what,
                 SDL_GetError());
    DestroyMainWindow();
    return false;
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

  bool IsDown(int vk) const {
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

  void PushKey(const HeldKey& key, bool up, bool repeat) {
    const bool alt = IsDown(VK_MENU);
    const bool ctrl = IsDown(VK_CONTROL);
    const int vk = sdlkeys::GenericVk(key.vk);
    Push(sdlkeys::KeyMessage(vk, up, alt, ctrl), static_cast<uintptr_t>(vk),
         static_cast<intptr_t>(sdlkeys::KeyData(key.dik, up, repeat, alt)));
  }

  void TranslateKey(const SDL_KeyboardEvent& event) {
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

  uint32_t MouseKeys(uint32_t buttons) const {
    uint32_t keys = 0;
    if ((buttons & SDL_BUTTON_LMASK) != 0) keys |= MK_LBUTTON;
    if ((buttons & SDL_BUTTON_RMASK) != 0) keys |= kMkRButton;
    if (IsDown(VK_SHIFT)) keys |= kMkShift;
    if (IsDown(VK_CONTROL)) keys |= MK_CONTROL;
    return keys;
  }

  // In full screen the frame has another size and place; the core gets
  // the point the window would give over the same spot of the frame, so
  // that coordinates mean the same in both displays.
  intptr_t ClientPoint(int x, int y) const {
    if (fullScreen_ && window_) {
      Size area;
      SDL_GetWindowSize(window_.get(), &area.width, &area.height);
      const FrameRect fit = FitFrame(area);
      x = FloorDiv((x - fit.left) * kWindowScale, fit.scale);
      y = FloorDiv((y - fit.top) * kWindowScale, fit.scale);
    }
    return MakeLParam(x, y);
  }

  void PushMotion(int x, int y, uint32_t buttons) {
    if (busyCursorShown_) {
      SDL_SetCursor(SDL_GetDefaultCursor());
      busyCursorShown_ = false;
    }
    Push(WM_MOUSEMOVE, MouseKeys(buttons), ClientPoint(x, y));
  }

  static uint32_t ButtonsOf(const X11Desktop::Pointer& pointer) {
    return (pointer.left ? SDL_BUTTON_LMASK : 0u) |
           (pointer.right ? SDL_BUTTON_RMASK : 0u);
  }

  // Windows keeps only the latest move; a drag then moves the window once
  // per run of pointer motion, not once per motion event.
  void TranslateSdlMotion(SDL_MouseMotionEvent motion) {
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
  void TranslateRawMotion(X11Desktop::Pointer pointer) {
    SDL_Event next;
    while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT,
                          SDL_LASTEVENT) == 1) {
      if (next.type != SDL_MOUSEMOTION) {
        const std::optional<X11Desktop::Pointer> more =
            desktop_->MotionOf(next);
        if (!more || more->left != pointer.left ||
            more->right != pointer.right) {
          break;
        }
        pointer = *more;
      }
      SDL_PeepEvents(&next, 1, SDL_GETEVENT, next.type, next.type);
    }
    PushMotion(pointer.x, pointer.y, ButtonsOf(pointer));
  }

  void TranslateButton(const SDL_MouseButtonEvent& b) {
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
      Push(b.clicks % 2 == 0 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN,
           MouseKeys(buttons | SDL_BUTTON_LMASK), ClientPoint(x, y));
    } else if (b.type == SDL_MOUSEBUTTONDOWN && b.button == SDL_BUTTON_RIGHT) {
      Push(WM_RBUTTONDOWN, MouseKeys(buttons | SDL_BUTTON_RMASK),
           ClientPoint(x, y));
    } else if (b.type == SDL_MOUSEBUTTONUP && b.button == SDL_BUTTON_LEFT) {
      Push(WM_LBUTTONUP, MouseKeys(buttons & ~SDL_BUTTON_LMASK),
           ClientPoint(x, y));
    }
  }

  void LoseKeyboard() {
    repeater_.Stop();
    keyDown_.fill(false);
  }

  void TranslateWindow(const SDL_WindowEvent& event) {
    if (!window_ || event.windowID != SDL_GetWindowID(window_.get())) return;
    switch (event.event) {
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Without a compositor a window's contents are lost when it is
        // mapped or uncovered, and the core's paint comes only after the
        // messages before it: the kept frame is shown at once.
        if (presented_)
          ShowFrame(drawn_.data(), kFrameWidth, shownPalette_.data(), true,
                    shownOrigin_);
        PushPaint();
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        Push(WM_ACTIVATEAPP, 1, 0);
        Push(WM_ACTIVATE, MakeLParam(WA_ACTIVE, minimized_ ? 1 : 0), 0);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        LoseKeyboard();
        Push(WM_ACTIVATE, MakeLParam(WA_INACTIVE, minimized_ ? 1 : 0), 0);
        Push(WM_ACTIVATEAPP, 0, 0);
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
        minimized_ = true;
        LoseKeyboard();
        Push(WM_ACTIVATE, MakeLParam(WA_INACTIVE, 1), 0);
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
        if (minimized_) {
          minimized_ = false;
          Push(WM_ACTIVATE, MakeLParam(WA_ACTIVE, 0), 0);
          PushPaint();
        }
        break;
      case SDL_WINDOWEVENT_CLOSE:
        Push(WM_CLOSE, 0, 0);
        break;
      case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        CheckScreenSize();
        break;
      default:
        break;
    }
  }

  void CheckScreenSize() {
    const Size now = ScreenSize();
    if (now.width == screen_.width && now.height == screen_.height) return;
    screen_ = now;
    Push(WM_DISPLAYCHANGE, 32, MakeLParam(now.width, now.height));
  }

  void Translate(const SDL_Event& event) {
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (window_ && event.key.windowID == SDL_GetWindowID(window_.get())) {
          TranslateKey(event.key);
        }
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
        Push(WM_CLOSE, 0, 0);
        break;
      case SDL_SYSWMEVENT:
        if (desktop_) {
          const X11Desktop::Event desk = desktop_->Translate(event);
          if (desk.hotKey) {
            Push(WM_HOTKEY, static_cast<uintptr_t>(desk.hotKey->id),
                 MakeLParam(static_cast<int>(desk.hotKey->modifiers),
                            desk.hotKey->vk));
          }
          if (desk.pointer && desk.pointer->motion) {
            TranslateRawMotion(*desk.pointer);
          } else if (desk.pointer) {
            // SDL's button event follows, with a position of its own that
            // may be from before the window last moved.
            rawButtonAt_ = desk.pointer;
          }
          if (desk.screenResized) {
            resizedScreen_ =
                Size{desk.screenResized->width, desk.screenResized->height};
            CheckScreenSize();
          }
        }
        break;
      default:
        break;
    }
  }

  // Declared first, so that SDL ends after everything below.
  SdlSession session_;
  os::InstanceLock instanceLock_;
  SdlPtr<SDL_Window> window_;
  SdlPtr<SDL_Surface> shadow_;  // only for a window surface not of 32 bits
  std::unique_ptr<X11WindowImage> image_;  // null: SDL's window surface
  SdlPtr<SDL_Cursor> busyCursor_;
  std::unique_ptr<X11Desktop> desktop_;
  std::optional<FullScreen> fullScreen_;

  std::deque<Message> pending_;
  std::array<bool, 256> keyDown_{};  // by the table's (left/right) codes
  KeyRepeater repeater_;
  bool fastRepeat_ = false;
  bool keyboardDevice_ = false;
  bool minimized_ = false;
  bool presented_ = false;
  std::array<uint8_t, 768> shownPalette_{};
  PixelTable table_{};
  std::array<uint8_t, 768> tablePalette_{};
  uint32_t tableFormat_ = 0;
  uint32_t black_ = 0;
  bool tableValid_ = false;
  // The frame the window surface holds now.
  std::array<uint8_t, kFrameWidth * kFrameHeight> drawn_{};
  // The surface the window shows the kept frame from, and its size; null
  // when the next show must draw everything.
  SDL_Surface* drawnSurface_ = nullptr;
  Size drawnArea_;
  // The same for our own window image: its generation, 0 for none.
  uint64_t drawnGeneration_ = 0;
  // Where the frame shown and the frame to show lie on the pitch, if they
  // are views of it.
  std::optional<FrameOrigin> shownOrigin_, hintedOrigin_;
  // Our window image holds only part of what the window shows: the server
  // moved the rest.
  bool partMovedByServer_ = false;
  int64_t noMovesUntil_ = 0;  // NowMicros before which nothing is moved
  static constexpr size_t kMostExactRects = 512;
  std::vector<AreaRect> exact_;
  std::vector<FrameRows> runs_, merged_;
  std::vector<AreaRect> rects_;
  std::vector<SDL_Rect> surfaceRects_;
  bool busyCursorShown_ = false;
  int64_t lastPump_ = 0;   // NowMicros of the last ask for events
  int64_t lastEvent_ = 0;  // NowMicros when the last SDL event was taken
  Size screen_;
  std::optional<Size> resizedScreen_;
  std::optional<X11Desktop::Pointer> rawButtonAt_;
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
