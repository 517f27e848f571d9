// The shell: the process-wide flags and display state, the active mode and
// the routing of keys to it. The message loop and the window procedure have
// headers of their own, which come with this one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/program_version.h"
#include "base/win_codes.h"
#include "core/frame.h"
#include "core/message_loop.h"
#include "core/mode.h"
#include "core/window_proc.h"
#include "platform/platform.h"

namespace vokra {

// Application flags.
inline constexpr uint32_t AF_FULLSCREEN = 0x01;
inline constexpr uint32_t AF_TERMINATING = 0x04;
inline constexpr uint32_t AF_UNSAVED = 0x08;
inline constexpr uint32_t AF_MINIMIZED = 0x10;
inline constexpr uint32_t AF_HELP = 0x20;
inline constexpr uint32_t AF_WINNT = 0x40;
inline constexpr uint32_t AF_KEYBOARD_DEVICE = 0x80;

// Private window messages: the core's own; a mode's own messages go to
// every mode's message hook.
// Makes the program fault, to exercise the crash report.
inline constexpr uint32_t MSG_CRASH_TEST = win::WM_USER + 1010;

inline constexpr int HOTKEY_MINIMIZE = 0xBEEF;
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 800;

inline constexpr const char* kProgramTitle = "VOKRA Picture Editor";
inline constexpr const char* kProgramVersion = "v" VOKRA_VERSION;

// A display bitmap: 320x200 pixels and the colour table it was made with.
struct FrameSurface {
  std::array<uint8_t, kFrameWidth * kFrameHeight> pixels{};
  GamePalette colours{};
};

struct WindowRectangle {
  int left = 0, top = 0, width = kWindowWidth, height = kWindowHeight;
};

struct ShellState {
  platform::Platform* platform = nullptr;
  std::array<EditorMode, kModeCount> modes{};
  std::array<uint8_t, 256> modeKeyTable{};
  int currentMode = 0;
  uint32_t appFlags = 0;
  bool exitPending = false;
  bool windowCreated = false;
  WindowRectangle windowRect;
  platform::Size screen;
  int grabX = 0, grabY = 0;

  // Display.
  uint8_t* currentFrame = nullptr;
  const GamePalette* currentPalette = nullptr;
  const GamePalette* pendingPalette = nullptr;
  std::unique_ptr<FrameSurface> displaySurface;
  // Where the frame being drawn lies on the pitch, when it is a view of it.
  std::optional<platform::FrameOrigin> frameOrigin;

  // Message queue and timers of the one window.
  struct Timer {
    int id;
    uint32_t period;
    uint32_t due;  // tick count
    TimerProc proc;
    bool pending;  // a WM_TIMER is waiting in the queue
  };
  std::vector<platform::Message> queue;
  std::vector<Timer> timers;
  bool paintPending = false;
  bool quit = false;
  int exitCode = 0;
};

ShellState& Shell();
// Back to the state of a fresh process (for tests).
void ResetShellState();

platform::Platform& Platform();

// Makes a mode the active one and shows its name.
void SwitchMode(int mode);
// The name of a mode, shown briefly when it becomes active.
void ShowModeName(int mode);
void BuildModeKeyTable();
// The shell's key-down routing (without the default handling).
void RouteKeyDown(uint32_t vk, uint32_t keyData);
bool KeyHeld(int vk);

}  // namespace vokra
