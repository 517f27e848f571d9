// The headless back end: no window at all. Its clock is virtual and moves
// only when the driver says so, input comes from the driver, and every
// presented frame is kept so that it can be written out.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/back_surface.h"
#include "platform/event_queue.h"
#include "platform/os_services.h"
#include "platform/platform.h"

namespace vokra::platform {

struct HeadlessOptions {
  Size screen{1920, 1080};
  bool highResTimer = true;
  bool win9x = false;
  bool fullScreen = true;
  bool keyboardDevice = true;
  // What the program driving this back end is, as its game's lock tells
  // others.
  GameHolder holder = GameHolder::kScript;
};

class HeadlessPlatform : public Platform {
 public:
  explicit HeadlessPlatform(HeadlessOptions options);
  ~HeadlessPlatform() override;

  // --- the driver's side ------------------------------------------------
  // Where event lines ("messagebox ...", "beep", "exit ...") go.
  std::function<void(const std::string&)> output;
  void AdvanceClock(uint32_t ms) { ticks_ += ms; }
  void PushEvent(const Message& m) { events_.Push(m); }
  void SetKeyHeld(int vk, bool held);
  bool IsKeyHeld(int vk) const { return held_.count(vk) != 0; }
  bool HotKeyRegistered(int& id, uint32_t& modifiers, int& vk) const;
  // Minimises or restores as the user would, with the messages it causes.
  void UserShowWindow(ShowState state);
  void UserActivate(bool active);
  // What the screen shows now: 320x200 indices and the palette.
  const std::array<uint8_t, 64000>& ScreenPixels() const { return screen_; }
  const std::array<uint8_t, 768>& ScreenPalette() const { return palette_; }
  struct WindowInfo {
    int left = 0, top = 0, width = 0, height = 0;
    ShowState state = ShowState::Normal;
    bool fullScreen = false;
  };
  WindowInfo Window() const { return window_; }
  // Where the core last said the frame it presented lies on the pitch.
  std::optional<FrameOrigin> FrameOriginHinted() const { return origin_; }

  // --- Platform ---------------------------------------------------------
  bool AcquireSingleInstance(const std::string& name) override;
  bool LockGameDirectory(GameHolder& holder) override;
  bool IsWin9x() override { return options_.win9x; }
  [[noreturn]] void ExitProcess(int code) override;
  void InstallCrashHandler(const CrashSettings& settings) override;
  bool SyncFileToDisk(std::FILE* file) override;
  void StartFileToDisk(std::FILE* file) override;
  bool RenameOver(const std::string& from, const std::string& to) override;
  bool SyncDirectory(const std::string& dir) override;
  void CopyOwner(const std::string& from, const std::string& to) override;
  uint32_t TickCount() override { return ticks_; }
  bool HighResFrequency(int64_t& unitsPerSecond) override;
  int64_t HighResCounter() override;
  LocalTime GetLocalTime() override;
  void Sleep(uint32_t) override {}
  Size ScreenSize() override { return options_.screen; }
  bool CreateMainWindow(const std::string& title, int left, int top, int width,
                        int height) override;
  void DestroyMainWindow() override {}
  void MoveWindow(int left, int top, int width, int height) override;
  void SetTopmost() override {}
  void ShowWindow(ShowState state) override;
  ShowState GetShowState() override { return window_.state; }
  void SetMouseCapture(bool) override {}
  void ShowCursor(bool) override {}
  void SetBusyCursor() override {}
  void SetFocus() override {}
  bool IsActiveWindow() override { return active_; }
  bool PollEvent(Message& out) override;
  void WaitForEvent(int64_t) override {}
  int16_t AsyncKeyState(int vk) override;
  bool KeyboardState(uint8_t state[256]) override;
  bool RegisterHotKey(int id, uint32_t modifiers, int vk) override;
  void SetFastKeyRepeat(bool) override {}
  bool InitKeyboardDevice() override;
  bool ReadKeyboardDevice(uint8_t snapshot[256]) override;
  void ReleaseKeyboardDevice() override { keyboardDevice_ = false; }
  void Present(const uint8_t* frame, int pitch,
               const uint8_t* paletteRgb) override;
  void HintFrameOrigin(std::optional<FrameOrigin> origin) override {
    origin_ = origin;
  }
  void MessageBox(const std::string& caption, const std::string& text,
                  BoxStyle style) override;
  void Beep() override;
  bool LoadDisplayLibrary() override { return options_.fullScreen; }
  bool EnterFullScreen() override;
  void LeaveFullScreen() override;
  bool LockBackSurface(uint8_t*& frame, int& pitch) override;
  void PresentBackSurface(const uint8_t* newPalette) override;
  void WaitVerticalBlank() override {}
  void RestoreSurfaces() override {}

 private:
  void Emit(const std::string& line);

  HeadlessOptions options_;
  uint32_t ticks_ = 0;
  EventQueue events_;
  std::set<int> held_;
  std::array<uint8_t, 64000> screen_{};
  std::optional<FrameOrigin> origin_;
  std::array<uint8_t, 768> palette_{};
  WindowInfo window_;
  bool active_ = true;
  bool keyboardDevice_ = false;
  bool hotKeyRegistered_ = false;
  int hotKeyId_ = 0;
  uint32_t hotKeyModifiers_ = 0;
  int hotKeyVk_ = 0;
  os::GameLock gameLock_;
  std::optional<BackSurface> backSurface_;  // only in full screen
};

// Virtual-key code of a headless key name ("A", "F10", "PageUp", "Add",
// "vk:0x41", ...); -1 when unknown. Case is ignored.
int HeadlessKeyCode(const std::string& name);
// The set-1 scan code of a virtual key (with 0x80 for extended keys, as the
// keyboard device numbers them); 0 when it has none.
int ScanCodeOfKey(int vk);

}  // namespace vokra::platform
