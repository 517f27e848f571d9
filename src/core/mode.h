// The mode record and the table of the six modes, F5 to F10, that the
// program registers before it starts. The core calls a mode only through
// its record.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "formats/palettes.h"

namespace vokra {

inline constexpr int kModeCount = 6;
// The mode the program starts in, and where a mode with nowhere else to go
// returns to.
inline constexpr int kFirstModeIndex = 0;

// Harmless defaults for operations a mode does not need.
bool NoInit();
void NoEnter(int previousMode);
void NoLeave(int nextMode);
bool NoKey(uint32_t vk, uint32_t keyData);
void NoKeyUp(uint32_t vk, uint32_t keyData);
void NoHook();
void NoMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam);
int NoTextColour();
uint8_t* NoDraw(uint8_t* frame, int pitch);
const GamePalette* StandardPaletteOp();
bool NoOwnsFile(const std::string& name);
void NoImportFile(const std::string& name);

// One editor mode. The first ten fields are the mode table's, in its fixed
// order; the hooks after them are optional and default to doing nothing, so
// no slot is ever empty.
struct EditorMode {
  bool (*init)();
  void (*enter)(int previousMode);
  void (*leave)(int nextMode);
  bool (*key)(uint32_t vk, uint32_t keyData);
  uint8_t* (*draw)(uint8_t* frame, int pitch);
  const GamePalette* (*palette)();
  const char* helpText;
  const char* name;
  uint32_t activationKey;
  uint32_t modifierMask;

  // Every mode sees every key release, active or not: a mode that counts
  // how long a key is held must see it let go anywhere.
  void (*keyUp)(uint32_t vk, uint32_t keyData) = NoKeyUp;
  // The active mode, when the window's bitmap was made anew on leaving full
  // screen: a mode that shows a palette of its own makes it again.
  void (*displayChanged)() = NoHook;
  // Every mode, when the window is destroyed at exit.
  void (*release)() = NoHook;
  // Every mode, at program start: its state as in a fresh process.
  void (*reset)() = NoHook;
  // Every mode receives the program's own messages (WM_USER and above); a
  // mode posts one to finish work after the next frame is shown.
  void (*message)(uint32_t msg, uintptr_t wparam, intptr_t lparam) = NoMessage;
  // The palette index of the help and message texts over the active mode's
  // frame, or -1 for the font's own colours.
  int (*textColour)() = NoTextColour;
  // The help overlay of the active mode is drawn on a shaded background.
  bool helpOnBackground = false;
  // A file of the game directory that its Insert reads (the name as the
  // directory lists it): watching imports it when a paint program saves it.
  bool (*ownsFile)(const std::string& name) = NoOwnsFile;
  // Imports that file as Insert would and shows the item it changed; the
  // mode is the active one by then.
  void (*importFile)(const std::string& name) = NoImportFile;
};

// The table the program runs with. ResetShellState copies it into the
// shell, so a mode may change its own record while the program runs.
void RegisterModes(const std::array<EditorMode, kModeCount>& modes);
const std::array<EditorMode, kModeCount>& RegisteredModes();

}  // namespace vokra
